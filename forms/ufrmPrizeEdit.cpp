/*
 * Edits one prize in a fixed-size modal dialog, where the save button's caption chooses between
 * adding and changing. Both paths run ValidateFields first, which copies the widgets into m_fields
 * as QuotedStr text and whole-number strings. A successful save warns when the total exceeds the
 * participants, clears the widgets and refills the open prize list with the saved prize focused.
 * An add keeps the dialog open for the next prize, while a change closes it. Every edit of a count
 * field reruns UpdatePressDescription, and the picture combo lists the prize picture folder plus
 * kNoPicture, with the preview following the chosen name.
 */
#include "ufrmPrizeEdit.h"

#include "AppPaths.h"
#include "HandlerGuard.h"
#include "ImageLists.h"
#include "LuckyHelper.h"
#include "MessageBoxes.h"
#include "NumberFields.h"
#include "PictureLoader.h"
#include "SearchFileHelper.h"
#include "ShellHelper.h"
#include "SqliteHelper.h"
#include "SqliteWindowHelper.h"
#include "WindowRegistry.h"
#include "uVirtualTreeHelper.h"
#include "ufrmPrize.h"

#include "ui_ufrmPrizeEdit.h"

#include <QFileInfo>

namespace {
// The combo entry meaning no picture: ValidateFields saves it as an empty name, so it is never
// looked up as a file.
const QString kNoPicture = QStringLiteral("不显示奖品图片");

// A count as typed: refused with a clear message when it is too long for a whole number.
class ECountTooLarge : public EConvertError {
public:
    using EConvertError::EConvertError;
};

// A count field's whole number; what it cannot be is said in the operator's words (field: the
// count's name, as "中奖名额").
int countOf(const QString& text, const QString& field) {
    // Checked first, because an empty text passes the digit loop below untouched.
    if (text.isEmpty())
        throw EConvertError(QStringLiteral("%1不能为空！").arg(field));
    for (const QChar c : text) {
        // Only ASCII 0 to 9 pass, so a sign, a space or a full-width digit is refused here as a
        // plain EConvertError, not as too large.
        if (c < u'0' || c > u'9')
            throw EConvertError(QStringLiteral("%1只能填写数字！").arg(field));
    }
    // Digits alone can still overflow int: "2147483648" fails the conversion and becomes
    // ECountTooLarge, which callers catch apart from the other errors. Leading zeros convert
    // normally: "007" gives 7.
    if (const auto count = TryStrToInt(text))
        return *count;
    throw ECountTooLarge(QStringLiteral("%1 太大，名额最多为 2147483647！").arg(text));
}

// The count names that countOf puts into its messages.
const QString kAllCount = QStringLiteral("中奖名额");
const QString kPerCount = QStringLiteral("每次抽取名额");
} // namespace

TfrmPrizeEdit::TfrmPrizeEdit(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TfrmPrizeEdit>()) {
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(575, 360);
    setModal(true);
    ui->ud1->setBuddy(ui->edtAllNum);
    // The arrows step only between 1 and 100; a typed count is checked up to the int limit by
    // countOf and ValidateFields instead.
    ui->ud1->setRange(1, 100);
    ui->ud2->setBuddy(ui->edtPerNum);
    ui->ud2->setRange(1, 100);
    InstallDigitFilter(ui->edtAllNum);
    InstallDigitFilter(ui->edtPerNum);
    ui->btnSave->setIcon(ButtonIcon(QStringLiteral("save")));
    ui->btnCancel->setIcon(ButtonIcon(QStringLiteral("cancel")));
    ui->btnOpenPicFolder->setIcon(ButtonIcon(QStringLiteral("folder")));
    ui->btnRefreshPicList->setIcon(ButtonIcon(QStringLiteral("refresh")));
    // Both count fields redraw the draw description at every edit, so it always describes the text
    // now shown.
    ConnectHandler(ui->edtAllNum, &QLineEdit::textChanged, this, &TfrmPrizeEdit::UpdatePressDescription);
    ConnectHandler(ui->edtPerNum, &QLineEdit::textChanged, this, &TfrmPrizeEdit::UpdatePressDescription);
    ConnectHandler(ui->cbbPicName, &QComboBox::activated, this, &TfrmPrizeEdit::cbbPicNameChange);
    ConnectHandler(ui->btnSave, &QPushButton::clicked, this, &TfrmPrizeEdit::btnSaveClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    ConnectHandler(ui->btnOpenPicFolder, &QPushButton::clicked, this, &TfrmPrizeEdit::btnOpenPicFolderClick);
    ConnectHandler(ui->btnRefreshPicList, &QPushButton::clicked, this,
                   &TfrmPrizeEdit::btnRefreshPicListClick);
    // Built once here; LoadPrize and the refresh button build the list again when the folder may
    // have changed.
    LoadPictureList();
}

TfrmPrizeEdit::~TfrmPrizeEdit() = default;

void TfrmPrizeEdit::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Focus goes to the title only at the first showing.
    if (!m_shownOnce) {
        m_shownOnce = true;
        ui->edtTitle->setFocus();
    }
}

