/*
 * Keeps a hash-chained log of draw events in the SQLite table tb_DrawRecord and checks it against
 * the stored winners. AppendDrawEvent hashes each new row together with the previous row's hash.
 * EnsureDrawRecord creates the tables once and seeds a start row from winners already in tb_Name.
 * VerifyDrawRecord runs the database's integrity check on a second thread while checkChain
 * rehashes every row in parallel, walks the chain in order while replaying winners per prize, and
 * compares the result with tb_Name. TPoolFingerprint keeps an order-independent 256-bit sum of
 * per-title SHA-256 digests, so titles can be added and removed one at a time.
 */
#include "DrawRecord.h"

#include <openssl/evp.h>

#include "AppPaths.h"
#include "IniHelper.h"
#include "SqliteHelper.h"
#include "SqliteTable3.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <future>
#include <optional>
#include <thread>

namespace {

QString sha256(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Produces a compact JSON array such as ["A","B"]. The same text is both stored and hashed, so a
// stored row can be rehashed from its own column.
QString namesText(const QStringList& names) {
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(names)).toJson(QJsonDocument::Compact));
}

// Text that is not a JSON array yields an empty list rather than an error.
QStringList namesOf(const QString& text) {
    QStringList names;
    for (const QJsonValue& v : QJsonDocument::fromJson(text.toUtf8()).array())
        names << v.toString();
    return names;
}

// Every field with its length in front: no text inside a field can pass for a field boundary.
QString canonicalText(const QString& time, const TDrawEvent& e) {
    // The order and formatting of these fields are part of every row's hash; changing either makes
    // every existing record fail verification.
    const QStringList fields = {time,
                                e.kind,
                                QString::number(e.prizeId),
                                e.prizeTitle,
                                QString::number(e.round),
                                QString::number(e.poolSize),
                                e.poolHash,
                                namesText(e.names),
                                e.detail};
    QString text;
    for (const QString& field : fields)
        text += QString::number(field.size()) + u':' + field + u';';
    return text;
}

QString rowHash(const QString& previousHash, const QString& time, const TDrawEvent& e) {
    // The first row's previous hash is empty, so its input starts with "\n".
    return sha256((previousHash + u'\n' + canonicalText(time, e)).toUtf8());
}

bool hasTable(TSQLiteDatabase& db, const QString& name) {
    return db.FetchTable(QStringLiteral("select 1 from sqlite_master where type = 'table' and name = ") +
                         QuotedStr(name))
               ->RowCount() > 0;
}

// With namesLeft, each row's names are left as the text stored, for the caller to read.
std::vector<TDrawRecordRow> readRows(TSQLiteDatabase& db, std::vector<QString>* namesLeft = nullptr) {
    // Rows are read in ascending id order; the result is empty when the table does not exist.
    std::vector<TDrawRecordRow> out;
    if (!hasTable(db, QStringLiteral("tb_DrawRecord")))
        return out;
    auto rows = db.FetchTable(QStringLiteral("select * from tb_DrawRecord order by id"));
    // Columns found once: by name for every field of every row, a long record read twice as slow.
    const auto column = [&](const char* name) { return rows->FieldIndex(QString::fromLatin1(name)); };
    const int id = column("id"), time = column("Time"), kind = column("Kind"), prizeId = column("PrizeID"),
              prizeTitle = column("PrizeTitle"), round = column("Round"), poolSize = column("PoolSize"),
              poolHash = column("PoolHash"), names = column("Names"), detail = column("Detail"),
              previousHash = column("PrevHash"), hash = column("Hash");
    out.reserve(static_cast<size_t>(rows->RowCount()));
    for (; !rows->AtEnd(); rows->Advance()) {
        TDrawRecordRow& r = out.emplace_back();
        r.id = rows->IntegerAt(id);
        r.time = rows->FieldAsString(time);
        r.event.kind = rows->FieldAsString(kind);
        r.event.prizeId = rows->IntegerAt(prizeId);
        r.event.prizeTitle = rows->FieldAsString(prizeTitle);
        r.event.round = static_cast<int>(rows->IntegerAt(round));
        r.event.poolSize = rows->IntegerAt(poolSize);
        r.event.poolHash = rows->FieldAsString(poolHash);
        // Leaving the JSON unparsed lets checkChain parse it on its worker threads.
        if (namesLeft)
            namesLeft->push_back(rows->FieldAsString(names));
        else
            r.event.names = namesOf(rows->FieldAsString(names));
        r.event.detail = rows->FieldAsString(detail);
        r.previousHash = rows->FieldAsString(previousHash);
        r.hash = rows->FieldAsString(hash);
    }
    return out;
}

