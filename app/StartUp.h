#pragma once

#include <QString>
#include <QStringList>

// What the command line asks for.
struct TCommandLine {
    enum class Action { Run, Help, Version, VerifyRecord, Error };
    Action action = Action::Run;
    QString dataFolder; // --data DIR, or the folder of --verify-record; empty: the usual one
    QString message;    // for Error: what was wrong
};

TCommandLine ParseCommandLine(const QStringList& arguments);
QString HelpText();
QString VersionText();

// The Data folder of this start: --data when given (it must be a folder that can be written),
// else the one ChooseDataFolder finds. Sets it for the program; empty and a message on failure.
QString SelectDataFolder(const TCommandLine& line, QString* problem);

// Crash reports: an unexpected exception or a fatal signal writes a short report (time, version,
// what the program was doing, a backtrace where available) to the Data folder's logs/. Never the
// database key, never a participant's name.
void InstallCrashReporter(const QString& dataFolder);
// A report the operator has not been told of yet: its path, and from then on it counts as told.
QString TakeUnreportedCrash(const QString& dataFolder);
