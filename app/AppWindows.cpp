#include "AppWindows.h"

#include "HeldLock.h"
#include "IoFaults.h"

#include "AppPaths.h"
#include "DrawModel.h"
#include "DrawRecord.h"
#include "FileWriting.h"
#include "IniHelper.h"
#include "MessageBoxes.h"
#include "Schema.h"
#include "ScreenPlacement.h"
#include "SqliteHelper.h"
#include "TextConvert.h"
#include "WindowsAboveStage.h"
#include "ufrmConsole.h"
#include "ufrmCreateNum.h"
#include "ufrmDrawRecord.h"
#include "ufrmMain.h"
#include "ufrmName.h"
#include "ufrmNameImport.h"
#include "ufrmPrize.h"
#include "ufrmPrizeEdit.h"
#include "ufrmSetting.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QLockFile>
#include <QMenu>
#include <QStringList>
#include <QSysInfo>

void CreateAppWindows() {
    TAppWindows& w = AppWindows();
    w.Draw = new TDrawModel(); // owned through DestroyAppWindows, like the stage
    w.FrmMain = new TFrmMain(w.Draw);
    new TWindowsAboveStage(w.FrmMain); // owned by the stage
    w.frmNameImport = new TfrmNameImport(w.FrmMain);
    w.frmName = new TfrmName(w.FrmMain);
    w.frmSetting = new TfrmSetting(w.FrmMain);
    w.FrmPrize = new TFrmPrize(w.FrmMain);
    w.frmPrizeEdit = new TfrmPrizeEdit(w.FrmMain);
    w.frmCreateNum = new TfrmCreateNum(w.FrmMain);
    w.frmDrawRecord = new TfrmDrawRecord(w.FrmMain);
    w.frmConsole = new TfrmConsole(w.Draw, w.FrmMain); // a window of its own, owned by the stage
    w.frmConsole->setStageCommands(w.FrmMain->pmMain()->actions());
    QObject::connect(w.frmConsole, &TfrmConsole::audienceScreenChanged, w.FrmMain,
                     [] { PlaceStageAndConsole(QGuiApplication::screens()); });
    QObject::connect(w.frmSetting, &TfrmSetting::settingsSaved, w.FrmMain, &TFrmMain::ApplyDisplaySettings);
}

void DestroyAppWindows() {
    delete AppWindows().FrmMain; // the other windows are its children
    delete AppWindows().Draw;
    AppWindows() = TAppWindows{};
}

namespace {
// Beside the lock: which folder it was taken for. A Data folder copied while the program ran
// carries a lock that names another folder, and is no reason to refuse this one.
QString lockOwnerFile(const QString& folder) {
    return folder + QStringLiteral("/luckydraw.lock.folder");
}

QString folderIdentity(const QString& folder) {
    return QFileInfo(folder).canonicalFilePath();
}

// As the lock itself tells computers apart: by the machine's id where the lock has one, else by name.
bool lockNamesAnotherComputer(const QString& lockFile, const QString& host) {
    QFile file(lockFile);
    QByteArray machineId;
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        for (int line = 0; line < 4; ++line)
            machineId = file.readLine().trimmed();
    }
    const QByteArray ours = QSysInfo::machineUniqueId();
    if (!machineId.isEmpty() && !ours.isEmpty())
        return machineId != ours;
    if (host.isEmpty())
        return false;
    const QString computerName = qEnvironmentVariable("COMPUTERNAME"); // Windows
    return host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) != 0 &&
           (computerName.isEmpty() || host.compare(computerName, Qt::CaseInsensitive) != 0);
}

void noteLockFolder(const QString& folder) {
    QString error;
    WriteOwnNote(lockOwnerFile(folder), folderIdentity(folder).toUtf8(), &error);
}

