#pragma once

#include "Screens.h"

// With two or more screens: the stage full-window on the audience screen, the console on the
// operator's. With one (a screen was unplugged): the stage back in its window on the remaining
// screen. The draw is left as it is either way.
void PlaceStageAndConsole(const QList<QScreen*>& screens);
// Follows screens being connected and disconnected, and while two are in use keeps every box,
// menu and window but the stage off the audience screen.
void InstallScreenWatch();
