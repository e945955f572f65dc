/*
 * A dialog in which the operator picks the sheet, the columns that make a name, and whether the
 * first row is a header; AskNameColumns runs it, or reads a scripted answer when ModalHook is
 * enabled. The constructor wires the controls and calls ApplyGuess, which ticks the guessed header
 * and name column and hands off to ShowRows. ShowRows rebuilds the column checklist and the
 * preview table, then UpdateSample shows the first name the current choice yields and enables OK
 * only when a column is ticked. The rows are moved into the dialog and copied back out through
 * rows(), so the caller always ends with the sheet last shown.
 */
#include "ufrmNameColumns.h"

#include "HandlerGuard.h"
#include "MessageBoxes.h"

#include "ui_ufrmNameColumns.h"

#include <QApplication>
#include <QPushButton>

namespace {
// The preview table shows at most this many rows of the file.
constexpr int kPreviewRows = 20;
// A row of ten million fields or a cell of ten megabytes is shown as far as anybody reads it: the
// columns a file keeps, each cell cut to a readable width.
constexpr int kMostColumnsShown = kMostColumnsKept;
constexpr int kLongestCellShown = 60;

// A cell over 60 characters becomes its first 60 plus an ellipsis, so a 100-character cell shows
// as 61 characters.
QString readable(const QString& cell) {
    return cell.size() > kLongestCellShown ? cell.left(kLongestCellShown) + QStringLiteral("…") : cell;
}

// Spreadsheet letters from a zero-based index: 0 gives A and 25 gives Z. For 26, n is 27, giving
// 'A', then n becomes 1, giving another 'A', so the result is AA. For 701 the result is ZZ.
QString columnLetters(int column) {
    QString letters;
    for (int n = column + 1; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + (n - 1) % 26));
    return letters;
}
} // namespace

