// The encrypted database file, its schema and the two database classes.
#include "TestSupport.h"

#include "AppPaths.h"
#include "AppWindows.h"
#include "IoFaults.h"
#include "Schema.h"
#include "SqliteHelper.h"
#include "SqliteTable3.h"
#include "SqliteWindowHelper.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>
#include <sqlite3.h>
#include <thread>

namespace {
const QString kCR = QStringLiteral("\r");

// Runs the work and returns the text of the ESQLiteException it throws. If nothing throws, it
// returns a marker string, so comparing against an expected error fails and shows why. Exceptions
// of any other type pass through.
QString errorOf(const std::function<void()>& work) {
    try {
        work();
    } catch (const ESQLiteException& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

// Builds the full path from the same relative name that RunQuery, RunStatement and
// UpgradeNameIndex are handed directly, so the raw sqlite3 calls and those helpers work on one
// file.
QString dbFile() {
    return DataFilePath(QStringLiteral("Data/Data.dll"));
}

// Turns every tb_Name row, ordered by id, into "id|Title|PrizeID" lines joined by newlines, so a
// whole table is compared in one string comparison. For example, rows (1, a, 2) and (2, b, 3) give
// "1|a|2\n2|b|3".
QString ReadRows() {
    const auto rows = RunQuery(QStringLiteral("select id, Title, PrizeID from tb_Name order by id"),
                               QStringLiteral("Data/Data.dll"));
    QStringList out;
    // The AtEnd/Advance pattern used throughout: Advance on the last row moves to the end state
    // rather than failing.
    for (; !rows->AtEnd(); rows->Advance())
        out << rows->FieldValByNameAsString(QStringLiteral("id")) + u'|' +
                   rows->FieldValByNameAsString(QStringLiteral("Title")) + u'|' +
                   rows->FieldValByNameAsString(QStringLiteral("PrizeID"));
    return out.join(u'\n');
}
} // namespace

// Each slot builds its own TestDataFolder, so no test sees rows, indexes or lock files left by
// another.
class TestDatabase : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls cleanup after every test function, so the message-box check also runs for
    // tests that never script a box.
    void cleanup() { VERIFY_BOXES_ANSWERED(); }

    void fileIsEncryptedAndOpensWithThePassphrase() {
        TestDataFolder folder;
        QFile file(dbFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // A plain SQLite file starts with the 16-byte header string. An encrypted file's first
        // page is ciphertext, so that prefix must be absent.
        QVERIFY(!file.read(16).startsWith("SQLite format 3"));
        file.close();

        // Any SQLCipher given the passphrase opens it, as the standard shell does.
        sqlite3* raw = nullptr;
        // sqlite3_open does not read the file yet, so the key can still be applied before the
        // first page is decoded.
        QCOMPARE(sqlite3_open(dbFile().toUtf8().constData(), &raw), SQLITE_OK);
        // The deleter closes the handle on every way out, including the early return of a failed
        // QCOMPARE.
        std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
        // The key must be set before the first statement, because pages are decrypted when first
        // read. The length counts the passphrase bytes without a terminator.
        QCOMPARE(sqlite3_key(raw, "mop&ret", 7), SQLITE_OK);
        QCOMPARE(sqlite3_exec(raw, "select count(*) from vb_Prize_HadNum", nullptr, nullptr, nullptr),
                 SQLITE_OK);

        // Without the key it is not a database at all.
        sqlite3* plain = nullptr;
        // The return value is ignored: opening succeeds even for an unreadable file, and the
        // failure only shows at the first statement.
        sqlite3_open(dbFile().toUtf8().constData(), &plain);
        std::unique_ptr<sqlite3, decltype(&sqlite3_close)> plainDb(plain, &sqlite3_close);
        // SQLITE_NOTADB (26) is what SQLite reports when the first page does not decode to a
        // database header.
        QCOMPARE(sqlite3_exec(plain, "select count(*) from tb_Prize", nullptr, nullptr, nullptr),
                 SQLITE_NOTADB);
    }

    void fileKeyedWithAnotherKeyFailsWithTheComposedError() {
        TestDataFolder folder(false);
        // Keys a new file with a key other than DatabaseKey(), so the class can open the handle
        // but fails on its first read.
        CreateKeyedDatabase(dbFile(), QByteArrayLiteral("another key"), SchemaStatements());
        const QString sql = QStringLiteral("select * from tb_Prize");
        // The composed text is the prefix, CR, "Error [code]: " with the code's fixed text, CR,
        // then the SQL in quotes followed by SQLite's own message.
        const QString error = errorOf([&] { TSQLiteDatabase(dbFile(), DatabaseKey()).FetchTable(sql); });
        QCOMPARE(
            error,
            QStringLiteral("Error executing SQL.\rError [26]: File opened that is not a database file.\r\"") +
                sql + QStringLiteral("\": file is encrypted or is not a database"));
        // The derived key is not kept for a file it did not open: a second try fails the same way.
        QCOMPARE(errorOf([&] { TSQLiteDatabase(dbFile(), DatabaseKey()).FetchTable(sql); }), error);
    }

    void composedErrorOfAConstraintViolation() {
        TestDataFolder folder;
        TSQLiteDatabase db(dbFile(), DatabaseKey());
        // The statement keeps its leading space and CR LF because the error quotes the SQL exactly
        // as passed, without trimming.
        const QString sql = QStringLiteral(" insert into tb_Name(Title) \r\n values(null)\r\n");
        // A failure while running a statement in RunSql uses the longer "statement" prefix.
        // Compare the prepare failures below, which share one prefix in both methods.
        QCOMPARE(errorOf([&] { db.RunSql(sql); }),
                 QStringLiteral(
                     "Error executing SQL statement.\rError [19]: Abort due to contraint violation.\r\"") +
                     sql + QStringLiteral("\": NOT NULL constraint failed: tb_Name.Title"));
    }

    // Three ways preparing can fail. Text that is only whitespace compiles to no statement at all,
    // with no error code, so its message carries no code and no quoted SQL.
    void failuresOfPrepare_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        QTest::newRow("syntax") << QStringLiteral("selec 1")
                                << QStringLiteral(
                                       "Error executing SQL.\rError [1]: SQL error or missing database.\r"
                                       "\"selec 1\": near \"selec\": syntax error");
        QTest::newRow("missing table")
            << QStringLiteral("select * from tb_Nope")
            << QStringLiteral("Error executing SQL.\rError [1]: SQL error or missing database.\r"
                              "\"select * from tb_Nope\": no such table: tb_Nope");
        QTest::newRow("blank") << QStringLiteral("  \r\n ")
                               << QStringLiteral("Could not prepare SQL statement");
    }
    // The same text is expected from RunSql and FetchTable, because both fail at the prepare step
    // before anything runs.
    void failuresOfPrepare() {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        TestDataFolder folder;
        TSQLiteDatabase db(dbFile(), DatabaseKey());
        QCOMPARE(errorOf([&] { db.RunSql(sql); }), expected);
        QCOMPARE(errorOf([&] { db.FetchTable(sql); }), expected);
    }

    // The three field errors depend on the table's state. An empty result reports "Empty dataset"
    // even though it is also at its end, so that check comes first. An unknown name on a live row
    // reports the name. Any access past the last row reports end of file.
    void emptyResultAndFieldErrors() {
        TestDataFolder folder;
        // One prize with no winners makes vb_Prize_HadNum return exactly one row.
        folder.exec(
            {QStringLiteral("insert into tb_Prize(Title, AllNum, PerNum, Sort) values('一等奖', 3, 1, 1)")});
        const auto empty = RunQuery(QStringLiteral("select * from tb_Name"), QStringLiteral("Data/Data.dll"));
        QCOMPARE(empty->RowCount(), 0);
        QVERIFY(empty->AtEnd());
        QCOMPARE(errorOf([&] { empty->FieldValByNameAsString(QStringLiteral("Title")); }),
                 QStringLiteral("Field Title Not found. Empty dataset"));

        const auto one =
            RunQuery(QStringLiteral("select * from vb_Prize_HadNum"), QStringLiteral("Data/Data.dll"));
        QCOMPARE(errorOf([&] { one->FieldValByNameAsString(QStringLiteral("Nope")); }),
                 QStringLiteral("Field not found in dataset: Nope"));
        // Names match without regard to ASCII case.
        for (const char* name : {"sort", "Sort", "SORT", "hadnum"})
            QVERIFY(one->FieldValByNameAsString(QLatin1String(name)) == u"1" ||
                    one->FieldValByNameAsString(QLatin1String(name)) == u"0");
        // Case-insensitive matching applies to the column name only; the value comes back
        // unchanged.
        QCOMPARE(one->FieldValByNameAsString(QStringLiteral("title")), QStringLiteral("一等奖"));
        one->Advance();
        QVERIFY(one->AtEnd());
        QCOMPARE(errorOf([&] { one->FieldValByNameAsString(QStringLiteral("Title")); }),
                 QStringLiteral("Table is at End of File"));
        // Access by index runs the same end-of-file check as access by name.
        QCOMPARE(errorOf([&] { one->IntegerAt(0); }), QStringLiteral("Table is at End of File"));
        one->Advance(); // stays at the end
        QVERIFY(one->AtEnd());
    }

    // Rows fetched inside the block must still be readable after the database object is destroyed
    // at its closing brace.
    void resultOutlivesItsConnection() {
        TestDataFolder folder;
        folder.exec({QStringLiteral("insert into tb_Name(Title) values('甲')"),
                     QStringLiteral("insert into tb_Name(Title) values('乙')")});
        std::unique_ptr<TSQLiteTable> rows;
        {
            TSQLiteDatabase db(dbFile(), DatabaseKey());
            rows = db.FetchTable(QStringLiteral("select Title from tb_Name order by id"));
        }
        QStringList titles;
        for (; !rows->AtEnd(); rows->Advance())
            titles << rows->FieldValByNameAsString(QStringLiteral("Title"));
        QCOMPARE(titles, QStringList({QStringLiteral("甲"), QStringLiteral("乙")}));
    }

    // The kind of each column is chosen from its declared type. NULL reads as "0" for integer and
    // real and as "" for text. DATE always reads empty. BLOB bytes are decoded as UTF-8. Other
    // declared types such as INT read as text. A column with no declared type takes its kind from
    // row 0's value. So e is integer because row 0 holds 7, and row 1's 'abc' then reads through
    // the integer path as 0.
    void valuesRenderByTheKindOfTheirColumn_data() {
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("expected");
        QTest::newRow("integer") << "i" << 0 << "-42";
        QTest::newRow("integer NULL") << "i" << 1 << "0";
        QTest::newRow("real") << "r" << 0 << "2.5";
        QTest::newRow("real NULL") << "r" << 1 << "0";
        QTest::newRow("text") << "s" << 0 << "O'Brien";
        QTest::newRow("text NULL") << "s" << 1 << "";
        QTest::newRow("date renders empty") << "d" << 0 << "";
        QTest::newRow("blob as UTF-8") << "b" << 0 << "张三";
        QTest::newRow("other declared type is text") << "v" << 0 << "12";
        QTest::newRow("no declared type, kind from row 0") << "e" << 0 << "7";
        QTest::newRow("kind fixed on row 0: text read as integer") << "e" << 1 << "0";
    }
    void valuesRenderByTheKindOfTheirColumn() {
        QFETCH(QString, column);
        QFETCH(int, row);
        QFETCH(QString, expected);
        TestDataFolder folder;
        TSQLiteDatabase db(dbFile(), DatabaseKey());
        // A temp table exists only on the connection that made it, so every step here goes through
        // db rather than RunQuery.
        db.RunSql(QStringLiteral(
            "create temp table t(n integer, i INTEGER, r REAL, s TEXT, d DATE, b BLOB, v INT, e)"));
        db.RunSql(QStringLiteral(
            "insert into t values(1, -42, 2.5, 'O''Brien', '2024-01-01', x'E5BCA0E4B889', 12, 7)"));
        db.RunSql(QStringLiteral("insert into t values(2, null, null, null, null, null, null, 'abc')"));
        const auto rows = db.FetchTable(QStringLiteral("select * from t order by n"));
        // Moves from row 0 to the requested row; each data row asks for row 0 or 1.
        for (int i = 0; i < row; ++i)
            rows->Advance();
        QCOMPARE(rows->FieldValByNameAsString(column), expected);
    }

    void onlyTheFirstStatementRuns() {
        TestDataFolder folder;
        TSQLiteDatabase db(dbFile(), DatabaseKey());
        // Only the text up to the first statement's end is compiled, and the tail is dropped. So
        // only 'a' is inserted, and the fetch below returns one row without running "select 1".
        db.RunSql(
            QStringLiteral("insert into tb_Name(Title) values('a'); insert into tb_Name(Title) values('b')"));
        const auto rows = db.FetchTable(QStringLiteral("select Title from tb_Name; select 1"));
        QCOMPARE(rows->RowCount(), 1);
        QCOMPARE(rows->FieldValByNameAsString(QStringLiteral("Title")), QStringLiteral("a"));
    }

    // A code with no entry in the table, here 27, yields the fixed unknown-code text with the
    // number in quotes.
    void errorTexts_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "Successful result";
        QTest::newRow("5") << 5 << "The database file is locked";
        QTest::newRow("19") << 19 << "Abort due to contraint violation";
        QTest::newRow("26") << 26 << "File opened that is not a database file";
        QTest::newRow("101") << 101 << "sqlite3_step() has finished executing";
        QTest::newRow("unknown") << 27 << "Unknown SQLite Error Code \"27\"";
    }
    void errorTexts() {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(SqliteErrorText(code), text);
    }

