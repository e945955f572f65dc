/*
 * Wraps the SQLite C library with encryption. TSQLiteDatabase opens a file, installs a busy
 * handler that waits up to a process-wide limit, and applies the key: from the passphrase and the
 * file's salt it derives a raw key once per file name and caches it. Each statement goes through
 * prepare. RunSql runs it to its end, EachIdAndText streams id and text pairs, and FetchTable
 * copies the rows into a TSQLiteTable whose column kinds are fixed by the first row.
 * TSQLiteStatement keeps one prepared statement and binds fresh values for each run. Every error
 * passes through fail, which turns the engine's code into an exception, with plain messages for
 * busy, full or failing disks and for files refused by RefuseDatabaseFile, which open read-only.
 */
#include "SqliteTable3.h"

#include "FileWriting.h"
#include "IoFaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <chrono>
#include <climits>
#include <functional>
#include <openssl/evp.h>
#include <sqlite3.h>
#include <thread>

namespace {

// checkEngine fills this once per process: whether the engine answers cipher_version, and its
// default key-derivation iteration count; 64000 stays only when the engine reports none.
struct EngineInfo {
    bool checked = false;
    bool keySupported = false;
    int kdfIterations = 64000;
};

// The wait limit for a locked file, 5000 ms until SetBusyTimeoutMs changes it; onBusy and the busy
// message in fail both read it.
int& busyTimeout() {
    static int milliseconds = 5000;
    return milliseconds;
}

std::function<void()>& waitHook() {
    static std::function<void()> hook;
    return hook;
}

// While another program holds the file, wait in short steps and let the windows repaint.
int onBusy(void*, int attempt) {
    constexpr int step = 20;
    // attempt starts at 0 and grows by one per call, so with 5000 ms the handler sleeps 250 times
    // for 20 ms before it returns 0, and the engine then reports SQLITE_BUSY.
    if (attempt * step >= busyTimeout())
        return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(step));
    // The windows repaint on their own thread only; a reading thread just waits.
    const QCoreApplication* app = QCoreApplication::instance();
    if (waitHook() && app && QThread::currentThread() == app->thread())
        waitHook()();
    // A nonzero result asks the engine to try the lock again.
    return 1;
}

EngineInfo& engine() {
    static EngineInfo info;
    return info;
}

struct StatementCloser {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using StatementPtr = std::unique_ptr<sqlite3_stmt, StatementCloser>;

struct HandleCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using HandlePtr = std::unique_ptr<sqlite3, HandleCloser>;

// One scalar from a statement on a handle, or an empty text.
QByteArray scalar(sqlite3* db, const char* sql) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK)
        return {};
    StatementPtr stmt(raw);
    if (sqlite3_step(stmt.get()) != SQLITE_ROW)
        return {};
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
    return text ? QByteArray(text) : QByteArray();
}

void checkEngine() {
    EngineInfo& info = engine();
    if (info.checked)
        return;
    // It is marked before the open, so a failed check is never retried and keySupported stays
    // false, which makes every TSQLiteDatabase constructor throw.
    info.checked = true;
    sqlite3* raw = nullptr;
    if (sqlite3_open(":memory:", &raw) != SQLITE_OK) {
        sqlite3_close(raw);
        return;
    }
    HandlePtr db(raw);
    info.keySupported = !scalar(db.get(), "PRAGMA cipher_version").isEmpty();
    bool ok = false;
    // toInt fails on empty text, which keeps the default count.
    const int iterations = scalar(db.get(), "PRAGMA cipher_default_kdf_iter").toInt(&ok);
    if (ok && iterations > 0)
        info.kdfIterations = iterations;
}

// The key of a file is derived from the passphrase and the salt in its first 16 bytes. Deriving
// costs tens of milliseconds, so it is done once per file and process and the raw key is kept.
struct CachedKey {
    QByteArray salt;
    QByteArray passphrase;
    QByteArray keyText; // what sqlite3_key gets: the raw-key form, or the passphrase itself
};

// Keyed by the file name as passed to TSQLiteDatabase; the stored salt and passphrase let a
// changed file or key force a new derivation.
QHash<QString, CachedKey>& keyCache() {
    static QHash<QString, CachedKey> cache;
    return cache;
}

// Keyed by the cleaned absolute path, so two spellings of one file find the same reason.
QHash<QString, QString>& refusedFiles() {
    static QHash<QString, QString> refused;
    return refused;
}

