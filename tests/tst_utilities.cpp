// Message boxes, the file helpers, the working-set trim, the general error box and the start-up check.
#include "TestSupport.h"

#if defined(Q_OS_UNIX)
#include <csignal>
#include <sys/resource.h>
#endif

#include "AppPaths.h"
#include "AppWindows.h"
#include "ClearMemoryHelper.h"
#include "CueDecoder.h"
#include "IniHelper.h"
#include "LuckyHelper.h"
#include "Schema.h"
#include "SearchFileHelper.h"
#include "ShellHelper.h"
#include "SqliteHelper.h"
#include "SqliteTable3.h"
#include "SqliteWindowHelper.h"
#include "StartUp.h"
#include "uVirtualTreeHelper.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLockFile>
#include <QProcess>
#include <QTableView>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <sqlite3.h>

namespace {
// Sample budget of 1 << 24 = 16,777,216 bytes, above anything the cue rows decode; cueFilesDecode
// expects tooLong exactly when a row's limit is below it, so the 4096-byte row is the only one
// meant to overflow.
constexpr qint64 kPlentyOfSamples = 1 << 24;

// A window whose key handler fails the way a failed query does.
class FailingWidget : public QWidget {
public:
    // Counts only keys that run to the end of the handler: after one F and one A it is 1, which
    // shows the thrown F was not counted and later keys still arrive.
    int handled = 0;

protected:
    // F throws before the counter moves or the event is accepted, so the exception leaves the Qt
    // event handler itself; every other key is counted and accepted.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_F)
            throw ESQLiteException(QStringLiteral("Could not retrieve data"));
        ++handled;
        event->accept();
    }
};

} // namespace

