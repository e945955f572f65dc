/*
 * Puts the stage and the console on the right screens and keeps them there as screens come and go.
 * PlaceStageAndConsole switches to the two-screen arrangement when an audience screen is found;
 * otherwise, and only if two screens were in use, it returns the stage to a window.
 * InstallScreenWatch reruns that placement after each screen added or removed. It also installs an
 * application-wide filter that moves any newly shown window, other than the stage, off the
 * audience screen while the two-screen flag is set.
 */
#include "ScreenPlacement.h"

#include "AppPaths.h"
#include "AppWindows.h"
#include "Screens.h"
#include "ufrmConsole.h"
#include "ufrmMain.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace {
// Moves every window but the stage that comes up on the audience screen to the operator's.
class TScreenGuard : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // This sees every event in the application, so the event type and the two-screen flag are
        // checked first. A window is moved only when its frame centre lies on the audience screen,
        // and it is then centred on the operator screen's available area.
        if (event->type() == QEvent::Show && TwoScreensInUse()) {
            auto* w = qobject_cast<QWidget*>(watched);
            if (w && w->isWindow() && w != AppWindows().FrmMain) {
                QScreen* audience = AudienceScreen();
                QScreen* operatorScreen = OperatorScreen(QGuiApplication::screens());
                if (audience && operatorScreen && audience != operatorScreen &&
                    audience->geometry().contains(w->frameGeometry().center())) {
                    QRect r = w->frameGeometry();
                    r.moveCenter(operatorScreen->availableGeometry().center());
                    w->move(r.topLeft());
                }
            }
        }
        // The event is never consumed: the window is still shown, only in another place.
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

void PlaceStageAndConsole(const QList<QScreen*>& screens) {
    TFrmMain* stage = AppWindows().FrmMain;
    TfrmConsole* console = AppWindows().frmConsole;
    if (!stage)
        return;
    QScreen* audience = AudienceScreen(screens);
    if (audience) {
        SetTwoScreensInUse(true);
        stage->setMenuOn(false); // the operator works on the console
        stage->ShowFullWindowOn(audience);
        if (console) {
            QScreen* operatorScreen = OperatorScreen(screens);
            console->LoadScreens();
            console->show();
            if (operatorScreen) {
                QRect r = console->frameGeometry();
                r.moveCenter(operatorScreen->availableGeometry().center());
                console->move(r.topLeft());
            }
            console->raise();
            console->activateWindow();
            console->setFocus();
            console->RefreshNow();
        }
        return;
    }
    // This is reached only when no audience screen was found. If two screens were never in use,
    // there is nothing to undo.
    if (!TwoScreensInUse())
        return; // one screen from the start: everything as it always was
    SetTwoScreensInUse(false);
    stage->setMenuOn(true);
    stage->ShowWindowedOn(screens.isEmpty() ? QGuiApplication::primaryScreen() : screens.constFirst());
    if (console)
        console->LoadScreens();
}

void InstallScreenWatch() {
    static TScreenGuard guard;
    qApp->installEventFilter(&guard);
    const auto replace = [] {
        // Deferred by a zero-delay timer, so the placement runs after the signal's handler returns
        // and reads the screen list afresh at that moment.
        QTimer::singleShot(0, qApp, [] { PlaceStageAndConsole(QGuiApplication::screens()); });
    };
    QObject::connect(qApp, &QGuiApplication::screenAdded, qApp, replace);
    QObject::connect(qApp, &QGuiApplication::screenRemoved, qApp, replace);
}
