// The operator console beside the stage, and the stage on the audience screen. Runs on Qt's
// offscreen platform with two screens (two-screens.json): a laptop and a projector.
#include "TestSupport.h"

#include "AppWindows.h"
#include "ScreenPlacement.h"
#include "SqliteHelper.h"
#include "ufrmConsole.h"
#include "ufrmMain.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTimer>

namespace {
// Each accessor returns a window from AppWindows() at call time rather than caching it, so every
// test sees the windows as they are after its own start().
TFrmMain* stage() {
    return AppWindows().FrmMain;
}
TfrmConsole* console() {
    return AppWindows().frmConsole;
}
// Returns null when no screen has that name; the two-screen layout is expected to supply "laptop"
// and "projector".
QScreen* screenNamed(const QString& name) {
    for (QScreen* s : QGuiApplication::screens())
        if (s->name() == name)
            return s;
    return nullptr;
}
// Reads the stored winners straight from the database, ordered by Title. This lets tests compare
// against the tables rather than anything the console displays, and lets a sorted list of names be
// compared directly.
QStringList winners() {
    QStringList out;
    const auto rows =
        RunQuery(QStringLiteral("select Title from tb_Name where PrizeID is not null order by Title"),
                 QStringLiteral("Data/Data.dll"));
    for (; !rows->AtEnd(); rows->Advance())
        out << rows->FieldValByNameAsString(QStringLiteral("Title"));
    return out;
}
// Keys go to the console window, not the stage, so these presses drive the draw the way the
// operator would.
void consoleKey(Qt::Key key) {
    QTest::keyClick(console(), key);
}
} // namespace

// Each test seeds the database and places the windows through start(), then drives the draw with
// key presses and button clicks, checking the draw model, the console widgets and the stored
// winners against each other.
class TestConsole : public TWindowTest {
    Q_OBJECT

    void start(const QStringList& prizes, int names) {
        // Prize inserts run first, then the names are inserted inside one begin/commit pair, so a
        // single exec() call seeds the whole database.
        QStringList setup = prizes;
        setup << QStringLiteral("begin");
        // Numbers are zero-padded to three digits, so 7 becomes 员工007. Ordering by Title then
        // matches insertion order for up to 999 names.
        for (int i = 1; i <= names; ++i)
            setup << QStringLiteral("insert into tb_Name(Title) values('员工%1')")
                         .arg(i, 3, 10, QLatin1Char('0'));
        setup << QStringLiteral("commit");
        m_folder->exec(setup);
        // The stage is shown and the screen watch installed before both windows are placed on all
        // current screens.
        ShowStageForTest();
        InstallScreenWatch();
        PlaceStageAndConsole(QGuiApplication::screens());
    }

private Q_SLOTS:

    // Every other test relies on the offscreen setup giving exactly two screens, one of them named
    // projector.
    void twoScreensAreThere() {
        QCOMPARE(QGuiApplication::screens().size(), 2);
        QVERIFY(screenNamed(QStringLiteral("projector")));
    }

