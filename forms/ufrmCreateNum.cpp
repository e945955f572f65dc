/*
 * Turns a numeric range into participant names. Each number is zero-padded to a width, wrapped in
 * a prefix and a suffix, and stored unless the name already exists or contains the excluded
 * string. UpdatePreview reruns on each edit of a field, clamps the width field and shows the first
 * and last name a run would make. btnOKClick reads the same fields, caps the count and hands the
 * per-number work to RunBulkAdd, updating its counters as it goes. It then reloads the name window
 * and reports the outcome, while m_running keeps a second click out of a run in progress.
 */
#include "ufrmCreateNum.h"

#include "BulkRun.h"
#include "HandlerGuard.h"
#include "ImageLists.h"
#include "LuckyHelper.h"
#include "MessageBoxes.h"
#include "NumberFields.h"
#include "SqliteHelper.h"
#include "WindowRegistry.h"
#include "ufrmName.h"

#include "ui_ufrmCreateNum.h"

namespace {
// A field of this window that does not hold a whole number, in the wording operators know.
int fieldNumber(const QString& text) {
    // Text for which TryStrToInt yields no value is thrown as EConvertError rather than defaulted,
    // so the caller stops at the first bad field.
    if (const auto value = TryStrToInt(text))
        return *value;
    throw EConvertError(QStringLiteral("''%1'' is not a valid integer value").arg(text));
}

// The widest number the arrows offer; a wider typed width would only make huge names.
constexpr int kMaxWidth = 20;
// The most numbers one run makes.
constexpr qint64 kMaxNumbersPerRun = 1000000;

// Pads on the left with zeros to at least width digits and never cuts a wider number: padded(7, 3)
// is "007", while padded(1234, 3) stays "1234".
QString padded(qint64 number, int width) {
    return QStringLiteral("%1").arg(number, width, 10, QLatin1Char('0'));
}
} // namespace

