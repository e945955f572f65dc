#include "WindowOwner.h"

#include <QGuiApplication>
#include <QWindow>
#include <windows.h>

// The owner of a top-level window: Windows keeps an owned window above its owner. Qt takes the
// owner away from the windows it owned when it destroys an owner's window, and gives it back only
// as it shows them.
void NameWindowOwner(QWindow* window, QWindow* owner) {
    // Only the Windows platform's windows are windows of the system: the offscreen platform's
    // ids are small numbers, which may well name a window of another thread or program, and
    // changing its owner can hang.
    if (QGuiApplication::platformName() != QLatin1String("windows") || !window->handle() || !owner->handle())
        return;
    SetWindowLongPtrW(reinterpret_cast<HWND>(window->winId()), GWLP_HWNDPARENT,
                      static_cast<LONG_PTR>(owner->winId()));
}
