#include "WindowOwner.h"

#include <QWindow>
#include <windows.h>

// The owner of a top-level window: Windows keeps an owned window above its owner. Qt takes the
// owner away from the windows it owned when it destroys an owner's window, and gives it back only
// as it shows them.
void NameWindowOwner(QWindow* window, QWindow* owner) {
    if (!window->handle() || !owner->handle())
        return;
    SetWindowLongPtrW(reinterpret_cast<HWND>(window->winId()), GWLP_HWNDPARENT,
                      static_cast<LONG_PTR>(owner->winId()));
}
