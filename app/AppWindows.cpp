#include "AppWindows.h"

#include "AppPaths.h"
#include "IniHelper.h"
#include "MessageBoxes.h"
#include "Schema.h"
#include "TextConvert.h"
#include "ufrmCreateNum.h"
#include "ufrmMain.h"
#include "ufrmName.h"
#include "ufrmNameImport.h"
#include "ufrmPrize.h"
#include "ufrmPrizeEdit.h"
#include "ufrmSetting.h"

#include <QStringList>

TAppWindows& AppWindows() {
    static TAppWindows windows;
    return windows;
}

void CreateAppWindows() {
    TAppWindows& w = AppWindows();
    w.FrmMain = new TFrmMain(); // owned through DestroyAppWindows
    w.frmNameImport = new TfrmNameImport(w.FrmMain);
    w.frmName = new TfrmName(w.FrmMain);
    w.frmSetting = new TfrmSetting(w.FrmMain);
    w.FrmPrize = new TFrmPrize(w.FrmMain);
    w.frmPrizeEdit = new TfrmPrizeEdit(w.FrmMain);
    w.frmCreateNum = new TfrmCreateNum(w.FrmMain);
}

void DestroyAppWindows() {
    delete AppWindows().FrmMain; // the other windows are its children
    AppWindows() = TAppWindows{};
}

void PrepareDataStore() {
    try {
        EnsureDatabase(DataFilePath(QString::fromUtf16(kDatabaseFile)));
    } catch (const EAppError&) {
        // Told by ReportStartupProblems once the stage is up.
    }
}

void ReportStartupProblems() {
    QStringList problems;
    const QString store = CheckDataStore();
    if (!store.isEmpty())
        problems << store;
    const QString config = IniFileProblem(QString::fromUtf16(kConfigFile));
    if (!config.isEmpty())
        problems << config;
    if (!problems.isEmpty())
        ShowError(problems.join(QStringLiteral("\n\n")));
}
