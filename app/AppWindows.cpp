#include "AppWindows.h"

#include "AppPaths.h"
#include "DrawRecord.h"
#include "SqliteHelper.h"
#include "IniHelper.h"
#include "MessageBoxes.h"
#include "Schema.h"
#include "TextConvert.h"
#include "ufrmCreateNum.h"
#include "ufrmConsole.h"
#include "ufrmDrawRecord.h"
#include "ufrmMain.h"
#include "ufrmName.h"
#include "ufrmNameImport.h"
#include "ufrmPrize.h"
#include "ufrmPrizeEdit.h"
#include "ufrmSetting.h"

#include <QDir>
#include <QLockFile>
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
    w.frmDrawRecord = new TfrmDrawRecord(w.FrmMain);
    w.frmConsole = new TfrmConsole(w.FrmMain, w.FrmMain); // a window of its own, owned by the stage
}

void DestroyAppWindows() {
    delete AppWindows().FrmMain; // the other windows are its children
    AppWindows() = TAppWindows{};
}

bool ClaimDataFolder(std::unique_ptr<QLockFile>& lock) {
    const QString folder = DataFilePath(QString::fromUtf16(kDataFolder));
    auto candidate = std::make_unique<QLockFile>(folder + QStringLiteral("/luckydraw.lock"));
    // Only a program that is no longer running leaves a stale lock; a long evening is no reason.
    candidate->setStaleLockTime(0);
    if (candidate->tryLock(0)) {
        lock = std::move(candidate);
        return true;
    }
    if (candidate->error() != QLockFile::LockFailedError)
        return true; // no lock can be made there; the start-up report tells what is wrong
    ShowError(QStringLiteral("抽奖程序已经在使用这个数据文件夹运行：\n%1\n\n"
                             "同一个数据文件夹不能同时打开两个抽奖程序，请切换到已经打开的窗口。")
                  .arg(QDir::toNativeSeparators(folder)));
    return false;
}

void PrepareDataStore() {
    try {
        EnsureDatabase(DataFilePath(QString::fromUtf16(kDatabaseFile)));
        TSQLiteDatabase db(DataFilePath(QString::fromUtf16(kDatabaseFile)), DatabaseKey());
        EnsureDrawRecord(db);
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