    // With one prize of 5 places and 2 per press, the presses draw 2, 2 and then 1, giving 5
    // winners. With two prizes the total is 1 + 3 = 4.
    void aWholeDrawDrivenFromTheConsole_data() {
        QTest::addColumn<QStringList>("prizes");
        QTest::addColumn<int>("winners");
        QTest::newRow("one prize, three presses")
            << QStringList{QStringLiteral("insert into tb_Prize(Title, AllNum, PerNum, PrizeTitle, PicName, "
                                          "Sort) values('一等奖', 5, 2, '电视', '', 1)")}
            << 5;
        QTest::newRow("two prizes")
            << QStringList{QStringLiteral("insert into tb_Prize(Title, AllNum, PerNum, PrizeTitle, PicName, "
                                          "Sort) values('一等奖', 1, 1, '', '', 1)"),
                           QStringLiteral("insert into tb_Prize(Title, AllNum, PerNum, PrizeTitle, PicName, "
                                          "Sort) values('二等奖', 3, 3, '', '', 2)")}
            << 4;
    }
    void aWholeDrawDrivenFromTheConsole() {
        QFETCH(QStringList, prizes);
        QFETCH(int, winners);
        start(prizes, 12);
        QVERIFY(TwoScreensInUse());
        QCOMPARE(stage()->screen()->name(), QStringLiteral("projector"));
        QVERIFY(stage()->IsFullWindow());
        QCOMPARE(stage()->geometry(), screenNamed(QStringLiteral("projector"))->geometry());
        QVERIFY(console()->isVisible());
        QVERIFY(
            screenNamed(QStringLiteral("laptop"))->geometry().contains(console()->frameGeometry().center()));
        // The first space only brings up the prize, putting the draw in Ready. Each loop pass then
        // presses start and stop for one round.
        consoleKey(Qt::Key_Space);
        int drawn = 0;
        // The loop ends when a stop leaves the draw outside Ready, which the checks after the loop
        // expect to be Finished.
        while (AppWindows().Draw->DrawState() == TDrawState::Ready) {
            const QString prize = AppWindows().Draw->currentPrize().Title;
            QVERIFY(Child<QLabel>(console(), "lblPrize")->text().contains(prize));
            consoleKey(Qt::Key_Space); // start
            QCOMPARE(AppWindows().Draw->DrawState(), TDrawState::Rolling);
            const QStringList shown = AppWindows().Draw->shownNames();
            // While names roll, the console shows exactly the draw's shown names, one per line.
            QCOMPARE(Child<QPlainTextEdit>(console(), "mmNames")->toPlainText(), shown.join(u'\n'));
            consoleKey(Qt::Key_Space); // stop
            // The winners stay on the console to be read out, with their prize and round.
            QCOMPARE(Child<QPlainTextEdit>(console(), "mmNames")->toPlainText(), shown.join(u'\n'));
            QVERIFY(Child<QLabel>(console(), "lblNamesCaption")->text().contains(prize));
            drawn += shown.size();
            // The stored winner count must grow by exactly the names just shown, and each of them
            // must be stored.
            QCOMPARE(::winners().size(), drawn);
            for (const QString& name : shown)
                QVERIFY(::winners().contains(name));
        }
        QCOMPARE(drawn, winners);
        QCOMPARE(AppWindows().Draw->DrawState(), TDrawState::Finished);
        // RefreshNow is called before reading the prize table so its counts reflect the last
        // press.
        console()->RefreshNow();
        auto* table = Child<QTableWidget>(console(), "tblPrizes");
        int had = 0;
        // Column 1 of each prize row holds its drawn count. Summed over all rows, it must equal
        // the expected total.
        for (int r = 0; r < table->rowCount(); ++r)
            had += table->item(r, 1)->text().toInt();
        QCOMPARE(had, winners);
        // Esc on the console leaves the audience's stage alone; its button does it.
        consoleKey(Qt::Key_Escape);
        QVERIFY(stage()->IsFullWindow());
        // While the stage is full-window, the button is labelled for leaving full screen, and
        // clicking it is what exits.
        QCOMPARE(Child<QPushButton>(console(), "btnFullWindow")->text(), QStringLiteral("退出全屏显示"));
        Child<QPushButton>(console(), "btnFullWindow")->click();
        QVERIFY(!stage()->IsFullWindow());
    }

    // The board opened from the console mid-draw, and the way back: its button, or space, which
    // returns to the draw while places are left. Every button is enabled as its menu command.
    void theBoardOpenedMidDrawLeadsBack() {
        // This prize has 4 places at 2 per press. After one start and stop, two places are still
        // open, which is why the board can lead back to the draw.
        start({QStringLiteral("insert into tb_Prize(Title, AllNum, PerNum, PrizeTitle, PicName, Sort) "
                              "values('一等奖', 4, 2, '', '', 1)")},
              10);
        consoleKey(Qt::Key_Space); // the prize
        consoleKey(Qt::Key_Space); // start
        auto* board = Child<QPushButton>(console(), "btnShowResults");
        auto* back = Child<QPushButton>(console(), "btnReturnBack");
        QVERIFY(!board->isEnabled()); // no board while names roll
        consoleKey(Qt::Key_Space);    // stop: two of four places filled
        QVERIFY(board->isEnabled());
        QVERIFY(!back->isEnabled());
        // The board is left once by the back button and once by space. Both times the same prize
        // returns in Ready, and back is disabled again.
        for (const bool bySpace : {false, true}) {
            board->click();
            QCOMPARE(AppWindows().Draw->DrawState(), TDrawState::ShowingResults);
            QVERIFY(back->isEnabled());
            if (bySpace)
                consoleKey(Qt::Key_Space); // no question: the draw goes on
            else
                back->click();
            QCOMPARE(AppWindows().Draw->DrawState(), TDrawState::Ready); // the prize again
            QVERIFY(!back->isEnabled());
            QCOMPARE(AppWindows().Draw->displayedPrize().Title, QStringLiteral("一等奖"));
        }
        // The last round fills the remaining two places (2 + 2 = 4), finishing the draw.
        consoleKey(Qt::Key_Space); // start
        consoleKey(Qt::Key_Space); // stop
        QCOMPARE(winners().size(), 4);
        QCOMPARE(AppWindows().Draw->DrawState(), TDrawState::Finished);
    }