    void hadNumCountsWinnersAndIsNeverNull() {
        TestDataFolder folder;
        folder.exec({QStringLiteral("insert into tb_Prize(Title, AllNum, PerNum, PrizeTitle, PicName, Sort) "
                                    "values('一等奖', 2, 1, '', '', 1)"),
                     QStringLiteral("insert into tb_Name(Title) values('张三')")});
        // Returns "none" when the view has no row with room left, so a missing row is never
        // confused with a count of 0.
        const auto hadNum = [] {
            const auto rows =
                RunQuery(QStringLiteral("select HadNum from vb_Prize_HadNum where AllNum > HadNum"),
                         QStringLiteral("Data/Data.dll"));
            return rows->RowCount() ? rows->FieldValByNameAsString(QStringLiteral("HadNum"))
                                    : QStringLiteral("none");
        };
        // With AllNum 2, no winners give HadNum 0, and 2 > 0 keeps the row. If the view returned
        // NULL instead, AllNum > NULL would be NULL, the row would drop out, and the result would
        // be "none".
        QCOMPARE(hadNum(), QStringLiteral("0"));
        folder.exec({QStringLiteral("update tb_Name set PrizeID = 1 where Title = '张三'")});
        // One winner with PrizeID 1 makes HadNum 1, and 2 > 1 still returns the row.
        QCOMPARE(hadNum(), QStringLiteral("1"));
        folder.exec({QStringLiteral("update tb_Name set PrizeID = null")});
        QCOMPARE(hadNum(), QStringLiteral("0"));
    }

