// The participant list, the bulk import and the number generator, driven as the operator does.
#include "TestSupport.h"

#include "AppPaths.h"
#include "AppWindows.h"
#include "DrawOutcome.h"
#include "LuckyHelper.h"
#include "SqliteHelper.h"
#include "TextConvert.h"
#include "uVirtualTreeHelper.h"
#include "ufrmCreateNum.h"
#include "ufrmMain.h"
#include "ufrmName.h"
#include "ufrmNameImport.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTimer>

namespace {
// Each accessor reads AppWindows() again on every call, so it finds the windows CreateAppWindows
// made for the running test rather than a pointer kept from an earlier one.
TfrmName* names() {
    return AppWindows().frmName;
}
TfrmNameImport* importer() {
    return AppWindows().frmNameImport;
}
TfrmCreateNum* generator() {
    return AppWindows().frmCreateNum;
}
// A real mouse click on the named button, so focus moves and the clicked signal fires as when the
// operator presses it.
void click(QWidget* window, const char* button) {
    QTest::mouseClick(Child<QPushButton>(window, button), Qt::LeftButton);
}
// Reads tb_Name straight from the database, ordered by id, so checks see what was stored whatever
// the grid shows or how it is sorted.
QStringList stored() {
    QStringList out;
    const auto rows =
        RunQuery(QStringLiteral("select Title from tb_Name order by id"), QStringLiteral("Data/Data.dll"));
    for (; !rows->AtEnd(); rows->Advance())
        out << rows->FieldValByNameAsString(QStringLiteral("Title"));
    return out;
}
// Texts of grid column c from the top row down, as the grid holds them now, to compare with what
// stored() reads.
QStringList column(int c) {
    QStringList out;
    for (int r = 0; r < names()->grid().RowCount(); ++r)
        out << names()->grid().Cell(c, r);
    return out;
}
// The group box title carries the count of rows the list shows, so it is checked after each reload
// or change of view.
QString caption() {
    return Child<QGroupBox>(names(), "gbName")->title();
}
// Label texts in the order asked, so the three counters of a run compare as one list.
QStringList counters(QWidget* window, const QStringList& labels) {
    QStringList out;
    for (const QString& l : labels)
        out << Child<QLabel>(window, qPrintable(l))->text();
    return out;
}
// The editor the view opens for an in-place edit lives in its viewport; findChild gives null while
// no edit is open, which the QTRY checks wait past.
QLineEdit* cellEditor() {
    return Child<QTableView>(names(), "vst")->viewport()->findChild<QLineEdit*>();
}
// Clicks a participant's text, types over it and ends the edit with Enter.
void editCell(int row, const QString& text) {
    QTableView* view = Child<QTableView>(names(), "vst");
    // Column 2 holds the participant's text, and a click on its centre starts the edit.
    const QRect cell = view->visualRect(view->model()->index(row, 2));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    QTRY_VERIFY(cellEditor() && cellEditor()->isVisible());
    cellEditor()->selectAll();
    // keyClicks with an empty text would type nothing and leave the old text selected, so Delete
    // clears it instead.
    if (text.isEmpty())
        QTest::keyClick(cellEditor(), Qt::Key_Delete);
    else
        QTest::keyClicks(cellEditor(), text);
    QVERIFY(EndCellEdit(cellEditor()));
}
// Clicks a participant's text and puts the text in its place as typed, whatever it holds (a tab
// too), then ends the edit with Enter.
void typeIntoCell(int row, const QString& text) {
    QTableView* view = Child<QTableView>(names(), "vst");
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(view->model()->index(row, 2)).center());
    QTRY_VERIFY(cellEditor() && cellEditor()->isVisible());
    cellEditor()->selectAll();
    // insert puts the whole text in at once, so a tab or a line break arrives as text instead of
    // being sent as a key that the editor or the view would act on.
    cellEditor()->insert(text);
    QVERIFY(EndCellEdit(cellEditor()));
}
} // namespace

// m_folder comes from TWindowTest; m_exports is one temporary directory for files written and read
// by the tests, removed when the test object is destroyed.
class TestParticipants : public TWindowTest {
    Q_OBJECT
    QTemporaryDir m_exports;

    // Setup statements run before CreateAppWindows so the windows read a database that already
    // holds them; rows added after this need a reload, as fullListAndWinnersView does with
    // btnAllName.
    void open(const QStringList& setup = {}) {
        m_folder->exec(setup);
        CreateAppWindows();
        // A set size keeps the cells the tests click on inside the visible viewport, and waiting
        // for exposure lets those clicks reach it.
        names()->resize(760, 520);
        names()->show();
        QVERIFY(QTest::qWaitForWindowExposed(names()));
    }

private Q_SLOTS:

    // Prize 2 is inserted before prize 1, so ids and Sort disagree with insertion order and the
    // winners view's order can be told apart from it.
    void fullListAndWinnersView() {
        open();
        QCOMPARE(caption(), QStringLiteral("已录入名单 - 共 0 个参选人"));
        m_folder->exec(
            {QStringLiteral(
                 "insert into tb_Prize(id, Title, AllNum, PerNum, Sort) values(2, '二等奖', 5, 1, 2)"),
             QStringLiteral(
                 "insert into tb_Prize(id, Title, AllNum, PerNum, Sort) values(1, '一等奖', 5, 1, 1)"),
             QStringLiteral("insert into tb_Name(Title, PrizeID) values('Tom', 2)"),
             QStringLiteral("insert into tb_Name(Title) values('Ann')"),
             QStringLiteral("insert into tb_Name(Title, PrizeID) values('Bob', 1)"),
             QStringLiteral("insert into tb_Name(Title, PrizeID) values('Cat', 1)")});
        // The rows were inserted after the window loaded, so they appear only after btnAllName
        // reloads; column 0 numbers the rows 1 to 4 and Ann's empty prize cell shows she holds no
        // prize.
        click(names(), "btnAllName");
        QCOMPARE(column(0), QStringList({"1", "2", "3", "4"}));
        QCOMPARE(column(2), QStringList({"Tom", "Ann", "Bob", "Cat"}));
        QCOMPARE(column(3), QStringList({"二等奖", "", "一等奖", "一等奖"}));
        QCOMPARE(caption(), QStringLiteral("已录入名单 - 共 4 个参选人"));
        // The winners view drops Ann and orders by prize Sort: Bob and Cat with 一等奖 (Sort 1)
        // before Tom with 二等奖 (Sort 2), and the caption counts these 3 rows.
        click(names(), "btnLucky");
        QCOMPARE(caption(), QStringLiteral("已录入名单 - 共 3 个参选人"));
        QCOMPARE(column(3), QStringList({"一等奖", "一等奖", "二等奖"}));
        names()->hide();
        names()->show(); // showing reloads the full list
        QCOMPARE(caption(), QStringLiteral("已录入名单 - 共 4 个参选人"));
    }

