#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>

class TFrmMain;

// While the stage fills its screen it stays above every other window, so a window or box opened
// meanwhile would open beneath it: unseen, yet holding the keyboard. Each one shown then is lifted
// above the stage and given the focus; when the last one closes, the stage takes the focus back.
// Windows left open when the stage goes back into a window are no longer kept above others.
// Every window belongs to the one it was opened from, the stage or another, and stays above it.
class TWindowsAboveStage : public QObject {
public:
    explicit TWindowsAboveStage(TFrmMain* stage);
    ~TWindowsAboveStage() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void lift(QWidget* window);
    void keepAboveOpener(QWidget* window);
    void nameOwner(QWidget* window);
    QWidget* openerOf(QWidget* window) const;
    void stageShown();
    void bringBackAboveStage();
    void giveFocusBack(QWidget* opener);

    TFrmMain* m_stage;
    QHash<QWidget*, QPointer<QWidget>> m_openers; // as each window was last shown
    bool m_stageReshown = false;                  // until the stage is on screen again
};
