// Prize and participant operations on a real database.
#include "TestSupport.h"

#include "LuckyHelper.h"
#include "SqliteHelper.h"
#include "uVirtualTreeHelper.h"

#include <QTableView>

namespace {
// Path the read-back helpers hand to RunQuery; the checks only hold because the operations under
// test write to the same database file.
const QString kDb = QStringLiteral("Data/Data.dll");

QString scalar(const QString& sql) {
    const auto rows = RunQuery(sql, kDb);
    return rows->RowCount() ? rows->FieldValByNameAsString(rows->ColumnNames().constFirst())
                            : QStringLiteral("<none>");
}

// Kept beside scalar so both read the database the same way; queries whose row order matters state
// it with order by, as notWon does.
QStringList column(const QString& sql) {
    return QueryColumn(sql);
}

// Participants the stage may draw when a participant may win only once.
QStringList notWon() {
    // A participant counts as not won whether PrizeID is null, as the freeing statements leave it,
    // or the empty string; sorting by Title keeps the expected lists independent of insertion
    // order.
    return column(
        QStringLiteral(" select Title \r\n from tb_Name \r\n where PrizeID is null or PrizeID = '' \r\n"
                       " order by Title \r\n"));
}

// InsertPrize takes ready SQL text, so the title and the two empty texts go through QuotedStr
// while the numbers go in bare; PerNum is 1 for every prize added here. QVERIFY in a void helper
// returns from the helper only, so a failed insert is reported but the calling test goes on.
void addPrize(const QString& title, int allNum, int sort) {
    QVERIFY(InsertPrize(QuotedStr(title), QString::number(allNum), QStringLiteral("1"), QuotedStr(QString()),
                        QuotedStr(QString()), QString::number(sort)));
}
} // namespace

