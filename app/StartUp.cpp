#include "StartUp.h"

#include "AppPaths.h"
#include "BuildSettings.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <atomic>
#include <csignal>
#include <cstring>
#include <exception>

#if defined(__GLIBC__)
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>
#endif

TCommandLine ParseCommandLine(const QStringList& arguments) {
    TCommandLine line;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == u"--help" || a == u"-h") {
            line.action = TCommandLine::Action::Help;
        } else if (a == u"--version" || a == u"-v") {
            line.action = TCommandLine::Action::Version;
        } else if (a == u"--data") {
            if (i + 1 >= arguments.size())
                return {TCommandLine::Action::Error, {}, QStringLiteral("--data 后面要写数据文件夹")};
            line.dataFolder = arguments[++i];
        } else if (a == u"--verify-record") {
            line.action = TCommandLine::Action::VerifyRecord;
            if (i + 1 < arguments.size() && !arguments[i + 1].startsWith(u'-'))
                line.dataFolder = arguments[++i];
        } else {
            return {TCommandLine::Action::Error, {}, QStringLiteral("不认识的参数：%1").arg(a)};
        }
    }
    return line;
}

QString HelpText() {
    return QStringLiteral("用法: luckydraw [选项]\n"
                          "  瑞澜抽奖软件 —— 年会、大会抽奖程序。\n\n"
                          "  -h, --help                 显示本帮助\n"
                          "  -v, --version              显示版本\n"
                          "  --data DIR                 使用这个数据文件夹（例如放在 U 盘上的活动数据）\n"
                          "  --verify-record [DIR]      检查抽奖记录是否完整、与中奖记录相符；\n"
                          "                             完整时退出码为 0，否则为 1。不需要显示器。\n");
}

QString VersionText() {
    return QStringLiteral("瑞澜抽奖软件 (luckydraw) %1\n").arg(QStringLiteral(LUCKYDRAW_VERSION));
}

QString SelectDataFolder(const TCommandLine& line, QString* problem) {
    if (!line.dataFolder.isEmpty()) {
        const QFileInfo given(line.dataFolder);
        if (!given.isDir()) {
            *problem = QStringLiteral("数据文件夹 %1 不存在。").arg(QDir::toNativeSeparators(line.dataFolder));
            return {};
        }
        QTemporaryFile probe(given.absoluteFilePath() + QStringLiteral("/.write-test-XXXXXX"));
        if (!probe.open()) {
            *problem = QStringLiteral("数据文件夹 %1 是只读的，抽奖结果无法保存。").arg(QDir::toNativeSeparators(line.dataFolder));
            return {};
        }
        SetDataFolder(given.absoluteFilePath());
        return DataFolder();
    }
    const QString program = QCoreApplication::applicationDirPath();
    const QString user = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/Data");
    const QString shipped = QDir(program).filePath(QStringLiteral("../share/luckydraw/Data"));
    const QString chosen = ChooseDataFolder(program, user, shipped);
    if (QFileInfo(chosen) != QFileInfo(QDir(program).filePath(QStringLiteral("Data"))))
        SetDataFolder(chosen);
    return DataFolder();
}

// ---------------------------------------------------------------------------------------------
// Crash reports

namespace {
char g_logFolder[4096];
std::atomic<const char*> g_activity{"启动"};

#if defined(__GLIBC__)
void writeAll(int fd, const char* text) {
    const size_t n = std::strlen(text);
    if (::write(fd, text, n) < 0) {
        // nothing more can be done from here
    }
}

void writeReport(const char* what) {
    if (!g_logFolder[0])
        return;
    char path[4200];
    const time_t now = ::time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    char stamp[64];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::snprintf(path, sizeof path, "%s/crash-%s.txt", g_logFolder, stamp);
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return;
    char line[512];
    std::strftime(line, sizeof line, "时间: %Y-%m-%d %H:%M:%S\n", &local);
    writeAll(fd, line);
    writeAll(fd, "版本: " LUCKYDRAW_VERSION "\n");
    writeAll(fd, "原因: ");
    writeAll(fd, what);
    writeAll(fd, "\n正在进行: ");
    writeAll(fd, g_activity.load());
    writeAll(fd, "\n调用栈:\n");
    void* frames[64];
    const int depth = ::backtrace(frames, 64);
    ::backtrace_symbols_fd(frames, depth, fd);
    ::close(fd);
}

void onSignal(int signal) {
    writeReport(signal == SIGSEGV ? "SIGSEGV" : signal == SIGABRT ? "SIGABRT" : signal == SIGFPE ? "SIGFPE"
                                                                : signal == SIGILL ? "SIGILL" : "signal");
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}
#else
void writeReport(const char*) {}
#endif

void onTerminate() {
    // Only the kind of error: its message might quote a name.
    writeReport("未处理的异常 (std::terminate)");
    std::abort();
}
} // namespace

void InstallCrashReporter(const QString& dataFolder) {
    const QString logs = dataFolder + QStringLiteral("/logs");
    QDir().mkpath(logs);
    const QByteArray path = QFile::encodeName(logs);
    std::strncpy(g_logFolder, path.constData(), sizeof g_logFolder - 1);
    std::set_terminate(&onTerminate);
#if defined(__GLIBC__)
    void* warmUp[1];
    ::backtrace(warmUp, 1); // loads what backtrace needs now, not inside a signal handler
    for (const int s : {SIGSEGV, SIGABRT, SIGFPE, SIGILL})
        std::signal(s, &onSignal);
#endif
}

void SetCurrentActivity(const char* activity) {
    g_activity.store(activity);
}

QString TakeUnreportedCrash(const QString& dataFolder) {
    QDir logs(dataFolder + QStringLiteral("/logs"));
    const QStringList reports = logs.entryList({QStringLiteral("crash-*.txt")}, QDir::Files, QDir::Name);
    if (reports.isEmpty())
        return {};
    const QString latest = logs.filePath(reports.last());
    const QString told = logs.filePath(QStringLiteral(".told"));
    QFile marker(told);
    if (marker.open(QIODevice::ReadOnly) && QString::fromUtf8(marker.readAll()) == reports.last())
        return {};
    marker.close();
    if (marker.open(QIODevice::WriteOnly | QIODevice::Truncate))
        marker.write(reports.last().toUtf8());
    return latest;
}