QString fileKey(const QString& fileName) {
    return QDir::cleanPath(QFileInfo(fileName).absoluteFilePath());
}

// The first bytes of the file, read through the connection's own handle, with no lock and no
// second open: under Wine both cost round trips to the server. Empty for a new, empty file.
QByteArray fileStart(sqlite3* db, int bytes) {
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods)
        return {};
    QByteArray start(bytes, Qt::Uninitialized);
    // When the file is shorter than bytes, xRead reports a short read instead of SQLITE_OK, so a
    // new or empty file gives an empty array.
    if (file->pMethods->xRead(file, start.data(), bytes, 0) != SQLITE_OK)
        return {};
    return start;
}

QByteArray rawKeyText(const QByteArray& passphrase, const QByteArray& salt) {
    unsigned char derived[32];
    // PBKDF2 with HMAC-SHA1 and the engine's iteration count gives 32 bytes; on failure the empty
    // result leaves the passphrase in use.
    if (PKCS5_PBKDF2_HMAC(passphrase.constData(), static_cast<int>(passphrase.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()),
                          static_cast<int>(salt.size()), engine().kdfIterations, EVP_sha1(), sizeof derived,
                          derived) != 1)
        return {};
    // The bytes are written as x'…' with 64 hex digits, a form the engine takes as a finished key
    // without deriving it again.
    return "x'" + QByteArray(reinterpret_cast<const char*>(derived), sizeof derived).toHex() + "'";
}

int keyHandle(sqlite3* db, const QByteArray& key) {
    return sqlite3_key(db, key.constData(), static_cast<int>(key.size()));
}

int probe(sqlite3* db) {
    // A wrong key shows up at this first read of the schema, as SQLITE_NOTADB.
    return sqlite3_exec(db, "select count(*) from sqlite_master", nullptr, nullptr, nullptr);
}

TSQLiteTable::Kind kindOfDeclaredType(const QString& declared) {
    // Only whole type names match after upper-casing: "integer" gives Integer, but "INT" or
    // "VARCHAR(20)" fall to Text.
    const QString t = declared.toUpper();
    if (t == u"INTEGER" || t == u"BOOLEAN")
        return TSQLiteTable::Kind::Integer;
    if (t == u"NUMERIC" || t == u"FLOAT" || t == u"DOUBLE" || t == u"REAL")
        return TSQLiteTable::Kind::Real;
    if (t == u"BLOB")
        return TSQLiteTable::Kind::Blob;
    if (t == u"DATE" || t == u"DATETIME")
        return TSQLiteTable::Kind::Date;
    return TSQLiteTable::Kind::Text;
}

// Used when a column has no declared type, such as max(ID): the first row's value sets the kind,
// and a NULL gives Text.
TSQLiteTable::Kind kindOfValue(int type) {
    switch (type) {
    case SQLITE_INTEGER:
        return TSQLiteTable::Kind::Integer;
    case SQLITE_FLOAT:
        return TSQLiteTable::Kind::Real;
    case SQLITE_BLOB:
        return TSQLiteTable::Kind::Blob;
    default:
        return TSQLiteTable::Kind::Text;
    }
}

// Column names match without regard to the case of ASCII letters only.
QString asciiUpper(QString text) {
    // Unlike QString::toUpper, this leaves every letter outside a-z as it is; "é" stays "é".
    for (QChar& ch : text)
        if (ch >= u'a' && ch <= u'z')
            ch = QChar(ch.unicode() - 32);
    return text;
}

QString fromUtf16(const void* data, int bytes) {
    // The length comes from sqlite3_column_bytes16 and so counts bytes, two per UTF-16 unit; a
    // null pointer, from a NULL value, gives an empty text.
    return data ? QString(reinterpret_cast<const QChar*>(data), bytes / 2) : QString();
}

