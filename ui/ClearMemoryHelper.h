#pragma once

// Gives unused memory back to the system, then lets waiting window messages be handled.
// User input that arrives meanwhile waits, so callers inside long work are never re-entered by it.
void TrimWorkingSet();
