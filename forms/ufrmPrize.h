#pragma once

#include <QDialog>
#include <memory>

class QTimer;
class TVirtualTreeAdapter;

namespace Ui {
class TFrmPrize;
}

// The prize list: prizes in draw-list order, the draw order and the repeat rule.
class TFrmPrize : public QDialog {
    Q_OBJECT

public:
    explicit TFrmPrize(QWidget* parent = nullptr);
    ~TFrmPrize() override;

    TVirtualTreeAdapter& grid() { return *m_grid; }
    // Fills the grid again. The prize of the id, while it is listed, is then the focused and
    // selected row; otherwise no row is focused.
    void RefillGrid(const QString& focusId);
    // Reads the prizes again for showing only, the focused prize kept: the counts drawn are the
    // database's whenever the list is seen, whoever drew or cleared them meanwhile.
    void ShowStoredCounts();
    QTimer* autoHideTimer() const { return tmrAutoHide; }

    void InitColumns();
    void LoadSettings();
    void cbbPrizeSortChange();
    void chkNotAllowRepeatClick();
    void btnAddClick();
    void btnEditClick();
    void btnDeleteClick();
    void btnMoveUpClick();
    void btnMoveDownClick();
    void btnRefreshClick();
    void btnCleanLuckyClick();
    void btnCleanAllClick();
    void tmrAutoHideTimer();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void showMessage(const QString& text);
    void startAutoHide();
    // Asks, runs the clearing action and reports its result in the message label.
    void cleanAfterAsking(const QString& question, bool (*clean)());
    QString focusedCell(int column) const;
    void fillKeepingFocus(const QString& focusId);

    std::unique_ptr<Ui::TFrmPrize> ui;
    TVirtualTreeAdapter* m_grid;
    QTimer* tmrAutoHide;
    QTimer* m_followDraw; // a calm refill while the draw stores winners beside the open list
};
