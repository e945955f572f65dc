// Crashes on purpose with a crash reporter installed on the Data folder given: the test reads the
// report it leaves in logs/.
#include "Activity.h"
#include "StartUp.h"

#include <QCoreApplication>
#include <QString>
#include <csignal>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    InstallCrashReporter(QString::fromLocal8Bit(argv[1]));
    const QString secret = QStringLiteral("秘密参选人"); // a name in memory that must not reach the report
    SetCurrentActivity("停止按键");
    std::raise(SIGSEGV);
    return secret.size();
}
