/*
 * Runs the prize and participant operations against the program's database file. Most of them
 * build SQL text by joining fixed fragments with the caller's values spliced in as given. They
 * then hand that text to RunStatement or RunQuery on the file named by kDatabaseFile. The two-step
 * deletions go through RunStatementsAtomically instead. TNameBulkWriter keeps one connection with
 * two prepared statements and commits on a 100 ms clock while an import runs.
 */
#include "LuckyHelper.h"

#include "AppPaths.h"
#include "MessageBoxes.h"
#include "SqliteHelper.h"
#include "uVirtualTreeHelper.h"

namespace {
// The database file's name, rebuilt from its UTF-16 constant on each call.
QString db() {
    return QString::fromUtf16(kDatabaseFile);
}
bool run(const QStringList& lines) {
    return RunStatement(JoinSqlLines(lines), db());
}
} // namespace

void FillPrizeGrid(TVirtualTreeAdapter& grid) {
    const auto rows = RunQuery(
        JoinSqlLines({QStringLiteral(" select * "), QStringLiteral(" from vb_Prize_HadNum "),
                      QStringLiteral(" order by sort asc ")}),
        db());
    // The grid is cleared before the update bracket, then sized from the query's row count so that
    // every SetCell below lands on a row that exists.
    grid.Clear();
    grid.BeginUpdate();
    grid.AddRows(rows->RowCount());
    static const char* const fields[] = {"id", "Title", "AllNum", "PerNum", "HadNum", "PrizeTitle", "PicName", "Sort"};
    for (int r = 0; !rows->AtEnd(); ++r, rows->Advance()) {
        // Column 0 is a running number from 1: the third row shows 3, whatever its id.
        grid.SetCell(0, r, QString::number(r + 1));
        // Columns 1 to 8 take the view's fields in the order of the fields table.
        for (int c = 0; c < 8; ++c)
            grid.SetCell(c + 1, r, rows->FieldValByNameAsString(QLatin1String(fields[c])));
    }
    grid.EndUpdate();
}

bool InsertPrize(const QString& title, const QString& allNum, const QString& perNum, const QString& prizeTitle,
                 const QString& picName, const QString& sort) {
    // Values are spliced in the column order of the insert list, so each text must come already
    // quoted and each number as decimal text.
    return run({QStringLiteral(" insert into tb_Prize(Title,AllNum,PerNum,PrizeTitle,PicName,Sort)"),
                QStringLiteral("values(") + title + u',' + allNum + u',' + perNum + u',' + prizeTitle + u',' +
                    picName + u',' + sort + u')'});
}

bool UpdatePrize(const QString& id, const QString& title, const QString& allNum, const QString& perNum,
                 const QString& prizeTitle, const QString& picName) {
    // Sort is not set here, so a prize keeps the position it was inserted with.
    return run({QStringLiteral(" update tb_Prize set"),
                QStringLiteral(" Title = ") + title + QStringLiteral(",  AllNum =") + allNum + u',',
                QStringLiteral(" PerNum = ") + perNum + u',',
                QStringLiteral(" PrizeTitle=") + prizeTitle + QStringLiteral(", PicName= ") + picName,
                QStringLiteral(" where id=") + id});
}

bool DeletePrize(const QString& id) {
    return run({QStringLiteral(" delete from tb_Prize "), QStringLiteral(" where id =") + id});
}

bool ClearPrizeWinners(const QString& prizeId) {
    // The participants stay; only their link to this prize is removed.
    return run({QStringLiteral(" update tb_Name "), QStringLiteral(" set PrizeID = null "),
                QStringLiteral(" where PrizeID =") + prizeId});
}

bool DeleteAllPrizes() {
    return run({QStringLiteral(" delete from tb_Prize ")});
}

bool ClearAllWinners() {
    return run({QStringLiteral(" update tb_Name "), QStringLiteral(" set PrizeID = null ")});
}

namespace {
QString nameExistsSql(const QString& plainText) {
    return RowExistsSql(QStringLiteral("tb_Name"), QStringLiteral("Title"), plainText, true);
}
QString insertNameSql(const QString& quotedText) {
    return JoinSqlLines({QStringLiteral(" insert into tb_Name(Title) "), QStringLiteral(" values(") + quotedText + u')'});
}
} // namespace

bool NameExists(const QString& plainText) {
    // Any returned row counts as a match.
    return RunQuery(nameExistsSql(plainText), db())->RowCount() != 0;
}

bool InsertName(const QString& quotedText) {
    return RunStatement(insertNameSql(quotedText), db());
}

bool UpdateName(const QString& id, const QString& quotedText) {
    return run({QStringLiteral(" update tb_Name set "), QStringLiteral(" Title =") + quotedText,
                QStringLiteral(" where id =") + id});
}

