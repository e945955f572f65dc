#include "AppPaths.h"
#include "AppWindows.h"
#include "DrawRandom.h"
#include "LuckyApplication.h"
#include "SqliteTable3.h"
#include "ufrmMain.h"

#include <QLockFile>
#include <QTimer>

int main(int argc, char** argv) {
    LoadSqliteLibrary(QString::fromUtf16(kEngineLibrary));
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
