#include "AppPaths.h"
#include "AppWindows.h"
#include "DrawRandom.h"
#include "LuckyApplication.h"
#include "SqliteTable3.h"
#include "ufrmMain.h"

#include <QTimer>

int main(int argc, char** argv) {
    LoadSqliteLibrary(QString::fromUtf16(kEngineLibrary));
    SeedDrawRandom();

    TLuckyApplication app(argc, argv);
    PrepareDataStore();
    CreateAppWindows();
    AppWindows().FrmMain->showMaximized();
    QTimer::singleShot(0, &ReportStartupProblems);
    const int result = app.exec();
    DestroyAppWindows();
    return result;
}
