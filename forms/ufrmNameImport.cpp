#include "ufrmNameImport.h"

#include "ui_ufrmNameImport.h"

TfrmNameImport::TfrmNameImport(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::TfrmNameImport>()) {
    ui->setupUi(this);
    setWindowFlag(Qt::Window);
}

TfrmNameImport::~TfrmNameImport() = default;
