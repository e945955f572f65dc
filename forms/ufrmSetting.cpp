#include "ufrmSetting.h"

#include "ui_ufrmSetting.h"

TfrmSetting::TfrmSetting(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::TfrmSetting>()) {
    ui->setupUi(this);
    setWindowFlag(Qt::Window);
}

TfrmSetting::~TfrmSetting() = default;
