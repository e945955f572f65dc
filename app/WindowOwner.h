#pragma once

class QWindow;

// Tells the window system again that a window on screen belongs to its owner, so that the owner
// never comes up over it. Qt tells it only as it shows the window, and only for dialogs on X11;
// an owner whose native window was made anew (the stage, each time it changes between a window
// and the full screen) is a stranger to it until told. Does nothing where there is no native
// window yet, nor on a platform without owners (offscreen).
void NameWindowOwner(QWindow* window, QWindow* owner);

// Tells the window system that a window belongs to all of the program's windows rather than to
// one of them: kept above them, yet minimised alone, and never taking another window with it
// when it is. Does nothing where there is no native window yet; on a platform whose owned windows
// are minimised alone already (Windows), nothing either.
void NameWindowOwnedByAll(QWindow* window);