// Qt Test runs each private slot as a test function, calls each name_data slot first to supply its
// rows, and calls cleanup after every function and row.
class TestUtilities : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after every test function and every data row, so each test must leave the box hook in a
    // state VERIFY_BOXES_ANSWERED accepts; anUnpreparedBoxIsCaughtAndAnswersNo clears the hook
    // itself for that reason.
    void cleanup() { VERIFY_BOXES_ANSWERED(); }

    // Each answerNext queues one answer before the call that shows its box, in the same order as
    // the calls; shown() records boxes in order, so indices 0 to 3 are the info, error, yes and no
    // boxes.
    void boxesHaveTheirCaptionsAndAnswers() {
        answerNext(ModalHook::Kind::Info);
        ShowInfo(QStringLiteral("已保存"));
        answerNext(ModalHook::Kind::Error);
        ShowError(QStringLiteral("抽奖名单已存在！"));
        // The queued true is what ShowQuestion returns here; the false queued on the next line
        // makes the second call return false.
        answerNext(ModalHook::Kind::Question, true);
        QVERIFY(ShowQuestion(QStringLiteral("是否继续？")));
        answerNext(ModalHook::Kind::Question, false);
        QVERIFY(!ShowQuestion(QStringLiteral("是否继续？")));
        const QList<ModalHook::Shown> shown = ModalHook::shown();
        // One record per call, so four; a box shown without a queued answer would also land in
        // unexpected().
        QCOMPARE(shown.size(), 4);
        QCOMPARE(shown[0].caption, QStringLiteral("完成"));
        QCOMPARE(shown[1].caption, QStringLiteral("错误"));
        QCOMPARE(shown[1].text, QStringLiteral("抽奖名单已存在！"));
        QCOMPARE(shown[2].caption, QStringLiteral("确认"));
    }

    // Qt's own button texts come from the QPlatformTheme translation context, so these start with
    // Chinese only when a translation for that context is installed; the second argument prints
    // the real text on failure.
    void qtsOwnButtonsSpeakChineseAndCaptionsStayAsGiven() {
        QVERIFY2(QCoreApplication::translate("QPlatformTheme", "&Yes").startsWith(QStringLiteral("是")),
                 qPrintable(QCoreApplication::translate("QPlatformTheme", "&Yes")));
        QVERIFY(QCoreApplication::translate("QPlatformTheme", "&No").startsWith(QStringLiteral("否")));
        QVERIFY(QCoreApplication::translate("QPlatformTheme", "Cancel").startsWith(QStringLiteral("取消")));
        // No display name of its own, which the platform would append to every caption.
        QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
    }

    // ChooseDataFolder gets the program folder, the user's folder and the shipped template folder;
    // the three cases below are traced in order, each call seeing the files the previous one left.
    void theDataFolderBesideTheProgramOrTheUsersOwn() {
        QTemporaryDir root;
        const QString program = root.filePath(QStringLiteral("bin"));
        const QString user = root.filePath(QStringLiteral("home/luckydraw/Data"));
        const QString shipped = root.filePath(QStringLiteral("share/luckydraw/Data"));
        QDir().mkpath(program);
        QDir().mkpath(shipped + QStringLiteral("/抽奖音乐/end"));
        // This template file is the marker: finding it in the user folder afterwards proves the
        // folder was filled from the template.
        WriteFile(shipped + QStringLiteral("/抽奖音乐/end/end.mp3"), "cue");
        // Installed: the user's folder, made from the template.
        QCOMPARE(ChooseDataFolder(program, user, shipped), user);
        QCOMPARE(ReadFile(user + QStringLiteral("/抽奖音乐/end/end.mp3")), QByteArray("cue"));
        // An update never overwrites what the user has.
        WriteFile(user + QStringLiteral("/抽奖音乐/end/end.mp3"), "mine");
        WriteFile(shipped + QStringLiteral("/抽奖音乐/end/end.mp3"), "newer");
        QCOMPARE(ChooseDataFolder(program, user, shipped), user);
        QCOMPARE(ReadFile(user + QStringLiteral("/抽奖音乐/end/end.mp3")), QByteArray("mine"));
        // A Data folder beside the program is used as it is, whoever may write where.
        QDir().mkpath(program + QStringLiteral("/Data"));
        QCOMPARE(ChooseDataFolder(program, user, shipped), program + QStringLiteral("/Data"));

        // The folder in use takes every Data path, and a draw stores its winners there.
        TestDataFolder folder;
        const QString elsewhere = root.filePath(QStringLiteral("usb/活动"));
        QDir().mkpath(elsewhere);
        QVERIFY(QFile::copy(folder.path(QStringLiteral("Data/Data.dll")),
                            elsewhere + QStringLiteral("/Data.dll")));
        SetDataFolder(elsewhere);
        QCOMPARE(DataFilePath(QStringLiteral("Data/Data.dll")), elsewhere + QStringLiteral("/Data.dll"));
        QCOMPARE(DataFilePath(QStringLiteral("Data\\Config.ini")), elsewhere + QStringLiteral("/Config.ini"));
        // The insert goes through the redirected path, so it lands in the copy, not in the test
        // folder's database.
        QVERIFY(RunStatement(QStringLiteral("insert into tb_Name(Title, PrizeID) values('在U盘上', 1)"),
                             QStringLiteral("Data/Data.dll")));
        // An empty folder restores the default; the copy must now hold the row while the default
        // tb_Name still counts 0.
        SetDataFolder(QString());
        TSQLiteDatabase usb(elsewhere + QStringLiteral("/Data.dll"), DatabaseKey());
        QCOMPARE(usb.FetchTable(QStringLiteral("select Title from tb_Name"))
                     ->FieldValByNameAsString(QStringLiteral("Title")),
                 QStringLiteral("在U盘上"));
        QCOMPARE(
            RunQuery(QStringLiteral("select count(*) as n from tb_Name"), QStringLiteral("Data/Data.dll"))
                ->FieldValByNameAsString(QStringLiteral("n")),
            QStringLiteral("0"));
    }

    // Arguments follow the program name; the action column stores the enum as int because that is
    // the type the column is declared with.
    void theCommandLine_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("folder");
        using A = TCommandLine::Action;
        // No arguments means a normal run with no folder.
        QTest::newRow("nothing") << QStringList{} << int(A::Run) << QString();
        QTest::newRow("help") << QStringList{"--help"} << int(A::Help) << QString();
        QTest::newRow("version") << QStringList{"-v"} << int(A::Version) << QString();
        // The folder after --data is kept as given, with no normalising.
        QTest::newRow("data") << QStringList{"--data", "/media/usb/年会"} << int(A::Run) << "/media/usb/年会";
        QTest::newRow("verify with a folder")
            << QStringList{"--verify-record", "/x/Data"} << int(A::VerifyRecord) << "/x/Data";
        // --verify-record takes its folder optionally, unlike --data, which is an error without
        // one.
        QTest::newRow("verify the usual folder")
            << QStringList{"--verify-record"} << int(A::VerifyRecord) << QString();
        QTest::newRow("unknown option") << QStringList{"--full"} << int(A::Error) << QString();
        QTest::newRow("data without a folder") << QStringList{"--data"} << int(A::Error) << QString();
    }
    void theCommandLine() {
        QFETCH(QStringList, arguments);
        QFETCH(int, action);
        QFETCH(QString, folder);
        // The program name is prepended so ParseCommandLine sees a full argument list with argv[0]
        // first.
        const TCommandLine line = ParseCommandLine(QStringList{QStringLiteral("luckydraw")} + arguments);
        QCOMPARE(int(line.action), action);
        QCOMPARE(line.dataFolder, folder);
        // The message is empty exactly when the action is not Error: every error explains itself
        // and every accepted line carries no message.
        QCOMPARE(line.message.isEmpty(), line.action != TCommandLine::Action::Error);
    }

    // TakeUnreportedCrash returns the path of a crash report not yet mentioned, else an empty
    // string; traced: no logs gives empty, a new report gives its path, the next call gives empty
    // again.
    void aCrashReportIsMentionedOnce() {
        QTemporaryDir data;
        QCOMPARE(TakeUnreportedCrash(data.path()), QString());
        QDir().mkpath(data.filePath(QStringLiteral("logs")));
        WriteFile(data.filePath(QStringLiteral("logs/crash-20261213-020000.txt")), "时间: …");
        QCOMPARE(TakeUnreportedCrash(data.path()),
                 data.filePath(QStringLiteral("logs/crash-20261213-020000.txt")));
        QCOMPARE(TakeUnreportedCrash(data.path()), QString()); // told once
    }

    // Rows pair a worker command with the file it writes, relative to the test folder root.
    void aWriteThatCannotFinishLeavesTheOldFileWhole_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("file"); // below the program folder
        QTest::newRow("settings") << "save-settings"
                                  << "Data/Config.ini";
        QTest::newRow("text export") << "export-txt"
                                     << "winners.txt";
        QTest::newRow("workbook export") << "export-xlsx"
                                         << "winners.xlsx";
    }
    // Runs the bulk worker as a child process twice over the same prepared file, once under a file
    // size limit and once without.
    void aWriteThatCannotFinishLeavesTheOldFileWhole() {
#if defined(Q_OS_UNIX)
        QFETCH(QString, kind);
        QFETCH(QString, file);
        TestDataFolder folder;
        const QString target = folder.path(file);
        const QByteArray old = "[Main]\nMainTitle=年会\n" + QByteArray(1000, '#') + "\n";
        WriteFile(target, old);
        // A full disk, as far as this child can tell: no file of it may grow past 8 KB.
        QProcess child;
        // The modifier runs in the child between fork and exec; RLIMIT_FSIZE caps every file the
        // child writes at 8192 bytes, and ignoring SIGXFSZ turns an over-limit write into a
        // failing call rather than a killed process, so the worker can report the failure itself.
        child.setChildProcessModifier([] {
            const struct rlimit limit { 8192, 8192 };
            setrlimit(RLIMIT_FSIZE, &limit);
            signal(SIGXFSZ, SIG_IGN);
        });
        // Settings go to the folder's fixed Config.ini, so only the export commands take the
        // target path as well.
        QStringList arguments{folder.root(), kind};
        if (kind != u"save-settings")
            arguments << target;
        child.start(QStringLiteral(LUCKY_BULK_WORKER), arguments);
        QVERIFY(child.waitForFinished(60000));
        // Exit code 1 with the old file intact means the failure was reported and nothing was
        // written over the old content.
        QCOMPARE(child.exitCode(), 1); // told, not reported as done
        QCOMPARE(ReadFile(target), old);
        // Without the limit the same write goes through.
        child.setChildProcessModifier({});
        child.start(QStringLiteral(LUCKY_BULK_WORKER), arguments);
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitCode(), 0);
        // The content changing proves the same command does write, so the first run failed only
        // because of the limit.
        QVERIFY(ReadFile(target) != old);
