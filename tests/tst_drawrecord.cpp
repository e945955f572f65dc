// Absent winners redrawn, and the chained record of every draw with its check.
#include "TestSupport.h"

#include "AppPaths.h"
#include "AppWindows.h"
#include "DrawRecord.h"
#include "DrawResults.h"
#include "LuckyHelper.h"
#include "Spreadsheet.h"
#include "SqliteHelper.h"
#include "StageSphere.h"
#include "TStageLabel.h"
#include "uVirtualTreeHelper.h"
#include "ufrmDrawRecord.h"
#include "ufrmMain.h"

#include <QAction>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <set>

namespace {
// One relative path serves both uses: DataFilePath resolves it to open the file directly, and
// LatestRecordHead and LatestRecordHash read the record's head from it. Tests that compare the
// board or report with the head therefore read the same file the program wrote.
const QString kDb = QStringLiteral("Data/Data.dll");

// The main window is looked up again on every call. After DestroyAppWindows and a new
// ShowStageForTest, each helper reaches the current window instead of a pointer kept from before.
TFrmMain* stage() {
    return AppWindows().FrmMain;
}
// Each Space key on the stage is one step of the draw. In the tests, one press readies the next
// prize, and the next two start the roll and stop it, which stores the press.
void press() {
    QTest::keyClick(stage(), Qt::Key_Space);
}
// Results come back as strings, one per row, so counts are compared as text such as "0".
QStringList column(const QString& sql) {
    return QueryColumn(sql);
}
QStringList winnersOf(int prize) {
    // Ordered by Title, so the result can be compared with a sorted list of announced names no
    // matter in what order the draw produced them.
    return column(QStringLiteral("select Title from tb_Name where PrizeID = %1 order by Title").arg(prize));
}
// The statements are returned, not run; m_folder->exec runs them. Prize 1 has 3 places taken 3 at
// a time, and prize 2 has 4 taken 4 at a time. setup(8) yields 2 + 1 + 8 + 1 = 12 statements.
// Because the names sit between begin and commit, mid(2) drops only the two prizes.
QStringList setup(int names) {
    QStringList s = {QStringLiteral("insert into tb_Prize(id, Title, AllNum, PerNum, PrizeTitle, PicName, "
                                    "Sort) values(1, '一等奖', 3, 3, '', '', 1)"),
                     QStringLiteral("insert into tb_Prize(id, Title, AllNum, PerNum, PrizeTitle, PicName, "
                                    "Sort) values(2, '二等奖', 4, 4, '', '', 2)"),
                     QStringLiteral("begin")};
    // Counting from 1 gives names 员工1 to 员工N, which the tests also use literally, such as 员工8 or
    // 员工1.
    for (int i = 1; i <= names; ++i)
        s << QStringLiteral("insert into tb_Name(Title) values('员工%1')").arg(i);
    s << QStringLiteral("commit");
    return s;
}
// The whole Data folder is checked, as the command line does. The tests treat a result of 0 as a
// record that holds and 1 as a problem found, and the report text explains either outcome.
QString verify(int* result) {
    QString report;
    *result = RunVerifyRecord(DataFilePath(QStringLiteral("Data")), &report);
    return report;
}
} // namespace

// Each slot builds its data through m_folder before showing the stage. Every modal box a step
// opens must be answered with answerNext before the action that opens it is triggered. Several
// answers queued in a row are consumed in the order the boxes appear.
class TestDrawRecord : public TWindowTest {
    Q_OBJECT

    void drawRound() {
        press();
        press();
    }

private Q_SLOTS:

