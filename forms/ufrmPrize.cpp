#include "ufrmPrize.h"

#include "ui_ufrmPrize.h"

TFrmPrize::TFrmPrize(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::TFrmPrize>()) {
    ui->setupUi(this);
    setWindowFlag(Qt::Window);
}

TFrmPrize::~TFrmPrize() = default;
