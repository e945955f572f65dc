#include "WindowOwner.h"

#include <QGuiApplication>
#include <QWindow>
#include <xcb/xcb.h>

// ICCCM's WM_TRANSIENT_FOR: the manager keeps the window above its owner and raises it with it.
void NameWindowOwner(QWindow* window, QWindow* owner) {
    // Only the X11 platform's windows are X windows; the offscreen one answers as X11 too.
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !window->handle() || !owner->handle())
        return;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    const auto ownerId = static_cast<xcb_window_t>(owner->winId());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()),
                        XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &ownerId);
    xcb_flush(connection);
}
