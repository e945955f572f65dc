// The prize list window and the prize editor, driven as the operator drives them.
#include "TestSupport.h"

#include "AppPaths.h"
#include "AppWindows.h"
#include "IniHelper.h"
#include "ShellHelper.h"
#include "SqliteHelper.h"
#include "uVirtualTreeHelper.h"
#include "ufrmMain.h"
#include "ufrmPrize.h"
#include "ufrmPrizeEdit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

namespace {
// Config file that every INI check in this file reads, always under the Main section; the path is
// relative, in the same way as the Data/Data.dll database path used below.
const QString kIni = QStringLiteral("Data/Config.ini");

// Asks AppWindows() again on each call, so after DestroyAppWindows and CreateAppWindows the
// helpers below act on the newly created list window rather than a destroyed one.
TFrmPrize* list() {
    return AppWindows().FrmPrize;
}
// Looked up fresh on each call, like list(), so deferred work queued through whileEditorOpen
// reaches the editor that exists when it runs.
TfrmPrizeEdit* editor() {
    return AppWindows().frmPrizeEdit;
}
// Flattens every tb_Prize row, in Sort order, into Title|AllNum|PerNum|PrizeTitle|PicName|Sort;
// for example prizeInsert("一等奖", 2, 1, 1) reads back as "一等奖|2|1|||1", the two empty cells being
// PrizeTitle and PicName. The expected strings in the tests depend on this field order.
QStringList prizes() {
    QStringList out;
    const auto rows = RunQuery(
        QStringLiteral("select Title, AllNum, PerNum, PrizeTitle, PicName, Sort from tb_Prize order by Sort"),
        QStringLiteral("Data/Data.dll"));
    // The query result is a cursor: each row is read with FieldValByNameAsString before Advance
    // moves it on, and an empty table yields an empty list.
    for (; !rows->AtEnd(); rows->Advance()) {
        QStringList cells;
        for (const char* f : {"Title", "AllNum", "PerNum", "PrizeTitle", "PicName", "Sort"})
            cells << rows->FieldValByNameAsString(QLatin1String(f));
        out << cells.join(u'|');
    }
    return out;
}
// Column 2 is the prize title column; the caption check in gridColumnsAndRows lists 序号, then the
// hidden id, then 奖项名称. The result follows the grid's row order, not the database order.
QStringList gridTitles() {
    QStringList out;
    for (int r = 0; r < list()->grid().RowCount(); ++r)
        out << list()->grid().Cell(2, r);
    return out;
}
// PrizeTitle and PicName are always inserted empty; the title goes through QuotedStr, and the
// three counts are put into the SQL text as plain numbers.
QString prizeInsert(const QString& title, int all, int per, int sort) {
    return QStringLiteral("insert into tb_Prize(Title, AllNum, PerNum, PrizeTitle, PicName, Sort) values(%1, "
                          "%2, %3, '', '', %4)")
        .arg(QuotedStr(title))
        .arg(all)
        .arg(per)
        .arg(sort);
}
// Types over the whole text, as an operator who selects it first; other scripts than ASCII are set.
void typeInto(QLineEdit* edit, const QString& text) {
    // The field is focused and its whole text selected, so the first key typed replaces the old
    // value instead of adding to it.
    edit->setFocus();
    edit->selectAll();
    // Non-empty ASCII text is typed key by key, so the field's filtering and key handling see
    // every character; for example "1a2-3 " reaches the total box as six keys. Text such as
    // "笔记本电脑" cannot be typed this way and is set directly. Empty text is also set, because typing
    // nothing would leave the old text in place, still selected.
    bool ascii = true;
    for (const QChar c : text)
        ascii = ascii && c.unicode() < 128;
    if (ascii && !text.isEmpty())
        QTest::keyClicks(edit, text);
    else
        edit->setText(text);
}
// Left-clicks the named push button found among the window's children. When the click opens a
// modal dialog, the call does not return until that dialog closes, which is why editor work is
// queued beforehand with whileEditorOpen.
void click(QWidget* window, const char* button) {
    QTest::mouseClick(Child<QPushButton>(window, button), Qt::LeftButton);
}
// Statements adding participants P1 to Pn.
QString participants(int n) {
    // A recursive CTE counts i from 1 to n and inserts the names 'P1' to 'Pn'; for example n = 3
    // inserts P1, P2 and P3. The anchor row 1 is always produced, so n below 1 still inserts P1,
    // and a caller that wants no participants must skip this statement.
    return QStringLiteral(
               "insert into tb_Name(Title) with recursive k(i) as (select 1 union all select i + 1 "
               "from k where i < %1) select 'P' || i from k")
        .arg(n);
}
// Centre of the row's title cell, in the view's viewport coordinates, which are the coordinates
// the viewport clicks below expect. The row has to be visible for the point to land on it.
QPoint rowCentre(int row) {
    QTableView* view = Child<QTableView>(list(), "vst");
    return view->visualRect(view->model()->index(row, 2)).center();
}
// Runs the work while the modal editor is open, then closes it.
void whileEditorOpen(const std::function<void()>& work) {
    // A zero-delay single shot runs once control returns to an event loop, which happens inside
    // the modal editor's own loop after the editor opens. The work is copied into the lambda.
    // Callers may capture locals by reference, because the click that opens the editor does not
    // return until this work has run and the editor has closed.
    QTimer::singleShot(0, editor(), [work] {
        work();
        // An add leaves the editor open after saving, so the editor is closed here when the work
        // did not close it; otherwise the opening click would never return.
        if (editor()->isVisible())
            editor()->reject();
    });
}
} // namespace

// Each test prepares the database and the config first, then creates the application windows, and
// drives them with clicks, key presses and queued answers to message boxes.
class TestPrizeSetup : public TWindowTest {
    Q_OBJECT

    void open(const QStringList& setup = {}, const QStringList& config = {}) {
        m_folder->exec(setup);
        WriteConfig(config);
        CreateAppWindows();
        list()->show();
    }

private Q_SLOTS:

    // A stored PrizeSort of desc, in any letter case, selects entry 0; a missing value, asc or any
    // other text selects entry 1.
    void drawOrderAndRepeatRule_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("entry");
        QTest::newRow("missing: the order the stage draws in") << QString() << 1;
        QTest::newRow("desc") << "desc" << 0;
        QTest::newRow("DESC") << "DESC" << 0;
        QTest::newRow("asc") << "asc" << 1;
        QTest::newRow("other text") << "random" << 1;
    }
    void drawOrderAndRepeatRule() {
        QFETCH(QString, stored);
        QFETCH(int, entry);
        // An empty value means no PrizeSort line is written at all, which gives the missing-key
        // case.
        open({}, stored.isEmpty() ? QStringList() : QStringList{QStringLiteral("PrizeSort=") + stored});
        QComboBox* order = Child<QComboBox>(list(), "cbbPrizeSort");
        QCOMPARE(order->count(), 2);
        QCOMPARE(order->itemText(0), QStringLiteral("从后面奖项开始抽奖（小奖 -> 大奖）"));
        QCOMPARE(order->itemText(1), QStringLiteral("从前面奖项开始抽奖（大奖 -> 小奖）"));
        QCOMPARE(order->currentIndex(), entry);
        // Showing the stored values writes nothing: opening a window is no change.
        QCOMPARE(IniReadString(QStringLiteral("Main"), QStringLiteral("PrizeSort"), QStringLiteral("<none>"),
                               kIni),
                 stored.isEmpty() ? QStringLiteral("<none>") : stored);
        // The repeat rule is checked even though the INI holds no NotAllowRepeat key, so a missing
        // key means checked.
        QVERIFY(Child<QCheckBox>(list(), "chkNotAllowRepeat")->isChecked());
        QCOMPARE(IniReadString(QStringLiteral("Main"), QStringLiteral("NotAllowRepeat"),
                               QStringLiteral("<none>"), kIni),
                 QStringLiteral("<none>"));

        // From entry 0, Down moves to entry 1 and must write asc; from entry 1, Up moves to entry
        // 0 and must write desc. Entry 0 is desc and entry 1 is asc, and the value is written as
        // soon as the selection changes.
        order->setFocus();
        QTest::keyClick(order, entry == 0 ? Qt::Key_Down : Qt::Key_Up); // the operator picks the other entry
        QCOMPARE(IniReadString(QStringLiteral("Main"), QStringLiteral("PrizeSort"), QString(), kIni),
                 entry == 0 ? QStringLiteral("asc") : QStringLiteral("desc"));
    }

    // One click unchecks the box and writes False straight away, before any window closes. The
    // recreated windows must read False back, and creating them must leave the stored value as it
    // was.
    void repeatRuleIsWrittenAtOnceAndReadAtTheNextStart() {
        open();
        QCheckBox* box = Child<QCheckBox>(list(), "chkNotAllowRepeat");
        QTest::mouseClick(box, Qt::LeftButton);
        QCOMPARE(IniReadString(QStringLiteral("Main"), QStringLiteral("NotAllowRepeat"), QString(), kIni),
                 QStringLiteral("False"));
        DestroyAppWindows();
        CreateAppWindows();
        QVERIFY(!Child<QCheckBox>(list(), "chkNotAllowRepeat")->isChecked());
        QCOMPARE(IniReadString(QStringLiteral("Main"), QStringLiteral("NotAllowRepeat"), QString(), kIni),
                 QStringLiteral("False"));
    }

    // Two prizes with Sort 1 and 2; the grid is expected to list them in that order.
    void gridColumnsAndRows() {
        open(
            {prizeInsert(QStringLiteral("一等奖"), 1, 1, 1), prizeInsert(QStringLiteral("二等奖"), 3, 1, 2)});
        TVirtualTreeAdapter& grid = list()->grid();
        QStringList captions;
        for (int c = 0; c < grid.ColumnCount(); ++c)
            captions << grid.ColumnAt(c).caption +
                            (grid.ColumnAt(c).shown ? QString() : QStringLiteral("(hidden)"));
        QCOMPARE(captions, QStringList({"序号", "id(hidden)", "奖项名称", "中奖名额", "每次抽取", "已抽取",
                                        "奖品名称", "奖品图片", "排序(hidden)"}));
        QCOMPARE(gridTitles(), QStringList({"一等奖", "二等奖"}));
        QTableView* view = Child<QTableView>(list(), "vst");
        // The click at x = 100 on the header viewport falls on a visible column; the rows must
        // keep their order afterwards.
        QTest::mouseClick(view->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(100, 5));
        QCOMPARE(gridTitles(), QStringList({"一等奖", "二等奖"})); // no sorting on a header click
    }

    // The description follows from total and per press: 10 and 3 need 4 presses, the first 3
    // taking 3 each (9) and the last taking 10 − 9 = 1; 10 and 5 divide evenly into 2 presses, and
    // 7 and 7 into 1. A per press count of 0, also written 00, a per press count above the total,
    // or a total beyond 2147483647 gives the error description plus a message.
    void pressDescription_data() {
        QTest::addColumn<QString>("all");
        QTest::addColumn<QString>("per");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("message");
        QTest::newRow("10/3") << "10"
                              << "3"
                              << "该奖项分成 4 次抽取：前 3 次每次抽取 3 个名额，最后一次抽取 1 个名额！"
                              << "";
        QTest::newRow("10/5") << "10"
                              << "5"
                              << "该奖项分成 2 次抽取：每次抽取 5 名！"
                              << "";
        QTest::newRow("7/7") << "7"
                             << "7"
                             << "该奖项分成 1 次抽取：每次抽取 7 名！"
                             << "";
        QTest::newRow("3/5") << "3"
                             << "5"
                             << "设置有误"
                             << "中奖名额不能小于每次抽取名额！";
        QTest::newRow("per 0") << "10"
                               << "0"
                               << "设置有误"
                               << "每次抽取名额不能为0！";
        QTest::newRow("per 00") << "10"
                                << "00"
                                << "设置有误"
                                << "每次抽取名额不能为0！";
        QTest::newRow("too long for a whole number") << "99999999999"
                                                     << "1"
                                                     << "设置有误"
                                                     << "99999999999 太大，名额最多为 2147483647！";
    }
    void pressDescription() {
        QFETCH(QString, all);
        QFETCH(QString, per);
        QFETCH(QString, description);
        QFETCH(QString, message);
        open();
        QCOMPARE(Child<QLabel>(editor(), "lblPrizeTimes")->text(), QStringLiteral("暂无说明"));
        // Per press is set before the total; neither text is empty, so the description can be
        // worked out after each change and no error box is expected.
        Child<QLineEdit>(editor(), "edtPerNum")->setText(per);
        Child<QLineEdit>(editor(), "edtAllNum")->setText(all);
        QCOMPARE(Child<QLabel>(editor(), "lblPrizeTimes")->text(), description);
        QCOMPARE(Child<QLabel>(editor(), "lblMsg")->text(), message);
    }

    // A count emptied with Backspace, on the way to another: the box says so in Chinese, and the
    // description and the message keep what they showed.
    void anEmptiedCountIsToldInChinese_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("message");
        QTest::newRow("total") << "edtAllNum" << "中奖名额不能为空！";
        QTest::newRow("per press") << "edtPerNum" << "每次抽取名额不能为空！";
    }
    void anEmptiedCountIsToldInChinese() {
        QFETCH(QString, field);
        QFETCH(QString, message);
        open();
        // 10 and 3 give a valid description and an empty message; the test checks that emptying a
        // count leaves both exactly as they were.
        Child<QLineEdit>(editor(), "edtAllNum")->setText(QStringLiteral("10"));
        Child<QLineEdit>(editor(), "edtPerNum")->setText(QStringLiteral("3"));
        const QString description = Child<QLabel>(editor(), "lblPrizeTimes")->text();
        QLineEdit* count = editor()->findChild<QLineEdit*>(field);
        QVERIFY(count);
        // With the text selected, one Backspace removes it all, so the field goes straight from a
        // valid number to empty.
        count->selectAll();
        // The error box is modal and opens while the key press is handled, so its answer has to be
        // queued before the key is sent.
        answerNext(ModalHook::Kind::Exception);
        QTest::keyClick(count, Qt::Key_Backspace);
        QCOMPARE(count->text(), QString());
        QCOMPARE(ModalHook::shown().last().kind, ModalHook::Kind::Exception);
        QCOMPARE(ModalHook::shown().last().text, message);
        QCOMPARE(Child<QLabel>(editor(), "lblPrizeTimes")->text(), description);
        QCOMPARE(Child<QLabel>(editor(), "lblMsg")->text(), QString());
    }

    void countFieldsTakeDigitsAndStepWithinTheirRange() {
        open();
        // Shown without exec, so key events reach the fields directly and the test goes on at
        // once; the test closes the editor with reject at its end.
        editor()->show();
        QLineEdit* all = Child<QLineEdit>(editor(), "edtAllNum");
        // Only the digits of "1a2-3 " reach the field, which gives 123.
        typeInto(all, QStringLiteral("1a2-3 "));
        QCOMPARE(all->text(), QStringLiteral("123"));
        QTest::keyClick(all, Qt::Key_Backspace);
        QCOMPARE(all->text(), QStringLiteral("12"));
        // Up and Down step by one within 1 to 100: Up at 100 stays 100, and Down at 1 stays 1.
        QTest::keyClick(all, Qt::Key_Up);
        QCOMPARE(all->text(), QStringLiteral("13"));
        all->setText(QStringLiteral("100"));
        QTest::keyClick(all, Qt::Key_Up);
        QCOMPARE(all->text(), QStringLiteral("100"));
        all->setText(QStringLiteral("1"));
        QTest::keyClick(all, Qt::Key_Down);
        QCOMPARE(all->text(), QStringLiteral("1"));
        // Pasted text that is not all digits is refused as a whole.
        for (const QString& pasted :
             {QStringLiteral("-5"), QStringLiteral("$A"), QStringLiteral(" 7"), QStringLiteral("1e3")}) {
            all->selectAll();
            all->insert(pasted);
            QCOMPARE(all->text(), QStringLiteral("1"));
        }
        all->selectAll();
        all->insert(QStringLiteral("42"));
        QCOMPARE(all->text(), QStringLiteral("42"));
        all->setText(QStringLiteral("2147483647"));
        // A value above the range is brought back to the top of the range, 100, when stepped,
        // rather than wrapping to the bottom.
        QTest::keyClick(all, Qt::Key_Up); // stops at the limit, never wraps
        QCOMPARE(all->text(), QStringLiteral("100"));
        QLineEdit* per = Child<QLineEdit>(editor(), "edtPerNum");
        // setText goes past key filtering and stepping, so per press can hold 150, above the
        // stepping limit.
        per->setText(QStringLiteral("150")); // typed values are not limited
        QCOMPARE(per->text(), QStringLiteral("150"));
        editor()->reject();
    }

    // Each row names the message and the field that must hold the keyboard focus after the save is
    // refused. A total of 0 or 00 counts as a missing total, and per press 00 as a missing per
    // press count. A minus sign, a leading blank or $A get the digits-only message, and a total
    // beyond 2147483647 gets the too-large message. When the total is below per press, the focus
    // goes to the total.
    void checksInOrderWithFocus_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("all");
        QTest::addColumn<QString>("per");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("no title") << ""
                                  << "1"
                                  << "1"
                                  << "请输入奖项名称！"
                                  << "edtTitle";
        QTest::newRow("no total") << "一等奖"
                                  << ""
                                  << "1"
                                  << "请输入中奖名额！"
                                  << "edtAllNum";
        QTest::newRow("total 0") << "一等奖"
                                 << "0"
                                 << "1"
                                 << "请输入中奖名额！"
                                 << "edtAllNum";
        QTest::newRow("no per press") << "一等奖"
                                      << "5"
                                      << ""
                                      << "请输入每次抽取名额！"
                                      << "edtPerNum";
        QTest::newRow("per press 00") << "一等奖"
                                      << "5"
                                      << "00"
                                      << "请输入每次抽取名额！"
                                      << "edtPerNum";
        QTest::newRow("total below per press") << "一等奖"
                                               << "3"
                                               << "5"
                                               << "总中奖名额不能小于每次抽取名额！"
                                               << "edtAllNum";
        QTest::newRow("total 00") << "一等奖"
                                  << "00"
                                  << "1"
                                  << "请输入中奖名额！"
                                  << "edtAllNum";
        QTest::newRow("negative total") << "一等奖"
                                        << "-5"
                                        << "1"
                                        << "中奖名额只能填写数字！"
                                        << "edtAllNum";
        QTest::newRow("total with a blank") << "一等奖"
                                            << " 5"
                                            << "1"
                                            << "中奖名额只能填写数字！"
                                            << "edtAllNum";
        QTest::newRow("per press in hex") << "一等奖"
                                          << "5"
                                          << "$A"
                                          << "每次抽取名额只能填写数字！"
                                          << "edtPerNum";
        QTest::newRow("total too long") << "一等奖"
                                        << "99999999999"
                                        << "1"
                                        << "99999999999 太大，名额最多为 2147483647！"
                                        << "edtAllNum";
    }
    void checksInOrderWithFocus() {
        QFETCH(QString, title);
        QFETCH(QString, all);
        QFETCH(QString, per);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        open();
        // The editor is shown directly rather than through btnAdd, so the save caption is set by
        // hand to 增加.
        editor()->setSaveCaption(QStringLiteral("增加"));
        editor()->show();
        // The editor is made the active window so that QApplication::focusWidget reports which
        // field the refused save focused.
        QApplication::setActiveWindow(editor());
        Child<QLineEdit>(editor(), "edtTitle")->setText(title);
        // The description cannot read an empty count: the general error box says so, once for
        // each change while a count is empty.
        for (int i = 0; i < 2; ++i)
            answerNext(ModalHook::Kind::Exception);
        // The total is set to 1 first, so that per press is entered while the total is not empty;
        // the case's total comes last. Only the changes that leave a count empty use up one of the
        // queued answers.
        Child<QLineEdit>(editor(), "edtAllNum")->setText(QStringLiteral("1"));
        Child<QLineEdit>(editor(), "edtPerNum")->setText(per);
        Child<QLineEdit>(editor(), "edtAllNum")->setText(all);
        // Clearing the hook here means nothing from the field setup carries over into the checks
        // after the save.
        ModalHook::clear();
        // The checks here are expected to stop the save: the database must stay empty, and the
        // message and focus name the first failing field.
        click(editor(), "btnSave");
        QCOMPARE(Child<QLabel>(editor(), "lblMsg")->text(), message);
        QCOMPARE(QApplication::focusWidget()->objectName(), focus);
        QCOMPARE(prizes(), QStringList());
        answerNext(ModalHook::Kind::Exception); // closing resets the counts, one at a time
        editor()->reject();
        ModalHook::clear();
    }

    void addTwiceInARowThenTheGridShowsBoth() {
        // The picture is written into the picture folder before open, because the editor builds
        // its picture list when the windows are created.
        QImage picture(20, 20, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        QVERIFY(picture.save(m_folder->path(QStringLiteral("Data/奖品图片/pc.png"))));
        open();
        whileEditorOpen([] {
            QCOMPARE(Child<QPushButton>(editor(), "btnSave")->text(), QStringLiteral("增加"));
            QComboBox* pictures = Child<QComboBox>(editor(), "cbbPicName");
            // Two entries: pc.png, and at index 1 the entry for no picture; none of them is
            // selected at first.
            QCOMPARE(pictures->count(), 2);
            QCOMPARE(pictures->itemText(1), QStringLiteral("不显示奖品图片"));
            QCOMPARE(pictures->currentIndex(), -1);
            typeInto(Child<QLineEdit>(editor(), "edtTitle"), QStringLiteral("Tom's prize"));
            typeInto(Child<QLineEdit>(editor(), "edtAllNum"), QStringLiteral("10"));
            typeInto(Child<QLineEdit>(editor(), "edtPerNum"), QStringLiteral("3"));
            typeInto(Child<QLineEdit>(editor(), "edtPrizeTitle"), QStringLiteral("笔记本电脑"));
            // setCurrentIndex alone does not emit activated, which is emitted only on user choice,
            // so the signal is sent by hand to make the editor load the preview.
            pictures->setCurrentIndex(0);
            Q_EMIT pictures->activated(0);
            QVERIFY(!Child<QLabel>(editor(), "imgPrize")->pixmap().isNull());
            // The first save stores the first prize with picture pc.png and Sort 1; afterwards the
            // editor is expected to stay open, put both counts back to 1, and clear the picture.
            click(editor(), "btnSave");
            QVERIFY(editor()->isVisible());                                 // add keeps the dialog open
            QCOMPARE(Child<QLabel>(editor(), "lblMsg")->text(), QString()); // the counts changed back to 1
            QCOMPARE(Child<QLabel>(editor(), "lblPrizeTimes")->text(),
                     QStringLiteral("该奖项分成 1 次抽取：每次抽取 1 名！"));
            QVERIFY(Child<QLabel>(editor(), "imgPrize")->pixmap().isNull());
            typeInto(Child<QLineEdit>(editor(), "edtTitle"), QStringLiteral("二等奖"));
            // Only a new title is typed, so the second prize is stored with 1 and 1, an empty
            // prize title and no picture. It gets Sort 2, after the first prize.
            click(editor(), "btnSave");
            QCOMPARE(Child<QLabel>(editor(), "lblMsg")->text(),
                     QStringLiteral("新增成功！")); // both counts held 1
            QCOMPARE(gridTitles(), QStringList({"Tom's prize", "二等奖"}));
        });
        // Opens the editor modally; the work queued above runs inside this click.
        click(list(), "btnAdd");
        QCOMPARE(prizes(), QStringList({"Tom's prize|10|3|笔记本电脑|pc.png|1", "二等奖|1|1|||2"}));
    }

    void modifyClosesAndKeepsPositionAndWinners() {
        // The winner A is stored with PrizeID 2, which the drawn count check later expects to be
        // the 二等奖 row.
        open({prizeInsert(QStringLiteral("一等奖"), 2, 1, 1), prizeInsert(QStringLiteral("二等奖"), 5, 5, 2),
              QStringLiteral("insert into tb_Name(Title, PrizeID) values('A', 2)"), participants(4)});
        // Waits until the list is on screen, so that row selection and the model index used for
        // the double click refer to laid-out rows.
        QVERIFY(QTest::qWaitForWindowExposed(list()));
        // Row 1 is 二等奖, the second row in Sort order.
        list()->grid().SelectRow(1, true);
        whileEditorOpen([] {
            QCOMPARE(Child<QPushButton>(editor(), "btnSave")->text(), QStringLiteral("修改"));
            QCOMPARE(Child<QLineEdit>(editor(), "edtTitle")->text(), QStringLiteral("二等奖"));
            QCOMPARE(Child<QLineEdit>(editor(), "edtAllNum")->text(), QStringLiteral("5"));
            QCOMPARE(Child<QLabel>(editor(), "lblPrizeTimes")->text(),
                     QStringLiteral("该奖项分成 1 次抽取：每次抽取 5 名！"));
            // The apostrophe in the new title is typed as a key, and it must appear in the stored
            // title unchanged.
            typeInto(Child<QLineEdit>(editor(), "edtTitle"), QStringLiteral("O'Brien奖"));
            typeInto(Child<QLineEdit>(editor(), "edtPerNum"), QStringLiteral("2"));
            click(editor(), "btnSave");
            QVERIFY(!editor()->isVisible()); // modify closes
        });
        QTableView* view = Child<QTableView>(list(), "vst");
        // The doubleClicked signal is emitted directly with row 1's title cell, so the editor
        // opens on that row without any mouse event.
        Q_EMIT view->doubleClicked(view->model()->index(1, 2)); // a double click in the grid opens the editor
        // Only the title and per press change; the total 5 and Sort 2 stay, and column 5, the
        // drawn count, still shows the one winner.
        QCOMPARE(prizes(), QStringList({"一等奖|2|1|||1", "O'Brien奖|5|2|||2"}));
        QCOMPARE(list()->grid().Cell(5, 1), QStringLiteral("1"));            // its winner stays
        QCOMPARE(Child<QLineEdit>(editor(), "edtTitle")->text(), QString()); // closing reset the fields
    }

    void aPrizeKeepsAtLeastTheWinnersDrawn() {
        // Three participants already hold this prize, so any total below 3 must be refused.
        open({prizeInsert(QStringLiteral("一等奖"), 5, 1, 1),
              QStringLiteral("insert into tb_Name(Title, PrizeID) values('A', 1)"),
              QStringLiteral("insert into tb_Name(Title, PrizeID) values('B', 1)"),
              QStringLiteral("insert into tb_Name(Title, PrizeID) values('C', 1)"), participants(4)});
        list()->grid().SelectRow(0, true);
        whileEditorOpen([] {
            // A total of 2 is refused with a message naming the 3 drawn, and the editor stays
            // open.
            typeInto(Child<QLineEdit>(editor(), "edtAllNum"), QStringLiteral("2"));
            click(editor(), "btnSave");
            QCOMPARE(Child<QLabel>(editor(), "lblMsg")->text(),
                     QStringLiteral("该奖项已经抽出 3 名，中奖名额不能少于 3！"));
            QVERIFY(editor()->isVisible());
            // 007 is typed as three digit keys and saved as 7: the leading zeros are accepted and
            // dropped.
            typeInto(Child<QLineEdit>(editor(), "edtAllNum"), QStringLiteral("007"));
            click(editor(), "btnSave");
            QVERIFY(!editor()->isVisible());
        });
        click(list(), "btnEdit");
        QCOMPARE(prizes(), QStringList({"一等奖|7|1|||1"}));
    }

    void aDamagedPictureStillLetsThePrizeBeEdited() {
        // A file with a .png name but text content, so loading it as a picture fails.
        WriteFile(m_folder->path(QStringLiteral("Data/奖品图片/bad.png")), "not a picture");
        open({QStringLiteral("insert into tb_Prize(Title, AllNum, PerNum, PrizeTitle, PicName, Sort) "
                             "values('一等奖', 1, 1, '', 'bad.png', 1)")});
        list()->grid().SelectRow(0, true);
        // The error box for the picture opens while the editor is being opened, so its answer is
        // queued before btnEdit is clicked.
        answerNext(ModalHook::Kind::Exception);
        bool opened = false;
        // The flag shows that the editor really opened despite the failed picture; the work checks
        // that the title is loaded and no preview is shown.
        whileEditorOpen([&] {
            opened = true;
            QCOMPARE(Child<QLineEdit>(editor(), "edtTitle")->text(), QStringLiteral("一等奖"));
            QVERIFY(Child<QLabel>(editor(), "imgPrize")->pixmap().isNull());
        });
        click(list(), "btnEdit");
        QVERIFY(opened);
        // The first box shown names the damaged file.
        QVERIFY(ModalHook::shown().constFirst().text.contains(QStringLiteral("bad.png")));
    }

    void editWithoutAFocusedRowDoesNothing() {
        // Right after open no row is focused, so edit, delete and move up find nothing to act on.
        // No answer is queued, because no question is expected.
        open({prizeInsert(QStringLiteral("一等奖"), 2, 1, 1)});
        click(list(), "btnEdit");
        click(list(), "btnDelete");
        click(list(), "btnMoveUp");
        QVERIFY(!editor()->isVisible());
        QCOMPARE(prizes(), QStringList({"一等奖|2|1|||1"}));
    }

    void deleteFreesTheWinners() {
        open({prizeInsert(QStringLiteral("一等奖"), 2, 1, 1), prizeInsert(QStringLiteral("二等奖"), 5, 5, 2),
              QStringLiteral("insert into tb_Name(Title, PrizeID) values('A', 1)"),
              QStringLiteral("insert into tb_Name(Title, PrizeID) values('B', 1)")});
        list()->grid().SelectRow(0, true);
        // The first No must leave both prizes in place. The check that follows shows No is the
        // default button, so pressing Enter would not delete.
        answerNext(ModalHook::Kind::Question, false);
        click(list(), "btnDelete");
        QCOMPARE(ModalHook::shown().last().text,
                 QStringLiteral("删除奖项的同时删除该奖项的中奖记录，且不能恢复，是否确定删除：一等奖 ？"));
        QVERIFY(!ModalHook::shown().last().yesIsDefault);
        QCOMPARE(prizes().size(), 2);
        answerNext(ModalHook::Kind::Question, true);
        click(list(), "btnDelete");
        QCOMPARE(Child<QLabel>(list(), "lblMsg")->text(), QStringLiteral("删除成功！"));
        QCOMPARE(gridTitles(), QStringList{QStringLiteral("二等奖")});
        // A and B were the only participants, both winners of the deleted prize; both are kept in
        // tb_Name with PrizeID null, which gives a count of 2.
        const auto free = RunQuery(QStringLiteral("select count(*) as n from tb_Name where PrizeID is null"),
                                   QStringLiteral("Data/Data.dll"));
        QCOMPARE(free->FieldValByNameAsString(QStringLiteral("n")), QStringLiteral("2"));
    }

    // Rows take the titles A, B and C with the given sort values. For example sorts 1, 2, 3 with
    // row 2 moved up swaps C and B, giving A, C, B, and the focus goes to row 1. A move past
    // either end changes nothing, and the focus stays where it was.
    void moves_data() {
        QTest::addColumn<QList<int>>("sorts");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("up");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<int>("focused");
        // The focus stays with the prize moved, wherever the move took it.
        QTest::newRow("up from the top")
            << QList<int>{1, 2, 3} << 0 << true << QStringList{"A", "B", "C"} << 0;
        QTest::newRow("down from the bottom")
            << QList<int>{1, 2, 3} << 2 << false << QStringList{"A", "B", "C"} << 2;
        QTest::newRow("up") << QList<int>{1, 2, 3} << 2 << true << QStringList{"A", "C", "B"} << 1;
        QTest::newRow("down") << QList<int>{1, 2, 3} << 0 << false << QStringList{"B", "A", "C"} << 1;
        QTest::newRow("up across a gap") << QList<int>{1, 3} << 1 << true << QStringList{"A", "B"} << 1;
    }
    void moves() {
        QFETCH(QList<int>, sorts);
        QFETCH(int, row);
        QFETCH(bool, up);
        QFETCH(QStringList, order);
        QFETCH(int, focused);
        QStringList setup;
        const QStringList titles = {"A", "B", "C"};
        // Only as many titles as sort values are used, so a two-value case inserts just A and B.
        for (int i = 0; i < sorts.size(); ++i)
            setup << prizeInsert(titles[i], 1, 1, sorts[i]);
        open(setup);
        list()->grid().SelectRow(row, true);
        click(list(), up ? "btnMoveUp" : "btnMoveDown");
        QCOMPARE(gridTitles(), order);
        QCOMPARE(list()->grid().FocusedRow(), focused);
        // The prize that was focused before the move, titles[row], must be the one at the new
        // focused row and must also be the selected row.
        QCOMPARE(list()->grid().Cell(2, focused), titles[row]);
        QVERIFY(Child<QTableView>(list(), "vst")->selectionModel()->isRowSelected(focused, {}));
    }

    void clearButtons() {
        open({prizeInsert(QStringLiteral("一等奖"), 2, 1, 1),
              QStringLiteral("insert into tb_Name(Title, PrizeID) values('A', 1)")});
        // Clearing the winners asks first; Yes is queued, and the check that follows shows Yes is
        // not the default button.
        answerNext(ModalHook::Kind::Question, true);
        click(list(), "btnCleanLucky");
        QCOMPARE(ModalHook::shown().last().text,
                 QStringLiteral("将清空全部中奖记录，且不能恢复，是否继续清空？"));
        QVERIFY(!ModalHook::shown().last().yesIsDefault);
        QCOMPARE(Child<QLabel>(list(), "lblMsg")->text(), QStringLiteral("清空成功！"));
        // Column 5 holds the drawn count, which goes back to 0 once the winners are cleared.
        QCOMPARE(list()->grid().Cell(5, 0), QStringLiteral("0"));
        // Answering No to clearing everything must leave the one prize in place.
        answerNext(ModalHook::Kind::Question, false);
        click(list(), "btnCleanAll");
        QCOMPARE(prizes().size(), 1);
        answerNext(ModalHook::Kind::Question, true);
        click(list(), "btnCleanAll");
        QCOMPARE(ModalHook::shown().last().text,
                 QStringLiteral("将清空全部奖项和中奖记录，且不能恢复，是否继续清空？"));
        QVERIFY(!ModalHook::shown().last().yesIsDefault);
        // Yes removes every prize, and the grid is refilled with no rows.
        QCOMPARE(prizes(), QStringList());
        QCOMPARE(list()->grid().RowCount(), 0);
    }

    void autoHideIsNotRestartedByASecondRefresh() {
        open();
        // The auto-hide timer belongs to the list window; tmrAutoHideTimer is its handler, and
        // calling it stops the timer, which gives a stopped timer to start from.
        QTimer* timer = list()->autoHideTimer();
        QVERIFY(timer->isActive()); // runs from creation
        list()->tmrAutoHideTimer();
        QVERIFY(!timer->isActive());
        // The second refresh comes once some of the first one's time has run, and before all of it
        // has: a machine that stalls past its end only makes the first one start again.
        int left = -1;
        // Each refresh starts the timer. The wait ends once at least 500 ms of the interval have
        // run, or once the timer has already fired; only a timer that is still running records
        // what is left, and up to five attempts are made.
        for (int attempt = 0; attempt < 5 && left < 0; ++attempt) {
            click(list(), "btnRefresh");
            QCOMPARE(Child<QLabel>(list(), "lblMsg")->text(), QStringLiteral("刷新成功！"));
            QTRY_VERIFY(!timer->isActive() || timer->remainingTime() <= timer->interval() - 500);
            if (timer->isActive())
                left = timer->remainingTime();
        }
        QVERIFY(left >= 0);
        // A second refresh must not start the timer again, so what remains can only have dropped.
        // For example, with 1200 ms left the new remaining time must be 1200 ms or less.
        click(list(), "btnRefresh");
        QVERIFY2(timer->remainingTime() <= left, qPrintable(QString::number(timer->remainingTime())));
        // When the timer fires it clears the message and stops; the wait allows up to 10 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(Child<QLabel>(list(), "lblMsg")->text(), QString(), 10000);
        QVERIFY(!timer->isActive());
    }

    void pictureListAndFolder() {
        QImage picture(20, 20, QImage::Format_RGB32);
        picture.fill(Qt::green);
        QVERIFY(picture.save(m_folder->path(QStringLiteral("Data/奖品图片/a.png"))));
        open();
        QComboBox* pictures = Child<QComboBox>(editor(), "cbbPicName");
        QCOMPARE(pictures->count(), 2);
        // b.png is added after the editor exists, so the list still holds a.png and the entry for
        // no picture.
        QVERIFY(picture.save(m_folder->path(QStringLiteral("Data/奖品图片/b.png"))));
        QCOMPARE(pictures->count(), 2); // built at creation only
        // Only the refresh button rebuilds the list: a.png, b.png and the no-picture entry make 3,
        // and nothing is selected afterwards.
        click(editor(), "btnRefreshPicList");
        QCOMPARE(pictures->count(), 3);
        QCOMPARE(pictures->currentIndex(), -1);
        QStringList opened;
        // The hook records the path instead of opening a folder; it is cleared right after the one
        // click, and the recorded path must be the picture folder.
        SetOpenFolderHook([&](const QString& path) { opened << path; });
        click(editor(), "btnOpenPicFolder");
        SetOpenFolderHook({});
        QCOMPARE(opened, QStringList{DataFilePath(QStringLiteral("Data/奖品图片/"))});
    }

    // After a refill the focused row is the prize acted on, found by its id and highlighted, or
    // there is none: the grid taking the keyboard focus back never makes another prize focused,
    // and the next 删除 names what the operator sees highlighted.
    void theFocusedRowAfterARefill_data() {
        QTest::addColumn<QString>("action");
        // Empty means that no row may be focused or selected after the action.
        QTest::addColumn<QString>("focused"); // empty: no focused row
        QTest::newRow("modify by a double click, saved with Enter") << "modify"
                                                                    << "D2";
        QTest::newRow("add") << "add"
                             << "E";
        QTest::newRow("delete") << "delete"
                                << "";
        QTest::newRow("refresh") << "refresh"
                                 << "D";
        QTest::newRow("move up") << "up"
                                 << "D";
        QTest::newRow("clear the winners") << "cleanLucky"
                                           << "D";
        QTest::newRow("clear everything") << "cleanAll"
                                          << "";
    }
    // Four prizes A to D with Sort 1 to 4, and five participants.
    void theFocusedRowAfterARefill() {
        QFETCH(QString, action);
        QFETCH(QString, focused);
        open({prizeInsert(QStringLiteral("A"), 1, 1, 1), prizeInsert(QStringLiteral("B"), 1, 1, 2),
              prizeInsert(QStringLiteral("C"), 1, 1, 3), prizeInsert(QStringLiteral("D"), 1, 1, 4),
              participants(5)});
        // The list must be the active window before the click, so that the mouse click focuses row
        // 3, D, as the operator's click would.
        list()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(list()));
        QTableView* view = Child<QTableView>(list(), "vst");
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rowCentre(3));
        QCOMPARE(list()->grid().FocusedRow(), 3);
        // Return in the title box saves, just like the save button, after the new title has been
        // typed.
        const auto saveWithEnter = [](const QString& title) {
            typeInto(Child<QLineEdit>(editor(), "edtTitle"), title);
            QTest::keyClick(Child<QLineEdit>(editor(), "edtTitle"), Qt::Key_Return);
        };
        if (action == u"modify") {
            whileEditorOpen([&] { saveWithEnter(QStringLiteral("D2")); });
            // The double click on D opens the editor in modify mode, and the queued work renames D
            // to D2.
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, rowCentre(3));
        } else if (action == u"add") {
            whileEditorOpen([&] { saveWithEnter(QStringLiteral("E")); });
            click(list(), "btnAdd");
        } else if (action == u"delete") {
            answerNext(ModalHook::Kind::Question, true);
            click(list(), "btnDelete");
        } else if (action == u"refresh") {
            click(list(), "btnRefresh");
        } else if (action == u"up") {
            click(list(), "btnMoveUp");
        } else {
            answerNext(ModalHook::Kind::Question, true);
            click(list(), action == u"cleanLucky" ? "btnCleanLucky" : "btnCleanAll");
        }
        QVERIFY(!editor()->isVisible());
        // The grid takes the keyboard focus back after the refill; this must not change which row
        // is focused.
        GiveGridTheFocus(list(), view);

        const QModelIndexList selected = view->selectionModel()->selectedRows();
        const int shown = ModalHook::shown().size();
        // After a delete or a full clear nothing is focused, so delete and move up must show no
        // box, which means the number of boxes shown stays the same.
        if (focused.isEmpty()) {
            QCOMPARE(list()->grid().FocusedRow(), -1);
            QVERIFY(selected.isEmpty());
            click(list(), "btnDelete"); // no question: nothing is focused
            click(list(), "btnMoveUp");
            QCOMPARE(ModalHook::shown().size(), shown);
            return;
        }
        const int row = list()->grid().FocusedRow();
        QCOMPARE(list()->grid().Cell(2, row), focused);
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.constFirst().row(), row);
        // The delete question must name the focused title. The answer is No, so nothing is
        // deleted.
        answerNext(ModalHook::Kind::Question, false);
        click(list(), "btnDelete");
        QCOMPARE(ModalHook::shown().last().text,
                 QStringLiteral("删除奖项的同时删除该奖项的中奖记录，且不能恢复，是否确定删除：") + focused +
                     QStringLiteral(" ？"));
    }

    // The counts drawn are the database's whenever the list is seen: shown again after draws,
    // after the board, after 重新开始抽奖, or left open beside the stage while the draw goes on.
    // The prize focused stays focused.
    void theCountsDrawnAreTheStoredOnes_data() {
        QTest::addColumn<QString>("command"); // given on the stage after the draws
        QTest::addColumn<bool>("leftOpen");
        QTest::addColumn<QStringList>("counts");
        QTest::newRow("shown again after draws") << QString() << false << QStringList{"6", "5"};
        QTest::newRow("shown again after the board") << "NShowLuckyName" << false << QStringList{"6", "5"};
        QTest::newRow("shown again after 重新开始抽奖") << "NPrizeAgain" << false << QStringList{"0", "0"};
        QTest::newRow("left open while the draw goes on") << QString() << true << QStringList{"6", "5"};
        QTest::newRow("left open at 重新开始抽奖") << "NPrizeAgain" << true << QStringList{"0", "0"};
    }
    void theCountsDrawnAreTheStoredOnes() {
        QFETCH(QString, command);
        QFETCH(bool, leftOpen);
        QFETCH(QStringList, counts);
        // 一等奖 takes 6 in presses of 6 and 二等奖 takes 10 in presses of 5; 30 participants are enough
        // for both.
        m_folder->exec({prizeInsert(QStringLiteral("一等奖"), 6, 6, 1),
                        prizeInsert(QStringLiteral("二等奖"), 10, 5, 2), participants(30)});
        // Here the windows come from the stage setup rather than open(), and the list is shown
        // beside the stage.
        ShowStageForTest();
        list()->show();
        QTableView* view = Child<QTableView>(list(), "vst");
        // Row 1 is 二等奖; it must still be focused at the end, whatever the command did.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rowCentre(1));
        const auto shownCounts = [] {
            return QStringList{list()->grid().Cell(5, 0), list()->grid().Cell(5, 1)};
        };
        QCOMPARE(shownCounts(), QStringList({"0", "0"}));
        // In the cases where the list is not left open, it is hidden while the draws run and shown
        // again afterwards.
        if (!leftOpen)
            list()->hide();
        for (int press = 0; press < 5; ++press) // the prize; 一等奖 in one press; 二等奖's first press
            QTest::keyClick(AppWindows().FrmMain, Qt::Key_Space);
        // 11 winners are 一等奖's 6 plus the 5 of 二等奖's first press.
        QCOMPARE(QueryColumn(QStringLiteral("select count(*) from tb_Name where PrizeID is not null")),
                 QStringList{"11"});
        if (!command.isEmpty()) { // seen with the draws' counts before the command
            // The list is first seen with the counts of the draws, 6 and 5, so the command's
            // effect is checked against counts that were already shown; QTRY gives the refill time
            // to land.
            list()->show();
            QTRY_COMPARE(shownCounts(), QStringList({"6", "5"}));
            if (!leftOpen)
                list()->hide();
        }
        if (command == u"NPrizeAgain") {
            // 重新开始抽奖 asks a question, answered Yes, and then shows an information box; both
            // answers are queued in that order before the action is triggered.
            answerNext(ModalHook::Kind::Question, true);
            answerNext(ModalHook::Kind::Info);
        }
        if (!command.isEmpty())
            Child<QAction>(AppWindows().FrmMain, qPrintable(command))->trigger();
        // A list left open is updated by the stage while it stays visible, so the new counts are
        // waited for. A hidden list must show them as soon as it is shown again.
        if (leftOpen) {
            QTRY_COMPARE(shownCounts(), counts);
        } else {
            list()->show();
            QCOMPARE(shownCounts(), counts);
        }
        QCOMPARE(list()->grid().Cell(2, list()->grid().FocusedRow()), QStringLiteral("二等奖"));
    }

    // A total above the number of participants is stored as typed, and a box says how many
    // participants there are.
    void aTotalAboveTheParticipantsIsStoredAndSaid_data() {
        QTest::addColumn<int>("people");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("warning"); // empty: no box
        // For example, 200 with 108 participants gives the message with 200 and 108 put in. A
        // total equal to or below the number of participants, or a table with no participants at
        // all, gives no box.
        const QString over = QStringLiteral("已保存。中奖名额 %1 名，而参选人只有 %2 人，该奖项抽不满！");
        QTest::newRow("add 200 with 108") << 108 << "增加"
                                          << "200" << over.arg(200).arg(108);
        QTest::newRow("modify to 200 with 108") << 108 << "修改"
                                                << "200" << over.arg(200).arg(108);
        QTest::newRow("add 108 with 108") << 108 << "增加"
                                          << "108"
                                          << "";
        QTest::newRow("modify to 107 with 108") << 108 << "修改"
                                                << "107"
                                                << "";
        QTest::newRow("add before any participant") << 0 << "增加"
                                                    << "5"
                                                    << "";
    }
    void aTotalAboveTheParticipantsIsStoredAndSaid() {
        QFETCH(int, people);
        QFETCH(QString, mode);
        QFETCH(QString, total);
        QFETCH(QString, warning);
        QStringList setup = {prizeInsert(QStringLiteral("一等奖"), 1, 1, 1)};
        // participants(0) would still insert P1, so the statement is left out when there is nobody
        // to add.
        if (people > 0)
            setup << participants(people);
        open(setup);
        const bool add = mode == u"增加";
        // A modify acts on the focused row, so 一等奖 is selected. An add needs a title, which the
        // queued work types.
        if (!add)
            list()->grid().SelectRow(0, true);
        bool saved = false;
        whileEditorOpen([&] {
            if (add)
                typeInto(Child<QLineEdit>(editor(), "edtTitle"), QStringLiteral("二等奖"));
            typeInto(Child<QLineEdit>(editor(), "edtAllNum"), total);
            // The warning box opens during the save, so its answer is queued just before the
            // click.
            if (!warning.isEmpty())
                answerNext(ModalHook::Kind::Warning);
            click(editor(), "btnSave");
            saved = true;
            QCOMPARE(editor()->isVisible(), add); // an add stays open, a modify closes
        });
        click(list(), add ? "btnAdd" : "btnEdit");
        QVERIFY(saved);
        // The last row in Sort order is the new 二等奖 with Sort 2 for an add, or the changed 一等奖 for
        // a modify; either way per press stays 1 and the total is stored as typed.
        QCOMPARE(prizes().constLast(), (add ? QStringLiteral("二等奖|") : QStringLiteral("一等奖|")) + total +
                                           (add ? QStringLiteral("|1|||2") : QStringLiteral("|1|||1")));
        const QList<ModalHook::Shown> boxes = ModalHook::shown();
        if (warning.isEmpty()) {
            QVERIFY(boxes.isEmpty());
            return;
        }
        // Exactly one box is expected: the warning, with its caption.
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, warning);
        QCOMPARE(boxes[0].caption, QStringLiteral("提示"));
    }

    // 刷新图片列表 keeps the chosen picture while it is still in the folder: a save stores what
    // the preview shows, and a picture that is gone is neither shown nor stored.
    void aRefreshKeepsAChosenPictureThatStillExists_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("change"); // what happens in the folder before the refresh
        QTest::addColumn<QString>("kept");   // chosen after the refresh; empty: none
        QTest::addColumn<bool>("preview");
        QTest::addColumn<QString>("stored");
        QTest::newRow("folder unchanged") << "b.png"
                                          << "none"
                                          << "b.png" << true << "b.png";
        QTest::newRow("a picture added before it") << "b.png"
                                                   << "add a0.png"
                                                   << "b.png" << true << "b.png";
        QTest::newRow("the chosen picture deleted") << "b.png"
                                                    << "delete b.png"
                                                    << "" << false << "";
        QTest::newRow("another picture deleted") << "b.png"
                                                 << "delete a.png"
                                                 << "b.png" << true << "b.png";
        QTest::newRow("no picture chosen") << "不显示奖品图片"
                                           << "add a0.png"
                                           << "不显示奖品图片" << false << "";
    }
    void aRefreshKeepsAChosenPictureThatStillExists() {
        QFETCH(QString, chosen);
        QFETCH(QString, change);
        QFETCH(QString, kept);
        QFETCH(bool, preview);
        QFETCH(QString, stored);
        QImage picture(20, 20, QImage::Format_RGB32);
        picture.fill(Qt::red);
        const QString folder = m_folder->path(QStringLiteral("Data/奖品图片/"));
        // a.png and b.png exist before open, so the editor's list is a.png, b.png and the entry
        // for no picture.
        for (const char* name : {"a.png", "b.png"})
            QVERIFY(picture.save(folder + QLatin1String(name)));
        open({participants(3)});
        bool saved = false;
        whileEditorOpen([&] {
            QComboBox* pictures = Child<QComboBox>(editor(), "cbbPicName");
            QLabel* shown = Child<QLabel>(editor(), "imgPrize");
            const int at = pictures->findText(chosen);
            // As in the add test, activated is emitted by hand so the editor loads the preview for
            // its choice.
            pictures->setCurrentIndex(at);
            Q_EMIT pictures->activated(at);
            // The second word of the change names the file; for "none" it is empty, and since
            // neither branch runs, the folder itself is never touched.
            const QString file = folder + change.section(u' ', 1);
            if (change.startsWith(u"add"))
                QVERIFY(picture.save(file));
            else if (change.startsWith(u"delete"))
                QVERIFY(QFile::remove(file));
            click(editor(), "btnRefreshPicList");
            // Adding a0.png gives 4 entries, deleting one of the pictures gives 2, and no change
            // leaves 3.
            QCOMPARE(pictures->count(), change.startsWith(u"add") ? 4 : change.startsWith(u"delete") ? 2 : 3);
            QCOMPARE(pictures->currentText(), kept);
            // A preview is expected only while a real picture is chosen and its file is still in
            // the folder.
            QCOMPARE(!shown->pixmap().isNull(), preview);
            typeInto(Child<QLineEdit>(editor(), "edtTitle"), QStringLiteral("一等奖"));
            // Total and per press are left as they were, and the save stores 1 and 1 with the
            // picture that is still chosen, or none.
            click(editor(), "btnSave");
            saved = true;
        });
        // Opens the editor for an add; the queued work saves, and whileEditorOpen closes the
        // editor afterwards.
        click(list(), "btnAdd");
        QVERIFY(saved);
        QCOMPARE(prizes(), QStringList{QStringLiteral("一等奖|1|1||") + stored + QStringLiteral("|1")});
    }

    // A prize whose picture came into the folder after the list was built: the editor lists it
    // and chooses it, so a modify keeps the picture the preview shows.
    void aModifyKeepsAPictureAddedAfterTheListWasBuilt() {
        // The stored prize names new.png, which is not in the folder when the windows are created,
        // so the list built then holds only the no-picture entry.
        open({QStringLiteral("insert into tb_Prize(Title, AllNum, PerNum, PrizeTitle, PicName, Sort) "
                             "values('一等奖', 1, 1, '', 'new.png', 1)"),
              participants(3)});
        QComboBox* pictures = Child<QComboBox>(editor(), "cbbPicName");
        QCOMPARE(pictures->count(), 1); // only 不显示奖品图片
        QImage picture(20, 20, QImage::Format_RGB32);
        picture.fill(Qt::yellow);
        // The file appears only after the list was built; opening the editor for a modify must
        // then list it and select it.
        QVERIFY(picture.save(m_folder->path(QStringLiteral("Data/奖品图片/new.png"))));
        list()->grid().SelectRow(0, true);
        whileEditorOpen([&] {
            QCOMPARE(pictures->currentText(), QStringLiteral("new.png"));
            QVERIFY(!Child<QLabel>(editor(), "imgPrize")->pixmap().isNull());
            // Only the prize title changes; the save must keep new.png as the picture.
            typeInto(Child<QLineEdit>(editor(), "edtPrizeTitle"), QStringLiteral("电视机"));
            click(editor(), "btnSave");
        });
        click(list(), "btnEdit");
        QCOMPARE(prizes(), QStringList{QStringLiteral("一等奖|1|1|电视机|new.png|1")});
    }
};

LUCKY_TEST_MAIN(TestPrizeSetup)
#include "tst_prizesetup.moc"