const QString kOneWinRule = QStringLiteral("不允许重复中奖");
const QString kRepeatsAllowed = QStringLiteral("允许重复中奖");
const QString kRedraw = QStringLiteral("补抽");
const QString kDetailSeparator = QStringLiteral("；");

// The rule a draw row says it was drawn under; none for rows written before rows said it.
std::optional<bool> ruleOf(const TDrawEvent& e) {
    // For example, a detail of kRedraw, kDetailSeparator and kOneWinRule splits into two notes,
    // and the second gives true.
    const QStringList notes = e.detail.split(kDetailSeparator);
    if (notes.contains(kOneWinRule))
        return true;
    if (notes.contains(kRepeatsAllowed))
        return false;
    return std::nullopt;
}

} // namespace

// ruleOf reads this text back. With both flags set, the result is kRedraw, the separator, then
// kOneWinRule.
QString DrawEventDetail(bool notAllowRepeat, bool redraw) {
    const QString rule = notAllowRepeat ? kOneWinRule : kRepeatsAllowed;
    return redraw ? kRedraw + kDetailSeparator + rule : rule;
}

// Counts incrementally. after is the highest id already counted into done, and the returned id is
// the new mark to pass back next time. A clear row for prize 0 or for this prize resets done.
qint64 CountPrizePresses(TSQLiteDatabase& db, qint64 prizeId, qint64 after, TPrizePresses& done) {
    if (!hasTable(db, QStringLiteral("tb_DrawRecord"))) {
        done = {};
        return 0;
    }
    // Gives 0 for an empty table, so every row is newer than a mark of 0.
    const qint64 last =
        db.FetchTable(QStringLiteral("select coalesce(max(id), 0) from tb_DrawRecord"))->IntegerAt(0);
    // For example, with after = 50 and max(id) now 40, counting restarts from 0 with an empty
    // done.
    if (last < after) { // rows were removed: what was counted may be gone too
        done = {};
        after = 0;
    }
    // By the row ids only: a long record is never read whole at a press.
    auto rows =
        db.FetchTable(QStringLiteral("select Kind, Names from tb_DrawRecord where id > %1 and id <= %2 and "
                                     "((Kind = 'draw' and PrizeID = %3) or "
                                     "(Kind = 'clear' and PrizeID in (0, %3))) order by id")
                          .arg(after)
                          .arg(last)
                          .arg(prizeId));
    for (; !rows->AtEnd(); rows->Advance()) {
        if (rows->FieldAsString(0) == u"clear") {
            done = {};
            continue;
        }
        ++done.presses;
        // Counted, not read: each name is a pair of quotes not escaped.
        qint64 quotes = 0;
        bool escaped = false;
        for (const QChar c : rows->FieldAsString(1)) {
            if (escaped)
                escaped = false;
            else if (c == u'\\')
                escaped = true;
            else if (c == u'"')
                ++quotes;
        }
        done.names += quotes / 2;
    }
    return last;
}

// Turns a check into a sentence for the user. An EAppError from VerifyDrawRecord becomes text
// instead of propagating. A badRow of 0 gives the form without a row.
QString RecordCheckText(const QString& databaseFile) {
    try {
        const TRecordCheck check = VerifyDrawRecord(databaseFile);
        if (!check.intact)
            // A damaged file has no row to point at: integrity_check failed before any row was read.
            return check.badRow > 0
                       ? QStringLiteral("抽奖记录已检查，发现问题：%1。请在“抽奖记录”中查看第 %2 行。")
                             .arg(check.problem)
                             .arg(check.badRow)
                       : QStringLiteral("抽奖记录已检查，发现问题：%1。").arg(check.problem);
        return QStringLiteral("抽奖记录已检查：从第一行起环环相扣，没有断开或改动（共 %1 "
                              "行），已保存的中奖名单与记录相符。")
            .arg(check.rows);
    } catch (const EAppError& e) {
        return QStringLiteral("抽奖记录无法检查：%1").arg(e.message());
    }
}