    // With 8 names, 一等奖's first round fills all 3 places. Marking one winner absent frees one
    // place, so the prize comes back for a second round of one.
    void anAbsentWinnerIsRedrawnAndStaysOut() {
        m_folder->exec(setup(8));
        ShowStageForTest();
        press(); // 一等奖, 3 at once
        drawRound();
        const QStringList first = winnersOf(1);
        QCOMPARE(first.size(), 3);
        // winnersOf sorts by Title, so this is the alphabetically first of the three winners.
        const QString absent = first.constFirst();
        // The dialog's answer names the absent winners and the reason as key=value pairs separated
        // by ';'.
        answerNext(ModalHook::Kind::Dialog, true, QStringLiteral("names=%1;reason=不在现场").arg(absent));
        stage()->findChild<QAction*>(QStringLiteral("NAbsent"))->trigger();
        // The absent winner loses the prize, so 3 winners become 2.
        QCOMPARE(winnersOf(1).size(), 2);
        QCOMPARE(AppWindows().Draw->currentPrize().Title, QStringLiteral("一等奖"));
        QCOMPARE(AppWindows().Draw->currentPrize().PressCount, 1); // exactly the missing place
        // A round of its own, and the absent one is no longer among those just drawn.
        QCOMPARE(AppWindows().Draw->currentPrize().RoundNumber, 2);
        QVERIFY(AppWindows().Draw->currentPrize().Redraw);
        QVERIFY2(
            AppWindows().Draw->prizeLine().startsWith(QStringLiteral("准备抽取 一等奖，补抽 1 名（第2轮，")),
            qPrintable(AppWindows().Draw->prizeLine()));
        // The stage's stored press is trimmed to those still winning, so the redraw starts from
        // the two who remain.
        QCOMPARE(AppWindows().Draw->lastStoredPress().names.size(), 2);
        QVERIFY(!AppWindows().Draw->lastStoredPress().names.contains(absent));
        // The redraw round fills the single freed place.
        drawRound();
        // Each draw row keeps its round and a detail text. The redraw's detail carries the redraw
        // marker ahead of the repeat rule that was in force.
        QCOMPARE(
            column(QStringLiteral("select Round || ' ' || Detail from tb_DrawRecord where Kind = 'draw'")),
            QStringList({"1 不允许重复中奖", "2 补抽；不允许重复中奖"}));
        QCOMPARE(AppWindows().Draw->lastStoredPress().round, 2);
        const QStringList after = winnersOf(1);
        QCOMPARE(after.size(), 3);
        QVERIFY(!after.contains(absent));
        // Checked on the first round's list, so the three original winners were three different
        // people.
        QCOMPARE(static_cast<int>((std::set<QString>(first.begin(), first.end()).size())), 3);
        // The next prize takes everybody left, and the absent one is not among them.
        QCOMPARE(AppWindows().Draw->currentPrize().Title, QStringLiteral("二等奖"));
        press();
        // The absent person stays out of every later pool, not only out of the prize they missed.
        QVERIFY(!AppWindows().Draw->candidatePool().contains(absent));
        QCOMPARE(AppWindows().Draw->candidatePool().size(), 4);
        press();
        QCOMPARE(winnersOf(2).size(), 4);
        QVERIFY(!winnersOf(2).contains(absent));
        // Both in the record, and the record holds.
        const auto kinds = column(QStringLiteral("select Kind from tb_DrawRecord order by id"));
        QCOMPARE(kinds, QStringList({"draw", "absent", "draw", "draw"}));
        int result = -1;
        const QString report = verify(&result);
        QCOMPARE(result, 0);
        // The report names the latest fingerprint, the head of the chain.
        QVERIFY2(report.contains(QStringLiteral("最新指纹：")), qPrintable(report));
        // The absent one is in the winners export, a row of the same table with columns of its
        // own, and never on the board.
        answerNext(ModalHook::Kind::SaveFile, true, m_folder->path(QStringLiteral("中奖名单.txt")));
        stage()->findChild<QAction*>(QStringLiteral("NExportLucky"))->trigger();
        // The text is written in the system's ANSI code page with CRLF line ends, so it is decoded
        // and split the same way.
        const QStringList lines =
            DecodeText(ReadFile(m_folder->path(QStringLiteral("中奖名单.txt"))), SystemAnsiCharset())
                .split(QStringLiteral("\r\n"));
        const QStringList winners =
            column(QStringLiteral("select Title from tb_Name where PrizeID is not null"));
        // There are 3 winners of 一等奖 and 4 of 二等奖, so 7 winners. That gives 1 + 7 + 1 + 1 = 10
        // pieces, the last being empty after the final CRLF.
        QCOMPARE(lines.size(),
                 1 + winners.size() + 1 + 1); // header, winners, the absent, the last line's end
        QCOMPARE(lines.constFirst(),
                 QStringLiteral("序号\t抽奖显示内容(不能重复)\t中奖奖项\t缺席未领奖\t缺席原因\t"));
        QStringList exported;
        for (int i = 1; i <= winners.size(); ++i) {
            const QStringList fields = lines[i].split(u'\t');
            // Each line ends in a tab, so a winner row splits into 6 fields: its running number,
            // name, prize, two empty absence columns and an empty field after the last tab.
            QCOMPARE(fields, QStringList({QString::number(i), fields[1], fields[2], "", "", ""}));
            exported << fields[1];
        }
        // Compared as sets, so the order of the export's rows is not fixed by this check.
        QCOMPARE(std::set<QString>(exported.begin(), exported.end()),
                 std::set<QString>(winners.begin(), winners.end()));
        // The absence row leaves the number and name columns empty and fills the prize, the absent
        // name and the reason.
        QCOMPARE(lines[winners.size() + 1], QStringLiteral("\t\t一等奖\t%1\t不在现场\t").arg(absent));
        QCOMPARE(lines.constLast(), QString());
        // The workbook the same way.
        answerNext(ModalHook::Kind::SaveFile, true, m_folder->path(QStringLiteral("中奖名单.xlsx")));
        stage()->findChild<QAction*>(QStringLiteral("NExportLucky"))->trigger();
        const TTableRows book = ReadTableFile(m_folder->path(QStringLiteral("中奖名单.xlsx")));
        // The workbook has no trailing empty line: a header, 7 winners and 1 absence make 9 rows.
        QCOMPARE(static_cast<qsizetype>(book.size()), 1 + winners.size() + 1);
        QCOMPARE(book.front(), QStringList({"奖项", "奖品", "中奖人", "缺席未领奖", "缺席原因"}));
        // The first data row belongs to 一等奖 and holds the first of its winners in sorted order.
        // The prize column stays empty because setup gives no PrizeTitle.
        QCOMPARE(book[1].mid(0, 3), QStringList({"一等奖", "", after.constFirst()}));
        QCOMPARE(book.back(), QStringList({"一等奖", "", "", absent, "不在现场"}));
        // The press after the last prize asks a question before showing the results board.
        answerNext(ModalHook::Kind::Question, true);
        press();
        const QString board = Child<TStageLabel>(stage(), "lblLucky")->text();
        // A board line ends in CR, so the name followed by CR would be the absent one standing as
        // a line of their own.
        QVERIFY(!board.contains(absent + u'\r'));
        // The board ends with the record's row count and the first 16 characters of the latest
        // hash, so a reader can compare it with the check's report.
        QVERIFY(board.contains(QStringLiteral("抽奖记录：共 %1 行，最新指纹 %2")
                                   .arg(LatestRecordHead(kDb).rows)
                                   .arg(LatestRecordHash(kDb).left(16))));
        // Starting again brings the absent back.
        answerNext(ModalHook::Kind::Question, true);
        answerNext(ModalHook::Kind::Info);
        stage()->findChild<QAction*>(QStringLiteral("NPrizeAgain"))->trigger();
        QVERIFY(AppWindows().Draw->lastStoredPress().names.isEmpty()); // nobody is a winner now
        press();
        QVERIFY(AppWindows().Draw->candidatePool().contains(absent));
        // With the absences cleared, the prize is back to an ordinary first round.
        QCOMPARE(AppWindows().Draw->currentPrize().RoundNumber, 1);
        QVERIFY(!AppWindows().Draw->currentPrize().Redraw);
        // The record outlives the new start and still checks out.
        QCOMPARE(verify(&result).isEmpty(), false);
        QCOMPARE(result, 0);
    }

