// The grid adapter: comparison, sorting by header clicks, finding, selecting, and the text export.
#include "TestSupport.h"

#include "TextConvert.h"
#include "uVirtualTreeHelper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <clocale>

namespace {

// The character set of text exports in the tests' locale: UTF-8 on Linux (C.UTF-8); on Windows
// the ANSI code page of the Chinese locale they run in (936).
#if defined(Q_OS_WIN)
const QByteArray kExportCharset = QByteArrayLiteral("CP936");
#else
// The export tests compare written bytes with EncodeText of the expected text in this charset, so
// it must equal what SystemAnsiCharset reports, which exportsUseTheSystemsCharacterSet checks.
const QByteArray kExportCharset = QByteArrayLiteral("UTF-8");
#endif

// A participant-style grid with a hidden id column.
struct GridFixture {
    // The view is declared before the adapter, so it is constructed first and destroyed last. The
    // adapter is handed its address during construction.
    QTableView view;
    // The second argument is true here. unsortableGridIgnoresHeaderClicks passes false, and there
    // a header click leaves the rows where they were.
    TVirtualTreeAdapter grid{&view, true};

    // The id column is added with width 0 and false, and cellsRowsAndSelection checks that column
    // 1 is hidden and column 2 is not. The view is shown so that header clicks and key presses
    // land on real geometry.
    explicit GridFixture(const QList<QStringList>& rows = {}) {
        // BeginUpdate and EndUpdate nest, as updatesNest shows. The view repaints only after the
        // outermost EndUpdate.
        grid.BeginUpdate();
        grid.AddColumn(QStringLiteral("序号"), 50, true);
        grid.AddColumn(QStringLiteral("id"), 0, false);
        grid.AddColumn(QStringLiteral("抽奖显示内容(不能重复)"), 200, true);
        grid.AddColumn(QStringLiteral("中奖奖项"), 120, true);
        grid.EndUpdate();
        fill(rows);
        view.resize(600, 400);
        view.show();
    }
    // Clear comes first, so a refill replaces the rows instead of adding to them. SetCell takes
    // the column before the row. Rows may hold fewer texts than there are columns, as the
    // three-text rows in other tests do.
    void fill(const QList<QStringList>& rows) {
        grid.Clear();
        grid.BeginUpdate();
        grid.AddRows(static_cast<int>(rows.size()));
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c)
                grid.SetCell(c, r, rows[r][c]);
        grid.EndUpdate();
    }
    // Reads by row index through Cell. After a header sort this gives the displayed order, which
    // the sort test relies on.
    QStringList column(int c) const {
        QStringList out;
        for (int r = 0; r < grid.RowCount(); ++r)
            out << grid.Cell(c, r);
        return out;
    }
    void clickHeader(int c) {
        QHeaderView* header = view.horizontalHeader();
        // Aims at the middle of section c in viewport coordinates, away from the resize handles at
        // its edges. With the constructor's widths, column 2 starts at 50 after the width-0 hidden
        // column, so x is 50 + 200 / 2 = 150.
        const QPoint at(header->sectionViewportPosition(c) + header->sectionSize(c) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
};

} // namespace

// m_dir is one temporary folder shared by every export row, so each row must remove the file it is
// about to create.
class TestGridAdapter : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    // QtTest calls cleanup after every test function and every data row, so this check runs after
    // each of them.
    void cleanup() { VERIFY_BOXES_ANSWERED(); }

