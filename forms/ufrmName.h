/*
 * Declares the participant list dialog, whose handlers and LoadNames other windows call directly;
 * the import window calls LoadNames(false) after a bulk add. The generated form is held by
 * unique_ptr to a forward-declared type, so the destructor is declared here and defined where that
 * type is complete.
 */
#pragma once

#include <QDialog>
#include <memory>

class TVirtualTreeAdapter;

namespace Ui {
class TfrmName;
}

// The participant list: all participants or the winners, with search, editing in place, the
// bulk tools and the text exports.
class TfrmName : public QDialog {
    Q_OBJECT

public:
    explicit TfrmName(QWidget* parent = nullptr);
    ~TfrmName() override;

    // Dereferences m_grid without a check, so it may be called only once m_grid points to an
    // adapter.
    TVirtualTreeAdapter& grid() { return *m_grid; }

    void InitColumns();
    void LoadNames(bool winnersOnly);
    void btnSearchClick();
    void btnAllNameClick();
    void btnLuckyClick();
    void btnAddClick();
    void btnDeleteClick();
    void btnCleanClick();
    void btnCleanAllLuckyClick();
    void btnAutoCreateClick();
    void btnImportClick();
    void btnExportAllClick();
    void btnExportLuckyClick();
    void vstClick();
    void vstNewText(int column, int row, const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void winnersChanged();
    void exportList(const QString& what, bool winners);
    std::unique_ptr<Ui::TfrmName> ui;
    TVirtualTreeAdapter* m_grid;
};
