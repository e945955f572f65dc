#include "CrashReport.h"

#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>
#if defined(__GLIBC__)
#include <execinfo.h>
#endif

namespace {
void (*g_report)(const char*) = nullptr;

void onSignal(int signal) {
    if (g_report)
        g_report(signal == SIGSEGV   ? "SIGSEGV"
                 : signal == SIGABRT ? "SIGABRT"
                 : signal == SIGFPE  ? "SIGFPE"
                 : signal == SIGILL  ? "SIGILL"
                                     : "signal");
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}
} // namespace

long long CreateCrashFile(const char* path) {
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

void InstallPlatformCrashHandlers(void (*report)(const char*)) {
    g_report = report;
#if defined(__GLIBC__)
    void* warmUp[1];
    ::backtrace(warmUp, 1); // loads what backtrace needs now, not inside a signal handler
#endif
    for (const int s : {SIGSEGV, SIGABRT, SIGFPE, SIGILL})
        std::signal(s, &onSignal);
}
