// Prepares a Data folder: the database with the schema and the picture folders.
// An existing database is never touched.
#include "Schema.h"
#include "SqliteTable3.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: luckydraw-mkdata DATA_FOLDER\n");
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
    try {
        LoadSqliteLibrary(QStringLiteral("Data/tovra.dll"));
        EnsureDatabase(folder + QStringLiteral("/Data.dll"));
    } catch (const EAppError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
