#include "ufrmCreateNum.h"

#include "ui_ufrmCreateNum.h"

TfrmCreateNum::TfrmCreateNum(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TfrmCreateNum>()) {
    ui->setupUi(this);
}

TfrmCreateNum::~TfrmCreateNum() = default;
