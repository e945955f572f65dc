// The draw on the real stage window: states, rounds, winners, order, the results board and sounds.
#include "TestSupport.h"

#include "AppPaths.h"
#include "AppWindows.h"
#include "CueSounds.h"
#include "IniHelper.h"
#include "Screens.h"
#include "SqliteHelper.h"
#include "TStageLabel.h"
#include "ufrmConsole.h"
#include "ufrmMain.h"
#include "ufrmNameImport.h"
#include "ufrmPrize.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>
#include <atomic>
#include <cstdlib>
#include <set>
#include <thread>

Q_DECLARE_METATYPE(TDrawState)

namespace {
// Path of the draw's database inside the test folder. The failure tests open a second connection
// to this file through m_folder->path, so they can lock it or add triggers while the program holds
// its own connection.
const QString kDb = QStringLiteral("Data/Data.dll");
const QString kIni = QStringLiteral("Data/Config.ini");
using State = TDrawState;

// The main stage window held by AppWindows. Every helper below acts on this one shared instance,
// so the state a test leaves on it is what the next helper call sees.
TFrmMain* stage() {
    return AppWindows().FrmMain;
}
// One space key click on the stage moves the draw one step. pressByPress traces the steps: Idle to
// Ready, where the prize is loaded; Ready to Rolling; and Rolling to a stop that stores the shown
// names.
void press() {
    QTest::keyClick(stage(), Qt::Key_Space);
}
// Advances the roll by one step directly on the draw model. A test can then pick new names as
// often as it needs without waiting on the preview timer.
void tick() {
    AppWindows().Draw->Tick();
}
// Text of the status line above the stage, the line that expectedLine rebuilds from its parts.
QString line() {
    return Child<QLabel>(stage(), "lblCurrentPrize")->text();
}
QStringList column(const QString& sql) {
    return QueryColumn(sql);
}
// Titles of the names stored under the prize with this title, joined through PrizeID. They are
// sorted by title so they can be compared with a sorted QStringList, and the list is empty when
// the prize has no winner.
QStringList winnersOf(const QString& prize) {
    return column(
        QStringLiteral("select n.Title from tb_Name n join tb_Prize p on n.PrizeID = p.id where p.Title = ") +
        QuotedStr(prize) + QStringLiteral(" order by n.Title"));
}
// Builds one tb_Prize insert. all is the total number of places, per the names taken by one press,
// sort the place in the draw order and item the prize text. PicName is left empty. For example,
// prizeInsert("一等奖", 10, 3, 1) makes a prize of ten places drawn three at a time.
QString prizeInsert(const QString& title, int all, int per, int sort, const QString& item = {}) {
    return QStringLiteral("insert into tb_Prize(Title, AllNum, PerNum, PrizeTitle, PicName, Sort) values(%1, "
                          "%2, %3, %4, '', %5)")
        .arg(QuotedStr(title))
        .arg(all)
        .arg(per)
        .arg(QuotedStr(item))
        .arg(sort);
}
// Wraps the inserts between begin and commit so all the names go in as one transaction. An empty
// list leaves only the begin and the commit.
QStringList nameInserts(const QStringList& names) {
    QStringList out{QStringLiteral("begin")};
    for (const QString& n : names)
        out << QStringLiteral("insert into tb_Name(Title) values(%1)").arg(QuotedStr(n));
    out << QStringLiteral("commit");
    return out;
}
// Numbers the prefix from 1 to count. numberedNames(3) gives 员工1, 员工2 and 员工3, and a count of zero
// gives an empty list.
QStringList numberedNames(int count, const QString& prefix = QStringLiteral("员工")) {
    QStringList out;
    for (int i = 1; i <= count; ++i)
        out << prefix + QString::number(i);
    return out;
}
// Rebuilds the status line in this order: verb, prize title, names this press takes, the current
// round, the number of rounds, how many are already drawn, and the total. For ten places drawn
// three per press, the first ready line has press 3, round 1 of 4, and 0 drawn of 10.
QString expectedLine(const QString& verb, const QString& title, int press, int round, int rounds, int had,
                     int all) {
    return verb + QStringLiteral("抽取 %1，本轮抽取 %2 名（第%3轮 / 总%4轮，已抽%5名 / 共 %6名）")
                      .arg(title)
                      .arg(press)
                      .arg(round)
                      .arg(rounds)
                      .arg(had)
                      .arg(all);
}
// Chi-square statistic of counts against equal expectation.
double chiSquare(const std::vector<int>& counts) {
    // Pearson's statistic, with every bucket expected to hold the total divided by the bucket
    // count. For example, counts {12, 8} give an expectation of 10 and (4 + 4) / 10 = 0.8. Every
    // caller passes a non-empty vector; an empty one would divide zero by zero.
    double total = 0;
    for (int c : counts)
        total += c;
    const double expected = total / static_cast<double>(counts.size());
    double statistic = 0;
    for (int c : counts)
        statistic += (c - expected) * (c - expected) / expected;
    return statistic;
}
} // namespace

// Drives the whole draw through the real stage window. Each test seeds the database and the config
// through start, which shows the stage. It then presses space, ticks the roll, and reads back the
// labels, the draw model's state and the stored winners. Modal boxes are answered ahead of time
// through answerNext and checked afterwards through ModalHook::shown. The sound tests read
// TCueSounds' per-cue counters.
class TestDraw : public TWindowTest {
    Q_OBJECT

    void start(const QStringList& setup, const QStringList& config = {}) {
        // The setup SQL runs and the config lines are written before the stage is shown, so the
        // window opens on data that is already in place.
        m_folder->exec(setup);
        WriteConfig(config);
        ShowStageForTest();
    }

private Q_SLOTS:

    // rounds lists the names each press takes. The places are split into presses of perNum and the
    // last press takes whatever is left, so 10 by 3 gives 3, 3, 3, 1. The list's size is the round
    // count the line reports.
    void pressByPress_data() {
        QTest::addColumn<int>("allNum");
        QTest::addColumn<int>("perNum");
        QTest::addColumn<QList<int>>("rounds");
        QTest::newRow("10 in all, 3 per press") << 10 << 3 << QList<int>{3, 3, 3, 1};
        QTest::newRow("7 in all at once") << 7 << 7 << QList<int>{7};
        QTest::newRow("5 in all, 2 per press") << 5 << 2 << QList<int>{2, 2, 1};
        QTest::newRow("1 in all") << 1 << 1 << QList<int>{1};
    }
    void pressByPress() {
        QFETCH(int, allNum);
        QFETCH(int, perNum);
        QFETCH(QList<int>, rounds);
        start(QStringList{prizeInsert(QStringLiteral("一等奖"), allNum, perNum, 1)} +
              nameInserts(numberedNames(30)));
        // Before the first press nothing is loaded, yet the results action is already enabled.
        QCOMPARE(AppWindows().Draw->DrawState(), State::Idle);
        QVERIFY(Child<QAction>(stage(), "NShowLuckyName")->isEnabled());
        // The first press only loads the prize and shows its ready line; no names roll yet.
        press();
        QCOMPARE(AppWindows().Draw->DrawState(), State::Ready);
        QVERIFY(Child<QAction>(stage(), "NShowLuckyName")->isEnabled()); // the results so far, outside a roll
        int had = 0;
        std::set<QString> everyWinner;
        // Each pass is one round. The ready line announces it, one press starts the roll, two
        // ticks pick names, and the stop press stores them.
        for (int r = 0; r < rounds.size(); ++r) {
            QCOMPARE(line(), expectedLine(QStringLiteral("准备"), QStringLiteral("一等奖"), rounds[r], r + 1,
                                          static_cast<int>(rounds.size()), had, allNum));
            press();
            QCOMPARE(AppWindows().Draw->DrawState(), State::Rolling);
            QVERIFY(line().startsWith(QStringLiteral("正在抽取 一等奖")));
            QVERIFY(AppWindows().Draw->previewTimer()->isActive());
            QVERIFY(!Child<QAction>(stage(), "NShowLuckyName")->isEnabled());
            // Two ticks show that a fresh pick keeps the press count and shows no name twice
            // within one press.
            tick();
            tick();
            const QStringList shown = AppWindows().Draw->shownNames();
            QCOMPARE(shown.size(), rounds[r]);
            QCOMPARE(static_cast<int>(std::set<QString>(shown.begin(), shown.end()).size()), rounds[r]);
            // The lucky label holds the shown names, each followed by CR LF, the last one
            // included.
            QCOMPARE(Child<TStageLabel>(stage(), "lblLucky")->text(),
                     shown.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
            press();
            QVERIFY(!AppWindows().Draw->previewTimer()->isActive());
            // The prize just drawn stays beside its winners until the next press.
            QCOMPARE(Child<TStageLabel>(stage(), "lblPrizeTitle")->text(), QStringLiteral("奖项：一等奖"));
            for (const QString& name : shown)
                everyWinner.insert(name);
            // had is the running total that the next round's line must report. After each stop,
            // the stored winners must equal the union of every name shown so far.
            had += rounds[r];
            QCOMPARE(winnersOf(QStringLiteral("一等奖")),
                     QStringList(everyWinner.begin(), everyWinner.end()));
        }
        // After the last stop the draw is Finished. The results question waits for the next press,
        // which the empty shown list confirms, so the final winners stay on screen.
        QCOMPARE(AppWindows().Draw->DrawState(), State::Finished);
        QCOMPARE(ModalHook::shown().size(), 0); // the question does not cover the last winners
        // The queued No answers the question this press raises, so the stage does not switch to
        // the results board.
        answerNext(ModalHook::Kind::Question, false);
        press();
        QCOMPARE(ModalHook::shown().last().text, QStringLiteral("已经抽奖完毕，是否显示所有抽奖结果？"));
        QVERIFY(Child<QAction>(stage(), "NShowLuckyName")->isEnabled());
        QCOMPARE(static_cast<int>(everyWinner.size()), allNum);
        QCOMPARE(Child<TStageLabel>(stage(), "lblPrizeTitle")->text(),
                 QString()); // cleared when none is left
    }

    // One name, 2147483647 places and two per press. The ready line must report ceil(2147483647 /
    // 2) = 1073741824 rounds. Computing that as all plus per minus one, then dividing, would pass
    // the largest int before the division.
    void roundsAtTheLargestCount() {
        start(QStringList{prizeInsert(QStringLiteral("一等奖"), 2147483647, 2, 1)} + nameInserts({"A"}));
        press();
        QCOMPARE(line(), expectedLine(QStringLiteral("准备"), QStringLiteral("一等奖"), 2, 1, 1073741824, 0,
                                      2147483647));
    }

    // The PrizeSort config value picks the draw order. Only asc or desc, in any letter case, is
    // honoured, and any other text falls back to ascending Sort. A missing key also gives
    // ascending order, where 甲等 with Sort 1 comes first.
    void drawOrder_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("first");
        QTest::newRow("missing key") << QString() << "甲等";
        QTest::newRow("asc") << "asc"
                             << "甲等";
        QTest::newRow("desc") << "desc"
                              << "丙等";
        QTest::newRow("DESC") << "DESC"
                              << "丙等";
        QTest::newRow("other text counts as asc") << "desc; delete from tb_Name"
                                                  << "甲等";
    }
    void drawOrder() {
        QFETCH(QString, stored);
        QFETCH(QString, first);
        // The prizes go in out of Sort order (2, 3, 1). The first prize loaded therefore shows
        // that the order comes from Sort, not from the order of insertion.
        start({prizeInsert(QStringLiteral("乙等"), 1, 1, 2), prizeInsert(QStringLiteral("丙等"), 1, 1, 3),
               prizeInsert(QStringLiteral("甲等"), 1, 1, 1),
               QStringLiteral("insert into tb_Name(Title) values('x')")},
              stored.isEmpty() ? QStringList() : QStringList{QStringLiteral("PrizeSort=") + stored});
        QTest::keyClick(stage(), Qt::Key_Space, Qt::ShiftModifier); // modifiers are not looked at
        QCOMPARE(AppWindows().Draw->currentPrize().Title, first);
        // The names table still holds its one row after the last row's stored text, so the text
        // after desc did not touch tb_Name.
        QCOMPARE(column(QStringLiteral("select count(*) from tb_Name")), QStringList{QStringLiteral("1")});
    }

