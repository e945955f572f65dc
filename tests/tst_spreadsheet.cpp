// Participants from spreadsheets and text files, winners and participants to .xlsx.
#include "TestSupport.h"

#include "AppWindows.h"
#include "ClearMemoryHelper.h"
#include "LuckyHelper.h"
#include "Participants.h"
#include "ReadProgressBox.h"
#include "Spreadsheet.h"
#include "SqliteHelper.h"
#include "ufrmMain.h"
#include "ufrmName.h"
#include "ufrmNameColumns.h"
#include "ufrmNameImport.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTableWidget>
#include <set>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif
namespace {

// Workbooks made at build time (make_fixture_workbooks.cpp): "shared.xlsx" and "inline.xlsx".
QString fixture(const QString& name) {
    return QStringLiteral(LUCKY_FIXTURES "/") + name;
}

QStringList storedNames() {
    QStringList out;
    const auto rows =
        RunQuery(QStringLiteral("select Title from tb_Name order by id"), QStringLiteral("Data/Data.dll"));
    for (; !rows->AtEnd(); rows->Advance())
        out << rows->FieldValByNameAsString(QStringLiteral("Title"));
    return out;
}

TfrmNameImport* importer() {
    return AppWindows().frmNameImport;
}

} // namespace

class TestSpreadsheet : public TWindowTest {
    Q_OBJECT

    QTemporaryDir m_files;
    QString file(const QString& name) const { return m_files.filePath(name); }

private Q_SLOTS:

    // Whether the first row is a header, and which column holds the names: the column chooser
    // starts from this guess, and a one-column file with a header shows the chooser at all.
    void firstRowsReadAsHeaders_data() {
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QStringList>("second");
        QTest::addColumn<bool>("header");
        QTest::addColumn<int>("nameColumn");
        QTest::newRow("工号, 姓名, 部门")
            << QStringList{"工号", "姓名", "部门"} << QStringList{"1001", "张伟", "市场部"} << true << 1;
        QTest::newRow("a lone 姓名") << QStringList{"姓名"} << QStringList{"张伟"} << true << 0;
        QTest::newRow("English, spaced")
            << QStringList{"No.", "Full Name"} << QStringList{"1", "Alice"} << true << 1;
        QTest::newRow("名字： with a colon") << QStringList{"名字："} << QStringList{"李四"} << true << 0;
        QTest::newRow("text above numbers")
            << QStringList{"号码", "嘉宾代表"} << QStringList{"8", "王五"} << true << -1;
        QTest::newRow("code above numbers")
            << QStringList{"Code", "Person"} << QStringList{"17", "Bob"} << true << -1;
        QTest::newRow("names only") << QStringList{"张伟", "市场部"} << QStringList{"李娜", "财务部"} << false
                                    << -1;
        QTest::newRow("numbers from the first row")
            << QStringList{"1001", "张伟"} << QStringList{"1002", "李娜"} << false << -1;
    }
    void firstRowsReadAsHeaders() {
        QFETCH(QStringList, first);
        QFETCH(QStringList, second);
        QFETCH(bool, header);
        QFETCH(int, nameColumn);
        const TTableRows rows = {first, second, second};
        const THeaderGuess guess = GuessHeader(rows);
        QCOMPARE(guess.firstRowIsHeader, header);
        QCOMPARE(guess.nameColumn, nameColumn);
        // The chooser as the operator first sees it.
        const TfrmNameColumns chooser({}, rows, [&](int) { return rows; });
        QCOMPARE(chooser.choice().firstRowIsHeader, header);
        QCOMPARE(chooser.choice().columns, QList<int>{std::max(0, nameColumn)});
    }

    // A row of ten thousand fields, one of them a megabyte long: the chooser lists the first few
    // hundred columns and shows every cell cut to a readable width.
    void theChooserStaysReadableWhateverTheRow() {
        QStringList row;
        for (int c = 0; c < 10000; ++c)
            row << QStringLiteral("字段%1").arg(c);
        row[1] = QString(1 << 20, QChar(u'长'));
        const TTableRows rows = {row, row};
        const TfrmNameColumns chooser({}, rows, [&](int) { return rows; });
        const auto* list = Child<QListWidget>(&chooser, "lstColumns");
        const auto* preview = Child<QTableWidget>(&chooser, "tblPreview");
        QCOMPARE(list->count(), 301); // and a line for the rest
        QVERIFY(list->item(300)->text().contains(QStringLiteral("另有 9700 列")));
        QCOMPARE(preview->columnCount(), 300);
        QVERIFY(preview->item(0, 1)->text().size() <= 61);
        for (int c = 0; c < list->count(); ++c)
            QVERIFY(list->item(c)->text().size() < 100);
    }

