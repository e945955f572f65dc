// The stage window's shell: start-up windows, popup menu, keys, double-clicks, full-window toggle,
// clock and hint label.
#include "TestSupport.h"

#include "AppWindows.h"
#include "ufrmMain.h"

#include <QAction>
#include <QEventLoop>
#include <QLabel>
#include <QMenu>
#include <QPropertyAnimation>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>

namespace {
// Valid between init and cleanup, which create and destroy the app windows.
TFrmMain* stage() {
    return AppWindows().FrmMain;
}
// The caption flips between its enter and exit texts, so it shows which way the toggle last went.
QString fullWindowCaption() {
    return Child<QAction>(stage(), "NFullWindow")->text();
}
} // namespace

class TestStageShell : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDataFolder> m_folder;

private Q_SLOTS:
    // Gives each test a fresh data folder and a shown stage. It then waits until no
    // QPropertyAnimation child remains, so that geometry and focus checks do not race the
    // slide-in.
    void init() {
        m_folder = std::make_unique<TestDataFolder>();
        ShowStageForTest();
        QTRY_VERIFY(!stage()->findChild<QPropertyAnimation*>());
    }
    // The windows are destroyed before the data folder is released, and only then are the boxes
    // checked.
    void cleanup() {
        DestroyAppWindows();
        m_folder.reset();
        VERIFY_BOXES_ANSWERED();
    }

    void everyWindowIsCreatedOnceAndOnlyTheStageShows() {
        const TAppWindows& w = AppWindows();
        const QList<std::pair<QWidget*, QString>> windows = {
            {reinterpret_cast<QWidget*>(w.FrmMain), QStringLiteral("瑞澜抽奖软件")},
            {reinterpret_cast<QWidget*>(w.frmNameImport), QStringLiteral("导入名单")},
            {reinterpret_cast<QWidget*>(w.frmName), QStringLiteral("设置名单")},
            {reinterpret_cast<QWidget*>(w.frmSetting), QStringLiteral("系统设置")},
            {reinterpret_cast<QWidget*>(w.FrmPrize), QStringLiteral("设置奖项")},
            {reinterpret_cast<QWidget*>(w.frmPrizeEdit), QStringLiteral("编辑奖项")},
            {reinterpret_cast<QWidget*>(w.frmCreateNum), QStringLiteral("自动生成号码")},
        };
        for (const auto& [window, caption] : windows) {
            QVERIFY(window);
            QCOMPARE(window->windowTitle(), caption);
            // Each window already exists with its caption, but only the stage is visible.
            QCOMPARE(window->isVisible(), window == reinterpret_cast<QWidget*>(w.FrmMain));
        }
        QCOMPARE(AppWindows().Draw->DrawState(), TDrawState::Idle);
    }

    void menuItemsInOrderWithCaptionsAndEnabling() {
        const QList<QAction*> actions = stage()->pmMain()->actions();
        QStringList layout;
        // Encodes each action as "name|text|enabled|icon" and each separator as "-". The start-up
        // state shows NReturnBack disabled and without an icon, and the 第二步 text ends in a space.
        for (QAction* a : actions)
            layout << (a->isSeparator() ? QStringLiteral("-") : a->objectName() + u'|' + a->text() + u'|' +
                                                                    (a->isEnabled() ? u'1' : u'0') + u'|' +
                                                                    (a->icon().isNull() ? u'-' : u'I'));
        QCOMPARE(layout, QStringList({
                             "NPrize|第一步：设置奖项|1|I",
                             "NName|第二步：设置名单 |1|I",
                             "NOpenPrizeTask|第三步：开始抽奖|1|I",
                             "-",
                             "NShowLuckyName|显示中奖名单|1|I",
                             "NReturnBack|返回抽奖界面|0|-",
                             "NExportLucky|导出中奖名单|1|I",
                             "NPrizeAgain|重新开始抽奖|1|I",
                             "-",
                             "NFullWindow|进入全屏显示 (&ESC)|1|I",
                             "NSetting|系统设置|1|I",
                             "-",
                             "NAbsent|补抽缺席者…|1|-",
                             "NDrawRecord|抽奖记录|1|-",
                             "NConsole|操作台|1|-",
                             "-",
                             "NCloseAll|退出程序|1|I",
                         }));
        // For each list, size() matches the edge of its icons (28×28 and 20×20), while count() is
        // the number of icons.
        QCOMPARE(stage()->imgList().size(), 28);
        QCOMPARE(stage()->imgList().icon(0).availableSizes().value(0), QSize(28, 28));
        QCOMPARE(stage()->imgButton().size(), 20);
        QVERIFY(stage()->imgButton().count() > 10);
        QCOMPARE(stage()->imgButton().icon(QStringLiteral("add")).availableSizes().value(0), QSize(20, 20));
    }

    void fullWindowToggle_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("toggles");
        QTest::newRow("Esc") << "key:Esc" << true;
        QTest::newRow("Shift+Esc") << "key:Shift+Esc" << true;
        QTest::newRow("menu") << "menu" << true;
        // Double-clicks on the prize line, the clock or the hint are ignored, as are keys other
        // than Esc and Shift+Esc.
        QTest::newRow("double-click background") << "dbl:imgBg" << true;
        QTest::newRow("double-click names") << "dbl:lblLucky" << true;
        QTest::newRow("double-click main title") << "dbl:lblMainTitle" << true;
        QTest::newRow("double-click sub-title") << "dbl:lblSubTitle" << true;
        QTest::newRow("double-click prize picture") << "dbl:imgPrizePic" << true;
        QTest::newRow("double-click prize line") << "dbl:lblCurrentPrize" << false;
        QTest::newRow("double-click clock") << "dbl:lblTime" << false;
        QTest::newRow("double-click hint") << "dbl:lblTips" << false;
        QTest::newRow("other key") << "key:A" << false;
        QTest::newRow("Return") << "key:Return" << false;
    }
    void fullWindowToggle() {
        QFETCH(QString, how);
        QFETCH(bool, toggles);
        const auto act = [&] {
            if (how == u"key:Esc")
                QTest::keyClick(stage(), Qt::Key_Escape);
            else if (how == u"key:Shift+Esc")
                QTest::keyClick(stage(), Qt::Key_Escape, Qt::ShiftModifier);
            else if (how == u"key:A")
                QTest::keyClick(stage(), Qt::Key_A);
            else if (how == u"key:Return")
                QTest::keyClick(stage(), Qt::Key_Return);
            else if (how == u"menu")
                Child<QAction>(stage(), "NFullWindow")->trigger();
            else {
                // mid(4) strips "dbl:" and leaves the child's object name.
                QWidget* target = Child<QWidget>(stage(), qPrintable(how.mid(4)));
                QTest::mouseDClick(target, Qt::LeftButton);
            }
        };
        QCOMPARE(fullWindowCaption(), QStringLiteral("进入全屏显示 (&ESC)"));
        QVERIFY(!stage()->IsFullWindow());
        act();
        if (!toggles) {
            QVERIFY(!stage()->IsFullWindow());
            QCOMPARE(fullWindowCaption(), QStringLiteral("进入全屏显示 (&ESC)"));
            return;
        }
        QVERIFY(stage()->IsFullWindow());
        QCOMPARE(fullWindowCaption(), QStringLiteral("退出全屏显示(&ESC)"));
        // Full-window means frameless, kept on top, still visible and covering the whole geometry
        // of its screen.
        QVERIFY(stage()->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(stage()->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(stage()->isVisible());
        QCOMPARE(stage()->geometry(), stage()->screen()->geometry());
        // Repeating the same action leaves full-window.
        act();
        QVERIFY(!stage()->IsFullWindow());
        // After leaving full-window, the caption has no space before "(&ESC)", unlike the start-up
        // caption checked above.
        QCOMPARE(fullWindowCaption(), QStringLiteral("进入全屏显示(&ESC)"));
        QVERIFY(!(stage()->windowFlags() & Qt::FramelessWindowHint));
        QVERIFY(!(stage()->windowFlags() & Qt::WindowStaysOnTopHint));
        QVERIFY(stage()->isVisible());
    }

    void clockStartsAtZeroAndShowsTheTime() {
        // A stage just made, looked at before its clock can have ticked, however slow the machine.
        DestroyAppWindows();
        CreateAppWindows();
        QLabel* clock = Child<QLabel>(stage(), "lblTime");
        QCOMPARE(clock->text(), QStringLiteral("00:00:00"));

        // Its first tick shows the time of day, as it was during the tick.
        QSignalSpy ticked(Child<QTimer>(stage(), "tmrTime"), &QTimer::timeout);
        // before and after bracket the first timeout, so the label must show a time between them.
        const QTime before = QTime::currentTime();
        QVERIFY(ticked.wait());
        const QTime after = QTime::currentTime();
        QVERIFY(QRegularExpression(QStringLiteral("^([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]$"))
                    .match(clock->text())
                    .hasMatch());
        const QTime shown = QTime::fromString(clock->text(), QStringLiteral("hh:mm:ss"));
        // The label shows whole seconds, so the milliseconds are dropped from before. For example,
        // a before of 12:00:05.900 becomes 12:00:05, and a label of "12:00:05" still counts.
        const QTime from = before.addMSecs(-before.msec());
        // If the tick spans midnight, with from at 23:59:59 and after at 00:00:00.2, a shown time
        // passes when it is at least from or at most after.
        const bool inTime = from <= after ? from <= shown && shown <= after : from <= shown || shown <= after;
        QVERIFY2(inTime, qPrintable(QStringLiteral("%1 shown, ticked between %2 and %3")
                                        .arg(clock->text(), before.toString(), after.toString())));
    }

    void timersAsSetUp() {
        const QList<std::tuple<const char*, int, bool>> timers = {
            {"tmrPreview", 100, false}, {"tmrLucky", 20, false}, {"tmrTime", 1000, true}, {"tmrClearMemory", 5000, true}};
        for (const auto& [name, interval, active] : timers) {
            // The roll's ticks are the draw's; the rest are the stage's.
            QTimer* timer = Child<QTimer>(qstrcmp(name, "tmrPreview") == 0 ? static_cast<QObject*>(AppWindows().Draw) : stage(), name);
            QCOMPARE(timer->interval(), interval);
            QCOMPARE(timer->isActive(), active);
        }
    }

    void hintAndClockKeepToTheirCorners_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("design size") << QSize(856, 462);
        QTest::newRow("large") << QSize(1600, 900);
        QTest::newRow("small") << QSize(700, 400);
    }
    void hintAndClockKeepToTheirCorners() {
        QFETCH(QSize, size);
        stage()->resize(QSize(size.width(), 1)); // as the slide-in starts
        // QTRY polls until the shown window reports the new size instead of assuming that resize
        // takes effect at once.
        QTRY_COMPARE(stage()->height(), 1);
        stage()->resize(size);
        QTRY_COMPARE(stage()->size(), size);
        QLabel* tips = Child<QLabel>(stage(), "lblTips");
        QLabel* clock = Child<QLabel>(stage(), "lblTime");
        QCOMPARE(tips->text(), QStringLiteral("所有功能尽在右键菜单中"));
        // right() and bottom() are inclusive, hence the -1. For example, a width of 856 with
        // right() at 848 leaves 856 - 848 - 1 = 7 px.
        QCOMPARE(stage()->width() - tips->geometry().right() - 1, 7);
        QCOMPARE(stage()->height() - tips->geometry().bottom() - 1, 8);
        QCOMPARE(clock->x(), 6);
        QCOMPARE(stage()->height() - clock->geometry().bottom() - 1, 8);
        QLabel* prizeLine = Child<QLabel>(stage(), "lblCurrentPrize");
        QCOMPARE(stage()->height() - prizeLine->geometry().bottom() - 1, 5);
        QWidget* background = Child<QWidget>(stage(), "imgBg");
        QWidget* strip = Child<QWidget>(stage(), "imgBottom");
        // Whatever the size, the background fills all but the bottom 35 px, and imgBottom takes
        // exactly those. At a height of 462 the strip starts at y 427.
        QCOMPARE(background->geometry(), QRect(0, 0, size.width(), size.height() - 35));
        QCOMPARE(strip->geometry(), QRect(0, size.height() - 35, size.width(), 35));
    }

    void menuShowsTheSetUpWindowsWithoutWaiting_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("caption");
        QTest::newRow("prizes") << "NPrize" << "设置奖项";
        QTest::newRow("participants") << "NName" << "设置名单";
        QTest::newRow("settings") << "NSetting" << "系统设置";
    }
    void menuShowsTheSetUpWindowsWithoutWaiting() {
        QFETCH(QString, item);
        QFETCH(QString, caption);
        Child<QAction>(stage(), qPrintable(item))->trigger(); // returns at once: the window is modeless
        QWidget* shown = nullptr;
        // Finds the window by its visible top-level caption; if several match, the last one wins.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle() == caption)
                shown = w;
        QVERIFY(shown);
        QVERIFY(!shown->isModal());
        shown->close(); // closing only hides
        QVERIFY(!shown->isVisible());
        // Closing the set-up window leaves the stage in place.
        QVERIFY(AppWindows().FrmMain);
    }

    void exitEndsTheProgramAtOnce() {
        QEventLoop loop;
        bool ended = false;
        // The exit action fires from inside a local loop. The test passes only if that loop ends
        // with code 0 before the 5-second timer ends it with 1.
        QTimer::singleShot(0, stage(), [] { Child<QAction>(stage(), "NCloseAll")->trigger(); });
        QTimer::singleShot(5000, &loop, [&] { loop.exit(1); });
        ended = loop.exec() == 0;
        QVERIFY(ended);
    }
};

LUCKY_TEST_MAIN(TestStageShell)
#include "tst_stageshell.moc"