    // Each lookup the program makes must be answered from an index. The cases are: an exact title;
    // a title in any case, both as literal SQL and with a bound parameter; the winners of one
    // prize; and the next prize, whose view counts tb_Name rows by PrizeID.
    void lookupsUseIndexes_data() {
        QTest::addColumn<QString>("query");
        QTest::newRow("title") << "select Title from tb_Name where Title = 'x'";
        QTest::newRow("title, any case")
            << RowExistsSql(QStringLiteral("tb_Name"), QStringLiteral("Title"), QStringLiteral("X"), true);
        QTest::newRow("title, any case, bound")
            << "select Title from tb_Name where " +
                   EqualsIgnoringCase(QStringLiteral("Title"), QStringLiteral("?"));
        QTest::newRow("winners of a prize") << "select Title from tb_Name where PrizeID =3";
        QTest::newRow("next prize")
            << "select * from vb_Prize_HadNum where AllNum > HadNum order by Sort asc limit 1";
    }
    void lookupsUseIndexes() {
        QFETCH(QString, query);
        TestDataFolder folder;
        // The detail column of the query plan names each table access. A full scan of tb_Name
        // would appear as the text checked below.
        const auto plan =
            RunQuery(QStringLiteral("explain query plan ") + query, QStringLiteral("Data/Data.dll"));
        for (; !plan->AtEnd(); plan->Advance()) {
            const QString detail = plan->FieldValByNameAsString(QStringLiteral("detail"));
            QVERIFY2(!detail.contains(QStringLiteral("SCAN TABLE tb_Name")), qPrintable(detail));
        }
    }

