#include "ufrmPrizeEdit.h"

#include "ui_ufrmPrizeEdit.h"

TfrmPrizeEdit::TfrmPrizeEdit(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TfrmPrizeEdit>()) {
    ui->setupUi(this);
}

TfrmPrizeEdit::~TfrmPrizeEdit() = default;
