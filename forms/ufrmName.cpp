#include "ufrmName.h"

#include "ui_ufrmName.h"

TfrmName::TfrmName(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::TfrmName>()) {
    ui->setupUi(this);
    setWindowFlag(Qt::Window);
}

TfrmName::~TfrmName() = default;
