#pragma once

#include <QWidget>
#include <memory>

namespace Ui {
class TfrmName;
}

class TfrmName : public QWidget {
    Q_OBJECT

public:
    explicit TfrmName(QWidget* parent = nullptr);
    ~TfrmName() override;

private:
    std::unique_ptr<Ui::TfrmName> ui;
};