#else
        QSKIP("a file size limit per process exists on Unix only");
#endif
    }

    // A Data folder copied from a zip or a USB stick can carry links where the program keeps its
    // own files: what they lead to keeps its content and its mode, and the operator hears of it
    // where something was not done.
    void linksInTheDataFolderAreNeverWrittenThrough_data() {
        QTest::addColumn<QString>("file"); // below the program folder, planted as a link
        QTest::addColumn<bool>("folder");  // the link leads to a folder
        QTest::addColumn<QString>("told"); // part of what the operator is told; empty: nothing
        // Rows with told text expect that text and the link's path in a box or error; rows with
        // empty told expect no box at all.
        QTest::newRow("the lock: no start") << "Data/luckydraw.lock" << false << "是一个链接";
        QTest::newRow("the system's lock: no start") << "Data/luckydraw.lock.held" << false << "是一个链接";
        QTest::newRow("the note beside the lock: replaced") << "Data/luckydraw.lock.folder" << false << "";
        QTest::newRow("the logs folder: no report") << "Data/logs" << true << "";
        QTest::newRow("the crash's told marker: replaced") << "Data/logs/.told" << false << "";
        QTest::newRow("the settings: not saved") << "Data/Config.ini" << false << "是一个链接";
        QTest::newRow("an export: not written") << "winners.txt" << false << "是一个链接";
        QTest::newRow("the database: read, never written") << "Data/Data.dll" << false << "是一个链接";
    }
    // Plants a symbolic link where the program keeps a file, aimed at a file or folder in a
    // separate temporary directory, runs the code that uses that path, then checks the target's
    // content and mode against the values taken before.
    void linksInTheDataFolderAreNeverWrittenThrough() {
#if defined(Q_OS_WIN)
        QSKIP("a symbolic link needs rights on Windows that a test run does not have");
#else
        QFETCH(QString, file);
        QFETCH(bool, folder);
        QFETCH(QString, told);
        TestDataFolder data;
        const QString link = data.path(file);
        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath(QStringLiteral("target"));
        // For the database the real Data.dll is moved away and linked back, so the link still
        // leads to a valid database.
        if (file.endsWith(u"Data.dll"))
            QVERIFY(QFile::rename(link, target)); // a database of the program's, kept elsewhere
        else if (folder)
            QVERIFY(QDir().mkpath(target));
        else
            WriteFile(target, "someone else's file\n");
        const QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                        QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                        QFile::ExeOther;
        QVERIFY(QFile::setPermissions(target, mode));
        QDir().mkpath(QFileInfo(link).path());
        QVERIFY(QFile::link(target, link));
        // A folder has no content to compare, so only its mode is checked.
        const QByteArray before = folder ? QByteArray() : ReadFile(target);
        const QFile::Permissions modeBefore = QFileInfo(target).permissions();

        QString error; // what a caller shows in its box
        // Settings report through the error out-parameter, not a box, so no box answer is queued
        // for that row.
        if (!told.isEmpty() && !file.endsWith(u"Config.ini"))
            answerNext(ModalHook::Kind::Error);
        if (file.startsWith(u"Data/luckydraw.lock")) {
            std::unique_ptr<TDataFolderLock> lock;
            // ClaimDataFolder must fail when either lock path is a link and succeed when only the
            // note is.
            QCOMPARE(ClaimDataFolder(lock), told.isEmpty());
            // After a successful claim the note is a regular file holding the canonical Data path
            // in UTF-8, so reading the link path now reads that new file, not the target.
            if (lock) // the note is a file of its own now
                QCOMPARE(ReadFile(link),
                         QFileInfo(data.path(QStringLiteral("Data"))).canonicalFilePath().toUtf8());
        } else if (file == u"Data/logs") {
            // The crasher child uses this folder as its data folder, whose logs entry is the
            // planted link.
            QProcess child; // crashes with the reporter installed
            child.start(QStringLiteral(LUCKY_CRASHER), {data.path(QStringLiteral("Data"))});
            QVERIFY(child.waitForFinished(30000));
            // A crash may show as a crash exit or a nonzero code depending on how the reporter
            // ends the process, so either passes.
            QVERIFY(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0);
            // Hidden is included so a marker file written through the link would also be caught.
            QVERIFY(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
            QCOMPARE(TakeUnreportedCrash(data.path(QStringLiteral("Data"))), QString());
        } else if (file.endsWith(u".told")) {
            const QString report = data.path(QStringLiteral("Data/logs/crash-20261213-020000.txt"));
            WriteFile(report, "时间: …");
            QCOMPARE(TakeUnreportedCrash(data.path(QStringLiteral("Data"))), report);
            QCOMPARE(TakeUnreportedCrash(data.path(QStringLiteral("Data"))), QString()); // told once
        } else if (file.endsWith(u"Config.ini")) {
            QVERIFY(!IniWriteStrings(QStringLiteral("Main"),
                                     {{QStringLiteral("MainTitle"), QStringLiteral("年会")}},
                                     QStringLiteral("Data\\Config.ini"), &error));
        } else if (file.endsWith(u".txt")) {
            // One empty column is enough: what meets the link is the export's file handling, not
            // the rows.
            QTableView view;
            TVirtualTreeAdapter grid(&view, false);
            grid.AddColumn(QStringLiteral("姓名"), 100, true);
            WriteGridText(grid, link);
        } else {
            // The database row: start-up preparation and its report run as the program does, and
            // the queued error box must carry the told text.
            PrepareDataStore();
            ReportStartupProblems();
            // Nor later in the run: a change fails and says why.
            answerNext(ModalHook::Kind::Plain);
            QVERIFY(!DeleteAllNames());
            QVERIFY2(ModalHook::shown().constLast().text.contains(told),
                     qPrintable(ModalHook::shown().constLast().text));
        }

        if (!told.isEmpty()) {
            // The settings row reports through error; every other told row through the first box
            // shown.
            const QString said = error.isEmpty() ? ModalHook::shown().value(0).text : error;
            // Both the told text and the link path in native separators must appear.
            QVERIFY2(said.contains(told) && said.contains(QDir::toNativeSeparators(link)), qPrintable(said));
        } else {
            QCOMPARE(ModalHook::shown().size(), 0);
        }
        // Mode is compared for every row, content only for files.
        QCOMPARE(QFileInfo(target).permissions(), modeBefore);
        if (!folder)
            QCOMPARE(ReadFile(target), before);
#endif
    }

    // Spawns the crasher against an empty temporary folder; exactly one crash-*.txt report must
    // appear under logs, naming the activity and the signal but neither the participant name the
    // child uses nor the database key.
    void aCrashWritesAReportWithoutNames() {
        // A child program crashes on purpose: its report is in logs/, with what it was doing.
        QTemporaryDir data;
        QProcess child;
        child.start(QStringLiteral(LUCKY_CRASHER), {data.path()});
        QVERIFY(child.waitForFinished(30000));
        QVERIFY(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0);
        const QStringList reports =
            QDir(data.filePath(QStringLiteral("logs"))).entryList({QStringLiteral("crash-*.txt")});
        QCOMPARE(reports.size(), 1);
        const QString report =
            QString::fromUtf8(ReadFile(data.filePath(QStringLiteral("logs/")) + reports[0]));
        // Prints the whole report on failure.
        QVERIFY2(report.contains(QStringLiteral("正在进行: 停止按键")), qPrintable(report));
        QVERIFY(report.contains(QStringLiteral("SIGSEGV")));
        QVERIFY(!report.contains(QStringLiteral("秘密参选人")));
        QVERIFY(!report.contains(QString::fromUtf8(DatabaseKey())));
    }

    // No answer is queued, so the hook answers no and records the box in unexpected() as kind,
    // colon, text; clear() is needed so cleanup does not fail on this planned case.
    void anUnpreparedBoxIsCaughtAndAnswersNo() {
        QVERIFY(!ShowQuestion(QStringLiteral("没有准备的问题")));
        QCOMPARE(ModalHook::unexpected(), QStringList{QStringLiteral("question: 没有准备的问题")});
        ModalHook::clear();
    }

    // ListFilesToCombo replaces the combo's items: the earlier entry is gone, regular files are
    // listed in name order with hidden ones included, and the subfolder is left out.
    void listFilesToCombo() {
        TestDataFolder folder(false);
        const QString dir = folder.path(QStringLiteral("Data/奖品图片"));
        WriteFile(dir + QStringLiteral("/a.jpg"), "x");
        WriteFile(dir + QStringLiteral("/notes.txt"), "x");
        WriteFile(dir + QStringLiteral("/.thumbs"), "x");
        QDir(dir).mkdir(QStringLiteral("sub"));
        QComboBox combo;
        combo.addItem(QStringLiteral("earlier"));
        ListFilesToCombo(dir + u'/', &combo);
        QStringList items;
        for (int i = 0; i < combo.count(); ++i)
            items << combo.itemText(i);
        QCOMPARE(items, QStringList({".thumbs", "a.jpg", "notes.txt"}));

        // The path works without a trailing slash too; this folder yields no files, and a missing
        // folder below also leaves the combo empty after clearing earlier items.
        ListFilesToCombo(folder.path(QStringLiteral("Data/背景图片")), &combo);
        QCOMPARE(combo.count(), 0);
        combo.addItem(QStringLiteral("earlier"));
        ListFilesToCombo(folder.path(QStringLiteral("missing")), &combo);
        QCOMPARE(combo.count(), 0);
    }

    // With a hook set, OpenFolder hands it the path unchanged, trailing slash included; the hook
    // is reset before the comparison so a failing compare cannot leave it set for later tests.
    void openFolderGoesThroughItsHook() {
        QStringList opened;
        SetOpenFolderHook([&](const QString& path) { opened << path; });
        OpenFolder(QStringLiteral("/tmp/奖品图片/"));
        SetOpenFolderHook({});
        QCOMPARE(opened, QStringList{QStringLiteral("/tmp/奖品图片/")});
    }

    // A zero-delay single-shot timer fires only when the event loop processes events, so ran being
    // true right after TrimWorkingSet shows it processed pending events.
    void trimLetsWaitingMessagesRun() {
        bool ran = false;
        QTimer::singleShot(0, this, [&] { ran = true; });
        TrimWorkingSet();
        QVERIFY(ran);
    }

    // An exception leaving a key handler must end in one box with the program's caption and the
    // exception text, and the widget must still handle the next key.
    void anErrorLeavingAHandlerIsShownAndTheProgramGoesOn() {
        FailingWidget widget;
        widget.show();
        answerNext(ModalHook::Kind::Exception);
        // keyClick sends press and release to the widget; the press throws in keyPressEvent.
        QTest::keyClick(&widget, Qt::Key_F);
        QCOMPARE(ModalHook::shown().size(), 1);
        QCOMPARE(ModalHook::shown()[0].caption, QStringLiteral("瑞澜抽奖软件"));
        QCOMPARE(ModalHook::shown()[0].text, QStringLiteral("Could not retrieve data"));
        // A reaches the handler normally, so handled becomes 1.
        QTest::keyClick(&widget, Qt::Key_A);
        QCOMPARE(widget.handled, 1);

        // From a timer, as the stage's timers run.
        answerNext(ModalHook::Kind::Exception);
        // The 5 ms timer can fire only if the event loop survived the throwing timer; QTRY_VERIFY
        // keeps processing events until it does or the default timeout passes.
        bool after = false;
        QTimer::singleShot(0, this,
                           [] { throw EConvertError(QStringLiteral("'x' is not a valid integer value")); });
        QTimer::singleShot(5, this, [&] { after = true; });
        QTRY_VERIFY(after);
        QCOMPARE(ModalHook::shown().last().text, QStringLiteral("'x' is not a valid integer value"));
    }

    // Each row names a way to spoil or remove the data store and a fragment the single error box
    // must contain.
    void startupReport_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("expected"); // part of the box text; empty: no box
        QTest::newRow("missing database is created") << "missing"
                                                     << "";
        QTest::newRow("empty database file is created") << "empty"
                                                        << "";
        QTest::newRow("damaged database") << "garbage"
                                          << "无法使用";
        QTest::newRow("plain SQLite file") << "plain"
                                           << "无法使用";
        QTest::newRow("another key") << "otherkey"
                                     << "无法使用";
        QTest::newRow("no view vb_Prize_HadNum") << "noview"
                                                 << "vb_Prize_HadNum";
        QTest::newRow("a view without HadNum") << "nohadnum"
                                               << "HadNum";
        QTest::newRow("configuration that is no text") << "badini"
                                                       << "UTF-8";
        QTest::newRow("no Data folder") << "nodata"
                                        << "找不到数据文件夹";
    }
    // Builds the Data folder state for the row, then runs preparation and report; a clean row must
    // end with a usable database, a spoiled one with one box and an unchanged file.
    void startupReport() {
        QFETCH(QString, setup);
        QFETCH(QString, expected);
        TestDataFolder folder(false);
        const QString db = folder.path(QStringLiteral("Data/Data.dll"));
        if (setup == u"empty")
            WriteFile(db, QByteArray());
        else if (setup == u"garbage")
            WriteFile(db, QByteArray(5000, '\x5a'));
        else if (setup == u"plain") {
            // A plain SQLite file written through the raw C API, with no key applied.
            sqlite3* raw = nullptr;
            sqlite3_open(db.toUtf8().constData(), &raw);
            sqlite3_exec(raw, "create table t(a); insert into t values(1);", nullptr, nullptr, nullptr);
            sqlite3_close(raw);
        } else if (setup == u"otherkey") {
            // A keyed database under a different key, so the program's own key cannot open it.
            CreateKeyedDatabase(db, QByteArrayLiteral("other"), {QStringLiteral("create table t(a)")});
        } else if (setup == u"noview" || setup == u"nohadnum") {
            // Full schema minus every view; nohadnum then adds a view of the expected name built
            // straight from tb_Prize.
            QStringList schema = SchemaStatements();
            schema.removeIf([](const QString& sql) { return sql.startsWith(u"create view"); });
            if (setup == u"nohadnum")
                schema << QStringLiteral("create view vb_Prize_HadNum as select * from tb_Prize");
            CreateKeyedDatabase(db, DatabaseKey(), schema);
        } else if (setup == u"badini")
            WriteFile(folder.path(QStringLiteral("Data/Config.ini")),
                      QByteArray("[Main]\nMainTitle=\0\n", 20));
        else if (setup == u"nodata")
            QDir(folder.path(QStringLiteral("Data"))).removeRecursively();
        // Snapshot for the byte comparisons; rows that leave no readable database return before
        // those are reached.
        const QByteArray before = ReadFile(db);

        if (!expected.isEmpty())
            answerNext(ModalHook::Kind::Error);
        // As the program starts: the data store is prepared before the windows, reported after.
        PrepareDataStore();
        // The report comes after preparation, as at program start, and shows at most the one box
        // queued above.
        ReportStartupProblems();
        if (expected.isEmpty()) {
            QCOMPARE(ModalHook::shown().size(), 0);
            // A zero count from vb_Prize_HadNum proves a missing or empty file was turned into a
            // database with the full schema.
            QCOMPARE(RunQuery(QStringLiteral("select count(*) as n from vb_Prize_HadNum"),
                              QStringLiteral("Data/Data.dll"))
                         ->FieldValByNameAsString(QStringLiteral("n")),
                     QStringLiteral("0"));
            return;
        }
        QCOMPARE(ModalHook::shown().size(), 1);
        QVERIFY2(ModalHook::shown()[0].text.contains(expected), qPrintable(ModalHook::shown()[0].text));
        // Config and folder problems leave no database to compare.
        if (setup == u"badini" || setup == u"nodata")
            return;
        QCOMPARE(ReadFile(db), before); // nothing stored is lost, nothing added
        // The program does not use the file for the rest of the run: a change fails, says why
        // where the file could be read, and leaves it as it came.
        answerNext(ModalHook::Kind::Plain);
        // DeleteAllNames must refuse, not write to the rejected file.
        QVERIFY(!DeleteAllNames());
        // Only files the program could open but found incomplete get the note that the file was
        // left unchanged.
        if (setup == u"noview" || setup == u"nohadnum")
            QVERIFY2(ModalHook::shown().constLast().text.contains(u"文件未作任何改动"),
                     qPrintable(ModalHook::shown().constLast().text));
        QCOMPARE(ReadFile(db), before);
    }

    // What libmpg123 makes of a cue file: its samples in the file's own format (no device here),
    // as much as there is of a cut file, and an error where there is no sound at all.
    void cueFilesDecode_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("limit");  // bytes of samples kept at most
        QTest::addColumn<QString>("error"); // empty: it decodes
        QTest::addColumn<int>("minMs");
        QTest::addColumn<int>("maxMs");
        const qint64 plenty = kPlentyOfSamples;
        const QString noSound = QStringLiteral("不是 MP3 文件，或没有声音");
        // Accepted durations: 290 to 400 ms for the 0.3 s cue, 100 to 220 ms for its first half,
        // 200 ms to 60 s for the built-in cue.
        QTest::newRow("a test cue, 0.3 s") << "cue" << plenty << QString() << 290 << 400;
        QTest::newRow("its first half") << "half" << plenty << QString() << 100 << 220;
        QTest::newRow("a built-in cue") << "builtin" << plenty << QString() << 200 << 60000;
        // 22050 Hz mono Int16 is 44100 bytes a second, so 4096 bytes hold about 93 ms, less than
        // the 0.3 s cue, and it must report tooLong with no samples.
        QTest::newRow("longer than kept") << "cue" << qint64(4096) << QString() << 0 << 0;
        QTest::newRow("no MP3 frame") << "junk" << plenty << noSound << 0 << 0;
        QTest::newRow("empty") << "empty" << plenty << noSound << 0 << 0;
        // An asterisk stands for any non-empty error, since a missing file's message is not fixed.
        QTest::newRow("missing") << "missing" << plenty << QStringLiteral("*") << 0 << 0;
    }
    void cueFilesDecode() {
        QFETCH(QString, kind);
        QFETCH(qint64, limit);
        QFETCH(QString, error);
        QFETCH(int, minMs);
        QFETCH(int, maxMs);
        TestDataFolder folder(false);
        // The shipped test cue; other.mp3 is written only by the half, junk and empty rows, so the
        // missing row decodes a file that does not exist.
        const QString cue = folder.path(QStringLiteral("Data/抽奖音乐/Start/worldcup.mp3"));
        const QString other = folder.path(QStringLiteral("Data/other.mp3"));
        QString file = other;
        if (kind == u"cue") {
            file = cue;
        } else if (kind == u"builtin") {
            // A Qt resource path, read from the resources built into the test program.
            file = QStringLiteral(":/cues/end/end.mp3");
        } else if (kind == u"half") {
            QFile whole(cue);
            QVERIFY(whole.open(QIODevice::ReadOnly));
            const QByteArray bytes = whole.readAll();
            // Half the bytes: the decoder must return what the cut file holds, not an error.
            WriteFile(other, bytes.left(bytes.size() / 2));
        } else if (kind == u"junk") {
            WriteFile(other, QByteArray(4000, 'x'));
        } else if (kind == u"empty") {
            WriteFile(other, QByteArray());
        }
        // Never set, so decoding runs to the end.
        std::atomic_bool cancel{false};
        // A default QAudioDevice means no device, so the samples stay in the file's own format.
        const TDecodedCue decoded = DecodeWholeCue(file, QAudioDevice(), cancel, limit);
        if (error == u"*")
            QVERIFY(!decoded.error.isEmpty());
        else
            QCOMPARE(decoded.error, error);
        // tooLong must be set exactly when the row's limit is below kPlentyOfSamples.
        QCOMPARE(decoded.tooLong, limit < kPlentyOfSamples);
        if (!error.isEmpty() || decoded.tooLong) {
            QVERIFY(decoded.samples.isEmpty());
            return;
        }
        QCOMPARE(decoded.format.sampleFormat(), QAudioFormat::Int16);
        QCOMPARE(decoded.format.sampleRate(), kind == u"builtin" ? 44100 : 22050);
        QCOMPARE(decoded.format.channelCount(), kind == u"builtin" ? 2 : 1);
        // durationForBytes gives microseconds; e.g. 13230 bytes at 22050 Hz mono Int16 gives
        // 300000 µs, which is 300 ms.
        const qint64 ms = decoded.format.durationForBytes(decoded.samples.size()) / 1000;
        QVERIFY2(ms >= minMs && ms <= maxMs, qPrintable(QString::number(ms)));
    }
};

LUCKY_TEST_MAIN(TestUtilities)
#include "tst_utilities.moc"
