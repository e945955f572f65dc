// The stage under a real window manager: what opens over it is seen, has the keys and stays above it.
#include "TestSupport.h"

#include "AppWindows.h"
#include "CueSounds.h"
#include "ufrmConsole.h"
#include "ufrmDrawRecord.h"
#include "ufrmMain.h"
#include "ufrmPrize.h"
#include "ufrmPrizeEdit.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <functional>

namespace {

// How long the manager may take to answer on a busy machine: a deadline, never a pause.
constexpr int kManagerDeadline = 30000;

// Runs an X tool and gives what it printed.
QString xTool(const QString& program, const QStringList& arguments) {
    QProcess tool;
    tool.start(program, arguments);
    tool.waitForFinished(30000);
    return QString::fromLatin1(tool.readAllStandardOutput());
}

// The windows the manager stacks, bottom first, as it tells them.
QList<WId> stacking() {
    const QString out = xTool(QStringLiteral("xprop"),
                              {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    QList<WId> ids;
    for (const QString& part : out.section(u'#', 1).split(u',', Qt::SkipEmptyParts))
        ids << part.trimmed().toULongLong(nullptr, 16);
    return ids;
}

// The window the manager shows topmost among the given ones.
bool above(const QWidget* upper, const QWidget* lower) {
    const QList<WId> order = stacking();
    const qsizetype up = order.indexOf(upper->windowHandle()->winId());
    const qsizetype down = order.indexOf(lower->windowHandle()->winId());
    return up >= 0 && down >= 0 && up > down;
}

// Whether the manager has the window minimised, as it tells it.
bool iconic(const QWidget* window) {
    return xTool(QStringLiteral("xprop"),
                 {QStringLiteral("-id"), QString::number(window->windowHandle()->winId()),
                  QStringLiteral("WM_STATE")})
        .contains(QStringLiteral("Iconic"));
}

// Whether the window has the keyboard, as the X server tells it.
bool hasKeyboard(const QWidget* window) {
    return xTool(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}).trimmed().toULongLong() ==
           window->windowHandle()->winId();
}

// Whether the manager keeps the window above others, as it tells it.
bool keptOnTop(const QWidget* window) {
    return xTool(QStringLiteral("xprop"),
                 {QStringLiteral("-id"), QString::number(window->windowHandle()->winId()),
                  QStringLiteral("_NET_WM_STATE")})
        .contains(QStringLiteral("_NET_WM_STATE_ABOVE"));
}

// Whether the keyboard is with one of the program's windows on screen, as the X server tells it.
bool keyboardWithUs() {
    const WId focus =
        xTool(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}).trimmed().toULongLong();
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowHandle() && w->windowHandle()->winId() == focus)
            return true;
    return false;
}

// Puts the stage into a window or onto the full screen, and waits until the manager shows it so,
// with the keyboard. Qt's active window is no measure of that: the stage is shown anew, and when
// the manager gives it the focus back quickly Qt reports no change and its active window stays
// empty until the focus moves on, while the keys already reach the stage.
bool showStage(TFrmMain* stage, bool fullWindow) {
    // Showing the stage anew makes it a native window of its own. The manager must be done with the
    // one shown before (it gives it the focus as it comes up): while it still hands the focus to a
    // window that is gone, it leaves the new one without it.
    if (!QTest::qWaitFor(keyboardWithUs, kManagerDeadline))
        return false;
    if (fullWindow)
        stage->ShowFullWindowOn(QGuiApplication::primaryScreen());
    else
        stage->ShowWindowedOn(QGuiApplication::primaryScreen());
    return QTest::qWaitFor(
        [&] { return stage->isVisible() && keptOnTop(stage) == fullWindow && hasKeyboard(stage); },
        kManagerDeadline);
}

// A click as the operator's mouse makes it: through the X server, so the manager sees it too.
bool clickAt(QPoint global) {
    return QProcess::execute(QStringLiteral("xdotool"),
                             {QStringLiteral("mousemove"), QString::number(global.x()),
                              QString::number(global.y()), QStringLiteral("click"), QStringLiteral("1")}) ==
           0;
}

// A point of the stage that the window leaves free.
QPoint freePointOf(const QWidget* stage, const QWidget* window) {
    const QRect inside = stage->geometry().adjusted(20, 20, -20, -20);
    for (const QPoint& p : {inside.topLeft(), inside.topRight(), inside.bottomLeft(), inside.bottomRight()})
        if (!window->frameGeometry().contains(p))
            return p;
    return {};
}