    // One name, two one-place prizes, and repeats allowed. tb_Name holds a single PrizeID per
    // name, so winning the second prize takes Solo away from the first.
    void repeatRuleOffMovesAWinnerToTheNewPrize() {
        start({prizeInsert(QStringLiteral("一等奖"), 1, 1, 1), prizeInsert(QStringLiteral("二等奖"), 1, 1, 2),
               QStringLiteral("insert into tb_Name(Title) values('Solo')")},
              {QStringLiteral("NotAllowRepeat=False")});
        QVERIFY(!AppWindows().Draw->repeatRule());
        // Load, roll, tick, stop: Solo is stored under 一等奖 and the draw moves on to 二等奖.
        press();
        press();
        tick();
        press();
        QCOMPARE(winnersOf(QStringLiteral("一等奖")), QStringList{QStringLiteral("Solo")});
        QCOMPARE(AppWindows().Draw->currentPrize().Title, QStringLiteral("二等奖"));
        press();
        tick();
        QCOMPARE(AppWindows().Draw->shownNames(),
                 QStringList{QStringLiteral("Solo")}); // a winner rolls again
        press();
        QCOMPARE(winnersOf(QStringLiteral("二等奖")), QStringList{QStringLiteral("Solo")});
        QCOMPARE(winnersOf(QStringLiteral("一等奖")), QStringList());
        // With its only winner moved away, 一等奖 has a free place again and becomes the current
        // prize once more.
        QCOMPARE(AppWindows().Draw->currentPrize().Title,
                 QStringLiteral("一等奖")); // it lacks a winner again
    }

    // Titles that contain a quote, or that begin another title (张三 and 张三丰, 1 and 10), must each
    // be stored exactly once. 不在场 already carries PrizeID 99, so it is not drawn here.
    void titlesWithApostrophesAndTitlesInsideOthers() {
        const QStringList names = {QStringLiteral("O'Brien"), QStringLiteral("张三"),
                                   QStringLiteral("张三丰"), QStringLiteral("1"), QStringLiteral("10")};
        start(QStringList{prizeInsert(QStringLiteral("特等奖"), 5, 5, 1)} + nameInserts(names) +
              QStringList{QStringLiteral("insert into tb_Name(Title) values('不在场')")});
        m_folder->exec({QStringLiteral("update tb_Name set PrizeID = 99 where Title = '不在场'")});
        press();
        press();
        tick();
        press();
        // Five places, five per press and five free names: one press draws them all, so the
        // winners equal the sorted input.
        QStringList expected = names;
        std::sort(expected.begin(), expected.end());
        QCOMPARE(winnersOf(QStringLiteral("特等奖")), expected);
    }