bool DeleteName(const QString& id) {
    return run({QStringLiteral(" delete from tb_Name "), QStringLiteral(" where id =") + id});
}

bool DeleteAllNames() {
    return run({QStringLiteral(" delete from tb_Name ")});
}

// Both statements in one transaction: winners never point at a prize that is gone.
bool DeletePrizeAndFreeWinners(const QString& id) {
    // The prize is deleted first, then its winners are freed; if either statement fails, neither
    // change stays.
    return RunStatementsAtomically({JoinSqlLines({QStringLiteral(" delete from tb_Prize "), QStringLiteral(" where id =") + id}),
                                    JoinSqlLines({QStringLiteral(" update tb_Name "), QStringLiteral(" set PrizeID = null "),
                                                  QStringLiteral(" where PrizeID =") + id})},
                                   db());
}

bool DeleteAllPrizesAndWinners() {
    return RunStatementsAtomically({JoinSqlLines({QStringLiteral(" delete from tb_Prize ")}),
                                    JoinSqlLines({QStringLiteral(" update tb_Name "), QStringLiteral(" set PrizeID = null ")})},
                                   db());
}

TSheetData WinnersSheet() {
    TSheetData sheet;
    sheet.name = QStringLiteral("中奖名单");
    sheet.header = {QStringLiteral("奖项"), QStringLiteral("奖品"), QStringLiteral("中奖人")};
    sheet.countColumns = {false, false, false};
    // An inner join: participants without a prize, and prizes without winners, give no row.
    const auto rows = RunQuery(JoinSqlLines({QStringLiteral(" select p.Title as Grade, p.PrizeTitle as Item, n.Title as Winner "),
                                             QStringLiteral(" from tb_Name n join tb_Prize p on n.PrizeID = p.id "),
                                             QStringLiteral(" order by p.Sort asc, n.Title asc ")}),
                               db());
    // The indexes are looked up once, and each row is then read by index.
    const int grade = rows->FieldIndex(QStringLiteral("Grade"));
    const int item = rows->FieldIndex(QStringLiteral("Item"));
    const int winner = rows->FieldIndex(QStringLiteral("Winner"));
    for (; !rows->AtEnd(); rows->Advance())
        sheet.rows.push_back({rows->FieldAsString(grade), rows->FieldAsString(item), rows->FieldAsString(winner)});
    return sheet;
}

bool AddNameIfNew(const QString& plainText) {
    // The insert runs only when the check found nothing. The plain text is quoted here because
    // InsertName takes quoted text.
    return !NameExists(plainText) && InsertName(QuotedStr(plainText));
}

bool RenameIfNew(const QString& id, const QString& plainText) {
    return !NameExists(plainText) && UpdateName(id, QuotedStr(plainText));
}

// m_batch is declared before both statements, so it is constructed first and its connection exists
// when they are prepared on it.
TNameBulkWriter::TNameBulkWriter()
    : m_batch(db()),
      m_exists(m_batch.database(),
               JoinSqlLines({QStringLiteral(" select Title"), QStringLiteral(" from tb_Name"),
                             QStringLiteral(" where Lower(Title) = ?")})),
      m_insert(m_batch.database(),
               JoinSqlLines({QStringLiteral(" insert into tb_Name(Title) "), QStringLiteral(" values(?)")})) {
    // The first commit comes due 100 ms after construction.
    m_sinceCommit.start();
}

bool TNameBulkWriter::NameExists(const QString& plainText) {
    // A check may also commit, so a long run of checks after the last insert still saves on time.
    commitWhenDue();
    // Only A to Z are folded, each by adding 32 (Z becomes z), the ASCII folding the header
    // describes; all other characters are bound unchanged.
    QString lowered = plainText;
    for (QChar& c : lowered)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return m_exists.Run(lowered);
}

void TNameBulkWriter::InsertName(const QString& plainText) {
    m_insert.Run(plainText);
    // The name counts as pending until a commit succeeds.
    ++m_pending;
    commitWhenDue();
}

void TNameBulkWriter::Commit() {
    m_batch.Commit();
    // If the commit throws, this line is never reached and Stored stays as it was. With 100 stored
    // and 37 pending, it becomes 137 stored and 0 pending.
    m_stored += std::exchange(m_pending, 0);
    m_sinceCommit.restart();
}

void TNameBulkWriter::commitWhenDue() {
    if (m_sinceCommit.elapsed() >= 100)
        Commit();
}

QString StripNul(const QString& text) {
    // Without a NUL the text is returned as it is; otherwise a copy loses every NUL, so A, NUL, B
    // gives AB.
    if (!text.contains(QChar(0)))
        return text;
    QString clean = text;
    clean.remove(QChar(0));
    return clean;
}