    // What is no regular file is refused before it is opened: a pipe would keep the reading
    // waiting for ever.
    void onlyARegularFileIsRead() {
        const QString pipe = file(QStringLiteral("names.csv"));
#ifdef Q_OS_WIN
        QSKIP("named pipes are not files in a folder on Windows");
#else
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
#endif
        for (const QString& path : {pipe, m_files.path()}) {
            try {
                ReadTableFile(path);
                QFAIL("read");
            } catch (const ESpreadsheetError& e) {
                QVERIFY2(e.message().contains(QStringLiteral("不是普通的文件")), qPrintable(e.message()));
            }
        }
    }

    // Shapes no real list has, each read within the bounds a file keeps (the first 300 columns of
    // a row, the first characters of a cell, one row for a number met again) or refused as too
    // large with what to do, before memory runs out.
    void hostileShapesAreReadWithinBounds_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("rowCount");     // the rows read
        QTest::addColumn<int>("columnCount");  // ColumnCount, those not kept included
        QTest::addColumn<qint64>("firstCell"); // its length in the file
        QTest::addColumn<QString>("refusal");  // the message, when the file is refused
        QByteArray fields;
        for (int c = 0; c < 100000; ++c)
            fields += (c ? "," : "") + QByteArray::number(c);
        QTest::newRow("a row of 100,000 fields") << "wide.csv" << fields << 1 << 100000 << qint64(1) << "";
        constexpr qint64 huge = 4 << 20;
        QTest::newRow("a cell of 4 MB") << "cell.csv" << QByteArray(huge, 'x') + "\n张三\n"
                                        << 2 << 1 << huge << "";
        QTest::newRow("a GB18030 cell of 4 MB")
            << "cell.txt"
            << EncodeText(QString(huge / 2, QChar(u'长')) + QStringLiteral("\r\n张三\r\n"), "GB18030") << 2
            << 1 << huge / 2 << "";
        const QByteArray cell = "<c r=\"A1\" t=\"inlineStr\"><is><t>甲</t></is></c>";
        QTest::newRow("50,000 rows of r=\"1\"")
            << "same.xlsx" << MakeWorkbook(("<row r=\"1\">" + cell + "</row>").repeated(50000)) << 1 << 1
            << qint64(1) << "";
        QTest::newRow("rows 2 and 1 in turn, 20,000 times")
            << "turns.xlsx"
            << MakeWorkbook(("<row r=\"2\"><c r=\"B2\"><v>7</v></c></row><row r=\"1\">" + cell + "</row>")
                                .repeated(20000))
            << 2 << 2 << qint64(1) << "";
        // Under the 4 MB past which a part must pack at least 1 : 200.
        QTest::newRow("a workbook cell of 3 MB")
            << "big.xlsx"
            << MakeWorkbook("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + QByteArray(3 << 20, 'x') +
                            "</t></is></c></row>")
            << 1 << 1 << qint64(3 << 20) << "";
        // One letter a line: a row, a cell and a text of one character each.
        const qint64 lines = kMostTableBytes / (kRowBytes + kCellBytes + kTextBytes + kCharBytes) + 1;
        QTest::newRow("past the budget") << "long.txt" << QByteArray("x\n").repeated(lines) << 0 << 0
                                         << qint64(0) << "内容太多，超出了一份名单的正常大小";
    }
    void hostileShapesAreReadWithinBounds() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(int, rowCount);
        QFETCH(int, columnCount);
        QFETCH(qint64, firstCell);
        QFETCH(QString, refusal);
        WriteFile(file(name), bytes);
        bytes.clear();
        if (!refusal.isEmpty()) {
            // Refused with the box, the memo as it was.
            CreateAppWindows();
            QPlainTextEdit* memo = Child<QPlainTextEdit>(importer(), "mmName");
            const QString before = memo->toPlainText();
            answerNext(ModalHook::Kind::OpenFile, true, file(name));
            answerNext(ModalHook::Kind::Error);
            importer()->btnFromFileClick();
            QVERIFY2(ModalHook::shown().last().text.contains(refusal),
                     qPrintable(ModalHook::shown().last().text));
            QVERIFY(ModalHook::shown().last().text.contains(QStringLiteral("另存为 .csv")));
            QCOMPARE(memo->toPlainText(), before);
            return;
        }
        const TTableRows rows = ReadTableFile(file(name));
        QCOMPARE(static_cast<int>(rows.size()), rowCount);
        QCOMPARE(ColumnCount(rows), columnCount);
        for (const QStringList& row : rows) {
            QVERIFY(row.size() <= kMostColumnsKept);
            for (const QString& text : row)
                QVERIFY(text.size() <= kLongestCellKept);
        }
        QCOMPARE(rows.CellLength(0, 0), firstCell);
        // A cut cell is still told as long as it is.
        TRowsLeftOut leftOut;
        NamesFromRows(rows, {0}, false, &leftOut);
        QCOMPARE(leftOut.tooLong, firstCell > kMaxNameLength ? 1 : 0);
        if (firstCell > kMaxNameLength)
            QVERIFY2(
                leftOut.tooLongLines.constFirst().endsWith(QStringLiteral("共 %1 个字）").arg(firstCell)),
                qPrintable(leftOut.tooLongLines.constFirst()));
    }

    // 取消 while a file is read: the read stops, its thread is gone, the memo stays as it was
    // and nothing alarming is said; let through, the same read fills the memo.
    void cancelLeavesTheMemoAsItWas_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("cancel");
        QTest::newRow("a .csv, 取消") << "list.csv" << true;
        QTest::newRow("a .xlsx, 取消") << "list.xlsx" << true;
        QTest::newRow("a .csv read to its end") << "list.csv" << false;
    }
    void cancelLeavesTheMemoAsItWas() {
        QFETCH(QString, name);
        QFETCH(bool, cancel);
        // More than one step of the reading: a few megabytes, a few thousand cells.
        constexpr int count = 200000;
        if (name.endsWith(QLatin1String(".csv"))) {
            QByteArray text;
            for (int i = 0; i < count; ++i)
                text += QStringLiteral("参选人%1\n").arg(i).toUtf8();
            WriteFile(file(name), text);
        } else {
            QByteArray rows;
            for (int i = 1; i <= 5000; ++i)
                rows += "<row r=\"" + QByteArray::number(i) + "\"><c t=\"inlineStr\"><is><t>参选人" +
                        QByteArray::number(i) + "</t></is></c></row>";
            WriteFile(file(name), MakeWorkbook(rows));
        }
        CreateAppWindows();
        importer()->show();
        QPlainTextEdit* memo = Child<QPlainTextEdit>(importer(), "mmName");
        const QString before = memo->toPlainText();
        answerNext(ModalHook::Kind::OpenFile, true, file(name));
        answerNext(ModalHook::Kind::Progress, !cancel);
        QTest::mouseClick(Child<QPushButton>(importer(), "btnFromFile"), Qt::LeftButton);
        QCOMPARE(ReadsRunning(), 0);
        QCOMPARE(ModalHook::shown().size(), 2); // the open dialog and the progress, no box
        QCOMPARE(ModalHook::shown().last().kind, ModalHook::Kind::Progress);
        QVERIFY(ModalHook::shown().last().text.contains(name));
        if (cancel) {
            QCOMPARE(memo->toPlainText(), before);
            QCOMPARE(Child<QLabel>(importer(), "lblNextStep")->text(), QString());
        } else {
            QCOMPARE(importer()->MemoLineCount(), count);
        }
        QCOMPARE(storedNames(), QStringList());
    }

    void workbookCellsReadAsShown_data() {
        QTest::addColumn<bool>("inlineStrings");
        QTest::newRow("shared strings") << false;
        QTest::newRow("inline strings") << true;
    }
    void workbookCellsReadAsShown() {
        QFETCH(bool, inlineStrings);
        const QString book =
            fixture(inlineStrings ? QStringLiteral("inline.xlsx") : QStringLiteral("shared.xlsx"));
        QCOMPARE(XlsxSheetNames(book), QStringList({"名单", "备用"}));
        const TTableRows rows = ReadTableFile(book);
        QCOMPARE(static_cast<int>(rows.size()), 4);
        QCOMPARE(rows[1], QStringList({"1001", "张三", "110101199003077777", "2026-01-15", "2", "12345"}));
        QCOMPARE(rows[2], QStringList());
        QCOMPARE(rows[3], QStringList({"123456789012", "李四", "", "", "李四!", "0.3"}));
        QCOMPARE(ReadXlsxSheet(book, 1), TTableRows({{"王五"}}));
        // Two columns joined make a name; the header row and the empty row give none.
        QCOMPARE(NamesFromRows(rows, {0, 1}, true), QStringList({"1001 张三", "123456789012 李四"}));
    }

    void textFilesDecodeAndSplit_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<TTableRows>("rows");
        const QString quoted = QStringLiteral(
            "工号,姓名\r\n1,\"张三, 财务部\"\r\n2,\"李四\r\n（人事部）\"\r\n3,\"王\"\"五\"\"\"\r\n");
        const TTableRows expected = {
            {"工号", "姓名"}, {"1", "张三, 财务部"}, {"2", "李四\r\n（人事部）"}, {"3", "王\"五\""}};
        QTest::newRow("GB18030 with quotes") << EncodeText(quoted, "GB18030") << expected;
        QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF") + quoted.toUtf8() << expected;
        QByteArray utf16("\xFF\xFE");
        utf16.append(reinterpret_cast<const char*>(quoted.utf16()), quoted.size() * 2);
        QTest::newRow("UTF-16 with BOM") << utf16 << expected;
        QTest::newRow("tab separated, no BOM")
            << QStringLiteral("a\tb c\n1\t张三\n").toUtf8() << TTableRows({{"a", "b c"}, {"1", "张三"}});
        QTest::newRow("semicolons") << QByteArray("x;y\n1;2") << TTableRows({{"x", "y"}, {"1", "2"}});
        QTest::newRow("one column") << QByteArray("甲\n\n乙\n") << TTableRows({{"甲"}, {""}, {"乙"}});
        QStringEncoder le(QStringEncoder::Utf16LE);
        QStringEncoder be(QStringEncoder::Utf16BE);
        QTest::newRow("UTF-16 LE without BOM") << QByteArray(le(quoted)) << expected;
        QTest::newRow("UTF-16 BE without BOM") << QByteArray(be(quoted)) << expected;
    }
    void textFilesDecodeAndSplit() {
        QFETCH(QByteArray, bytes);
        QFETCH(TTableRows, rows);
        WriteFile(file(QStringLiteral("t.csv")), bytes);
        QCOMPARE(ReadTableFile(file(QStringLiteral("t.csv"))), rows);
    }

    void filesThatCannotBeReadSayWhatToDo_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes"); // "<truncated>": the first half of a real workbook
        QTest::addColumn<QString>("message");
        QTest::newRow("old .xls") << "old.xls"
                                  << QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(500, '\0')
                                  << "另存为 .xlsx 或 .csv";
        QTest::newRow("password") << "locked.xlsx"
                                  << QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(500, '\0')
                                  << "密码";
        QTest::newRow("truncated") << "cut.xlsx" << QByteArray("<truncated>") << "已损坏";
        QTest::newRow("empty") << "empty.csv" << QByteArray() << "是空的";
        // Hostile workbooks: each is refused before anything is allocated by what it claims.
        const QByteArray cell = "<c r=\"A1\" t=\"inlineStr\"><is><t>甲</t></is></c>";
        QTest::newRow("column past XFD")
            << "wide.xlsx"
            << MakeWorkbook("<row r=\"1\"><c r=\"ZZZZZZ1\" t=\"inlineStr\"><is><t>x</t></is></c></row>")
            << "超出了表格的范围";
        QTest::newRow("row past the last")
            << "tall.xlsx" << MakeWorkbook("<row r=\"2147483647\">" + cell + "</row>") << "超出了表格的范围";
        const QByteArray shared = "<si><t>甲</t></si><si><t>乙</t></si>";
        for (const char* index : {"2", "-1", "x", "99999999999999999999"})
            QTest::newRow(qPrintable(QStringLiteral("shared string %1").arg(QLatin1String(index))))
                << "shared.xlsx"
                << MakeWorkbook("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row><row r=\"2\"><c r=\"A2\" "
                                "t=\"s\"><v>" +
                                    QByteArray(index) + "</v></c></row>",
                                shared)
                << "共享文字的编号";
        QTest::newRow("a part that unpacks to 60 MB of 1 KB")
            << "bomb.xlsx"
            << MakeWorkbook("<row r=\"1\">" + cell + "</row>" + QByteArray(60 * 1024 * 1024, ' '))
            << "解压后";
    }
    void filesThatCannotBeReadSayWhatToDo() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        if (bytes == "<truncated>") {
            const QByteArray whole = ReadFile(fixture(QStringLiteral("shared.xlsx")));
            bytes = whole.left(whole.size() / 2);
        }
        WriteFile(file(name), bytes);
        CreateAppWindows();
        importer()->show();
        QPlainTextEdit* memo = Child<QPlainTextEdit>(importer(), "mmName");
        const QString before = memo->toPlainText();
        const qint64 peakBefore = PeakMemoryMB();
        answerNext(ModalHook::Kind::OpenFile, true, file(name));
        answerNext(ModalHook::Kind::Error);
        QTest::mouseClick(Child<QPushButton>(importer(), "btnFromFile"), Qt::LeftButton);
        QCOMPARE(ModalHook::shown().size(), 2); // the dialog and one box
        QVERIFY2(ModalHook::shown().last().text.contains(message),
                 qPrintable(ModalHook::shown().last().text));
        QCOMPARE(memo->toPlainText(), before);
        QCOMPARE(storedNames(), QStringList());
        // Refused before anything was allocated by what the file claims.
        QVERIFY2(PeakMemoryMB() - peakBefore < 300, qPrintable(QString::number(PeakMemoryMB() - peakBefore)));
    }

    void farApartCellsKeepOnlyTheUsedColumns() {
        // 1,000 rows with a cell in A and one in XFD: not 16 million cells, two columns.
        QByteArray rows;
        for (int r = 1; r <= 1000; ++r)
            rows += QStringLiteral("<row r=\"%1\"><c r=\"A%1\" t=\"inlineStr\"><is><t>甲%1</t></is></c>"
                                   "<c r=\"XFD%1\"><v>%1</v></c></row>")
                        .arg(r)
                        .toUtf8();
        WriteFile(file(QStringLiteral("far.xlsx")), MakeWorkbook(rows));
        const TTableRows read = ReadTableFile(file(QStringLiteral("far.xlsx")));
        QCOMPARE(static_cast<int>(read.size()), 1000);
        QCOMPARE(read[999], QStringList({"甲1000", "1000"}));
    }

    void aWorkbookFillsTheMemoAndTheImportStoresIt() {
        QVERIFY(QFile::copy(fixture(QStringLiteral("shared.xlsx")), file(QStringLiteral("staff.xlsx"))));
        CreateAppWindows();
        importer()->show();
        answerNext(ModalHook::Kind::OpenFile, true, file(QStringLiteral("staff.xlsx")));
        answerNext(ModalHook::Kind::Dialog, true, QStringLiteral("sheet=0;columns=0,1;header=1"));
        QTest::mouseClick(Child<QPushButton>(importer(), "btnFromFile"), Qt::LeftButton);
        QCOMPARE(ModalHook::shown()[0].caption,
                 QStringLiteral("名单文件(*.xlsx *.csv *.txt);;Excel 工作簿(*.xlsx);;"
                                "CSV 文件(*.csv);;文本文件(*.txt)"));
        QCOMPARE(Child<QPlainTextEdit>(importer(), "mmName")->toPlainText(),
                 QStringLiteral("1001 张三\n123456789012 李四"));
        QCOMPARE(storedNames(), QStringList()); // nothing stored before the import press
        QTest::mouseClick(Child<QPushButton>(importer(), "btnImport"), Qt::LeftButton);
        QCOMPARE(storedNames(), QStringList({"1001 张三", "123456789012 李四"}));

        // A second sheet chosen in the dialog.
        answerNext(ModalHook::Kind::OpenFile, true, file(QStringLiteral("staff.xlsx")));
        answerNext(ModalHook::Kind::Dialog, true, QStringLiteral("sheet=1;columns=0;header=0"));
        QTest::mouseClick(Child<QPushButton>(importer(), "btnFromFile"), Qt::LeftButton);
        QCOMPARE(Child<QPlainTextEdit>(importer(), "mmName")->toPlainText(), QStringLiteral("王五"));
    }

    void aOneColumnFileNeedsNoDialog() {
        WriteFile(file(QStringLiteral("one.txt")), "甲\r\n\r\n  乙  \r\n");
        CreateAppWindows();
        importer()->show();
        answerNext(ModalHook::Kind::OpenFile, true, file(QStringLiteral("one.txt")));
        QTest::mouseClick(Child<QPushButton>(importer(), "btnFromFile"), Qt::LeftButton);
        QCOMPARE(ModalHook::shown().size(), 1);
        QCOMPARE(Child<QPlainTextEdit>(importer(), "mmName")->toPlainText(), QStringLiteral("甲\n乙"));
    }

    // Every line of a file becomes a name or is counted in the note with its reason; a line whose
    // only text a stray separator moved out of the chosen column is read as its paste would be.
    void everyLineIsANameOrCountedInTheNote_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("choice"); // the answer of the column chooser
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("note"); // between "还没有保存。" and "请检查"
        QTest::newRow("a name after a stray tab")
            << "名单.txt" << QStringLiteral("张三\n李四\n\t周三\t\n王五\n赵六\n").toUtf8()
            << "sheet=0;columns=0;header=0" << QStringList{"张三", "李四", "周三", "王五", "赵六"}
            << "有 1 行的名字不在所选的列，已按整行读入。";
        QTest::newRow("a header and blank lines")
            << "名单.txt"
            << QStringLiteral("姓名\t部门\n张三\t财务部\n\t\n\u3000\t\u00A0\n李四\t人事部\n\n").toUtf8()
            << "sheet=0;columns=0;header=1" << QStringList{"张三", "李四"}
            << "有 4 行没有读入：1 行是表头，3 行是空行。";
        QTest::newRow("text in several other columns")
            << "名单.csv" << QStringLiteral("工号,姓名,部门\n1,张三,财务部\n2,,人事部\n,,\n").toUtf8()
            << "sheet=0;columns=1;header=1" << QStringList{"张三"}
            << "有 3 行没有读入：1 行是表头，1 行是空行，1 行所选的列是空的、文字分在其他几列。";
        QTest::newRow("one column, no chooser")
            << "名单.txt" << QStringLiteral("甲\r\n\r\n  乙  \r\n").toUtf8() << "" << QStringList{"甲", "乙"}
            << "有 1 行没有读入：1 行是空行。";
        // Read in the encoding that reads most lines; a line that is no text in it is named and
        // left out, never stored garbled.
        const QString resave =
            QStringLiteral("请在记事本中改好这些行，把文件另存为 UTF-8 编码，再从文件导入一次。");
        QTest::newRow("wholly GB18030")
            << "名单.txt" << EncodeText(QStringLiteral("张三\r\n李四\r\n王五\r\n"), "GB18030") << ""
            << QStringList{"张三", "李四", "王五"} << "";
        // Every line of it passes as GB18030 too, garbled: the UTF-8 lines outweigh it.
        QTest::newRow("UTF-8 with one Latin-1 line")
            << "名单.txt" << QByteArray("张三\n李四\nM\xFCller\n王五\n赵六\n孙七\n") << ""
            << QStringList{"张三", "李四", "王五", "赵六", "孙七"}
            << "有 1 行没有读入：1 行的文字无法识别（第 3 行）。" + resave;
        QTest::newRow("GB18030 with a character cut off")
            << "名单.csv"
            << EncodeText(QStringLiteral("张三\r\n李四\r\n王"), "GB18030") + "\xCD\r\n" +
                   EncodeText(QStringLiteral("赵六\r\n"), "GB18030")
            << "" << QStringList{"张三", "李四", "赵六"}
            << "有 1 行没有读入：1 行的文字无法识别（第 3 行）。" + resave;
        QTest::newRow("UTF-8 with BOM, twelve Latin-1 lines")
            << "名单.txt" << QByteArray("\xEF\xBB\xBF甲\n\n") + QByteArray("Jos\xE9\n").repeated(12) + "乙\n"
            << "" << QStringList{"甲", "乙"}
            << "有 13 行没有读入：12 行的文字无法识别（第 3、4、5、6、7、8、9、10、11、12 行等），1 "
               "行是空行。" +
                   resave;
    }
    void everyLineIsANameOrCountedInTheNote() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, choice);
        QFETCH(QStringList, names);
        QFETCH(QString, note);
        WriteFile(file(name), bytes);
        CreateAppWindows();
        importer()->show();
        answerNext(ModalHook::Kind::OpenFile, true, file(name));
        if (!choice.isEmpty())
            answerNext(ModalHook::Kind::Dialog, true, choice);
        QTest::mouseClick(Child<QPushButton>(importer(), "btnFromFile"), Qt::LeftButton);
        QCOMPARE(Child<QPlainTextEdit>(importer(), "mmName")->toPlainText(), names.join(u'\n'));
        QCOMPARE(
            Child<QLabel>(importer(), "lblNextStep")->text(),
            QStringLiteral("已从 %1 读入 %2 个名字，还没有保存。%3请检查左侧名单，然后按“导入左侧名单”。")
                .arg(name)
                .arg(names.size())
                .arg(note));
        QTest::mouseClick(Child<QPushButton>(importer(), "btnImport"), Qt::LeftButton);
        QCOMPARE(storedNames(), names);
    }

    // The writer program gets the sheets through a pipe: on Windows a pipe read as text ended at
    // the byte 0x1A (in 刚 and 业) and changed CR LF. A cell keeps TAB and the line break; the
    // other control characters are left out, and CR LF or a lone CR becomes a line break.
    void workbookTextsArriveWhateverTheirBytes_data() {
        QTest::addColumn<TTableRows>("rows");
        QTest::addColumn<TTableRows>("expected");
        const TTableRows names = {{"冯建刚"}, {"王业"}, {"陈刚"}, {"王强"}};
        QTest::newRow("names") << names << names;

        QString controls;
        for (char16_t c = 0; c < 0x20; ++c)
            controls += QChar(c);
        QString narrow; // ASCII and every two-byte UTF-8 sequence
        for (char16_t c = 0x20; c < 0x800; ++c)
            narrow += QChar(c);
        QString wide; // every first byte of a UTF-16 unit, every lead byte E0..EF, and 0x1A
        for (int high = 0x08; high <= 0xFF; ++high) {
            if (high < 0xD8 || high > 0xDF)
                wide += QChar(static_cast<char16_t>(high << 8 | 0x1A));
        }
        QString beyond; // surrogate pairs D8..DF and the lead bytes F0..F4
        for (const char32_t c :
             {0x20000U, 0x20100U, 0x20200U, 0x20300U, 0x50000U, 0x90000U, 0xF0000U, 0x10FFFDU})
            beyond += QString::fromUcs4(&c, 1);
        // In cells short enough to be read back whole.
        QStringList narrowCells;
        for (qsizetype at = 0; at < narrow.size(); at += kLongestCellKept / 2)
            narrowCells << narrow.mid(at, kLongestCellKept / 2);
        const QStringList row =
            QStringList{controls} + narrowCells + QStringList{wide, beyond, QStringLiteral("甲\r\n乙\r丙")};

        // The row covers every byte value as the pipe carries it (UTF-16) and every byte UTF-8 has.
        const QString all = row.join(QString());
        std::set<int> pipeBytes;
        for (const QChar c : all) {
            pipeBytes.insert(c.unicode() >> 8);
            pipeBytes.insert(c.unicode() & 0xFF);
        }
        QCOMPARE(static_cast<int>(pipeBytes.size()), 256);
        std::set<int> utf8Bytes;
        for (const char b : all.toUtf8())
            utf8Bytes.insert(static_cast<unsigned char>(b));
        QCOMPARE(static_cast<int>(utf8Bytes.size()), 256 - 2 - 11); // never C0, C1, F5..FF

        QTest::newRow("every byte value")
            << TTableRows{row, {"王业"}}
            << TTableRows{QStringList{QStringLiteral("\t\n\n")} + narrowCells +
                              QStringList{wide, beyond, QStringLiteral("甲\n乙\n丙")},
                          {"王业"}};
    }
    void workbookTextsArriveWhateverTheirBytes() {
        QFETCH(TTableRows, rows);
        QFETCH(TTableRows, expected);
        TSheetData sheet;
        sheet.name = QStringLiteral("中奖名单");
        sheet.header = {QStringLiteral("中奖人")};
        sheet.countColumns = {false};
        sheet.rows = rows;
        try {
            WriteXlsx(file(QStringLiteral("bytes.xlsx")), {sheet});
        } catch (const ESpreadsheetError& e) {
            QFAIL(qPrintable(e.message()));
        }
        expected.insert(expected.begin(), sheet.header);
        QCOMPARE(ReadTableFile(file(QStringLiteral("bytes.xlsx"))), expected);
    }

    void winnersAndParticipantsRoundTripThroughXlsx() {
        const QString longName(200, QChar(0x8D75));
        m_folder->exec(
            {QStringLiteral("insert into tb_Prize(id, Title, AllNum, PerNum, PrizeTitle, Sort) values(1, "
                            "'二等奖', 5, 5, '电视', 2)"),
             QStringLiteral("insert into tb_Prize(id, Title, AllNum, PerNum, PrizeTitle, Sort) values(2, "
                            "'一等奖', 5, 5, '', 1)"),
             QStringLiteral("insert into tb_Name(Title, PrizeID) values('=1+1', 1)"),
             QStringLiteral("insert into tb_Name(Title, PrizeID) values('00123', 1)"),
             QStringLiteral("insert into tb_Name(Title, PrizeID) values(%1, 2)").arg(QuotedStr(longName)),
             QStringLiteral("insert into tb_Name(Title) values('没中奖')")});
        CreateAppWindows();
        // The stage's winners export, as an .xlsx chosen by the typed suffix.
        answerNext(ModalHook::Kind::SaveFile, true, file(QStringLiteral("winners.xlsx")));
        AppWindows().FrmMain->findChild<QAction*>(QStringLiteral("NExportLucky"))->trigger();
        QCOMPARE(ModalHook::shown().last().caption, QStringLiteral("txt文件(*.txt);;Excel 工作簿(*.xlsx)"));
        QCOMPARE(ReadTableFile(file(QStringLiteral("winners.xlsx"))),
                 TTableRows({{"奖项", "奖品", "中奖人"},
                             {"一等奖", "", longName},
                             {"二等奖", "电视", "00123"},
                             {"二等奖", "电视", "=1+1"}}));

        // The participant list as it shows: running number, text, prize.
        answerNext(ModalHook::Kind::SaveFile, true, file(QStringLiteral("all.xlsx")));
        QTest::mouseClick(Child<QPushButton>(AppWindows().frmName, "btnExportAll"), Qt::LeftButton);
        const TTableRows all = ReadTableFile(file(QStringLiteral("all.xlsx")));
        QCOMPARE(all.front(), QStringList({"序号", "抽奖显示内容(不能重复)", "中奖奖项"}));
        QCOMPARE(all[1], QStringList({"1", "=1+1", "二等奖"}));
        QCOMPARE(static_cast<int>(all.size()), 5);

        // A .txt export is still the tab-separated text.
        answerNext(ModalHook::Kind::SaveFile, true, file(QStringLiteral("all.txt")));
        QTest::mouseClick(Child<QPushButton>(AppWindows().frmName, "btnExportAll"), Qt::LeftButton);
        QVERIFY(ReadFile(file(QStringLiteral("all.txt")))
                    .startsWith(EncodeText(QStringLiteral("序号\t"), SystemAnsiCharset())));
    }
};

LUCKY_TEST_MAIN(TestSpreadsheet)
#include "tst_spreadsheet.moc"
