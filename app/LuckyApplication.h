#pragma once

#include <QApplication>

// The application object: an error that leaves an event handler is shown in the general error
// box with its message; the rest of that handler is skipped and the program goes on.
class TLuckyApplication : public QApplication {
public:
    TLuckyApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
