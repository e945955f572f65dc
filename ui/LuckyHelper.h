#pragma once

#include <QString>
#include <optional>

#include "Participants.h"
#include "SqliteHelper.h"

class TVirtualTreeAdapter;

// Operations on prizes and participants. Text values come already quoted (QuotedStr), except for
// NameExists, which takes the plain text; ids and whole numbers come as decimal text. Every
// operation that changes data returns RunStatement's result.

// Fills the prize grid: 0 running number, 1 id, 2 Title, 3 AllNum, 4 PerNum, 5 HadNum,
// 6 PrizeTitle, 7 PicName, 8 Sort; ordered by Sort ascending.
void FillPrizeGrid(TVirtualTreeAdapter& grid);
bool InsertPrize(const QString& title, const QString& allNum, const QString& perNum,
                 const QString& prizeTitle, const QString& picName, const QString& sort);
bool UpdatePrize(const QString& id, const QString& title, const QString& allNum, const QString& perNum,
                 const QString& prizeTitle, const QString& picName);
bool DeletePrize(const QString& id);
bool ClearPrizeWinners(const QString& prizeId);
bool DeleteAllPrizes();
bool ClearAllWinners();
// True when a participant's Title equals the text with ASCII letters folded on both sides.
bool NameExists(const QString& plainText);
// The same for any participant but the one of the id, which may change the case of its own text.
bool NameExistsElsewhere(const QString& plainText, const QString& id);
bool InsertName(const QString& quotedText);
bool UpdateName(const QString& id, const QString& quotedText);
bool DeleteName(const QString& id);
// Deletes the participants of the ids, and records the winners among them, in one transaction.
bool DeleteNames(const QList<qint64>& ids);
// How many of the participants hold a prize that exists.
qint64 WinnersAmong(const QList<qint64>& nameIds);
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

// Winners who are not in the room: each loses the prize, is kept out of every later draw until
// the winners are cleared, and is recorded with the reason; all in one transaction. A failure
// changes nothing and is told in an error box that says so in the operator's words first.
bool MarkAbsent(const QList<qint64>& nameIds, const QString& reason);

// How many participants there are.
qint64 ParticipantCount();
// The grade name of the prize the participant holds; none when it holds none, or that prize is gone.
std::optional<QString> WonPrizeTitle(const QString& nameId);
