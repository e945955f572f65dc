#pragma once

#include "MessageBoxes.h"
#include "TextConvert.h"

#include <QObject>
#include <exception>

// The busy cursor while work the operator waits for runs on the main thread (reading a long list,
// laying out a board); the cursor comes back however the work ends.
class TWaitCursor {
public:
    TWaitCursor();
    ~TWaitCursor();
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// Runs a handler; an error that leaves it is shown in the general error box, the rest of the
// handler is skipped and the program goes on. Handlers reached through a control's signal run
// under this guard, so no error has to pass through the toolkit's own code.
template <typename F>
void Guarded(F&& handler) {
    try {
        handler();
    } catch (const EAppError& e) {
        ShowExceptionBox(e.message());
    } catch (const std::exception& e) {
        ShowExceptionBox(QString::fromUtf8(e.what()));
    }
}

// Connects a signal (its arguments unused) to a handler of the receiver, under the guard.
template <typename Sender, typename Signal, typename Receiver>
QMetaObject::Connection ConnectHandler(Sender* sender, Signal signal, Receiver* receiver, void (Receiver::*handler)()) {
    return QObject::connect(sender, signal, receiver, [receiver, handler] { Guarded([&] { (receiver->*handler)(); }); });
}
