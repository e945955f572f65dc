#pragma once

#include <QWidget>
#include <memory>

namespace Ui {
class TfrmConsole;
}
class QTimer;
class TFrmMain;

// The operator's console, on the operator's screen while the stage is on the audience screen:
// the current prize, round and press size, the names on the stage, each prize's winners, the next
// prize, and the stage menu's commands as buttons. Space and Esc work here as on the stage.
class TfrmConsole : public QWidget {
    Q_OBJECT

public:
    explicit TfrmConsole(TFrmMain* stage, QWidget* parent = nullptr);
    ~TfrmConsole() override;

    // Brings the console up to date with the stage now (it otherwise follows calmly).
    void RefreshNow();
    void LoadScreens();
    void btnSpaceClick();
    void cbbAudienceScreenChange();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refreshNames();
    void refreshPrizes();

    std::unique_ptr<Ui::TfrmConsole> ui;
    TFrmMain* m_stage;
    QTimer* m_calm = nullptr;
    bool m_prizesStale = true;
};
