/*
 * Counts the program's writes, syncs, renames and truncates and makes a chosen one fail, for
 * tests. One shared state behind a mutex holds the count, the failing number, the failure kind and
 * a log. An atomic switch lets each call skip the lock while the switch is off. FailNth or
 * CountOnly reset that state and switch it on, Allow is asked by each call, and Off switches it
 * off while keeping the log. A SQLite file layer registered by InstallSqliteLayer sends each
 * database file's write, sync and truncate through Allow and passes every other call to the usual
 * layer unchanged.
 */
#include "IoFaults.h"

#include <QMutex>
#include <QMutexLocker>
#include <atomic>
#include <cstring>
#include <sqlite3.h>

namespace IoFaults {
namespace {

// Shared by every caller; each field is read or written only while the mutex is held.
struct TState {
    QMutex mutex;
    int calls = 0;
    int failAt = 0; // 0: count only
    Failure failure = Failure::DiskFull;
    bool failed = false;
    std::vector<TCall> log;
};

std::atomic<bool> g_on{false}; // read without the lock by every call of the program

// Built on first use, which the language makes happen once across threads, so Calls, Failed and
// Log answer even before any start.
TState& state() {
    static TState s;
    return s;
}

// Count, flag and log are reset under the lock before the switch goes on, so no call is counted
// against the previous run's number.
void start(int n, Failure failure) {
    TState& s = state();
    QMutexLocker lock(&s.mutex);
    s.calls = 0;
    s.failAt = n;
    s.failure = failure;
    s.failed = false;
    s.log.clear();
    g_on = true;
}

} // namespace

void FailNth(int n, Failure failure) {
    start(n, failure);
}

void CountOnly() {
    start(0, Failure::DiskFull);
}

// Only the switch is cleared: count, flag and log stay readable until the next start, and later
// calls pass uncounted.
void Off() {
    g_on = false;
}

int Calls() {
    QMutexLocker lock(&state().mutex);
    return state().calls;
}

bool Failed() {
    QMutexLocker lock(&state().mutex);
    return state().failed;
}

std::vector<TCall> Log() {
    QMutexLocker lock(&state().mutex);
    return state().log;
}

QString CallName(Call call) {
    switch (call) {
    case Call::Write:
        return QStringLiteral("write");
    case Call::Sync:
        return QStringLiteral("sync");
    case Call::Rename:
        return QStringLiteral("rename");
    case Call::Truncate:
        return QStringLiteral("truncate");
    }
    return {};
}

bool Allow(Call call, const QString& file, QString* systemText) {
    if (!g_on)
        return true;
    TState& s = state();
    QMutexLocker lock(&s.mutex);
    // The count is raised before the compare, so calls are numbered from 1 and a failAt of 0 never
    // matches. With FailNth(3), calls 1 and 2 pass, 3 fails, and 4 onwards pass again because the
    // count has moved past 3.
    const bool fail = ++s.calls == s.failAt;
    // Every counted call is logged, failed or not, with the file it named.
    s.log.push_back({call, file, fail});
    if (!fail)
        return true;
    s.failed = true;
    if (systemText)
        *systemText = s.failure == Failure::DiskFull ? QStringLiteral("No space left on device")
                                                     : QStringLiteral("Input/output error");
    return false;
}

// ---------------------------------------------------------------------------------------------
// The SQLite file layer: every file of SQLite's opened through the usual layer, each write, sync
// and truncate asked first.
namespace {

sqlite3_vfs* g_usual = nullptr;
sqlite3_vfs g_layer;
sqlite3_io_methods g_methods;

// SQLite gives the layer one block of szOsFile bytes per open file. This struct comes first, so
// SQLite's sqlite3_file pointer is this struct's address, and the usual layer's own file object
// follows it.
struct TFile {
    sqlite3_file base;
    sqlite3_file* usual; // right after this struct, in the same allocation
    // The path is kept for Allow's log, cut to 511 bytes plus the terminator.
    char name[512];
};

sqlite3_file* usualOf(sqlite3_file* file) {
    return reinterpret_cast<TFile*>(file)->usual;
}

// A full disk shows as SQLITE_FULL whatever the call; an I/O failure keeps the call's own extended
// error code.
int refused(int ioError) {
    QMutexLocker lock(&state().mutex);
    return state().failure == Failure::DiskFull ? SQLITE_FULL : ioError;
}

int fileClose(sqlite3_file* file) {
    return usualOf(file)->pMethods->xClose(usualOf(file));
}
int fileRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    return usualOf(file)->pMethods->xRead(usualOf(file), buffer, amount, offset);
}
int fileWrite(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
    // When the call is refused, the usual layer is never called, so nothing of this write reaches
    // the disk.
    if (!Allow(Call::Write, QString::fromUtf8(reinterpret_cast<TFile*>(file)->name)))
        return refused(SQLITE_IOERR_WRITE);
    return usualOf(file)->pMethods->xWrite(usualOf(file), buffer, amount, offset);
}
int fileTruncate(sqlite3_file* file, sqlite3_int64 size) {
    if (!Allow(Call::Truncate, QString::fromUtf8(reinterpret_cast<TFile*>(file)->name)))
        return refused(SQLITE_IOERR_TRUNCATE);
    return usualOf(file)->pMethods->xTruncate(usualOf(file), size);
}
int fileSync(sqlite3_file* file, int flags) {
    if (!Allow(Call::Sync, QString::fromUtf8(reinterpret_cast<TFile*>(file)->name)))
        return refused(SQLITE_IOERR_FSYNC);
    return usualOf(file)->pMethods->xSync(usualOf(file), flags);
}
int fileSize(sqlite3_file* file, sqlite3_int64* size) {
    return usualOf(file)->pMethods->xFileSize(usualOf(file), size);
}
int fileLock(sqlite3_file* file, int level) {
    return usualOf(file)->pMethods->xLock(usualOf(file), level);
}
int fileUnlock(sqlite3_file* file, int level) {
    return usualOf(file)->pMethods->xUnlock(usualOf(file), level);
}
int fileCheckReserved(sqlite3_file* file, int* out) {
    return usualOf(file)->pMethods->xCheckReservedLock(usualOf(file), out);
}
int fileControl(sqlite3_file* file, int op, void* arg) {
    return usualOf(file)->pMethods->xFileControl(usualOf(file), op, arg);
}
int fileSectorSize(sqlite3_file* file) {
    return usualOf(file)->pMethods->xSectorSize(usualOf(file));
}
int fileDevice(sqlite3_file* file) {
    return usualOf(file)->pMethods->xDeviceCharacteristics(usualOf(file));
}
int fileShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out) {
    return usualOf(file)->pMethods->xShmMap(usualOf(file), region, size, extend, out);
}
int fileShmLock(sqlite3_file* file, int offset, int n, int flags) {
    return usualOf(file)->pMethods->xShmLock(usualOf(file), offset, n, flags);
}
void fileShmBarrier(sqlite3_file* file) {
    usualOf(file)->pMethods->xShmBarrier(usualOf(file));
}
int fileShmUnmap(sqlite3_file* file, int deleteFlag) {
    return usualOf(file)->pMethods->xShmUnmap(usualOf(file), deleteFlag);
}
int fileFetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
    return usualOf(file)->pMethods->xFetch(usualOf(file), offset, amount, out);
}
int fileUnfetch(sqlite3_file* file, sqlite3_int64 offset, void* page) {
    return usualOf(file)->pMethods->xUnfetch(usualOf(file), offset, page);
}

