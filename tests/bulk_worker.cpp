// Stores numbered participants through the bulk writer until it is killed, reporting on stdout
// how many it counted as saved. A test kills it mid-run and checks what the file kept.
#include "AppPaths.h"
#include "LuckyHelper.h"
#include "MessageBoxes.h"
#include "SqliteTable3.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    SetProgramFolder(QString::fromLocal8Bit(argv[1]));
    LoadSqliteLibrary(QStringLiteral("Data/tovra.dll"));
    ModalHook::setEnabled(true);
    TNameBulkWriter writer;
    for (int saved = 0;;) {
        const QString name = QStringLiteral("中断测试%1").arg(saved);
        if (!writer.NameExists(name) && writer.InsertName(name))
            ++saved;
        if (saved % 1000 == 0) {
            std::printf("%d\n", saved);
            std::fflush(stdout);
        }
    }
}