QString TfrmPrizeEdit::pictureFolder() const {
    return DataFilePath(QString::fromUtf16(kPrizePictureFolder)) + u'/';
}

void TfrmPrizeEdit::setSaveCaption(const QString& caption) {
    ui->btnSave->setText(caption);
}

void TfrmPrizeEdit::LoadPictureList() {
    RelistFilesToCombo(pictureFolder(), ui->cbbPicName, {kNoPicture});
}

bool TfrmPrizeEdit::pictureExists(const QString& name) const {
    // An empty path from FileInsideFolder counts as no picture, as does a path that is not a
    // regular file.
    const QString file = FileInsideFolder(pictureFolder(), name);
    return !file.isEmpty() && QFileInfo(file).isFile();
}

void TfrmPrizeEdit::showPreview(const QString& name) {
    if (pictureExists(name))
        ui->imgPrize->setPixmap(LoadPicture(FileInsideFolder(pictureFolder(), name)));
    else
        ui->imgPrize->clear();
}

// Columns follow the prize grid: 1 id, 2 name, 3 total places, 4 places per draw, 6 prize title, 7
// picture name; column 5 is not edited here.
void TfrmPrizeEdit::LoadPrize(const TGridData& row) {
    ui->lblID->setText(row.text(1));
    ui->edtTitle->setText(row.text(2));
    ui->edtAllNum->setText(row.text(3));
    ui->edtPerNum->setText(row.text(4));
    ui->edtPrizeTitle->setText(row.text(6));
    SelectComboItem(ui->cbbPicName, row.text(7));
    // A picture put into the folder after the list was built: listed now, so that a save keeps
    // the picture the preview shows.
    if (ui->cbbPicName->currentText() != row.text(7) && pictureExists(row.text(7))) {
        LoadPictureList();
        SelectComboItem(ui->cbbPicName, row.text(7));
    }
    // A damaged picture is reported, and the prize can still be edited.
    Guarded([&] { showPreview(row.text(7)); });
}

void TfrmPrizeEdit::cbbPicNameChange() {
    showPreview(ui->cbbPicName->currentText());
}

// Only the too-large case is reported here; empty or non-digit text throws the plain EConvertError
// out of this handler.
void TfrmPrizeEdit::UpdatePressDescription() {
    int all = 0;
    int per = 0;
    try {
        all = countOf(ui->edtAllNum->text(), kAllCount);
        per = countOf(ui->edtPerNum->text(), kPerCount);
    } catch (const ECountTooLarge& e) {
        ui->lblMsg->setText(e.message());
        ui->lblPrizeTimes->setText(QStringLiteral("设置有误"));
        return;
    }
    // "0" and "00" pass countOf, so a zero per-draw count is refused here, before it is used as a
    // divisor below.
    if (per == 0) {
        ui->lblMsg->setText(QStringLiteral("每次抽取名额不能为0！"));
        ui->lblPrizeTimes->setText(QStringLiteral("设置有误"));
        return;
    }
    // Checked after the zero test, so the message names the first rule that fails.
    if (all < per) {
        ui->lblMsg->setText(QStringLiteral("中奖名额不能小于每次抽取名额！"));
        ui->lblPrizeTimes->setText(QStringLiteral("设置有误"));
        return;
    }
    // Presses round up: total 10 with 3 per draw gives 3 + 1 = 4 presses with a last draw of 1, so
    // "first 3 presses take 3, the last takes 1"; total 9 with 3 gives 3 presses of 3 each.
    const int presses = all / per + (all % per ? 1 : 0);
    const int last = all % per;
    QString text = QStringLiteral("该奖项分成 %1 次抽取：").arg(presses);
    if (last == 0)
        text += QStringLiteral("每次抽取 %1 名！").arg(per);
    else
        text += QStringLiteral("前 %1 次每次抽取 %2 个名额，最后一次抽取 %3 个名额！")
                    .arg(presses - 1)
                    .arg(per)
                    .arg(last);
    ui->lblPrizeTimes->setText(text);
    // The message is cleared only when the pair is valid.
    ui->lblMsg->clear();
}