// Where the X server has the window's top-left corner.
QPoint placeOnScreen(const QWidget* window) {
    const QString geometry =
        xTool(QStringLiteral("xdotool"),
              {QStringLiteral("getwindowgeometry"), QString::number(window->windowHandle()->winId())});
    const QString position = geometry.section(QStringLiteral("Position: "), 1).section(u' ', 0, 0);
    return {position.section(u',', 0, 0).toInt(), position.section(u',', 1, 1).toInt()};
}

// The manager handles requests in the order they come: once it has moved the window, it has
// done all that an earlier click asked of it.
bool waitForTheManager(QWidget* window) {
    const QPoint moved = placeOnScreen(window) + QPoint(8, 8);
    window->move(window->pos() + QPoint(8, 8));
    return QTest::qWaitFor([&] { return placeOnScreen(window) == moved; }, kManagerDeadline);
}

// Shows a box as the program does, and answers it once it is the active window; what it saw
// then is given to the check. The box is closed even when the check fails, so no test waits on it.
void showBoxAndCheck(const QString& text, const std::function<void(QWidget* box)>& check) {
    ModalHook::setEnabled(false);
    QTimer::singleShot(0, qApp, [check] {
        QPointer<QMessageBox> box;
        const bool active = QTest::qWaitFor(
            [&] {
                box = qobject_cast<QMessageBox*>(QApplication::activeWindow());
                return box != nullptr;
            },
            kManagerDeadline);
        if (!active) {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* shown = qobject_cast<QMessageBox*>(w); shown && shown->isVisible())
                    box = shown;
        }
        if (box) {
            check(box);
            box->accept();
        }
    });
    ShowInfo(text);
    ModalHook::setEnabled(true);
}

} // namespace

