/*
 * Stores the draw's prizes, participants and winners in the SQLite database file, building
 * statements as text. Plain edits run one statement each through run(); changes that can touch
 * winners go through runRecorded(), which runs the statements and at most one draw-record event in
 * one transaction, after a describe step has read the rows as they were. A winner is a participant
 * whose PrizeID is neither null nor empty. Values given as text are put into statements as the
 * caller passes them, while idText() reduces an id to its integer form for the describe queries.
 */
#include "LuckyHelper.h"

#include "AppPaths.h"
#include "DrawRecord.h"
#include "MessageBoxes.h"
#include "SqliteWindowHelper.h"
#include "uVirtualTreeHelper.h"

#include <QDateTime>
#include <functional>
#include <optional>

namespace {
QString db() {
    return QString::fromUtf16(kDatabaseFile);
}
bool run(const QStringList& lines) {
    return RunStatement(JoinSqlLines(lines), db());
}

using TDescribe = std::function<std::optional<TDrawEvent>(TSQLiteDatabase&)>;

// Runs the statements and the record of what they change in one transaction; describe reads
// what is about to change. A failure changes nothing.
void storeRecorded(const QStringList& statements, const TDescribe& describe) {
    TStatementBatch batch(db());
    EnsureDrawRecord(batch.database()); // before the change, so that a new record starts from what was there
    // The describe step runs before any statement, so it sees what is about to change, e.g. the
    // winners about to be cleared.
    const auto event = describe(batch.database());
    for (const QString& sql : statements)
        batch.Run(sql);
    // The event is appended after the statements, in the same transaction.
    if (event)
        AppendDrawEvent(batch.database(), *event);
    batch.Commit();
}

// As storeRecorded; a failure is shown as RunStatement shows it.
bool runRecorded(const QStringList& statements, const TDescribe& describe) {
    // Only ESQLiteException is caught; any other exception reaches the caller.
    try {
        storeRecorded(statements, describe);
        return true;
    } catch (const ESQLiteException& e) {
        ShowPlainMessage(e.message());
        return false;
    }
}

// The winners a change touches, as an event of that kind; nothing when it touches none.
std::optional<TDrawEvent> winnersEvent(TSQLiteDatabase& database, const QString& kind, const QString& where,
                                       qint64 prizeId = 0) {
    // The condition is wrapped in parentheses, so an "or" inside it stays within the winner
    // filter.
    auto rows = database.FetchTable(
        QStringLiteral("select Title from tb_Name where PrizeID is not null and PrizeID <> '' and (") +
        where + u')');
    if (rows->RowCount() == 0)
        return std::nullopt;
    TDrawEvent event;
    event.kind = kind;
    event.prizeId = prizeId;
    for (; !rows->AtEnd(); rows->Advance())
        event.names << rows->FieldValByNameAsString(QStringLiteral("Title"));
    return event;
}

QString idText(const QString& id) {
    // Non-numeric text becomes 0, so a describe query then matches no row.
    return QString::number(id.toLongLong());
}

QString clearWinnersSql(const QString& where) {
    QStringList lines = {QStringLiteral(" update tb_Name "), QStringLiteral(" set PrizeID = null ")};
    // With an empty condition every participant loses the prize.
    if (!where.isEmpty())
        lines << where;
    return JoinSqlLines(lines);
}
} // namespace

void FillPrizeGrid(TVirtualTreeAdapter& grid) {
    const auto rows =
        RunQuery(JoinSqlLines({QStringLiteral(" select * "), QStringLiteral(" from vb_Prize_HadNum "),
                               QStringLiteral(" order by sort asc ")}),
                 db());
    // The grid is cleared and sized to the whole row count before the cells are set, so each
    // SetCell hits an existing row.
    grid.Clear();
    grid.BeginUpdate();
    grid.AddRows(rows->RowCount());
    static const char* const fields[] = {"id",     "Title",      "AllNum",  "PerNum",
                                         "HadNum", "PrizeTitle", "PicName", "Sort"};
    for (int r = 0; !rows->AtEnd(); ++r, rows->Advance()) {
        // Column 0 holds the row number from 1; the view's fields follow, so id lands in column 1
        // and Sort in column 8.
        grid.SetCell(0, r, QString::number(r + 1));
        for (int c = 0; c < 8; ++c)
            grid.SetCell(c + 1, r, rows->FieldValByNameAsString(QLatin1String(fields[c])));
    }
    grid.EndUpdate();
}