// Each slot builds its own TestDataFolder first, so the literal ids passed below refer to rows
// that the same test inserted.
class TestLuckyHelper : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls cleanup after every test function and, for data-driven ones, after each data
    // row, so this check is made per case.
    void cleanup() { VERIFY_BOXES_ANSWERED(); }

    // The title holds an apostrophe and the two texts are passed as the SQL literal '', so the
    // first query shows that neither text column is stored as null and the second that QuotedStr's
    // doubled quote comes back as a single one.
    void prizesAreStoredWithEmptyTextsNotNull() {
        TestDataFolder folder;
        QVERIFY(InsertPrize(QuotedStr(QStringLiteral("O'Brien奖")), QStringLiteral("10"), QStringLiteral("3"),
                            QStringLiteral("''"), QStringLiteral("''"), QStringLiteral("1")));
        QCOMPARE(scalar(QStringLiteral(
                     "select count(*) from tb_Prize where PrizeTitle is null or PicName is null")),
                 QStringLiteral("0"));
        QCOMPARE(scalar(QStringLiteral("select Title from tb_Prize")), QStringLiteral("O'Brien奖"));
        // Arguments run id, title, AllNum, PerNum, prize text, picture; Sort is not among them,
        // which is why the row read back still has Sort 1.
        QVERIFY(UpdatePrize(QStringLiteral("1"), QuotedStr(QStringLiteral("一等奖")), QStringLiteral("5"),
                            QStringLiteral("2"), QuotedStr(QStringLiteral("笔记本电脑")),
                            QuotedStr(QStringLiteral("a.jpg"))));
        // SQLite's || joins all six columns into one text per row, so one comparison covers the
        // whole row; a null column would make the joined value null and the comparison fail.
        QCOMPARE(column(QStringLiteral(
                     "select Title || '|' || AllNum || '|' || PerNum || '|' || PrizeTitle || '|' || "
                     "PicName || '|' || Sort from tb_Prize")),
                 QStringList{QStringLiteral("一等奖|5|2|笔记本电脑|a.jpg|1")});
    }

    void fillPrizeGridNumbersRowsAndFollowsSort() {
        TestDataFolder folder;
        QTableView view;
        TVirtualTreeAdapter grid(&view, false);
        // Nine columns, one per value FillPrizeGrid writes; column 1, which receives the prize id
        // in the rows checked below, is the only one added with false as the third argument.
        for (int c = 0; c < 9; ++c)
            grid.AddColumn(QString::number(c), 60, c != 1);
        // Filled before any prize exists, to show that an empty table gives no rows.
        FillPrizeGrid(grid);
        QCOMPARE(grid.RowCount(), 0);
        // Inserted out of Sort order, so the ids (三等奖 1, 一等奖 2, 二等奖 3) differ from the order the
        // grid must show.
        addPrize(QStringLiteral("三等奖"), 3, 4);
        addPrize(QStringLiteral("一等奖"), 1, 1);
        addPrize(QStringLiteral("二等奖"), 2, 2);
        // One winner of prize id 2, 一等奖, which must appear as that row's count of winners.
        folder.exec({QStringLiteral("insert into tb_Name(Title, PrizeID) values('张三', 2)")});
        FillPrizeGrid(grid);
        QCOMPARE(grid.RowCount(), 3);
        QStringList rows;
        for (int r = 0; r < grid.RowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < 9; ++c)
                cells << grid.Cell(c, r);
            rows << cells.join(u'|');
        }
        // Each row reads running number, prize id, title, AllNum, PerNum, winners counted from
        // tb_Name, the two empty texts, then Sort. Rows follow Sort 1, 2, 4: 一等奖 (id 2, one
        // winner) first and 三等奖 (id 1, Sort 4) last.
        QCOMPARE(rows, QStringList({"1|2|一等奖|1|1|1|||1", "2|3|二等奖|2|1|0|||2", "3|1|三等奖|3|1|0|||4"}));
    }

    // Prize 1 has three winners and prize 2 one, so notWon is empty before anything is deleted.
    void deletingAPrizeFreesItsWinners() {
        TestDataFolder folder;
        addPrize(QStringLiteral("一等奖"), 3, 1);
        addPrize(QStringLiteral("二等奖"), 1, 2);
        folder.exec({QStringLiteral("insert into tb_Name(Title, PrizeID) values('A', 1)"),
                     QStringLiteral("insert into tb_Name(Title, PrizeID) values('B', 1)"),
                     QStringLiteral("insert into tb_Name(Title, PrizeID) values('C', 1)"),
                     QStringLiteral("insert into tb_Name(Title, PrizeID) values('D', 2)")});
        QCOMPARE(notWon(), QStringList());
        // Deleting prize 1 must also clear PrizeID on its three winners, making them drawable,
        // while D keeps prize 2 and that prize row stays.
        QVERIFY(DeletePrizeAndFreeWinners(QStringLiteral("1")));
        QCOMPARE(notWon(), QStringList({"A", "B", "C"}));
        QCOMPARE(column(QStringLiteral("select Title from tb_Prize")), QStringList{QStringLiteral("二等奖")});

        // The bulk form removes every prize and clears every winner, D included.
        QVERIFY(DeleteAllPrizesAndWinners());
        QCOMPARE(scalar(QStringLiteral("select count(*) from tb_Prize")), QStringLiteral("0"));
        QCOMPARE(notWon(), QStringList({"A", "B", "C", "D"}));
    }

    void clearingWinnersKeepsPrizes() {
        TestDataFolder folder;
        addPrize(QStringLiteral("一等奖"), 2, 1);
        folder.exec({QStringLiteral("insert into tb_Name(Title, PrizeID) values('A', 1)")});
        QVERIFY(ClearAllWinners());
        QCOMPARE(scalar(QStringLiteral("select HadNum from vb_Prize_HadNum")), QStringLiteral("0"));
    }

    void deletingAWinnerLowersHadNum() {
        TestDataFolder folder;
        addPrize(QStringLiteral("一等奖"), 2, 1);
        folder.exec({QStringLiteral("insert into tb_Name(Title, PrizeID) values('A', 1)"),
                     QStringLiteral("insert into tb_Name(Title, PrizeID) values('B', 1)")});
        // Two winners of prize 1 give HadNum 2; deleting name id 1 (A) lowers it to 1, the count
        // following the rows left in tb_Name.
        QCOMPARE(scalar(QStringLiteral("select HadNum from vb_Prize_HadNum")), QStringLiteral("2"));
        QVERIFY(DeleteName(QStringLiteral("1")));
        QCOMPARE(scalar(QStringLiteral("select HadNum from vb_Prize_HadNum")), QStringLiteral("1"));
        QVERIFY(DeleteAllNames());
        QCOMPARE(scalar(QStringLiteral("select count(*) from tb_Name")), QStringLiteral("0"));
    }

    // The rows set how NameExists compares: ASCII letters match whatever their case, an apostrophe
    // in the name doesn't stop a match, and a full-width letter, a longer Chinese text or a
    // trailing blank each make a different name.
    void nameExists_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("exists");
        QTest::newRow("apostrophe, other case") << "O'Brien"
                                                << "o'brien" << true;
        QTest::newRow("ASCII case") << "Zhang"
                                    << "ZHANG" << true;
        QTest::newRow("full-width letter") << "Zhang" << QStringLiteral("Ｚhang") << false;
        QTest::newRow("Chinese") << QStringLiteral("张三") << QStringLiteral("张三丰") << false;
        QTest::newRow("blanks count") << "Ann"
                                      << "Ann " << false;
    }
    void nameExists() {
        QFETCH(QString, stored);
        QFETCH(QString, asked);
        QFETCH(bool, exists);
        TestDataFolder folder;
        // InsertName takes a QuotedStr literal; reading Title back confirms the apostrophe
        // survived quoting, and the next query shows the insert leaves PrizeID and PicName null.
        QVERIFY(InsertName(QuotedStr(stored)));
        QCOMPARE(scalar(QStringLiteral("select Title from tb_Name")), stored);
        QCOMPARE(
            scalar(QStringLiteral("select count(*) from tb_Name where PrizeID is null and PicName is null")),
            QStringLiteral("1"));
        // NameExists, unlike InsertName, takes the raw text without quotes.
        QCOMPARE(NameExists(asked), exists);
    }

    void addAndRenameOnlyWhenNew() {
        TestDataFolder folder;
        QVERIFY(AddNameIfNew(QStringLiteral("Tom")));
        // Names that differ only in letter case are duplicates: TOM is refused once Tom exists.
        QVERIFY(!AddNameIfNew(QStringLiteral("TOM")));
        QVERIFY(AddNameIfNew(QStringLiteral("Ann")));
        // Renaming id 2 (Ann) to tom is refused because row 1 already holds Tom, compared without
        // letter case.
        QVERIFY(!RenameIfNew(QStringLiteral("2"), QStringLiteral("tom")));
        QVERIFY(RenameIfNew(QStringLiteral("2"), QStringLiteral("Anna")));
        QVERIFY(RenameIfNew(QStringLiteral("2"), QStringLiteral("ANNA"))); // its own text, other letters
        QCOMPARE(column(QStringLiteral("select Title from tb_Name order by id")),
                 QStringList({"Tom", "ANNA"}));
    }

    // Each row pairs an operation with the exact statement it sends, leading space, CRLF breaks
    // and uneven spacing included; the box text must contain it verbatim, so any change to a
    // statement's layout fails here.
    void statementTexts_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("sql");
        QTest::newRow("InsertPrize")
            << "InsertPrize"
            << " insert into tb_Prize(Title,AllNum,PerNum,PrizeTitle,PicName,Sort)\r\n"
               "values('X',10,3,'','',"
               "2)\r\n";
        QTest::newRow("UpdatePrize")
            << "UpdatePrize"
            << " update tb_Prize set\r\n Title = 'X',  AllNum =10,\r\n PerNum = 3,\r\n"
               " PrizeTitle='', PicName= ''\r\n where id=1\r\n";
        QTest::newRow("DeletePrize") << "DeletePrize"
                                     << " delete from tb_Prize \r\n where id =1\r\n";
        QTest::newRow("ClearPrizeWinners")
            << "ClearPrizeWinners"
            << " update tb_Name \r\n set PrizeID = null \r\n where PrizeID =1\r\n";
        QTest::newRow("DeleteAllPrizes") << "DeleteAllPrizes"
                                         << " delete from tb_Prize \r\n";
        QTest::newRow("ClearAllWinners") << "ClearAllWinners"
                                         << " update tb_Name \r\n set PrizeID = null \r\n";
        // Values appear as the test passes them: O'Brien through QuotedStr becomes 'O''Brien', and
        // numbers are spliced in bare.
        QTest::newRow("InsertName") << "InsertName"
                                    << " insert into tb_Name(Title) \r\n values('O''Brien')\r\n";
        QTest::newRow("UpdateName") << "UpdateName"
                                    << " update tb_Name set \r\n Title ='O''Brien'\r\n where id =1\r\n";
        QTest::newRow("DeleteName") << "DeleteName"
                                    << " delete from tb_Name \r\n where id =1\r\n";
        QTest::newRow("DeleteAllNames") << "DeleteAllNames"
                                        << " delete from tb_Name \r\n";
    }
    void statementTexts() {
        // Triggers refuse every change, so each operation shows its exact statement in the box.
        QFETCH(QString, operation);
        QFETCH(QString, sql);
        TestDataFolder folder;
        // A prize with id 1 and a name holding it make every where clause below match a row; the
        // triggers fire per row, so a statement touching no row would succeed and show no box.
        folder.exec({QStringLiteral("insert into tb_Prize(Title, AllNum, PerNum, Sort) values('P', 1, 1, 1)"),
                     QStringLiteral("insert into tb_Name(Title, PrizeID) values('N', 1)")});
        // One trigger for each kind of change on each table, every one aborting with the message
        // refused.
        QStringList triggers;
        for (const char* table : {"tb_Prize", "tb_Name"})
            for (const char* event : {"insert", "update", "delete"})
                triggers << QStringLiteral(
                                "create trigger refuse_%1_%2 before %2 on %1 begin select raise(abort, "
                                "'refused'); end")
                                .arg(QLatin1String(table), QLatin1String(event));
        // Created after the setup rows, which the insert triggers would otherwise refuse.
        folder.exec(triggers);
        const QString quoted = QuotedStr(QStringLiteral("O'Brien"));
        const QString x = QuotedStr(QStringLiteral("X"));
        const QString none = QuotedStr(QString());
        // Queues the answer to the single error box a failed operation shows.
        answerNext(ModalHook::Kind::Plain);
        // Starts true, so an operation name with no branch leaves ok set and fails the check
        // below.
        bool ok = true;
        if (operation == u"InsertPrize")
            ok = InsertPrize(x, "10", "3", none, none, "2");
        else if (operation == u"UpdatePrize")
            ok = UpdatePrize("1", x, "10", "3", none, none);
        else if (operation == u"DeletePrize")
            ok = DeletePrize("1");
        else if (operation == u"ClearPrizeWinners")
            ok = ClearPrizeWinners("1");
        else if (operation == u"DeleteAllPrizes")
            ok = DeleteAllPrizes();
        else if (operation == u"ClearAllWinners")
            ok = ClearAllWinners();
        else if (operation == u"InsertName")
            ok = InsertName(quoted);
        else if (operation == u"UpdateName")
            ok = UpdateName("1", quoted);
        else if (operation == u"DeleteName")
            ok = DeleteName("1");
        else if (operation == u"DeleteAllNames")
            ok = DeleteAllNames();
        QVERIFY(!ok);
        QCOMPARE(ModalHook::shown().size(), 1);
        // The expected box joins a constant heading, SQLite's result code 19, the statement in
        // double quotes and the trigger's message, with \r between its lines.
        QCOMPARE(ModalHook::shown()[0].text,
                 QStringLiteral(
                     "Error executing SQL statement.\rError [19]: Abort due to contraint violation.\r\"") +
                     sql + QStringLiteral("\": refused"));
    }

    void secondStepRunsOnlyAfterTheFirst() {
        TestDataFolder folder;
        addPrize(QStringLiteral("一等奖"), 1, 1);
        // The trigger refuses deleting any prize, the first step; the single box shown is the
        // report of that refusal.
        folder.exec(
            {QStringLiteral("insert into tb_Name(Title, PrizeID) values('A', 1)"),
             QStringLiteral(
                 "create trigger refuse before delete on tb_Prize begin select raise(abort, 'no'); end")});
        answerNext(ModalHook::Kind::Plain);
        QVERIFY(!DeletePrizeAndFreeWinners(QStringLiteral("1")));
        QCOMPARE(ModalHook::shown().size(), 1); // the winners were not freed
        QCOMPARE(notWon(), QStringList());
    }

    void aPrizeIsDeletedWithItsWinnersFreedOrNotAtAll() {
        TestDataFolder folder;
        addPrize(QStringLiteral("一等奖"), 1, 1);
        // Here only updates of tb_Name, the freeing step, are refused, so the prize delete would
        // succeed on its own.
        folder.exec(
            {QStringLiteral("insert into tb_Name(Title, PrizeID) values('A', 1)"),
             QStringLiteral(
                 "create trigger refuse before update on tb_Name begin select raise(abort, 'no'); end")});
        answerNext(ModalHook::Kind::Plain);
        QVERIFY(!DeletePrizeAndFreeWinners(QStringLiteral("1")));
        // The second step failed: the prize is still there, so no winner points at a deleted prize.
        QCOMPARE(column(QStringLiteral("select Title from tb_Prize")), QStringList{QStringLiteral("一等奖")});
        QCOMPARE(notWon(), QStringList());
    }
};

// Builds the test program's main around this class; the moc include after it is needed because the
// Q_OBJECT class is declared in this .cpp file.
LUCKY_TEST_MAIN(TestLuckyHelper)
#include "tst_luckyhelper.moc"