    // No tick comes between start and stop. The start press itself already shows a full set of
    // three names, and the stop stores exactly those names.
    void aStopRightAfterTheStartRecordsWhatIsShown() {
        start(QStringList{prizeInsert(QStringLiteral("一等奖"), 3, 3, 1)} + nameInserts(numberedNames(5)));
        press();
        press();
        const QStringList shown = AppWindows().Draw->shownNames();
        QCOMPARE(shown.size(), 3);
        QCOMPARE(Child<TStageLabel>(stage(), "lblLucky")->text(),
                 shown.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
        press();
        QStringList expected = shown;
        expected.sort();
        QCOMPARE(winnersOf(QStringLiteral("一等奖")), expected);
    }

    // Two ways the store can go wrong. One is a trigger that aborts as soon as one winner is in.
    // The other is a second connection holding an exclusive lock. faultOff undoes each one.
    void aFailedRecordKeepsTheNamesAndStoresThemOnTheNextPress_data() {
        QTest::addColumn<QStringList>("faultOn");
        QTest::addColumn<QStringList>("faultOff");
        // A statement that fails on the second name: the press is stored all or nothing.
        QTest::newRow("disk full part-way")
            << QStringList{QStringLiteral("create trigger full before update of PrizeID on tb_Name "
                                          "when (select count(*) from tb_Name where PrizeID is not null) = 1 "
                                          "begin select raise(abort, 'database or disk is full'); end")}
            << QStringList{QStringLiteral("drop trigger full")};
        // The second connection's open exclusive transaction keeps the program from writing until
        // the rollback in faultOff runs.
        QTest::newRow("locked by another program")
            << QStringList{QStringLiteral("begin exclusive")} << QStringList{QStringLiteral("rollback")};
    }
    void aFailedRecordKeepsTheNamesAndStoresThemOnTheNextPress() {
        QFETCH(QStringList, faultOn);
        QFETCH(QStringList, faultOff);
        start(QStringList{prizeInsert(QStringLiteral("一等奖"), 6, 3, 1)} + nameInserts(numberedNames(10)));
        press();
        press();
        const QStringList shown = AppWindows().Draw->shownNames();
        const QString rollingLine = line();
        // A second connection to the same file, opened with the program's key. It applies the
        // faultOn statements from outside the program and keeps them in force until faultOff.
        TSQLiteDatabase other(m_folder->path(kDb), DatabaseKey());
        for (const QString& sql : faultOn)
            other.RunSql(sql);
        // A short busy wait makes the locked write give up after about 200 ms instead of stalling
        // the test. The previous value is restored once the statements in faultOff have run.
        const int waited = SetBusyTimeoutMs(200);
        // Two refused stop presses in a row. Each one shows one error box and keeps the same names
        // as unsaved and on the stage. The line stays as it was during the roll and the round
        // stays at 1.
        for (int attempt = 0; attempt < 2; ++attempt) {
            answerNext(ModalHook::Kind::Error);
            press();
            QCOMPARE(ModalHook::shown().size(), attempt + 1); // one box for the press, not one per name
            QVERIFY(ModalHook::shown().last().text.contains(QStringLiteral("还没有保存")));
            QCOMPARE(AppWindows().Draw->unsavedNames(), shown);
            QCOMPARE(AppWindows().Draw->shownNames(), shown); // no new roll
            QCOMPARE(Child<TStageLabel>(stage(), "lblLucky")->text(),
                     shown.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
            QCOMPARE(line(), rollingLine);
            QCOMPARE(AppWindows().Draw->currentPrize().RoundNumber, 1);
        }
        for (const QString& sql : faultOff)
            other.RunSql(sql);
        SetBusyTimeoutMs(waited);
        // Nothing from the refused presses was kept, even though the trigger aborts only the
        // second update of a press.
        QCOMPARE(column(QStringLiteral("select count(*) from tb_Name where PrizeID is not null")),
                 QStringList{"0"});
        // The next press stores the kept names instead of starting a new roll. Six places drawn
        // three at a time then leave round 2 of 2, with 3 drawn.
        press();
        QStringList expected = shown;
        expected.sort();
        QCOMPARE(winnersOf(QStringLiteral("一等奖")), expected);
        QCOMPARE(AppWindows().Draw->unsavedNames(), QStringList());
        QCOMPARE(line(), expectedLine(QStringLiteral("准备"), QStringLiteral("一等奖"), 3, 2, 2, 3, 6));
    }

    // Every way out of the program, with a stop press the disk refused and without: the names that
    // would be lost are named first, and No keeps the program and the names.
    // Names pasted into 导入名单 and not imported are asked about the same way.
    void quittingWithUnsavedWinnersAsksFirst_data() {
        // path is the way out. unsaved makes the stop press fail so 25 names stay unsaved.
        // unimported leaves text in the import window. answers feed the questions in order, and
        // ends says whether the event loop returns 0.
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("unsaved");
        QTest::addColumn<bool>("unimported");
        QTest::addColumn<QList<bool>>("answers"); // to the questions shown, in order
        QTest::addColumn<bool>("ends");
        // Five ways out with five rows each, plus one row for the console on two screens, which
        // asks even with nothing unsaved. That makes 26 rows.
        for (const char* path : {"退出程序", "the console's 退出程序", "the stage window closed",
                                 "the console closed on two screens", "the application's quit"}) {
            const bool consoleAsks = QByteArray(path) == "the console closed on two screens";
            QTest::addRow("%s, nothing unsaved", path)
                << path << false << false << (consoleAsks ? QList<bool>{true} : QList<bool>{}) << true;
            if (consoleAsks)
                QTest::addRow("%s, nothing unsaved, No", path)
                    << path << false << false << QList<bool>{false} << false;
            QTest::addRow("%s, unsaved, Yes", path) << path << true << false << QList<bool>{true} << true;
            QTest::addRow("%s, unsaved, No", path) << path << true << false << QList<bool>{false} << false;
            QTest::addRow("%s, names not imported, Yes", path)
                << path << false << true << QList<bool>{true} << true;
            QTest::addRow("%s, names not imported, No", path)
                << path << false << true << QList<bool>{false} << false;
        }
    }
    void quittingWithUnsavedWinnersAsksFirst() {
        QFETCH(QString, path);
        QFETCH(bool, unsaved);
        QFETCH(bool, unimported);
        QFETCH(QList<bool>, answers);
        QFETCH(bool, ends);
        // 25 places drawn in a single press from 30 names, so a refused stop leaves all 25 names
        // unsaved at once.
        start(QStringList{prizeInsert(QStringLiteral("一等奖"), 25, 25, 1)} + nameInserts(numberedNames(30)));
        if (unimported) { // pasted over the example, then the window closed
            auto* memo = Child<QPlainTextEdit>(AppWindows().frmNameImport, "mmName");
            memo->selectAll();
            // Two names with a blank line between them. The question later counts two lines, so
            // the blank one is not counted.
            memo->insertPlainText(QStringLiteral("张三\n\n李四\n"));
        }
        press();
        press();
        if (unsaved) {
            // This trigger aborts every PrizeID update, so the stop press is refused; its error
            // box is answered in advance.
            TSQLiteDatabase(m_folder->path(kDb), DatabaseKey())
                .RunSql(QStringLiteral("create trigger full before update of PrizeID on tb_Name begin "
                                       "select raise(abort, 'database or disk is full'); end"));
            answerNext(ModalHook::Kind::Error);
        }
        press();
        const QStringList lost = AppWindows().Draw->unsavedNames();
        QCOMPARE(lost.size(), unsaved ? 25 : 0);
        // The error box is forgotten here, so the shown list afterwards holds only the questions
        // asked on the way out.
        ModalHook::clear();
        for (const bool answer : answers)
            answerNext(ModalHook::Kind::Question, answer);

        const bool twoScreens = path == u"the console closed on two screens";
        // The console asks its own question only when two screens are in use and the console
        // window is shown.
        SetTwoScreensInUse(twoScreens);
        if (twoScreens)
            AppWindows().frmConsole->show();
        // In the program's own event loop, as the operator meets it: the program ends when that
        // loop is told to end with 0.
        QTimer::singleShot(0, stage(), [&] {
            if (path == u"退出程序")
                Child<QAction>(stage(), "NCloseAll")->trigger();
            else if (path == u"the console's 退出程序")
                Child<QPushButton>(AppWindows().frmConsole, "btnCloseAll")->click();
            else if (path == u"the stage window closed")
                stage()->close();
            else if (twoScreens)
                AppWindows().frmConsole->close();
            else
                QApplication::quit();
            if (!AppWindows().Ending)
                QApplication::exit(1); // it stays: the test goes on
        });
        // exec returns 0 only when the program itself ended the loop; the exit(1) above makes it
        // return 1.
        const bool ended = QApplication::exec() == 0;
        // A stage that closed asks the application to quit as well; its next loop would drop that.
        QCoreApplication::removePostedEvents(QCoreApplication::instance(), QEvent::Quit);
        // Reset before any check can return early, so later tests start with one screen.
        SetTwoScreensInUse(false);
        QCOMPARE(ended, ends);

        QCOMPARE(ModalHook::shown().size(), answers.size());
        // With 25 unsaved names, the question lists the first twenty joined by 、 and says that 5
        // more are not listed (25 minus 20).
        if (unsaved) {
            const ModalHook::Shown& asked = ModalHook::shown().constFirst();
            QCOMPARE(asked.kind, ModalHook::Kind::Question);
            // The question that can lose data puts its default on No.
            QVERIFY(!asked.yesIsDefault);
            QVERIFY2(asked.text.startsWith(QStringLiteral("舞台上的 25 个中奖名单还没有保存")),
                     qPrintable(asked.text));
            // The first twenty, then how many more.
            QVERIFY2(asked.text.contains(u'\n' + lost.mid(0, 20).join(QStringLiteral("、")) +
                                         QStringLiteral(" 等（另有 5 个未列出）\n")),
                     qPrintable(asked.text));
        }
        // Both checks read the first box, since each row sets at most one of unsaved and
        // unimported.
        if (unimported) {
            const ModalHook::Shown& asked = ModalHook::shown().constFirst();
            QCOMPARE(asked.kind, ModalHook::Kind::Question);
            QVERIFY(!asked.yesIsDefault);
            QVERIFY2(asked.text.startsWith(QStringLiteral("“导入名单”窗口中还有 2 行名单没有导入。")),
                     qPrintable(asked.text));
        }
        // After No, both windows are still showing and the unsaved names are still the same 25.
        if (!ends) {
            QVERIFY(stage()->isVisible());
            QVERIFY(!twoScreens || AppWindows().frmConsole->isVisible());
            QCOMPARE(AppWindows().Draw->unsavedNames(), lost);
        }
    }

    // Two names for five places drawn five at a time. The press takes the two it can and
    // PressCount drops to 2. The three places left become a second round of their own, which the
    // ready line reports as round 2 of 2.
    void fewerCandidatesThanThePressCount() {
        start(QStringList{prizeInsert(QStringLiteral("一等奖"), 5, 5, 1)} + nameInserts({"A", "B"}));
        press();
        press();
        tick();
        QCOMPARE(AppWindows().Draw->shownNames().size(), 2);
        QCOMPARE(AppWindows().Draw->currentPrize().PressCount, 2);
        press();
        QCOMPARE(winnersOf(QStringLiteral("一等奖")), QStringList({"A", "B"}));
        QCOMPARE(line(), expectedLine(QStringLiteral("准备"), QStringLiteral("一等奖"), 3, 2, 2, 2,
                                      5)); // a press of its own
    }

    // With the title index dropped, the pool holds A twice. A press for three names over only two
    // distinct titles must still end its tick, showing each title once.
    void aTitleTwiceInThePoolDoesNotHangTheTick() {
        // Files made elsewhere may lack the uniqueness of titles.
        m_folder->exec({QStringLiteral("drop index ix_Name_Title")});
        start(QStringList{prizeInsert(QStringLiteral("一等奖"), 3, 3, 1)} + nameInserts({"A", "A", "B"}));
        press();
        press();
        tick();
        QStringList shown = AppWindows().Draw->shownNames();
        std::sort(shown.begin(), shown.end());
        QCOMPARE(shown, QStringList({"A", "B"}));
    }

    // A prize's heading on the board counts the winners under it while places are left: a press
    // larger than the people left draws fewer than the places.
    void theBoardHeadingCountsTheWinnersUnderIt_data() {
        // places is AllNum, stored is how many names are put under the prize directly, and heading
        // is the expected board line. The heading shows places alone when the two match and
        // stored/places otherwise.
        QTest::addColumn<int>("places");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("heading");
        QTest::newRow("every place drawn") << 10 << 10 << QStringLiteral("小池奖（10名）");
        QTest::newRow("nobody left for the last places") << 10 << 7 << QStringLiteral("小池奖（7/10名）");
        QTest::newRow("places reduced below the winners") << 4 << 5 << QStringLiteral("小池奖（5/4名）");
    }
    void theBoardHeadingCountsTheWinnersUnderIt() {
        QFETCH(int, places);
        QFETCH(int, stored);
        QFETCH(QString, heading);
        // Every name is given PrizeID 1, the one prize in the table. Nothing is drawn, so the
        // heading depends only on the stored count.
        start(QStringList{prizeInsert(QStringLiteral("小池奖"), places, 4, 1)} +
              nameInserts(numberedNames(stored)) +
              QStringList{QStringLiteral("update tb_Name set PrizeID = 1")});
        Child<QAction>(stage(), "NShowLuckyName")->trigger();
        QCOMPARE(AppWindows().Draw->DrawState(), State::ShowingResults);
        // The board's lines are separated by CR. The heading must come after at least one title
        // line, and the names must follow it in numberedNames order. For ten names that puts 员工10
        // last, where a plain text sort would put it second.
        const QStringList board = Child<TStageLabel>(stage(), "lblLucky")->text().split(u'\r');
        const qsizetype at = board.indexOf(heading);
        QVERIFY2(at > 0, qPrintable(board.join(u'|')));
        QCOMPARE(board.mid(at + 1, stored), numberedNames(stored));
    }

    // 三等奖 is inserted and then deleted, so the board shows only the first two prizes. Only the
    // prize with item text gets an item line, and desc in the config does not reverse the board's
    // order.
    void resultsBoard() {
        start({prizeInsert(QStringLiteral("一等奖"), 1, 1, 1, QStringLiteral("笔记本电脑")),
               prizeInsert(QStringLiteral("二等奖"), 2, 2, 2),
               prizeInsert(QStringLiteral("三等奖"), 3, 1, 3, QStringLiteral("  ")),
               QStringLiteral("insert into tb_Name(Title, PrizeID) values('张三', 1)"),
               QStringLiteral("insert into tb_Name(Title, PrizeID) values('李四', 2)"),
               QStringLiteral("insert into tb_Name(Title, PrizeID) values('王五', 2)"),
               QStringLiteral("delete from tb_Prize where Title = '三等奖'")},
              {QStringLiteral("MainTitle=年会抽奖"), QStringLiteral("PrizeSort=desc")});
        // Every remaining prize is full, so this press asks whether to show the results; Yes opens
        // the board.
        answerNext(ModalHook::Kind::Question, true);
        press();
        QCOMPARE(AppWindows().Draw->DrawState(), State::ShowingResults);
        // The main title, a heading, a rule of 26 U+00A8 characters, then each prize with its
        // count, its item line if any, its winners and a blank line, all joined by CR.
        const QString board =
            QStringLiteral("年会抽奖\r抽奖结果\r") + QString(26, QChar(0x00A8)) +
            QStringLiteral("\r一等奖（1名）\r（奖品：笔记本电脑）\r张三\r\r二等奖（2名）\r李四\r王五\r");
        QCOMPARE(Child<TStageLabel>(stage(), "lblLucky")->text(), board);
        QVERIFY(!Child<QLabel>(stage(), "lblMainTitle")->isVisible());
        QVERIFY(!Child<QLabel>(stage(), "lblCurrentPrize")->isVisible());
        QVERIFY(Child<QAction>(stage(), "NReturnBack")->isEnabled());
        QTimer* scroll = Child<QTimer>(stage(), "tmrLucky");
        QVERIFY(scroll->isActive());

        // The board stands still at its head before it scrolls, and again when it starts over.
        TStageLabel* lucky = Child<TStageLabel>(stage(), "lblLucky");
        // The first timer step falls inside the hold, so the board does not move.
        const int top = lucky->y();
        stage()->tmrLuckyTimer();
        QCOMPARE(lucky->y(), top);
        // With the hold at zero and the board shown again, one step moves it up by exactly one
        // pixel.
        stage()->setBoardHoldMs(0);
        stage()->ShowAllResults();
        stage()->tmrLuckyTimer();
        QCOMPARE(lucky->y(), top - 1);
        // Once the board has moved its whole height above the top, the next step puts its head
        // back at the starting position.
        lucky->move(lucky->x(), -lucky->height());
        stage()->tmrLuckyTimer();
        QCOMPARE(lucky->y(), top); // its head in view again

        // A click on the board pauses its scroll, and the mouse leaving the board resumes it.
        QTest::mouseRelease(lucky, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(!scroll->isActive());
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(lucky, &leave);
        QVERIFY(scroll->isActive());

        // A press while the board is up asks a different question, and No keeps the board showing.
        answerNext(ModalHook::Kind::Question, false);
        press();
        QCOMPARE(ModalHook::shown().last().text, QStringLiteral("已经抽奖完毕，是否显示抽奖结果？"));
        QCOMPARE(AppWindows().Draw->DrawState(), State::ShowingResults);

        // Returning hides the board and brings the labels back. The click and leave events that
        // drove the scroll above now leave the timer stopped.
        Child<QAction>(stage(), "NReturnBack")->trigger();
        QCOMPARE(AppWindows().Draw->DrawState(), State::Finished); // all drawn: the next press asks
        QVERIFY(!scroll->isActive());
        QVERIFY(!Child<QAction>(stage(), "NReturnBack")->isEnabled());
        QCOMPARE(lucky->text(), QStringLiteral("请按空格键开始抽奖"));
        QVERIFY(Child<QLabel>(stage(), "lblMainTitle")->isVisible());
        QVERIFY(Child<QLabel>(stage(), "lblCurrentPrize")->isVisible());
        QTest::mouseRelease(lucky, Qt::LeftButton, {}, QPoint(5, 5)); // no longer on the board
        QVERIFY(!scroll->isActive());
        QCoreApplication::sendEvent(lucky, &leave);
        QVERIFY(!scroll->isActive());

        answerNext(ModalHook::Kind::Question, false);
        press(); // the next press asks again
        QCOMPARE(ModalHook::shown().last().text, QStringLiteral("已经抽奖完毕，是否显示所有抽奖结果？"));
    }

    // NPrizeAgain asks first. No keeps the winner and leaves the draw Idle. Yes clears every
    // winner, reports that in an info box, and leaves the draw Ready.
    void startAgain() {
        start({prizeInsert(QStringLiteral("一等奖"), 1, 1, 1),
               QStringLiteral("insert into tb_Name(Title, PrizeID) values('A', 1)")});
        answerNext(ModalHook::Kind::Question, false);
        Child<QAction>(stage(), "NPrizeAgain")->trigger();
        QCOMPARE(winnersOf(QStringLiteral("一等奖")), QStringList{QStringLiteral("A")});
        QCOMPARE(AppWindows().Draw->DrawState(), State::Idle);

        answerNext(ModalHook::Kind::Question, true);
        answerNext(ModalHook::Kind::Info);
        Child<QAction>(stage(), "NPrizeAgain")->trigger();
        // Index 2, because the No question and then the Yes question come before the info box.
        QCOMPARE(ModalHook::shown()[2].text, QStringLiteral("已经清空全部中奖记录，请重新抽奖！"));
        QCOMPARE(winnersOf(QStringLiteral("一等奖")), QStringList());
        QCOMPARE(AppWindows().Draw->DrawState(), State::Ready);
        QCOMPARE(Child<TStageLabel>(stage(), "lblLucky")->text(), QStringLiteral("请按空格键开始抽奖"));
    }

    void nothingToDrawSaysWhatIsMissing_data() {
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<int>("presses"); // before the press that finds nothing
        QTest::addColumn<QString>("message");
        QTest::addColumn<State>("state");
        // The rows are no prizes at all, a prize with no names, and a second prize whose only
        // candidate has already won the first. presses brings the draw to the point where the next
        // press finds nothing.
        QTest::newRow("no prizes") << QStringList{} << 0 << QStringLiteral("还没有设置奖项。") << State::Idle;
        QTest::newRow("no participants") << QStringList{prizeInsert(QStringLiteral("一等奖"), 2, 1, 1)} << 1
                                         << QStringLiteral("没有可以抽取“一等奖”的参选人") << State::Ready;
        // The only participant has won the first prize and may win only once.
        QTest::newRow("everyone has won")
            << QStringList{prizeInsert(QStringLiteral("一等奖"), 1, 1, 1),
                           prizeInsert(QStringLiteral("二等奖"), 1, 1, 2),
                           QStringLiteral("insert into tb_Name(Title, PrizeID) values('Solo', 1)")}
            << 1 << QStringLiteral("没有可以抽取“二等奖”的参选人") << State::Ready;
    }
    void nothingToDrawSaysWhatIsMissing() {
        QFETCH(QStringList, setup);
        QFETCH(int, presses);
        QFETCH(QString, message);
        QFETCH(State, state);
        start(setup);
        for (int i = 0; i < presses; ++i)
            press();
        const QString before = line();
        answerNext(ModalHook::Kind::Warning);
        press();
        // Exactly one warning box, captioned 提示, and no roll is started. No winner is stored
        // beyond the ones seeded under PrizeID 1.
        QCOMPARE(ModalHook::shown().size(), 1);
        QCOMPARE(ModalHook::shown()[0].caption, QStringLiteral("提示")); // a problem, not "done"
        QVERIFY2(ModalHook::shown()[0].text.startsWith(message), qPrintable(ModalHook::shown()[0].text));
        QCOMPARE(AppWindows().Draw->DrawState(), state);
        QVERIFY(!AppWindows().Draw->previewTimer()->isActive());
        QCOMPARE(line(), before); // nothing rolls, the line does not claim otherwise
        QCOMPARE(
            column(QStringLiteral("select count(*) from tb_Name where PrizeID is not null and PrizeID <> 1")),
            QStringList{QStringLiteral("0")});
    }

    // A key held down repeats: only its first press counts, on the stage and on the console.
    void aHeldKeyIsOnePress_data() {
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("rollingFirst"); // the key goes down while names roll
        QTest::addColumn<State>("after");
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("fullWindow");
        // How the repeats come: marked as such; as X sends them, a release and a press of the same
        // moment, unmarked; or (detectable auto-repeat) presses alone.
        QTest::addColumn<QString>("repeats");
        // Three kinds of repeat for each of seven key and window cases, 21 rows in all. after and
        // stored give the state and the winners that a single press would leave.
        for (const char* as : {"marked", "release and press", "presses alone"}) {
            QTest::addRow("stage, space held in Ready, %s", as)
                << "stage" << int(Qt::Key_Space) << false << State::Rolling << 0 << false << as;
            QTest::addRow("stage, space held while rolling, %s", as)
                << "stage" << int(Qt::Key_Space) << true << State::Ready << 3 << false << as;
            QTest::addRow("console, space held in Ready, %s", as)
                << "console" << int(Qt::Key_Space) << false << State::Rolling << 0 << false << as;
            QTest::addRow("console, space held while rolling, %s", as)
                << "console" << int(Qt::Key_Space) << true << State::Ready << 3 << false << as;
            QTest::addRow("stage, Esc held while rolling, %s", as)
                << "stage" << int(Qt::Key_Escape) << true << State::Rolling << 0 << true << as;
            // A clicker's keys, with ClickerKeys on
            QTest::addRow("stage, PageDown held in Ready, %s", as)
                << "stage" << int(Qt::Key_PageDown) << false << State::Rolling << 0 << false << as;
            QTest::addRow("console, right arrow held while rolling, %s", as)
                << "console" << int(Qt::Key_Right) << true << State::Ready << 3 << false << as;
        }
    }
    void aHeldKeyIsOnePress() {
        QFETCH(QString, where);
        QFETCH(int, key);
        QFETCH(bool, rollingFirst);
        QFETCH(State, after);
        QFETCH(int, stored);
        QFETCH(bool, fullWindow);
        QFETCH(QString, repeats);
        // PageDown and right arrow are clicker keys and need ClickerKeys=1 in the config; space
        // and Esc work without it.
        const bool clicker = key != Qt::Key_Space && key != Qt::Key_Escape;
        start(QStringList{prizeInsert(QStringLiteral("一等奖"), 9, 3, 1)} + nameInserts(numberedNames(30)),
              clicker ? QStringList{QStringLiteral("ClickerKeys=1")} : QStringList{});
        // With rollingFirst set, the second press starts the roll, so the held key must act as one
        // stop press that stores 3 names.
        press(); // the prize is loaded
        if (rollingFirst)
            press();
        QWidget* target = where == u"stage" ? static_cast<QWidget*>(stage())
                                            : static_cast<QWidget*>(AppWindows().frmConsole);
        // The event text for space and Esc; the clicker keys carry no text.
        const QString text = key == Qt::Key_Space    ? QStringLiteral(" ")
                             : key == Qt::Key_Escape ? QString(QChar(0x1b))
                                                     : QString();
        // Three seconds of a held key: the press, then the keyboard's repeats after half a second,
        // 30 a second.
        const bool marked = repeats == u"marked";
        // 76 events in all. The first press comes at 100000 ms, then 75 repeats run from 100533 to
        // 102975, 33 ms apart, about three seconds.
        for (int i = 0; i < 76; ++i) {
            const qulonglong at = 100000 + (i == 0 ? 0 : 500 + 33 * i);
            // Except in the presses-alone case, each repeat is preceded by a release with the same
            // timestamp. That release is marked as auto-repeat only in the marked case.
            if (i > 0 && repeats != u"presses alone") {
                QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text, marked);
                up.setTimestamp(at);
                QApplication::sendEvent(target, &up);
            }
            QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text, /*autorep=*/marked && i > 0);
            down.setTimestamp(at);
            QApplication::sendEvent(target, &down);
        }
        // Each row expects the result of one press. Ready goes to Rolling with nothing stored, and
        // Rolling goes to Ready with 3 stored. Only the Esc row expects full-window mode on, with
        // the roll still going.
        QCOMPARE(AppWindows().Draw->DrawState(), after);
        QCOMPARE(AppWindows().Draw->previewTimer()->isActive(), after == State::Rolling);
        QCOMPARE(column(QStringLiteral("select count(*) from tb_Name where PrizeID = 1")),
                 QStringList{QString::number(stored)});
        QCOMPARE(stage()->IsFullWindow(), fullWindow);
    }

    // A presenter's clicker: with ClickerKeys on, its PageDown and right arrow press space on the
    // stage and on the console, under the same guards as space (half a second between presses
    // taken, a second of rolling before a stop). Off, and its PageUp always, leave the draw alone.
    void aClickerKeyPressesSpace_data() {
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("on");
        QTest::addColumn<bool>("rollingFirst");
        QTest::addColumn<int>("gapMs"); // since the press before
        QTest::addColumn<State>("after");
        QTest::addColumn<int>("stored");
        const int down = Qt::Key_PageDown;
        const int right = Qt::Key_Right;
        QTest::newRow("stage, PageDown in Ready")
            << "stage" << down << true << false << 10000 << State::Rolling << 0;
        QTest::newRow("stage, right arrow while rolling")
            << "stage" << right << true << true << 1200 << State::Ready << 3;
        QTest::newRow("console, PageDown while rolling")
            << "console" << down << true << true << 1200 << State::Ready << 3;
        QTest::newRow("console, right arrow in Ready")
            << "console" << right << true << false << 10000 << State::Rolling << 0;
        QTest::newRow("off: stage, PageDown in Ready")
            << "stage" << down << false << false << 10000 << State::Ready << 0;
        QTest::newRow("off: stage, right arrow while rolling")
            << "stage" << right << false << true << 1200 << State::Rolling << 0;
        QTest::newRow("off: console, PageDown while rolling")
            << "console" << down << false << true << 1200 << State::Rolling << 0;
        QTest::newRow("stage, PageUp in Ready")
            << "stage" << int(Qt::Key_PageUp) << true << false << 10000 << State::Ready << 0;
        QTest::newRow("stage, PageDown 0.3 s after the press before")
            << "stage" << down << true << false << 300 << State::Ready << 0;
        QTest::newRow("console, PageDown 0.6 s into the roll")
            << "console" << down << true << true << 600 << State::Rolling << 0;
    }
    void aClickerKeyPressesSpace() {
        QFETCH(QString, where);
        QFETCH(int, key);
        QFETCH(bool, on);
        QFETCH(bool, rollingFirst);
        QFETCH(int, gapMs);
        QFETCH(State, after);
        QFETCH(int, stored);
        start(QStringList{prizeInsert(QStringLiteral("一等奖"), 9, 3, 1)} + nameInserts(numberedNames(30)),
              {QStringLiteral("ClickerKeys=%1").arg(on ? 1 : 0)});
        // The clock is static so the captureless lambda passed to setClock can read it. It is
        // reset to 100000 ms for every row.
        static qint64 now;
        now = 100000;
        TDrawModel::setClock([] { return now; });
        // The guard restores the usual press timing when the row ends, also when a failed check
        // returns early.
        const auto unhurried = qScopeGuard([] { UseUnhurriedPresses(); });
        press(); // the prize is loaded
        // Waiting 10000 ms before the start press keeps it clear of the half-second guard after
        // the loading press.
        if (rollingFirst) {
            now += 10000;
            press();
        }
        // gapMs is measured from the last press. 1200 ms clears the one-second minimum roll and
        // 600 ms does not. 300 ms after the loading press falls inside the half-second guard, so
        // the key does nothing.
        now += gapMs;
        QWidget* target = where == u"stage" ? static_cast<QWidget*>(stage())
                                            : static_cast<QWidget*>(AppWindows().frmConsole);
        QTest::keyClick(target, Qt::Key(key));
        QCOMPARE(AppWindows().Draw->DrawState(), after);
        QCOMPARE(column(QStringLiteral("select count(*) from tb_Name where PrizeID = 1")),
                 QStringList{QString::number(stored)});
    }

    // The prize on the stage deleted, cleared away or cut down, while it waits or while its names
    // roll, whether or not the prize window says so: no winner is ever stored under a prize that
    // is gone or full, and a roll that cannot be stored is called off with a word why.
    void aPrizeChangedUnderTheStageTakesNoWinnerItCannotHold_data() {
        // change is the SQL applied behind the stage. rolling says whether it happens during a
        // roll, and told whether the prize window refreshes afterwards. next is the prize the draw
        // must go on to. 3 changes by 2 by 2 give 12 rows.
        QTest::addColumn<QStringList>("change");
        QTest::addColumn<bool>("rolling");
        QTest::addColumn<bool>("told"); // by the prize windows, as after each of their changes
        QTest::addColumn<QString>("next");
        // Deleting 三等奖 leaves 二等奖. Clearing every prize and adding 新奖项A leaves that one. Lowering
        // 三等奖 to one place keeps it current with a single place left.
        const QStringList deleted{QStringLiteral("delete from tb_Prize where id = 1")};
        const QStringList cleared{QStringLiteral("delete from tb_Prize"),
                                  prizeInsert(QStringLiteral("新奖项A"), 4, 2, 1)};
        const QStringList lowered{QStringLiteral("update tb_Prize set AllNum = 1 where id = 1")};
        for (const bool rolling : {false, true})
            for (const bool told : {false, true}) {
                const QString when = QLatin1String(rolling ? " while rolling" : " in Ready") +
                                     QLatin1String(told ? ", told" : ", untold");
                QTest::addRow("deleted%s", qPrintable(when)) << deleted << rolling << told << "二等奖";
                QTest::addRow("cleared%s", qPrintable(when)) << cleared << rolling << told << "新奖项A";
                QTest::addRow("lowered%s", qPrintable(when)) << lowered << rolling << told << "三等奖";
            }
    }
    void aPrizeChangedUnderTheStageTakesNoWinnerItCannotHold() {
        QFETCH(QStringList, change);
        QFETCH(bool, rolling);
        QFETCH(bool, told);
        QFETCH(QString, next);
        // 三等奖 is drawn first (Sort 1) at three per press, with 二等奖 at two per press after it.
        start(QStringList{prizeInsert(QStringLiteral("三等奖"), 5, 3, 1),
                          prizeInsert(QStringLiteral("二等奖"), 2, 2, 2)} +
              nameInserts(numberedNames(20)));
        press();
        QVERIFY(line().startsWith(QStringLiteral("准备抽取 三等奖")));
        if (rolling)
            press();
        // The change goes straight to the file through m_folder, so the program learns of it only
        // through the refresh or its own next press.
        m_folder->exec(change);
        if (rolling)
            answerNext(ModalHook::Kind::Error); // the roll is called off
        if (told)                               // as the prize list does after each change it stores
            AppWindows().FrmPrize->RefillGrid(QString());
        else if (rolling)
            press(); // the stop press finds the prize changed
        // Two rules that must hold after any change. No winner may point at a prize that is gone,
        // and no prize may have more winners than places, as counted by the vb_Prize_HadNum view.
        const auto holds = [] {
            QCOMPARE(column(QStringLiteral(
                         "select count(*) from tb_Name where PrizeID is not null and PrizeID not "
                         "in (select id from tb_Prize)")),
                     QStringList{QStringLiteral("0")});
            QCOMPARE(column(QStringLiteral("select count(*) from vb_Prize_HadNum where HadNum > AllNum")),
                     QStringList{QStringLiteral("0")});
        };
        holds();
        if (rolling) {
            QCOMPARE(ModalHook::shown().size(), 1);
            QVERIFY2(ModalHook::shown()[0].text.contains(QStringLiteral("没有保存为中奖者")),
                     qPrintable(ModalHook::shown()[0].text));
            QCOMPARE(Child<TStageLabel>(stage(), "lblLucky")->text(), QStringLiteral("请按空格键开始抽奖"));
        }
        QVERIFY(!AppWindows().Draw->previewTimer()->isActive());
        // The next presses draw for the prize as it is now.
        if (!told && !rolling)
            press(); // the start press finds the prize changed and shows it instead of rolling
        // However the change was noticed, the ready line now names the prize the draw must go on
        // to.
        QVERIFY2(line().startsWith(QStringLiteral("准备抽取 ") + next), qPrintable(line()));
        // One full roll and stop for that prize, after which both rules must still hold.
        press();
        QCOMPARE(AppWindows().Draw->DrawState(), State::Rolling);
        press();
        holds();
        // The lowered prize has one place left, and the other two prizes take two per press, so 1
        // or 2 winners.
        QCOMPARE(
            column(QStringLiteral("select count(*) from tb_Name n join tb_Prize p on n.PrizeID = p.id where "
                                  "p.Title = ") +
                   QuotedStr(next)),
            QStringList{QString::number(next == u"三等奖" ? 1 : 2)});
    }

    void leavingTheBoardStopsItsScroll_data() {
        QTest::addColumn<QString>("way");
        // Three actions leave the board. Only NOpenPrizeTask keeps it, because nothing is left to
        // draw.
        QTest::newRow("返回抽奖界面") << "NReturnBack";
        QTest::newRow("重新开始抽奖") << "NPrizeAgain";
        QTest::newRow("第三步") << "NOpenPrizeTask";
    }
    void leavingTheBoardStopsItsScroll() {
        QFETCH(QString, way);
        start({prizeInsert(QStringLiteral("一等奖"), 1, 1, 1),
               QStringLiteral("insert into tb_Name(Title, PrizeID) values('A', 1)")});
        answerNext(ModalHook::Kind::Question, true);
        press();
        QCOMPARE(AppWindows().Draw->DrawState(), State::ShowingResults);
        QTimer* scroll = Child<QTimer>(stage(), "tmrLucky");
        QVERIFY(scroll->isActive());
        TStageLabel* lucky = Child<TStageLabel>(stage(), "lblLucky");
        // NPrizeAgain asks and then reports, so both boxes are answered first. For every way, no
        // unanswered box may appear.
        if (way == u"NPrizeAgain") {
            answerNext(ModalHook::Kind::Question, true);
            answerNext(ModalHook::Kind::Info);
        }
        Child<QAction>(stage(), qPrintable(way))->trigger();
        QVERIFY(ModalHook::unexpected().isEmpty());
        if (way == u"NOpenPrizeTask") { // nothing is left to draw: the board stays, scrolling, alone
            QCOMPARE(AppWindows().Draw->DrawState(), State::ShowingResults);
            QVERIFY(scroll->isActive());
            for (const char* covered : {"lblMainTitle", "lblCurrentPrize", "lblPrizeTitle", "imgPrizePic"})
                QVERIFY2(!Child<QWidget>(stage(), covered)->isVisible(), covered);
        } else {
            QVERIFY(AppWindows().Draw->DrawState() != State::ShowingResults);
            QCOMPARE(lucky->text(), QStringLiteral("请按空格键开始抽奖"));
            for (const char* back : {"lblMainTitle", "lblCurrentPrize", "lblPrizeTitle", "imgPrizePic"})
                QVERIFY2(Child<QWidget>(stage(), back)->isVisible(), back);
        }
        // The mouse leaving the board afterwards (a box came up over it) does not set it moving.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(lucky, &leave);
        // The leave event must not restart the scroll once the board is gone; while the board
        // stays, the scroll keeps running.
        if (AppWindows().Draw->DrawState() != State::ShowingResults)
            QVERIFY(!scroll->isActive());
    }

    void onlyTheQuestionThatDeletesDefaultsToNo() {
        start({prizeInsert(QStringLiteral("一等奖"), 1, 1, 1),
               QStringLiteral("insert into tb_Name(Title, PrizeID) values('A', 1)")});
        // The start-again question, which deletes winners, defaults to No. The show-results
        // question that follows defaults to Yes.
        answerNext(ModalHook::Kind::Question, false);
        Child<QAction>(stage(), "NPrizeAgain")->trigger();
        QVERIFY(!ModalHook::shown().last().yesIsDefault);
        answerNext(ModalHook::Kind::Question, false);
        press();
        QCOMPARE(ModalHook::shown().last().text, QStringLiteral("已经抽奖完毕，是否显示所有抽奖结果？"));
        QVERIFY(ModalHook::shown().last().yesIsDefault);
    }

    void prizeDisplay() {
        // A 40 by 30 red image, saved as the first prize's picture before the stage opens.
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(m_folder->path(QStringLiteral("Data/奖品图片/pc.png"))));
        // pc.png sits inside the picture folder. ../奖品图片/pc.png leads back to the same file, yet
        // its name steps out of the folder, so it must show nothing.
        start({prizeInsert(QStringLiteral("一等奖"), 1, 1, 1, QStringLiteral("笔记本电脑")),
               prizeInsert(QStringLiteral("二等奖"), 1, 1, 2),
               QStringLiteral("update tb_Prize set PicName = 'pc.png' where Sort = 1"),
               QStringLiteral("update tb_Prize set PicName = '../奖品图片/pc.png' where Sort = 2"),
               QStringLiteral("insert into tb_Name(Title) values('A')"),
               QStringLiteral("insert into tb_Name(Title) values('B')")});
        press();
        TStageLabel* prizeTitle = Child<TStageLabel>(stage(), "lblPrizeTitle");
        QLabel* pic = Child<QLabel>(stage(), "imgPrizePic");
        QCOMPARE(prizeTitle->text(), QStringLiteral("奖项：一等奖\r奖品：笔记本电脑"));
        QVERIFY(!pic->pixmap().isNull());
        // The picture sits 5 pixels below the prize text, and both share one left edge.
        QCOMPARE(pic->y(), prizeTitle->y() + prizeTitle->height() + 5);
        QCOMPARE(prizeTitle->x(), pic->x()); // the prize text stands on the picture's left edge
        // Roll, tick and stop: the first prize is stored and the second becomes current.
        press();
        tick();
        press();
        QCOMPARE(AppWindows().Draw->currentPrize().Title, QStringLiteral("二等奖"));
        // The winner stands beside the prize won until the next press.
        QCOMPARE(prizeTitle->text(), QStringLiteral("奖项：一等奖\r奖品：笔记本电脑"));
        QVERIFY(!pic->pixmap().isNull());
        press();
        QCOMPARE(prizeTitle->text(), QStringLiteral("奖项：二等奖"));
        QVERIFY(pic->pixmap().isNull()); // a name that leaves the folder shows nothing
    }