// Fifteen significant digits, exponent as E with no plus sign: 2.5, 1E20, 1.5E-7.
QString floatToText(double v) {
    // 'g' with 15 digits drops trailing zeros: 2.50 gives "2.5", 1e20 gives "1e+20" and 1.5e-7
    // gives "1.5e-07" before the replacements.
    QString s = QString::number(v, 'g', 15);
    s.replace(QLatin1String("e+"), QLatin1String("E"));
    s.replace(QLatin1Char('e'), QLatin1Char('E'));
    const qsizetype e = s.indexOf(QLatin1Char('E'));
    // "1.5E-07" skips the minus, loses its 0 and becomes "1.5E-7"; the loop stops one character
    // short of the end, so at least one exponent digit remains.
    if (e >= 0) {
        qsizetype digits = e + 1;
        if (digits < s.size() && s[digits] == QLatin1Char('-'))
            ++digits;
        while (digits < s.size() - 1 && s[digits] == QLatin1Char('0'))
            s.remove(digits, 1);
    }
    return s;
}

} // namespace

int BusyTimeoutMs() {
    return busyTimeout();
}

int SetBusyTimeoutMs(int milliseconds) {
    // It returns the previous limit, so a caller can put it back afterwards.
    return std::exchange(busyTimeout(), milliseconds);
}

void SetDatabaseWaitHook(std::function<void()> hook) {
    waitHook() = std::move(hook);
}

bool LoadSqliteLibrary(const QString& relativePath) {
    // The engine is linked in, so the path goes unused and the call only runs the one-time engine
    // check.
    Q_UNUSED(relativePath);
    checkEngine();
    return sqlite3_libversion() != nullptr;
}

QString SqliteErrorText(int code) {
    // Primary codes 0 to 26, 100 and 101 have fixed texts; every other value, extended codes
    // included, falls to the numbered default.
    switch (code) {
    case 0:
        return QStringLiteral("Successful result");
    case 1:
        return QStringLiteral("SQL error or missing database");
    case 2:
        return QStringLiteral("An internal logic error in SQLite");
    case 3:
        return QStringLiteral("Access permission denied");
    case 4:
        return QStringLiteral("Callback routine requested an abort");
    case 5:
        return QStringLiteral("The database file is locked");
    case 6:
        return QStringLiteral("A table in the database is locked");
    case 7:
        return QStringLiteral("A malloc() failed");
    case 8:
        return QStringLiteral("Attempt to write a readonly database");
    case 9:
        return QStringLiteral("Operation terminated by sqlite3_interrupt()");
    case 10:
        return QStringLiteral("Some kind of disk I/O error occurred");
    case 11:
        return QStringLiteral("The database disk image is malformed");
    case 12:
        return QStringLiteral("(Internal Only) Table or record not found");
    case 13:
        return QStringLiteral("Insertion failed because database is full");
    case 14:
        return QStringLiteral("Unable to open the database file");
    case 15:
        return QStringLiteral("Database lock protocol error");
    case 16:
        return QStringLiteral("Database is empty");
    case 17:
        return QStringLiteral("The database schema changed");
    case 18:
        return QStringLiteral("Too much data for one row of a table");
    case 19:
        return QStringLiteral("Abort due to contraint violation");
    case 20:
        return QStringLiteral("Data type mismatch");
    case 21:
        return QStringLiteral("Library used incorrectly");
    case 22:
        return QStringLiteral("Uses OS features not supported on host");
    case 23:
        return QStringLiteral("Authorization denied");
    case 24:
        return QStringLiteral("Auxiliary database format error");
    case 25:
        return QStringLiteral("2nd parameter to sqlite3_bind out of range");
    case 26:
        return QStringLiteral("File opened that is not a database file");
    case 100:
        return QStringLiteral("sqlite3_step() has another row ready");
    case 101:
        return QStringLiteral("sqlite3_step() has finished executing");
    default:
        return QStringLiteral("Unknown SQLite Error Code \"%1\"").arg(code);
    }
}

// ---------------------------------------------------------------------------------------------

QString TSQLiteTable::render(int column, const Value& v) const {
    const Kind kind = m_kinds[column];
    // A Date column renders as empty text whatever it holds.
    if (kind == Kind::Date)
        return {};
    // NULL reads as "0" in a numeric column and as empty text in any other.
    if (std::holds_alternative<std::monostate>(v))
        return kind == Kind::Integer || kind == Kind::Real ? QStringLiteral("0") : QString();
    if (const auto* i = std::get_if<qint64>(&v))
        return QString::number(*i);
    if (const auto* d = std::get_if<double>(&v))
        return floatToText(*d);
    if (const auto* s = std::get_if<QString>(&v))
        return *s;
    // Only a blob is left at this point; its bytes are read as UTF-8.
    return QString::fromUtf8(std::get<QByteArray>(v));
}