    // A number here is one or more ASCII digits, with at most one point that has digits on both
    // sides. A sign, an exponent, a separator, a blank, full-width digits and the empty text all
    // fail.
    void isNumber_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("number");
        QTest::newRow("whole") << "12" << true;
        QTest::newRow("decimal") << "1.20" << true;
        QTest::newRow("zero") << "0" << true;
        QTest::newRow("negative") << "-1" << false;
        QTest::newRow("exponent") << "1e3" << false;
        QTest::newRow("thousands") << "1,000" << false;
        QTest::newRow("leading point") << ".5" << false;
        QTest::newRow("trailing point") << "5." << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blank") << " 5" << false;
        QTest::newRow("full-width digit") << QStringLiteral("５") << false;
    }
    void isNumber() {
        QFETCH(QString, text);
        QFETCH(bool, number);
        QCOMPARE(TVirtualTreeAdapter::IsNumber(text), number);
    }

    // Two numbers compare by value after rounding half to even, so 9 comes before 10 although text
    // order would put 10 first. For example, 2.4 and 2.5 both round to 2 and equal 2, and 3.5
    // rounds to 4, so 2 sorts before it. Anything else compares as text: ASCII letters without
    // case, other characters by code unit.
    void compare_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("order");
        QTest::newRow("9 before 10") << "9"
                                     << "10" << -1;
        QTest::newRow("100 after 10") << "100"
                                      << "10" << 1;
        QTest::newRow("1.20 equals 1.2") << "1.20"
                                         << "1.2" << 0;
        QTest::newRow("2 equals 2.4") << "2"
                                      << "2.4" << 0;
        QTest::newRow("2 equals 2.5, tie to even") << "2"
                                                   << "2.5" << 0;
        QTest::newRow("3 equals 2.5, tie to even") << "3"
                                                   << "2.5" << 0;
        QTest::newRow("2 before 3.5") << "2"
                                      << "3.5" << -1;
        QTest::newRow("abc before ABD") << "abc"
                                        << "ABD" << -1;
        QTest::newRow("abc equals ABC") << "abc"
                                        << "ABC" << 0;
        QTest::newRow("12 before abc as texts") << "12"
                                                << "abc" << -1;
        QTest::newRow("prefix first") << "ab"
                                      << "abc" << -1;
        QTest::newRow("code units for Chinese") << QStringLiteral("张") << QStringLiteral("李") << -1;
        QTest::newRow("full-width letters not folded") << QStringLiteral("Ａ") << "b" << 1;
        QTest::newRow("accents not folded") << QStringLiteral("é") << QStringLiteral("É") << 1;
        // -1 is no number by IsNumber, so it is compared as text, and '-' comes before '0'.
        QTest::newRow("-1 sorts as text") << "-1"
                                          << "0" << -1;
        QTest::newRow("empty first") << ""
                                     << "0" << -1;
    }
    // Each row is checked both ways, so CompareCells must be antisymmetric. A row with order 0
    // must give 0 in both directions.
    void compare() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        QCOMPARE(TVirtualTreeAdapter::CompareCells(a, b), order);
        QCOMPARE(TVirtualTreeAdapter::CompareCells(b, a), -order);
    }

    // The first click sorts descending. "abc" compares with the numbers as text and sorts after
    // them, so it leads. Columns 0 and 1 are checked to prove that whole rows move. The grid keeps
    // one direction for all columns: the second click on column 2 turns it ascending, and the
    // click on column 3 flips it back to descending instead of starting fresh.
    void headerClicksSortWholeRowsWithOneDirection() {
        GridFixture f({{"1", "11", "10", "x"},
                       {"2", "12", "9", "y"},
                       {"3", "13", "100", "z"},
                       {"4", "14", "abc", "w"}});
        f.clickHeader(2);
        QCOMPARE(f.column(2), QStringList({"abc", "100", "10", "9"})); // first click: descending
        QCOMPARE(f.column(0), QStringList({"4", "3", "1", "2"}));      // rows move whole
        QCOMPARE(f.column(1), QStringList({"14", "13", "11", "12"}));
        f.clickHeader(2);
        QCOMPARE(f.column(2), QStringList({"9", "10", "100", "abc"}));
        f.clickHeader(3); // another column flips the one direction again
        QCOMPARE(f.column(3), QStringList({"z", "y", "x", "w"}));
        // The sort indicator follows the column clicked last.
        QCOMPARE(f.view.horizontalHeader()->sortIndicatorSection(), 3);
    }

    // Built with false and only one column 80 wide, so the click at (10, 5) lands on that column's
    // header, and the rows must keep their order.
    void unsortableGridIgnoresHeaderClicks() {
        QTableView view;
        TVirtualTreeAdapter grid(&view, false);
        grid.AddColumn(QStringLiteral("a"), 80, true);
        grid.AddRows(2);
        grid.SetCell(0, 0, QStringLiteral("1"));
        grid.SetCell(0, 1, QStringLiteral("2"));
        view.show();
        QHeaderView* header = view.horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 5));
        QCOMPARE(grid.Cell(0, 0), QStringLiteral("1"));
    }

    // The rows searched are those built in findRow. A partial 李 matches rows 2 and 5, and 5 is
    // expected, so the search returns the last match. Exact and partial matching both fold ASCII
    // case only. An empty partial text matches no row, although it is contained in every text. The
    // hidden column 1 is searched like any other. Column 51 is past the slots
    // cellsRowsAndSelection shows.
    void findRow_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("partial");
        QTest::addColumn<int>("row");
        QTest::newRow("last match wins") << 2 << QStringLiteral("李") << true << 5;
        QTest::newRow("exact") << 2 << QStringLiteral("李四") << false << 2;
        QTest::newRow("exact folds ASCII") << 2 << QStringLiteral("tom") << false << 0;
        QTest::newRow("partial folds ASCII") << 2 << QStringLiteral("OM") << true << 0;
        QTest::newRow("no match") << 2 << QStringLiteral("赵") << true << -1;
        QTest::newRow("empty partial matches nothing") << 2 << QString() << true << -1;
        QTest::newRow("hidden column") << 1 << QStringLiteral("13") << false << 3;
        QTest::newRow("column above 50") << 51 << QStringLiteral("x") << true << -1;
        QTest::newRow("full-width not folded") << 2 << QStringLiteral("ＴＯＭ") << true << -1;
    }
    void findRow() {
        QFETCH(int, column);
        QFETCH(QString, text);
        QFETCH(bool, partial);
        QFETCH(int, row);
        GridFixture f({{"1", "10", "Tom", ""},
                       {"2", "11", "Ann", ""},
                       {"3", "12", "李四", ""},
                       {"4", "13", "Bob", ""},
                       {"5", "14", "王五", ""},
                       {"6", "15", "李小明", ""}});
        // Returns the row index, or -1 when nothing matches.
        QCOMPARE(f.grid.FindRow(column, text, partial), row);
    }

    // On an empty grid, FindRow gives -1 and FocusLastRow leaves no focused row. Writes to column
    // 51, to row 3 (equal to RowCount) and to row -1 are ignored. Slot 50 is accepted although
    // only four columns exist, and a slot never written reads as empty.
    void cellsRowsAndSelection() {
        GridFixture f;
        QCOMPARE(f.grid.FindRow(2, QStringLiteral("x"), true), -1);
        f.grid.FocusLastRow(); // nothing on an empty grid
        QCOMPARE(f.grid.FocusedRow(), -1);
        f.fill({{"1", "10", "a"}, {"2", "11", "b"}, {"3", "12", "c"}});
        f.grid.SetCell(51, 0, QStringLiteral("x"));
        f.grid.SetCell(2, 3, QStringLiteral("x")); // row number equal to RowCount
        f.grid.SetCell(2, -1, QStringLiteral("x"));
        QCOMPARE(f.column(2), QStringList({"a", "b", "c"}));
        f.grid.SetCell(50, 1, QStringLiteral("slot 50")); // a slot without a column
        QCOMPARE(f.grid.RowData(1)->text(50), QStringLiteral("slot 50"));
        QCOMPARE(f.grid.RowData(1)->text(49), QString());

        // Passing true both focuses and selects the row.
        f.grid.SelectRow(1, true);
        QCOMPARE(f.grid.FocusedRow(), 1);
        QVERIFY(f.view.selectionModel()->isRowSelected(1, {}));
        // A row past the end changes nothing, so focus stays on row 1.
        f.grid.SelectRow(7, true);
        QCOMPARE(f.grid.FocusedRow(), 1);
        // FocusLastRow both focuses and selects the last row, index 2 of three.
        f.grid.FocusLastRow();
        QCOMPARE(f.grid.FocusedRow(), 2);
        QVERIFY(f.view.selectionModel()->isRowSelected(2, {}));
        QVERIFY(f.view.isColumnHidden(1));
        QVERIFY(!f.view.isColumnHidden(2));
    }

    // A refill leaves no focused row until the window sets one: the grid taking the keyboard focus
    // afterwards (a closed dialog hands it back, a Tab) must not make its first row the focused row.
    void aRefillLeavesNoFocusedRow_data() {
        // The data rows give the three ways the grid can get keyboard focus back after a refill.
        QTest::addColumn<int>("reason");
        QTest::newRow("a dialog closed") << int(Qt::ActiveWindowFocusReason);
        QTest::newRow("tab") << int(Qt::TabFocusReason);
        QTest::newRow("set by the program") << int(Qt::OtherFocusReason);
    }
    // Row 2 is selected, then the grid is refilled with the same rows. The focused row and the
    // selection must both be gone, and stay gone when focus returns for the reason under test.
    void aRefillLeavesNoFocusedRow() {
        QFETCH(int, reason);
        const QList<QStringList> rows = {{"1", "10", "a"}, {"2", "11", "b"}, {"3", "12", "c"}};
        GridFixture f(rows);
        f.view.activateWindow();
        // Qt gives keyboard focus only to widgets in the active window, so without this wait
        // hasFocus could fail for reasons unrelated to the grid.
        QVERIFY(QTest::qWaitForWindowActive(&f.view));
        f.grid.SelectRow(2, true);
        f.fill(rows);
        QCOMPARE(f.grid.FocusedRow(), -1);
        QVERIFY(!f.view.selectionModel()->hasSelection());
        // Focus is cleared first, so setFocus sends a fresh focus-in event carrying the reason
        // under test.
        f.view.clearFocus();
        f.view.setFocus(static_cast<Qt::FocusReason>(reason));
        QVERIFY(f.view.hasFocus());
        QCOMPARE(f.grid.FocusedRow(), -1);
        // The keys still reach a row: a Down arrow focuses and selects the first.
        QTest::keyClick(&f.view, Qt::Key_Down);
        QCOMPARE(f.grid.FocusedRow(), 0);
        QVERIFY(f.view.selectionModel()->isRowSelected(0, {}));
        // A window that sets the focused row again after the refill keeps it.
        f.fill(rows);
        f.grid.SelectRow(1, true);
        f.view.clearFocus();
        f.view.setFocus(static_cast<Qt::FocusReason>(reason));
        QCOMPARE(f.grid.FocusedRow(), 1);
    }

    // Two BeginUpdate calls need two EndUpdate calls. After the first EndUpdate the view still has
    // updates disabled.
    void updatesNest() {
        GridFixture f;
        f.grid.BeginUpdate();
        f.grid.BeginUpdate();
        QVERIFY(!f.view.updatesEnabled());
        f.grid.EndUpdate();
        QVERIFY(!f.view.updatesEnabled());
        f.grid.EndUpdate();
        QVERIFY(f.view.updatesEnabled());
    }

    // Column 2 is the only editable column. A finished edit emits cellEdited with column, row and
    // text, in that order, and leaves the cell itself unchanged.
    void editedTextIsHandedToTheWindowNotStored() {
        GridFixture f({{"1", "10", "Tom", ""}});
        f.grid.SetEditableColumns({2});
        QSignalSpy edited(&f.grid, &TVirtualTreeAdapter::cellEdited);
        // The line edit is looked up anew each time, because it exists only while an edit is open.
        // The QTRY macros keep running the event loop until the editor appears.
        const auto editor = [&] { return f.view.viewport()->findChild<QLineEdit*>(); };

        f.grid.EditCell(0, 0); // not an editable column
        // Column 0 is not editable, so either no editor exists or it stays hidden.
        QVERIFY(!editor() || !editor()->isVisible());

        f.grid.EditCell(2, 0); // ended without a change: nothing is handed on
        QTRY_VERIFY(editor());
        // An edit ended with the text unchanged emits no signal.
        QVERIFY(EndCellEdit(editor()));
        QCOMPARE(edited.size(), 0);

        f.grid.EditCell(2, 0);
        QTRY_VERIFY(editor() && editor()->isVisible());
        // Selecting all first makes the typed text replace "Tom" instead of being inserted into
        // it.
        editor()->selectAll();
        QTest::keyClicks(editor(), QStringLiteral("TOM"));
        QTest::keyClick(editor(), Qt::Key_Return);
        QTRY_COMPARE(edited.size(), 1);
        QCOMPARE(edited[0][0].toInt(), 2);
        QCOMPARE(edited[0][1].toInt(), 0);
        QCOMPARE(edited[0][2].toString(), QStringLiteral("TOM"));
        QCOMPARE(f.grid.Cell(2, 0), QStringLiteral("Tom")); // the window decides whether it is stored
    }

    // Only shown columns are written, so the hidden id column is left out. Every field, the last
    // one included, is followed by a tab, and every line ends in CRLF. An empty grid writes only
    // the header line. A tab inside a cell is written unchanged, so "A\tB" reads as two fields.
    // Moving section 3 to the front does not change the written column order. After a header sort
    // the rows follow the displayed order.
    void exportWritesShownColumnsInColumnOrder_data() {
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<QString>("arrange");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray header = "序号\t抽奖显示内容(不能重复)\t中奖奖项\t\r\n";
        QTest::newRow("participant example")
            << QList<QStringList>{{"1", "10", "Tom", ""}, {"2", "11", "Ann", "一等奖"}} << ""
            << header + "1\tTom\t\t\r\n2\tAnn\t一等奖\t\r\n";
        QTest::newRow("empty grid") << QList<QStringList>{} << "" << header;
        QTest::newRow("tab inside a cell")
            << QList<QStringList>{{"1", "10", "A\tB", "x"}} << "" << header + "1\tA\tB\tx\t\r\n";
        QTest::newRow("moved columns keep column order")
            << QList<QStringList>{{"1", "10", "Tom", "p"}} << "move" << header + "1\tTom\tp\t\r\n";
        // One click on column 2 sorts descending, so row "b" is written before row "a".
        QTest::newRow("rows in display order after a sort")
            << QList<QStringList>{{"1", "10", "a", ""}, {"2", "11", "b", ""}} << "sort"
            << header + "2\tb\t\t\r\n1\ta\t\t\r\n";
    }
    void exportWritesShownColumnsInColumnOrder() {
        QFETCH(QList<QStringList>, rows);
        QFETCH(QString, arrange);
        QFETCH(QByteArray, expected);
        GridFixture f(rows);
        // moveSection changes only the visual order; column 3 keeps its logical index.
        if (arrange == u"move")
            f.view.horizontalHeader()->moveSection(3, 0);
        if (arrange == u"sort")
            f.clickHeader(2);
        // The name is given without an extension; the export adds ".txt".
        const QString file = m_dir.filePath(QStringLiteral("名单"));
        // The folder is shared across rows. A leftover file would make the export ask whether to
        // overwrite it, and no answer to that question is queued.
        QFile::remove(file + QStringLiteral(".txt"));
        // Queues an accepted save box that answers with this path.
        answerNext(ModalHook::Kind::SaveFile, true, file);
        ExportGridToText(f.grid, QStringLiteral("全部名单2024-01-01_120000"));
        // The first box shown is the save box. Its caption is the filter text, and its text is the
        // suggested name passed to ExportGridToText.
        QCOMPARE(ModalHook::shown()[0].caption, QStringLiteral("txt文件(*.txt)"));
        QCOMPARE(ModalHook::shown()[0].text, QStringLiteral("全部名单2024-01-01_120000"));
        // ".txt" added to the typed name; the text in the system's ANSI code page.
        QCOMPARE(ReadFile(file + QStringLiteral(".txt")),
                 EncodeText(QString::fromUtf8(expected), kExportCharset));
    }

    // Three exports run against an existing file. A cancelled save box creates nothing. Answering
    // no to the overwrite question keeps the old bytes. Answering yes replaces them with the
    // export, whose first field is 序号.
    void cancelAndNoLeaveTheDiskAsItWas() {
        GridFixture f({{"1", "10", "Tom", ""}});
        // A private folder, so the entry list checks only files made by this test.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("existing.txt"));
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();

        answerNext(ModalHook::Kind::SaveFile, false);
        ExportGridToText(f.grid, QStringLiteral("x"));
        // The folder must still hold only existing.txt, so the cancelled export created no x.txt.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("existing.txt")});

        answerNext(ModalHook::Kind::SaveFile, true, file);
        answerNext(ModalHook::Kind::Question, false);
        ExportGridToText(f.grid, QStringLiteral("x"));
        QCOMPARE(ModalHook::shown().last().text, QStringLiteral("该文件已经存在，要覆盖吗？"));
        QCOMPARE(ReadFile(file), QByteArray("old"));

        answerNext(ModalHook::Kind::SaveFile, true, file);
        answerNext(ModalHook::Kind::Question, true);
        ExportGridToText(f.grid, QStringLiteral("x"));
        QVERIFY(ReadFile(file).startsWith(EncodeText(QStringLiteral("序号\t"), kExportCharset)));
    }

    // The path lies inside folders that do not exist. Exactly two boxes are shown, the save box
    // and the error. The error text starts with 导出失败, and no folder is created on the way.
    void aFileThatCannotBeWrittenIsAClearError() {
        GridFixture f({{"1", "10", "Tom", ""}});
        answerNext(ModalHook::Kind::SaveFile, true, m_dir.filePath(QStringLiteral("no/such/folder/a.txt")));
        answerNext(ModalHook::Kind::Error);
        ExportGridToText(f.grid, QStringLiteral("x"));
        QCOMPARE(ModalHook::shown().size(), 2);
        QVERIFY2(ModalHook::shown().last().text.startsWith(QStringLiteral("导出失败")),
                 qPrintable(ModalHook::shown().last().text));
        QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("no"))));
    }

    // Characters the charset cannot hold come out as '?': the emoji in GBK, and 中 in Latin-1.
    // UTF-8 holds every character in its row.
    void encodings_data() {
        QTest::addColumn<QByteArray>("charset");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("GBK") << QByteArray("GBK") << QStringLiteral("中奖A\t")
                             << QByteArray("\xD6\xD0\xBD\xB1"
                                           "A\t");
        QTest::newRow("GBK default character")
            << QByteArray("GBK") << QStringLiteral("a😀b") << QByteArray("a?b");
        QTest::newRow("UTF-8") << QByteArray("UTF-8") << QStringLiteral("中奖😀")
                               << QStringLiteral("中奖😀").toUtf8();
        QTest::newRow("Latin-1 default character")
            << QByteArray("ISO-8859-1") << QStringLiteral("é中") << QByteArray("\xE9?");
    }
    void encodings() {
        QFETCH(QByteArray, charset);
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(EncodeText(text, charset), bytes);
    }

    // On Linux, the charset must be UTF-8 both in the tests' locale and with LC_CTYPE set to "C".
    void exportsUseTheSystemsCharacterSet() {
        QCOMPARE(SystemAnsiCharset(), kExportCharset);
#if !defined(Q_OS_WIN)
        // Where no locale is set at all, Linux text is UTF-8 all the same.
        const QByteArray saved = std::setlocale(LC_CTYPE, nullptr);
        std::setlocale(LC_CTYPE, "C");
        const QByteArray charset = SystemAnsiCharset();
        // The locale is restored before the comparison, so a failing QCOMPARE, which returns at
        // once, cannot leave later tests in the "C" locale.
        std::setlocale(LC_CTYPE, saved.constData());
        QCOMPARE(charset, QByteArray("UTF-8"));
#endif
    }
};

// The test class is declared in this .cpp, so its meta-object code comes from the .moc file
// included right after.
LUCKY_TEST_MAIN(TestGridAdapter)
#include "tst_gridadapter.moc"