bool InsertPrize(const QString& title, const QString& allNum, const QString& perNum,
                 const QString& prizeTitle, const QString& picName, const QString& sort) {
    // Each value goes into the statement unchanged, so text values must arrive quoted; no draw
    // event is recorded.
    return run({QStringLiteral(" insert into tb_Prize(Title,AllNum,PerNum,PrizeTitle,PicName,Sort)"),
                QStringLiteral("values(") + title + u',' + allNum + u',' + perNum + u',' + prizeTitle + u',' +
                    picName + u',' + sort + u')'});
}

bool UpdatePrize(const QString& id, const QString& title, const QString& allNum, const QString& perNum,
                 const QString& prizeTitle, const QString& picName) {
    const QString sql =
        JoinSqlLines({QStringLiteral(" update tb_Prize set"),
                      QStringLiteral(" Title = ") + title + QStringLiteral(",  AllNum =") + allNum + u',',
                      QStringLiteral(" PerNum = ") + perNum + u',',
                      QStringLiteral(" PrizeTitle=") + prizeTitle + QStringLiteral(", PicName= ") + picName,
                      QStringLiteral(" where id=") + id});
    // A change of a prize's counts once the draw has begun is recorded.
    return runRecorded({sql}, [&](TSQLiteDatabase& database) -> std::optional<TDrawEvent> {
        auto old = database.FetchTable(
            QStringLiteral("select Title, AllNum, PerNum from tb_Prize where id = ") + idText(id));
        // The draw counts as begun as soon as any participant holds a prize.
        const bool begun =
            database
                .FetchTable(QStringLiteral(
                    "select 1 from tb_Name where PrizeID is not null and PrizeID <> '' limit 1"))
                ->RowCount() > 0;
        if (!begun || old->RowCount() == 0)
            return std::nullopt;
        // before is the stored text, after the integer form of the new values: stored 10 and 2
        // with new "10" and "3" give 10/2 -> 10/3, while equal pairs record nothing.
        const QString before = old->FieldValByNameAsString(QStringLiteral("AllNum")) + u'/' +
                               old->FieldValByNameAsString(QStringLiteral("PerNum"));
        const QString after =
            QString::number(allNum.toLongLong()) + u'/' + QString::number(perNum.toLongLong());
        if (before == after)
            return std::nullopt;
        TDrawEvent event;
        event.kind = QStringLiteral("prize");
        event.prizeId = id.toLongLong();
        event.prizeTitle = old->FieldValByNameAsString(QStringLiteral("Title"));
        event.detail = QStringLiteral("名额/每次 %1 -> %2").arg(before, after);
        return event;
    });
}

bool DeletePrize(const QString& id) {
    // Removes only the prize row; DeletePrizeAndFreeWinners also clears its winners.
    return run({QStringLiteral(" delete from tb_Prize "), QStringLiteral(" where id =") + id});
}

bool ClearPrizeWinners(const QString& prizeId) {
    // The event carries the prize id and the names read before the clear; a prize without winners
    // records nothing.
    return runRecorded(
        {clearWinnersSql(QStringLiteral(" where PrizeID =") + prizeId)}, [&](TSQLiteDatabase& database) {
            return winnersEvent(database, QStringLiteral("clear"),
                                QStringLiteral("PrizeID = ") + idText(prizeId), prizeId.toLongLong());
        });
}

bool DeleteAllPrizes() {
    return run({QStringLiteral(" delete from tb_Prize ")});
}

bool ClearAllWinners() {
    // Everybody is back in the draw, the absent too.
    return runRecorded(
        {clearWinnersSql(QString())}, [](TSQLiteDatabase& database) -> std::optional<TDrawEvent> {
            // Absent rows are deleted inside the describe step, in the same transaction, before
            // the update clears every prize.
            const bool absent =
                database.FetchTable(QStringLiteral("select 1 from tb_Absent limit 1"))->RowCount() > 0;
            database.RunSql(QStringLiteral("delete from tb_Absent"));
            auto event = winnersEvent(database, QStringLiteral("clear"), QStringLiteral("1"));
            // With no winners but some absent, a bare clear event still records the change.
            if (!event && absent) {
                event = TDrawEvent();
                event->kind = QStringLiteral("clear");
            }
            return event;
        });
}

namespace {
QString nameExistsSql(const QString& plainText) {
    return RowExistsSql(QStringLiteral("tb_Name"), QStringLiteral("Title"), plainText, true);
}
// The text goes in as given, so it must already be a quoted SQL literal.
QString insertNameSql(const QString& quotedText) {
    return JoinSqlLines(
        {QStringLiteral(" insert into tb_Name(Title) "), QStringLiteral(" values(") + quotedText + u')'});
}
} // namespace