QString TSQLiteTable::FieldValByNameAsString(const QString& name) const {
    // This is checked before the name, so on an empty result every field name gives the
    // empty-dataset message.
    if (m_rowCount == 0)
        throw ESQLiteException(QStringLiteral("Field ") + name + QStringLiteral(" Not found. Empty dataset"));
    // FetchTable upper-cased the stored names, so "name" finds a column called NAME.
    const qsizetype column = m_names.indexOf(asciiUpper(name));
    if (column < 0)
        throw ESQLiteException(QStringLiteral("Field not found in dataset: ") + name);
    if (AtEnd())
        throw ESQLiteException(QStringLiteral("Table is at End of File"));
    return render(static_cast<int>(column), value(static_cast<int>(column)));
}

int TSQLiteTable::FieldIndex(const QString& name) const {
    // It gives -1 when no column has the name, which includes every name on an empty result.
    return static_cast<int>(m_names.indexOf(asciiUpper(name)));
}

QString TSQLiteTable::FieldAsString(int column) const {
    if (AtEnd())
        throw ESQLiteException(QStringLiteral("Table is at End of File"));
    if (column < 0 || column >= m_names.size())
        throw ESQLiteException(QStringLiteral("Field not found in dataset: %1").arg(column));
    return render(column, value(column));
}

qint64 TSQLiteTable::IntegerAt(int column) const {
    if (AtEnd())
        throw ESQLiteException(QStringLiteral("Table is at End of File"));
    if (column < 0 || column >= m_names.size())
        throw ESQLiteException(QStringLiteral("Field not found in dataset: %1").arg(column));
    const Value& v = value(column);
    if (const auto* i = std::get_if<qint64>(&v))
        return *i;
    // A double is cut toward zero: 2.9 gives 2 and -2.9 gives -2.
    if (const auto* d = std::get_if<double>(&v))
        return static_cast<qint64>(*d);
    // Text that is not a whole number, such as "12a", gives 0, and so do NULL and blobs.
    if (const auto* s = std::get_if<QString>(&v))
        return s->toLongLong();
    return 0;
}

// ---------------------------------------------------------------------------------------------

void RefuseDatabaseFile(const QString& fileName, const QString& reason) {
    // Later opens of the file get read-only flags and report this reason when a change is refused.
    refusedFiles().insert(fileKey(fileName), reason);
}

QString RefusedDatabaseReason(const QString& fileName) {
    // The empty check skips building the path in the usual case, where no file is refused.
    return refusedFiles().isEmpty() ? QString() : refusedFiles().value(fileKey(fileName));
}

TSQLiteDatabase::TSQLiteDatabase(const QString& fileName, const QByteArray& key)
    : m_refused(RefusedDatabaseReason(fileName)) {
    checkEngine();
    const QByteArray path = fileName.toUtf8();
    if (sqlite3_open_v2(path.constData(), &m_db, openFlags(), nullptr) != SQLITE_OK) {
        // On most failures the engine still returns a handle that holds the message, and that
        // handle must be closed.
        if (!m_db)
            throw ESQLiteException(
                QStringLiteral("Failed to open database \"%1\" : unknown error").arg(fileName));
        const QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_close(m_db);
        m_db = nullptr;
        throw ESQLiteException(QStringLiteral("Failed to open database \"%1\" : %2").arg(fileName, message));
    }
    // Another reader (a backup, the SQLCipher shell) holds a lock only briefly: wait for it.
    sqlite3_busy_handler(m_db, &onBusy, nullptr);
    // A throwing constructor runs no destructor, so every failure from here closes the handle
    // itself before the exception goes on.
    try {
        if (!engine().keySupported)
            throw ESQLiteException(
                QStringLiteral("Loaded SQLite library does not support database encryption"));
        applyKey(fileName, key);
    } catch (...) {
        sqlite3_close(m_db);
        m_db = nullptr;
        throw;
    }
}

TSQLiteDatabase::~TSQLiteDatabase() {
    if (m_db)
        sqlite3_close(m_db);
}

