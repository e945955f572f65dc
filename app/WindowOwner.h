#pragma once

class QWindow;

// Tells the window system again that a window on screen belongs to its owner, so that the owner
// never comes up over it. Qt tells it only as it shows the window, and only for dialogs on X11;
// an owner whose native window was made anew (the stage, each time it changes between a window
// and the full screen) is a stranger to it until told. Does nothing where there is no native
// window yet, nor on a platform without owners (offscreen).
void NameWindowOwner(QWindow* window, QWindow* owner);