TfrmCreateNum::TfrmCreateNum(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TfrmCreateNum>()) {
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(size());
    setModal(true);
    ui->udStartNum->setBuddy(ui->edtStartNum);
    ui->udStartNum->setRange(1, 100000);
    ui->udEndNum->setBuddy(ui->edtEndNum);
    ui->udEndNum->setRange(1, 100000);
    ui->udFixLong->setBuddy(ui->edtFixLong);
    // The width arrows stop at kMaxWidth; both UpdatePreview and btnOKClick clamp a typed width to
    // the same bound.
    ui->udFixLong->setRange(1, kMaxWidth);
    for (QLineEdit* edit : {ui->edtStartNum, ui->edtEndNum, ui->edtRemoveStr, ui->edtFixLong})
        InstallDigitFilter(edit);
    QFont big = ui->lblPreviewData->font();
    big.setPixelSize(19);
    for (QLabel* label : {ui->lblPreviewData, ui->lblSaveCount, ui->lblRepeatCount, ui->lblRemoveCount})
        label->setFont(big);
    ui->btnOK->setIcon(ButtonIcon(QStringLiteral("save")));
    ui->btnCancel->setIcon(ButtonIcon(QStringLiteral("cancel")));
    // Only fields that change the preview rerun it; the excluded string plays no part in the
    // preview, so it is not connected.
    for (QLineEdit* edit : {ui->edtStartNum, ui->edtEndNum, ui->edtPrefix, ui->edtSuffix, ui->edtFixLong})
        ConnectHandler(edit, &QLineEdit::textChanged, this, &TfrmCreateNum::UpdatePreview);
    ConnectHandler(ui->chkRemoveStr, &QCheckBox::toggled, this, &TfrmCreateNum::chkRemoveStrClick);
    ConnectHandler(ui->btnOK, &QPushButton::clicked, this, &TfrmCreateNum::btnOKClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmCreateNum::~TfrmCreateNum() = default;

void TfrmCreateNum::chkRemoveStrClick() {
    ui->edtRemoveStr->setEnabled(ui->chkRemoveStr->isChecked());
}

void TfrmCreateNum::UpdatePreview() {
    const QString start = ui->edtStartNum->text();
    const QString end = ui->edtEndNum->text();
    const QString prefix = TrimText(StripNul(ui->edtPrefix->text()));
    const QString suffix = TrimText(StripNul(ui->edtSuffix->text()));
    const int endLength = static_cast<int>(end.size());
    // A width that is not a number throws here, before the preview label changes.
    int width = fieldNumber(TrimText(ui->edtFixLong->text()));
    if (width > kMaxWidth) {
        // Example: a typed 35 is replaced by 20 and this run returns, so the preview is drawn only
        // by the run that setting the text starts.
        ui->edtFixLong->setText(QString::number(kMaxWidth));
        return; // setting it runs the preview again
    }
    if (width < endLength) {
        // The width never stays below the end text's length; setting it runs the preview again.
        ui->edtFixLong->setText(QString::number(endLength));
        // Example: an end of 12345 with a width of 3 raises the width to 5, so a start of 7
        // previews as 00007.
        width = endLength;
    }
    // Start and end are not trimmed here as they are in btnOKClick, and an end below the start is
    // still previewed as typed.
    const int first = fieldNumber(start);
    const int last = fieldNumber(end);
    ui->lblPreviewData->setText(prefix + padded(first, width) + suffix + QStringLiteral(" - ") + prefix +
                                padded(last, width) + suffix);
}

void TfrmCreateNum::btnOKClick() {
    // A click that arrives while a run is still in progress is ignored; the scope guard clears the
    // flag on every exit, early returns included.
    if (m_running)
        return;
    m_running = true;
    const auto done = qScopeGuard([this] { m_running = false; });
    const int first = fieldNumber(TrimText(ui->edtStartNum->text()));
    const int last = fieldNumber(TrimText(ui->edtEndNum->text()));
    const QString prefix = TrimText(StripNul(ui->edtPrefix->text()));
    const QString suffix = TrimText(StripNul(ui->edtSuffix->text()));
    const QString removed = TrimText(ui->edtRemoveStr->text());
    // The width is the typed width raised to the digit count of the end number, then capped: an
    // end of 500 with width 2 gives 3, and a typed 25 gives 20.
    const int width = std::min(kMaxWidth, std::max(fieldNumber(TrimText(ui->edtFixLong->text())),
                                                   static_cast<int>(QString::number(last).size())));
    // An end below the start makes zero numbers; qint64 keeps the difference from overflowing int.
    // A range of 1..1000000 is exactly the cap and runs, while 1..1000001 is refused.
    const qint64 count = last >= first ? qint64(last) - first + 1 : 0;
    if (count > kMaxNumbersPerRun) {
        ShowError(
            QStringLiteral("一次最多生成 %1 个号码，请缩小起止范围，分几次生成。").arg(kMaxNumbersPerRun));
        return;
    }
    int repeated = 0;
    int excluded = 0;
    // An empty excluded string would be contained in every name, so exclusion applies only when
    // one is typed.
    const bool exclude = ui->chkRemoveStr->isChecked() && !removed.isEmpty();
    const TBulkOutcome outcome = RunBulkAdd(
        this, count,
        [&](TNameBulkWriter& writer, qint64 i) {
            // The duplicate check comes first, so a name that both exists and contains the
            // excluded string counts only as repeated.
            const QString text = prefix + padded(first + i, width) + suffix;
            if (writer.NameExists(text))
                ui->lblRepeatCount->setText(QString::number(++repeated));
            else if (exclude && text.contains(removed))
                ui->lblRemoveCount->setText(QString::number(++excluded));
            else
                writer.InsertName(text);
        },
        [this](int stored) { ui->lblSaveCount->setText(QString::number(stored)); });
    // The final counts are written again after the run, so zeros show when nothing was repeated or
    // excluded.
    ui->lblRepeatCount->setText(QString::number(repeated));
    ui->lblRemoveCount->setText(QString::number(excluded));
    // The name window reloads the full list before the outcome is reported, so it shows whatever
    // was stored.
    AppWindows().frmName->LoadNames(false);
    ReportBulkOutcome(outcome);
}