// Returns 0 only for an intact record. A missing file, a broken record and an unreadable file all
// return 1. report is written on every path and must not be null.
int RunVerifyRecord(const QString& dataFolder, QString* report) {
    // Data.dll is the file name of kDatabaseFile, joined here to the given folder rather than to
    // DataFolder.
    const QString file = dataFolder + QStringLiteral("/Data.dll");
    if (!QFileInfo(file).isFile()) {
        *report = QStringLiteral("找不到数据文件 %1\n").arg(QDir::toNativeSeparators(file));
        return 1;
    }
    try {
        const TRecordCheck check = VerifyDrawRecord(file);
        if (!check.intact) {
            *report = QStringLiteral("抽奖记录不完整：%1\n").arg(check.problem);
            if (check.badRow > 0)
                *report += QStringLiteral("第一个有问题的行：%1\n").arg(check.badRow);
            return 1;
        }
        *report = QStringLiteral(
                      "抽奖记录完整，共 %1 行，中奖记录与之相符。\n最新指纹：%2\n"
                      "能证明的：数据文件自检通过；记录从第一行起环环相扣，没有断开，也没有哪一行被改动；"
                      "已保存的中奖名单正是记录所说的。\n"
                      "不能证明的：记录末尾的几行连同其中奖者被一起删去，或者有人用本程序重算了整条记录。"
                      "请把上面的行数和指纹与抽奖结束时结果榜或操作台上显示的（例如当时拍下的照片）对照："
                      "两者相同，记录就没有被改写。\n")
                      .arg(check.rows)
                      .arg(check.latestHash.isEmpty() ? QStringLiteral("（还没有记录）") : check.latestHash);
        return 0;
    } catch (const EAppError& e) {
        *report = QStringLiteral("无法读取数据文件：%1\n").arg(e.message());
        return 1;
    }
}

// Opens its own connection through DataFilePath, so the path is relative to the program folder.
bool HasAbsentees(const QString& databasePath) {
    TSQLiteDatabase db(DataFilePath(databasePath), DatabaseKey());
    return HasAbsentTable(db) &&
           db.FetchTable(QStringLiteral("select 1 from tb_Absent limit 1"))->RowCount() > 0;
}

bool HasAbsentTable(TSQLiteDatabase& db) {
    return hasTable(db, QStringLiteral("tb_Absent"));
}

bool HasAbsenteesOf(TSQLiteDatabase& db, qint64 prizeId) {
    return HasAbsentTable(db) &&
           db.FetchTable(QStringLiteral("select 1 from tb_Absent where PrizeID = %1 limit 1").arg(prizeId))
                   ->RowCount() > 0;
}

// Declared ahead because EnsureDrawRecord calls it before its definition.
static void startDrawRecord(TSQLiteDatabase& db);

// Only tb_Absent has "if not exists", so these statements are run only after tb_DrawRecord was
// found missing. Autoincrement keeps SQLite from reusing the ids of deleted rows.
QStringList DrawRecordTables() {
    return {QStringLiteral("create table if not exists tb_Absent (NameID integer primary key, Title text, "
                           "PrizeID integer, PrizeTitle text, Reason text, Time text)"),
            QStringLiteral(
                "create table tb_DrawRecord (id integer primary key autoincrement, Time text, Kind text, "
                "PrizeID integer, PrizeTitle text, Round integer, PoolSize integer, PoolHash text, "
                "Names text, Detail text, PrevHash text, Hash text)")};
}

