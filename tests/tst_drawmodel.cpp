// The draw on its own, with no window at all: whole draws driven by commands, what the model says
// a view must do, and what it stores.
#include "TestSupport.h"

#include "AppPaths.h"
#include "DrawModel.h"
#include "DrawRecord.h"
#include "SqliteHelper.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTimer>

Q_DECLARE_METATYPE(TDrawOutcome)
Q_DECLARE_METATYPE(TDrawState)

namespace {
QString prizeInsert(const QString& title, int all, int per, int sort) {
    return QStringLiteral("insert into tb_Prize(Title, AllNum, PerNum, PrizeTitle, PicName, Sort) "
                          "values('%1', %2, %3, '', '', %4)")
        .arg(title)
        .arg(all)
        .arg(per)
        .arg(sort);
}
QString nameInsert(const QString& name) {
    return QStringLiteral("insert into tb_Name(Title) values('%1')").arg(name);
}
} // namespace

class TestDrawModel : public TWindowTest {
    Q_OBJECT

private Q_SLOTS:
    // Two prizes drawn to the end by space presses alone: every press stores its names as the
    // prize's winners with a record row, no name wins twice, and the end asks for the board.
    void wholeDrawWithoutWindows() {
        m_folder->exec({prizeInsert(QStringLiteral("一等奖"), 2, 1, 1),
                        prizeInsert(QStringLiteral("二等奖"), 3, 2, 2), nameInsert(QStringLiteral("甲")),
                        nameInsert(QStringLiteral("乙")), nameInsert(QStringLiteral("丙")),
                        nameInsert(QStringLiteral("丁")), nameInsert(QStringLiteral("戊")),
                        nameInsert(QStringLiteral("己"))});
        TDrawModel draw;
        QSignalSpy stored(&draw, &TDrawModel::winnersStored);
        QSignalSpy problems(&draw, &TDrawModel::problem);
        QCOMPARE(draw.SpacePress(), TDrawOutcome::Done); // the first prize is loaded
        QCOMPARE(draw.DrawState(), TDrawState::Ready);
        QCOMPARE(draw.prizeLine(),
                 QStringLiteral("准备抽取 一等奖，本轮抽取 1 名（第1轮 / 总2轮，已抽0名 / 共 2名）"));
        QStringList drawn;
        const QList<int> pressSizes = {1, 1, 2, 1};
        for (const int size : pressSizes) {
            QCOMPARE(draw.SpacePress(), TDrawOutcome::Done);
            QCOMPARE(draw.DrawState(), TDrawState::Rolling);
            QVERIFY(draw.previewTimer()->isActive());
            QVERIFY(draw.prizeLine().startsWith(QStringLiteral("正在抽取 ")));
            draw.Tick();
            const QStringList shown = draw.shownNames();
            QCOMPARE(shown.size(), size);
            QCOMPARE(draw.SpacePress(), TDrawOutcome::Done); // stop: stored at once
            QVERIFY(!draw.previewTimer()->isActive());
            for (const QString& name : shown)
                QVERIFY2(!drawn.contains(name), qPrintable(name));
            drawn << shown;
        }
        QCOMPARE(stored.size(), pressSizes.size());
        QCOMPARE(problems.size(), 0);
        QCOMPARE(draw.DrawState(), TDrawState::Finished);
        QCOMPARE(draw.prizeLine(), QStringLiteral("所有奖项已抽完")); // not the last roll's line
        QCOMPARE(QueryColumn(QStringLiteral("select count(*) from tb_Name where PrizeID is not null")),
                 QStringList{QStringLiteral("5")});
        QCOMPARE(ReadDrawRecord(QStringLiteral("Data/Data.dll")).size(), size_t(pressSizes.size()));
        QVERIFY(VerifyDrawRecord(DataFilePath(QStringLiteral("Data/Data.dll"))).intact);
        QCOMPARE(draw.SpacePress(), TDrawOutcome::AskBoardFinished);
        QSignalSpy board(&draw, &TDrawModel::resultsWanted);
        draw.EnterResults();
        QCOMPARE(draw.DrawState(), TDrawState::ShowingResults);
        QCOMPARE(board.size(), 1);
        QCOMPARE(draw.SpacePress(), TDrawOutcome::AskBoardAgain);
        QVERIFY(QApplication::topLevelWidgets().isEmpty()); // the model made no window
    }

