#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <vector>

class TSQLiteDatabase;

// The record of the draw: one row per event, each row carrying the SHA-256 of the previous row's
// hash and its own canonical text, so that the rows form a chain. Kept in tables of its own,
// created when missing; the winners (tb_Name.PrizeID) stay where they always were.
struct TDrawEvent {
    QString kind;       // "start", "draw", "absent", "clear", "prize", "delete", "rename"
    qint64 prizeId = 0; // 0: none, or every prize for "clear"
    QString prizeTitle;
    int round = 0;
    qint64 poolSize = 0;
    QString poolHash;
    QStringList names; // winners in the order shown; the people concerned for other kinds
    QString detail;    // reason of an absence, the counts of a prize, the new name of a rename
};

struct TDrawRecordRow {
    qint64 id = 0;
    QString time;
    TDrawEvent event;
    QString previousHash;
    QString hash;
};

// Creates the record's tables when missing. A file that already holds winners gets a first row
// listing them, so that the record starts from what was there.
void EnsureDrawRecord(TSQLiteDatabase& db);
// The record's tables as a new database gets them.
QStringList DrawRecordTables();
// Appends one row inside the caller's transaction, chained to the last one. The record must exist
// (EnsureDrawRecord, called before the change it records).
void AppendDrawEvent(TSQLiteDatabase& db, const TDrawEvent& event);
// The presses recorded for a prize since its winners were last cleared, and the names they drew
// (absentees and winners deleted since included): what rounds a prize has had.
struct TPrizePresses {
    int presses = 0;
    qint64 names = 0;
};
// Adds the rows after row `after` to what was counted up to it (a clear of the prize counts anew)
// and returns the record's last row, to count on from. A record shorter than `after` is counted
// from its start.
qint64 CountPrizePresses(TSQLiteDatabase& db, qint64 prizeId, qint64 after, TPrizePresses& done);
// A draw row's detail: the rule it was drawn under, and whether it filled places whose winners
// went (absent or deleted) after every place had been drawn once.
QString DrawEventDetail(bool notAllowRepeat, bool redraw);
// SHA-256 over the sorted titles of a pool, in hex: the fingerprint of rows written before the
// pool was kept between presses.
QString PoolFingerprint(QStringList titles);

// The pool's fingerprint as rows hold it since: "2:" and, in hex, the sum modulo 2^256 of the
// SHA-256 of every title (UTF-8). It follows titles leaving and joining the pool at the cost of
// those titles alone, where the first one hashed the whole sorted pool at every start press.
class TPoolFingerprint {
public:
    TPoolFingerprint();
    ~TPoolFingerprint();
    // A copy takes the sum; each object hashes with a context of its own, made when first needed.
    TPoolFingerprint(const TPoolFingerprint& other);
    TPoolFingerprint& operator=(const TPoolFingerprint& other);
    TPoolFingerprint(TPoolFingerprint&&) noexcept;
    TPoolFingerprint& operator=(TPoolFingerprint&&) noexcept;

    void Add(const QString& title);
    void Remove(const QString& title);
    void Clear() { m_sum = {}; }
    QString Text() const;

private:
    struct THasher;
    std::array<quint64, 4> titleHash(const QString& title);

    std::array<quint64, 4> m_sum{}; // most significant first
    std::unique_ptr<THasher> m_hasher;
};

std::vector<TDrawRecordRow> ReadDrawRecord(const QString& databasePath);
// The first 16 hex digits of a hash, as the stage and the record window show it.
QString ShortHash(const QString& hash);
// The latest hash, or empty when nothing is recorded yet.
QString LatestRecordHash(const QString& databasePath);
// The head of the chain: the last row's hash and the number of rows. Shown at the end of an event
// (the board, the console), so that a photo of the screen can later prove the record was not
// rewritten.
struct TRecordHead {
    QString hash;
    int rows = 0;
};
TRecordHead LatestRecordHead(const QString& databasePath);
// "抽奖记录：共 N 行，最新指纹 …", empty while nothing is recorded.
QString RecordHeadText(const TRecordHead& head);

// What --verify-record finds: the chain intact and the stored winners as the record says.
struct TRecordCheck {
    bool intact = true;
    qint64 badRow = 0;
    QString problem;
    QString latestHash;
    int rows = 0;
};
TRecordCheck VerifyDrawRecord(const QString& databaseFile);
// The record checked, in one sentence for the operator: after a crash, whether what is stored can
// be trusted.
QString RecordCheckText(const QString& databaseFile);
// What "luckydraw --verify-record [Data folder]" prints and returns: 0 when intact, 1 otherwise.
int RunVerifyRecord(const QString& dataFolder, QString* report);

// Whether anybody is marked absent (tb_Absent): they are never drawn again until the winners
// are cleared.
bool HasAbsentees(const QString& databasePath);
// Whether the file has the absentees' table (a file of an older version may lack it).
bool HasAbsentTable(TSQLiteDatabase& db);
// Whether winners of the prize are marked absent.
bool HasAbsenteesOf(TSQLiteDatabase& db, qint64 prizeId);