void EnsureDrawRecord(TSQLiteDatabase& db) {
    if (hasTable(db, QStringLiteral("tb_DrawRecord")))
        return;
    // The tables and their starting row together or not at all: a record table without the row
    // of the winners before it would disagree with them for good.
    db.RunSql(QStringLiteral("savepoint ensure_record"));
    try {
        startDrawRecord(db);
        db.RunSql(QStringLiteral("release ensure_record"));
    } catch (...) {
        // "rollback to" leaves the savepoint open, so it is released afterwards to end it.
        try {
            db.RunSql(QStringLiteral("rollback to ensure_record"));
            db.RunSql(QStringLiteral("release ensure_record"));
        } catch (const EAppError&) {
            // The connection is closed by the caller; SQLite rolls back what was not committed.
        }
        throw;
    }
}

static void startDrawRecord(TSQLiteDatabase& db) {
    for (const QString& sql : DrawRecordTables())
        db.RunSql(sql);
    // Winners drawn before the record existed are its starting point.
    TDrawEvent start;
    start.kind = QStringLiteral("start");
    // Ordering by PrizeID and Title keeps the start row's text, and so its hash, the same for the
    // same winners. Each entry is "prize\ttitle".
    auto winners =
        db.FetchTable(QStringLiteral("select PrizeID, Title from tb_Name where PrizeID is not null and "
                                     "PrizeID <> '' order by PrizeID, Title"));
    for (; !winners->AtEnd(); winners->Advance())
        start.names << winners->FieldValByNameAsString(QStringLiteral("PrizeID")) + u'\t' +
                           winners->FieldValByNameAsString(QStringLiteral("Title"));
    // With no earlier winners, no start row is written, which is the only start row checkChain
    // accepts.
    if (!start.names.isEmpty())
        AppendDrawEvent(db, start);
}

void AppendDrawEvent(TSQLiteDatabase& db, const TDrawEvent& event) {
    // The row with the highest id supplies the previous hash; the hash stays empty when the table
    // has no rows.
    const auto last =
        db.FetchTable(QStringLiteral("select Hash from tb_DrawRecord order by id desc limit 1"));
    const QString previous =
        last->RowCount() > 0 ? last->FieldValByNameAsString(QStringLiteral("Hash")) : QString();
    // One timestamp, with milliseconds, is both stored and hashed, so the stored row rehashes to
    // the same value.
    const QString time = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
    TSQLiteStatement insert(
        db, QStringLiteral("insert into tb_DrawRecord(Time, Kind, PrizeID, PrizeTitle, Round, PoolSize, "
                           "PoolHash, Names, Detail, PrevHash, Hash) values(?,?,?,?,?,?,?,?,?,?,?)"));
    insert.RunWith({time, event.kind, event.prizeId, event.prizeTitle, qint64(event.round), event.poolSize,
                    event.poolHash, namesText(event.names), event.detail, previous,
                    rowHash(previous, time, event)});
}

// The digest fetched once and one context reused: a digest looked up anew for every title would
// cost more than hashing it. Owned by one fingerprint, so never shared between threads.
struct TPoolFingerprint::THasher {
    // Either pointer may be null if OpenSSL fails; titleHash checks both before use.
    EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    THasher() = default;
    THasher(const THasher&) = delete;
    THasher& operator=(const THasher&) = delete;
    ~THasher() {
        EVP_MD_CTX_free(context);
        EVP_MD_free(md);
    }
};

TPoolFingerprint::TPoolFingerprint() = default;
TPoolFingerprint::~TPoolFingerprint() = default;
// Only the sum is copied. The copy starts without a hasher and makes its own on first use.
TPoolFingerprint::TPoolFingerprint(const TPoolFingerprint& other) : m_sum(other.m_sum) {}
TPoolFingerprint& TPoolFingerprint::operator=(const TPoolFingerprint& other) {
    m_sum = other.m_sum;
    return *this;
}
TPoolFingerprint::TPoolFingerprint(TPoolFingerprint&&) noexcept = default;
TPoolFingerprint& TPoolFingerprint::operator=(TPoolFingerprint&&) noexcept = default;

