/*
 * Processes pending non-input events at most once per 25 ms; the first call always does.
 */
#include "EventPump.h"

#include <QCoreApplication>
#include <QElapsedTimer>

void KeepResponsive() {
    static QElapsedTimer since;
    if (!since.isValid() || since.elapsed() >= 25) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        since.restart();
    }
}
