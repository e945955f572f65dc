// The SQL helper layer: statement texts, quoting, queries, statements with their box, moves.
#include "TestSupport.h"

#include "AppPaths.h"
#include "SqliteHelper.h"
#include "SqliteWindowHelper.h"

#include <QComboBox>

namespace {
// Relative data-file name given to every query and statement here; the quoting test shows
// DataFilePath resolving the backslash form of the same name under ProgramFolder().
const QString kDb = QStringLiteral("Data/Data.dll");

// Sort values by prize title, in id order.
QStringList sorts() {
    // Lists each prize as "Title=Sort", such as "P2=3", ordered by id so that the moves can be
    // compared row by row.
    QStringList out;
    const auto rows = RunQuery(QStringLiteral("select Title, Sort from tb_Prize order by id"), kDb);
    // The cursor is advanced by hand and read until AtEnd, so an empty table yields an empty list.
    for (; !rows->AtEnd(); rows->Advance())
        out << rows->FieldValByNameAsString(QStringLiteral("Title")) + u'=' +
                   rows->FieldValByNameAsString(QStringLiteral("Sort"));
    return out;
}

// Inserts one prize per sort value, titled P1, P2 and so on in list order; for example {3, 7, 2}
// gives P1=3, P2=7 and P3=2, all in one exec call.
void addPrizes(const TestDataFolder& folder, const QList<int>& sortValues) {
    QStringList statements;
    int n = 0;
    for (int s : sortValues)
        statements << QStringLiteral("insert into tb_Prize(Title, AllNum, PerNum, PrizeTitle, PicName, Sort) "
                                     "values('P%1', 1, 1, '', '', %2)")
                          .arg(++n)
                          .arg(s);
    folder.exec(statements);
}
} // namespace