bool NameExists(const QString& plainText) {
    return RunQuery(nameExistsSql(plainText), db())->RowCount() != 0;
}

bool NameExistsElsewhere(const QString& plainText, const QString& id) {
    // Case-insensitive and excluding the row itself, so a participant may be renamed to its own
    // name in another case.
    const QString sql = JoinSqlLines({QStringLiteral(" select Title"), QStringLiteral(" from tb_Name"),
                                      QStringLiteral(" where ") +
                                          EqualsIgnoringCase(QStringLiteral("Title"), QuotedStr(plainText)) +
                                          QStringLiteral(" and id <> ") + idText(id)});
    return RunQuery(sql, db())->RowCount() != 0;
}

bool InsertName(const QString& quotedText) {
    return RunStatement(insertNameSql(quotedText), db());
}

bool UpdateName(const QString& id, const QString& quotedText) {
    return runRecorded(
        {JoinSqlLines({QStringLiteral(" update tb_Name set "), QStringLiteral(" Title =") + quotedText,
                       QStringLiteral(" where id =") + id})},
        [&](TSQLiteDatabase& database) {
            // Renaming a non-winner records nothing; for a winner the detail is the new text, e.g.
            // 'a''b' gives a'b.
            auto event =
                winnersEvent(database, QStringLiteral("rename"), QStringLiteral("id = ") + idText(id));
            if (event) // the new text, as the quoted literal holds it
                event->detail =
                    quotedText.mid(1, quotedText.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
            return event;
        });
}

bool DeleteName(const QString& id) {
    // Goes through DeleteNames, so one id gives the single "id =" condition and a deleted winner
    // is recorded.
    return DeleteNames({id.toLongLong()});
}

namespace {
// "id in (...)" conditions that together name the ids: in slices, as a statement's length is
// limited and every participant may be selected.
QStringList idConditions(const QList<qint64>& ids) {
    // With 25000 ids this gives three conditions, covering positions 0 to 9999, 10000 to 19999 and
    // 20000 to 24999; an empty list gives none.
    constexpr qsizetype kSlice = 10000;
    QStringList conditions;
    if (ids.size() == 1) // one participant's statement as it has always read
        return {QStringLiteral("id =") + QString::number(ids.constFirst())};
    for (qsizetype from = 0; from < ids.size(); from += kSlice) {
        QStringList slice;
        for (const qint64 id : ids.mid(from, kSlice))
            slice << QString::number(id);
        conditions << QStringLiteral("id in (") + slice.join(u',') + u')';
    }
    return conditions;
}
} // namespace

qint64 WinnersAmong(const QList<qint64>& nameIds) {
    // Counts only names whose PrizeID matches an existing prize, summed slice by slice; an empty
    // list gives 0.
    qint64 winners = 0;
    for (const QString& where : idConditions(nameIds))
        winners +=
            RunQuery(QStringLiteral("select count(*) from tb_Name n join tb_Prize p on n.PrizeID = p.id "
                                    "where n.") +
                         where,
                     db())
                ->IntegerAt(0);
    return winners;
}

bool DeleteNames(const QList<qint64>& ids) {
    const QStringList wheres = idConditions(ids);
    QStringList statements;
    for (const QString& where : wheres)
        statements << JoinSqlLines(
            {QStringLiteral(" delete from tb_Name "), QStringLiteral(" where ") + where});
    // The winners of every slice are merged, so one call records one delete event.
    return runRecorded(statements, [&](TSQLiteDatabase& database) {
        std::optional<TDrawEvent> deleted;
        for (const QString& where : std::as_const(wheres)) {
            auto winners = winnersEvent(database, QStringLiteral("delete"), where);
            if (winners && deleted)
                deleted->names << winners->names;
            else if (winners)
                deleted = std::move(winners);
        }
        return deleted;
    });
}

bool DeleteAllNames() {
    // No condition: every participant is deleted, and every winner goes into one event.
    return runRecorded({JoinSqlLines({QStringLiteral(" delete from tb_Name ")})},
                       [](TSQLiteDatabase& database) {
                           return winnersEvent(database, QStringLiteral("delete"), QStringLiteral("1"));
                       });
}

// Both statements in one transaction: winners never point at a prize that is gone.
bool DeletePrizeAndFreeWinners(const QString& id) {
    // Describe reads the winners first; then the prize is deleted and its winners cleared, all in
    // one transaction.
    return runRecorded(
        {JoinSqlLines({QStringLiteral(" delete from tb_Prize "), QStringLiteral(" where id =") + id}),
         clearWinnersSql(QStringLiteral(" where PrizeID =") + id)},
        [&](TSQLiteDatabase& database) {
            return winnersEvent(database, QStringLiteral("clear"), QStringLiteral("PrizeID = ") + idText(id),
                                id.toLongLong());
        });
}

bool DeleteAllPrizesAndWinners() {
    return runRecorded({JoinSqlLines({QStringLiteral(" delete from tb_Prize ")}), clearWinnersSql(QString())},
                       [](TSQLiteDatabase& database) {
                           return winnersEvent(database, QStringLiteral("clear"), QStringLiteral("1"));
                       });
}

bool MarkAbsent(const QList<qint64>& nameIds, const QString& reason) {
    // All the work is done in the describe step with no statements: each id without a prize is
    // skipped; each other is written to tb_Absent, loses the prize and gets its own absent event.
    // It returns nothing, so storeRecorded adds no event.
    const auto mark = [&](TSQLiteDatabase& database) -> std::optional<TDrawEvent> {
        // One timestamp for every row marked in this call.
        const QString time = QDateTime::currentDateTime().toString(Qt::ISODate);
        TSQLiteStatement mark(
            database, QStringLiteral("insert or replace into tb_Absent(NameID, Title, PrizeID, PrizeTitle, "
                                     "Reason, Time) values(?,?,?,?,?,?)"));
        for (const qint64 id : nameIds) {
            // The left join keeps a winner whose prize row is gone; the grade is then empty.
            auto who = database.FetchTable(
                QStringLiteral("select n.Title as Name, n.PrizeID as Prize, p.Title as Grade "
                               "from tb_Name n left join tb_Prize p on n.PrizeID = p.id "
                               "where n.PrizeID is not null and n.id = ") +
                QString::number(id));
            if (who->RowCount() == 0)
                continue;
            TDrawEvent event;
            event.kind = QStringLiteral("absent");
            event.prizeId = who->FieldValByNameAsString(QStringLiteral("Prize")).toLongLong();
            event.prizeTitle = who->FieldValByNameAsString(QStringLiteral("Grade"));
            event.names = {who->FieldValByNameAsString(QStringLiteral("Name"))};
            event.detail = reason;
            mark.RunWith({id, event.names.constFirst(), event.prizeId, event.prizeTitle, reason, time});
            database.RunSql(QStringLiteral("update tb_Name set PrizeID = null where id = ") +
                            QString::number(id));
            AppendDrawEvent(database, event);
        }
        return std::nullopt;
    };
    try {
        storeRecorded({}, mark);
        return true;
    } catch (const ESQLiteException& e) {
        // Told in the middle of the evening: what happened in the operator's words first, the
        // engine's text after it.
        const QString unchanged = QStringLiteral("没有标记任何缺席者，中奖名单保持原样。");
        // With advice, it leads and the technical text follows; without it, the plain message
        // follows the notice.
        ShowError(e.advice().isEmpty()
                      ? unchanged + QStringLiteral("\n\n") + e.message()
                      : e.advice() + u'\n' + unchanged + QStringLiteral("\n\n") + e.technical());
        return false;
    }
}

bool AddNameIfNew(const QString& plainText) {
    // The insert runs only when NameExists finds nothing, so false means a duplicate or a failed
    // insert.
    return !NameExists(plainText) && InsertName(QuotedStr(plainText));
}

bool RenameIfNew(const QString& id, const QString& plainText) {
    // The update runs only when no other participant has the name, so false means a clash or a
    // failed update.
    return !NameExistsElsewhere(plainText, id) && UpdateName(id, QuotedStr(plainText));
}

qint64 ParticipantCount() {
    return RunQuery(QStringLiteral("select count(*) from tb_Name"), db())->IntegerAt(0);
}

std::optional<QString> WonPrizeTitle(const QString& nameId) {
    const auto prize =
        RunQuery(JoinSqlLines({QStringLiteral(" select p.Title "), QStringLiteral(" from tb_Name n "),
                               QStringLiteral(" join tb_Prize p on n.PrizeID = p.id "),
                               QStringLiteral(" where n.id = ") + idText(nameId)}),
                 db());
    // Nothing when the participant has no prize or the prize row is gone, because of the inner
    // join.
    if (prize->RowCount() == 0)
        return std::nullopt;
    return prize->FieldValByNameAsString(QStringLiteral("Title"));
}