    void rollingMusicLoopsOnlyWhileRolling() {
        start(QStringList{prizeInsert(QStringLiteral("一等奖"), 2, 1, 1)} + nameInserts(numberedNames(5)));
        TCueSounds& sounds = stage()->sounds();
        // Waits for the start cue, which plays when the stage first shows.
        QTRY_VERIFY(sounds.cueState(TCueSounds::kStartCue).started > 0);
        press();
        press();
        QElapsedTimer rolling;
        rolling.start();
        QVERIFY(sounds.cueState(TCueSounds::kRollingCue).playing);
        // An ended count of 2 or more means the rolling cue has already looped at least twice.
        QTRY_VERIFY_WITH_TIMEOUT(sounds.cueState(TCueSounds::kRollingCue).ended >= 2, 10000);
        // Played as it would sound, with or without a device: two plays of 0.3 s take that long.
        QVERIFY2(rolling.elapsed() >= 550, qPrintable(QString::number(rolling.elapsed())));
        const TCueState music = sounds.cueState(TCueSounds::kRollingCue);
        QVERIFY(music.file.endsWith(QStringLiteral("Data/抽奖音乐/Start/worldcup.mp3")));
        QVERIFY(music.playing);
        // started is one more than ended: exactly one play is in progress while the names roll.
        QCOMPARE(music.started, music.ended + 1);
        press(); // stop: the end cue, once
        QVERIFY(!sounds.cueState(TCueSounds::kRollingCue).playing);
        QVERIFY(sounds.cueState(TCueSounds::kEndCue).playing);
        QTRY_COMPARE_WITH_TIMEOUT(sounds.cueState(TCueSounds::kEndCue).ended, 1, 10000);
        // A cue played again at its end would be playing still: the end cue comes to a stop.
        const TCueState end = sounds.cueState(TCueSounds::kEndCue);
        QVERIFY(end.file.endsWith(QStringLiteral("end.mp3")));
        QVERIFY(!end.playing);
        QCOMPARE(end.started, 1);
        QVERIFY(!sounds.cueState(TCueSounds::kRollingCue).playing);
        // The rolling cue was not started again after the stop.
        QCOMPARE(sounds.cueState(TCueSounds::kRollingCue).started, music.started);
    }