    // 李 appears in rows 1 and 3, so the focus on row 3 shows that the search picks the last match.
    // li matches LiLei only if letter case is ignored, since that text holds Li but not li.
    void searchSelectsTheLastMatch() {
        open({QStringLiteral("insert into tb_Name(Title) values('LiLei')"),
              QStringLiteral("insert into tb_Name(Title) values('李四')"),
              QStringLiteral("insert into tb_Name(Title) values('王五')"),
              QStringLiteral("insert into tb_Name(Title) values('李小龙')")});
        names()->LoadNames(false);
        answerNext(ModalHook::Kind::Input, true, QStringLiteral("李"));
        click(names(), "btnSearch");
        // The keyword box's caption and prompt are checked as they are shown to the operator.
        QCOMPARE(ModalHook::shown().last().caption, QStringLiteral("请输入抽奖显示内容"));
        QCOMPARE(ModalHook::shown().last().text, QStringLiteral("关键字："));
        QCOMPARE(names()->grid().FocusedRow(), 3);
        answerNext(ModalHook::Kind::Input, true, QStringLiteral("li"));
        click(names(), "btnSearch");
        QCOMPARE(names()->grid().FocusedRow(), 0);
        answerNext(ModalHook::Kind::Input, true, QStringLiteral("赵"));
        click(names(), "btnSearch");
        QCOMPARE(names()->grid().FocusedRow(), 0); // no match: nothing happens
        // The keyword box answered as a cancel, the last case covered.
        answerNext(ModalHook::Kind::Input, false);
        click(names(), "btnSearch");
    }

    void addAndEditInPlace() {
        open({QStringLiteral("insert into tb_Name(Title) values('Tom')")});
        // btnAdd appends an empty row and focuses it; after the edit below the participant is
        // stored in second place.
        click(names(), "btnAdd");
        QCOMPARE(names()->grid().RowCount(), 2);
        QCOMPARE(names()->grid().FocusedRow(), 1);
        editCell(1, QStringLiteral("O'Brien"));
        // QTRY_COMPARE processes events until the stored list matches or it times out, since the
        // commit can land after editCell returns.
        QTRY_COMPARE(stored(), QStringList({"Tom", "O'Brien"}));
        QCOMPARE(names()->grid().FocusedRow(), 1); // the new participant, last in the list
        QCOMPARE(caption(), QStringLiteral("已录入名单 - 共 2 个参选人"));

        // Queues the answer for the duplicate-name error this edit raises.
        answerNext(ModalHook::Kind::Error);
        editCell(1, QStringLiteral("TOM")); // another participant's text, in other letters
        QTRY_COMPARE(ModalHook::shown().size(), 1);
        QCOMPARE(ModalHook::shown()[0].text, QStringLiteral("抽奖名单已存在！"));
        QCOMPARE(ModalHook::shown()[0].caption, QStringLiteral("错误"));
        // Refused: the database and the cell both still hold O'Brien, so the grid put the old text
        // back.
        QCOMPARE(stored(), QStringList({"Tom", "O'Brien"}));
        QCOMPARE(names()->grid().Cell(2, 1), QStringLiteral("O'Brien"));

        editCell(0, QStringLiteral("TOM")); // a participant's own text, in other letters
        QTRY_COMPARE(stored(), QStringList({"TOM", "O'Brien"}));
        editCell(0, QStringLiteral("TOM")); // unchanged: nothing to say
        QCOMPARE(ModalHook::shown().size(), 1);

        editCell(0, QStringLiteral("  Tom  Ford "));
        QTRY_COMPARE(stored(), QStringList({"Tom  Ford", "O'Brien"})); // trimmed, inner blanks stay
    }

