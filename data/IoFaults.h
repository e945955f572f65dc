#pragma once

#include <QString>
#include <vector>

// Failures of the program's own writes, made on purpose by tests: the Nth write, sync, rename or
// truncate fails, as a full disk or a failing disk would make it, and the calls after it succeed
// again. Off unless a test turns it on; the program itself never does. The database's calls come
// through a SQLite file layer that wraps the usual one (installed by the test), our own files
// through WriteWholeFile.
namespace IoFaults {

enum class Call { Write, Sync, Rename, Truncate };
enum class Failure { DiskFull, IoError };

// From now on the calls are counted, and the nth (from 1) fails.
void FailNth(int n, Failure failure);
// From now on the calls are counted; none fails.
void CountOnly();
// Nothing is counted or failed any more; the log is kept until the next start.
void Off();
// Calls counted since the start.
int Calls();
// Whether the nth call came, and failed.
bool Failed();

struct TCall {
    Call call;
    QString file;
    bool failed = false;
};
// Every call counted since the start, in order.
std::vector<TCall> Log();

// Asked by every write, sync, rename and truncate of the program's own files: false when the call
// is to fail, with the operating system's words for it.
bool Allow(Call call, const QString& file, QString* systemText = nullptr);

// Makes the failing file layer SQLite's default, over the one it had. Tests only.
void InstallSqliteLayer();

QString CallName(Call call);

} // namespace IoFaults