void TSQLiteDatabase::applyKey(const QString& fileName, const QByteArray& key) {
    // An encrypted file's first 16 bytes are its salt; a new or empty file has none and is keyed
    // with the passphrase directly, with no check and no cache entry.
    const QByteArray salt = fileStart(m_db, 16);
    QByteArray keyText = key;
    bool verify = false;
    if (!salt.isEmpty()) {
        const auto cached = keyCache().constFind(fileName);
        // A hit needs the same salt and passphrase, so a replaced file or a changed key derives
        // again; a hit is used without a probe.
        if (cached != keyCache().constEnd() && cached->salt == salt && cached->passphrase == key) {
            keyText = cached->keyText;
        } else {
            const QByteArray raw = rawKeyText(key, salt);
            if (!raw.isEmpty()) {
                keyText = raw;
                verify = true;
            }
        }
    }
    if (keyHandle(m_db, keyText) != SQLITE_OK)
        fail(QStringLiteral("Cannot encrypt database"), QString());
    if (!verify)
        return;
    // A freshly derived key is checked once, and on success it is cached for later opens of the
    // same name.
    const int rc = probe(m_db);
    if (rc == SQLITE_OK) {
        keyCache().insert(fileName, CachedKey{salt, key, keyText});
        return;
    }
    // Any other failure, such as a busy file, keeps the raw key uncached; the statements run later
    // report their own errors.
    if (rc != SQLITE_NOTADB)
        return;
    // The raw key did not open it: the file may use other key settings. Open with the passphrase.
    sqlite3_close(m_db);
    m_db = nullptr;
    // If this open fails, the constructor's catch closes any handle the engine returned.
    if (sqlite3_open_v2(fileName.toUtf8().constData(), &m_db, openFlags(), nullptr) != SQLITE_OK)
        throw ESQLiteException(
            QStringLiteral("Failed to open database \"%1\" : %2")
                .arg(fileName, m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString()));
    sqlite3_busy_handler(m_db, &onBusy, nullptr);
    if (keyHandle(m_db, key) != SQLITE_OK)
        fail(QStringLiteral("Cannot encrypt database"), QString());
    // The passphrase itself is cached as the key text, so later opens of this name skip both the
    // derivation and the failed raw attempt.
    if (probe(m_db) == SQLITE_OK)
        keyCache().insert(fileName, CachedKey{salt, key, key});
}

int TSQLiteDatabase::openFlags() const {
    // A file the program will not use is read as before, but the engine itself keeps it unchanged.
    return m_refused.isEmpty() ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY;
}

QByteArray TSQLiteDatabase::FileStart(int bytes) const {
    // It reads the same way as the salt: empty when the file is shorter than bytes.
    return fileStart(m_db, bytes);
}