    // Leaving the board takes one press and shows the prize that comes next (announced, when it is
    // new and announcements are on); the next press starts its roll and the one after stores it.
    void noPressIsLostAfterTheBoard_data() {
        // This gives two effects times announcement on or off times console or stage: eight rows
        // in all.
        QTest::addColumn<QString>("effect");
        QTest::addColumn<bool>("announce");
        QTest::addColumn<bool>("onConsole");
        for (const char* effect : {"classic", "sphere"})
            for (const bool announce : {false, true})
                for (const bool onConsole : {false, true})
                    QTest::addRow("%s, announcement %s, %s", effect, announce ? "on" : "off",
                                  onConsole ? "console" : "stage")
                        << QString::fromLatin1(effect) << announce << onConsole;
    }
    void noPressIsLostAfterTheBoard() {
        QFETCH(QString, effect);
        QFETCH(bool, announce);
        QFETCH(bool, onConsole);
        // The configuration is written before start(), which shows the stage, so the effect and
        // announcement settings are in place for the whole draw.
        WriteConfig({QStringLiteral("StageEffect=") + effect,
                     QStringLiteral("PrizeAnnouncement=%1").arg(announce ? 1 : 0)});
        // This gives three places in total. The opening round takes one of 一等奖's two, then the
        // loop draws 一等奖's last place and 二等奖's single one.
        start({QStringLiteral("insert into tb_Prize(Title, AllNum, PerNum, PrizeTitle, PicName, Sort) "
                              "values('一等奖', 2, 1, '', '', 1)"),
               QStringLiteral("insert into tb_Prize(Title, AllNum, PerNum, PrizeTitle, PicName, Sort) "
                              "values('二等奖', 1, 1, '', '', 2)")},
              10);
        TDrawModel* draw = AppWindows().Draw;
        // Space goes either to the console or to the stage, so both input paths are exercised with
        // identical expectations.
        const auto press = [&] {
            if (onConsole)
                consoleKey(Qt::Key_Space);
            else
                QTest::keyClick(stage(), Qt::Key_Space);
        };
        // The board opens through the console button or the stage's NShowLuckyName action,
        // matching where the presses go.
        const auto openBoard = [&] {
            if (onConsole)
                Child<QPushButton>(console(), "btnShowResults")->click();
            else
                Child<QAction>(stage(), "NShowLuckyName")->trigger();
            QCOMPARE(draw->DrawState(), TDrawState::ShowingResults);
        };
        press(); // the first prize
        // An announcement is recorded only when the setting is on; otherwise the announced prize
        // has an empty title.
        QCOMPARE(draw->announcedPrize().Title, announce ? QStringLiteral("一等奖") : QString());
        press();
        QCOMPARE(draw->DrawState(), TDrawState::Rolling);
        press();
        QCOMPARE(winners().size(), 1);

        // On the first pass 一等奖 still has one place, so it comes back. On the second pass it is
        // exhausted and 二等奖 follows.
        for (const QString& next : {QStringLiteral("一等奖"), QStringLiteral("二等奖")}) {
            const int before = winners().size();
            openBoard();
            press(); // off the board: the prize that comes next stands there
            QCOMPARE(draw->DrawState(), TDrawState::Ready);
            QCOMPARE(draw->displayedPrize().Title, next);
            // A prize already drawn from is not announced again.
            const bool announced = announce && next == QStringLiteral("二等奖");
            QCOMPARE(draw->announcedPrize().Title, announced ? next : QString());
            // lblLucky must be visible unless the prize is being announced or the sphere effect is
            // active.
            QVERIFY(!Child<QWidget>(stage(), "lblLucky")->isHidden() || announced || effect == "sphere");
            press();
            QCOMPARE(draw->DrawState(), TDrawState::Rolling);
            // Once the roll starts, the announced prize is cleared, leaving an empty id.
            QVERIFY(draw->announcedPrize().id.isEmpty());
            press();
            QCOMPARE(winners().size(), before + 1);
        }
        QCOMPARE(draw->DrawState(), TDrawState::Finished);
    }

