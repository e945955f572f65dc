#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TfrmPrizeEdit;
}

class TfrmPrizeEdit : public QDialog {
    Q_OBJECT

public:
    explicit TfrmPrizeEdit(QWidget* parent = nullptr);
    ~TfrmPrizeEdit() override;

private:
    std::unique_ptr<Ui::TfrmPrizeEdit> ui;
};
