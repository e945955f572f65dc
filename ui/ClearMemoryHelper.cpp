#include "ClearMemoryHelper.h"

#include <QCoreApplication>
#include <QFile>
#include <algorithm>

#if defined(Q_OS_WIN)
#include <windows.h>
// after windows.h, which it needs
#include <psapi.h>
#else
#include <sys/resource.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#endif

void TrimWorkingSet() {
#if defined(Q_OS_WIN)
    SetProcessWorkingSetSize(GetCurrentProcess(), static_cast<SIZE_T>(-1), static_cast<SIZE_T>(-1));
#elif defined(__GLIBC__)
    malloc_trim(0);
#endif
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

namespace {
#if defined(Q_OS_WIN)
PROCESS_MEMORY_COUNTERS memoryCounters() {
    PROCESS_MEMORY_COUNTERS counters{};
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return {};
    return counters;
}
#else
// A figure of /proc/self/status in MB ("VmHWM", "VmRSS"), or -1 where there is none.
qint64 statusMegabytes(const QByteArray& field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith(field + ':'))
                return line.mid(field.size() + 1).trimmed().split(' ').constFirst().toLongLong() / 1024;
    }
    return -1;
}
#endif
} // namespace

qint64 PeakMemoryMB() {
#if defined(Q_OS_WIN)
    return static_cast<qint64>(memoryCounters().PeakWorkingSetSize / (1024 * 1024));
#else
    // Linux: the high-water mark of this program's own memory (getrusage's would include what a
    // parent held before it started this one).
    const qint64 peak = statusMegabytes("VmHWM");
    if (peak >= 0)
        return peak;
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
#if defined(Q_OS_MACOS)
    return usage.ru_maxrss / (1024 * 1024); // bytes there
#else
    return usage.ru_maxrss / 1024; // kilobytes
#endif
#endif
}

qint64 ResidentMemoryMB() {
#if defined(Q_OS_WIN)
    return static_cast<qint64>(memoryCounters().WorkingSetSize / (1024 * 1024));
#else
    return std::max<qint64>(0, statusMegabytes("VmRSS"));
#endif
}
