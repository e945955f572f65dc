#pragma once

#include "TextConvert.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

struct sqlite3;

// How long a new connection waits for another one's lock before a statement fails as busy:
// 5 seconds. Setting it gives the previous value.
int BusyTimeoutMs();
int SetBusyTimeoutMs(int milliseconds);
// Called now and then while a connection waits for another program's lock: the windows use it to
// repaint, so the stage does not freeze meanwhile.
void SetDatabaseWaitHook(std::function<void()> hook);

// Every failure of the database classes.
class ESQLiteException : public EAppError {
public:
    using EAppError::EAppError;
    // A disk that refused the write: the message is the engine's text followed by the advice.
    ESQLiteException(const QString& technical, const QString& advice)
        : EAppError(technical + QStringLiteral("\r\r") + advice), m_advice(advice), m_technical(technical) {}
    QString className() const override { return QStringLiteral("ESQLiteException"); }
    // What failed and what to do, in the operator's words; empty unless the disk refused the write.
    const QString& advice() const { return m_advice; }
    // The message without the advice.
    const QString& technical() const { return m_advice.isEmpty() ? message() : m_technical; }

private:
    QString m_advice;
    QString m_technical;
};

// Another program held the file's lock for longer than the busy time-out: the file itself may be
// fine.
class EDatabaseBusy : public ESQLiteException {
public:
    using ESQLiteException::ESQLiteException;
};

// A database file the program will not use in this run (it failed the check at start-up): every
// later connection to it reads as before but is opened for reading only, and a change fails with
// the reason, so nothing is ever written into it. RefusedDatabaseReason is empty for a file that
// is not refused.
void RefuseDatabaseFile(const QString& fileName, const QString& reason);
QString RefusedDatabaseReason(const QString& fileName);

// Confirms that the linked engine is there and supports keyed files. The engine is linked at
// build time, so the path is kept only for its meaning. Always true once the engine answered.
bool LoadSqliteLibrary(const QString& relativePath);
// The English text of an engine result code.
QString SqliteErrorText(int code);

// All rows of one query, read into memory at once; stays valid after its connection closed.
class TSQLiteTable {
public:
    enum class Kind { Integer, Real, Text, Blob, Date };
    using Value = std::variant<std::monostate, qint64, double, QString, QByteArray>;

    int RowCount() const { return m_rowCount; }
    int ColumnCount() const { return static_cast<int>(m_names.size()); }
    bool AtEnd() const { return m_cursor >= RowCount(); }
    void Advance() {
        if (!AtEnd())
            ++m_cursor;
    }
    QString FieldValByNameAsString(const QString& name) const;
    // The position of a named column (names match without ASCII case), or -1; and the current
    // row's value there as text, for loops over many rows.
    int FieldIndex(const QString& name) const;
    QString FieldAsString(int column) const;
    qint64 IntegerAt(int column) const;
    const QStringList& ColumnNames() const { return m_names; }

private:
    friend class TSQLiteDatabase;
    QString render(int column, const Value& v) const;

    QStringList m_names; // upper-cased
    std::vector<Kind> m_kinds;
    const Value& value(int column) const {
        return m_values[static_cast<size_t>(m_cursor) * m_names.size() + column];
    }

    std::vector<Value> m_values; // row after row
    int m_rowCount = 0;
    int m_cursor = 0;
};

// One open, keyed database file. Every operation creates one and destroys it right after.
class TSQLiteDatabase {
public:
    TSQLiteDatabase(const QString& fileName, const QByteArray& key);
    ~TSQLiteDatabase();
    TSQLiteDatabase(const TSQLiteDatabase&) = delete;
    TSQLiteDatabase& operator=(const TSQLiteDatabase&) = delete;

    // Runs the first statement of the text; it must return no rows.
    void RunSql(const QString& sql);
    // Runs the first statement of the text and returns all its rows.
    std::unique_ptr<TSQLiteTable> FetchTable(const QString& sql);
    // Runs the first statement of the text and hands each row's first column, as an integer, and
    // second, as text, to each: for long results that need not stand in memory twice.
    void EachIdAndText(const QString& sql, const std::function<void(qint64, QString&&)>& each);
    // For a connection that is closed right after its query: the file lock is taken once and
    // held until the close, not taken again for each statement (under Wine every lock is a round
    // trip to the server).
    void HoldLocksUntilClose();
    // The file's first bytes as they are on disk, read without a lock. Every commit in rollback
    // journal mode rewrites the first page (its change counter), so they tell a commit by any
    // connection; SQLCipher encrypts the page anew each time.
    QByteArray FileStart(int bytes) const;

private:
    friend class TSQLiteStatement;
    [[noreturn]] void fail(const QString& base, const QString& sql) const;
    // The first statement of the text, prepared; the failures of RunSql's prepare step.
    struct sqlite3_stmt* prepare(const QString& sql) const;
    // One step of a query: true with a row, false at the end; a failure throws.
    bool nextRow(struct sqlite3_stmt* statement, const QString& sql) const;
    void applyKey(const QString& fileName, const QByteArray& key);
    int openFlags() const;

    sqlite3* m_db = nullptr;
    QString m_refused; // why the file is opened for reading only; empty for a file in use
};

// One statement prepared once and run many times with a bound text, for bulk runs where
// preparing a new text for every item would cost more than the work itself. Failures are the
// composed errors of RunSql.
class TSQLiteStatement {
public:
    TSQLiteStatement(TSQLiteDatabase& db, const QString& sql);
    ~TSQLiteStatement();
    TSQLiteStatement(const TSQLiteStatement&) = delete;
    TSQLiteStatement& operator=(const TSQLiteStatement&) = delete;

    using Parameter = std::variant<qint64, QString>;
    // Runs with the text bound to its one parameter; true when it yields a row.
    bool Run(const QString& value);
    // Runs with the values bound to its parameters in order; true when it yields a row.
    bool RunWith(std::initializer_list<Parameter> values);
    // Runs with the values bound; the first column of the first row, none without a row.
    std::optional<qint64> IntegerWith(std::initializer_list<Parameter> values);
    // Rows the last run changed.
    int Changes() const;

private:
    bool step(std::initializer_list<Parameter> values, qint64* first);

    TSQLiteDatabase& m_db;
    QString m_sql;
    struct sqlite3_stmt* m_statement = nullptr;
};

// Creates a new keyed database file holding the given statements, written under a temporary name
// and moved into place only when complete. Throws ESQLiteException on failure.
void CreateKeyedDatabase(const QString& fileName, const QByteArray& key, const QStringList& statements);
