#include "CrashReport.h"
#include "StartUp.h"

#include "Activity.h"
#include "FileWriting.h"

#include "BuildSettings.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <initializer_list>

namespace {
char g_logFolder[4096];
char g_nonce[17]; // makes the report's name unguessable, so nothing can be planted there first
std::atomic<bool> g_reported{false};

void writeReport(const char* what) {
    // One report per crash: a fatal signal may follow an exception already reported.
    if (!g_logFolder[0] || g_reported.exchange(true))
        return;
    char stamp[64];
    char line[512];
    CrashTime(stamp, sizeof stamp, line, sizeof line);
    char path[4300];
    std::snprintf(path, sizeof path, "%s/crash-%s-%s.txt", g_logFolder, stamp, g_nonce);
    const long long file = CreateCrashFile(path);
    if (file < 0)
        return;
    WriteCrashText(file, line);
    WriteCrashText(file, "版本: " LUCKYDRAW_VERSION "\n");
    WriteCrashText(file, "原因: ");
    WriteCrashText(file, what);
    WriteCrashText(file, "\n正在进行: ");
    WriteCrashText(file, CurrentActivity());
    WriteCrashText(file, "\n调用栈:\n");
    WriteCrashBacktrace(file);
    CloseCrashFile(file);
}

void onSignal(int signal) {
    writeReport(signal == SIGSEGV   ? "SIGSEGV"
                : signal == SIGABRT ? "SIGABRT"
                : signal == SIGFPE  ? "SIGFPE"
                : signal == SIGILL  ? "SIGILL"
                                    : "signal");
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void onTerminate() {
    // Only the kind of error: its message might quote a name.
    writeReport("未处理的异常 (std::terminate)");
    std::abort();
}
} // namespace

void InstallCrashReporter(const QString& dataFolder) {
    const QString logs = dataFolder + QStringLiteral("/logs");
    // A logs folder that is a link leads elsewhere: no reports are written there, nor its mode changed.
    if (!IsLink(logs)) {
        QDir().mkpath(logs);
        SetOwnPermissions(logs, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray path = QFile::encodeName(logs);
        std::strncpy(g_logFolder, path.constData(), sizeof g_logFolder - 1);
    }
    std::snprintf(g_nonce, sizeof g_nonce, "%016llx",
                  static_cast<unsigned long long>(QRandomGenerator::system()->generate64()));
    std::set_terminate(&onTerminate);
    InstallPlatformCrashHandlers(&writeReport);
    for (const int s : {SIGSEGV, SIGABRT, SIGFPE, SIGILL})
        std::signal(s, &onSignal);
}

QString TakeUnreportedCrash(const QString& dataFolder) {
    if (IsLink(dataFolder + QStringLiteral("/logs")))
        return {}; // no report of ours is there
    QDir logs(dataFolder + QStringLiteral("/logs"));
    const QStringList reports = logs.entryList({QStringLiteral("crash-*.txt")}, QDir::Files, QDir::Name);
    if (reports.isEmpty())
        return {};
    const QString latest = logs.filePath(reports.last());
    const QString told = logs.filePath(QStringLiteral(".told"));
    QFile marker(told);
    if (!IsLink(told) && marker.open(QIODevice::ReadOnly) &&
        QString::fromUtf8(marker.readAll()) == reports.last())
        return {};
    marker.close();
    QString error;
    WriteOwnNote(told, reports.last().toUtf8(), &error);
    return latest;
}