    // A clicker's double press, or a nervous hand: from Ready, presses the given milliseconds
    // after the one before. A stop is taken only after a second of rolling, and any press within
    // half a second of the last one taken is ignored, so no winner is stored that nobody saw.
    void doublePresses_data() {
        QTest::addColumn<QList<int>>("gaps"); // before each press after the first
        QTest::addColumn<int>("pressesStored");
        QTest::addColumn<TDrawState>("state");
        QTest::newRow("start, stop 30 ms later") << QList<int>{30} << 0 << TDrawState::Rolling;
        QTest::newRow("start, stop 600 ms later") << QList<int>{600} << 0 << TDrawState::Rolling;
        QTest::newRow("start, stop after a second") << QList<int>{1000} << 1 << TDrawState::Ready;
        QTest::newRow("stop, then a press 30 ms later") << QList<int>{1200, 30} << 1 << TDrawState::Ready;
        QTest::newRow("stop, then a press 600 ms later") << QList<int>{1200, 600} << 1 << TDrawState::Rolling;
        QTest::newRow("ignored stops do not count as presses")
            << QList<int>{400, 400, 400} << 1 << TDrawState::Ready;
    }
    void doublePresses() {
        QFETCH(QList<int>, gaps);
        QFETCH(int, pressesStored);
        QFETCH(TDrawState, state);
        m_folder->exec({prizeInsert(QStringLiteral("一等奖"), 4, 2, 1), nameInsert(QStringLiteral("甲")),
                        nameInsert(QStringLiteral("乙")), nameInsert(QStringLiteral("丙")),
                        nameInsert(QStringLiteral("丁"))});
        qint64 now = 0;
        TDrawModel::setClock([&now] { return now; });
        TDrawModel draw;
        QStringList shown; // what the stage shows: the names of the last tick
        connect(&draw, &TDrawModel::namesChanged, this, [&] { shown = draw.shownNames(); });
        QCOMPARE(draw.LoadCurrentPrize(), TDrawOutcome::Done);
        now = 10000;
        draw.SpacePress(); // the start
        for (const int gap : gaps) {
            now += gap;
            draw.SpacePress();
        }
        UseUnhurriedPresses();
        QCOMPARE(draw.DrawState(), state);
        QCOMPARE(ReadDrawRecord(QStringLiteral("Data/Data.dll")).size(), size_t(pressesStored));
        const QStringList winners =
            QueryColumn(QStringLiteral("select Title from tb_Name where PrizeID is not null order by Title"));
        QCOMPARE(winners.size(), pressesStored * 2);
        if (state == TDrawState::Ready) { // the winners are what the stage shows
            QStringList sorted = shown;
            sorted.sort();
            QCOMPARE(sorted, winners);
        }
    }

    // With the announcement on, each prize stands alone before its first roll: loading the first
    // shows it, and the press after the last round of a prize announces the next one instead of
    // rolling. Its later rounds, and everything with the setting off, roll at once.
    void prizesAreAnnouncedBeforeTheirFirstRoll_data() {
        QTest::addColumn<bool>("on");
        QTest::addColumn<QStringList>("steps"); // after each press: the state, or the announced prize
        QTest::newRow("off") << false
                             << QStringList{"rolling", "ready", "rolling", "ready", "rolling", "finished"};
        QTest::newRow("on") << true << QStringList{"rolling", "ready",   "rolling", "ready",
                                                   "二等奖",  "rolling", "finished"};
    }
    void prizesAreAnnouncedBeforeTheirFirstRoll() {
        QFETCH(bool, on);
        QFETCH(QStringList, steps);
        m_folder->exec({prizeInsert(QStringLiteral("一等奖"), 2, 1, 1),
                        prizeInsert(QStringLiteral("二等奖"), 1, 1, 2), nameInsert(QStringLiteral("甲")),
                        nameInsert(QStringLiteral("乙")), nameInsert(QStringLiteral("丙"))});
        TDrawModel draw;
        draw.setAnnouncePrizes(on);
        QSignalSpy changes(&draw, &TDrawModel::announcementChanged);
        draw.LoadCurrentPrize();
        QCOMPARE(draw.announcedPrize().Title, on ? QStringLiteral("一等奖") : QString());
        for (const QString& expected : steps) {
            draw.SpacePress();
            const QString now = !draw.announcedPrize().id.isEmpty()        ? draw.announcedPrize().Title
                                : draw.DrawState() == TDrawState::Rolling  ? QStringLiteral("rolling")
                                : draw.DrawState() == TDrawState::Ready    ? QStringLiteral("ready")
                                : draw.DrawState() == TDrawState::Finished ? QStringLiteral("finished")
                                                                           : QStringLiteral("other");
            QCOMPARE(now, expected);
        }
        QCOMPARE(changes.size(), on ? 4 : 0); // two prizes, each shown and taken down
    }

