// A second program for the tests, on the program folder given:
//   bulk_worker FOLDER            stores numbered participants through the bulk writer until it is
//                                 killed, reporting on stdout how many it has shown as saved
//   bulk_worker FOLDER hold-lock  claims the Data folder, says "locked" and waits to be killed
//   bulk_worker FOLDER draw       presses space on the stage again and again (start, stop),
//                                 reporting each stored press, until it is killed
#include "AppPaths.h"
#include "AppWindows.h"
#include "LuckyHelper.h"
#include "MessageBoxes.h"
#include "SqliteTable3.h"

#include "ufrmMain.h"

#include <QApplication>
#include <QLockFile>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2 && argc != 3)
        return 2;
    SetProgramFolder(QString::fromLocal8Bit(argv[1]));
    LoadSqliteLibrary(QStringLiteral("Data/tovra.dll"));
    ModalHook::setEnabled(true);
    if (argc == 3 && qstrcmp(argv[2], "draw") == 0) {
        CreateAppWindows();
        TFrmMain* stage = AppWindows().FrmMain;
        stage->FormKeyDown(Qt::Key_Space); // the prize
        for (int presses = 1;; ++presses) {
            stage->FormKeyDown(Qt::Key_Space); // start
            stage->FormKeyDown(Qt::Key_Space); // stop: the press is stored
            std::printf("%d\n", presses);
            std::fflush(stdout);
        }
    }
    if (argc == 3) {
        std::unique_ptr<QLockFile> lock;
        if (!ClaimDataFolder(lock) || !lock)
            return 1;
        std::printf("locked\n");
        std::fflush(stdout);
        return app.exec();
    }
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
