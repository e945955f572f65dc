#include "HeldKeys.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

THeldKeys::THeldKeys(QWidget* window) : QObject(window) {
    window->installEventFilter(this);
}

bool THeldKeys::eventFilter(QObject*, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // The times are the keyboard's, not the moment the event is handled: repeats that waited in
    // the queue while the window was busy still come close together.
    const qulonglong at = key->timestamp();
    if (event->type() == QEvent::KeyRelease) {
        m_releasedAt.insert(key->key(), at);
        if (!key->isAutoRepeat())
            m_down.remove(key->key());
        return false;
    }
    // X repeats a held key as a release and a press of the same moment, and Qt does not always
    // mark them; with detectable auto-repeat they come as presses alone.
    const auto released = m_releasedAt.constFind(key->key());
    const auto down = m_down.constFind(key->key());
    const bool repeat = key->isAutoRepeat() ||
                        (at != 0 && released != m_releasedAt.cend() && *released == at) ||
                        (down != m_down.cend() && at >= *down && at - *down < kRepeatWithinMs);
    m_down.insert(key->key(), at);
    return repeat;
}