TfrmNameColumns::TfrmNameColumns(const QStringList& sheets, TTableRows rows, TSheetReader readSheet,
                                 QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmNameColumns>()), m_rows(std::move(rows)),
      m_readSheet(std::move(readSheet)) {
    ui->setupUi(this);
    ui->cbbSheet->addItems(sheets);
    // With one sheet or none there is nothing to switch to, so the combo is disabled.
    ui->cbbSheet->setEnabled(sheets.size() > 1);
    connect(ui->buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    ConnectHandler(ui->cbbSheet, &QComboBox::activated, this, &TfrmNameColumns::cbbSheetChange);
    ConnectHandler(ui->chkHeader, &QCheckBox::toggled, this, &TfrmNameColumns::ShowRows);
    ConnectHandler(ui->lstColumns, &QListWidget::itemChanged, this, &TfrmNameColumns::UpdateSample);
    // Runs last, after the UI exists and the signals are connected, so ShowRows can read and fill
    // the widgets.
    ApplyGuess();
}

// A first row that reads like a header is ticked as one, and a column headed like a name chosen.
void TfrmNameColumns::ApplyGuess() {
    const THeaderGuess guess = GuessHeader(m_rows);
    // A negative guessed column, meaning no name column was recognised, falls back to column 0.
    m_defaultColumn = std::max(0, guess.nameColumn);
    {
        // Blocked so the toggle does not run ShowRows while the checklist still holds the previous
        // sheet's ticks.
        const QSignalBlocker quiet(ui->chkHeader);
        ui->chkHeader->setChecked(guess.firstRowIsHeader);
    }
    // With the list empty, choice() inside ShowRows finds no ticks, so only m_defaultColumn is
    // ticked rather than columns carried over from another sheet.
    ui->lstColumns->clear();
    ShowRows();
}

TfrmNameColumns::~TfrmNameColumns() = default;

void TfrmNameColumns::cbbSheetChange() {
    // The reader gets the newly picked index and returns nothing when its reading was cancelled.
    std::optional<TTableRows> read = m_readSheet(ui->cbbSheet->currentIndex());
    if (!read) { // cancelled: the sheet shown stays
        const QSignalBlocker quiet(ui->cbbSheet);
        // m_sheet still names the rows on screen, so the combo is put back to it.
        ui->cbbSheet->setCurrentIndex(m_sheet);
        return;
    }
    m_rows = std::move(*read);
    // m_sheet changes only after the rows are replaced, so choice().sheet always matches the rows
    // shown.
    m_sheet = ui->cbbSheet->currentIndex();
    ApplyGuess();
}

void TfrmNameColumns::ShowRows() {
    const int allColumns = ColumnCount(m_rows);
    const int columns = std::min(allColumns, kMostColumnsShown);
    const bool header = ui->chkHeader->isChecked();
    // The ticks are read before the list is cleared, so toggling the header box keeps the
    // operator's chosen columns.
    const QList<int> checked = choice().columns;
    {
        const QSignalBlocker quiet(ui->lstColumns);
        ui->lstColumns->clear();
        for (int c = 0; c < columns; ++c) {
            QString caption = QStringLiteral("%1 列").arg(columnLetters(c));
            // A header caption is added only when the first row actually has a cell in this
            // column; ragged rows may be shorter.
            if (header && !m_rows.empty() && c < m_rows.front().size())
                caption += QStringLiteral("：") + readable(m_rows.front()[c]);
            auto* item = new QListWidgetItem(caption, ui->lstColumns);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            // A column keeps its earlier tick; when nothing was ticked, only the default column is
            // ticked.
            item->setCheckState(checked.contains(c) || (checked.isEmpty() && c == m_defaultColumn)
                                    ? Qt::Checked
                                    : Qt::Unchecked);
        }
        // The note item's check state is never set, so choice() never counts it as a column.
        if (allColumns > columns) {
            auto* more = new QListWidgetItem(QStringLiteral("……另有 %1 列没有列出（只列出前 %2 列）")
                                                 .arg(allColumns - columns)
                                                 .arg(columns),
                                             ui->lstColumns);
            more->setFlags(Qt::NoItemFlags);
        }
    }
    const int shown = static_cast<int>(std::min<size_t>(m_rows.size(), kPreviewRows));
    ui->tblPreview->clear();
    ui->tblPreview->setColumnCount(columns);
    ui->tblPreview->setRowCount(shown);
    QStringList captions;
    for (int c = 0; c < columns; ++c)
        captions << columnLetters(c);
    ui->tblPreview->setHorizontalHeaderLabels(captions);
    for (int r = 0; r < shown; ++r)
        for (int c = 0; c < std::min<int>(columns, static_cast<int>(m_rows[r].size())); ++c)
            ui->tblPreview->setItem(r, c, new QTableWidgetItem(readable(m_rows[r][c])));
    UpdateSample();
}

void TfrmNameColumns::UpdateSample() {
    const TNameColumns chosen = choice();
    // Only the first 30 rows are turned into names, so the sample and the "no names" message judge
    // only those rows.
    const TTableRows first(m_rows.begin(),
                           m_rows.begin() + static_cast<qsizetype>(std::min<size_t>(m_rows.size(), 30)));
    const QStringList names = NamesFromRows(first, chosen.columns, chosen.firstRowIsHeader);
    ui->lblSample->setText(names.isEmpty() ? QStringLiteral("所选的列里没有名单。")
                                           : QStringLiteral("第一个参选人：") + names.constFirst());
    ui->buttons->button(QDialogButtonBox::Ok)->setEnabled(!chosen.columns.isEmpty());
}

TNameColumns TfrmNameColumns::choice() const {
    TNameColumns chosen;
    chosen.sheet = m_sheet;
    chosen.firstRowIsHeader = ui->chkHeader->isChecked();
    // Item indexes equal column numbers because ShowRows adds one item per column from 0 upwards.
    for (int c = 0; c < ui->lstColumns->count(); ++c)
        if (ui->lstColumns->item(c)->checkState() == Qt::Checked)
            chosen.columns << c;
    return chosen;
}

std::optional<TNameColumns> AskNameColumns(const QStringList& sheets, TTableRows& rows,
                                           const TfrmNameColumns::TSheetReader& readSheet) {
    // With the hook enabled, no window opens. For example, the text "sheet=1;columns=0,2;header=1"
    // gives sheet 1, columns 0 and 2, and a header row, and sheet 1 is then read through
    // readSheet.
    if (ModalHook::enabled()) {
        const auto answer = ModalHook::take(ModalHook::Kind::Dialog, QStringLiteral("选择名单列"),
                                            QString::number(ColumnCount(rows)));
        if (!answer || !answer->accept)
            return std::nullopt;
        TNameColumns chosen;
        const auto fields = ModalHook::answerFields(answer->text);
        chosen.sheet = fields.value(QStringLiteral("sheet")).toInt();
        chosen.firstRowIsHeader = fields.value(QStringLiteral("header")) == u"1";
        for (const QString& c : fields.value(QStringLiteral("columns")).split(u',', Qt::SkipEmptyParts))
            chosen.columns << c.toInt();
        // Sheet 0 uses the rows already passed in; any other sheet is read, and cancelling that
        // read cancels the whole choice.
        if (chosen.sheet != 0) {
            std::optional<TTableRows> read = readSheet(chosen.sheet);
            if (!read)
                return std::nullopt;
            rows = std::move(*read);
        }
        return chosen;
    }
    // rows is moved into the dialog, so it is always refilled from dialog.rows() before returning,
    // whether the dialog was accepted or not.
    TfrmNameColumns dialog(sheets, std::move(rows), readSheet, QApplication::activeWindow());
    const bool accepted = dialog.exec() == QDialog::Accepted;
    rows = dialog.rows();
    if (!accepted)
        return std::nullopt;
    return dialog.choice();
}