    // Storing a winner writes the row and the index of winners, and no index of the names: each
    // would be another page written per winner of a stop press.
    void storingAWinnerWritesNoNameIndex() {
        TestDataFolder folder;
        TSQLiteDatabase db(dbFile(), DatabaseKey());
        // Maps each tb_Name index's root page number to its name. A written page not in the map is
        // counted as "table".
        QHash<QString, QString> rootOf; // root page -> index
        const auto indexes = db.FetchTable(QStringLiteral(
            "select name, rootpage from sqlite_master where type = 'index' and tbl_name = 'tb_Name'"));
        for (; !indexes->AtEnd(); indexes->Advance())
            rootOf.insert(indexes->FieldValByNameAsString(QStringLiteral("rootpage")),
                          indexes->FieldValByNameAsString(QStringLiteral("name")));
        // At least three indexes must exist. Otherwise an update that skipped the name indexes
        // would pass without proving anything.
        QVERIFY(rootOf.size() >= 3);
        QStringList written;
        // The explain output lists the statement's opcodes. For OpenWrite, p2 is the root page of
        // the b-tree opened for writing.
        const auto program =
            db.FetchTable(QStringLiteral("explain update tb_Name set PrizeID = 3 where id = 7"));
        for (; !program->AtEnd(); program->Advance())
            if (program->FieldValByNameAsString(QStringLiteral("opcode")) == QLatin1String("OpenWrite"))
                written << rootOf.value(program->FieldValByNameAsString(QStringLiteral("p2")),
                                        QStringLiteral("table"));
        written.sort();
        // The sorted list must hold exactly the table and the PrizeID index. A name index, or a
        // b-tree opened twice, would add an entry and fail the comparison.
        QCOMPARE(written, QStringList({QStringLiteral("ix_Name_PrizeID"), QStringLiteral("table")}));
    }

