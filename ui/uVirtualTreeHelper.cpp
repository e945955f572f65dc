/*
 * Backs a table view with a flat vector of rows, each holding text slots by column. TGridModel
 * serves those texts to the view and does not store edits: it turns each edit into a cellEdited
 * signal. TVirtualTreeAdapter re-emits that signal after the editor has closed, so the window can
 * write the value back through SetCell. Windows use the adapter to add columns and rows, fill
 * cells, batch repaints between BeginUpdate and EndUpdate, select, find and sort. The functions at
 * the end write the shown columns as tab-separated text, or as a TSheetData for another writer.
 */
#include "uVirtualTreeHelper.h"

#include "FileWriting.h"

#include "MessageBoxes.h"
#include "TextConvert.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTableView>
#include <algorithm>
#include <cmath>


namespace {

// Only ASCII A–Z are folded; other characters compare as they are.
inline char16_t foldAscii(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

// Whether the needle stands in the text at the position, ASCII letters folded.
bool foldedMatchAt(QStringView text, qsizetype at, QStringView needle) {
    // The caller must keep at + needle.size() within the text; foldedEquals and foldedContains
    // both ensure this.
    for (qsizetype i = 0; i < needle.size(); ++i)
        if (foldAscii(text[at + i].unicode()) != foldAscii(needle[i].unicode()))
            return false;
    return true;
}

bool foldedEquals(QStringView text, QStringView needle) {
    return text.size() == needle.size() && foldedMatchAt(text, 0, needle);
}

bool foldedContains(QStringView text, QStringView needle) {
    // An empty needle matches at position 0, so it is contained in every text.
    for (qsizetype at = 0; at + needle.size() <= text.size(); ++at)
        if (foldedMatchAt(text, at, needle))
            return true;
    return false;
}

// The in-place editor hands a text on only when the operator changed it in the editor.
class TCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        // An editor that is opened and closed without typing hands nothing on, so no cellEdited
        // fires. Editors that are not line edits always pass their value.
        if (const auto* line = qobject_cast<QLineEdit*>(editor); line && !line->isModified())
            return;
        QStyledItemDelegate::setModelData(editor, model, index);
    }
};

} // namespace

void TGridData::setText(int slot, const QString& value) {
    // Slots outside 0..Slots-1 are ignored. The vector grows only up to the highest slot that has
    // been set.
    if (slot < 0 || slot >= Slots)
        return;
    if (slot >= m_texts.size())
        m_texts.resize(slot + 1);
    m_texts[slot] = value;
}

int TGridModel::rowCount(const QModelIndex& parent) const {
    // The model is flat: no index has children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int TGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant TGridModel::data(const QModelIndex& index, int role) const {
    // Other roles return nothing, so the view falls back to its default look.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return m_rows[index.row()].text(index.column());
}

QVariant TGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_columns.size())
        return m_columns[section].caption;
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // An empty editable list means every column can be edited.
    if (editableColumns.isEmpty() || editableColumns.contains(index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

bool TGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    // Returning false tells the view nothing was stored. The window decides whether to write the
    // text back with SetCell.
    Q_EMIT cellEdited(index.column(), index.row(), value.toString());
    return false;
}

// ---------------------------------------------------------------------------------------------

TVirtualTreeAdapter::TVirtualTreeAdapter(QTableView* grid, bool sortable, QObject* parent)
    : QObject(parent), m_grid(grid), m_model(new TGridModel(this)), m_sortable(sortable) {
    // The view's own sorting stays off; header clicks go to headerClicked, which sorts with
    // CompareCells instead.
    grid->setModel(m_model);
    grid->setFrameShape(QFrame::NoFrame);
    grid->setShowGrid(true);
    grid->setGridStyle(Qt::DotLine);
    grid->setSortingEnabled(false);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::SelectedClicked);
    grid->setAutoScroll(true);
    grid->setWordWrap(false);
    grid->setMouseTracking(true);
    QFont font = grid->font();
    font.setPointSize(10);
    grid->setFont(font);
    QHeaderView* header = grid->horizontalHeader();
    header->setFixedHeight(25);
    header->setFont(font);
    header->setStretchLastSection(false);
    // Dragging a header only changes the visual order. Column numbers used by the adapter and by
    // the exports stay in the order the columns were added.
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setHighlightSections(false);
    // The indicator stays hidden until SortByColumn first shows it.
    header->setSortIndicatorShown(false);
    QHeaderView* rows = grid->verticalHeader();
    rows->setVisible(false);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(22);
    connect(header, &QHeaderView::sectionClicked, this, &TVirtualTreeAdapter::headerClicked);
    // Double-clicking a section divider sizes that column to its contents.
    connect(header, &QHeaderView::sectionHandleDoubleClicked, grid, &QTableView::resizeColumnToContents);
    grid->setItemDelegate(new TCellDelegate(grid));
    // Handed on once the editor has closed, so the window may reload the grid at once. The row is
    // the one the edited participant stands in by then: a sort in between moves it.
    connect(m_model, &TGridModel::cellEdited, this, [this](int column, int row, const QString& text) {
        const QPersistentModelIndex edited(m_model->index(row, column));
        // The queued call runs after setData has returned. If the model was reset in between, for
        // example by Clear, the persistent index is invalid and nothing is emitted.
        QMetaObject::invokeMethod(
            this,
            [this, edited, column, text] {
                if (edited.isValid())
                    Q_EMIT cellEdited(column, edited.row(), text);
            },
            Qt::QueuedConnection);
    });
}