// The note beside a lock from another computer names the folder that computer locked. Another
// folder means this one is a copy (from a USB stick, a zip, a Windows laptop to a Linux one), and
// nothing runs on a copy. The same folder, or no note to tell, may be a folder both computers
// reach over the network: only then the operator is asked.
bool lockWasTakenForAnotherFolder(const QString& folder) {
    const QString note = lockOwnerFile(folder);
    if (IsLink(note))
        return false; // not the program's note: it tells nothing
    QFile file(note);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QString lockedFolder = QString::fromUtf8(file.read(4096)).trimmed();
    if (lockedFolder.isEmpty())
        return false;
#if defined(Q_OS_WIN)
    const Qt::CaseSensitivity sensitivity = Qt::CaseInsensitive;
#else
    const Qt::CaseSensitivity sensitivity = Qt::CaseSensitive;
#endif
    return lockedFolder.compare(folderIdentity(folder), sensitivity) != 0;
}
} // namespace

TDataFolderLock::TDataFolderLock(std::unique_ptr<QLockFile> file, std::unique_ptr<THeldLock> held)
    : m_held(std::move(held)), m_file(std::move(file)) {}

TDataFolderLock::~TDataFolderLock() = default;

bool TDataFolderLock::isLocked() const {
    return m_file && m_file->isLocked();
}

namespace {
QString inUseText(const QString& folder) {
    return QStringLiteral("抽奖程序已经在使用这个数据文件夹运行：\n%1\n\n"
                          "同一个数据文件夹不能同时打开两个抽奖程序，请切换到已经打开的窗口。"
                          "如果确实没有别的抽奖程序在运行，请重新启动电脑后再打开。")
        .arg(QDir::toNativeSeparators(folder));
}

// No lock could be made: the program does not run the draw, so that a second copy can never write
// the same folder beside it.
void refuseUnlocked(const QString& folder, const QString& cause) {
    ShowError(QStringLiteral("无法在数据文件夹 %1 中建立锁文件：%2\n\n"
                             "抽奖程序没有启动，以免两个程序同时改写同一个数据文件夹。"
                             "请腾出磁盘空间（或检查这个文件夹能否写入）后重新启动程序。")
                  .arg(QDir::toNativeSeparators(folder), cause));
}

// Why a lock file could not be written there, in the system's words: tried with a small file.
QString lockFailureCause(const QString& folder, const QString& lockFile) {
    QString why;
    if (!IoFaults::Allow(IoFaults::Call::Write, lockFile, &why))
        return FileErrorText(why);
    const QString probe = folder + QStringLiteral("/luckydraw.lock.probe");
    const bool written = WriteWholeFile(probe, QByteArrayLiteral("lock"), &why);
    QFile::remove(probe);
    return written ? QStringLiteral("锁文件无法写入") : why;
}
} // namespace