    // A restart mid-event: the bottom line says where the draw stands; a new event says nothing.
    void aRestartSaysWhereTheDrawStands_data() {
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("check"); // winners written here are outside the record
        const QStringList prizes = {prizeInsert(QStringLiteral("一等奖"), 1, 1, 1),
                                    prizeInsert(QStringLiteral("二等奖"), 6, 2, 2),
                                    nameInsert(QStringLiteral("甲")),
                                    nameInsert(QStringLiteral("乙")),
                                    nameInsert(QStringLiteral("丙")),
                                    nameInsert(QStringLiteral("丁"))};
        QTest::newRow("nothing drawn") << prizes << QString() << QStringLiteral("没有断开或改动");
        QTest::newRow("first prize and a round of the second drawn")
            << prizes +
                   QStringList{QStringLiteral("update tb_Name set PrizeID = 1 where Title = '甲'"),
                               QStringLiteral("update tb_Name set PrizeID = 2 where Title in ('乙', '丙')")}
            << QStringLiteral("已保存 3 名中奖者，下一个：二等奖 第2轮") << QStringLiteral("发现问题");
        QTest::newRow("every prize drawn")
            << QStringList{prizeInsert(QStringLiteral("一等奖"), 1, 1, 1), nameInsert(QStringLiteral("甲")),
                           QStringLiteral("update tb_Name set PrizeID = 1")}
            << QStringLiteral("已保存 1 名中奖者，所有奖项已抽完") << QStringLiteral("发现问题");
    }
    void aRestartSaysWhereTheDrawStands() {
        QFETCH(QStringList, setup);
        QFETCH(QString, line);
        QFETCH(QString, check);
        m_folder->exec(setup);
        TDrawModel draw;
        draw.ShowWhereTheDrawStands();
        QCOMPARE(draw.prizeLine(), line);
        QCOMPARE(draw.DrawState(), TDrawState::Idle); // nothing loaded: space starts as always
        QVERIFY(
            RecordCheckText(DataFilePath(QStringLiteral("Data/Data.dll"))).contains(check)); // after a crash
    }

    // What a view is told to do where the model cannot go on by itself.
    void outcomes_data() {
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<TDrawOutcome>("load");
        QTest::addColumn<TDrawOutcome>("press");
        QTest::newRow("no prize set up")
            << QStringList{} << TDrawOutcome::NothingSetUp << TDrawOutcome::NothingSetUp;
        QTest::newRow("nobody to draw from") << QStringList{prizeInsert(QStringLiteral("一等奖"), 1, 1, 1)}
                                             << TDrawOutcome::Done << TDrawOutcome::NoCandidates;
        QTest::newRow("every place filled")
            << QStringList{prizeInsert(QStringLiteral("一等奖"), 1, 1, 1), nameInsert(QStringLiteral("甲")),
                           QStringLiteral("update tb_Name set PrizeID = 1")}
            << TDrawOutcome::AskBoardFinished << TDrawOutcome::AskBoardFinished;
    }
    void outcomes() {
        QFETCH(QStringList, setup);
        QFETCH(TDrawOutcome, load);
        QFETCH(TDrawOutcome, press);
        m_folder->exec(setup);
        TDrawModel draw;
        QCOMPARE(draw.LoadCurrentPrize(), load);
        QCOMPARE(draw.SpacePress(), press);
        QVERIFY(draw.DrawState() != TDrawState::Rolling);
    }

    // The board is refused while names roll, and asked for again once they are stored.
    void boardRefusedWhileRolling() {
        m_folder->exec({prizeInsert(QStringLiteral("一等奖"), 2, 1, 1), nameInsert(QStringLiteral("甲")),
                        nameInsert(QStringLiteral("乙"))});
        TDrawModel draw;
        draw.LoadCurrentPrize();
        draw.SpacePress();
        QCOMPARE(draw.RequestResults(), TDrawOutcome::Refused);
        QVERIFY(!draw.CanMarkAbsent());
        QCOMPARE(draw.DrawState(), TDrawState::Rolling);
        draw.SpacePress();
        QVERIFY(draw.CanMarkAbsent());
        QCOMPARE(draw.RequestResults(), TDrawOutcome::Done);
        QCOMPARE(draw.DrawState(), TDrawState::ShowingResults);
        draw.ReturnToDraw(); // the next round stands ready: the next press starts it
        QCOMPARE(draw.DrawState(), TDrawState::Ready);
        QCOMPARE(draw.currentPrize().RoundNumber, 2);
        QCOMPARE(draw.SpacePress(), TDrawOutcome::Done);
        QCOMPARE(draw.DrawState(), TDrawState::Rolling);
    }