// Runs for each file SQLite opens while this layer is the default, inside the block sized by
// szOsFile.
int layerOpen(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    auto* f = reinterpret_cast<TFile*>(file);
    f->usual = reinterpret_cast<sqlite3_file*>(f + 1);
    // A temporary file can come with no name; it is logged with empty text.
    std::strncpy(f->name, name ? name : "", sizeof f->name - 1);
    f->name[sizeof f->name - 1] = 0;
    const int rc = g_usual->xOpen(g_usual, name, f->usual, flags, outFlags);
    // The wrapping methods are set only when the usual open set its own, so the file is closed
    // through this layer exactly when the usual layer left something to close.
    f->base.pMethods = f->usual->pMethods ? &g_methods : nullptr;
    return rc;
}

} // namespace

void InstallSqliteLayer() {
    // A second call returns at once, so the layer is installed only once per process.
    if (g_usual)
        return;
    // The default layer can be looked up only after initialisation.
    sqlite3_initialize();
    g_usual = sqlite3_vfs_find(nullptr);
    // The layer starts as a copy of the default, so deleting, access checks, time and randomness
    // stay the usual layer's; only the name, the file size and the open change.
    g_layer = *g_usual;
    g_layer.zName = "luckydraw-faults";
    // Room for both objects, laid out as in TFile.
    g_layer.szOsFile = static_cast<int>(sizeof(TFile)) + g_usual->szOsFile;
    g_layer.xOpen = layerOpen;
    // The usual layer's methods as they are, for the calls that are not asked.
    g_methods = sqlite3_io_methods{};
    // Version 3 makes SQLite use the shared-memory and fetch methods, which are forwarded as well.
    g_methods.iVersion = 3;
    g_methods.xClose = fileClose;
    g_methods.xRead = fileRead;
    g_methods.xWrite = fileWrite;
    g_methods.xTruncate = fileTruncate;
    g_methods.xSync = fileSync;
    g_methods.xFileSize = fileSize;
    g_methods.xLock = fileLock;
    g_methods.xUnlock = fileUnlock;
    g_methods.xCheckReservedLock = fileCheckReserved;
    g_methods.xFileControl = fileControl;
    g_methods.xSectorSize = fileSectorSize;
    g_methods.xDeviceCharacteristics = fileDevice;
    g_methods.xShmMap = fileShmMap;
    g_methods.xShmLock = fileShmLock;
    g_methods.xShmBarrier = fileShmBarrier;
    g_methods.xShmUnmap = fileShmUnmap;
    g_methods.xFetch = fileFetch;
    g_methods.xUnfetch = fileUnfetch;
    // The 1 makes this layer the default, so every later open that names no layer goes through it.
    sqlite3_vfs_register(&g_layer, 1);
}

} // namespace IoFaults