    // A disk that refuses the absence: the box says so in the operator's words first, and the
    // winners, the absences and the record are as they were.
    void anAbsenceTheDiskRefusesChangesNothing() {
        // After one round, 一等奖's three places are full and 二等奖 is next.
        m_folder->exec(setup(8));
        ShowStageForTest();
        press();
        drawRound();
        // Each name paired with its prize id, or with nothing, is the snapshot compared
        // afterwards.
        const QStringList before = column(
            QStringLiteral("select n.Title || '/' || ifnull(n.PrizeID, '') from tb_Name n order by n.id"));
        const QStringList record = column(QStringLiteral("select Hash from tb_DrawRecord order by id"));
        // The trigger makes every insert into tb_Absent fail with the engine's disk-full text, as
        // a full disk would.
        m_folder->exec({QStringLiteral("create trigger full before insert on tb_Absent begin "
                                       "select raise(abort, 'database or disk is full'); end")});
        answerNext(ModalHook::Kind::Dialog, true,
                   QStringLiteral("names=%1;reason=不在现场").arg(winnersOf(1).constFirst()));
        // The failure is reported in an error box, which is answered here.
        answerNext(ModalHook::Kind::Error);
        stage()->findChild<QAction*>(QStringLiteral("NAbsent"))->trigger();
        // The last box shown is the one the failed absence produced.
        const QString told = ModalHook::shown().constLast().text;
        QVERIFY2(told.startsWith(QStringLiteral("磁盘已满，这次的修改没有保存。")), qPrintable(told));
        QVERIFY(told.contains(QStringLiteral("没有标记任何缺席者")));
        QVERIFY(told.contains(QStringLiteral("database or disk is full"))); // the engine's text follows
        QCOMPARE(column(QStringLiteral(
                     "select n.Title || '/' || ifnull(n.PrizeID, '') from tb_Name n order by n.id")),
                 before);
        QCOMPARE(column(QStringLiteral("select count(*) from tb_Absent")), QStringList{"0"});
        QCOMPARE(column(QStringLiteral("select Hash from tb_DrawRecord order by id")), record);
        // Nothing was freed, so 一等奖 keeps its three winners and the draw still points at 二等奖.
        QCOMPARE(AppWindows().Draw->currentPrize().Title, QStringLiteral("二等奖")); // no place was freed
    }

    // Left open beside the draw, the record window shows each press as it is stored, and each
    // row written elsewhere (here: the absent window's).
    void theOpenRecordWindowFollowsTheDraw() {
        m_folder->exec(setup(8));
        ShowStageForTest();
        // The record window is opened before any press and stays open while the draw goes on.
        stage()->findChild<QAction*>(QStringLiteral("NDrawRecord"))->trigger();
        TVirtualTreeAdapter& grid = AppWindows().frmDrawRecord->grid();
        QCOMPARE(grid.RowCount(), 0);
        press();
        drawRound();
        // QTRY_COMPARE polls until the window has caught up, so a refresh that arrives through the
        // event loop still passes.
        QTRY_COMPARE(grid.RowCount(), 1);
        answerNext(ModalHook::Kind::Dialog, true,
                   QStringLiteral("names=%1;reason=不在现场").arg(winnersOf(1).constFirst()));
        stage()->findChild<QAction*>(QStringLiteral("NAbsent"))->trigger();
        // The absence is written by another window, and the record window still shows it as a
        // second row.
        QTRY_COMPARE(grid.RowCount(), 2);
    }

