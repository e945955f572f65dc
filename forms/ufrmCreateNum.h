#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TfrmCreateNum;
}

// The number generator: participants made from a range of numbers, padded, with prefix, suffix
// and an excluded digit string.
class TfrmCreateNum : public QDialog {
    Q_OBJECT

public:
    explicit TfrmCreateNum(QWidget* parent = nullptr);
    ~TfrmCreateNum() override;

    void UpdatePreview();
    void btnOKClick();
    void chkRemoveStrClick();

private:
    std::unique_ptr<Ui::TfrmCreateNum> ui;
    bool m_running = false;
};