bool TfrmPrizeEdit::ValidateFields() {
    const auto refuse = [this](const QString& message, QLineEdit* field) {
        ui->lblMsg->setText(message);
        field->setFocus();
        return false;
    };
    m_fields.id = ui->lblID->text();
    // Name, prize title and picture are kept as QuotedStr returns them and the counts as bare
    // numbers, the form InsertPrize and UpdatePrize receive.
    m_fields.title = QuotedStr(ui->edtTitle->text());
    if (ui->edtTitle->text().isEmpty())
        return refuse(QStringLiteral("请输入奖项名称！"), ui->edtTitle);
    const QString all = ui->edtAllNum->text();
    const QString per = ui->edtPerNum->text();
    // Counts are whole numbers from 1 to 2147483647, written in decimal digits only.
    const auto digitsOnly = [](const QString& text) {
        return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    };
    if (!digitsOnly(all))
        return refuse(QStringLiteral("中奖名额只能填写数字！"), ui->edtAllNum);
    if (!digitsOnly(per))
        return refuse(QStringLiteral("每次抽取名额只能填写数字！"), ui->edtPerNum);
    int allCount = 0;
    int perCount = 0;
    try {
        // digitsOnly accepts an empty text, so empty reaches this check and gets the same request
        // to enter a count as zero does, rather than countOf's empty message.
        if (all.isEmpty() || countOf(all, kAllCount) == 0)
            return refuse(QStringLiteral("请输入中奖名额！"), ui->edtAllNum);
        if (per.isEmpty() || countOf(per, kPerCount) == 0)
            return refuse(QStringLiteral("请输入每次抽取名额！"), ui->edtPerNum);
        allCount = countOf(all, kAllCount);
        perCount = countOf(per, kPerCount);
        if (allCount < perCount)
            return refuse(QStringLiteral("总中奖名额不能小于每次抽取名额！"), ui->edtAllNum);
    } catch (const ECountTooLarge& e) {
        // The total is tried again to see which field overflowed: when it converts, the per-draw
        // count was the one too large.
        return refuse(e.message(), TryStrToInt(all) ? ui->edtPerNum : ui->edtAllNum);
    }
    // Written back through QString::number, so "007" is saved as "7".
    m_fields.allNum = QString::number(allCount);
    m_fields.perNum = QString::number(perCount);
    m_fields.prizeTitle = QuotedStr(ui->edtPrizeTitle->text());
    m_fields.picName =
        QuotedStr(ui->cbbPicName->currentText() == kNoPicture ? QString() : ui->cbbPicName->currentText());
    // AddPrize stores this as the new prize's position; ModifyPrize does not pass it on, so a
    // change keeps the prize's place.
    m_fields.sort = QString::number(NextFieldValue(QStringLiteral("tb_Prize"), QStringLiteral("Sort"),
                                                   QString::fromUtf16(kDatabaseFile)));
    return true;
}

void TfrmPrizeEdit::reloadPrizeList(const QString& focusId) {
    // Nothing is refilled while the prize list window does not exist.
    if (TFrmPrize* list = AppWindows().FrmPrize)
        list->RefillGrid(focusId);
}

