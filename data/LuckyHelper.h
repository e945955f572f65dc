#pragma once

#include <QString>

#include "Spreadsheet.h"
#include "SqliteHelper.h"

#include <QElapsedTimer>

class TVirtualTreeAdapter;

// Operations on prizes and participants. Text values come already quoted (QuotedStr), except for
// NameExists, which takes the plain text; ids and whole numbers come as decimal text. Every
// operation that changes data returns RunStatement's result.

// Fills the prize grid: 0 running number, 1 id, 2 Title, 3 AllNum, 4 PerNum, 5 HadNum,
// 6 PrizeTitle, 7 PicName, 8 Sort; ordered by Sort ascending.
void FillPrizeGrid(TVirtualTreeAdapter& grid);
bool InsertPrize(const QString& title, const QString& allNum, const QString& perNum, const QString& prizeTitle,
                 const QString& picName, const QString& sort);
bool UpdatePrize(const QString& id, const QString& title, const QString& allNum, const QString& perNum,
                 const QString& prizeTitle, const QString& picName);
bool DeletePrize(const QString& id);
bool ClearPrizeWinners(const QString& prizeId);
bool DeleteAllPrizes();
bool ClearAllWinners();
// True when a participant's Title equals the text with ASCII letters folded on both sides.
bool NameExists(const QString& plainText);
bool InsertName(const QString& quotedText);
bool UpdateName(const QString& id, const QString& quotedText);
bool DeleteName(const QString& id);
bool DeleteAllNames();

// The whole actions the windows take.
// Deletes a prize, then frees its winners; done only when both ran.
bool DeletePrizeAndFreeWinners(const QString& id);
// Deletes every prize, then frees every winner.
bool DeleteAllPrizesAndWinners();
// Adds a participant unless one with the same text exists. False when it exists or failed.
bool AddNameIfNew(const QString& plainText);
// Renames a participant unless the new text exists. False when it exists or failed.
bool RenameIfNew(const QString& id, const QString& plainText);

// The winners as a sheet: 奖项, 奖品, 中奖人, by prize position, then name.
TSheetData WinnersSheet();

// Winners who are not in the room: each loses the prize, is kept out of every later draw until
// the winners are cleared, and is recorded with the reason; all in one transaction.
bool MarkAbsent(const QList<qint64>& nameIds, const QString& reason);
// The absent, for the winners export: 奖项, 缺席者, 原因.
TSheetData AbsentSheet();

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

// The longest name taken: far above any real name with its number and department, far below
// what would make the stage or the database suffer.
inline constexpr int kMaxNameLength = 200;
// "第 3 行（张三张三…，共 250 个字）": a line refused as too long, for a message.
QString LongNameLine(qint64 line, const QString& name);

// The text without NUL characters, which no participant's name may hold.
QString StripNul(const QString& text);