void TVirtualTreeAdapter::SetEditableColumns(const QList<int>& columns) {
    // Read by flags on every query, so the change applies to the next edit.
    m_model->editableColumns = columns;
}

void TVirtualTreeAdapter::EditCell(int column, int row) {
    const QModelIndex index = m_model->index(row, column);
    // An index out of range is invalid, so nothing opens.
    if (index.isValid() && (m_model->flags(index) & Qt::ItemIsEditable))
        m_grid->edit(index);
}

void TVirtualTreeAdapter::ClearColumns() {
    // Only the columns go; the rows keep their texts for any columns added later.
    m_model->beginResetModel();
    m_model->m_columns.clear();
    m_model->endResetModel();
}

void TVirtualTreeAdapter::AddColumn(const QString& caption, int width, bool shown) {
    const int column = ColumnCount();
    // Each row holds at most Slots texts, so further columns are dropped silently.
    if (column >= TGridData::Slots)
        return;
    m_model->beginInsertColumns({}, column, column);
    m_model->m_columns.append(TGridModel::Column{caption, width, shown});
    m_model->endInsertColumns();
    // Width and visibility are set after the insert, because the view only knows the column from
    // then on.
    m_grid->setColumnWidth(column, width);
    m_grid->setColumnHidden(column, !shown);
}

void TVirtualTreeAdapter::Clear() {
    m_model->beginResetModel();
    m_model->m_rows.clear();
    m_model->endResetModel();
    // No focused row until the window sets one. Said to the view itself: a view that never had a
    // current row makes its first row current when it takes the keyboard focus, and the next
    // delete would name a row nobody chose.
    m_grid->setCurrentIndex(QModelIndex());
}

void TVirtualTreeAdapter::BeginUpdate() {
    // Calls nest: only the outermost BeginUpdate turns painting off.
    if (m_updateDepth++ == 0)
        m_grid->setUpdatesEnabled(false);
}

void TVirtualTreeAdapter::EndUpdate() {
    // An EndUpdate without a matching BeginUpdate is ignored; inner ends only lower the depth.
    if (m_updateDepth == 0 || --m_updateDepth > 0)
        return;
    // One change signal covers every SetCell made during the batch, instead of one signal per
    // cell.
    if (m_dirty && !m_model->m_rows.empty() && ColumnCount() > 0)
        Q_EMIT m_model->dataChanged(m_model->index(0, 0), m_model->index(RowCount() - 1, ColumnCount() - 1));
    m_dirty = false;
    m_grid->setUpdatesEnabled(true);
}

void TVirtualTreeAdapter::AddRows(int count) {
    if (count <= 0)
        return;
    const int first = RowCount();
    m_model->beginInsertRows({}, first, first + count - 1);
    // New rows hold no texts until SetCell fills them.
    m_model->m_rows.resize(m_model->m_rows.size() + static_cast<size_t>(count));
    m_model->endInsertRows();
}

int TVirtualTreeAdapter::RowCount() const {
    return static_cast<int>(m_model->m_rows.size());
}

void TVirtualTreeAdapter::SetCell(int column, int row, const QString& value) {
    // Cells out of range are ignored silently.
    if (column < 0 || column >= TGridData::Slots || row < 0 || row >= RowCount())
        return;
    m_model->m_rows[row].setText(column, value);
    // Inside a batch the cell is only marked, and EndUpdate tells the view.
    if (m_updateDepth > 0) {
        m_dirty = true;
        return;
    }
    if (ColumnCount() > 0)
        Q_EMIT m_model->dataChanged(m_model->index(row, 0), m_model->index(row, ColumnCount() - 1));
}

QString TVirtualTreeAdapter::Cell(int column, int row) const {
    const TGridData* data = RowData(row);
    return data ? data->text(column) : QString();
}

