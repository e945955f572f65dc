/*
 * Writes the crash report with POSIX calls on a descriptor carried in the long long handle, and on
 * glibc appends a backtrace.
 */
#include "CrashReport.h"

#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <execinfo.h>
#endif

long long CreateCrashFile(const char* path) {
    // O_EXCL with O_CREAT fails when anything already has that name, a link included, so the
    // caller gets -1 rather than an existing file; mode 0600 keeps the file to its owner.
    return ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

void WriteCrashText(long long file, const char* text) {
    if (::write(static_cast<int>(file), text, std::strlen(text)) < 0) {
        // nothing more can be done from here
    }
}

void WriteCrashBacktrace(long long file) {
#if defined(__GLIBC__)
    void* frames[64];
    // Keeps at most the 64 innermost frames; backtrace_symbols_fd writes them straight to the
    // descriptor.
    const int depth = ::backtrace(frames, 64);
    ::backtrace_symbols_fd(frames, depth, static_cast<int>(file));
#else
    WriteCrashText(file, "(这个系统上没有调用栈)\n");
#endif
}

void CloseCrashFile(long long file) {
    ::close(static_cast<int>(file));
}

void CrashTime(char* stamp, unsigned stampSize, char* line, unsigned lineSize) {
    const time_t now = ::time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    std::strftime(stamp, stampSize, "%Y%m%d-%H%M%S", &local);
    std::strftime(line, lineSize, "时间: %Y-%m-%d %H:%M:%S\n", &local);
}

void InstallPlatformCrashHandlers(void (*)(const char*)) {
#if defined(__GLIBC__)
    void* warmUp[1];
    ::backtrace(warmUp, 1); // loads what backtrace needs now, not inside a signal handler
#endif
}