bool ClaimDataFolder(std::unique_ptr<TDataFolderLock>& lock) {
    const QString folder = DataFilePath(QString::fromUtf16(kDataFolder));
    const QString lockFile = folder + QStringLiteral("/luckydraw.lock");
    if (!QFileInfo(folder).isDir())
        return true; // no Data folder: the start-up report says so
    const QString heldFile = folder + QStringLiteral("/luckydraw.lock.held");
    for (const QString& file : {lockFile, heldFile}) {
        if (IsLink(file)) {
            // Not a lock of ours: whatever it points to is no sign of another program, and is left as it is.
            ShowError(QStringLiteral("抽奖程序无法锁定数据文件夹 %1，没有启动。\n\n%2")
                          .arg(QDir::toNativeSeparators(folder), LinkRefusedText(file)));
            return false;
        }
    }
    auto held = std::make_unique<THeldLock>(heldFile);
    QString heldError;
    const THeldLock::TResult heldBy = held->take(&heldError);
    if (heldBy == THeldLock::TResult::HeldElsewhere) {
        ShowError(inUseText(folder)); // a program on this computer holds it this very moment
        return false;
    }
    if (heldBy == THeldLock::TResult::Failed) {
        refuseUnlocked(folder, FileErrorText(heldError));
        return false;
    }
    auto candidate = std::make_unique<QLockFile>(lockFile);
    // Only a program that is no longer running leaves a stale lock; a long evening is no reason.
    candidate->setStaleLockTime(0);
    const auto claimed = [&] {
        noteLockFolder(folder);
        lock = std::make_unique<TDataFolderLock>(std::move(candidate), std::move(held));
        return true;
    };
    // Made through the one place a test can make a write fail, as a full disk would.
    QString refusedWrite;
    const bool writable = IoFaults::Allow(IoFaults::Call::Write, lockFile, &refusedWrite);
    if (writable && candidate->tryLock(0))
        return claimed();
    if (!writable || candidate->error() != QLockFile::LockFailedError) {
        refuseUnlocked(folder, writable ? lockFailureCause(folder, lockFile) : FileErrorText(refusedWrite));
        return false;
    }
    qint64 pid = 0;
    QString host;
    QString application;
    const bool known = candidate->getLockInfo(&pid, &host, &application);
    const bool otherComputer = known && lockNamesAnotherComputer(lockFile, host);
    if (!otherComputer || lockWasTakenForAnotherFolder(folder)) {
        // No program on this computer holds the system's lock: the lock file was left by one that
        // died (its process id may have gone to another process since), or was copied with the
        // folder, from this computer or another. It is taken over.
        if (candidate->removeStaleLockFile() && candidate->tryLock(0))
            return claimed();
        refuseUnlocked(folder, lockFailureCause(folder, lockFile));
        return false;
    }
    // A Data folder on a USB stick, moved to the spare laptop: this computer cannot tell whether
    // the other one still runs, so the operator decides.
    const QString since =
        QLocale(QLocale::Chinese, QLocale::China)
            .toString(QFileInfo(lockFile).lastModified(), QStringLiteral("yyyy-MM-dd HH:mm"));
    if (ShowQuestion(
            QStringLiteral("这个数据文件夹被另一台电脑“%1”上的抽奖程序占用，自 %2 起：\n%3\n\n"
                           "如果那台电脑上的抽奖程序已经关闭（例如那台电脑死机，数据文件夹已拷到这台电脑），"
                           "可以在这台电脑上接管它继续抽奖。\n"
                           "如果那台电脑上的抽奖程序还在使用这个文件夹，请不要接管。\n\n"
                           "要接管这个数据文件夹吗？")
                .arg(host, since, QDir::toNativeSeparators(folder)),
            TQuestionDefault::No)) {
        if (candidate->removeStaleLockFile() && candidate->tryLock(0))
            return claimed();
        refuseUnlocked(folder, lockFailureCause(folder, lockFile));
        return false;
    }
    ShowWarning(QStringLiteral("抽奖程序没有启动，数据文件夹保持原样，仍由电脑“%1”上的抽奖程序使用：\n%2\n\n"
                               "请在那台电脑上继续抽奖；或者先关闭那台电脑上的抽奖程序，"
                               "再在这台电脑上重新启动抽奖程序，问到是否接管时选择“是”。")
                    .arg(host, QDir::toNativeSeparators(folder)));
    return false;
}

namespace {
// What went wrong while the database was made ready, for ReportStartupProblems to tell.
QString& preparationProblem() {
    static QString problem;
    return problem;
}
} // namespace

void PrepareDataStore() {
    preparationProblem().clear();
    if (!QFileInfo(DataFilePath(QString::fromUtf16(kDataFolder))).isDir())
        return; // no Data folder: the start-up report says so
    const QString fileName = DataFilePath(QString::fromUtf16(kDatabaseFile));
    // Checked before anything is added to it: a file the program will not use stays as it came.
    if (const QString problem = DatabaseProblem(fileName); !problem.isEmpty()) {
        preparationProblem() = problem;
        return;
    }
    try {
        UpgradeDataStore(QString::fromUtf16(kDatabaseFile));
    } catch (const EAppError& e) {
        preparationProblem() = QStringLiteral("启动时无法更新数据文件 %1，文件保持原样。\n\n%2")
                                   .arg(QDir::toNativeSeparators(fileName), e.message());
    }
}

void ReportStartupProblems() {
    QStringList problems;
    // What the start-up found, not a second try: a try that now succeeded would leave the file
    // half made ready with nobody told.
    const QString store = preparationProblem().isEmpty() ? CheckDataStore() : preparationProblem();
    if (!store.isEmpty())
        problems << store;
    const QString config = IniFileProblem(QString::fromUtf16(kConfigFile));
    if (!config.isEmpty())
        problems << config;
    if (!problems.isEmpty())
        ShowError(problems.join(QStringLiteral("\n\n")));
}