    void anOldNameIndexIsReplacedAndTheRowsKept() {
        TestDataFolder folder;
        // Recreates an older layout: the no-case title index is replaced by an index on
        // lower(Title), and rows are added with mixed case and a NULL prize.
        folder.exec(
            {QStringLiteral("drop index ix_Name_TitleNoCase"),
             QStringLiteral("create index ix_Name_TitleLower on tb_Name(lower(Title))"),
             QStringLiteral("insert into tb_Name(Title, PrizeID) values('Zhang', 2), ('李四', null)")});
        // The names are sorted in the subquery and joined with spaces, so the comparison below is
        // against one fixed string.
        const auto indexNames = [] {
            return RunQuery(QStringLiteral(
                                "select group_concat(name, ' ') as n from (select name from "
                                "sqlite_master where type = 'index' and tbl_name = 'tb_Name' order by name)"),
                            QStringLiteral("Data/Data.dll"))
                ->FieldValByNameAsString(QStringLiteral("n"));
        };
        // Taken before the upgrade, so the comparison below shows the rows survive dropping and
        // recreating indexes.
        const QString rowsBefore = ReadRows();
        // Running the upgrade twice checks that a database already in the new layout is left as it
        // is.
        for (int run = 0; run < 2; ++run) // the second finds nothing to do
            UpgradeNameIndex(QStringLiteral("Data/Data.dll"));
        QCOMPARE(indexNames(), QStringLiteral("ix_Name_PrizeID ix_Name_Title ix_Name_TitleNoCase"));
        QCOMPARE(ReadRows(), rowsBefore);
        // The case-insensitive lookup must find 'Zhang' from 'ZHANG' through the rebuilt index.
        QVERIFY(RowExists(QStringLiteral("tb_Name"), QStringLiteral("Title"), QStringLiteral("ZHANG"), true));
    }

