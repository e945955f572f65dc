#pragma once

#include <QString>
#include <functional>

// Opens a path with the system's default action (a folder opens in the file manager).
// The outcome is not checked; a missing path does nothing visible.
void OpenFolder(const QString& path);

// Tests replace the system call; an empty function restores it.
void SetOpenFolderHook(std::function<void(const QString&)> hook);