    // A prize added while the board of a finished draw stands is drawn at the next press: space
    // leaves the board for it instead of asking about the board again.
    void aPrizeAddedUnderTheFinalBoardIsDrawnNext() {
        m_folder->exec({prizeInsert(QStringLiteral("一等奖"), 1, 1, 1), nameInsert(QStringLiteral("甲")),
                        nameInsert(QStringLiteral("乙"))});
        TDrawModel draw;
        draw.LoadCurrentPrize();
        draw.SpacePress();
        draw.SpacePress();
        QCOMPARE(draw.DrawState(), TDrawState::Finished);
        draw.EnterResults();
        QCOMPARE(draw.SpacePress(), TDrawOutcome::AskBoardAgain); // nothing left: the board again?
        m_folder->exec({prizeInsert(QStringLiteral("加奖"), 1, 1, 2)});
        draw.PrizesChanged();
        QCOMPARE(draw.SpacePress(), TDrawOutcome::Done);
        QCOMPARE(draw.DrawState(), TDrawState::Ready);
        QCOMPARE(draw.currentPrize().Title, QStringLiteral("加奖"));
        draw.SpacePress();
        QCOMPARE(draw.DrawState(), TDrawState::Rolling);
    }

    // The pool is read once and kept: a stop press takes its winners out, and the record holds the
    // fingerprint of the pool the names were drawn from. Anything written elsewhere, or a change
    // of the repeat rule, has it read again.
    void thePoolIsKeptBetweenPresses() {
        QStringList setup = {prizeInsert(QStringLiteral("一等奖"), 6, 2, 1)};
        for (int i = 1; i <= 6; ++i)
            setup << nameInsert(QStringLiteral("员工%1").arg(i));
        m_folder->exec(setup);
        TDrawModel draw;
        draw.LoadCurrentPrize();
        draw.SpacePress();
        QVERIFY(draw.poolKept());
        TPoolFingerprint expected;
        for (const QString& title : draw.candidatePool())
            expected.Add(title);
        const QStringList first = draw.shownNames();
        draw.SpacePress(); // stored
        const auto record = ReadDrawRecord(QStringLiteral("Data/Data.dll"));
        QCOMPARE(record.back().event.poolHash, expected.Text());
        QCOMPARE(record.back().event.poolSize, qint64(6));

        draw.SpacePress(); // the next start press, from the kept pool
        QVERIFY(draw.poolKept());
        QCOMPARE(draw.candidatePool().size(), 4);
        for (const QString& winner : first)
            QVERIFY(!draw.candidatePool().contains(winner));
        TPoolFingerprint left;
        for (const QString& title : draw.candidatePool())
            left.Add(title);
        draw.SpacePress();
        QCOMPARE(ReadDrawRecord(QStringLiteral("Data/Data.dll")).back().event.poolHash, left.Text());

        m_folder->exec({nameInsert(QStringLiteral("新来的"))}); // written by another connection
        draw.SpacePress();
        QCOMPARE(draw.candidatePool().size(), 3);
        QVERIFY(draw.candidatePool().contains(QStringLiteral("新来的")));
        draw.SpacePress();

        draw.setRepeatRule(false); // winners may win again: all seven are drawn from
        draw.BuildCandidatePool();
        QCOMPARE(draw.candidatePool().size(), 7);
    }

    // The pool is read ahead while the prize is shown; the start press takes what was read only
    // when nothing was written meanwhile.
    void aPoolReadAheadIsTakenOnlyWhileTrue_data() {
        QTest::addColumn<bool>("writtenMeanwhile");
        QTest::newRow("nothing written") << false;
        QTest::newRow("a participant added meanwhile") << true;
    }
    void aPoolReadAheadIsTakenOnlyWhileTrue() {
        QFETCH(bool, writtenMeanwhile);
        m_folder->exec({prizeInsert(QStringLiteral("一等奖"), 5, 5, 1), nameInsert(QStringLiteral("甲")),
                        nameInsert(QStringLiteral("乙"))});
        TDrawModel draw;
        draw.LoadCurrentPrize(); // the read begins
        if (writtenMeanwhile)
            m_folder->exec({nameInsert(QStringLiteral("丙"))});
        draw.SpacePress();
        QStringList pool = draw.candidatePool();
        pool.sort();
        QStringList expected = {QStringLiteral("乙"), QStringLiteral("甲")};
        if (writtenMeanwhile)
            expected.prepend(QStringLiteral("丙"));
        expected.sort();
        QCOMPARE(pool, expected);
    }
};

LUCKY_TEST_MAIN(TestDrawModel)
#include "tst_drawmodel.moc"