// The hasher is created lazily. The 32 digest bytes are packed big-endian into four limbs: byte 0
// becomes the top byte of limbs[0].
std::array<quint64, 4> TPoolFingerprint::titleHash(const QString& title) {
    if (!m_hasher)
        m_hasher = std::make_unique<THasher>();
    THasher& sha = *m_hasher;
    const QByteArray utf8 = title.toUtf8();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // Any OpenSSL failure, or a digest that is not 32 bytes, throws instead of adding a wrong
    // value.
    if (!sha.md || !sha.context || !EVP_DigestInit_ex2(sha.context, sha.md, nullptr) ||
        !EVP_DigestUpdate(sha.context, utf8.constData(), static_cast<size_t>(utf8.size())) ||
        !EVP_DigestFinal_ex(sha.context, digest, &length) || length != 32)
        throw EAppError(QStringLiteral("SHA-256 不可用"));
    std::array<quint64, 4> limbs{};
    for (int i = 0; i < 32; ++i)
        limbs[i / 8] = (limbs[i / 8] << 8) | digest[i];
    return limbs;
}

// Adds modulo 2^256 with limb 3 as the lowest, so titles can be added in any order and Remove
// undoes Add. A carry arises when the sum wraps below a, or equals a while carry was 1. For
// example, a = 5, h = 2^64-1, carry 1 gives 5 with carry 1.
void TPoolFingerprint::Add(const QString& title) {
    const auto h = titleHash(title);
    unsigned carry = 0;
    for (int i = 3; i >= 0; --i) {
        const quint64 a = m_sum[i];
        const quint64 sum = a + h[i] + carry;
        carry = (sum < a || (carry && sum == a)) ? 1 : 0;
        m_sum[i] = sum;
    }
}

void TPoolFingerprint::Remove(const QString& title) {
    const auto h = titleHash(title);
    unsigned borrow = 0;
    for (int i = 3; i >= 0; --i) {
        const quint64 a = m_sum[i];
        const quint64 difference = a - h[i] - borrow;
        // Borrows when h exceeds a, or equals it with a borrow pending. For example, a = h = 7
        // with borrow 1 gives 2^64-1 with borrow 1.
        borrow = (a < h[i] || (borrow && a == h[i])) ? 1 : 0;
        m_sum[i] = difference;
    }
}

// The result is "2:" followed by 64 hex digits, limb 0 first.
QString TPoolFingerprint::Text() const {
    QString text = QStringLiteral("2:");
    for (const quint64 limb : m_sum)
        text += QStringLiteral("%1").arg(limb, 16, 16, QLatin1Char('0'));
    return text;
}

// Sorting makes the result independent of order, and duplicates each count. The text has no
// prefix, so it never equals TPoolFingerprint::Text.
QString PoolFingerprint(QStringList titles) {
    std::sort(titles.begin(), titles.end());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString& title : titles) {
        hash.addData(title.toUtf8());
        hash.addData(QByteArrayView("\n", 1));
    }
    return QString::fromLatin1(hash.result().toHex());
}

std::vector<TDrawRecordRow> ReadDrawRecord(const QString& databasePath) {
    TSQLiteDatabase db(DataFilePath(databasePath), DatabaseKey());
    return readRows(db);
}

QString ShortHash(const QString& hash) {
    return hash.left(16);
}

QString LatestRecordHash(const QString& databasePath) {
    return LatestRecordHead(databasePath).hash;
}

// The hash and the row count come from one query. The result is an empty head when the table is
// missing or empty.
TRecordHead LatestRecordHead(const QString& databasePath) {
    TSQLiteDatabase db(DataFilePath(databasePath), DatabaseKey());
    if (!hasTable(db, QStringLiteral("tb_DrawRecord")))
        return {};
    const auto last = db.FetchTable(
        QStringLiteral("select Hash, (select count(*) from tb_DrawRecord) as Rows from tb_DrawRecord "
                       "order by id desc limit 1"));
    if (last->RowCount() == 0)
        return {};
    return {last->FieldValByNameAsString(QStringLiteral("Hash")),
            last->FieldValByNameAsString(QStringLiteral("Rows")).toInt()};
}