    void aSecondProgramOnTheSameDataFolderTouchesNothing() {
        TestDataFolder folder;
        const QString dbFile = folder.path(QStringLiteral("Data/Data.dll"));
        QProcess first;
        // The worker process takes the folder lock and prints "locked" once it holds it. The claim
        // below waits for that line, so the lock is in place before it runs.
        first.start(QStringLiteral(LUCKY_BULK_WORKER), {folder.root(), QStringLiteral("hold-lock")});
        QVERIFY(first.waitForReadyRead(10000));
        QCOMPARE(first.readLine().trimmed(), QByteArray("locked"));
        const QByteArray before = ReadFile(dbFile);
        std::unique_ptr<TDataFolderLock> lock;
        // Scripts the answer to the error box the failed claim is expected to show. Without it the
        // modal box would have no answer.
        answerNext(ModalHook::Kind::Error);
        QVERIFY(!ClaimDataFolder(lock));
        QVERIFY(!lock);
        QVERIFY(ModalHook::shown().last().text.startsWith(
            QStringLiteral("抽奖程序已经在使用这个数据文件夹运行")));
        // A byte-for-byte match shows the refused start neither opened nor wrote the database.
        QCOMPARE(ReadFile(dbFile), before);
        // A program that crashed leaves its lock behind; the next start takes it over.
        first.kill();
        // Waits until the killed process has exited, so the system's lock on the file is released
        // before claiming.
        first.waitForFinished();
        QVERIFY(ClaimDataFolder(lock));
        QVERIFY(lock && lock->isLocked());
    }

