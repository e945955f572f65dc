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
#include <QBuffer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTableWidget>
#include <QTimer>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <set>
#include <thread>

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

quint32 le(const QByteArray& bytes, qsizetype at, int size) {
    quint32 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

void setLe32(QByteArray& bytes, qsizetype at, quint32 value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// A part's packed data in a zip, found through the central directory.
struct TZipEntry {
    qsizetype central = -1; // its central directory header
    qsizetype local = -1;   // its local header
    qsizetype data = -1;    // its packed data
    qsizetype packed = 0;
};

TZipEntry zipEntry(const QByteArray& zip, const QByteArray& name) {
    for (qsizetype at = zip.indexOf("PK\x01\x02"); at >= 0; at = zip.indexOf("PK\x01\x02", at + 4)) {
        const quint32 nameLength = le(zip, at + 28, 2);
        if (zip.mid(at + 46, nameLength) != name)
            continue;
        TZipEntry entry;
        entry.central = at;
        entry.local = le(zip, at + 42, 4);
        entry.packed = le(zip, at + 20, 4);
        entry.data = entry.local + 30 + le(zip, entry.local + 26, 2) + le(zip, entry.local + 28, 2);
        return entry;
    }
    return {};
}

// The workbook with 8 bytes of one part's packed data changed, at `where` (0..1) of it.
QByteArray damagePart(QByteArray zip, const QByteArray& name, double where = 0.5) {
    const TZipEntry entry = zipEntry(zip, name);
    Q_ASSERT(entry.packed >= 16);
    const qsizetype at =
        entry.data + std::clamp<qsizetype>(qsizetype(entry.packed * where), 0, entry.packed - 8);
    for (qsizetype i = at; i < at + 8; ++i)
        zip[i] = static_cast<char>(zip[i] ^ 0x5A);
    return zip;
}

// The workbook with one part's packed stream cut short: its headers give half its packed size.
QByteArray cutPart(QByteArray zip, const QByteArray& name) {
    const TZipEntry entry = zipEntry(zip, name);
    setLe32(zip, entry.central + 20, static_cast<quint32>(entry.packed / 2));
    if (le(zip, entry.local + 18, 4) != 0)
        setLe32(zip, entry.local + 18, static_cast<quint32>(entry.packed / 2));
    return zip;
}

// A workbook of the five parts a reader looks at, each given or made small: sheet rows, shared
// strings, style entries (cellXfs; numFmtId 14 is a date), relationships and workbook extras.
struct TBookParts {
    QByteArray rows = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>";
    QByteArray shared = "<si><t>张三</t></si>";
    QByteArray styles = "<cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs>";
    QByteArray rels;     // more relationships
    QByteArray workbook; // more of workbook.xml, before its sheets
};

QByteArray makeBook(const TBookParts& parts) {
    return ZipOf(
        {{"xl/workbook.xml",
          "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">" +
              parts.workbook + "<sheets><sheet name=\"名单\" r:id=\"rId1\"/></sheets></workbook>"},
         {"xl/_rels/workbook.xml.rels",
          "<Relationships>" + parts.rels +
              "<Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
         {"xl/styles.xml", "<styleSheet>" + parts.styles + "</styleSheet>"},
         {"xl/sharedStrings.xml", "<sst>" + parts.shared + "</sst>"},
         {"xl/worksheets/sheet1.xml", "<worksheet><sheetData>" + parts.rows + "</sheetData></worksheet>"}});
}

// The same workbook with the named part grown to thousands of elements, so that its reading
// takes many steps.
QByteArray bookWithLargePart(const QByteArray& part) {
    TBookParts parts;
    constexpr int many = 20000;
    QByteArray more;
    for (int i = 0; i < many; ++i) {
        const QByteArray n = QByteArray::number(i);
        if (part == "xl/workbook.xml")
            more += "<definedName name=\"n" + n + "\">名单!$A$" + n + "</definedName>";
        else if (part == "xl/_rels/workbook.xml.rels")
            more += "<Relationship Id=\"x" + n + "\" Target=\"x" + n + ".xml\"/>";
        else if (part == "xl/styles.xml")
            more += "<numFmt numFmtId=\"" + QByteArray::number(200 + i) + "\" formatCode=\"0.00\"/>";
        else if (part == "xl/sharedStrings.xml")
            more += "<si><t>参选人" + n + "</t></si>";
        else
            more += "<row r=\"" + QByteArray::number(i + 2) + "\"><c t=\"inlineStr\"><is><t>参选人" + n +
                    "</t></is></c></row>";
    }
    if (part == "xl/workbook.xml")
        parts.workbook = "<definedNames>" + more + "</definedNames>";
    else if (part == "xl/_rels/workbook.xml.rels")
        parts.rels = more;
    else if (part == "xl/styles.xml")
        parts.styles = "<numFmts>" + more + "</numFmts>" + parts.styles;
    else if (part == "xl/sharedStrings.xml")
        parts.shared += more;
    else
        parts.rows += more;
    return makeBook(parts);
}

const QList<QByteArray> kBookParts = {"xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/styles.xml",
                                      "xl/sharedStrings.xml", "xl/worksheets/sheet1.xml"};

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
        // Valid UTF-8 whose line is longer than a line read on its own (16 MB): judged by its text,
        // not by where its first piece was cut (in the middle of a character).
        constexpr qint64 longLine = 6'000'000;
        QTest::newRow("a UTF-8 line of 18 MB")
            << "line.txt" << QString(longLine, QChar(u'长')).toUtf8() + "\n张三\n"
            << 2 << 1 << longLine << "";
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
        // One part of a real workbook damaged (8 bytes of its packed data changed), or its packed
        // stream cut short: the read ends at the first error and names the part.
        for (const QByteArray& part :
             {QByteArray("xl/workbook.xml"), QByteArray("xl/_rels/workbook.xml.rels"),
              QByteArray("xl/styles.xml"), QByteArray("xl/sharedStrings.xml"),
              QByteArray("xl/worksheets/sheet1.xml")})
            QTest::newRow(qPrintable(QStringLiteral("damaged %1").arg(QLatin1String(part))))
                << "damaged.xlsx"
                << "<damaged>" + part << "已损坏";
        QTest::newRow("sheet's packed stream cut short")
            << "cut.xlsx" << QByteArray("<cut>xl/worksheets/sheet1.xml") << "不完整";
        QTest::newRow("shared strings' packed stream cut short")
            << "cut.xlsx" << QByteArray("<cut>xl/sharedStrings.xml") << "不完整";
        QTest::newRow("a part that unpacks to 60 MB of 1 KB")
            << "bomb.xlsx"
            << MakeWorkbook("<row r=\"1\">" + cell + "</row>" + QByteArray(60 * 1024 * 1024, ' '))
            << "解压后";
    }
    void filesThatCannotBeReadSayWhatToDo() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QByteArray part; // the part named in the message
        if (bytes == "<truncated>") {
            const QByteArray whole = ReadFile(fixture(QStringLiteral("shared.xlsx")));
            bytes = whole.left(whole.size() / 2);
        } else if (bytes.startsWith("<damaged>")) {
            part = bytes.mid(9);
            bytes = damagePart(ReadFile(fixture(QStringLiteral("shared.xlsx"))), part);
        } else if (bytes.startsWith("<cut>")) {
            part = bytes.mid(5);
            bytes = cutPart(ReadFile(fixture(QStringLiteral("shared.xlsx"))), part);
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
        if (!part.isEmpty())
            QVERIFY2(ModalHook::shown().last().text.contains(QString::fromLatin1(part)),
                     qPrintable(ModalHook::shown().last().text));
        QCOMPARE(ReadsRunning(), 0);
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
        // A line break inside a cell (Alt+Enter in Excel) or a quoted field is a blank: the name
        // stays one participant, and the note counts what is stored.
        QTest::newRow("a quoted field over two lines")
            << "名单.csv" << QStringLiteral("张三\r\n\"赵\r\n六\"\r\n李四\r\n\"王\n\n五\"\r\n").toUtf8() << ""
            << QStringList{"张三", "赵 六", "李四", "王 五"} << "";
        QTest::newRow("a workbook cell over two lines")
            << "名单.xlsx"
            << MakeWorkbook(QStringLiteral("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"
                                           "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>1</v></c></row>"
                                           "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>李四\n"
                                           "（人事部）</t></is></c></row>"
                                           "<row r=\"4\"><c r=\"A4\" t=\"inlineStr\"><is><t>王五\u2028"
                                           "</t></is></c></row>")
                                .toUtf8(),
                            QStringLiteral("<si><t>张三</t></si><si><t>赵\r\n六</t></si>").toUtf8())
            << "" << QStringList{"张三", "赵 六", "李四 （人事部）", "王五"} << "";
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

    // Wherever 8 bytes of a part's packed data are changed, the read ends, at once, with the
    // message that the file is damaged: never a loop that waits for the part's end.
    void damagedWorkbooksEndWhereverTheDamage_data() {
        QTest::addColumn<QByteArray>("part");
        for (const QByteArray& part : kBookParts)
            QTest::newRow(part.constData()) << part;
    }
    void damagedWorkbooksEndWhereverTheDamage() {
        QFETCH(QByteArray, part);
        const QByteArray book = bookWithLargePart(part);
        const QString name = file(QStringLiteral("damaged.xlsx"));
        for (const double where : {0.02, 0.1, 0.25, 0.5, 0.75, 0.9, 0.98}) {
            WriteFile(name, damagePart(book, part, where));
            try {
                ReadTableFile(name);
                QFAIL(qPrintable(QStringLiteral("read, damaged at %1").arg(where)));
            } catch (const ESpreadsheetError& e) {
                QVERIFY2(e.message().contains(QStringLiteral("已损坏")), qPrintable(e.message()));
                QVERIFY2(e.message().contains(QString::fromLatin1(part)), qPrintable(e.message()));
            }
        }
        WriteFile(name, cutPart(book, part));
        try {
            ReadTableFile(name);
            QFAIL("read, cut short");
        } catch (const ESpreadsheetError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("不完整")), qPrintable(e.message()));
        }
        // Undamaged, the same workbook reads.
        WriteFile(name, book);
        QCOMPARE(ReadTableFile(name).front(), QStringList{"张三"});
    }

    // 取消 stops the read of every part of a workbook at its next step, whichever part is read.
    void cancelStopsEveryPartOfAWorkbook_data() {
        damagedWorkbooksEndWhereverTheDamage_data();
    }
    void cancelStopsEveryPartOfAWorkbook() {
        QFETCH(QByteArray, part);
        // Damaged near its end, which the read never reaches.
        WriteFile(file(QStringLiteral("large.xlsx")), damagePart(bookWithLargePart(part), part, 0.95));
        TReadProgress progress;
        int steps = 0;
        progress.OnAdvance = [&steps](TReadProgress& p) {
            ++steps;
            p.Cancel();
        };
        QVERIFY_THROWS_EXCEPTION(EReadCancelled,
                                 ReadTableFile(file(QStringLiteral("large.xlsx")), 0, nullptr, &progress));
        QCOMPARE(steps, 1); // at its first step
    }

    // The same through the import window: 取消 on a damaged workbook returns at once, says
    // nothing, leaves the memo as it was and no reading thread behind.
    void cancelOnADamagedWorkbookReturnsPromptly_data() {
        damagedWorkbooksEndWhereverTheDamage_data();
    }
    void cancelOnADamagedWorkbookReturnsPromptly() {
        QFETCH(QByteArray, part);
        const QString name = file(QStringLiteral("damaged.xlsx"));
        WriteFile(name, damagePart(bookWithLargePart(part), part, 0.95));
        CreateAppWindows();
        importer()->show();
        QPlainTextEdit* memo = Child<QPlainTextEdit>(importer(), "mmName");
        const QString before = memo->toPlainText();
        answerNext(ModalHook::Kind::OpenFile, true, name);
        answerNext(ModalHook::Kind::Progress, false);
        QTest::mouseClick(Child<QPushButton>(importer(), "btnFromFile"), Qt::LeftButton);
        QCOMPARE(ReadsRunning(), 0);            // it ended, not let go
        QCOMPARE(ModalHook::shown().size(), 2); // the open dialog and the progress, no box
        QCOMPARE(ModalHook::shown().last().kind, ModalHook::Kind::Progress);
        QCOMPARE(memo->toPlainText(), before);
    }

    // A number in a date cell that is no day (NaN, infinite, 1e300, negative, past 9999-12-31)
    // is shown as the number, never converted out of range.
    void dateCellsOutOfRangeStayNumbers() {
        TBookParts parts;
        parts.rows.clear();
        const QList<QByteArray> values = {"45000", "1e300",   "-1e300",  "NaN", "inf",
                                          "-1",    "2958465", "2958466", "0.5"};
        for (int i = 0; i < values.size(); ++i)
            parts.rows +=
                "<row r=\"" + QByteArray::number(i + 1) + "\"><c s=\"1\"><v>" + values[i] + "</v></c></row>";
        WriteFile(file(QStringLiteral("dates.xlsx")), makeBook(parts));
        const TTableRows rows = ReadTableFile(file(QStringLiteral("dates.xlsx")));
        QStringList shown;
        for (const QStringList& row : rows)
            shown << row.value(0);
        QCOMPARE(shown, QStringList({"2023-03-15", "1e+300", "-1e+300", "NaN", "inf", "-1", "9999-12-31",
                                     "2958466", "1899-12-30"}));
    }

    // A read that does not stop when told (a file whose share stopped answering) is let go after
    // a moment: the window goes on, and the read ends on its own thread later.
    void aReadThatDoesNotStopIsLetGo() {
        const auto release = std::make_shared<std::atomic<bool>>(false);
        answerNext(ModalHook::Kind::Progress, false);
        const bool read =
            RunReadWithProgress(nullptr, QStringLiteral("正在读取"), [release](TReadProgress& progress) {
                try {
                    progress.Advance(1);
                } catch (const EReadCancelled&) {
                }
                while (!*release)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            });
        QVERIFY(!read);
        QCOMPARE(ReadsRunning(), 1);
        *release = true;
        QTRY_COMPARE_WITH_TIMEOUT(ReadsRunning(), 0, 10000);
    }

    // The program ending (退出程序: QApplication::exit ends every event loop) while a read runs
    // that does not stop: it is waited for a moment only, and the end goes on. The last test: the
    // main loop is run once after it, which undoes what exit leaves.
    void theProgramsEndWaitsForNoRead() {
        const auto release = std::make_shared<std::atomic<bool>>(false);
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        const bool read = RunReadWithProgress(nullptr, QStringLiteral("正在读取"), [release](TReadProgress&) {
            while (!*release)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        });
        QVERIFY(!read);
        QCOMPARE(ReadsRunning(), 1);
        *release = true;
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
        QTRY_COMPARE_WITH_TIMEOUT(ReadsRunning(), 0, 10000);
    }
};

LUCKY_TEST_MAIN(TestSpreadsheet)
#include "tst_spreadsheet.moc"