// Empty when there is no record, so callers can skip showing it.
QString RecordHeadText(const TRecordHead& head) {
    if (head.hash.isEmpty())
        return {};
    return QStringLiteral("抽奖记录：共 %1 行，最新指纹 %2").arg(head.rows).arg(ShortHash(head.hash));
}

// What the file's own check found wrong with it, empty when nothing.
static QString fileDamage(const QString& databaseFile) {
    try {
        TSQLiteDatabase db(databaseFile, DatabaseKey());
        const QString integrity = db.FetchTable(QStringLiteral("PRAGMA integrity_check"))->FieldAsString(0);
        if (integrity != u"ok")
            return QStringLiteral("数据文件已损坏（数据库自检未通过：%1）").arg(integrity.left(200));
    } catch (const ESQLiteException& e) {
        return QStringLiteral("数据文件已损坏，无法读完（%1）").arg(e.message().left(300));
    }
    return {};
}

static TRecordCheck checkChain(const QString& databaseFile);

namespace {
// A prize's places as they were at a row of the record: the counts its last change before the row
// left, else those its first change after the row found, else the prize's places now; none for a
// prize that is gone and never changed.
class TPrizePlaces {
public:
    // m_now maps each tb_Prize id to its AllNum. Each change is keyed by prize and kept in the
    // ascending row order of rows.
    TPrizePlaces(TSQLiteDatabase& db, const std::vector<TDrawRecordRow>& rows) {
        auto prizes = db.FetchTable(QStringLiteral("select id, AllNum from tb_Prize"));
        for (; !prizes->AtEnd(); prizes->Advance())
            m_now.insert(prizes->IntegerAt(0), prizes->IntegerAt(1));
        for (const TDrawRecordRow& r : rows) {
            if (r.event.kind != u"prize")
                continue;
            // "名额/每次 10/5 -> 3/1"
            const QStringList sides = r.event.detail.section(u' ', 1).split(QStringLiteral(" -> "));
            if (sides.size() != 2)
                continue;
            m_changes[r.event.prizeId].push_back(
                {r.id, sides[0].section(u'/', 0, 0).toLongLong(), sides[1].section(u'/', 0, 0).toLongLong()});
        }
    }
    // For changes at rows 5 (10 -> 3) and 9 (3 -> 6): row 4 gives 10, row 7 gives 3, and row 12
    // gives 6.
    std::optional<qint64> At(qint64 prize, qint64 row) const {
        const auto changes = m_changes.constFind(prize);
        if (changes != m_changes.cend()) {
            const TChange* before = nullptr;
            for (const TChange& change : *changes)
                if (change.row < row)
                    before = &change;
                else
                    return before ? before->after : change.before;
            // A prize found in m_changes has at least one change, and all of them precede row
            // here, so before is set.
            return before->after;
        }
        const auto now = m_now.constFind(prize);
        if (now == m_now.cend())
            return std::nullopt;
        return now.value();
    }

private:
    struct TChange {
        qint64 row;
        qint64 before;
        qint64 after;
    };
    QHash<qint64, std::vector<TChange>> m_changes;
    QHash<qint64, qint64> m_now;
};
} // namespace

// File damage takes precedence. A chain error is rethrown only when the file itself checks clean.
TRecordCheck VerifyDrawRecord(const QString& databaseFile) {
    // The file's own check runs beside the chain's, on a connection of its own; a damaged file
    // is reported as damaged whatever the chain said, since a record read from it proves nothing.
    auto damage = std::async(std::launch::async, [databaseFile] { return fileDamage(databaseFile); });
    TRecordCheck check;
    std::exception_ptr unreadable;
    try {
        check = checkChain(databaseFile);
    } catch (const EAppError&) {
        unreadable = std::current_exception();
    }
    // get waits for the check and also rethrows any exception that fileDamage did not catch.
    const QString problem = damage.get();
    if (!problem.isEmpty()) {
        TRecordCheck damaged;
        damaged.intact = false;
        damaged.problem = problem;
        return damaged;
    }
    if (unreadable)
        std::rethrow_exception(unreadable);
    return check;
}

