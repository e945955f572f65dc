// Prepares a Data folder: the database with the schema, the picture folders and, when given and
// missing, the settings a new Data folder starts with. An existing file is never touched.
#include "Schema.h"
#include "SqliteTable3.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: luckydraw-mkdata DATA_FOLDER [CONFIG_TEMPLATE]\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir dir;
    for (const QString& sub : {QString(), QStringLiteral("/奖品图片"), QStringLiteral("/背景图片"),
                               QStringLiteral("/抽奖音乐/Start"), QStringLiteral("/抽奖音乐/end")}) {
        if (!dir.mkpath(folder + sub)) {
            std::fprintf(stderr, "cannot create %s\n", qPrintable(folder + sub));
            return 1;
        }
    }
    const QString config = folder + QStringLiteral("/Config.ini");
    if (argc == 3 && !QFile::exists(config) && !QFile::copy(QString::fromLocal8Bit(argv[2]), config)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(config));
        return 1;
    }
    try {
        LoadSqliteLibrary(QStringLiteral("Data/tovra.dll"));
        EnsureDatabase(folder + QStringLiteral("/Data.dll"));
    } catch (const EAppError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
