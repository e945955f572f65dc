/*
 * Builds the winners sheet, can extend a sheet with the absent, and holds the bulk writer for
 * participants, all on the program's database file. The bulk writer's existence check takes its
 * case rule from the clause EqualsIgnoringCase builds and binds the text unchanged.
 */
#include "Participants.h"

#include "AppPaths.h"
#include "DrawRecord.h"

#include <utility>

namespace {
QString db() {
    return QString::fromUtf16(kDatabaseFile);
}
} // namespace

TSheetData WinnersSheet() {
    TSheetData sheet;
    sheet.name = QStringLiteral("中奖名单");
    sheet.header = {QStringLiteral("奖项"), QStringLiteral("奖品"), QStringLiteral("中奖人")};
    sheet.countColumns = {false, false, false};
    const auto rows = RunQuery(
        JoinSqlLines({QStringLiteral(" select p.Title as Grade, p.PrizeTitle as Item, n.Title as Winner "),
                      QStringLiteral(" from tb_Name n join tb_Prize p on n.PrizeID = p.id "),
                      QStringLiteral(" order by p.Sort asc, n.Title asc ")}),
        db());
    const int grade = rows->FieldIndex(QStringLiteral("Grade"));
    const int item = rows->FieldIndex(QStringLiteral("Item"));
    const int winner = rows->FieldIndex(QStringLiteral("Winner"));
    for (; !rows->AtEnd(); rows->Advance())
        sheet.rows.push_back(
            {rows->FieldAsString(grade), rows->FieldAsString(item), rows->FieldAsString(winner)});
    return sheet;
}

void AddAbsentees(TSheetData& sheet, int prizeColumn) {
    // With no absentees, the sheet is left as it was, without the two extra columns.
    if (!HasAbsentees(db()))
        return;
    const auto absent = RunQuery(
        QStringLiteral("select PrizeTitle, Title, Reason from tb_Absent order by Time, NameID"), db());
    // The new columns go after the existing ones: with three headers, the name lands in column 3
    // and the reason in column 4, for a width of 5.
    const qsizetype nameColumn = sheet.header.size();
    sheet.header << QStringLiteral("缺席未领奖") << QStringLiteral("缺席原因");
    // Existing count flags and rows are padded to the new width, so every row has a cell under
    // each header.
    while (sheet.countColumns.size() < sheet.header.size())
        sheet.countColumns << false;
    const qsizetype width = sheet.header.size();
    for (QStringList& row : sheet.rows) {
        while (row.size() < width)
            row << QString();
    }
    for (; !absent->AtEnd(); absent->Advance()) {
        QStringList row(width);
        // The prize goes in the caller's column only when that column exists; a negative number
        // leaves the prize out.
        if (prizeColumn >= 0 && prizeColumn < width)
            row[prizeColumn] = absent->FieldValByNameAsString(QStringLiteral("PrizeTitle"));
        row[nameColumn] = absent->FieldValByNameAsString(QStringLiteral("Title"));
        row[nameColumn + 1] = absent->FieldValByNameAsString(QStringLiteral("Reason"));
        sheet.rows.push_back(std::move(row));
    }
}

// The placeholder sits inside the clause EqualsIgnoringCase builds, so the case rule is in the SQL
// and NameExists binds the plain text.
TNameBulkWriter::TNameBulkWriter()
    : m_batch(db()),
      m_exists(m_batch.database(),
               JoinSqlLines({QStringLiteral(" select Title"), QStringLiteral(" from tb_Name"),
                             QStringLiteral(" where ") +
                                 EqualsIgnoringCase(QStringLiteral("Title"), QStringLiteral("?"))})),
      m_insert(m_batch.database(),
               JoinSqlLines({QStringLiteral(" insert into tb_Name(Title) "), QStringLiteral(" values(?)")})) {
    m_sinceCommit.start();
}

bool TNameBulkWriter::NameExists(const QString& plainText) {
    commitWhenDue();
    return m_exists.Run(plainText);
}

void TNameBulkWriter::InsertName(const QString& plainText) {
    m_insert.Run(plainText);
    ++m_pending;
    commitWhenDue();
}

void TNameBulkWriter::Commit() {
    m_batch.Commit();
    // Only what a successful commit stored is added; a throw from the commit leaves Stored
    // unchanged.
    m_stored += std::exchange(m_pending, 0);
    m_sinceCommit.restart();
}

void TNameBulkWriter::commitWhenDue() {
    if (m_sinceCommit.elapsed() >= 100)
        Commit();
}
