/*
 * Picks which connected screen the audience sees and which the operator uses. A screen key saved
 * in Config.ini wins; otherwise the largest screen that is not the primary one is used; otherwise
 * the last one listed. ScreenKey builds the text that is matched against that setting. The
 * two-screens flag is plain shared state: callers set it and read it back, and nothing checks it
 * against the screens.
 */
#include "Screens.h"

#include "AppPaths.h"
#include "IniHelper.h"

#include <QGuiApplication>
#include <QScreen>

namespace {
// Set only through SetTwoScreensInUse.
bool g_twoScreens = false;

qint64 area(const QScreen* s) {
    return qint64(s->size().width()) * s->size().height();
}

} // namespace

QString ScreenKey(const QScreen* screen, const QList<QScreen*>& screens) {
    int sameName = 0;
    // The count includes the screen itself, so a unique name gives 1 and stays bare.
    for (const QScreen* s : screens)
        sameName += s->name() == screen->name();
    // The suffix is the screen's place in the given list: two screens named "X" at places 0 and 1
    // give "X#0" and "X#1", so the key depends on the list's order.
    return sameName > 1
               ? screen->name() + u'#' + QString::number(screens.indexOf(const_cast<QScreen*>(screen)))
               : screen->name();
}

QScreen* AudienceScreen(const QList<QScreen*>& screens) {
    if (screens.size() < 2)
        return nullptr;
    const QString chosen = IniReadString(QStringLiteral("Main"), QString::fromLatin1(kAudienceScreenKey),
                                         QString(), QString::fromUtf16(kConfigFile));
    // An empty saved key matches no screen.
    for (QScreen* s : screens)
        if (!chosen.isEmpty() && ScreenKey(s, screens) == chosen)
            return s;
    QScreen* primary = QGuiApplication::primaryScreen();
    QScreen* best = nullptr;
    // A screen must be strictly larger to replace the current choice, so the first of two equal
    // screens is kept.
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
    // The primary screen is used only when it is not the audience's and is in the given list;
    // otherwise the first other screen is used. This can return null when there is no primary
    // screen.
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

void SetTwoScreensInUse(bool inUse) {
    g_twoScreens = inUse;
}
