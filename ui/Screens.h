#pragma once

#include <QList>
#include <QString>

class QScreen;

// The key of Config.ini (section Main) naming the screen the audience sees.
inline constexpr char kAudienceScreenKey[] = "AudienceScreen";

// The screen the audience sees while two or more are connected: the one chosen in the console,
// else the largest that is not the primary one. Null with one screen.
QScreen* AudienceScreen(const QList<QScreen*>& screens);
QScreen* AudienceScreen();
// The operator's screen: the primary one, or another when the primary is the audience's.
QScreen* OperatorScreen(const QList<QScreen*>& screens);
// Whether the stage is on the audience screen and the console on the operator's.
bool TwoScreensInUse();
void SetTwoScreensInUse(bool inUse);
// How Config.ini names a screen: its name, with "#" and its place where two screens share a name
// (as an X server's separate screens may).
QString ScreenKey(const QScreen* screen, const QList<QScreen*>& screens);