    // A lock that names another computer: a copy of the folder is taken over without a word; the
    // folder that computer locked (over the network), or one with no note to tell, is the
    // operator's to decide, and a No says why nothing started and how to go on.
    void aLockFromElsewhere_data() {
        QTest::addColumn<QString>("holder"); // "other computer", "copied folder" (this computer's)
        QTest::addColumn<QString>("note");   // the note beside the lock: "", "this folder", "another folder"
        QTest::addColumn<int>("answer");     // the question's answer: 1 yes, 0 no, -1 no question
        QTest::addColumn<bool>("claimed");
        // With no note beside the lock, the operator's answer decides: Yes claims the folder, No
        // leaves it alone.
        QTest::newRow("another computer's lock, taken over") << "other computer" << "" << 1 << true;
        QTest::newRow("another computer's lock, left alone") << "other computer" << "" << 0 << false;
        // A note naming this very folder means the other computer locked it over the network, so
        // the question is still asked.
        QTest::newRow("another computer's lock on this very folder, left alone")
            << "other computer" << "this folder" << 0 << false;
        // A note naming another folder marks a copy, which is taken over with no question (-1).
        QTest::newRow("a folder copied from another computer") << "other computer" << "another folder" << -1 << true;
        QTest::newRow("a lock copied with the folder") << "copied folder" << "another folder" << -1 << true;
    }
    void aLockFromElsewhere() {
        QFETCH(QString, holder);
        QFETCH(QString, note);
        QFETCH(int, answer);
        QFETCH(bool, claimed);
        TestDataFolder folder;
        // The lock file inside the test's data folder; the note file beside it has the same name
        // plus ".folder".
        const QString lockFile = folder.path(QStringLiteral("Data/luckydraw.lock"));
        // Stands for the folder the lock was first made in. The copy under test carries that
        // folder's lock.
        QTemporaryDir original;
        std::unique_ptr<QLockFile> running;
        if (holder == u"other computer") {
            // A Windows laptop's lock, as that laptop's program left it when it was killed.
            WriteFile(lockFile, "4242\nluckydraw\nspare-laptop-1\n5e0b7f31-9c2a-4d68-b1f4-7a3e92c0d6b8\n\n");
        } else {
            // This very process runs on the original folder; the copy carries its lock along.
            running = std::make_unique<QLockFile>(original.filePath(QStringLiteral("luckydraw.lock")));
            // A timeout of 0 returns at once. The lock now exists, is held by this process, and
            // names this computer.
            QVERIFY(running->tryLock(0));
            // The copied contents name a live process on this computer, but nothing holds the lock
            // for the copy's path.
            WriteFile(lockFile, ReadFile(original.filePath(QStringLiteral("luckydraw.lock"))));
        }
        if (note == u"this folder")
            WriteFile(folder.path(QStringLiteral("Data/luckydraw.lock.folder")),
                      QFileInfo(folder.path(QStringLiteral("Data"))).canonicalFilePath().toUtf8());
        else if (note == u"another folder")
            WriteFile(folder.path(QStringLiteral("Data/luckydraw.lock.folder")), "C:/Users/event/LuckyDraw/Data");
        // Taken before claiming, so a refused claim can be shown to have left the lock file byte
        // for byte as it was.
        const QByteArray before = ReadFile(lockFile);
        // Scripts Yes or No for the takeover question. Rows with -1 script nothing, since no
        // question is expected.
        if (answer >= 0)
            answerNext(ModalHook::Kind::Question, answer == 1);
        // After a No, a warning follows that explains why nothing started.
        if (answer == 0)
            answerNext(ModalHook::Kind::Warning);
        std::unique_ptr<TDataFolderLock> lock;
        QCOMPARE(ClaimDataFolder(lock), claimed);
        QCOMPARE(bool(lock), claimed);
        if (answer >= 0) {
            // The question must be the first box, must name the other computer, and must not
            // default to Yes, so that pressing Enter does not take the folder.
            const ModalHook::Shown& asked = ModalHook::shown().first();
            QVERIFY2(asked.text.contains(u"spare-laptop-1") && asked.text.contains(u"接管"),
                     qPrintable(asked.text));
            QVERIFY(!asked.yesIsDefault);
        }
        if (answer == 0) {
            const QString told = ModalHook::shown().last().text;
            // The warning must say nothing started, name the other computer, and tell the operator
            // to choose Yes next time.
            QVERIFY2(told.contains(u"没有启动") && told.contains(u"spare-laptop-1") && told.contains(u"选择“是”"),
                     qPrintable(told));
        } else {
            // Without a No, the only box is the question, or no box at all when none was asked.
            QCOMPARE(ModalHook::shown().size(), answer >= 0 ? 1 : 0);
        }
        if (!claimed)
            QCOMPARE(ReadFile(lockFile), before);
        else
            QVERIFY(lock->isLocked());
        VERIFY_BOXES_ANSWERED();
    }

