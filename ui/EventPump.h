#pragma once

// Lets the windows repaint and timers and sounds run during long work, at most every few
// milliseconds so the work itself stays fast. User input waits until the work is over, so no
// command can start in the middle of it.
void KeepResponsive();