void TSQLiteDatabase::HoldLocksUntilClose() {
    // In exclusive mode each lock, once taken, stays held until the connection closes instead of
    // being released after each statement.
    if (sqlite3_exec(m_db, "pragma locking_mode = exclusive", nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(QStringLiteral("Error executing SQL"), QStringLiteral("pragma locking_mode = exclusive"));
}

void TSQLiteDatabase::fail(const QString& base, const QString& sql) const {
    // Every path below throws, so code after a call to fail does not run.
    const int code = m_db ? sqlite3_errcode(m_db) : 0;
    // A refused file is opened read-only, so its write error is reported as the refusal reason.
    if (code == SQLITE_READONLY && !m_refused.isEmpty())
        throw ESQLiteException(m_refused); // a change to a file the program does not use: why not
    if (code == 0)
        throw ESQLiteException(base);
    // Busy or locked after onBusy gave up: this throws its own exception type, and the default
    // 5000 ms appears in the message as 5 seconds.
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
        throw EDatabaseBusy(
            QStringLiteral("数据文件 Data.dll 正忙：另一个程序正打开着它（例如 SQLCipher 命令行、"
                           "备份或同步软件），等了 %1 秒仍没有放开。\n"
                           "请关闭那个程序，再试一次。")
                .arg(busyTimeout() / 1000.0));
    const QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
    // The technical text joins base, the code, its fixed meaning, the SQL and the engine's message
    // with CR separators; the disk cases below add an operator message beside it.
    const QString technical = base + QStringLiteral(".\rError [%1]: %2.\r\"%3\": %4")
                                         .arg(QString::number(code), SqliteErrorText(code), sql, message);
    // A disk that refused the write: what failed and what to do, in the operator's words. A full
    // disk is also known by the engine's words for it, as a layer over the file or a trigger says it.
    if ((code & 0xFF) == SQLITE_FULL || message == QLatin1String(sqlite3_errstr(SQLITE_FULL)))
        throw ESQLiteException(technical,
                               QStringLiteral("磁盘已满，这次的修改没有保存。请腾出磁盘空间后再试一次。"));
    // The mask reduces extended codes such as SQLITE_IOERR_WRITE to their primary code, so every
    // disk I/O error gets this message.
    if ((code & 0xFF) == SQLITE_IOERR)
        throw ESQLiteException(technical,
                               QStringLiteral("写入磁盘时出错，这次的修改没有保存。请检查磁盘后再试一次。"));
    throw ESQLiteException(technical);
}

sqlite3_stmt* TSQLiteDatabase::prepare(const QString& sql) const {
    sqlite3_stmt* statement = nullptr;
    // The byte length, so that the whole text is compiled even where it holds a NUL.
    const auto bytes = static_cast<int>(std::min<qsizetype>(sql.size() * 2, INT_MAX - 1));
    // Only the first statement is compiled; with no tail pointer, any text after its semicolon
    // never runs.
    if (sqlite3_prepare16_v2(m_db, sql.utf16(), bytes, &statement, nullptr) != SQLITE_OK) {
        // A failed prepare may leave a null statement, which finalize accepts.
        sqlite3_finalize(statement);
        fail(QStringLiteral("Error executing SQL"), sql);
    }
    if (!statement) // an empty or blank text
        fail(QStringLiteral("Could not prepare SQL statement"), sql);
    return statement;
}

void TSQLiteDatabase::RunSql(const QString& sql) {
    StatementPtr stmt(prepare(sql));
    // Any result but SQLITE_DONE counts as a failure, including a statement that returns a row.
    if (sqlite3_step(stmt.get()) != SQLITE_DONE) {
        sqlite3_reset(stmt.get());
        fail(QStringLiteral("Error executing SQL statement"), sql);
    }
}

bool TSQLiteDatabase::nextRow(sqlite3_stmt* statement, const QString& sql) const {
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_DONE)
        return false;
    // The busy handler has already waited by this point, so this throws directly with a fixed text
    // instead of going through fail.
    if (rc == SQLITE_BUSY)
        throw EDatabaseBusy(QStringLiteral("Could not prepare SQL statement"));
    if (rc != SQLITE_ROW)
        fail(QStringLiteral("Could not retrieve data"), sql);
    return true;
}

void TSQLiteDatabase::EachIdAndText(const QString& sql, const std::function<void(qint64, QString&&)>& each) {
    StatementPtr stmt(prepare(sql));
    sqlite3_stmt* s = stmt.get();
    while (nextRow(s, sql)) {
        // As UTF-8, the way it is stored: one conversion, straight into the QString.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
        // A NULL text comes back as a null pointer with zero bytes, which gives an empty QString.
        each(sqlite3_column_int64(s, 0), QString::fromUtf8(text, sqlite3_column_bytes(s, 1)));
    }
}

std::unique_ptr<TSQLiteTable> TSQLiteDatabase::FetchTable(const QString& sql) {
    StatementPtr stmt(prepare(sql));
    auto table = std::make_unique<TSQLiteTable>();
    sqlite3_stmt* s = stmt.get();
    while (nextRow(s, sql)) {
        const int columns = sqlite3_column_count(s);
        // Names and kinds are taken from the first row only, so a result with no rows has neither.
        if (table->m_rowCount == 0) {
            for (int c = 0; c < columns; ++c) {
                const void* name = sqlite3_column_name16(s, c);
                table->m_names.append(
                    asciiUpper(name ? QString(reinterpret_cast<const QChar*>(name)) : QString()));
                const void* declared = sqlite3_column_decltype16(s, c);
                table->m_kinds.push_back(
                    declared ? kindOfDeclaredType(QString(reinterpret_cast<const QChar*>(declared)))
                             : kindOfValue(sqlite3_column_type(s, c)));
            }
        }
        // Values go into one flat vector, row after row, with columns entries for each row.
        std::vector<TSQLiteTable::Value>& row = table->m_values;
        for (int c = 0; c < columns; ++c) {
            if (sqlite3_column_type(s, c) == SQLITE_NULL) {
                row.emplace_back(std::monostate{});
                continue;
            }
            // The kind picks the read, not the value: text 'abc' in an INTEGER column reads as 0,
            // and a column typed Text by a first NULL reads later numbers as text.
            switch (table->m_kinds[c]) {
            case TSQLiteTable::Kind::Integer:
                row.emplace_back(static_cast<qint64>(sqlite3_column_int64(s, c)));
                break;
            case TSQLiteTable::Kind::Real:
                row.emplace_back(sqlite3_column_double(s, c));
                break;
            case TSQLiteTable::Kind::Blob: {
                const void* blob = sqlite3_column_blob(s, c);
                row.emplace_back(QByteArray(static_cast<const char*>(blob), sqlite3_column_bytes(s, c)));
                break;
            }
            case TSQLiteTable::Kind::Text:
            case TSQLiteTable::Kind::Date: {
                const void* text = sqlite3_column_text16(s, c);
                row.emplace_back(fromUtf16(text, sqlite3_column_bytes16(s, c)));
                break;
            }
            }
        }
        ++table->m_rowCount;
    }
    return table;
}

TSQLiteStatement::TSQLiteStatement(TSQLiteDatabase& db, const QString& sql)
    : m_db(db), m_sql(sql), m_statement(db.prepare(sql)) {}

TSQLiteStatement::~TSQLiteStatement() {
    sqlite3_finalize(m_statement);
}

bool TSQLiteStatement::Run(const QString& value) {
    return RunWith({value});
}

bool TSQLiteStatement::RunWith(std::initializer_list<Parameter> values) {
    return step(values, nullptr);
}

std::optional<qint64> TSQLiteStatement::IntegerWith(std::initializer_list<Parameter> values) {
    qint64 first = 0;
    if (!step(values, &first))
        return std::nullopt;
    return first;
}

bool TSQLiteStatement::step(std::initializer_list<Parameter> values, qint64* first) {
    // Reset and cleared first, so a parameter left out this time is NULL and not the value of the
    // run before.
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
    int index = 1;
    for (const Parameter& value : values) {
        if (const auto* number = std::get_if<qint64>(&value)) {
            sqlite3_bind_int64(m_statement, index++, *number);
        } else {
            const QString& text = std::get<QString>(value);
            // SQLITE_TRANSIENT makes the engine copy the text before the call returns.
            sqlite3_bind_text16(m_statement, index++, text.utf16(), static_cast<int>(text.size() * 2),
                                SQLITE_TRANSIENT);
        }
    }
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) {
        if (rc == SQLITE_ROW && first)
            *first = sqlite3_column_int64(m_statement, 0);
        // The reset after each run leaves the statement with no open read between calls.
        sqlite3_reset(m_statement);
        // True only when a row came back; IntegerWith takes that row's first column and gives
        // nullopt when there is none.
        return rc == SQLITE_ROW;
    }
    // fail always throws; the catch resets the statement, so it can run again, before the
    // exception goes on.
    const QString statement = m_sql;
    try {
        m_db.fail(QStringLiteral("Error executing SQL statement"), statement);
    } catch (...) {
        sqlite3_reset(m_statement);
        throw;
    }
}

