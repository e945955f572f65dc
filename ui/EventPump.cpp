#include "EventPump.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace {
int g_depth = 0;
} // namespace

void KeepResponsive() {
    static QElapsedTimer since;
    if (!since.isValid() || since.elapsed() >= 25) {
        ++g_depth;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        --g_depth;
        since.restart();
    }
}

bool InsideLongWork() {
    return g_depth > 0;
}