    void anEmptyOrNulNameIsMended() {
        open({QStringLiteral("insert into tb_Name(Title) values('A')"),
              QStringLiteral("insert into tb_Name(Title) values('B')")});
        answerNext(ModalHook::Kind::Error);
        // Three spaces trim to nothing, which raises the empty-text error and leaves both rows
        // unchanged.
        editCell(0, QStringLiteral("   "));
        QTRY_COMPARE(ModalHook::shown().size(), 1);
        QCOMPARE(ModalHook::shown()[0].text, QStringLiteral("抽奖显示内容不能为空！"));
        QCOMPARE(stored(), QStringList({"A", "B"}));
        QTableView* view = Child<QTableView>(names(), "vst");
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(1, 2)).center());
        QTRY_VERIFY(cellEditor() && cellEditor()->isVisible());
        cellEditor()->selectAll();
        // The NUL inside the text is dropped, so C, NUL, D is stored as CD; Return is pressed
        // directly on the editor here instead of through EndCellEdit.
        cellEditor()->insert(QStringLiteral("C") + QChar(0) + QStringLiteral("D"));
        QTest::keyClick(cellEditor(), Qt::Key_Return);
        QTRY_COMPARE(stored(), QStringList({"A", "CD"}));

        // A list pasted into one cell is not one participant.
        answerNext(ModalHook::Kind::Error);
        typeIntoCell(1, QStringLiteral("王伟\n李娜\r\n张敏")); // as a paste puts it there
        // The second box points to the import window, and the stored rows, CD included, are
        // unchanged.
        QTRY_COMPARE(ModalHook::shown().size(), 2);
        QVERIFY(ModalHook::shown()[1].text.contains(QStringLiteral("导入名单")));
        QCOMPARE(stored(), QStringList({"A", "CD"}));
    }

    // A blank of any kind counts as nothing on every way a participant's text comes in: alone it
    // is an empty text, refused or counted as an empty line; around a name it is trimmed; inside
    // one it stays.
    void blanksOfEveryKindAreNoText_data() {
        // Rows mix ordinary and Unicode space separators, a line separator, two characters with no
        // width (U+200B and U+FEFF), and the Hangul filler, which shows as nothing; each of them
        // alone must trim away.
        QTest::addColumn<QString>("blank");
        QTest::newRow("space") << QStringLiteral(" ");
        QTest::newRow("tab") << QStringLiteral("\t");
        QTest::newRow("no-break space U+00A0") << QStringLiteral("\u00A0");
        QTest::newRow("ideographic space U+3000") << QStringLiteral("\u3000");
        QTest::newRow("em space U+2003") << QStringLiteral("\u2003");
        QTest::newRow("narrow no-break space U+202F") << QStringLiteral("\u202F");
        QTest::newRow("line separator U+2028") << QStringLiteral("\u2028");
        QTest::newRow("zero-width space U+200B") << QStringLiteral("\u200B");
        QTest::newRow("byte-order mark U+FEFF") << QStringLiteral("\uFEFF");
        QTest::newRow("Hangul filler U+3164") << QStringLiteral("\u3164");
        QTest::newRow("several kinds") << QStringLiteral("\u3000\u00A0\t\u200B\u2003");
    }
    void blanksOfEveryKindAreNoText() {
        QFETCH(QString, blank);
        // With a single space as blank, around(李, 四) is " 李 四 " and inside is "李 四": the ends go
        // and the middle blank stays.
        const auto around = [&blank](QChar first, QChar second) {
            return blank + first + blank + second + blank;
        };
        const auto inside = [&blank](QChar first, QChar second) { return first + blank + second; };
        QCOMPARE(TrimText(blank), QString());
        QCOMPARE(TrimText(around(u'李', u'四')), inside(u'李', u'四'));

        open({QStringLiteral("insert into tb_Name(Title) values('A')")});
        // Typed into a new row, and over a participant's text.
        click(names(), "btnAdd");
        // Row 1 is the row btnAdd just appended and row 0 holds A; each refused entry adds one
        // box, so the count reads 1 after row 1 and 2 after row 0.
        for (const int row : {1, 0}) {
            answerNext(ModalHook::Kind::Error);
            typeIntoCell(row, blank);
            QTRY_COMPARE(ModalHook::shown().size(), row == 1 ? 1 : 2);
            QCOMPARE(ModalHook::shown().constLast().text, QStringLiteral("抽奖显示内容不能为空！"));
        }
        // Neither refusal stored anything: the new row was not saved and A is untouched.
        QCOMPARE(stored(), QStringList({"A"}));
        // Typed over A, the padded name replaces it in its trimmed form.
        typeIntoCell(0, around(u'李', u'四'));
        QTRY_COMPARE(stored(), QStringList({inside(u'李', u'四')}));

        // Lines of the import.
        importer()->show();
        // Two lines, one of blanks only and one padded name, give saved 1, duplicates 0, empty 1
        // in the counters below.
        Child<QPlainTextEdit>(importer(), "mmName")->setPlainText(blank + u'\n' + around(u'王', u'五'));
        click(importer(), "btnImport");
        QCOMPARE(counters(importer(), {"lblSaveCount", "lblRepeatCount", "lblEmptyCount"}),
                 QStringList({"1", "0", "1"}));
        QCOMPARE(stored(), QStringList({inside(u'李', u'四'), inside(u'王', u'五')}));

        // Cells of a workbook: a cell of blanks is no name.
        const QString book = m_exports.filePath(QStringLiteral("名单.xlsx"));
        // A sheet of two inline-string cells in column A, one of blanks and one padded name,
        // written as a workbook file for the importer to read.
        WriteFile(book,
                  MakeWorkbook(
                      QStringLiteral("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>%1</t></is></c></row>"
                                     "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>%2</t></is></c></row>")
                          .arg(blank, around(u'赵', u'六'))
                          .toUtf8()));
        // The open-file box answers with the workbook's path.
        answerNext(ModalHook::Kind::OpenFile, true, book);
        click(importer(), "btnFromFile");
        // Only the trimmed name reaches the memo, and the next-step label reports the blank cell
        // as one empty line not read in.
        QCOMPARE(importer()->MemoLines(), QStringList({inside(u'赵', u'六')}));
        QVERIFY2(Child<QLabel>(importer(), "lblNextStep")->text().contains(u"有 1 行没有读入：1 行是空行。"),
                 qPrintable(Child<QLabel>(importer(), "lblNextStep")->text()));
    }

    // What shows is no blank: a variation selector at the end belongs to the emoji before it.
    void trimmingKeepsWhatShows_data() {
        // Each text starts or ends with something a wide notion of blank could strip: a variation
        // selector after an emoji, middle dots, full-width letters, and a character outside the
        // BMP held as a surrogate pair. TrimText must return all of them unchanged.
        QTest::addColumn<QString>("text");
        QTest::newRow("emoji with its variation selector") << QStringLiteral("小明\u2764\uFE0F");
        QTest::newRow("middle dot") << QStringLiteral("\u00B7阿依\u00B7");
        QTest::newRow("full-width letters") << QStringLiteral("\uFF21\uFF22");
        QTest::newRow("a character beyond U+FFFF") << QStringLiteral("\U00020BB7");
    }
    void trimmingKeepsWhatShows() {
        QFETCH(QString, text);
        QCOMPARE(TrimText(text), text);
    }

    void anEditAndTheFocusFollowTheParticipantThroughASort() {
        open({QStringLiteral("insert into tb_Name(Title) values('Alice')"),
              QStringLiteral("insert into tb_Name(Title) values('Bob')"),
              QStringLiteral("insert into tb_Name(Title) values('Carol')")});
        // The edit on Alice is left open with Alicia typed but not yet committed.
        QTableView* view = Child<QTableView>(names(), "vst");
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(0, 2)).center());
        QTRY_VERIFY(cellEditor() && cellEditor()->isVisible());
        cellEditor()->selectAll();
        QTest::keyClicks(cellEditor(), QStringLiteral("Alicia"));
        // A header click sorts by name, descending: Carol moves into Alice's row.
        QHeaderView* header = view->horizontalHeader();
        // Clicks column 2's header section 10 pixels in from its left edge, halfway down the
        // header.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(2) + 10, header->height() / 2));
        // After the sort Carol sits in row 0, while the focused row is whichever holds Alice, so
        // the focus moved with the participant.
        QCOMPARE(names()->grid().Cell(2, 0), QStringLiteral("Carol"));
        QCOMPARE(names()->grid().Cell(2, names()->grid().FocusedRow()), QStringLiteral("Alice"));
        // The click took the focus from the editor, which handed its text on before the sort.
        QTRY_COMPARE(stored(), QStringList({"Alicia", "Bob", "Carol"}));
        // The committed text shows in the focused row, so the edit went to Alice's record and not
        // to Carol, who moved into her old row.
        QCOMPARE(names()->grid().Cell(2, names()->grid().FocusedRow()), QStringLiteral("Alicia"));
    }

    void editingInTheWinnersViewSwitchesToAll() {
        open({QStringLiteral(
                  "insert into tb_Prize(id, Title, AllNum, PerNum, Sort) values(1, '一等奖', 5, 1, 1)"),
              QStringLiteral("insert into tb_Name(Title, PrizeID) values('A', 1)"),
              QStringLiteral("insert into tb_Name(Title) values('B')")});
        // In the winners view only A shows; editing it must save, then switch to the full list,
        // whose caption counts both participants.
        click(names(), "btnLucky");
        editCell(0, QStringLiteral("A2"));
        QTRY_COMPARE(caption(), QStringLiteral("已录入名单 - 共 2 个参选人"));
        QCOMPARE(stored(), QStringList({"A2", "B"}));
    }

    void deleteAndClear() {
        open({QStringLiteral(
                  "insert into tb_Prize(id, Title, AllNum, PerNum, Sort) values(1, '一等奖', 5, 1, 1)"),
              QStringLiteral("insert into tb_Name(Title, PrizeID) values('A', 1)"),
              QStringLiteral("insert into tb_Name(Title) values('B')")});
        names()->LoadNames(false);
        click(names(), "btnDelete"); // no focused row after a load: no question
        // Selects row 1, B, so the delete below asks about B.
        names()->grid().SelectRow(1, true);
        // Answered No: B stays, and the box's default button is not Yes.
        answerNext(ModalHook::Kind::Question, false);
        click(names(), "btnDelete");
        QCOMPARE(ModalHook::shown().last().text, QStringLiteral("删除后不能恢复，是否确定删除：B ？"));
        QVERIFY(!ModalHook::shown().last().yesIsDefault);
        QCOMPARE(stored(), QStringList({"A", "B"}));
        // The row is selected again before the accepted delete.
        names()->grid().SelectRow(1, true);
        answerNext(ModalHook::Kind::Question, true);
        click(names(), "btnDelete");
        QCOMPARE(stored(), QStringList({"A"}));

        // Clearing all winners keeps A but empties its prize cell, so column 3 reads one empty
        // text.
        answerNext(ModalHook::Kind::Question, true);
        click(names(), "btnCleanAllLucky");
        QCOMPARE(ModalHook::shown().last().text,
                 QStringLiteral("将清空全部中奖记录，且不能恢复，是否继续清空？"));
        QVERIFY(!ModalHook::shown().last().yesIsDefault);
        QCOMPARE(column(3), QStringList({""}));
        answerNext(ModalHook::Kind::Question, true);
        // Clearing the list removes every participant and the caption falls to 0; both clear
        // buttons ask first, with Yes not the default.
        click(names(), "btnClean");
        QCOMPARE(ModalHook::shown().last().text,
                 QStringLiteral("将清空全部名单，且不能恢复，是否继续清空？"));
        QVERIFY(!ModalHook::shown().last().yesIsDefault);
        QCOMPARE(stored(), QStringList());
        QCOMPARE(caption(), QStringLiteral("已录入名单 - 共 0 个参选人"));
    }

    // 删除 deletes every selected row after one question that says how many, in one transaction
    // recorded as a single delete does: the winners among them in one row of the record.
    void deleteActsOnEverySelectedRow_data() {
        QTest::addColumn<QList<int>>("rows"); // clicked with Ctrl; none: Ctrl+A
        QTest::addColumn<QString>("question");
        QTest::addColumn<int>("left");
        // Bob alone gets the short question with his name, and 95 of the 96 remain.
        QTest::newRow("one row") << QList<int>{1} << QStringLiteral("删除后不能恢复，是否确定删除：Bob ？")
                                 << 95;
        // Rows 0 and 2 are Ann, a winner of 一等奖, and Cat; the question counts one winner and one
        // reopened place and names both, leaving 94.
        QTest::newRow("several, a winner among them")
            << QList<int>{0, 2}
            << QStringLiteral("其中 1 个已中奖，删除后他们的奖项空出 1 个名额，可以再抽取。\n"
                              "删除后不能恢复，是否确定删除选中的 2 个参选人（Ann、Cat）？")
            << 94;
        // Ctrl+A selects all 96; the question names five and then cuts the list short, and nobody
        // remains.
        QTest::newRow("all 96 with Ctrl+A")
            << QList<int>{}
            << QStringLiteral("其中 1 个已中奖，删除后他们的奖项空出 1 个名额，可以再抽取。\n"
                              "删除后不能恢复，是否确定删除选中的 96 个参选人（Ann、Bob、Cat、P1、P2 等）？")
            << 0;
    }
    void deleteActsOnEverySelectedRow() {
        QFETCH(QList<int>, rows);
        QFETCH(QString, question);
        QFETCH(int, left);
        QStringList setup = {
            QStringLiteral(
                "insert into tb_Prize(id, Title, AllNum, PerNum, Sort) values(1, '一等奖', 5, 1, 1)"),
            QStringLiteral("insert into tb_Name(Title, PrizeID) values('Ann', 1)"),
            QStringLiteral("insert into tb_Name(Title) values('Bob')"),
            QStringLiteral("insert into tb_Name(Title) values('Cat')")};
        // Three named participants plus 93 fillers make 96 rows, more than the question names one
        // by one.
        for (int i = 1; i <= 93; ++i)
            setup << QStringLiteral("insert into tb_Name(Title) values('P%1')").arg(i);
        open(setup);
        QTableView* view = Child<QTableView>(names(), "vst");
        // The view takes the keyboard focus first so Ctrl+A reaches it.
        view->setFocus();
        if (rows.isEmpty())
            QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        for (const int row : rows) // on the running number, which starts no edit
            QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier,
                              view->visualRect(view->model()->index(row, 0)).center());
        answerNext(ModalHook::Kind::Question, false);
        click(names(), "btnDelete");
        QCOMPARE(ModalHook::shown().last().text, question);
        QVERIFY(!ModalHook::shown().last().yesIsDefault);
        QCOMPARE(stored().size(), 96);
        // The selection outlives the refused attempt, so this press deletes the same rows without
        // selecting them again.
        answerNext(ModalHook::Kind::Question, true);
        click(names(), "btnDelete");
        QCOMPARE(ModalHook::shown().size(), 2); // asked once
        QCOMPARE(stored().size(), left);
        QCOMPARE(caption(), QStringLiteral("已录入名单 - 共 %1 个参选人").arg(left));
        // Ann, the only winner, is among the deleted rows in the last two cases; then one delete
        // row in tb_DrawRecord names her, otherwise there is none.
        const bool winnerDeleted = !stored().contains(QStringLiteral("Ann"));
        const QStringList deletions =
            QueryColumn(QStringLiteral("select Names from tb_DrawRecord where Kind = 'delete'"));
        QCOMPARE(deletions.size(), winnerDeleted ? 1 : 0);
        if (winnerDeleted)
            QVERIFY2(deletions.constFirst().contains(QStringLiteral("Ann")),
                     qPrintable(deletions.constFirst()));
    }

    // After a reload the focused row is the participant just edited, found by its id and
    // highlighted, or there is none: the grid taking the keyboard focus back never focuses the
    // first participant, and the next 删除 names what the operator sees highlighted.
    void theFocusedRowAfterARefill_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("focused"); // empty: no focused row
        QTest::newRow("rename") << "rename"
                                << "Bea";
        QTest::newRow("add") << "add"
                             << "Dan";
        QTest::newRow("delete") << "delete"
                                << "";
        // Switching to either view reloads the list with no edited participant to keep, so nothing
        // may be focused after it.
        QTest::newRow("all participants") << "btnAllName"
                                          << "";
        QTest::newRow("winners") << "btnLucky"
                                 << "";
    }
    void theFocusedRowAfterARefill() {
        QFETCH(QString, action);
        QFETCH(QString, focused);
        open({QStringLiteral(
                  "insert into tb_Prize(id, Title, AllNum, PerNum, Sort) values(1, '一等奖', 5, 1, 1)"),
              QStringLiteral("insert into tb_Name(Title, PrizeID) values('Ann', 1)"),
              QStringLiteral("insert into tb_Name(Title) values('Bob')"),
              QStringLiteral("insert into tb_Name(Title) values('Cat')")});
        // The window is made active so that focus moves as it would for the operator when the grid
        // takes it back.
        names()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(names()));
        QTableView* view = Child<QTableView>(names(), "vst");
        // A click on the running number focuses the row without editing it.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(1, 0)).center());
        // Before each action Bob, row 1, is the focused row.
        QCOMPARE(names()->grid().FocusedRow(), 1);
        if (action == u"rename") {
            // Bob renamed to Bea must still be the focused participant after the reload.
            editCell(1, QStringLiteral("Bea"));
            QTRY_COMPARE(stored(), QStringList({"Ann", "Bea", "Cat"}));
        } else if (action == u"add") {
            click(names(), "btnAdd");
            // btnAdd appends row 3, and the participant typed there, Dan, must be the focused one
            // afterwards.
            editCell(3, QStringLiteral("Dan"));
            QTRY_COMPARE(stored(), QStringList({"Ann", "Bob", "Cat", "Dan"}));
        } else if (action == u"delete") {
            // Deletes the focused Bob; after the reload nothing is focused.
            answerNext(ModalHook::Kind::Question, true);
            click(names(), "btnDelete");
            QCOMPARE(stored(), QStringList({"Ann", "Cat"}));
        } else {
            click(names(), qPrintable(action));
        }
        GiveGridTheFocus(names(), view);

        // Read after the grid took the focus back, which is when a wrong focus on the first row
        // would show.
        const QModelIndexList selected = view->selectionModel()->selectedRows();
        // Boxes counted so far, so a press of 删除 with nothing focused can be shown to raise none.
        const int shown = ModalHook::shown().size();
        if (focused.isEmpty()) {
            QCOMPARE(names()->grid().FocusedRow(), -1);
            QVERIFY(selected.isEmpty());
            click(names(), "btnDelete"); // no question: nothing is focused
            QCOMPARE(ModalHook::shown().size(), shown);
            return;
        }
        // The focused row holds the expected name and is the single selected row, so what is
        // highlighted and what the delete question names agree.
        const int row = names()->grid().FocusedRow();
        QCOMPARE(names()->grid().Cell(2, row), focused);
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.constFirst().row(), row);
        answerNext(ModalHook::Kind::Question, false);
        click(names(), "btnDelete");
        QCOMPARE(ModalHook::shown().last().text,
                 QStringLiteral("删除后不能恢复，是否确定删除：") + focused + QStringLiteral(" ？"));
    }

    // Deleting a winner gives a place of the prize back to the draw: the question says so. Whether
    // the participant won is read from the database at the press, not from the grid.
    void deletingAWinnerSaysItsPlaceReopens_data() {
        QTest::addColumn<QString>("who");
        QTest::addColumn<bool>("reopens");
        // Bob holds no prize, so no place reopens.
        QTest::newRow("not a winner") << "Bob" << false;
        QTest::newRow("a winner") << "Ann" << true;
        // Dan becomes a winner by a database update after the window loaded, so the grid still
        // shows him without a prize while the question must say his place reopens.
        QTest::newRow("drawn after the list was loaded") << "Dan" << true;
        // Cat holds PrizeID 9, for which no prize row exists, so there is no place to give back.
        QTest::newRow("holding a prize that is gone") << "Cat" << false;
    }
    void deletingAWinnerSaysItsPlaceReopens() {
        QFETCH(QString, who);
        QFETCH(bool, reopens);
        open({QStringLiteral(
                  "insert into tb_Prize(id, Title, AllNum, PerNum, Sort) values(1, '一等奖', 2, 1, 1)"),
              QStringLiteral("insert into tb_Name(Title, PrizeID) values('Ann', 1)"),
              QStringLiteral("insert into tb_Name(Title) values('Bob')"),
              QStringLiteral("insert into tb_Name(Title, PrizeID) values('Cat', 9)"),
              QStringLiteral("insert into tb_Name(Title) values('Dan')")});
        m_folder->exec({QStringLiteral("update tb_Name set PrizeID = 1 where Title = 'Dan'")});
        // Ann and Dan hold prize 1, so HadNum starts at 2.
        const auto placesDrawn = [] {
            return QueryColumn(QStringLiteral("select HadNum from vb_Prize_HadNum where id = 1"));
        };
        QCOMPARE(placesDrawn(), QStringList{"2"});
        const QString question =
            QStringLiteral("删除后不能恢复，是否确定删除：") + who + QStringLiteral(" ？");
        // For a winner the question is preceded by a line naming the participant, the prize twice
        // and one reopened place.
        const QString expected =
            reopens ? who + QStringLiteral(" 已中【一等奖】，删除后【一等奖】空出 1 个名额，可以再抽取。\n") +
                          question
                    : question;
        // FindRow looks the participant up by the text in column 2, so the row is found however
        // the grid is ordered.
        names()->grid().SelectRow(names()->grid().FindRow(2, who, false), true);
        answerNext(ModalHook::Kind::Question, false);
        click(names(), "btnDelete");
        QCOMPARE(ModalHook::shown().last().text, expected);
        QVERIFY(!ModalHook::shown().last().yesIsDefault);
        QCOMPARE(stored().size(), 4);
        // Selected again for the accepted delete.
        names()->grid().SelectRow(names()->grid().FindRow(2, who, false), true);
        answerNext(ModalHook::Kind::Question, true);
        click(names(), "btnDelete");
        QVERIFY(!stored().contains(who));
        // Deleting a real winner lowers HadNum to 1; deleting Bob or Cat leaves it at 2.
        QCOMPARE(placesDrawn(), QStringList{reopens ? "1" : "2"});
    }

    void exportsProposeNamesAndWriteTheExample() {
        open({QStringLiteral(
                  "insert into tb_Prize(id, Title, AllNum, PerNum, Sort) values(1, '一等奖', 5, 1, 1)"),
              QStringLiteral("insert into tb_Name(Title) values('Tom')"),
              QStringLiteral("insert into tb_Name(Title, PrizeID) values('Ann', 1)")});
        click(names(), "btnLucky"); // exporting all first reloads everyone
        const QString all = m_exports.filePath(QStringLiteral("all.txt"));
        // The save box's text is the proposed file name: a constant word, the date, an underscore
        // and six digits of time.
        answerNext(ModalHook::Kind::SaveFile, true, all);
        // The export writes a header line, then one line per participant with running number, text
        // and prize, each field followed by a tab and each line ended by CRLF; Tom's empty prize
        // leaves two tabs side by side.
        click(names(), "btnExportAll");
        QVERIFY(QRegularExpression(QStringLiteral("^全部名单\\d{4}-\\d\\d-\\d\\d_\\d{6}$"))
                    .match(ModalHook::shown().last().text)
                    .hasMatch());
        // In the system's character set (UTF-8 here on Linux, the ANSI code page on Windows).
        QCOMPARE(
            ReadFile(all),
            EncodeText(QStringLiteral(
                           "序号\t抽奖显示内容(不能重复)\t中奖奖项\t\r\n1\tTom\t\t\r\n2\tAnn\t一等奖\t\r\n"),
                       SystemAnsiCharset()));

        // The stage's menu exports the winners while the participant window is hidden.
        names()->hide();
        const QString winners = m_exports.filePath(QStringLiteral("winners.txt"));
        answerNext(ModalHook::Kind::SaveFile, true, winners);
        // The NExportLucky action on the main window writes only the winners, numbered from 1.
        AppWindows().FrmMain->findChild<QAction*>(QStringLiteral("NExportLucky"))->trigger();
        QVERIFY(QRegularExpression(QStringLiteral("^中奖名单\\d{4}-\\d\\d-\\d\\d_\\d{6}$"))
                    .match(ModalHook::shown().last().text)
                    .hasMatch());
        QCOMPARE(
            ReadFile(winners),
            EncodeText(QStringLiteral("序号\t抽奖显示内容(不能重复)\t中奖奖项\t\r\n1\tAnn\t一等奖\t\r\n"),
                       SystemAnsiCharset()));
    }

    // The import window opens with a four-line sample in its memo, so its row count reads 4 before
    // anything is typed.
    void importTheSampleTwice() {
        open();
        names()->hide();
        importer()->show();
        QCOMPARE(Child<QLabel>(importer(), "lblRowCount")->text(), QStringLiteral("4"));
        const QStringList labels = {"lblSaveCount", "lblRepeatCount", "lblEmptyCount"};
        click(importer(), "btnImport");
        QCOMPARE(counters(importer(), labels), QStringList({"4", "0", "0"}));
        // Stored in the sample's order, with the runs of spaces inside two names kept.
        QCOMPARE(stored(), QStringList({"李连杰", "张   三", "李   四", "李小龙"}));
        QCOMPARE(caption(), QStringLiteral("已录入名单 - 共 4 个参选人")); // reloaded while hidden
        answerNext(ModalHook::Kind::Info);                                 // who was left out as a duplicate
        click(importer(), "btnImport");
        // The second run finds all four already stored: 0 saved, 4 duplicates, and the info box
        // names them.
        QCOMPARE(counters(importer(), labels), QStringList({"0", "4", "0"}));
        QVERIFY(ModalHook::shown().constLast().text.contains(QStringLiteral("李小龙")));
        QVERIFY(ModalHook::shown().constLast().text.contains(QStringLiteral("工号")));
    }

    void importLines_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("counts");
        // Alice is saved trimmed, then alice counts as a duplicate of the earlier line; the final
        // line break adds no empty line, so empty stays 0.
        QTest::newRow("trimmed, then a duplicate") << "  Alice \t\nalice\n"
                                                   << QStringList{"Alice"} << QStringList{"1", "1", "0"};
        // Two blank lines, one of spaces and a tab and one empty, give empty 2; the trailing break
        // again counts nothing.
        QTest::newRow("blank lines") << "A\n \t \n\nB\n"
                                     << QStringList{"A", "B"} << QStringList{"2", "0", "2"};
        // The first line is only U+3000 and counts as empty; the second trims to Bob.
        QTest::newRow("ideographic space is a blank line")
            << QStringLiteral("\u3000\n\u3000Bob\u3000") << QStringList{"Bob"} << QStringList{"1", "0", "1"};
        QTest::newRow("apostrophe") << "O'Brien" << QStringList{"O'Brien"} << QStringList{"1", "0", "0"};
        // An empty memo stores nothing and all three counters stay 0.
        QTest::newRow("empty memo") << "" << QStringList{} << QStringList{"0", "0", "0"};
    }
    void importLines() {
        QFETCH(QString, text);
        QFETCH(QStringList, stored);
        QFETCH(QStringList, counts);
        open();
        importer()->show();
        Child<QPlainTextEdit>(importer(), "mmName")->setPlainText(text);
        // Only runs that find a duplicate show the info box naming it, so the answer is queued
        // just for those.
        if (counts[1] != u"0")
            answerNext(ModalHook::Kind::Info); // the duplicates, named
        click(importer(), "btnImport");
        QCOMPARE(::stored(), stored);
        QCOMPARE(counters(importer(), {"lblSaveCount", "lblRepeatCount", "lblEmptyCount"}), counts);
        if (counts[1] != u"0") // a duplicate within the lines themselves, of another case
            QVERIFY(ModalHook::shown().constLast().text.contains(
                QStringLiteral("前面的行重名（英文字母不分大小写）")));
        // Imported: quitting asks nothing about them.
        const qsizetype boxes = ModalHook::shown().size();
        // MayEndProgram returns true with no new box, so imported participants leave nothing
        // pending.
        QVERIFY(MayEndProgram(*AppWindows().Draw));
        QCOMPARE(ModalHook::shown().size(), boxes);
    }

    void aLineIsOneParticipantWhateverTheWidth() {
        open();
        importer()->resize(420, 520);
        importer()->show();
        QVERIFY(QTest::qWaitForWindowExposed(importer()));
        QPlainTextEdit* memo = Child<QPlainTextEdit>(importer(), "mmName");
        QString longName;
        // Sixty consecutive CJK characters from U+4E00, long enough to wrap in the 420-pixel-wide
        // memo.
        for (int i = 0; i < 60; ++i)
            longName += QChar(0x4E00 + i);
        // Lines end with CRLF, a lone CR and LF; the count of 3 shows each break ends one line,
        // the final LF adds none, and the long line's wrapping adds none.
        memo->setPlainText(QStringLiteral("短\r\n") + longName + QStringLiteral("\r末\n"));
        QCOMPARE(Child<QLabel>(importer(), "lblRowCount")->text(), QStringLiteral("3"));
        importer()->resize(900, 520); // the count does not follow the wrapping
        QCOMPARE(Child<QLabel>(importer(), "lblRowCount")->text(), QStringLiteral("3"));
        click(importer(), "btnImport");
        QCOMPARE(::stored(), QStringList({QStringLiteral("短"), longName, QStringLiteral("末")}));
        // btnClean empties the memo and the count follows it to 0.
        click(importer(), "btnClean");
        QCOMPARE(memo->toPlainText(), QString());
        QCOMPARE(Child<QLabel>(importer(), "lblRowCount")->text(), QStringLiteral("0"));
    }

    void aNameLongerThanAnyRealOneIsRefusedOnEveryWayIn_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("import of lines") << "memo";
        QTest::newRow("edit in the list") << "list";
        QTest::newRow("file import") << "file";
    }
    void aNameLongerThanAnyRealOneIsRefusedOnEveryWayIn() {
        QFETCH(QString, way);
        open();
        // The longest text accepted has kMaxNameLength characters; one more character makes it too
        // long.
        const QString longest = QString(kMaxNameLength, QChar(u'长'));
        const QString tooLong = QString(kMaxNameLength + 1, QChar(u'超'));
        answerNext(ModalHook::Kind::Error);
        if (way == u"list") {
            // Each text goes into row 0, the row btnAdd appends to the empty list.
            const auto type = [](const QString& text) { typeIntoCell(0, text); };
            click(names(), "btnAdd");
            type(tooLong);
            QTRY_COMPARE(ModalHook::shown().size(), 1);
            // The error names the limit and nothing is stored; the text of exactly the limit is
            // accepted after it.
            QVERIFY(ModalHook::shown()[0].text.contains(QString::number(kMaxNameLength)));
            QCOMPARE(::stored(), QStringList());
            type(longest);
            QTRY_COMPARE(::stored(), QStringList({longest}));
            return;
        }
        const QString lines = QStringList({QStringLiteral("张三"), tooLong, longest}).join(u'\n');
        if (way == u"memo") {
            Child<QPlainTextEdit>(importer(), "mmName")->setPlainText(lines);
        } else {
            // The same lines written as a UTF-8 CSV file and read in through the open-file box.
            const QString file = m_exports.filePath(QStringLiteral("名单.csv"));
            WriteFile(file, lines.toUtf8());
            answerNext(ModalHook::Kind::OpenFile, true, file);
            click(importer(), "btnFromFile");
            // The long line stays out of the memo; the rest is there.
            QCOMPARE(Child<QPlainTextEdit>(importer(), "mmName")->toPlainText(),
                     QStringLiteral("张三\n") + longest);
        }
        click(importer(), "btnImport");
        const QString told = ModalHook::shown().last().text;
        QVERIFY2(told.contains(u"第 2 行") && told.contains(QString::number(kMaxNameLength + 1)),
                 qPrintable(told.left(80)));
        QCOMPARE(::stored(), QStringList({QStringLiteral("张三"), longest}));
    }

    void hostileNamesAreImportedDrawnAndExportedWhole() {
        const QString longLine(kMaxNameLength, QChar(0x540D)); // the longest name taken
        // Lines with a quote, SQL text, an embedded NUL, right-to-left script, emoji outside the
        // BMP, a lone CR inside the line and a tab. The expected list drops the NUL, splits 甲 and
        // 乙 at the CR into two participants, and keeps the tab.
        const QStringList memoLines = {QStringLiteral("O'Brien"),
                                       QStringLiteral("x'); drop table tb_Name; --"),
                                       QStringLiteral("A") + QChar(0) + QStringLiteral("B"),
                                       longLine,
                                       QStringLiteral("مرحبا بالعالم"),
                                       QStringLiteral("🎉张三😀"),
                                       QStringLiteral("甲\r乙"),
                                       QStringLiteral("Robert\tTables")};
        const QStringList expected = {QStringLiteral("O'Brien"),
                                      QStringLiteral("x'); drop table tb_Name; --"),
                                      QStringLiteral("AB"),
                                      longLine,
                                      QStringLiteral("مرحبا بالعالم"),
                                      QStringLiteral("🎉张三😀"),
                                      QStringLiteral("甲"),
                                      QStringLiteral("乙"),
                                      QStringLiteral("Robert\tTables")};
        // AllNum 9 and PerNum 9 equal the nine expected names, so one draw takes every
        // participant.
        open({QStringLiteral(
            "insert into tb_Prize(id, Title, AllNum, PerNum, Sort) values(1, '特等奖', 9, 9, 1)")});
        importer()->show();
        Child<QPlainTextEdit>(importer(), "mmName")->setPlainText(memoLines.join(u'\n'));
        // The row count already counts the CR split: 9 for eight lines joined by LF.
        QCOMPARE(Child<QLabel>(importer(), "lblRowCount")->text(), QString::number(expected.size()));
        click(importer(), "btnImport");
        QCOMPARE(stored(), expected);

        // Drawn all at once: every name shown is a stored winner.
        TFrmMain* stage = AppWindows().FrmMain;
        stage->show();
        // The names on the stage are read after the second Space and before the third.
        QTest::keyClick(stage, Qt::Key_Space);
        QTest::keyClick(stage, Qt::Key_Space);
        QStringList shown = AppWindows().Draw->shownNames();
        QTest::keyClick(stage, Qt::Key_Space);
        // Both lists are sorted so the comparison ignores the order of the draw and of the query.
        shown.sort();
        QStringList winners;
        const auto rows =
            RunQuery(QStringLiteral("select Title from tb_Name where PrizeID = 1 order by Title"),
                     QStringLiteral("Data/Data.dll"));
        for (; !rows->AtEnd(); rows->Advance())
            winners << rows->FieldValByNameAsString(QStringLiteral("Title"));
        QStringList all = expected;
        all.sort();
        QCOMPARE(shown, all);
        QCOMPARE(winners, all);

        const QString file = m_exports.filePath(QStringLiteral("hostile.txt"));
        answerNext(ModalHook::Kind::SaveFile, true, file);
        stage->findChild<QAction*>(QStringLiteral("NExportLucky"))->trigger();
        // In the system's character set: every name it can hold is there whole (on Linux, all).
        const QByteArray charset = SystemAnsiCharset();
        const QString text = DecodeText(ReadFile(file), charset);
        // Only names that come back unchanged from an encode and decode through the system charset
        // are checked, each between tabs, the field separators; Robert\tTables still matches
        // because the tabs are added around it.
        for (const QString& name : expected)
            if (DecodeText(EncodeText(name, charset), charset) == name)
                QVERIFY2(text.contains(u'\t' + name + u'\t'), qPrintable(name.left(40)));
    }

    void aRunThatFailsPartWayReportsWhatItStored() {
        // The trigger refuses only the text 坏, with a disk-full message, so every insert before it
        // succeeds and the run fails far into its lines.
        open({QStringLiteral("create trigger full before insert on tb_Name when new.Title = '坏' "
                             "begin select raise(abort, 'database or disk is full'); end")});
        QStringList lines;
        // 60000 names ahead of the failing line.
        for (int i = 0; i < 60000; ++i)
            lines << QStringLiteral("参选人%1").arg(i);
        lines << QStringLiteral("坏") << QStringLiteral("之后");
        importer()->show();
        Child<QPlainTextEdit>(importer(), "mmName")->setPlainText(lines.join(u'\n'));
        answerNext(ModalHook::Kind::Error);
        click(importer(), "btnImport");
        QCOMPARE(ModalHook::shown().size(), 1); // one box for the run
        const int count = stored().size();
        // The saved counter equals the rows in the database, and the single error box starts with
        // that same number and carries the database's message.
        QCOMPARE(Child<QLabel>(importer(), "lblSaveCount")->text(), QString::number(count));
        QVERIFY2(
            ModalHook::shown()[0].text.startsWith(QStringLiteral("保存中断：已保存 %1 个参选人").arg(count)),
            qPrintable(ModalHook::shown()[0].text));
        QVERIFY(ModalHook::shown()[0].text.contains(QStringLiteral("database or disk is full")));
        // The line after the failing one is not stored, so the run stops at the failure.
        QVERIFY(!stored().contains(QStringLiteral("之后")));
    }

    void generatorBounds() {
        open();
        QLineEdit* width = Child<QLineEdit>(generator(), "edtFixLong");
        // The width field caps the entry at 20.
        width->setText(QStringLiteral("30000000"));
        QCOMPARE(width->text(), QStringLiteral("20"));
        // With the default start of 1 the range holds 2000000 numbers, above the one-million
        // limit, so the run is refused and nothing is stored.
        Child<QLineEdit>(generator(), "edtEndNum")->setText(QStringLiteral("2000000"));
        answerNext(ModalHook::Kind::Error);
        generator()->btnOKClick();
        QCOMPARE(ModalHook::shown().last().text,
                 QStringLiteral("一次最多生成 1000000 个号码，请缩小起止范围，分几次生成。"));
        QCOMPARE(stored(), QStringList());
        // The NUL in the prefix is dropped; with width still 20 each number is padded to 20
        // digits: N, nineteen zeros and the digit.
        Child<QLineEdit>(generator(), "edtPrefix")->setText(QStringLiteral("N") + QChar(0));
        Child<QLineEdit>(generator(), "edtEndNum")->setText(QStringLiteral("2"));
        generator()->btnOKClick();
        QCOMPARE(stored(), QStringList({"N00000000000000000001", "N00000000000000000002"}));
    }

    void escStopsARunAndKeepsWhatItCounted() {
        open();
        generator()->show();
        // Exclusion off, so every number of the range is a candidate and the run lasts long enough
        // to be stopped.
        Child<QCheckBox>(generator(), "chkRemoveStr")->setChecked(false);
        Child<QLineEdit>(generator(), "edtEndNum")->setText(QStringLiteral("1000000"));
        // Esc once the run has stored some, as the window shows.
        QTimer stopper;
        // Every 10 ms the timer reads the saved counter; once it is above 0 the timer stops itself
        // and sends Esc to the window.
        QObject::connect(&stopper, &QTimer::timeout, generator(), [&stopper] {
            if (Child<QLabel>(generator(), "lblSaveCount")->text().toInt() > 0) {
                stopper.stop();
                QTest::keyClick(generator(), Qt::Key_Escape);
            }
        });
        stopper.start(10);
        answerNext(ModalHook::Kind::Info);
        // The timer can fire only while the run lets events through, which the count below being
        // between 0 and a million shows it does.
        generator()->btnOKClick();
        const int count = stored().size();
        QVERIFY(count > 0 && count < 1000000);
        // The counter, the stored rows and the number in the info box all agree.
        QCOMPARE(Child<QLabel>(generator(), "lblSaveCount")->text(), QString::number(count));
        QCOMPARE(ModalHook::shown().last().text, QStringLiteral("已停止：已保存 %1 个参选人。").arg(count));
        QVERIFY(generator()->isVisible()); // Esc stopped the run, not the window
        generator()->reject();
    }

    void generatorDefaultRunTwice() {
        open();
        // The defaults preview 001 to 100, with a width of 3.
        QCOMPARE(Child<QLabel>(generator(), "lblPreviewData")->text(), QStringLiteral("001 - 100"));
        const QStringList labels = {"lblSaveCount", "lblRepeatCount", "lblRemoveCount"};
        generator()->btnOKClick();
        // With the default exclusion the 19 numbers in 1 to 100 containing the digit 4 are dropped
        // (4, 14, 24, 34, 40 to 49, 54, 64, 74, 84, 94), leaving 81; the first four stored
        // therefore skip 004.
        QCOMPARE(counters(generator(), labels), QStringList({"81", "0", "19"}));
        const QStringList made = stored();
        QCOMPARE(made.size(), 81);
        QCOMPARE(made.mid(0, 4), QStringList({"001", "002", "003", "005"}));
        QVERIFY(!made.contains(QStringLiteral("040")) && !made.contains(QStringLiteral("094")));
        QCOMPARE(made.last(), QStringLiteral("100"));
        QCOMPARE(caption(), QStringLiteral("已录入名单 - 共 81 个参选人"));
        // A second run finds all 81 already stored and drops the same 19 again.
        generator()->btnOKClick();
        QCOMPARE(counters(generator(), labels), QStringList({"0", "81", "19"}));
    }

    void generatorFields_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("exclude");
        QTest::addColumn<QString>("preview");
        QTest::addColumn<QStringList>("counts");
        QTest::addColumn<QStringList>("first");
        // The prefix 2024- contains 4, so all ten numbers are excluded: the exclusion looks at the
        // whole text, prefix included.
        QTest::newRow("prefix with the excluded digit")
            << "1"
            << "10"
            << "2024-"
            << "" << true << "2024-001 - 2024-010" << QStringList{"0", "0", "10"} << QStringList{};
        QTest::newRow("exclusion off")
            << "1"
            << "5"
            << ""
            << "" << false << "001 - 005" << QStringList{"5", "0", "0"} << QStringList{"001", "002"};
        // Start above end generates nothing and reports no error, though the preview shows the
        // reversed range.
        QTest::newRow("start above end")
            << "9"
            << "5"
            << ""
            << "" << true << "009 - 005" << QStringList{"0", "0", "0"} << QStringList{};
        QTest::newRow("start equals end")
            << "7"
            << "7"
            << "A"
            << "B" << true << "A007B - A007B" << QStringList{"1", "0", "0"} << QStringList{"A007B"};
        // Prefix and suffix are trimmed at both ends while the space inside x y stays, as the
        // preview and the stored text show.
        QTest::newRow("trimmed suffix, inner spaces stay")
            << "1"
            << "1"
            << " x y "
            << "  号 " << true << "x y001号 - x y001号" << QStringList{"1", "0", "0"}
            << QStringList{"x y001号"};
    }
    void generatorFields() {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, prefix);
        QFETCH(QString, suffix);
        QFETCH(bool, exclude);
        QFETCH(QString, preview);
        QFETCH(QStringList, counts);
        QFETCH(QStringList, first);
        open();
        Child<QLineEdit>(generator(), "edtEndNum")->setText(end);
        Child<QLineEdit>(generator(), "edtStartNum")->setText(start);
        Child<QLineEdit>(generator(), "edtPrefix")->setText(prefix);
        Child<QLineEdit>(generator(), "edtSuffix")->setText(suffix);
        Child<QCheckBox>(generator(), "chkRemoveStr")->setChecked(exclude);
        // The excluded-text field is enabled only while the check box is on.
        QCOMPARE(Child<QLineEdit>(generator(), "edtRemoveStr")->isEnabled(), exclude);
        QCOMPARE(Child<QLabel>(generator(), "lblPreviewData")->text(), preview);
        generator()->btnOKClick();
        QCOMPARE(counters(generator(), {"lblSaveCount", "lblRepeatCount", "lblRemoveCount"}), counts);
        QCOMPARE(stored().mid(0, first.size()), first);
    }

    void widthFollowsTheEndText() {
        open();
        generator()->show();
        QLineEdit* end = Child<QLineEdit>(generator(), "edtEndNum");
        QLineEdit* width = Child<QLineEdit>(generator(), "edtFixLong");
        end->setFocus();
        end->selectAll();
        // Typing 1000 into the end field raises the width to its length, 4.
        QTest::keyClicks(end, QStringLiteral("1000"));
        QCOMPARE(width->text(), QStringLiteral("4"));
        QCOMPARE(Child<QLabel>(generator(), "lblPreviewData")->text(), QStringLiteral("0001 - 1000"));
        end->setText(QStringLiteral("100"));
        width->setFocus();
        width->selectAll();
        // With end 100 a width of 2 is raised to 3.
        QTest::keyClicks(width, QStringLiteral("2"));
        QCOMPARE(width->text(), QStringLiteral("3")); // never below the end text's length
        width->setText(QStringLiteral("20"));
        QCOMPARE(Child<QLabel>(generator(), "lblPreviewData")->text(),
                 QStringLiteral("00000000000000000001 - 00000000000000000100"));
        QLineEdit* start = Child<QLineEdit>(generator(), "edtStartNum");
        // Up on the start field steps it by one, 999 to 1000.
        start->setText(QStringLiteral("999"));
        QTest::keyClick(start, Qt::Key_Up);
        QCOMPARE(start->text(), QStringLiteral("1000"));
        generator()->reject();
    }

    void aRunCutOffKeepsWhatItCounted() {
        QProcess worker;
        // A separate worker program fills the test folder's database, printing counts of stored
        // participants as it goes.
        worker.start(QStringLiteral(LUCKY_BULK_WORKER), {m_folder->root()});
        QVERIFY(worker.waitForStarted());
        int reported = 0;
        // Reads until a count of 20000 is reported or no output arrives for 10 seconds; several
        // lines can arrive at once, so the largest is kept.
        while (reported < 20000 && worker.waitForReadyRead(10000)) {
            while (worker.canReadLine())
                reported = std::max(reported, worker.readLine().trimmed().toInt());
        }
        QVERIFY(reported >= 20000);
        QTest::qWait(300); // a fraction of a second later the run is cut off
        // Killed mid-run, with no chance to close the database.
        worker.kill();
        worker.waitForFinished();
        const auto check =
            RunQuery(QStringLiteral("pragma integrity_check"), QStringLiteral("Data/Data.dll"));
        QCOMPARE(check->FieldValByNameAsString(QStringLiteral("integrity_check")), QStringLiteral("ok"));
        const auto count =
            RunQuery(QStringLiteral("select count(*) as n from tb_Name"), QStringLiteral("Data/Data.dll"));
        // Every count the worker reported was already stored, so at least that many rows remain.
        QVERIFY(count->FieldValByNameAsString(QStringLiteral("n")).toInt() >= reported);
    }

    void aFieldThatIsNoWholeNumber() {
        open();
        answerNext(ModalHook::Kind::Exception);
        // An empty start field raises an exception box and the preview keeps its previous range.
        Child<QLineEdit>(generator(), "edtStartNum")->setText(QString());
        QCOMPARE(ModalHook::shown().last().text, QStringLiteral("'''' is not a valid integer value"));
        QCOMPARE(Child<QLabel>(generator(), "lblPreviewData")->text(), QStringLiteral("001 - 100"));
        answerNext(ModalHook::Kind::Exception);
        // 9999999999 is larger than a 32-bit int holds and is refused the same way.
        Child<QLineEdit>(generator(), "edtStartNum")->setText(QStringLiteral("9999999999"));
        QCOMPARE(ModalHook::shown().last().text,
                 QStringLiteral("''9999999999'' is not a valid integer value"));
        answerNext(ModalHook::Kind::Exception);
        // Pressing OK while the field is bad raises the exception again and stores nothing.
        QTest::mouseClick(Child<QPushButton>(generator(), "btnOK"), Qt::LeftButton);
        QCOMPARE(stored(), QStringList());
        QCOMPARE(Child<QLabel>(generator(), "lblSaveCount")->text(), QStringLiteral("0"));
    }
};

// Builds the main for this class; the moc include follows for the Q_OBJECT class declared in this
// file.
LUCKY_TEST_MAIN(TestParticipants)
#include "tst_participants.moc"