    void backgroundMusicLoopsUnderTheBoardAndStopsOnReturn() {
        start({prizeInsert(QStringLiteral("一等奖"), 1, 1, 1),
               QStringLiteral("insert into tb_Name(Title, PrizeID) values('A', 1)")});
        answerNext(ModalHook::Kind::Question, true);
        press();
        TCueSounds& sounds = stage()->sounds();
        // The background cue loops under the board while it is shown.
        QTRY_VERIFY_WITH_TIMEOUT(sounds.cueState(TCueSounds::kBackgroundCue).ended >= 2, 10000);
        const TCueState music = sounds.cueState(TCueSounds::kBackgroundCue);
        QVERIFY(music.file.endsWith(QStringLiteral("背景音乐1.mp3")));
        QVERIFY(music.playing);
        Child<QAction>(stage(), "NReturnBack")->trigger();
        QVERIFY(!sounds.cueState(TCueSounds::kBackgroundCue).playing);
        // The stop reached the player: a cue played now is the one heard, and ends as it should.
        sounds.PlayCue(TCueSounds::kEndCue);
        QTRY_VERIFY_WITH_TIMEOUT(sounds.cueState(TCueSounds::kEndCue).ended > 0, 10000);
        QVERIFY(!sounds.cueState(TCueSounds::kBackgroundCue).playing);
        // No further end was counted for the background cue after the stop.
        QCOMPARE(sounds.cueState(TCueSounds::kBackgroundCue).ended, music.ended);
    }

