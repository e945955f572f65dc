#pragma once

// What differs by platform in writing a crash report; the rest is in StartUp.cpp's callers.
// Both are safe to call from a fatal signal or an unhandled exception.

// The report's file, created new and readable by its owner only; never an existing file or link.
// Returns a handle for WriteCrashText, or -1.
long long CreateCrashFile(const char* path);
void WriteCrashText(long long file, const char* text);
// A backtrace of the calling thread, as well as the platform can give one.
void WriteCrashBacktrace(long long file);
void CloseCrashFile(long long file);
// The local time now as "%Y%m%d-%H%M%S" into stamp, and "时间: %Y-%m-%d %H:%M:%S\n" into line.
void CrashTime(char* stamp, unsigned stampSize, char* line, unsigned lineSize);
// What the platform adds to the fatal signals, which are caught everywhere: an unhandled
// structured exception on Windows calls report(what), then the program ends as it would have.
void InstallPlatformCrashHandlers(void (*report)(const char* what));