    // Each tamper is a ';'-separated list of SQL statements and two tokens. <flip> corrupts one
    // byte of the file, and <start> prepares the store as a fresh program start would. The problem
    // column is text that must appear in the report.
    void aChangedWinnerOrRecordRowIsCaught_data() {
        QTest::addColumn<QString>("tamper");
        QTest::addColumn<QString>("problem");
        QTest::newRow("a winner's prize")
            << "update tb_Name set PrizeID = 2 where id = (select min(id) from tb_Name where PrizeID = 1)"
            << "中奖记录与抽奖记录不符";
        QTest::newRow("a row's names") << "update tb_DrawRecord set Names = '[\"冒名顶替\"]' where id = 1"
                                       << "第 1 行的内容";
        QTest::newRow("a row removed") << "delete from tb_DrawRecord where id = 1"
                                       << "第 2 行记下的上一行指纹";
        QTest::newRow("a byte flipped in an index page") << "<flip>"
                                                         << "数据文件已损坏";
        QTest::newRow("the record dropped") << "drop table tb_DrawRecord"
                                            << "没有抽奖记录";
        QTest::newRow("the record dropped, a winner forged, a new start")
            << "drop table tb_DrawRecord;update tb_Name set PrizeID = 2 where Title = '员工8';<start>"
            << "无法证明这些中奖者";
    }
    // A readying press and two rounds store 一等奖's 3 and 二等奖's 4 winners. The check passes on that
    // before anything is changed.
    void aChangedWinnerOrRecordRowIsCaught() {
        QFETCH(QString, tamper);
        QFETCH(QString, problem);
        m_folder->exec(setup(8));
        ShowStageForTest();
        press();
        drawRound();
        drawRound();
        int result = -1;
        verify(&result);
        QCOMPARE(result, 0);
        // The windows are destroyed first, so the tampering happens with no stage open on the
        // file.
        DestroyAppWindows();
        // Steps run in order. The last data row drops the record, forges a winner and only then
        // starts again, so the fresh record comes after the forged winner.
        for (const QString& step : tamper.split(u';')) {
            if (step == u"<start>") {
                PrepareDataStore(); // the program started again: the record is made anew
            } else if (step == u"<flip>") {
                // The byte is taken from the index's root page, found in sqlite_master, so the
                // damage lands inside an index page and not in free space.
                const int page =
                    column(QStringLiteral("select rootpage from sqlite_master where name = 'ix_Name_Title'"))
                        .constFirst()
                        .toInt();
                const qint64 pageSize = column(QStringLiteral("PRAGMA page_size")).constFirst().toLongLong();
                QFile file(DataFilePath(kDb));
                QVERIFY(file.open(QIODevice::ReadWrite));
                // SQLite numbers pages from 1. For page 5 of 4096 bytes the byte sits at 4 × 4096
                // + 2048 = 18432, the middle of that page.
                const qint64 at = qint64(page - 1) * pageSize + pageSize / 2;
                // If the computed byte lies beyond the file, the test stops and shows the page and
                // size instead of seeking past the end.
                QVERIFY2(at < file.size(),
                         qPrintable(QStringLiteral("page %1 of %2 bytes").arg(page).arg(pageSize)));
                QVERIFY(file.seek(at));
                char byte = 0;
                QVERIFY(file.getChar(&byte));
                // Reading the byte moved the position one step on, so the write must seek back to
                // the same offset.
                QVERIFY(file.seek(at));
                // XOR with 0x20 changes exactly one bit of the byte.
                QVERIFY(file.putChar(static_cast<char>(byte ^ 0x20)));
            } else {
                m_folder->exec({step});
            }
        }
        const QString report = verify(&result);
        QCOMPARE(result, 1);
        QVERIFY2(report.contains(problem), qPrintable(report));
        // A row is pointed at only when there is one to point at.
        QVERIFY2(!report.contains(QStringLiteral("行：0")), qPrintable(report));
    }

