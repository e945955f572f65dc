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
    if (event->type() == QEvent::KeyRelease) {
        if (!key->isAutoRepeat())
            m_down.remove(key->key());
        return false;
    }
    if (key->isAutoRepeat())
        return true;
    // The times are the keyboard's, not the moment the event is handled: repeats that waited in
    // the queue while the window was busy still come close together.
    const qulonglong at = key->timestamp();
    const auto down = m_down.find(key->key());
    const bool repeat = down != m_down.end() && at >= *down && at - *down < kRepeatWithinMs;
    m_down.insert(key->key(), at);
    return repeat;
}