    void aBrokenCueNeverStopsTheDraw_data() {
        QTest::addColumn<QString>("cue");
        // cue is a path under Data/抽奖音乐, and bytes replaces the file's content. builtIn means a
        // substitute plays, which is the case for a missing or empty file. Undecodable bytes make
        // the cue fail instead.
        QTest::addColumn<QByteArray>("bytes"); // "<missing>" removes the file
        QTest::addColumn<bool>("builtIn");
        QTest::addColumn<bool>("console"); // open: the notice is a line there, else in the bottom strip
        QTest::newRow("end cue missing") << TCueSounds::kEndCue << QByteArray("<missing>") << true << false;
        QTest::newRow("rolling cue empty") << TCueSounds::kRollingCue << QByteArray() << true << false;
        QTest::newRow("rolling cue undecodable")
            << TCueSounds::kRollingCue << QByteArray(4000, 'x') << false << false;
        QTest::newRow("end cue undecodable")
            << TCueSounds::kEndCue << QByteArray(4000, 'x') << false << false;
        QTest::newRow("rolling cue missing, console open")
            << TCueSounds::kRollingCue << QByteArray("<missing>") << true << true;
    }
    void aBrokenCueNeverStopsTheDraw() {
        QFETCH(QString, cue);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, builtIn);
        QFETCH(bool, console);
        const QString file = m_folder->path(QStringLiteral("Data/抽奖音乐") + cue);
        // The file is removed, then written back with the row's bytes unless the row wants it
        // missing.
        QVERIFY(QFile::remove(file));
        if (bytes != "<missing>")
            WriteFile(file, bytes);
        start(QStringList{prizeInsert(QStringLiteral("一等奖"), 3, 1, 1)} + nameInserts(numberedNames(5)));
        if (console)
            Child<QAction>(stage(), "NConsole")->trigger();
        // Spy on problem, so its count shows how many reports came however often the cue was
        // played.
        QSignalSpy reported(&stage()->sounds(), &TCueSounds::problem);
        press();
        // Three rounds of one name each. Every stop stores one more winner despite the broken cue.
        for (int round = 1; round <= 3; ++round) {
            press();
            QCOMPARE(AppWindows().Draw->DrawState(), State::Rolling);
            if (round == 1 && cue == TCueSounds::kRollingCue) // told while the names roll
                QTRY_VERIFY_WITH_TIMEOUT(reported.count() > 0, 10000);
            const QStringList shown = AppWindows().Draw->shownNames();
            press();
            QCOMPARE(column(QStringLiteral("select count(*) from tb_Name where PrizeID is not null")),
                     QStringList{QString::number(round)});
            QVERIFY(winnersOf(QStringLiteral("一等奖")).contains(shown.constFirst()));
        }
        // The last play asked for has been tried once the cue no longer plays (ended, cut off or failed).
        QTRY_VERIFY_WITH_TIMEOUT(!stage()->sounds().cueState(cue).playing, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(reported.count() > 0, 10000);
        // Told once, however often the cue is asked for, and never in a box.
        const QString name = QFileInfo(cue).fileName();
        QCOMPARE(reported.count(), 1);
        QCOMPARE(ModalHook::shown().size(), 0);
        // The console has the whole text, whether it is open now or later.
        QLabel* notice = Child<QLabel>(AppWindows().frmConsole, "lblNotice");
        QVERIFY(notice->text().contains(QDir::toNativeSeparators(file)));
        QVERIFY(notice->text().contains(QStringLiteral("抽奖照常进行")));
        QVERIFY(notice->isVisibleTo(AppWindows().frmConsole));
        // Without it, the bottom strip says it in short, in the tip's place.
        QLabel* line = Child<QLabel>(stage(), "lblNotice");
        QCOMPARE(line->isVisible(), !console);
        QCOMPARE(Child<QLabel>(stage(), "lblTips")->isVisible(), console);
        if (!console)
            QCOMPARE(line->text(),
                     QStringLiteral("声音文件 %1 无法播放，抽奖照常进行。详情见操作台。").arg(name));
        // A built-in cue plays from a different file with the same file name and does not fail.
        // Undecodable bytes keep the given file and mark it failed.
        const TCueState state = stage()->sounds().cueState(cue);
        QCOMPARE(state.file != file, builtIn);
        QVERIFY(state.file.endsWith(name));
        QCOMPARE(state.failed, !builtIn);
        QVERIFY(state.started > 0 || !builtIn);
    }