    // A lock file left by a program that died names a process id the system may have given to
    // another process since; with no program holding the system's lock it is taken over. A lock
    // that cannot be made (a full disk) stops the start with the real cause, also over such a lock.
    void aLockLeftBehindOrNoRoomForOne_data() {
        QTest::addColumn<bool>("leftBehind");
        QTest::addColumn<bool>("diskFull");
        QTest::newRow("left behind, its id now another process's") << true << false;
        QTest::newRow("a full disk") << false << true;
        QTest::newRow("left behind, and a full disk") << true << true;
    }
    void aLockLeftBehindOrNoRoomForOne() {
        QFETCH(bool, leftBehind);
        QFETCH(bool, diskFull);
        TestDataFolder folder;
        const QString lockFile = folder.path(QStringLiteral("Data/luckydraw.lock"));
        // Writes this test's own process id, name and host: a process id alive on this computer,
        // but with no program holding the system's lock on the file.
        if (leftBehind) // this very test's process id, running, on this computer, as the program
            WriteFile(lockFile, QStringLiteral("%1\n%2\n%3\n")
                                    .arg(QCoreApplication::applicationPid())
                                    .arg(QCoreApplication::applicationName(), QSysInfo::machineHostName())
                                    .toUtf8());
        std::unique_ptr<TDataFolderLock> lock;
        if (diskFull) {
            answerNext(ModalHook::Kind::Error);
            // Arms a full-disk failure for the claim's file operation, and answers the error box
            // it should raise.
            IoFaults::FailNth(1, IoFaults::Failure::DiskFull);
        }
        const bool claimed = ClaimDataFolder(lock);
        // Switched off right after the claim, so the file reads and checks that follow run without
        // injected failures.
        IoFaults::Off();
        QCOMPARE(claimed, !diskFull);
        QCOMPARE(bool(lock), !diskFull);
        if (diskFull) {
            const QString told = ModalHook::shown().last().text;
            // The message must give the full disk as the cause. It must not use the
            // already-running wording from the second-program test, even when a lock was left
            // behind.
            QVERIFY2(told.contains(QStringLiteral("磁盘已满")) &&
                         !told.contains(QStringLiteral("已经在使用")),
                     qPrintable(told));
        } else {
            QVERIFY(lock->isLocked());
        }
        VERIFY_BOXES_ANSWERED();
    }

    void aReaderHoldingALockOnlyDelaysAWrite() {
        TestDataFolder folder;
        TSQLiteDatabase reader(folder.path(QStringLiteral("Data/Data.dll")), DatabaseKey());
        // "begin immediate" takes the write lock at once, so any write from another connection
        // must wait until commit.
        reader.RunSql(QStringLiteral("begin immediate"));
        QElapsedTimer waited;
        waited.start();
        // The write waits for the lock instead of failing at once; the event loop of this test
        // is not running, so the lock is given back from another thread.
        std::thread release([&] {
            QThread::msleep(300);
            reader.RunSql(QStringLiteral("commit"));
        });
        // RunStatement opens its own connection. It returns true only if the insert was stored
        // after waiting, rather than failing at once with a busy error.
        const bool stored = RunStatement(QStringLiteral("insert into tb_Name(Title) values('等一下')"),
                                         QStringLiteral("Data/Data.dll"));
        release.join();
        QVERIFY(stored);
        // The commit comes after 300 ms, and the 250 ms bound leaves room for timer and sleep
        // imprecision.
        QVERIFY(waited.elapsed() >= 250);
    }

    void newFileGetsTheSchemaAndAnExistingOneIsKept() {
        TestDataFolder folder(false);
        QFile empty(dbFile());
        // A zero-length file counts as an empty database, so EnsureDatabase must create the schema
        // in it.
        QVERIFY(empty.open(QIODevice::WriteOnly)); // what an interrupted engine open leaves
        empty.close();
        // Returns true when the schema was created; the count of 0 below shows the tables exist.
        QVERIFY(EnsureDatabase(dbFile()));
        QCOMPARE(
            RunQuery(QStringLiteral("select count(*) as n from tb_Name"), QStringLiteral("Data/Data.dll"))
                ->FieldValByNameAsString(QStringLiteral("n")),
            QStringLiteral("0"));
        folder.exec({QStringLiteral("insert into tb_Name(Title) values('留下')")});
        // With a stored row, EnsureDatabase returns false, and the count of 1 shows the row was
        // kept.
        QVERIFY(!EnsureDatabase(dbFile()));
        QCOMPARE(
            RunQuery(QStringLiteral("select count(*) as n from tb_Name"), QStringLiteral("Data/Data.dll"))
                ->FieldValByNameAsString(QStringLiteral("n")),
            QStringLiteral("1"));
    }
};

// The moc include that follows is needed because the Q_OBJECT class is declared in this .cpp file.
LUCKY_TEST_MAIN(TestDatabase)
#include "tst_database.moc"
