#pragma once

#include "SqliteTable3.h"

#include <QString>
#include <QStringList>
#include <memory>

// The database key, a build setting (LUCKYDRAW_DB_KEY). Never logged or shown.
QByteArray DatabaseKey();

// Statement lines joined with CR LF after each line, the last one included.
QString JoinSqlLines(const QStringList& lines);
// A text value as an SQL literal: in single quotes, inner single quotes doubled.
QString QuotedStr(const QString& value);

// Runs a query on the database file (relative to the program's folder); the caller owns the rows.
// Errors reach the caller.
std::unique_ptr<TSQLiteTable> RunQuery(const QString& sql, const QString& databasePath);

// The statements of one action on one connection inside a transaction, so a bulk action does not
// pay one synced commit per item. A failed statement throws ESQLiteException and shows nothing;
// what ran since the last Commit is rolled back when the batch ends without a Commit, so each
// commit is stored all or nothing. Commit makes what ran durable and starts a new transaction.
class TStatementBatch {
public:
    explicit TStatementBatch(const QString& databasePath);
    ~TStatementBatch();
    TStatementBatch(const TStatementBatch&) = delete;
    TStatementBatch& operator=(const TStatementBatch&) = delete;

    void Run(const QString& sql);
    void Commit();
    TSQLiteDatabase& database() { return *m_db; }

private:
    std::unique_ptr<TSQLiteDatabase> m_db;
    bool m_inTransaction = false;
};

// "column = operand", true when the two are equal after folding A-Z to lower case; the index on
// Title serves it.
QString EqualsIgnoringCase(const QString& column, const QString& operand);
// The query RowExists runs: one row per match.
QString RowExistsSql(const QString& table, const QString& column, const QString& value, bool caseInsensitive);
bool RowExists(const QString& table, const QString& column, const QString& value, bool caseInsensitive);
qint64 MaxFieldValue(const QString& table, const QString& column, const QString& databasePath);
qint64 NextFieldValue(const QString& table, const QString& column, const QString& databasePath);