const TGridData* TVirtualTreeAdapter::RowData(int row) const {
    if (row < 0 || row >= RowCount())
        return nullptr;
    // The pointer points into the vector, so AddRows, Clear and SortByColumn can invalidate it.
    return &m_model->m_rows[row];
}

void TVirtualTreeAdapter::SelectRow(int row, bool selected) {
    if (row < 0 || row >= RowCount())
        return;
    QItemSelectionModel* selection = m_grid->selectionModel();
    const QModelIndex index = m_model->index(row, 0);
    // NoUpdate moves the focus without touching the selection. The select call then adds or
    // removes this whole row and leaves other selected rows as they are.
    selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    selection->select(index, (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                 QItemSelectionModel::Rows);
    m_grid->scrollTo(index);
}

void TVirtualTreeAdapter::FocusLastRow() {
    // On an empty grid this passes -1, which SelectRow ignores.
    SelectRow(RowCount() - 1, true);
}

int TVirtualTreeAdapter::FocusedRow() const {
    const QModelIndex current = m_grid->selectionModel() ? m_grid->selectionModel()->currentIndex() : QModelIndex();
    return current.isValid() ? current.row() : -1;
}

QList<int> TVirtualTreeAdapter::SelectedRows() const {
    QList<int> rows;
    if (!m_grid->selectionModel())
        return rows;
    // By the ranges: a million rows selected at once are a single range.
    for (const QItemSelectionRange& range : m_grid->selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows << row;
    // Ranges can overlap or come in any order: ranges 5–7 and 6–9 give rows 5 to 9 once each.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

int TVirtualTreeAdapter::FindRow(int column, const QString& text, bool partial) const {
    if (column < 0 || column >= TGridData::Slots || RowCount() == 0)
        return -1;
    if (partial && text.isEmpty())
        return -1;
    int found = -1;
    // The scan does not stop at a match, so the last matching row is returned: if rows 2 and 7
    // match, the result is 7.
    for (int row = 0; row < RowCount(); ++row) {
        const QStringView cell = m_model->m_rows[row].view(column);
        if (partial ? foldedContains(cell, text) : foldedEquals(cell, text))
            found = row;
    }
    return found;
}

// Accepts digits, optionally followed by a dot and more digits. "12" and "3.5" pass; "-1", ".5",
// "5." and "" fail.
bool TVirtualTreeAdapter::IsNumber(QStringView text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    const auto digits = [&] {
        const qsizetype start = i;
        while (i < n && text[i] >= u'0' && text[i] <= u'9')
            ++i;
        return i > start;
    };
    if (!digits())
        return false;
    if (i < n && text[i] == u'.') {
        ++i;
        if (!digits())
            return false;
    }
    return i == n;
}

int TVirtualTreeAdapter::CompareCells(QStringView a, QStringView b) {
    if (IsNumber(a) && IsNumber(b)) {
        // Numbers closer than half a unit compare equal: "3.2" against "3.6" gives -0.4, which
        // rounds to 0. "2.5" against "1" gives 1.5, which rounds to 2, so the first is larger.
        const double difference = std::nearbyint(a.toDouble() - b.toDouble()); // ties to even
        return difference < 0 ? -1 : (difference > 0 ? 1 : 0);
    }
    // A pair that is not two numbers is compared by UTF-16 code unit, with a–z taken as capitals.
    // When one text is a prefix of the other, the shorter sorts first.
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x >= u'a' && x <= u'z')
            x = static_cast<char16_t>(x - 32);
        if (y >= u'a' && y <= u'z')
            y = static_cast<char16_t>(y - 32);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

void TVirtualTreeAdapter::SortByColumn(int column, bool ascending) {
    if (column < 0 || column >= ColumnCount())
        return;
    // Announced before any row moves, so the view can save its persistent indexes.
    Q_EMIT m_model->layoutAboutToBeChanged();
    std::vector<TGridData>& rows = m_model->m_rows;
    std::vector<int> order(rows.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    // The sort is stable, so rows with equal cells keep their previous order in both directions.
    std::stable_sort(order.begin(), order.end(), [&rows, column, ascending](int x, int y) {
        const int c = CompareCells(rows[x].view(column), rows[y].view(column));
        return ascending ? c < 0 : c > 0;
    });
    std::vector<TGridData> sorted;
    sorted.reserve(rows.size());
    // newRowOf maps an old row to its new place: the order [2,0,1] gives newRowOf[2]=0,
    // newRowOf[0]=1 and newRowOf[1]=2.
    std::vector<int> newRowOf(rows.size());
    for (size_t i = 0; i < order.size(); ++i) {
        sorted.push_back(std::move(rows[order[i]]));
        newRowOf[order[i]] = static_cast<int>(i);
    }
    rows = std::move(sorted);
    // Focus, selection and an open editor follow their row to its new place.
    const QModelIndexList before = m_model->persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before)
        after << m_model->index(newRowOf[index.row()], index.column());
    m_model->changePersistentIndexList(before, after);
    Q_EMIT m_model->layoutChanged();
    m_grid->horizontalHeader()->setSortIndicatorShown(true);
    m_grid->horizontalHeader()->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void TVirtualTreeAdapter::headerClicked(int column) {
    if (!m_sortable || column < 0 || column >= ColumnCount())
        return;
    // One direction flag is shared by all columns: each click flips it, even when the click is on
    // a different column from the last one.
    m_ascending = !m_ascending;
    SortByColumn(column, m_ascending);
}

// ---------------------------------------------------------------------------------------------

std::optional<QString> AskExportFileName(const QString& proposedName, bool offerXlsx) {
    // Excel is offered only when the caller asks for it. The default suffix is txt.
    const QString filter = offerXlsx ? QStringLiteral("txt文件(*.txt);;Excel 工作簿(*.xlsx)") : QStringLiteral("txt文件(*.txt)");
    const auto chosen = AskSaveFileName(filter, QStringLiteral("txt"), proposedName);
    if (!chosen)
        return std::nullopt;
    // Declining to overwrite is treated like cancelling the dialog.
    if (QFile::exists(*chosen) && !ShowQuestion(QStringLiteral("该文件已经存在，要覆盖吗？")))
        return std::nullopt;
    return chosen;
}

bool IsXlsxFileName(const QString& fileName) {
    // Only the last suffix counts, without regard to case: "a.XLSX" matches, "a.xlsx.txt" does
    // not.
    return QFileInfo(fileName).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0;
}

namespace {
void appendLine(QString& text, const QStringList& fields) {
    for (const QString& field : fields)
        text += field + u'\t';
    text += QLatin1String("\r\n");
}

void writeText(const QString& text, const QString& fileName) {
    // Written beside the target and moved over it only when complete: a full disk or a refused
    // write leaves an existing file as it was.
    QString error;
    // The text is encoded in the system's ANSI charset. A failure is shown in a box and is not
    // reported to the caller.
    if (!WriteWholeFile(fileName, EncodeText(text, SystemAnsiCharset()), &error))
        ShowError(QStringLiteral("导出失败，文件 %1 没有写成，原有的文件保持不变：%2")
                      .arg(QDir::toNativeSeparators(fileName), error));
}
} // namespace

void WriteGridText(const TVirtualTreeAdapter& grid, const QString& fileName) {
    QString text;
    QStringList fields;
    // Hidden columns are left out of both the caption line and the rows.
    for (int column = 0; column < grid.ColumnCount(); ++column) {
        if (grid.ColumnAt(column).shown)
            fields << grid.ColumnAt(column).caption;
    }
    appendLine(text, fields);
    for (int row = 0; row < grid.RowCount(); ++row) {
        // Never null here, because each row is below RowCount.
        const TGridData* data = grid.RowData(row);
        fields.clear();
        for (int column = 0; column < grid.ColumnCount(); ++column) {
            if (grid.ColumnAt(column).shown)
                fields << data->text(column);
        }
        appendLine(text, fields);
    }
    writeText(text, fileName);
}

void WriteSheetText(const TSheetData& sheet, const QString& fileName) {
    QString text;
    appendLine(text, sheet.header);
    // The header and rows are written as they stand, with no check on their lengths.
    for (const QStringList& row : sheet.rows)
        appendLine(text, row);
    writeText(text, fileName);
}

TSheetData GridSheet(const TVirtualTreeAdapter& grid, const QString& sheetName) {
    TSheetData sheet;
    sheet.name = sheetName;
    QList<int> shown;
    for (int column = 0; column < grid.ColumnCount(); ++column) {
        if (!grid.ColumnAt(column).shown)
            continue;
        shown << column;
        sheet.header << grid.ColumnAt(column).caption;
        // The flag is true only for the grid's column 0, so when column 0 is hidden no column is
        // flagged.
        sheet.countColumns << (column == 0); // the running number
    }
    sheet.rows.reserve(static_cast<size_t>(grid.RowCount()));
    for (int row = 0; row < grid.RowCount(); ++row) {
        const TGridData* data = grid.RowData(row);
        QStringList cells;
        for (const int column : shown)
            cells << data->text(column);
        sheet.rows.push_back(std::move(cells));
    }
    return sheet;
}

void ExportGridToText(const TVirtualTreeAdapter& grid, const QString& proposedName) {
    // Offers txt only; cancelling writes nothing.
    if (const auto fileName = AskExportFileName(proposedName, false))
        WriteGridText(grid, *fileName);
}
