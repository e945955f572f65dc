#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TfrmDrawRecord;
}
class QTimer;
class TVirtualTreeAdapter;

// The record of the draw as a grid, newest last, with the latest hash in short form.
class TfrmDrawRecord : public QDialog {
    Q_OBJECT

public:
    explicit TfrmDrawRecord(QWidget* parent = nullptr);
    ~TfrmDrawRecord() override;
    void LoadRecord();
    void btnExportClick();
    TVirtualTreeAdapter& grid() { return *m_grid; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::unique_ptr<Ui::TfrmDrawRecord> ui;
    TVirtualTreeAdapter* m_grid = nullptr;
    QTimer* m_follow = nullptr;
    QString m_shownHash; // the newest row shown
};
