#pragma once

#include "Spreadsheet.h"
#include "SqliteHelper.h"

#include <QElapsedTimer>
#include <QString>

// What the data layer knows of participants and winners: the rules for a name, the bulk writer of
// imports, and the winners and the absent as sheets.

// The longest name taken: far above any real name with its number and department, far below
// what would make the stage or the database suffer.
inline constexpr int kMaxNameLength = 200;
// "第 3 行（张三张三…，共 250 个字）": a line refused as too long, for a message; length, when
// given, is the name's length in its file (a cell read only in part).
QString LongNameLine(qint64 line, const QString& name, qint64 length = -1);

// The text without NUL characters, which no participant's name may hold.
QString StripNul(const QString& text);

// A name never holds a line break: each run of them (LF, CR, VT, FF, NEL, U+2029, and U+FDD0 and
// U+FDD1, which the memo takes as ends of a line too) becomes one blank, and the ends are trimmed
// (TrimText). A cell written in Excel as 张三 Alt+Enter 财务部 is the name "张三 财务部", as two
// chosen columns would be: nothing is lost, and it stays one participant. U+2028 is left to the
// rule of blanks (trimmed at the ends, kept inside), as on every other way a name comes in.
QString NameOnOneLine(const QString& text);

// Adds many participants in one run (an import, a number range) on one connection. Each name is
// checked and stored as NameExists and InsertName do, the text bound to a statement prepared once;
// what is added is committed at least every 100 ms and at the end. Stored() counts only what is
// committed, so a run that is cut off keeps everything it has shown as saved. A failed add or
// commit throws ESQLiteException; what was not committed yet is then rolled back.
class TNameBulkWriter {
public:
    TNameBulkWriter();
    bool NameExists(const QString& plainText);
    void InsertName(const QString& plainText);
    void Commit();
    int Stored() const { return m_stored; }

private:
    void commitWhenDue();

    TStatementBatch m_batch;
    TSQLiteStatement m_exists;
    TSQLiteStatement m_insert;
    QElapsedTimer m_sinceCommit;
    int m_stored = 0;
    int m_pending = 0;
};

// The winners as a sheet: 奖项, 奖品, 中奖人, by prize position, then name.
TSheetData WinnersSheet();

// Winners marked absent, added to a winners table so that it stays one table: when there are any,
// the columns 缺席未领奖 (the name) and 缺席原因 follow, every row is filled out to them, and one
// row per absence holds the prize in prizeColumn, the name and the reason, in the order marked.
void AddAbsentees(TSheetData& sheet, int prizeColumn);