    // The header and the list say what the database holds, also where the draw's loaded prize is
    // behind it: on the board after the last press, and after every winner was cleared.
    void theConsoleSaysWhatIsStored_data() {
        // Rows are places, per-press count, the button clicked afterwards, the expected header
        // text and the number of names listed.
        QTest::addColumn<int>("places");
        QTest::addColumn<int>("perPress");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("header");
        QTest::addColumn<int>("listed");
        QTest::newRow("board after the last press")
            << 4 << 2 << "btnShowResults" << QStringLiteral("所有奖项已抽完") << 2;
        QTest::newRow("board after a prize drawn in one press")
            << 3 << 3 << "btnShowResults" << QStringLiteral("所有奖项已抽完") << 3;
        // Here 6 places at 2 per press stop after the test's two rounds at 4 of 6, with the last 2
        // names listed.
        QTest::newRow("board mid-draw") << 6 << 2 << "btnShowResults" << QStringLiteral("已抽 4 / 6 名") << 2;
        QTest::newRow("重新开始抽奖")
            << 4 << 2 << "btnPrizeAgain" << QStringLiteral("第 1 轮 / 共 2 轮，本轮抽取 2 名，已抽 0 / 4 名")
            << 0;
        // The redraw for an absentee is a round of its own, and the absentee is not listed.
        QTest::newRow("补抽缺席者") << 3 << 3 << "btnAbsent"
                                    << QStringLiteral("第 2 轮（补抽），本轮抽取 1 名，已抽 2 / 3 名") << 2;
    }
    void theConsoleSaysWhatIsStored() {
        QFETCH(int, places);
        QFETCH(int, perPress);
        QFETCH(QString, button);
        QFETCH(QString, header);
        QFETCH(int, listed);
        start({QStringLiteral("insert into tb_Prize(Title, AllNum, PerNum, PrizeTitle, PicName, Sort) "
                              "values('三等奖', %1, %2, '', '', 1)")
                   .arg(places)
                   .arg(perPress)},
              10);
        consoleKey(Qt::Key_Space); // the prize
        // At most two start/stop pairs are pressed, stopping early once every place is stored. For
        // 3 places at 3 per press, one pair is enough.
        for (int round = 0; round < 2 && ::winners().size() < places; ++round) {
            consoleKey(Qt::Key_Space);
            consoleKey(Qt::Key_Space);
        }
        // The restart asks a question, answered yes, then shows an info box. Both answers are
        // queued before the click that opens them.
        if (button == u"btnPrizeAgain") {
            answerNext(ModalHook::Kind::Question, true);
            answerNext(ModalHook::Kind::Info);
        }
        // The absentee dialog is answered with the first stored winner and a reason. That name
        // must then be missing from the listed names.
        if (button == u"btnAbsent")
            answerNext(ModalHook::Kind::Dialog, true,
                       QStringLiteral("names=%1;reason=不在现场").arg(::winners().constFirst()));
        Child<QPushButton>(console(), qPrintable(button))->click();
        console()->RefreshNow();
        QVERIFY2(Child<QLabel>(console(), "lblPrize")->text().contains(header),
                 qPrintable(Child<QLabel>(console(), "lblPrize")->text()));
        const QString list = Child<QPlainTextEdit>(console(), "mmNames")->toPlainText();
        // An empty text yields an empty list here, since splitting an empty string would give one
        // empty entry and a count of 1.
        const QStringList names = list.isEmpty() ? QStringList() : list.split(u'\n');
        QCOMPARE(names.size(), listed);
        for (const QString& name : names)
            QVERIFY2(::winners().contains(name), qPrintable(name));
        // The just-drawn caption appears exactly when names are listed, so the restart row (0
        // listed) must not show it.
        QCOMPARE(
            Child<QLabel>(console(), "lblNamesCaption")->text().startsWith(QStringLiteral("刚抽出的中奖者")),
            listed > 0);
        auto* table = Child<QTableWidget>(console(), "tblPrizes");
        // With a single prize, row 0's drawn count must match the stored winner count, including
        // after a restart or a redraw.
        QCOMPARE(table->item(0, 1)->text().toInt(), ::winners().size());
    }