    // After one round, the record holds one stored press and the winners match it.
    void theCommandLineNeedsNoDisplay() {
        m_folder->exec(setup(8));
        ShowStageForTest();
        press();
        drawRound();
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Without DISPLAY or QT_QPA_PLATFORM, the verify mode must finish without any display to
        // open a window on.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(LUCKY_PROGRAM),
                      {QStringLiteral("--verify-record"), m_folder->path(QStringLiteral("Data"))});
        // The check is given 30 seconds; on a timeout the test fails instead of waiting forever.
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitCode(), 0);
        // The command line prints the same latest hash that the record's head reads from the file.
        QVERIFY(QString::fromLocal8Bit(program.readAllStandardOutput()).contains(LatestRecordHash(kDb)));
        // One of prize 1's winners is unset outside the draw, so the winners no longer match the
        // record and the exit code turns to 1.
        m_folder->exec({QStringLiteral("update tb_Name set PrizeID = null where PrizeID = 1 and id = (select "
                                       "min(id) from tb_Name where PrizeID = 1)")});
        program.start(QStringLiteral(LUCKY_PROGRAM),
                      {QStringLiteral("--verify-record"), m_folder->path(QStringLiteral("Data"))});
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitCode(), 1);
    }

    void aKillDuringStopPressesLeavesWinnersAndRecordEqual() {
        // 20000 names and a prize of 100000 places taken 50 at a time. At 50 a press the list
        // allows 400 presses, far more than the run lets happen before the kill.
        QStringList names = {
            QStringLiteral("insert into tb_Prize(id, Title, AllNum, PerNum, PrizeTitle, PicName, Sort) "
                           "values(1, '纪念奖', 100000, 50, '', '', 1)"),
            QStringLiteral("begin")};
        for (int i = 0; i < 20000; ++i)
            names << QStringLiteral("insert into tb_Name(Title) values('参选人%1')").arg(i);
        names << QStringLiteral("commit");
        m_folder->exec(names);
        QProcess worker;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The worker runs the real stage with the offscreen platform, so it needs no display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        worker.setProcessEnvironment(env);
        // The worker prints the number of stored presses, one per line.
        worker.start(QStringLiteral(LUCKY_BULK_WORKER), {m_folder->root(), QStringLiteral("draw")});
        QVERIFY(worker.waitForStarted());
        int reported = 0;
        // Lines are read until some number reaches 20. A silence of 20 seconds ends the wait, and
        // the check below then fails.
        while (reported < 20 && worker.waitForReadyRead(20000))
            while (worker.canReadLine())
                reported = std::max(reported, worker.readLine().trimmed().toInt());
        QVERIFY(reported >= 20);
        // The short wait lets the kill land during a later press rather than just after a reported
        // one.
        QTest::qWait(37); // somewhere inside a later press
        worker.kill();
        worker.waitForFinished();
        // The file must still be whole after the kill.
        QCOMPARE(QueryColumn(QStringLiteral("pragma integrity_check")), QStringList{QStringLiteral("ok")});
        int result = -1;
        const QString report = verify(&result);
        QVERIFY2(result == 0, qPrintable(report));
        const int presses =
            QueryColumn(QStringLiteral("select count(*) from tb_DrawRecord where Kind = 'draw'"))
                .constFirst()
                .toInt();
        // Presses reported were stored, and a press in flight may have been stored too, so there
        // can be more rows but not fewer.
        QVERIFY(presses >= reported);
        // Every stored press holds exactly 50 winners. With 21 draw rows there must be 1050
        // winners, so a press is stored whole or not at all.
        QCOMPARE(QueryColumn(QStringLiteral("select count(*) from tb_Name where PrizeID = 1"))
                     .constFirst()
                     .toInt(),
                 presses * 50);
    }

    // What the check cannot see, the head shown at the end can: the last press deleted with its
    // winners, or a press's winners replaced and the chain computed again.
    void aRewriteLeavesTheCheckIntactButNotTheHead_data() {
        // When recompute is false, the last press and its winners are removed. When true, new
        // winners are also set and a new row is chained after them through the program's own
        // append.
        QTest::addColumn<bool>("recompute");
        QTest::newRow("the last press deleted with its winners") << false;
        QTest::newRow("the last press's winners replaced, the chain computed again") << true;
    }
    void aRewriteLeavesTheCheckIntactButNotTheHead() {
        QFETCH(bool, recompute);
        m_folder->exec(setup(8));
        ShowStageForTest();
        // The readying press and two rounds leave two draw rows, 一等奖's and then 二等奖's, as the last
        // one.
        press();
        drawRound();
        drawRound();
        // The results board shows the record's head, kept here to compare with the head after the
        // rewrite.
        const QString board = ResultsBoardText(QStringLiteral("年会"));
        const QString head = RecordHeadText(LatestRecordHead(kDb));
        QVERIFY(board.contains(head));
        DestroyAppWindows();
        // The last row is 二等奖's press, and its winners are those with PrizeID 2.
        const QString last = column(QStringLiteral("select max(id) from tb_DrawRecord")).constFirst();
        // Removing the tail row leaves every earlier link intact, since no later row points at it.
        m_folder->exec({QStringLiteral("update tb_Name set PrizeID = null where PrizeID = 2"),
                        QStringLiteral("delete from tb_DrawRecord where id = ") + last});
        if (recompute) {
            // After the rewrite, 8 minus 3 winners leave 5 names without a prize, and 4 of them
            // become 二等奖's forged winners.
            m_folder->exec({QStringLiteral("update tb_Name set PrizeID = 2 where Title in "
                                           "(select Title from tb_Name where PrizeID is null limit 4)")});
            TSQLiteDatabase db(DataFilePath(kDb), DatabaseKey());
            TDrawEvent forged;
            forged.kind = QStringLiteral("draw");
            forged.prizeId = 2;
            forged.names = column(QStringLiteral("select Title from tb_Name where PrizeID = 2"));
            // AppendDrawEvent links the forged row to the current last row, so the chain is whole
            // again.
            AppendDrawEvent(db, forged);
        }
        int result = -1;
        const QString report = verify(&result);
        // A whole chain with matching winners passes. The report still has to say what it cannot
        // prove.
        QCOMPARE(result, 0); // the chain is unbroken: the check says what it cannot prove
        QVERIFY2(report.contains(QStringLiteral("不能证明")), qPrintable(report));
        const QString now = RecordHeadText(LatestRecordHead(kDb));
        // The head differs from the one shown on the board, which is how the rewrite shows.
        QVERIFY(now != head);
        QVERIFY2(report.contains(LatestRecordHash(kDb)), qPrintable(report));
    }

    // Participants deleted, cleared or added while the names roll, by this program's list or by
    // another program: the stop press shows exactly whom it stores, and the record says the same.
    void aListChangedMidRollShowsWhatIsStored_data() {
        // The rows cover 2 effects, 2 ways of changing the list and 4 changes, 16 in all.
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("elsewhere");
        QTest::addColumn<QString>("effect");
        for (const char* effect : {"classic", "sphere"})
            for (const bool elsewhere : {false, true})
                for (const char* change : {"delete one", "delete five", "clear all", "add three"})
                    QTest::addRow("%s, %s, %s", change, elsewhere ? "another program" : "the list", effect)
                        << QString::fromLatin1(change) << elsewhere << QString::fromLatin1(effect);
    }
    void aListChangedMidRollShowsWhatIsStored() {
        QFETCH(QString, change);
        QFETCH(bool, elsewhere);
        QFETCH(QString, effect);
        // A single prize of 10 places taken 10 at a time, for 12 names, so a press shows 10 of the
        // 12.
        m_folder->exec({QStringLiteral("insert into tb_Prize(id, Title, AllNum, PerNum, PrizeTitle, PicName, "
                                       "Sort) values(1, '一等奖', 10, 10, '', '', 1)")});
        // mid(2) drops setup's two prizes and keeps its begin, names and commit.
        m_folder->exec(setup(12).mid(2));
        // The written config picks the stage effect, classic or sphere.
        WriteConfig({QStringLiteral("StageEffect=") + effect});
        ShowStageForTest();
        press();
        press(); // rolling: 10 of 12 on the stage
        TDrawModel& draw = *AppWindows().Draw;
        QTRY_COMPARE(draw.shownNames().size(), 10);
        const QStringList shown = draw.shownNames();
        // Looks up a name's id, taking the first match, for the program's own DeleteName.
        const auto idOf = [](const QString& name) {
            return QueryColumn(QStringLiteral("select id from tb_Name where Title = '%1'").arg(name))
                .constFirst();
        };
        QStringList gone;
        QStringList added;
        // Deleted names are taken from those on the stage, while clear all takes every name in the
        // table.
        if (change == u"delete one")
            gone = shown.mid(0, 1);
        else if (change == u"delete five")
            gone = shown.mid(0, 5);
        else if (change == u"clear all")
            gone = column(QStringLiteral("select Title from tb_Name"));
        else
            added = {QStringLiteral("新来的1"), QStringLiteral("新来的2"), QStringLiteral("新来的3")};
        // The other-program case writes straight to the table. The list case goes through the
        // program's own functions, DeleteAllNames, DeleteName and InsertName.
        if (elsewhere) {
            QStringList sql;
            for (const QString& name : std::as_const(gone))
                sql << QStringLiteral("delete from tb_Name where Title = '%1'").arg(name);
            for (const QString& name : std::as_const(added))
                sql << QStringLiteral("insert into tb_Name(Title) values('%1')").arg(name);
            m_folder->exec(sql);
        } else if (change == u"clear all") {
            QVERIFY(DeleteAllNames());
        } else {
            for (const QString& name : std::as_const(gone))
                QVERIFY(DeleteName(idOf(name)));
            for (const QString& name : std::as_const(added))
                QVERIFY(InsertName(QuotedStr(name)));
        }
        // With the list empty there is no one to draw from.
        if (change == u"clear all") {
            // Nobody is left to win: the roll is called off with a word, nothing is stored.
            answerNext(ModalHook::Kind::Error);
            // The roll ends on its own, and QTRY_VERIFY waits for it without any further press.
            QTRY_VERIFY(draw.DrawState() != TDrawState::Rolling);
            QVERIFY2(ModalHook::shown().constLast().text.contains(QStringLiteral("被清空")),
                     qPrintable(ModalHook::shown().constLast().text));
            QVERIFY(draw.shownNames().isEmpty());
            QCOMPARE(column(QStringLiteral("select count(*) from tb_DrawRecord where Kind = 'draw'")),
                     QStringList{"0"});
        } else {
            // The names on the stage come from the list as it is now.
            const QStringList now = column(QStringLiteral("select Title from tb_Name"));
            // Both conditions must hold together: the pool matches the list as it is now, and no
            // name on the stage has been removed.
            QTRY_VERIFY(draw.candidatePool().size() == now.size() &&
                        std::all_of(draw.shownNames().cbegin(), draw.shownNames().cend(),
                                    [&](const QString& name) { return now.contains(name); }));
            if (effect == u"sphere") {
                // The sphere's cards are checked too, so no removed name is left on a card.
                const QStringList cards = stage()->sphere().cards().names();
                QVERIFY(!cards.isEmpty());
                for (const QString& name : cards)
                    QVERIFY2(now.contains(name), qPrintable(name));
            }
            // 12 minus 5 leaves 7, fewer than the 10 places of a press, so the press is announced
            // as 7.
            if (change == u"delete five") // seven left for a press of ten: the line says so
                QVERIFY2(draw.prizeLine().contains(QStringLiteral("本轮抽取 7 名（只剩 7 人可抽）")),
                         qPrintable(draw.prizeLine()));
            press();
            const QStringList announced = draw.lastStoredPress().names;
            // Deleting one leaves 11 and adding three makes 15, and both cases store 10. Deleting
            // five leaves 7 and stores 7.
            QCOMPARE(announced.size(), std::min<qsizetype>(10, now.size()));
            // The classic board lists the winners one per CRLF line, in the order they were
            // announced.
            if (effect == u"classic")
                QCOMPARE(Child<TStageLabel>(stage(), "lblLucky")
                             ->text()
                             .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts),
                         announced);
            // winnersOf sorts by Title, so the announced list is sorted before the two are
            // compared.
            QStringList sorted = announced;
            sorted.sort();
            QCOMPARE(winnersOf(1), sorted);
            // The record stores the names as a JSON array in announced order, which must equal
            // what the stage showed.
            QCOMPARE(QJsonDocument::fromJson(
                         column(QStringLiteral("select Names from tb_DrawRecord order by id desc limit 1"))
                             .constFirst()
                             .toUtf8())
                         .toVariant()
                         .toStringList(),
                     announced);
            // PoolSize holds the size of the list at the stop press, 15 after adding three for
            // example.
            QCOMPARE(column(QStringLiteral("select PoolSize from tb_DrawRecord order by id desc limit 1")),
                     QStringList{QString::number(now.size())});
        }
        int result = -1;
        const QString report = verify(&result);
        QVERIFY2(result == 0, qPrintable(report));
    }

    // A winner on the stage deleted from the list: the press leaves the stage, as after absences,
    // and the others are still read out on the console.
    void aWinnerDeletedWhileStandingLeavesTheStage_data() {
        QTest::addColumn<QString>("effect");
        QTest::newRow("classic") << "classic";
        QTest::newRow("sphere") << "sphere";
    }
    void aWinnerDeletedWhileStandingLeavesTheStage() {
        QFETCH(QString, effect);
        // setup gives 一等奖 3 places, so a round leaves three winners standing on the stage.
        m_folder->exec(setup(12));
        WriteConfig({QStringLiteral("StageEffect=") + effect});
        ShowStageForTest();
        press();
        drawRound(); // 一等奖's three stand on the stage
        TDrawModel& draw = *AppWindows().Draw;
        const QStringList standing = draw.lastStoredPress().names;
        QCOMPARE(standing.size(), 3);
        const QString gone = standing.constFirst();
        QVERIFY(DeleteName(
            QueryColumn(QStringLiteral("select id from tb_Name where Title = '%1'").arg(gone)).constFirst()));
        // The deletion is made through the program's function, and the draw learns of it only from
        // this call.
        draw.PrizesChanged(); // as the list window tells the draw
        const QString onStage = Child<TStageLabel>(stage(), "lblLucky")->text();
        QVERIFY2(!onStage.contains(gone), qPrintable(onStage));
        // The stored press keeps the other two winners, in their order.
        QCOMPARE(draw.lastStoredPress().names, standing.mid(1));
        QCOMPARE(draw.currentPrize().Title, QStringLiteral("一等奖")); // its place is open again
        // One place is open again, so a redraw round of its own follows.
        QCOMPARE(draw.currentPrize().RoundNumber, 2);
        QVERIFY(draw.currentPrize().Redraw);
        // Every winner of it deleted, none absent: the prize starts again from its first round.
        for (const QString& name : standing.mid(1))
            QVERIFY(
                DeleteName(QueryColumn(QStringLiteral("select id from tb_Name where Title = '%1'").arg(name))
                               .constFirst()));
        // With no winner left and none absent, there is nothing to redraw, and round 1 begins
        // again.
        draw.PrizesChanged();
        QCOMPARE(draw.currentPrize().RoundNumber, 1);
        QVERIFY(!draw.currentPrize().Redraw);
        int result = -1;
        const QString report = verify(&result);
        QVERIFY2(result == 0, qPrintable(report));
    }

    // A change that lands between the last tick and the stop press: the storing transaction finds
    // that a name on the stage may no longer win, stores nothing and says who.
    void aStopPressBeforeTheListIsReadAgainStoresNothing_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("recorded"); // whether the change itself leaves the record true
        // When recorded is false, the change itself makes a winner the record does not vouch for,
        // so the check must fail even though the press stored nothing.
        QTest::newRow("a name on the stage deleted") << "delete from tb_Name where Title = '%1'" << true;
        QTest::newRow("a name on the stage made a winner elsewhere")
            << "update tb_Name set PrizeID = 2 where Title = '%1'" << false;
        QTest::newRow("a name on the stage deleted and added again")
            << "delete from tb_Name where Title = '%1';insert into tb_Name(Title) values('%1')" << true;
    }
    void aStopPressBeforeTheListIsReadAgainStoresNothing() {
        QFETCH(QString, change);
        QFETCH(bool, recorded);
        // setup gives 一等奖 3 places, so three names roll on the stage.
        m_folder->exec(setup(12));
        ShowStageForTest();
        press();
        press();
        TDrawModel& draw = *AppWindows().Draw;
        QTRY_COMPARE(draw.shownNames().size(), 3);
        const QString name = draw.shownNames().constFirst();
        QStringList sql;
        for (const QString& step : change.split(u';'))
            sql << step.arg(name);
        m_folder->exec(sql);
        answerNext(ModalHook::Kind::Error);
        press(); // no event between: the roll has not seen the change
        const QString told = ModalHook::shown().constLast().text;
        // The box names the person in corner quotes and says that nothing was saved as a winner.
        QVERIFY2(told.contains(QStringLiteral("“%1”").arg(name)) &&
                     told.contains(QStringLiteral("没有保存为中奖者")),
                 qPrintable(told));
        // The refused press leaves no winner of 一等奖 and no draw row.
        QCOMPARE(winnersOf(1), QStringList());
        QCOMPARE(column(QStringLiteral("select count(*) from tb_DrawRecord where Kind = 'draw'")),
                 QStringList{"0"});
        int result = -1;
        const QString report = verify(&result);
        QVERIFY2(result == (recorded ? 0 : 1), qPrintable(report));
    }

    // Records that hold together as a chain but say what no press can do.
    void aRecordThatBreaksTheRulesIsNotIntact_data() {
        // rows holds one record row per line as kind|prize|detail|names, with the names separated
        // by commas. winners sets each Title=PrizeID pair. config is a line written to the config.
        // An empty problem matches any report, so the result alone decides.
        QTest::addColumn<QString>("rows"); // kind|prize|detail|names, one row a line
        QTest::addColumn<QString>("winners");
        QTest::addColumn<QString>("config");
        QTest::addColumn<QString>("problem"); // empty: intact
        QTest::newRow("one person winning twice under the one-win rule")
            << "draw|1|不允许重复中奖|员工1,员工2\ndraw|2|不允许重复中奖|员工1"
            << "员工1=2,员工2=1"
            << ""
            << "“员工1”在第 1 行已经中奖，不允许重复中奖时又一次中奖";
        // These rows carry no rule in their detail, so the check takes the rule from the config.
        QTest::newRow("twice, in rows from before the rule was written, with the rule set")
            << "draw|1||员工1\ndraw|2||员工1"
            << "员工1=2"
            << "NotAllowRepeat=1"
            << "不允许重复中奖时又一次中奖";
        QTest::newRow("twice, allowed when drawn") << "draw|1|允许重复中奖|员工1\ndraw|2|允许重复中奖|员工1"
                                                   << "员工1=2"
                                                   << ""
                                                   << "";
        // The absence row frees 员工1, so a second win after it keeps the one-win rule.
        QTest::newRow("twice, after an absence") << "draw|1|不允许重复中奖|员工1\nabsent|1||员工1\n"
                                                    "draw|2|不允许重复中奖|员工1"
                                                 << "员工1=2"
                                                 << ""
                                                 << "";
        // Prize 1 has 3 places, and two presses of two record 4 winners.
        QTest::newRow("more winners than places")
            << "draw|1|不允许重复中奖|员工1,员工2\ndraw|1|不允许重复中奖|员工3,员工4"
            << "员工1=1,员工2=1,员工3=1,员工4=1"
            << ""
            << "奖项“一等奖”记录的中奖者有 4 名，多于它的 3 个名额";
        // The raise to 5 comes after both presses, so they are still held to 3.
        QTest::newRow("more winners than places had before they were raised")
            << "draw|1|不允许重复中奖|员工1,员工2\ndraw|1|不允许重复中奖|员工3,员工4\nprize|1|名额/每次 3/3 "
               "-> 5/3|"
            << "员工1=1,员工2=1,员工3=1,员工4=1"
            << ""
            << "多于它的 3 个名额";
        // The raise comes between the presses, so the 4 winners fit the 5 places.
        QTest::newRow("places raised first")
            << "draw|1|不允许重复中奖|员工1,员工2\nprize|1|名额/每次 3/3 -> 5/3|\n"
               "draw|1|不允许重复中奖|员工3,员工4"
            << "员工1=1,员工2=1,员工3=1,员工4=1"
            << ""
            << "";
    }
    void aRecordThatBreaksTheRulesIsNotIntact() {
        QFETCH(QString, rows);
        QFETCH(QString, winners);
        QFETCH(QString, config);
        QFETCH(QString, problem);
        // The app is never shown; the record is written straight into the file.
        m_folder->exec(setup(8));
        if (!config.isEmpty())
            WriteConfig({config});
        {
            TSQLiteDatabase db(DataFilePath(kDb), DatabaseKey());
            // The record's tables are made before rows are appended to them.
            EnsureDrawRecord(db);
            for (const QString& line : rows.split(u'\n')) {
                const QStringList f = line.split(u'|');
                TDrawEvent event;
                event.kind = f[0];
                event.prizeId = f[1].toLongLong();
                // prizeTitle is filled in from the prize id, for the two prizes setup makes.
                event.prizeTitle = event.prizeId == 1 ? QStringLiteral("一等奖") : QStringLiteral("二等奖");
                event.detail = f[2];
                // Empty parts are skipped, so a prize row with no names gets an empty list.
                event.names = f[3].split(u',', Qt::SkipEmptyParts);
                AppendDrawEvent(db, event);
            }
            // Each pair is split at '='. The title goes into %1 and the prize id into %2, as arg
            // fills them in order.
            for (const QString& winner : winners.split(u','))
                db.RunSql(QStringLiteral("update tb_Name set PrizeID = %2 where Title = '%1'")
                              .arg(winner.section(u'=', 0, 0), winner.section(u'=', 1)));
        }
        // The block above has closed the database before the check opens the folder.
        int result = -1;
        const QString report = verify(&result);
        QCOMPARE(result, problem.isEmpty() ? 0 : 1);
        QVERIFY2(report.contains(problem), qPrintable(report));
    }

    void winnersOfAnOlderFileStartTheRecord() {
        // A file of a version before the record: winners, and no record's tables.
        m_folder->exec(
            setup(8) +
            QStringList{QStringLiteral("update tb_Name set PrizeID = 1 where Title in ('员工1', '员工2')"),
                        QStringLiteral("drop table tb_DrawRecord"), QStringLiteral("drop table tb_Absent")});
        {
            TSQLiteDatabase db(DataFilePath(kDb), DatabaseKey());
            // Making the record on such a file leaves a single start row and nothing for the
            // earlier winners.
            EnsureDrawRecord(db);
        }
        QCOMPARE(column(QStringLiteral("select Kind from tb_DrawRecord")),
                 QStringList{QStringLiteral("start")});
        // A record made after its winners cannot vouch for them, however whole its chain.
        int result = -1;
        const QString report = verify(&result);
        // Two winners stand before the start row, so a whole chain is still not enough and the
        // check fails, naming how many.
        QCOMPARE(result, 1);
        QVERIFY2(report.contains(QStringLiteral("已有 2 名中奖者")), qPrintable(report));
    }
};

LUCKY_TEST_MAIN(TestDrawRecord)
#include "tst_drawrecord.moc"
