#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TfrmCreateNum;
}

class TfrmCreateNum : public QDialog {
    Q_OBJECT

public:
    explicit TfrmCreateNum(QWidget* parent = nullptr);
    ~TfrmCreateNum() override;

private:
    std::unique_ptr<Ui::TfrmCreateNum> ui;
};
