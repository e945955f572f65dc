#include "AppPaths.h"
#include "AppWindows.h"
#include "DrawRandom.h"
#include "DrawRecord.h"
#include "LuckyApplication.h"
#include "MessageBoxes.h"
#include "ReadProgressBox.h"
#include "ScreenPlacement.h"
#include "SqliteTable3.h"
#include "StartUp.h"
#include "Terminal.h"
#include "ufrmMain.h"

#include <QDir>
#include <QGuiApplication>
#include <QLockFile>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

namespace {
int print(const QString& text, bool error, int code) {
    PrintText(text, error);
    return code;
}
} // namespace

int main(int argc, char** argv) {
    LoadSqliteLibrary(QString::fromUtf16(kEngineLibrary));
    const TCommandLine line = ParseCommandLine(CommandLineArguments(argc, argv));
    switch (line.action) {
    case TCommandLine::Action::Error:
        return print(line.message + QStringLiteral("\n\n") + HelpText(), true, 2);
    case TCommandLine::Action::Help:
        return print(HelpText(), false, 0);
    case TCommandLine::Action::Version:
        return print(VersionText(), false, 0);
    case TCommandLine::Action::VerifyRecord: {
        // Checks the record of the draw; needs no display.
        QCoreApplication core(argc, argv);
        QString problem;
        const QString folder = SelectDataFolder(line, &problem);
        if (folder.isEmpty())
            return print(problem + u'\n', true, 1);
        QString report;
        const int result = RunVerifyRecord(folder, &report);
        return print(report, result != 0, result);
    }
    case TCommandLine::Action::Run:
        break;
    }
    SeedDrawRandom();

    TLuckyApplication app(argc, argv);
    QString problem;
    const QString dataFolder = SelectDataFolder(line, &problem);
    if (dataFolder.isEmpty()) {
        ShowError(problem);
        return 2;
    }
    std::unique_ptr<TDataFolderLock> dataLock;
    if (!ClaimDataFolder(dataLock))
        return 1; // another program works on this Data folder: touch nothing
    InstallCrashReporter(dataFolder);
    PrepareDataStore();
    CreateAppWindows();
    AppWindows().FrmMain->showMaximized();
    // A projector connected: the stage goes there, the console stays with the operator.
    InstallScreenWatch();
    if (QGuiApplication::screens().size() > 1)
        QTimer::singleShot(2000, [] { PlaceStageAndConsole(QGuiApplication::screens()); });
    QTimer::singleShot(0, &ReportStartupProblems);
    QTimer::singleShot(0, [dataFolder] {
        const QString crash = TakeUnreportedCrash(dataFolder);
        if (!crash.isEmpty())
            ShowInfo(QStringLiteral("上次运行时程序意外退出，报告已保存在：\n%1\n\n%2")
                         .arg(QDir::toNativeSeparators(crash),
                              RecordCheckText(DataFilePath(QString::fromUtf16(kDatabaseFile)))));
    });
    const int result = app.exec();
    DestroyAppWindows();
    if (ReadsRunning() > 0) {
        // A read of a damaged file that was let go may still be running: nothing of it is kept,
        // and ending here spares it the libraries being torn down under it.
        dataLock.reset();
        std::fflush(nullptr);
        std::_Exit(result);
    }
    return result;
}
