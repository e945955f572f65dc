#pragma once

#include "WindowRegistry.h"

#include <memory>

class QLockFile;
class THeldLock;

// The Data folder's lock while the program runs: the lock file, which names this program and
// computer, and a lock the operating system lets go of when the process ends, which tells a lock
// file left by a program that died from one of a running program.
class TDataFolderLock {
public:
    TDataFolderLock(std::unique_ptr<QLockFile> file, std::unique_ptr<THeldLock> held);
    ~TDataFolderLock();
    TDataFolderLock(const TDataFolderLock&) = delete;
    TDataFolderLock& operator=(const TDataFolderLock&) = delete;
    bool isLocked() const;

private:
    std::unique_ptr<THeldLock> m_held;
    std::unique_ptr<QLockFile> m_file;
};

// Creates every window in the start-up order; the stage owns the others. Shows none of them.
void CreateAppWindows();
void DestroyAppWindows();

// One program per Data folder: takes the lock in it, or shows one box and gives false when another
// running program holds it or no lock can be made (a full disk): the box says which, and how to go
// on. A lock left by a program that died is taken over, whatever process has its id now, and so is
// one another computer took on the folder this one was copied from. Without a Data folder to lock
// in, the program goes on unlocked and the start-up report tells why.
bool ClaimDataFolder(std::unique_ptr<TDataFolderLock>& lock);

// Creates a missing database before the windows read it, and brings the file up to date (the draw
// record, the name index) only once it passed the check; problems are told by the report below.
void PrepareDataStore();

// Tells the operator, in one error box, what keeps the data store or the configuration file from
// working. Creates a missing database first.
void ReportStartupProblems();
