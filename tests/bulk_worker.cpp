// Stores numbered participants through the bulk writer until it is killed, reporting on stdout
// how many it has shown as saved (committed). A test kills it mid-run and checks what the file kept.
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
    int shown = 0;
    for (int added = 0;; ++added) {
        const QString name = QStringLiteral("中断测试%1").arg(added);
        if (!writer.NameExists(name))
            writer.InsertName(name);
        if (writer.Stored() != shown) {
            shown = writer.Stored();
            std::printf("%d\n", shown);
            std::fflush(stdout);
        }
    }
}
