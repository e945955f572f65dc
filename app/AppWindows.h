#pragma once

#include "WindowRegistry.h"

#include <memory>

class QLockFile;

// Creates every window in the start-up order; the stage owns the others. Shows none of them.
void CreateAppWindows();
void DestroyAppWindows();

// One program per Data folder: takes the lock file in it, or shows one box and gives false when
// another running program holds it. A lock left by a program that crashed is taken over. Without
// a Data folder to lock in, the program goes on unlocked and the start-up report tells why.
bool ClaimDataFolder(std::unique_ptr<QLockFile>& lock);

// Creates a missing database before the windows read it, and brings the file up to date (the draw
// record, the name index) only once it passed the check; problems are told by the report below.
void PrepareDataStore();

// Tells the operator, in one error box, what keeps the data store or the configuration file from
// working. Creates a missing database first.
void ReportStartupProblems();