static TRecordCheck checkChain(const QString& databaseFile) {
    TRecordCheck check;
    // Returns a copy that still carries the row count set before the failure.
    const auto fail = [&](qint64 row, const QString& problem) {
        check.intact = false;
        check.badRow = row;
        check.problem = problem;
        return check;
    };
    TSQLiteDatabase db(databaseFile, DatabaseKey());
    if (!hasTable(db, QStringLiteral("tb_DrawRecord")))
        return fail(0, QStringLiteral("数据文件中没有抽奖记录，无法证明中奖名单没有被改动"));
    std::vector<QString> namesTexts;
    std::vector<TDrawRecordRow> rows = readRows(db, &namesTexts);
    check.rows = static_cast<int>(rows.size());
    // The first row's names are needed now; every other row's are read with its hash, below.
    if (!rows.empty())
        rows.front().event.names = namesOf(namesTexts.front());
    // A record that begins with winners already there was made after them (for a file of an older
    // version, or made anew after the old one was removed): it cannot vouch for those winners.
    if (!rows.empty() && rows.front().event.kind == u"start" && !rows.front().event.names.isEmpty())
        return fail(rows.front().id,
                    QStringLiteral(
                        "抽奖记录从第 %1 行开始时已有 %2 名中奖者：记录表是在他们之后才建立（或被重新建立）"
                        "的，无法证明这些中奖者")
                        .arg(rows.front().id)
                        .arg(rows.front().event.names.size()));
    // Each row's hash depends only on its own text and the previous hash it names, so the rows
    // are read and hashed on every core; the chain is then checked in order.
    std::vector<QString> hashes(rows.size());
    {
        // hardware_concurrency may return 0, and the clamp then gives 1. For 100 rows and 8 parts,
        // step is 13, making 8 tasks with 9 rows in the last. With no rows, no task starts.
        const size_t parts = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8);
        const size_t step = (rows.size() + parts - 1) / parts;
        std::vector<std::future<void>> running;
        for (size_t begin = 0; begin < rows.size(); begin += step)
            running.push_back(std::async(std::launch::async, [&, begin] {
                for (size_t i = begin; i < std::min(rows.size(), begin + step); ++i) {
                    if (i > 0)
                        rows[i].event.names = namesOf(namesTexts[i]);
                    hashes[i] = rowHash(rows[i].previousHash, rows[i].time, rows[i].event);
                }
            }));
        for (auto& part : running)
            part.get();
    }
    // Rows written before draw rows named their rule were drawn under the rule set now.
    const bool ruleNow = IniReadBool(QStringLiteral("Main"), QStringLiteral("NotAllowRepeat"), true,
                                     QFileInfo(databaseFile).absolutePath() + QStringLiteral("/Config.ini"));
    const TPrizePlaces places(db, rows);
    // The chain: each row names the hash before it, and its own hash fits its text.
    QString previous;
    QHash<QString, qint64> winners;   // title -> prize, as the record says
    QHash<QString, qint64> wonAt;     // title -> the row that made them a winner
    QHash<qint64, qint64> perPrize;   // prize -> its winners, as the record says
    QHash<QString, qint64> lastRowOf; // title -> the row that last spoke of it
    // Moving a winner to another prize lowers the old prize's count first, so perPrize always sums
    // to the size of winners.
    const auto setWinner = [&](const QString& name, qint64 prize, qint64 row) {
        const auto was = winners.constFind(name);
        if (was != winners.cend())
            --perPrize[was.value()];
        winners.insert(name, prize);
        wonAt.insert(name, row);
        ++perPrize[prize];
    };
    const auto dropWinner = [&](const QString& name) {
        const auto was = winners.constFind(name);
        if (was == winners.cend())
            return;
        --perPrize[was.value()];
        winners.erase(was);
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        const TDrawRecordRow& r = rows[i];
        // previous starts empty, so the first row must name an empty previous hash.
        if (r.previousHash != previous)
            return fail(r.id, QStringLiteral("第 %1 行记下的上一行指纹与上一行不符").arg(r.id));
        if (hashes[i] != r.hash)
            return fail(r.id, QStringLiteral("第 %1 行的内容与它的指纹不符，已被改动").arg(r.id));
        previous = r.hash;
        const QString& kind = r.event.kind;
        // Start entries are "prize\ttitle", so they are keyed by the title part.
        for (const QString& name : r.event.names)
            lastRowOf.insert(kind == u"start" ? name.section(u'\t', 1) : name, r.id);
        if (kind == u"start") {
            for (const QString& entry : r.event.names)
                setWinner(entry.section(u'\t', 1), entry.section(u'\t', 0, 0).toLongLong(), r.id);
        } else if (kind == u"draw") {
            // A chain that holds together can still say what the draw never allows: it was
            // written by something other than a press.
            if (ruleOf(r.event).value_or(ruleNow))
                for (const QString& name : r.event.names)
                    if (winners.contains(name))
                        return fail(r.id, QStringLiteral(
                                              "第 %1 行：“%2”在第 %3 行已经中奖，不允许重复中奖时又一次中奖")
                                              .arg(r.id)
                                              .arg(name)
                                              .arg(wonAt.value(name)));
            for (const QString& name : r.event.names)
                setWinner(name, r.event.prizeId, r.id);
            // Places are checked after this row's winners are added. The count includes this
            // prize's earlier winners minus those since dropped.
            const std::optional<qint64> room = places.At(r.event.prizeId, r.id);
            if (room && perPrize.value(r.event.prizeId) > *room)
                return fail(r.id,
                            QStringLiteral("第 %1 行之后，奖项“%2”记录的中奖者有 %3 名，多于它的 %4 个名额")
                                .arg(r.id)
                                .arg(r.event.prizeTitle)
                                .arg(perPrize.value(r.event.prizeId))
                                .arg(*room));
        } else if (kind == u"absent" || kind == u"delete") {
            for (const QString& name : r.event.names)
                dropWinner(name);
        } else if (kind == u"clear") {
            // The keys are copied first because dropWinner erases from winners during the loop. A
            // prizeId of 0 clears every prize.
            const QStringList all = winners.keys();
            for (const QString& name : all)
                if (r.event.prizeId == 0 || winners.value(name) == r.event.prizeId)
                    dropWinner(name);
        } else if (kind == u"rename" && !r.event.names.isEmpty()) {
            // The first name is the old title and detail the new one. The winner keeps its prize
            // and the row where it won.
            const QString old = r.event.names.constFirst();
            if (winners.contains(old) && r.event.detail != old) {
                const qint64 row = wonAt.value(old);
                setWinner(r.event.detail, winners.value(old), row);
                dropWinner(old);
                lastRowOf.insert(r.event.detail, r.id);
            }
        }
    }
    // Empty when the record has no rows.
    check.latestHash = previous;
    // The stored winners are exactly those the record says.
    QHash<QString, qint64> stored;
    auto rowsStored = db.FetchTable(
        QStringLiteral("select Title, PrizeID from tb_Name where PrizeID is not null and PrizeID <> ''"));
    for (; !rowsStored->AtEnd(); rowsStored->Advance())
        stored.insert(rowsStored->FieldValByNameAsString(QStringLiteral("Title")),
                      rowsStored->FieldValByNameAsString(QStringLiteral("PrizeID")).toLongLong());
    QStringList differ;
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        if (winners.value(it.key(), -1) != it.value())
            differ << it.key();
    for (auto it = winners.cbegin(); it != winners.cend(); ++it)
        if (!stored.contains(it.key()))
            differ << it.key();
    if (!differ.isEmpty()) {
        std::sort(differ.begin(), differ.end());
        // The reported row is the latest one that mentioned any differing name. For names never
        // mentioned, it falls back to the last row's id, or to 0 for an empty record. For example,
        // A last at row 12 and B never, with a last row of 40, gives 40.
        qint64 row = 0;
        for (const QString& name : differ)
            row = std::max(row, lastRowOf.value(name, rows.empty() ? 0 : rows.back().id));
        return fail(row, QStringLiteral("数据库中的中奖记录与抽奖记录不符（第 %1 行之后）：%2")
                             .arg(row)
                             .arg(differ.join(QStringLiteral("、"))));
    }
    return check;
}
