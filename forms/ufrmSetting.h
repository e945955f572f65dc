#pragma once

#include <QWidget>
#include <memory>

namespace Ui {
class TfrmSetting;
}

class TfrmSetting : public QWidget {
    Q_OBJECT

public:
    explicit TfrmSetting(QWidget* parent = nullptr);
    ~TfrmSetting() override;

private:
    std::unique_ptr<Ui::TfrmSetting> ui;
};