class TestStageUnderWindowManager : public TWindowTest {
    Q_OBJECT

private Q_SLOTS:
    void windowsFromTheMenuOpenAboveTheFullWindowStage() {
        ShowStageForTest();
        TFrmMain* stage = AppWindows().FrmMain;
        QVERIFY(showStage(stage, true));

        Child<QAction>(stage, "NDrawRecord")->trigger();
        QWidget* record = AppWindows().frmDrawRecord;
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), record, kManagerDeadline);
        QTRY_VERIFY_WITH_TIMEOUT(above(record, stage), kManagerDeadline);

        record->close();
        // Space reaches the stage again.
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), stage, kManagerDeadline);

        // A box, as every question and message of the program is one.
        bool focused = false;
        bool wasAbove = false;
        showBoxAndCheck(QStringLiteral("已经清空全部中奖记录，请重新抽奖！"), [&](QWidget* box) {
            focused = QApplication::activeWindow() == box;
            wasAbove = QTest::qWaitFor([&] { return above(box, stage); }, kManagerDeadline);
        });
        QVERIFY(focused);
        QVERIFY(wasAbove);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), stage, kManagerDeadline);

        // A box over a window opened from the menu gives the focus back to that window.
        Child<QAction>(stage, "NPrize")->trigger();
        QWidget* prizes = AppWindows().FrmPrize;
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), prizes, kManagerDeadline);
        focused = false;
        showBoxAndCheck(QStringLiteral("新增成功！"),
                        [&](QWidget* box) { focused = QApplication::activeWindow() == box; });
        QVERIFY(focused);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), prizes, kManagerDeadline);
        QTRY_VERIFY_WITH_TIMEOUT(above(prizes, stage), kManagerDeadline);
        prizes->close();
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), stage, kManagerDeadline);

        // Back in a window, the stage no longer keeps anything above other programs.
        QVERIFY(showStage(stage, false));
        Child<QAction>(stage, "NDrawRecord")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(record->isVisible(), kManagerDeadline);
        QVERIFY(!record->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    }

    // A window opened from another one stands above its opener, and the opener stays above the
    // stage, whether the stage fills its screen or not.
    void aWindowOpenedFromAnotherKeepsItsOpenerAboveTheStage_data() {
        QTest::addColumn<bool>("fullWindow");
        QTest::newRow("stage in a window") << false;
        QTest::newRow("full-window stage") << true;
    }
    void aWindowOpenedFromAnotherKeepsItsOpenerAboveTheStage() {
        QFETCH(bool, fullWindow);
        ShowStageForTest();
        TFrmMain* stage = AppWindows().FrmMain;
        QVERIFY(showStage(stage, fullWindow));
        Child<QAction>(stage, "NPrize")->trigger();
        QWidget* prizes = AppWindows().FrmPrize;
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), prizes, kManagerDeadline);
        QTRY_VERIFY_WITH_TIMEOUT(above(prizes, stage), kManagerDeadline);

        QWidget* editor = AppWindows().frmPrizeEdit;
        bool focused = false, editorAbove = false, openerAbove = false;
        QTimer::singleShot(0, prizes, [&] {
            focused =
                QTest::qWaitFor([&] { return QApplication::activeWindow() == editor; }, kManagerDeadline);
            // The manager stacks the editor as it maps it; the opener then stands where that left it.
            editorAbove = QTest::qWaitFor([&] { return above(editor, prizes); }, kManagerDeadline);
            openerAbove = above(prizes, stage);
            QMetaObject::invokeMethod(editor, "reject");
        });
        Child<QPushButton>(prizes, "btnAdd")->click();
        QVERIFY(focused);
        QVERIFY(editorAbove);
        QVERIFY(openerAbove);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), prizes, kManagerDeadline);
        QVERIFY(above(prizes, stage));
        prizes->close();
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), stage, kManagerDeadline);
    }

    // A click on the stage brings the stage forward, but a window shown from it stays above it, as
    // a window owned by another does on Windows, also when the stage changed between a window and
    // the full screen meanwhile; a box still comes above both.
    void aClickOnTheStageLeavesItsWindowsAboveIt_data() {
        QTest::addColumn<bool>("openedFullWindow");
        QTest::addColumn<bool>("clickedFullWindow");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("caption");
        const QList<std::pair<QString, QString>> windows = {
            {QStringLiteral("NPrize"), QStringLiteral("设置奖项")},
            {QStringLiteral("NName"), QStringLiteral("设置名单")},
            {QStringLiteral("NSetting"), QStringLiteral("系统设置")},
            {QStringLiteral("NDrawRecord"), QStringLiteral("抽奖记录")},
        };
        const auto mode = [](bool fullWindow) {
            return fullWindow ? "full-window stage" : "stage in a window";
        };
        for (const bool fullWindow : {false, true})
            for (const auto& [command, caption] : windows)
                QTest::addRow("%s, %s", mode(fullWindow), qPrintable(caption))
                    << fullWindow << fullWindow << command << caption;
        for (const bool fullWindow : {false, true})
            QTest::addRow("%s, then %s, 设置名单", mode(fullWindow), mode(!fullWindow))
                << fullWindow << !fullWindow << QStringLiteral("NName") << QStringLiteral("设置名单");
    }
    void aClickOnTheStageLeavesItsWindowsAboveIt() {
        QFETCH(bool, openedFullWindow);
        QFETCH(bool, clickedFullWindow);
        QFETCH(QString, command);
        QFETCH(QString, caption);
        ShowStageForTest();
        TFrmMain* stage = AppWindows().FrmMain;
        QVERIFY(showStage(stage, openedFullWindow));
        Child<QAction>(stage, qPrintable(command))->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() && QApplication::activeWindow() != stage,
                                 kManagerDeadline);
        QWidget* window = QApplication::activeWindow();
        QCOMPARE(window->windowTitle(), caption);
        QTRY_VERIFY_WITH_TIMEOUT(above(window, stage), kManagerDeadline);
        if (clickedFullWindow != openedFullWindow) {
            QVERIFY(showStage(stage, clickedFullWindow));
            // It comes back once the stage is shown anew.
            QTRY_VERIFY_WITH_TIMEOUT(above(window, stage), kManagerDeadline);
        }

        const QPoint onStage = freePointOf(stage, window);
        QVERIFY(!onStage.isNull());
        QVERIFY(clickAt(onStage));
        // The manager gave the stage the click.
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), stage, kManagerDeadline);
        QVERIFY(waitForTheManager(window));
        QVERIFY(window->isVisible());
        QVERIFY(above(window, stage));

        // A box shown now, over the stage, comes above it and the window.
        bool focused = false;
        bool boxAbove = false;
        showBoxAndCheck(QStringLiteral("新增成功！"), [&](QWidget* box) {
            focused = QApplication::activeWindow() == box;
            boxAbove =
                QTest::qWaitFor([&] { return above(box, stage) && above(box, window); }, kManagerDeadline);
        });
        QVERIFY(focused);
        QVERIFY(boxAbove);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), stage, kManagerDeadline);
        QVERIFY(waitForTheManager(window));
        QVERIFY(above(window, stage));
    }

    // The operator's console minimised: the stage stays on screen, and the console comes back
    // by itself.
    void minimisingTheConsoleLeavesTheStageUp_data() {
        QTest::addColumn<bool>("fullWindow");
        QTest::newRow("stage in a window") << false;
        QTest::newRow("full-window stage") << true;
    }
    void minimisingTheConsoleLeavesTheStageUp() {
        QFETCH(bool, fullWindow);
        ShowStageForTest();
        TFrmMain* stage = AppWindows().FrmMain;
        QVERIFY(showStage(stage, fullWindow));
        Child<QAction>(stage, "NConsole")->trigger();
        QWidget* console = AppWindows().frmConsole;
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), console, kManagerDeadline);
        QTRY_VERIFY_WITH_TIMEOUT(above(console, stage), kManagerDeadline);
        console->showMinimized();
        // The manager minimises the owners first, and the window itself last.
        QTRY_VERIFY_WITH_TIMEOUT(iconic(console), kManagerDeadline);
        QVERIFY(!iconic(stage));
        QVERIFY(!stage->isMinimized());
        console->showNormal();
        QTRY_VERIFY_WITH_TIMEOUT(!iconic(console), kManagerDeadline);
        QVERIFY(!iconic(stage));
        QTRY_VERIFY_WITH_TIMEOUT(above(console, stage), kManagerDeadline);
    }

    // A cue that cannot play, found out at the start, at a start press or at a stop press while the
    // stage fills the screen: nothing comes over the stage, the notice stands in its bottom strip,
    // and the operator's next presses, from the keyboard, are the draw's.
    void aNoticeTakesNoPressMeantForTheDraw_data() {
        QTest::addColumn<QString>("cue");
        QTest::addColumn<QByteArray>("bytes"); // "<missing>" removes the file
        QTest::addColumn<int>("toldAfter");    // the press after which it is told
        QTest::newRow("start-up cue missing") << TCueSounds::kStartCue << QByteArray("<missing>") << 0;
        QTest::newRow("rolling music missing") << TCueSounds::kRollingCue << QByteArray("<missing>") << 2;
        QTest::newRow("rolling music undecodable") << TCueSounds::kRollingCue << QByteArray(4000, 'x') << 2;
        QTest::newRow("end cue undecodable") << TCueSounds::kEndCue << QByteArray(4000, 'x') << 3;
    }
    void aNoticeTakesNoPressMeantForTheDraw() {
        QFETCH(QString, cue);
        QFETCH(QByteArray, bytes);
        QFETCH(int, toldAfter);
        const QString file = m_folder->path(QStringLiteral("Data/抽奖音乐") + cue);
        QVERIFY(QFile::remove(file));
        if (bytes != "<missing>")
            WriteFile(file, bytes);
        m_folder->exec(
            {QStringLiteral("insert into tb_Prize(Title, AllNum, PerNum, PrizeTitle, PicName, Sort) "
                            "values('一等奖', 2, 1, '', '', 1)"),
             QStringLiteral("insert into tb_Name(Title) values('甲')"),
             QStringLiteral("insert into tb_Name(Title) values('乙')"),
             QStringLiteral("insert into tb_Name(Title) values('丙')")});
        ShowStageForTest();
        TFrmMain* stage = AppWindows().FrmMain;
        QVERIFY(showStage(stage, true));
        QLabel* line = Child<QLabel>(stage, "lblNotice");
        const auto told = [&] {
            return line->isVisible() && line->text().contains(QFileInfo(file).fileName());
        };
        const auto winners = [] {
            return QueryColumn(QStringLiteral("select count(*) from tb_Name where PrizeID is not null"))
                .value(0)
                .toInt();
        };
        // Each press, through the X server to whatever has the keyboard: the prize, then two rolls,
        // each stored at its second press.
        const QList<std::pair<TDrawState, int>> after = {{TDrawState::Ready, 0},
                                                         {TDrawState::Rolling, 0},
                                                         {TDrawState::Ready, 1},
                                                         {TDrawState::Rolling, 1},
                                                         {TDrawState::Finished, 2}};
        for (int press = 0; press <= after.size(); ++press) {
            if (press > 0) {
                QCOMPARE(QProcess::execute(QStringLiteral("xdotool"),
                                           {QStringLiteral("key"), QStringLiteral("space")}),
                         0);
                const auto [state, stored] = after[press - 1];
                QTRY_COMPARE_WITH_TIMEOUT(AppWindows().Draw->DrawState(), state, kManagerDeadline);
                QCOMPARE(winners(), stored);
            }
            if (press == toldAfter)
                QTRY_VERIFY_WITH_TIMEOUT(told(), kManagerDeadline);
        }
        QVERIFY(told()); // for a while, once
        QCOMPARE(ModalHook::shown().size(), 0);
        QVERIFY(hasKeyboard(stage));
        // In the bottom strip, clear of the prize line and the clock.
        QVERIFY(Child<QWidget>(stage, "imgBottom")->geometry().contains(line->geometry()));
        QVERIFY(!line->geometry().intersects(Child<QWidget>(stage, "lblCurrentPrize")->geometry()));
        QVERIFY(!line->geometry().intersects(Child<QWidget>(stage, "lblTime")->geometry()));
        QVERIFY(!Child<QWidget>(stage, "lblTips")->isVisible()); // it stands in the tip's place
    }
};

LUCKY_TEST_MAIN(TestStageUnderWindowManager)
#include "tst_stagewm.moc"
