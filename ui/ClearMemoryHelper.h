#pragma once

#include <QtGlobal>

// Gives unused memory back to the system, then lets waiting window messages be handled.
// User input that arrives meanwhile waits, so callers inside long work are never re-entered by it.
void TrimWorkingSet();

// The most memory this process has held so far, in megabytes (0 where the system cannot tell).
qint64 PeakMemoryMB();
// What this program holds in memory now, in MB.
qint64 ResidentMemoryMB();
