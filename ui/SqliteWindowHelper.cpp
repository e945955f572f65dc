/*
 * Runs SQL against a database file and shows any ESQLiteException message in a plain box instead
 * of throwing it. Up and down moves swap a row's ordering value with its neighbour's using two
 * separate statements. A batch of statements goes through TStatementBatch and is committed only
 * after every statement has run.
 */
#include "SqliteWindowHelper.h"

#include "AppPaths.h"
#include "MessageBoxes.h"
#include "TextConvert.h"

#include <QComboBox>

bool RunStatement(const QString& sql, const QString& databasePath) {
    // The database is opened outside the try, so a failure to open it reaches the caller instead
    // of the box.
    TSQLiteDatabase db(DataFilePath(databasePath), DatabaseKey());
    try {
        db.RunSql(sql);
        return true;
    } catch (const ESQLiteException& e) {
        ShowPlainMessage(e.message());
        return false;
    }
}

bool RunStatementsAtomically(const QStringList& statements, const QString& databasePath) {
    try {
        // If a statement throws, control jumps past Commit, so nothing in the batch is committed
        // here.
        TStatementBatch batch(databasePath);
        for (const QString& sql : statements)
            batch.Run(sql);
        batch.Commit();
        return true;
    } catch (const ESQLiteException& e) {
        ShowPlainMessage(e.message());
        return false;
    }
}

namespace {
// The two statements of a move: the neighbour whose position is position + step (step "-1" or
// "+1", written into the statement) takes the row's position, then the row takes the neighbour's.
void swapWithNeighbour(const QString& table, const QString& column, const QString& id,
                       const QString& position, const QString& step) {
    // Moves always act on kDatabaseFile. Table, column, id and position are pasted into the SQL
    // text as they are.
    const QString db = QString::fromUtf16(kDatabaseFile);
    // With position "3" and step "-1", the neighbour whose column equals 3-1 becomes 3; then the
    // row with this id becomes 2. The order matters: if the row were updated first, both rows
    // would hold 2 and the neighbour's update would match both.
    RunStatement(JoinSqlLines({QStringLiteral(" update ") + table,
                               QStringLiteral(" set    ") + column + u'=' + position,
                               QStringLiteral(" where  ") + column + u'=' + position + step}),
                 db);
    RunStatement(JoinSqlLines({QStringLiteral(" update ") + table,
                               QStringLiteral(" set    ") + column + u'=' + position + step,
                               QStringLiteral(" where id =") + id}),
                 db);
}
} // namespace

void MoveRowUp(const QString& table, const QString& column, const QString& id, const QString& position) {
    // A position of 1 or less is already at the top.
    if (StrToInt(position) <= 1)
        return;
    swapWithNeighbour(table, column, id, position, QStringLiteral("-1"));
}

void MoveRowDown(const QString& table, const QString& column, const QString& id, const QString& position) {
    // A row whose position equals the column's largest value is already last.
    if (MaxFieldValue(table, column, QString::fromUtf16(kDatabaseFile)) == StrToInt(position))
        return;
    swapWithNeighbour(table, column, id, position, QStringLiteral("+1"));
}

void SelectComboItem(QComboBox* combo, const QString& text) {
    // Linear scan; a duplicate text selects the first of its items.
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemText(i) == text) {
            combo->setCurrentIndex(i);
            return;
        }
    }
}
