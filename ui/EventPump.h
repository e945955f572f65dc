#pragma once

// Lets the windows repaint and timers and sounds run during long work, at most every few
// milliseconds so the work itself stays fast. User input waits until the work is over, so no
// command can start in the middle of it.
void KeepResponsive();

// Whether long work is letting the windows repaint right now: a box opened now would stand in the
// middle of that work (a stop press storing its winners) until it is closed.
bool InsideLongWork();
