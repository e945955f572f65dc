#pragma once

#include "Spreadsheet.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

namespace Ui {
class TfrmNameColumns;
}

// What makes a name in a file of several columns.
struct TNameColumns {
    int sheet = 0;
    QList<int> columns;
    bool firstRowIsHeader = false;
};

// Shows the first rows of a file as a table; the operator picks the sheet, the columns that make
// a name and whether the first row is a header. A header row and a name column are preselected
// where the first row reads like one.
class TfrmNameColumns : public QDialog {
    Q_OBJECT

public:
    // The rows of another sheet; empty when its reading was cancelled.
    using TSheetReader = std::function<std::optional<TTableRows>(int sheet)>;
    TfrmNameColumns(const QStringList& sheets, TTableRows rows, TSheetReader readSheet,
                    QWidget* parent = nullptr);
    ~TfrmNameColumns() override;
    TNameColumns choice() const;
    const TTableRows& rows() const { return m_rows; }

private:
    void cbbSheetChange();
    void ApplyGuess();
    void ShowRows();
    void UpdateSample();

    std::unique_ptr<Ui::TfrmNameColumns> ui;
    TTableRows m_rows;
    TSheetReader m_readSheet;
    int m_defaultColumn = 0; // ticked when nothing is yet
    int m_sheet = 0;         // whose rows are shown
};

// Asks which columns make a name; empty when cancelled. In tests the answer's text gives the
// choice as "sheet=N;columns=A,B;header=0|1". The rows of the chosen sheet are left in rows; empty
// too when the reading of the chosen sheet was cancelled.
std::optional<TNameColumns> AskNameColumns(const QStringList& sheets, TTableRows& rows,
                                           const TfrmNameColumns::TSheetReader& readSheet);