class TestSqlHelper : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls cleanup after each test function and each data row, so the box check runs once
    // per case.
    void cleanup() { VERIFY_BOXES_ANSWERED(); }

    void linesAndQuoting() {
        // Every line, empty or not, gets "\r\n" appended and keeps its spaces; no lines give an
        // empty string.
        QCOMPARE(JoinSqlLines({QStringLiteral(" select * "), QStringLiteral(" from tb_Name ")}),
                 QStringLiteral(" select * \r\n from tb_Name \r\n"));
        QCOMPARE(JoinSqlLines({}), QString());
        // Each apostrophe is doubled and the result is wrapped in quotes, so the two-apostrophe
        // input becomes four inside plus two around, six in all.
        QCOMPARE(QuotedStr(QStringLiteral("O'Brien")), QStringLiteral("'O''Brien'"));
        QCOMPARE(QuotedStr(QString()), QStringLiteral("''"));
        QCOMPARE(QuotedStr(QStringLiteral("''")), QStringLiteral("''''''"));
        QCOMPARE(DataFilePath(QStringLiteral("Data\\Data.dll")), ProgramFolder() + QStringLiteral("Data/Data.dll"));
    }

    void runStatementShowsTheFailureOnceAndReturnsFalse() {
        TestDataFolder folder;
        // The statement is written in the CRLF form that JoinSqlLines produces; it succeeds,
        // returns true and shows no box.
        QVERIFY(RunStatement(QStringLiteral(" insert into tb_Name(Title) \r\n values('O''Brien')\r\n"), kDb));
        // Queues the answer for the single box that the failing statement should show.
        answerNext(ModalHook::Kind::Plain);
        QVERIFY(!RunStatement(QStringLiteral(" delete from tb_Nope \r\n"), kDb));
        QCOMPARE(ModalHook::shown().size(), 1);
        const ModalHook::Shown box = ModalHook::shown().constFirst();
        QCOMPARE(box.caption, QStringLiteral("瑞澜抽奖软件"));
        // The box quotes the statement exactly as it was given, CR/LF included, after the error
        // code and the SQLite message.
        QCOMPARE(box.text, QStringLiteral("Error executing SQL.\rError [1]: SQL error or missing database.\r"
                                          "\" delete from tb_Nope \r\n\": no such table: tb_Nope"));
        // The earlier insert stayed in the table, and the doubled apostrophe is stored as a single
        // one.
        QCOMPARE(RunQuery(QStringLiteral("select Title from tb_Name"), kDb)->FieldValByNameAsString("Title"),
                 QStringLiteral("O'Brien"));
    }

    // Values are probed against the stored ABC, O'Brien, 张三 and é. The rows show that folding
    // reaches ASCII letters only: "É" misses "é", and a full-width Ａ misses A.
    void rowExists_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("caseInsensitive");
        QTest::addColumn<bool>("expected");
        QTest::newRow("ASCII case folded") << "Abc" << true << true;
        QTest::newRow("exact needs the same case") << "Abc" << false << false;
        QTest::newRow("exact") << "ABC" << false << true;
        QTest::newRow("apostrophe") << "o'brien" << true << true;
        QTest::newRow("Chinese differs") << "张四" << true << false;
        QTest::newRow("Chinese same") << "张三" << true << true;
        QTest::newRow("full-width letter differs") << QStringLiteral("ＡBC") << true << false;
        QTest::newRow("accented letters are not folded") << QStringLiteral("É") << true << false;
    }
    void rowExists() {
        QFETCH(QString, value);
        QFETCH(bool, caseInsensitive);
        QFETCH(bool, expected);
        TestDataFolder folder;
        folder.exec({QStringLiteral("insert into tb_Name(Title) values('ABC')"),
                     QStringLiteral("insert into tb_Name(Title) values('O''Brien')"),
                     QStringLiteral("insert into tb_Name(Title) values('张三')"),
                     QStringLiteral("insert into tb_Name(Title) values('é')")});
        QCOMPARE(RowExists(QStringLiteral("tb_Name"), QStringLiteral("Title"), value, caseInsensitive), expected);
    }

    // On an empty table the maximum is 0, so the next value is 1; after 3, 7 and 2 it is 8, the
    // maximum plus one and not the row count plus one.
    void maxAndNextFieldValue() {
        TestDataFolder folder;
        QCOMPARE(MaxFieldValue(QStringLiteral("tb_Prize"), QStringLiteral("Sort"), kDb), 0);
        QCOMPARE(NextFieldValue(QStringLiteral("tb_Prize"), QStringLiteral("Sort"), kDb), 1);
        addPrizes(folder, {3, 7, 2});
        QCOMPARE(NextFieldValue(QStringLiteral("tb_Prize"), QStringLiteral("Sort"), kDb), 8);
        // Unlike RunStatement, a failing MaxFieldValue throws ESQLiteException, and no box answer
        // is queued for it.
        try {
            MaxFieldValue(QStringLiteral("tb_Nope"), QStringLiteral("Sort"), kDb);
            QFAIL("no error");
        } catch (const ESQLiteException& e) {
            // The message quotes the built statement, including the two spaces before "from".
            QVERIFY2(e.message().contains(QStringLiteral("\"select max(Sort)  from tb_Nope\"")), qPrintable(e.message()));
        }
    }

    // start holds the Sort values for P1..Pn, and the position passed is the moved prize's current
    // Sort.
    void moves_data() {
        QTest::addColumn<QList<int>>("start");
        QTest::addColumn<bool>("up");
        QTest::addColumn<int>("prize"); // 1-based, in insert order
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("up from the top does nothing") << QList<int>{1, 2, 3} << true << 1
                                                      << QStringList{"P1=1", "P2=2", "P3=3"};
        QTest::newRow("up swaps with the one above") << QList<int>{1, 2, 3} << true << 3
                                                     << QStringList{"P1=1", "P2=3", "P3=2"};
        QTest::newRow("down from the bottom does nothing") << QList<int>{1, 2, 3} << false << 3
                                                           << QStringList{"P1=1", "P2=2", "P3=3"};
        QTest::newRow("down swaps with the one below") << QList<int>{1, 2, 3} << false << 1
                                                       << QStringList{"P1=2", "P2=1", "P3=3"};
        // With 1, 2, 4, moving P3 up from 4 finds no row at Sort 3, so nothing is displaced and P3
        // simply takes 3.
        QTest::newRow("up across a gap moves only the row") << QList<int>{1, 2, 4} << true << 3
                                                            << QStringList{"P1=1", "P2=2", "P3=3"};
        // Moving P2 down from 2 finds no row at Sort 3 to pull up, so P2 takes 3 and the others
        // keep theirs.
        QTest::newRow("down across a gap moves only the row") << QList<int>{1, 2, 4} << false << 2
                                                              << QStringList{"P1=1", "P2=3", "P3=4"};
    }
    void moves() {
        QFETCH(QList<int>, start);
        QFETCH(bool, up);
        QFETCH(int, prize);
        QFETCH(QStringList, expected);
        TestDataFolder folder;
        addPrizes(folder, start);
        // The id passed is the prize's 1-based insert position, and the position is that prize's
        // Sort as text.
        const QString position = QString::number(start[prize - 1]);
        if (up)
            MoveRowUp(QStringLiteral("tb_Prize"), QStringLiteral("Sort"), QString::number(prize), position);
        else
            MoveRowDown(QStringLiteral("tb_Prize"), QStringLiteral("Sort"), QString::number(prize), position);
        QCOMPARE(sorts(), expected);
    }

    // The first move only closes the gap (P3 goes to 3). The second move then finds P2 at Sort 2
    // and swaps with it, giving P2=3 and P3=2.
    void secondMoveAcrossAGapSwaps() {
        TestDataFolder folder;
        addPrizes(folder, {1, 2, 4});
        MoveRowUp(QStringLiteral("tb_Prize"), QStringLiteral("Sort"), QStringLiteral("3"), QStringLiteral("4"));
        MoveRowUp(QStringLiteral("tb_Prize"), QStringLiteral("Sort"), QStringLiteral("3"), QStringLiteral("3"));
        QCOMPARE(sorts(), QStringList({"P1=1", "P2=3", "P3=2"}));
    }

    void moveStatementTexts() {
        // A table that does not exist makes each statement show its exact text.
        TestDataFolder folder;
        // Two answers are queued because each of the two updates fails on its own and shows its
        // own box, so the second update still runs after the first one fails.
        answerNext(ModalHook::Kind::Plain);
        answerNext(ModalHook::Kind::Plain);
        MoveRowUp(QStringLiteral("tb_Nope"), QStringLiteral("Sort"), QStringLiteral("9"), QStringLiteral("5"));
        QCOMPARE(ModalHook::shown().size(), 2);
        QVERIFY(ModalHook::shown()[0].text.contains(
            QStringLiteral("\" update tb_Nope\r\n set    Sort=5\r\n where  Sort=5-1\r\n\"")));
        QVERIFY(ModalHook::shown()[1].text.contains(
            QStringLiteral("\" update tb_Nope\r\n set    Sort=5-1\r\n where id =9\r\n\"")));
        // This table exists, but the trigger aborts every update, so the down move again shows two
        // boxes. The given position 5 is used even though row 1 holds Sort 9.
        folder.exec({QStringLiteral("create table tb_Other(id integer primary key, Sort integer)"),
                     QStringLiteral("insert into tb_Other values(1, 9)"),
                     QStringLiteral("insert into tb_Other values(2, 6)"),
                     QStringLiteral("create trigger no_update before update on tb_Other "
                                    "begin select raise(abort, 'refused'); end")});
        // Forgets the up move's boxes so that indexes 0 and 1 refer to the down move's boxes.
        ModalHook::clear();
        answerNext(ModalHook::Kind::Plain);
        answerNext(ModalHook::Kind::Plain);
        MoveRowDown(QStringLiteral("tb_Other"), QStringLiteral("Sort"), QStringLiteral("1"), QStringLiteral("5"));
        QCOMPARE(ModalHook::shown().size(), 2);
        QVERIFY(ModalHook::shown()[0].text.contains(
            QStringLiteral("\" update tb_Other\r\n set    Sort=5\r\n where  Sort=5+1\r\n\"")));
        QVERIFY(ModalHook::shown()[1].text.contains(
            QStringLiteral("\" update tb_Other\r\n set    Sort=5+1\r\n where id =1\r\n\"")));
    }

    void positionThatIsNotANumber() {
        TestDataFolder folder;
        try {
            MoveRowUp(QStringLiteral("tb_Prize"), QStringLiteral("Sort"), QStringLiteral("1"), QStringLiteral("x1"));
            QFAIL("no error");
        } catch (const EConvertError& e) {
            // The position is parsed as an integer, and 'x1' makes MoveRowUp throw EConvertError
            // with this exact message.
            QCOMPARE(e.message(), QStringLiteral("'x1' is not a valid integer value"));
        }
    }

    void selectComboItem() {
        QComboBox combo;
        combo.addItems({QStringLiteral("a.jpg"), QStringLiteral("B.jpg"), QStringLiteral("b.jpg")});
        combo.setCurrentIndex(0);
        // The match is case-sensitive: "b.jpg" selects index 2, not "B.jpg" at index 1. A missing
        // name or a different-case "A.JPG" leaves the selection as it was.
        SelectComboItem(&combo, QStringLiteral("b.jpg"));
        QCOMPARE(combo.currentIndex(), 2);
        SelectComboItem(&combo, QStringLiteral("c.jpg"));
        QCOMPARE(combo.currentIndex(), 2);
        SelectComboItem(&combo, QStringLiteral("A.JPG"));
        QCOMPARE(combo.currentIndex(), 2);
    }
};

LUCKY_TEST_MAIN(TestSqlHelper)
#include "tst_sqlhelper.moc"