void TfrmPrizeEdit::warnOfTooFewParticipants() {
    // Prizes come first and participants second: before any participant there is nothing to say.
    const qint64 participants = ParticipantCount();
    if (participants > 0 && m_fields.allNum.toLongLong() > participants)
        ShowWarning(QStringLiteral("已保存。中奖名额 %1 名，而参选人只有 %2 人，该奖项抽不满！")
                        .arg(m_fields.allNum)
                        .arg(participants));
}

void TfrmPrizeEdit::AddPrize() {
    if (!ValidateFields())
        return;
    if (InsertPrize(m_fields.title, m_fields.allNum, m_fields.perNum, m_fields.prizeTitle, m_fields.picName,
                    m_fields.sort)) {
        ui->lblMsg->setText(QStringLiteral("新增成功！"));
        warnOfTooFewParticipants(); // over the fields as saved
        ResetFields();
        // Filled with no focus id, then the last row is focused, since a new prize has no id here
        // to look for.
        reloadPrizeList(QString());
        // The new prize is the last: its position is the largest.
        if (TFrmPrize* list = AppWindows().FrmPrize)
            list->grid().FocusLastRow();
        ui->edtTitle->setFocus(); // ready for the next prize
    } else {
        ui->lblMsg->setText(QStringLiteral("新增失败！"));
    }
}

void TfrmPrizeEdit::ModifyPrize() {
    if (!ValidateFields())
        return;
    // A prize never has fewer places than winners already drawn.
    const auto had = RunQuery(QStringLiteral("select HadNum from vb_Prize_HadNum where id = ") +
                                  QString::number(m_fields.id.toLongLong()),
                              QString::fromUtf16(kDatabaseFile));
    // A prize with no row in the view counts as none drawn.
    const qint64 drawn = had->RowCount() > 0 ? had->IntegerAt(0) : 0;
    // With 5 already drawn, a total of 4 is refused, while 5 is accepted.
    if (m_fields.allNum.toLongLong() < drawn) {
        ui->lblMsg->setText(QStringLiteral("该奖项已经抽出 %1 名，中奖名额不能少于 %1！").arg(drawn));
        ui->edtAllNum->setFocus();
        return;
    }
    if (UpdatePrize(m_fields.id, m_fields.title, m_fields.allNum, m_fields.perNum, m_fields.prizeTitle,
                    m_fields.picName)) {
        ui->lblMsg->setText(QStringLiteral("修改成功！"));
        warnOfTooFewParticipants(); // over the fields as saved
        ResetFields();
        // m_fields still holds the saved id here, because ResetFields clears only the widgets.
        reloadPrizeList(m_fields.id);
        accept();
    } else {
        ui->lblMsg->setText(QStringLiteral("修改失败！"));
    }
}

void TfrmPrizeEdit::btnSaveClick() {
    // Only the captions 增加 and 修改, set through setSaveCaption, do anything; any other caption
    // leaves a click without effect.
    if (ui->btnSave->text() == u"增加")
        AddPrize();
    else if (ui->btnSave->text() == u"修改")
        ModifyPrize();
}

void TfrmPrizeEdit::ResetFields() {
    ui->edtTitle->clear();
    ui->edtPrizeTitle->clear();
    ui->edtAllNum->setText(QStringLiteral("1"));
    ui->edtPerNum->setText(QStringLiteral("1"));
    // With no entry chosen currentText is empty, which ValidateFields saves as the same empty name
    // it saves for kNoPicture.
    ui->cbbPicName->setCurrentIndex(-1);
    ui->imgPrize->clear();
}

void TfrmPrizeEdit::done(int result) {
    // Every close, whether by save, cancel, Escape or the close button, ends here, so the next
    // opening starts from empty fields.
    Guarded([this] { ResetFields(); });
    QDialog::done(result);
}

void TfrmPrizeEdit::btnOpenPicFolderClick() {
    OpenFolder(pictureFolder());
}

void TfrmPrizeEdit::btnRefreshPicListClick() {
    LoadPictureList();
    // The preview shows what a save would store: a chosen picture that is gone no longer shows.
    showPreview(ui->cbbPicName->currentText());
}