int TSQLiteStatement::Changes() const {
    // This counts the rows changed by the latest completed statement on the whole connection, not
    // only by this statement.
    return sqlite3_changes(m_db.m_db);
}

void CreateKeyedDatabase(const QString& fileName, const QByteArray& key, const QStringList& statements) {
    // The file is built under name.new and moved into place only after its transaction committed
    // and its connection closed at the end of the block.
    const QString temporary = fileName + QStringLiteral(".new");
    // Without this, a leftover .new from an earlier attempt would be opened and added to.
    QFile::remove(temporary);
    {
        TSQLiteDatabase db(temporary, key);
        db.RunSql(QStringLiteral("begin"));
        for (const QString& statement : statements)
            db.RunSql(statement);
        db.RunSql(QStringLiteral("commit"));
    }
    // QFile::rename does not replace an existing file, so the old one is removed first.
    QFile::remove(fileName);
    QString why;
    QFile made(temporary);
    // When IoFaults::Allow refuses the rename, its reason is reported instead of the file's error.
    if (!IoFaults::Allow(IoFaults::Call::Rename, fileName, &why) || !made.rename(fileName)) {
        if (why.isEmpty())
            why = made.errorString();
        QFile::remove(temporary);
        throw ESQLiteException(QStringLiteral("Failed to open database \"%1\" : cannot write the file (%2)")
                                   .arg(fileName, FileErrorText(why)));
    }
}
