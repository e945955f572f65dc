// The benchmark program: one line per figure, our cost beside the baseline's.
#include "AppPaths.h"
#include "Schema.h"
#include "SqliteHelper.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <sqlite3.h>

namespace {

// Mean milliseconds per call over enough calls to fill about the given time.
double measure(const std::function<void()>& work, double budgetMs) {
    work(); // warm up
    QElapsedTimer clock;
    clock.start();
    int calls = 0;
    do {
        work();
        ++calls;
    } while (clock.nsecsElapsed() / 1e6 < budgetMs || calls < 3);
    return clock.nsecsElapsed() / 1e6 / calls;
}

void report(const char* name, double ours, double baseline, const char* unit) {
    std::printf("%-40s ours %10.4f %s   baseline %10.4f %s   ratio %8.1fx\n", name, ours, unit, baseline, unit,
                baseline / ours);
    std::fflush(stdout);
}

void openQueryClose() {
    const auto rows = RunQuery(QStringLiteral("select count(*) from tb_Prize"), QStringLiteral("Data/Data.dll"));
    if (rows->RowCount() != 1)
        std::abort();
}

// What an open costs when the key is derived from the passphrase at every open.
void openQueryCloseWithPassphrase(const QByteArray& file) {
    sqlite3* db = nullptr;
    sqlite3_open(file.constData(), &db);
    const QByteArray key = DatabaseKey();
    sqlite3_key(db, key.constData(), static_cast<int>(key.size()));
    if (sqlite3_exec(db, "select count(*) from tb_Prize", nullptr, nullptr, nullptr) != SQLITE_OK)
        std::abort();
    sqlite3_close(db);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("Data"));
    SetProgramFolder(dir.path());
    LoadSqliteLibrary(QStringLiteral("Data/tovra.dll"));
    const QString file = DataFilePath(QStringLiteral("Data/Data.dll"));
    EnsureDatabase(file);

    const double ours = measure(openQueryClose, 500);
    const QByteArray path = file.toUtf8();
    const double baseline = measure([&] { openQueryCloseWithPassphrase(path); }, 1500);
    report("open + one query + close", ours, baseline, "ms");
    return 0;
}
