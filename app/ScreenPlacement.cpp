#include "ScreenPlacement.h"

#include "AppPaths.h"
#include "AppWindows.h"
#include "IniHelper.h"
#include "ufrmConsole.h"
#include "ufrmMain.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace {
bool g_twoScreens = false;

qint64 area(const QScreen* s) {
    return qint64(s->size().width()) * s->size().height();
}

// Moves every window but the stage that comes up on the audience screen to the operator's.
class TScreenGuard : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && g_twoScreens) {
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
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

QString ScreenKey(const QScreen* screen, const QList<QScreen*>& screens) {
    int sameName = 0;
    for (const QScreen* s : screens)
        sameName += s->name() == screen->name();
    return sameName > 1 ? screen->name() + u'#' + QString::number(screens.indexOf(const_cast<QScreen*>(screen)))
                        : screen->name();
}

QScreen* AudienceScreen(const QList<QScreen*>& screens) {
    if (screens.size() < 2)
        return nullptr;
    const QString chosen = IniReadString(QStringLiteral("Main"), QString::fromLatin1(kAudienceScreenKey), QString(),
                                         QString::fromUtf16(kConfigFile));
    for (QScreen* s : screens)
        if (!chosen.isEmpty() && ScreenKey(s, screens) == chosen)
            return s;
    QScreen* primary = QGuiApplication::primaryScreen();
    QScreen* best = nullptr;
    for (QScreen* s : screens)
        if (s != primary && (!best || area(s) > area(best)))
            best = s;
    return best ? best : screens.constLast();
}

QScreen* AudienceScreen() {
    return AudienceScreen(QGuiApplication::screens());
}

QScreen* OperatorScreen(const QList<QScreen*>& screens) {
    QScreen* audience = AudienceScreen(screens);
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary && primary != audience && screens.contains(primary))
        return primary;
    for (QScreen* s : screens)
        if (s != audience)
            return s;
    return primary;
}

bool TwoScreensInUse() {
    return g_twoScreens;
}

void PlaceStageAndConsole(const QList<QScreen*>& screens) {
    TFrmMain* stage = AppWindows().FrmMain;
    TfrmConsole* console = AppWindows().frmConsole;
    if (!stage)
        return;
    QScreen* audience = AudienceScreen(screens);
    if (audience) {
        g_twoScreens = true;
        stage->setContextMenuPolicy(Qt::NoContextMenu); // the operator works on the console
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
    if (!g_twoScreens)
        return; // one screen from the start: everything as it always was
    g_twoScreens = false;
    stage->setContextMenuPolicy(Qt::CustomContextMenu);
    stage->ShowWindowedOn(screens.isEmpty() ? QGuiApplication::primaryScreen() : screens.constFirst());
    if (console)
        console->LoadScreens();
}

void InstallScreenWatch() {
    static TScreenGuard guard;
    qApp->installEventFilter(&guard);
    const auto replace = [] { QTimer::singleShot(0, qApp, [] { PlaceStageAndConsole(QGuiApplication::screens()); }); };
    QObject::connect(qApp, &QGuiApplication::screenAdded, qApp, replace);
    QObject::connect(qApp, &QGuiApplication::screenRemoved, qApp, replace);
}
