#include "AppPaths.h"
#include "AppWindows.h"
#include "DrawRecord.h"
#include "DrawRandom.h"
#include "LuckyApplication.h"
#include "SqliteTable3.h"
#include "ufrmMain.h"

#include <QLockFile>
#include <QTimer>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    LoadSqliteLibrary(QString::fromUtf16(kEngineLibrary));
    if (argc >= 2 && std::strcmp(argv[1], "--verify-record") == 0) {
        // Checks the record of the draw; needs no display.
        QCoreApplication core(argc, argv);
        const QString folder = argc >= 3 ? QString::fromLocal8Bit(argv[2]) : DataFilePath(QString::fromUtf16(kDataFolder));
        QString report;
        const int result = RunVerifyRecord(folder, &report);
        std::fputs(report.toLocal8Bit().constData(), result == 0 ? stdout : stderr);
        return result;
    }
    SeedDrawRandom();

    TLuckyApplication app(argc, argv);
    std::unique_ptr<QLockFile> dataLock;
    if (!ClaimDataFolder(dataLock))
        return 1; // another program works on this Data folder: touch nothing
    PrepareDataStore();
    CreateAppWindows();
    AppWindows().FrmMain->showMaximized();
    QTimer::singleShot(0, &ReportStartupProblems);
    const int result = app.exec();
    DestroyAppWindows();
    return result;
}
