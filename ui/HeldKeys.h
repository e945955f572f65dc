#pragma once

#include <QHash>
#include <QObject>

class QWidget;

// A key held down is one press. The keyboard's repeats never reach the window, whether the
// platform marks them as repeats or not: X sends them as a release and a press of the same moment,
// or with detectable auto-repeat as presses with no release between them. Lives as long as the
// window it watches.
class THeldKeys : public QObject {
public:
    explicit THeldKeys(QWidget* window);

    // A press of a key that is still down counts as its repeat only this long after the press or
    // repeat before it: a release that went to another window (a box came up) holds no later press.
    static constexpr qulonglong kRepeatWithinMs = 1500;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QHash<int, qulonglong> m_down;       // keys pressed and not released since, with their last press's time
    QHash<int, qulonglong> m_releasedAt; // each key's last release
};
