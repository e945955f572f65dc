/*
 * Reads the command line into an action and an optional data folder, gives the help and version
 * texts, and picks the data folder for the run. ParseCommandLine comes first; SelectDataFolder
 * then takes its result. A folder given with --data must exist, be a folder and be writable. A
 * record check uses only a Data folder that already exists. Otherwise ChooseDataFolder picks
 * between the folder beside the program, the user's app-data folder and the shipped one.
 */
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

TCommandLine ParseCommandLine(const QStringList& arguments) {
    TCommandLine line;
    // Arguments after the program name are read in order. A later action option replaces an
    // earlier one, so "-h -v" gives Version.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == u"--help" || a == u"-h") {
            line.action = TCommandLine::Action::Help;
        } else if (a == u"--version" || a == u"-v") {
            line.action = TCommandLine::Action::Version;
        } else if (a == u"--data") {
            // A --data with no value after it, like any unknown argument, returns an Error line at
            // once. Anything read before it is dropped.
            if (i + 1 >= arguments.size())
                return {TCommandLine::Action::Error, {}, QStringLiteral("--data 后面要写数据文件夹")};
            line.dataFolder = arguments[++i];
        } else if (a == u"--verify-record") {
            line.action = TCommandLine::Action::VerifyRecord;
            // The folder after --verify-record is optional. A next argument that starts with '-'
            // is read as an option, so "--verify-record --data X" still takes X through --data.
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

// On failure it returns an empty string and writes the reason to *problem.
QString SelectDataFolder(const TCommandLine& line, QString* problem) {
    if (!line.dataFolder.isEmpty()) {
        const QFileInfo given(line.dataFolder);
        if (given.exists() && !given.isDir()) {
            *problem = QStringLiteral("%1 是一个文件，不是数据文件夹。请在 --data 后面写数据文件夹。")
                           .arg(QDir::toNativeSeparators(line.dataFolder));
            return {};
        }
        if (!given.isDir()) {
            *problem = QStringLiteral("数据文件夹 %1 不存在。").arg(QDir::toNativeSeparators(line.dataFolder));
            return {};
        }
        // The probe is the test for a writable folder. If a temporary file cannot be opened there,
        // the folder is turned down before any draw could fail to save.
        QTemporaryFile probe(given.absoluteFilePath() + QStringLiteral("/.write-test-XXXXXX"));
        if (!probe.open()) {
            *problem = QStringLiteral("数据文件夹 %1 是只读的，抽奖结果无法保存。").arg(QDir::toNativeSeparators(line.dataFolder));
            return {};
        }
        SetDataFolder(given.absoluteFilePath());
        return DataFolder();
    }
    const QString program = QCoreApplication::applicationDirPath();
    const QString beside = QDir(program).filePath(QStringLiteral("Data"));
    const QString user = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/Data");
    if (line.action == TCommandLine::Action::VerifyRecord) {
        // Only a check: a user who never started the program gets no Data folder from it.
        const QString existing = QFileInfo(beside).isDir() ? beside : user;
        if (!QFileInfo(existing).isDir()) {
            *problem = QStringLiteral("数据文件夹 %1 不存在，还没有抽奖记录。").arg(QDir::toNativeSeparators(existing));
            return {};
        }
        SetDataFolder(existing);
        return DataFolder();
    }
    const QString shipped = QDir(program).filePath(QStringLiteral("../share/luckydraw/Data"));
    const QString chosen = ChooseDataFolder(program, user, shipped);
    // The data folder is set only when the choice is not the folder beside the program.
    if (QFileInfo(chosen) != QFileInfo(beside))
        SetDataFolder(chosen);
    return DataFolder();
}