    // On two screens the console cannot be lost: closing asks whether to quit, and should it be
    // hidden anyway, a key on the stage brings it back without reaching the draw.
    void theConsoleCannotBeLost() {
        start({QStringLiteral("insert into tb_Prize(Title, AllNum, PerNum, PrizeTitle, PicName, Sort) "
                              "values('一等奖', 1, 1, '', '', 1)")},
              3);
        // Answering no to the quit question refuses the close, so the console stays visible.
        answerNext(ModalHook::Kind::Question, false);
        console()->close();
        QVERIFY(console()->isVisible());
        QVERIFY(ModalHook::shown().constLast().text.contains(QStringLiteral("退出")));
        QVERIFY(!Child<QWidget>(stage(), "lblTips")->isVisible()); // the tip speaks of the menu, which is off
        // Hiding the console directly bypasses the close question, which is the case the stage key
        // must recover from.
        console()->hide();
        // The space brings the console back, and the draw stays Idle, showing the key never
        // reached it.
        QTest::keyClick(stage(), Qt::Key_Space);
        QVERIFY(console()->isVisible());
        QCOMPARE(AppWindows().Draw->DrawState(), TDrawState::Idle);
    }

    void aScreenUnpluggedWhileRollingKeepsTheDraw() {
        // All 3 places are drawn in one press, so the final stop stores every name that was
        // rolling.
        start({QStringLiteral("insert into tb_Prize(Title, AllNum, PerNum, PrizeTitle, PicName, Sort) "
                              "values('一等奖', 3, 3, '', '', 1)")},
              10);
        consoleKey(Qt::Key_Space);
        consoleKey(Qt::Key_Space);
        QCOMPARE(AppWindows().Draw->DrawState(), TDrawState::Rolling);
        QScreen* laptop = screenNamed(QStringLiteral("laptop"));
        // Placing with only the laptop stands for the projector being unplugged. The stage leaves
        // full-window, while the roll and its preview timer keep running.
        PlaceStageAndConsole({laptop}); // the projector is gone
        QVERIFY(!TwoScreensInUse());
        QVERIFY(!stage()->IsFullWindow());
        QCOMPARE(AppWindows().Draw->DrawState(), TDrawState::Rolling);
        QVERIFY(AppWindows().Draw->previewTimer()->isActive());
        // With both screens back, the stage returns to full-window, still rolling.
        PlaceStageAndConsole(QGuiApplication::screens()); // and back
        QVERIFY(stage()->IsFullWindow());
        QCOMPARE(AppWindows().Draw->DrawState(), TDrawState::Rolling);
        const QStringList shown = AppWindows().Draw->shownNames();
        // The stop stores the rolling names. They are sorted before comparing because winners()
        // orders by Title.
        consoleKey(Qt::Key_Space);
        QStringList expected = shown;
        expected.sort();
        QCOMPARE(winners(), expected);
    }

    void nothingOpensOnTheAudienceScreen() {
        start({}, 1);
        // The dialog is parented to the stage and moved onto the projector, yet it must end up
        // centred on the laptop.
        QDialog box(stage());
        box.resize(300, 200);
        box.move(screenNamed(QStringLiteral("projector"))->geometry().center());
        box.show();
        QVERIFY(screenNamed(QStringLiteral("laptop"))->geometry().contains(box.frameGeometry().center()));
        // The stage offers no context menu, so nothing can pop up on the audience screen.
        QCOMPARE(stage()->contextMenuPolicy(), Qt::NoContextMenu);
    }
};

LUCKY_TEST_MAIN(TestConsole)
#include "tst_console.moc"