    // 500 start and stop pairs with no ticks, one name each. processEvents every 50 passes lets
    // the player's queued events run in between.
    void fiveHundredBackToBackPressesWithTheRealPlayer() {
        const int rounds = 500;
        start(QStringList{prizeInsert(QStringLiteral("一等奖"), rounds, 1, 1)} +
              nameInserts(numberedNames(rounds + 20)));
        press();
        for (int i = 0; i < rounds; ++i) {
            press();
            press();
            if (i % 50 == 0)
                QCoreApplication::processEvents();
        }
        QCOMPARE(winnersOf(QStringLiteral("一等奖")).size(), rounds);
        QCOMPARE(AppWindows().Draw->DrawState(), State::Finished);
    }

    // Cues asked for and stopped hundreds of times, by the draw's presses and directly, while names
    // roll and another thread keeps a core busy: no call waits for the sound, and the player still
    // answers at the end.
    void cuesStartedAndStoppedHundredsOfTimesUnderLoad() {
        const int rounds = 150;
        start(QStringList{prizeInsert(QStringLiteral("一等奖"), rounds, 1, 1)} +
              nameInserts(numberedNames(rounds + 20)));
        // The load thread fills and clears a 1 MiB buffer until loaded goes false.
        std::atomic_bool loaded{true};
        std::thread load([&] {
            QByteArray churn;
            while (loaded) {
                churn.fill('x', 1 << 20);
                churn.clear();
            }
        });
        // The guard stops and joins the thread when the test ends, also on an early return from a
        // failed check. A std::thread that is still joinable when destroyed calls std::terminate.
        const auto unload = qScopeGuard([&] {
            loaded = false;
            load.join();
        });
        TCueSounds& sounds = stage()->sounds();
        const QString cues[] = {TCueSounds::kStartCue, TCueSounds::kRollingCue, TCueSounds::kEndCue,
                                TCueSounds::kBackgroundCue};
        press();
        for (int i = 0; i < rounds; ++i) {
            press(); // rolling music
            QCOMPARE(AppWindows().Draw->DrawState(), State::Rolling);
            tick();
            // cues[i % 4] cycles through the four cues, and every third pass also stops them all.
            sounds.PlayCue(cues[i % 4]);
            if (i % 3 == 0)
                sounds.StopAll();
            sounds.PlayCue(TCueSounds::kRollingCue);
            tick();
            press(); // the end cue
            if (i % 7 == 0)
                QCoreApplication::processEvents(); // ends and decodings come in between
        }
        QCOMPARE(winnersOf(QStringLiteral("一等奖")).size(), rounds);
        // After the loop, one more end cue must finish within 20 s. No cue may be left playing or
        // marked failed.
        const int ended = sounds.cueState(TCueSounds::kEndCue).ended;
        sounds.PlayCue(TCueSounds::kEndCue);
        QTRY_COMPARE_WITH_TIMEOUT(sounds.cueState(TCueSounds::kEndCue).ended, ended + 1, 20000);
        for (const QString& cue : cues)
            QVERIFY2(!sounds.cueState(cue).playing && !sounds.cueState(cue).failed, qPrintable(cue));
    }

