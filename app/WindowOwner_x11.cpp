#include "WindowOwner.h"

#include <QGuiApplication>
#include <QWindow>
#include <xcb/xcb.h>

namespace {
// Only the X11 platform's windows are X windows; the offscreen one answers as X11 too.
xcb_connection_t* connectionFor(const QWindow* window) {
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !window->handle())
        return nullptr;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

void setTransientFor(xcb_connection_t* connection, QWindow* window, xcb_window_t owner) {
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()),
                        XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &owner);
    xcb_flush(connection);
}
} // namespace

// ICCCM's WM_TRANSIENT_FOR: the manager keeps the window above its owner and raises it with it.
// Managers also minimise the owner with it (openbox the whole chain of owners).
void NameWindowOwner(QWindow* window, QWindow* owner) {
    xcb_connection_t* connection = connectionFor(window);
    if (!connection || !owner->handle())
        return;
    setTransientFor(connection, window, static_cast<xcb_window_t>(owner->winId()));
}

// WM_TRANSIENT_FOR naming the root window: transient for the window group, the program's windows
// (openbox, Mutter, KWin and xfwm4 read it so). Kept above the group, minimised alone.
void NameWindowOwnedByAll(QWindow* window) {
    xcb_connection_t* connection = connectionFor(window);
    if (!connection)
        return;
    setTransientFor(connection, window, xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root);
}
