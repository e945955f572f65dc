#pragma once

#include <QWidget>
#include <memory>

namespace Ui {
class TFrmPrize;
}

class TFrmPrize : public QWidget {
    Q_OBJECT

public:
    explicit TFrmPrize(QWidget* parent = nullptr);
    ~TFrmPrize() override;

private:
    std::unique_ptr<Ui::TFrmPrize> ui;
};
