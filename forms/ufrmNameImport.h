#pragma once

#include <QWidget>
#include <memory>

namespace Ui {
class TfrmNameImport;
}

class TfrmNameImport : public QWidget {
    Q_OBJECT

public:
    explicit TfrmNameImport(QWidget* parent = nullptr);
    ~TfrmNameImport() override;

private:
    std::unique_ptr<Ui::TfrmNameImport> ui;
};
