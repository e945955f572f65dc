/*
 * Helpers for SQL on the encrypted database: they build statement text and literals, run one-shot
 * queries that each open their own connection with the build's key, and keep a batch of statements
 * on one connection inside a transaction. RowExists runs the text from RowExistsSql on the main
 * database file, and NextFieldValue adds one to what MaxFieldValue reads.
 */
#include "SqliteHelper.h"

#include "AppPaths.h"
#include "BuildSettings.h"

QByteArray DatabaseKey() {
    return QByteArrayLiteral(LUCKYDRAW_DB_KEY);
}

QString JoinSqlLines(const QStringList& lines) {
    QString sql;
    for (const QString& line : lines) {
        sql += line;
        sql += QLatin1String("\r\n");
    }
    return sql;
}

QString QuotedStr(const QString& value) {
    QString quoted = value;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

std::unique_ptr<TSQLiteTable> RunQuery(const QString& sql, const QString& databasePath) {
    TSQLiteDatabase db(DataFilePath(databasePath), DatabaseKey());
    // Exclusive mode keeps every lock the query takes until db is destroyed at the end of this
    // function, after the rows are fetched.
    db.HoldLocksUntilClose();
    return db.FetchTable(sql);
}

TStatementBatch::TStatementBatch(const QString& databasePath)
    : m_db(std::make_unique<TSQLiteDatabase>(DataFilePath(databasePath), DatabaseKey())) {
    // If begin throws, no object exists and the destructor never runs; otherwise every Run until
    // the first Commit belongs to this transaction.
    m_db->RunSql(QStringLiteral("begin"));
    m_inTransaction = true;
}

TStatementBatch::~TStatementBatch() {
    // The flag is true again after a successful Commit, so a batch that ends normally still rolls
    // back what ran after its last Commit.
    if (!m_inTransaction)
        return;
    try {
        m_db->RunSql(QStringLiteral("rollback"));
    } catch (const ESQLiteException&) {
        // Closing the connection rolls back as well.
    }
}

void TStatementBatch::Run(const QString& sql) {
    m_db->RunSql(sql);
}

void TStatementBatch::Commit() {
    // If commit throws, the flag stays true and the destructor rolls back the statements since the
    // previous Commit.
    m_db->RunSql(QStringLiteral("commit"));
    m_inTransaction = false;
    m_db->RunSql(QStringLiteral("begin"));
    m_inTransaction = true;
}

QString EqualsIgnoringCase(const QString& column, const QString& operand) {
    // NOCASE folds A-Z and nothing else, as the rule for a participant's text does.
    return column + QStringLiteral(" = ") + operand + QStringLiteral(" collate nocase");
}

QString RowExistsSql(const QString& table, const QString& column, const QString& value,
                     bool caseInsensitive) {
    QString where;
    if (caseInsensitive) {
        where = QStringLiteral(" where ") + EqualsIgnoringCase(column, QuotedStr(value));
    } else {
        where = QStringLiteral(" where ") + column + QStringLiteral(" = ") + QuotedStr(value);
    }
    return JoinSqlLines({QStringLiteral(" select ") + column, QStringLiteral(" from ") + table, where});
}

bool RowExists(const QString& table, const QString& column, const QString& value, bool caseInsensitive) {
    // This always checks the main database file; with caseInsensitive, a stored 'abc' matches a
    // value of 'ABC'.
    return RunQuery(RowExistsSql(table, column, value, caseInsensitive), QString::fromUtf16(kDatabaseFile))
               ->RowCount() != 0;
}

qint64 MaxFieldValue(const QString& table, const QString& column, const QString& databasePath) {
    TSQLiteDatabase db(DataFilePath(databasePath), DatabaseKey());
    const auto rows =
        db.FetchTable(QStringLiteral("select max(") + column + QStringLiteral(")  from ") + table);
    // On an empty table the single row holds NULL, which IntegerAt reads as 0, so NextFieldValue
    // returns 1.
    return rows->IntegerAt(0);
}

qint64 NextFieldValue(const QString& table, const QString& column, const QString& databasePath) {
    return MaxFieldValue(table, column, databasePath) + 1;
}