    // The cues need no media framework: nothing of GStreamer is loaded while they play (where
    // Qt's own player was one, and deadlocked under load).
    void cuesPlayWithoutAMediaFramework() {
        // /proc/self/maps lists the files mapped into the process. It exists only where /proc
        // does, and elsewhere the test is skipped.
        QFile maps(QStringLiteral("/proc/self/maps"));
        if (!maps.exists())
            QSKIP("the loaded libraries are read from /proc");
        start({prizeInsert(QStringLiteral("一等奖"), 1, 1, 1),
               QStringLiteral("insert into tb_Name(Title, PrizeID) values('A', 1)")});
        TCueSounds& sounds = stage()->sounds();
        // Each cue plays to its end, and then the rolling cue starts again. Every cue has
        // therefore been decoded before the maps are read.
        for (const QString& cue : {TCueSounds::kStartCue, TCueSounds::kRollingCue, TCueSounds::kEndCue,
                                   TCueSounds::kBackgroundCue}) {
            const int ended = sounds.cueState(cue).ended;
            sounds.PlayCue(cue);
            QTRY_VERIFY_WITH_TIMEOUT(sounds.cueState(cue).ended > ended, 10000);
        }
        sounds.PlayCue(TCueSounds::kRollingCue);
        QTRY_VERIFY(sounds.cueState(TCueSounds::kRollingCue).started > 1);
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray loaded = maps.readAll();
        QVERIFY2(!loaded.contains("libgst"), "a GStreamer library is loaded");
        QVERIFY2(!loaded.contains("plugins/multimedia"), "a Qt media backend is loaded");
    }

    // Without an audio device the cues are timed in silence; the operator is told so once, in
    // the bottom strip, and the draw goes on.
    void noAudioDeviceIsToldOnce() {
        TCueSounds::setTellsMissingDevice(true);
        // Switched back off when the test ends, so the other tests are not told about a missing
        // device.
        const auto quiet = qScopeGuard([] { TCueSounds::setTellsMissingDevice(false); });
        start(QStringList{prizeInsert(QStringLiteral("一等奖"), 2, 1, 1)} + nameInserts(numberedNames(5)));
        TCueSounds& sounds = stage()->sounds();
        // hasDevice stays empty until the device has been probed, so the test waits for it to hold
        // a value.
        QTRY_VERIFY(sounds.hasDevice().has_value());
        if (*sounds.hasDevice())
            QSKIP("this machine has an audio device");
        QLabel* notice = Child<QLabel>(stage(), "lblNotice");
        QTRY_VERIFY(notice->isVisible() && notice->text().contains(QStringLiteral("声音无法播放")));
        // The spy is created after the first notice, so any count it records would be a second
        // telling.
        QSignalSpy toldAgain(&sounds, &TCueSounds::noSound);
        press();
        for (int round = 1; round <= 2; ++round) {
            press();
            QCOMPARE(AppWindows().Draw->DrawState(), State::Rolling);
            press();
        }
        QTRY_VERIFY_WITH_TIMEOUT(sounds.cueState(TCueSounds::kEndCue).ended > 0, 10000);
        QCOMPARE(column(QStringLiteral("select count(*) from tb_Name where PrizeID is not null")),
                 QStringList{QStringLiteral("2")});
        QCOMPARE(toldAgain.count(), 0);
        QCOMPARE(ModalHook::shown().size(), 0);
    }

    void picksAreUniformOverManyTicks() {
        const int names = 8;
        start(QStringList{prizeInsert(QStringLiteral("一等奖"), 1, 1, 1)} +
              nameInserts(numberedNames(names)));
        press();
        press();
        // The preview timer is stopped, so only the ticks below pick names.
        AppWindows().Draw->previewTimer()->stop();
        std::vector<int> counts(names, 0);
        const QStringList pool = AppWindows().Draw->candidatePool();
        // 8000 single-name ticks over 8 names, an expected 1000 picks per name.
        for (int i = 0; i < 8000; ++i) {
            tick();
            ++counts[pool.indexOf(AppWindows().Draw->shownNames().constFirst())];
        }
        // 7 degrees of freedom; a fair pick fails this once in 100,000 runs.
        QVERIFY2(chiSquare(counts) < 35.26, qPrintable(QString::number(chiSquare(counts))));
    }

    void picksOfOneLargeTickAreUniformAndABiasedPickIsCaught() {
        // 20000 names and 5000 picks from one tick, put into buckets by pool position. Each bucket
        // spans 1000 positions and is expected to hold 250 picks.
        const int names = 20000;
        const int picks = 5000;
        const int buckets = 20;
        start(QStringList{prizeInsert(QStringLiteral("一等奖"), picks, picks, 1)} +
              nameInserts(numberedNames(names)));
        press();
        press();
        AppWindows().Draw->previewTimer()->stop();
        tick();
        const QStringList pool = AppWindows().Draw->candidatePool();
        QHash<QString, int> position;
        for (int i = 0; i < pool.size(); ++i)
            position.insert(pool[i], i);
        std::vector<int> counts(buckets, 0);
        for (const QString& name : AppWindows().Draw->shownNames())
            ++counts[position.value(name) * buckets / names];
        QCOMPARE(static_cast<int>(AppWindows().Draw->shownNames().size()), picks);
        const double critical = 57.37; // 19 degrees of freedom, p = 0.00001
        QVERIFY2(chiSquare(counts) < critical, qPrintable(QString::number(chiSquare(counts))));

        // The same test rejects a pick by remainder of a 15-bit generator.
        std::srand(7);
        std::vector<int> biased(buckets, 0);
        std::set<int> taken;
        while (static_cast<int>(taken.size()) < picks) {
            // The values 0 to 32767 are taken mod 20000, so positions 0 to 12767 are reached twice
            // as often as the rest. Buckets 0 to 11, and most of bucket 12, fill faster, and the
            // statistic passes the critical value.
            const int p = (std::rand() & 0x7FFF) % names;
            if (taken.insert(p).second)
                ++biased[p * buckets / names];
        }
        QVERIFY(chiSquare(biased) > critical);
    }
};

LUCKY_TEST_MAIN(TestDraw)
#include "tst_draw.moc"
