#pragma once

#include "Spreadsheet.h"
#include "TextConvert.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

class QTableView;

// The texts of one grid row: 51 slots, column n shows slot n. Slots are stored only once written.
class TGridData {
public:
    static constexpr int Slots = 51;
    QString text(int slot) const { return view(slot).toString(); }
    QStringView view(int slot) const {
        return slot >= 0 && slot < m_texts.size() ? QStringView(m_texts[slot]) : QStringView();
    }
    void setText(int slot, const QString& value);

private:
    QList<QString> m_texts;
};

// The table behind an adapted grid: the columns the window defined and one TGridData per row.
class TGridModel : public QAbstractTableModel {
    Q_OBJECT

public:
    struct Column {
        QString caption;
        int width = 0;
        bool shown = true;
    };

    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Columns whose cells may be edited in place; all when empty.
    QList<int> editableColumns;
    // An edited text is not stored here: it is handed to the window, which decides.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

Q_SIGNALS:
    void cellEdited(int column, int row, const QString& text);

private:
    friend class TVirtualTreeAdapter;
    QList<Column> m_columns;
    std::vector<TGridData> m_rows;
};

// Puts a plain table of texts over a grid: columns by number, cells by column and row number.
class TVirtualTreeAdapter : public QObject {
    Q_OBJECT

public:
    TVirtualTreeAdapter(QTableView* grid, bool sortable, QObject* parent = nullptr);

    QTableView* grid() const { return m_grid; }

    void ClearColumns();
    void AddColumn(const QString& caption, int width, bool shown);
    int ColumnCount() const { return static_cast<int>(m_model->m_columns.size()); }
    const TGridModel::Column& ColumnAt(int column) const { return m_model->m_columns[column]; }

    void Clear();
    void BeginUpdate();
    void EndUpdate();
    void AddRows(int count);
    int RowCount() const;

    void SetCell(int column, int row, const QString& value);
    QString Cell(int column, int row) const;
    // The row's data, or null when there is no such row.
    const TGridData* RowData(int row) const;

    void SelectRow(int row, bool selected);
    void FocusLastRow();
    // The focused row, or -1.
    int FocusedRow() const;
    // The rows selected, in ascending order.
    QList<int> SelectedRows() const;
    int FindRow(int column, const QString& text, bool partial) const;

    // Digits, optionally a point and more digits: 12, 1.20. Not -1, 1e3, 1,000, .5 or 5.
    static bool IsNumber(QStringView text);
    // Negative, zero or positive as a sorts before, with or after b.
    static int CompareCells(QStringView a, QStringView b);

    // Only these columns may be edited in place (all columns when never called).
    void SetEditableColumns(const QList<int>& columns);
    // Starts editing the cell, if its column may be edited.
    void EditCell(int column, int row);

    // Sorts the rows by a column, as a header click does after it flipped the direction.
    void SortByColumn(int column, bool ascending);

Q_SIGNALS:
    // An edit in place ended after the text was changed in the editor, also when it was typed
    // back to what it was (vstNewText). Delivered after the editor has closed.
    void cellEdited(int column, int row, const QString& text);

private:
    void headerClicked(int column);

    QTableView* m_grid;
    TGridModel* m_model;
    bool m_sortable;
    bool m_ascending = true;
    int m_updateDepth = 0;
    bool m_dirty = false;
};

// Asks for a file and writes the grid as tab-separated text in the system's narrow encoding.
void ExportGridToText(const TVirtualTreeAdapter& grid, const QString& proposedName);
// The file of an export: a .txt, or an .xlsx where offered (the typed suffix decides, else the
// chosen filter); asks before an existing file is replaced. Empty when the operator backs out.
std::optional<QString> AskExportFileName(const QString& proposedName, bool offerXlsx);
bool IsXlsxFileName(const QString& fileName);
// The grid's shown columns as tab-separated text: a header line, then one line per row, every
// field followed by a TAB, lines ended with CR LF, in the system's narrow encoding. A failure is
// one box and leaves an existing file as it was.
void WriteGridText(const TVirtualTreeAdapter& grid, const QString& fileName);
// A sheet as the same text: its header line, then one line per row.
void WriteSheetText(const TSheetData& sheet, const QString& fileName);
// The grid's visible columns as a sheet; the first column, the running number, as numbers.
TSheetData GridSheet(const TVirtualTreeAdapter& grid, const QString& sheetName);
