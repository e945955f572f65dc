#include "DrawModel.h"

#include "Activity.h"
#include "AppPaths.h"
#include "DrawRandom.h"
#include "DrawRecord.h"
#include "EventPump.h"
#include "IniHelper.h"
#include "SqliteHelper.h"
#include "TextConvert.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <functional>
#include <numeric>
#include <utility>

namespace {

QString db() {
    return QString::fromUtf16(kDatabaseFile);
}

// The draw order as SQL accepts it: "desc" for a stored desc in any case, "asc" for anything else.
QString DrawOrderKeyword(const QString& stored) {
    return stored.trimmed().compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0 ? QStringLiteral("desc")
                                                                                     : QStringLiteral("asc");
}

// short: fewer may win than the press would draw, and the line says so beside the count.
QString prizeLineOf(const TCurrentPrize& p, bool rolling, bool shortOfPeople = false) {
    const QString verb = rolling ? QStringLiteral("正在") : QStringLiteral("准备");
    const QString few = shortOfPeople ? QStringLiteral("（只剩 %1 人可抽）").arg(p.PressCount) : QString();
    if (p.Redraw)
        return verb + QStringLiteral("抽取 %1，补抽 %2 名%3（第%4轮，已抽%5名 / 共 %6名）")
                          .arg(p.Title)
                          .arg(p.PressCount)
                          .arg(few)
                          .arg(p.RoundNumber)
                          .arg(p.HadNum)
                          .arg(p.AllNum);
    return verb + QStringLiteral("抽取 ") + p.Title + QStringLiteral("，") + QStringLiteral("本轮抽取 ") +
           QString::number(p.PressCount) + QStringLiteral(" 名") + few + QStringLiteral("（第") +
           QString::number(p.RoundNumber) + QStringLiteral("轮 / 总") + QString::number(p.TotalRounds) +
           QStringLiteral("轮，") + QStringLiteral("已抽") + QString::number(p.HadNum) +
           QStringLiteral("名 / 共 ") + QString::number(p.AllNum) + QStringLiteral("名）");
}

// The names a press draws when nothing is short: a round's, or what is left of the prize.
int naturalPressCount(const TCurrentPrize& p) {
    return p.Remaining >= p.PerNum ? p.PerNum : p.Remaining;
}

// A prize as a row of the prize view gives it, with its rounds.
TCurrentPrize PrizeFromRow(const TSQLiteTable& prize) {
    TCurrentPrize p;
    p.id = prize.FieldValByNameAsString(QStringLiteral("id"));
    p.Title = prize.FieldValByNameAsString(QStringLiteral("Title"));
    p.PrizeTitle = prize.FieldValByNameAsString(QStringLiteral("PrizeTitle"));
    p.AllNum = StrToInt(prize.FieldValByNameAsString(QStringLiteral("AllNum")));
    p.HadNum = StrToInt(prize.FieldValByNameAsString(QStringLiteral("HadNum")));
    // A prize stored with no winners per press would never finish its rounds: draw one at a time.
    p.PerNum = std::max(1, StrToInt(prize.FieldValByNameAsString(QStringLiteral("PerNum"))));
    p.Remaining = p.AllNum - p.HadNum;
    p.PressCount = naturalPressCount(p);
    p.TotalRounds =
        static_cast<int>((qint64(p.AllNum) + p.PerNum - 1) / p.PerNum); // no overflow at the limit
    p.RoundNumber = p.HadNum / p.PerNum + 1;
    return p;
}

// The same prize with the same places: a press may go on with what it loaded.
bool SamePrize(const TCurrentPrize& a, const TCurrentPrize& b) {
    return a.id == b.id && a.Title == b.Title && a.PrizeTitle == b.PrizeTitle && a.AllNum == b.AllNum &&
           a.HadNum == b.HadNum && a.PerNum == b.PerNum;
}

// A press whose prize was deleted or filled meanwhile, or whose names are no longer all people who
// may win: its names are never stored.
class ERollCalledOff : public EAppError {
public:
    using EAppError::EAppError;
};

} // namespace

// Marks long work: ticks that come meanwhile (the work lets timer events through) wait until it
// is over.
class TDrawModel::TBusyScope {
public:
    explicit TBusyScope(TDrawModel& model) : m_model(model) { ++m_model.m_busy; }
    ~TBusyScope() {
        if (--m_model.m_busy > 0)
            return;
        if (std::exchange(m_model.m_tickDeferred, false))
            QTimer::singleShot(0, &m_model, [m = &m_model] {
                if (m->tmrPreview->isActive())
                    m->Tick();
            });
    }
    TBusyScope(const TBusyScope&) = delete;
    TBusyScope& operator=(const TBusyScope&) = delete;

private:
    TDrawModel& m_model;
};

TDrawModel::TDrawModel(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("drawModel"));
    tmrPreview = new QTimer(this);
    tmrPreview->setObjectName(QStringLiteral("tmrPreview"));
    tmrPreview->setInterval(100);
    connect(tmrPreview, &QTimer::timeout, this, [this] {
        try {
            Tick();
        } catch (const EAppError& e) {
            Q_EMIT failed(e.message());
        } catch (const std::exception& e) {
            Q_EMIT failed(QString::fromUtf8(e.what()));
        }
    });
}

TDrawModel::~TDrawModel() = default;

bool TDrawModel::rollingActive() const {
    return m_state == TDrawState::Rolling && tmrPreview->isActive();
}

void TDrawModel::setDrawState(TDrawState state) {
    m_state = state;
    Q_EMIT stateChanged(state);
    Q_EMIT drawChanged(true);
}

void TDrawModel::setDisplayed(const TCurrentPrize& prize, const QString& picName) {
    m_displayed = prize;
    m_displayedPicName = picName;
    Q_EMIT displayedPrizeChanged();
}

TDrawOutcome TDrawModel::LoadCurrentPrize() {
    // On the board with nothing left to draw the board stays, scrolling.
    if (m_state == TDrawState::ShowingResults && nextPrizeRow()->RowCount() == 0)
        return TDrawOutcome::Done;
    return loadPrize(false);
}

// The next prize in the draw order that still has places, as a row of the prize view (none left:
// no row).
std::unique_ptr<TSQLiteTable> TDrawModel::nextPrizeRow() const {
    const QString order =
        DrawOrderKeyword(IniReadString(QStringLiteral("Main"), QStringLiteral("PrizeSort"),
                                       QStringLiteral("asc"), QString::fromUtf16(kConfigFile)));
    return RunQuery(JoinSqlLines({QStringLiteral(" select * "), QStringLiteral(" from vb_Prize_HadNum "),
                                  QStringLiteral(" where AllNum > HadNum "),
                                  QStringLiteral(" order by Sort ") + order, QStringLiteral(" limit 1 ")}),
                    db());
}

void TDrawModel::ShowWhereTheDrawStands() {
    if (m_state != TDrawState::Idle)
        return;
    const qint64 stored =
        RunQuery(QStringLiteral("select count(*) from tb_Name where PrizeID is not null and PrizeID <> ''"),
                 db())
            ->IntegerAt(0);
    if (stored == 0) { // a new event: the start screen as always
        if (!m_prizeLine.isEmpty()) {
            m_prizeLine.clear(); // the winners were cleared since the line was shown
            Q_EMIT prizeChanged();
        }
        return;
    }
    const auto prize = nextPrizeRow();
    if (prize->RowCount() == 0) {
        m_prizeLine = QStringLiteral("已保存 %1 名中奖者，所有奖项已抽完").arg(stored);
    } else {
        TCurrentPrize next = PrizeFromRow(*prize);
        countRecordedRounds(next);
        m_prizeLine = QStringLiteral("已保存 %1 名中奖者，下一个：%2 第%3轮")
                          .arg(stored)
                          .arg(next.Title)
                          .arg(next.RoundNumber);
    }
    Q_EMIT prizeChanged();
}

TDrawOutcome TDrawModel::loadPrize(bool afterStop) {
    const auto prize = nextPrizeRow();
    if (prize->RowCount() == 0) {
        CurrentPrize.PressCount = 0;
        if (RunQuery(QStringLiteral("select count(*) from tb_Prize"), db())->IntegerAt(0) == 0) {
            // Nothing was set up: say where to start instead of calling the draw complete.
            setDrawState(TDrawState::Idle);
            setDisplayed({}, {});
            return TDrawOutcome::NothingSetUp;
        }
        setDrawState(TDrawState::Finished);
        m_prizeLine = QStringLiteral("所有奖项已抽完"); // not the last roll's line any more
        Q_EMIT prizeChanged();
        if (afterStop) {
            // The winners just drawn keep their prize beside them; the question comes with the
            // next space press.
            m_prizeDisplayStale = true;
            return TDrawOutcome::Done;
        }
        m_prizeDisplayStale = false;
        setDisplayed({}, {});
        return TDrawOutcome::AskBoardFinished;
    }
    setDrawState(TDrawState::Ready);

    TCurrentPrize p = PrizeFromRow(*prize);
    countRecordedRounds(p);
    CurrentPrize = p;
    m_currentPicName = prize->FieldValByNameAsString(QStringLiteral("PicName"));
    // After a stop press the prize display keeps the prize just won until the next space press.
    m_prizeDisplayStale = afterStop;
    if (!afterStop)
        setDisplayed(p, m_currentPicName);
    m_prizeLine = prizeLineOf(p, false);
    Q_EMIT prizeChanged();
    PreloadPool();
    if (!afterStop)
        announce(); // the stage shows nothing else yet: the prize stands there at once
    return TDrawOutcome::Done;
}

// A press that fills places whose winners went after every place was drawn once is a round of its
// own (补抽), not the round it replaces: the rounds are the presses the record holds.
void TDrawModel::countRecordedRounds(TCurrentPrize& p) {
    TSQLiteDatabase database(DataFilePath(db()), DatabaseKey());
    if (m_rounds.prizeId != p.id)
        m_rounds = {p.id, 0, {}};
    m_rounds.upToRow = CountPrizePresses(database, p.id.toLongLong(), m_rounds.upToRow, m_rounds.done);
    const TPrizePresses& done = m_rounds.done;
    if (done.names < p.HadNum)
        return; // winners from before the record: counted by places, as always
    if (p.HadNum == 0 && !HasAbsenteesOf(database, p.id.toLongLong()))
        return; // every winner deleted, none absent: the prize starts again from its first round
    p.RoundNumber = done.presses + 1;
    p.Redraw = done.names >= p.AllNum;
    p.TotalRounds =
        done.presses + (p.Redraw ? 0 : static_cast<int>((p.AllNum - done.names + p.PerNum - 1) / p.PerNum));
}

// The prizes change or the winners go: every prize is announced again before its first roll.
void TDrawModel::forgetAnnouncements() {
    endAnnouncement();
    m_announcedId.clear();
}

void TDrawModel::endAnnouncement() {
    if (m_announcing.id.isEmpty())
        return;
    m_announcing = {};
    Q_EMIT announcementChanged();
}

bool TDrawModel::announce() {
    if (!m_announcePrizes || CurrentPrize.HadNum != 0 || CurrentPrize.id == m_announcedId ||
        !m_unsavedNames.isEmpty())
        return false;
    m_announcedId = CurrentPrize.id;
    m_announcing = CurrentPrize;
    m_announcingPicName = m_currentPicName;
    Q_EMIT announcementChanged();
    return true;
}

namespace {
std::function<qint64()>& pressClock() {
    static std::function<qint64()> clock = [] {
        static const QElapsedTimer started = [] {
            QElapsedTimer t;
            t.start();
            return t;
        }();
        return started.elapsed();
    };
    return clock;
}
} // namespace

void TDrawModel::setClock(std::function<qint64()> clock) {
    pressClock() = std::move(clock);
}

TDrawOutcome TDrawModel::SpacePress() {
    const qint64 now = pressClock()();
    if (m_lastPressAt && now - *m_lastPressAt < kPressGapMs)
        return TDrawOutcome::Ignored;
    if (m_state == TDrawState::Rolling && now - m_rollStartedAt < m_minRollMs)
        return TDrawOutcome::Ignored; // the names have not been seen yet: they roll on
    m_lastPressAt = now;
    if (m_state == TDrawState::Ready && !m_unsavedNames.isEmpty()) {
        StoreShownWinners(); // the names of the last stop press, again: no new roll
        return TDrawOutcome::Done;
    }
    if (m_prizeDisplayStale && m_state == TDrawState::Ready) {
        m_prizeDisplayStale = false;
        setDisplayed(CurrentPrize, m_currentPicName);
    }
    switch (m_state) {
    case TDrawState::Ready:
        if (announce())
            return TDrawOutcome::Done;
        return StartPress();
    case TDrawState::Rolling:
        StopPress();
        return TDrawOutcome::Done;
    case TDrawState::ShowingResults:
        tmrPreview->stop();
        // Places are left (the board was opened mid-draw, or a prize was added while it stood):
        // the draw goes on.
        if (m_boardMidDraw || nextPrizeRow()->RowCount() > 0) {
            ReturnToDraw();
            return TDrawOutcome::Done;
        }
        return TDrawOutcome::AskBoardAgain;
    case TDrawState::Idle:
    case TDrawState::Finished:
        return LoadCurrentPrize();
    }
    return TDrawOutcome::Done;
}

TDrawOutcome TDrawModel::StartPress() {
    SetCurrentActivity("开始按键");
    // The file changed since the prize was loaded: the prize may have changed with it, and then
    // this press shows it as it is now instead of rolling for what it was.
    if (BuildCandidatePool()) {
        const auto row = nextPrizeRow();
        if (row->RowCount() == 0 || !SamePrize(PrizeFromRow(*row), CurrentPrize)) {
            forgetAnnouncements();
            return loadPrize(false);
        }
    }
    if (CandidatePool.isEmpty())
        return TDrawOutcome::NoCandidates; // nothing would roll: the view says what is missing
    m_lastStored = {};
    endAnnouncement();
    m_state = TDrawState::Rolling; // the line below is the rolling one
    fitPressToPool();
    setDrawState(TDrawState::Rolling);
    m_rollStartedAt = pressClock()(); // after the pool is read: the roll the audience sees
    Q_EMIT rollStarted();
    // The first names of this round are on the stage at once: a stop press never finds the
    // last round's names there.
    Tick();
    if (CurrentPrize.AllNum != CurrentPrize.HadNum)
        tmrPreview->start();
    return TDrawOutcome::Done;
}

void TDrawModel::fitPressToPool() {
    const int natural = naturalPressCount(CurrentPrize);
    CurrentPrize.PressCount = static_cast<int>(std::min<qsizetype>(natural, CandidatePool.size()));
    m_prizeLine =
        prizeLineOf(CurrentPrize, m_state == TDrawState::Rolling, CurrentPrize.PressCount < natural);
    Q_EMIT prizeChanged();
}

void TDrawModel::StopPress() {
    SetCurrentActivity("停止按键");
    setDrawState(TDrawState::Ready);
    tmrPreview->stop();
    m_unsavedNames = ShownNames;
    m_unsavedPositions = m_shownPositions;
    m_unsavedPrize = CurrentPrize; // the prize and round they were drawn for, whatever is loaded meanwhile
    StoreShownWinners();
}

// Records the names on the stage, then prepares the next round. When the names cannot be stored
// they stay on the stage with the same prize and round, and the next space press tries again.
bool TDrawModel::StoreShownWinners() {
    if (!m_unsavedNames.isEmpty()) {
        try {
            recordAndKeepPool(m_unsavedNames, m_unsavedPrize, &m_unsavedPositions);
        } catch (const ERollCalledOff& e) {
            dropRoll(e.message());
            return false;
        } catch (const EAppError& e) {
            Q_EMIT problem(
                QStringLiteral(
                    "舞台上的 %1 个中奖名单还没有保存！\n\n"
                    "名单保持不变。排除故障后再按空格键，将重新保存这些名单（不会重新抽取）。\n\n原因：%2")
                    .arg(m_unsavedNames.size())
                    .arg(e.message()));
            return false;
        }
    }
    if (!m_unsavedNames.isEmpty())
        m_lastStored = {m_unsavedNames, m_unsavedPrize.Title, m_unsavedPrize.RoundNumber,
                        m_unsavedPrize.Redraw, m_unsavedPrize.id.toLongLong()};
    m_unsavedNames.clear();
    ShownNames.clear();
    Q_EMIT winnersStored();
    loadPrize(true);
    return true;
}

TDrawModel::TPoolBasis TDrawModel::poolBasis() {
    const QString file = DataFilePath(db());
    if (!m_watch) {
        m_watch = std::make_unique<TSQLiteDatabase>(file, DatabaseKey());
        m_watchWal = m_watch->FetchTable(QStringLiteral("PRAGMA journal_mode"))
                         ->FieldAsString(0)
                         .compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
    }
    TPoolBasis basis;
    // The first page's bytes change with every commit and cost no lock to read: the press that
    // keeps its pool stays as quick on Windows as here.
    if (m_watchWal)
        basis.dataVersion = m_watch->FetchTable(QStringLiteral("PRAGMA data_version"))->IntegerAt(0);
    else
        basis.header = m_watch->FileStart(100);
    const QFileInfo info(file); // a file put in its place is another file
    basis.fileSize = info.size();
    basis.modified = info.lastModified();
    basis.repeatRule = RepeatRule;
    return basis;
}

bool TDrawModel::BuildCandidatePool() {
    TBusyScope busy(*this);
    const TPoolBasis now = poolBasis();
    const bool readAgain = !m_poolKept || now != m_basis;
    if (readAgain) {
        m_poolKept = false;
        TPoolRead read = takePreload(now);
        if (!read.done)
            read = ReadPool(PoolQuery(RepeatRule, HasAbsentees(db())), true);
        keepPool(std::move(read), now);
    }
    return readAgain;
}

void TDrawModel::keepPool(TPoolRead&& read, const TPoolBasis& basis) {
    CandidatePool = std::move(read.pool);
    m_poolIds = std::move(read.ids);
    m_poolIdsUnique = read.uniqueTitles;
    // The fingerprint goes into the record at the stop press: it is summed meanwhile, while the
    // names roll, so the start press does not wait for it.
    m_fingerprint = {};
    m_fingerprintAhead = std::async(std::launch::async, [pool = CandidatePool] {
        TPoolFingerprint sum;
        for (const QString& title : pool)
            sum.Add(title);
        return sum;
    });
    m_basis = basis;
    m_poolKept = true;
    m_positions.resize(CandidatePool.size());
    std::iota(m_positions.begin(), m_positions.end(), 0);
    Q_EMIT poolChanged();
}

TPoolFingerprint& TDrawModel::poolFingerprint() {
    if (m_fingerprintAhead.valid()) {
        while (m_fingerprintAhead.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
            KeepResponsive();
        m_fingerprint = m_fingerprintAhead.get(); // its copy of the pool goes with it
    }
    return m_fingerprint;
}

void TDrawModel::TakeReadAhead() {
    // Never inside a press: its read may be waiting for this very read-ahead.
    if (m_busy > 0 || !m_preload.valid() ||
        m_preload.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    m_readAheadWatch->stop();
    const TPoolBasis now = poolBasis();
    TPoolRead read = takePreload(now);
    if (!read.done) {
        PreloadPool(); // the file changed again while it was read: read it as it is now
        return;
    }
    keepPool(std::move(read), now);
    if (m_state == TDrawState::Rolling)
        poolReplacedMidRoll();
}

void TDrawModel::followPoolMidRoll() {
    // Participants deleted, cleared or added while the names roll, here or by another program:
    // the list is read again beside the roll, and the names come from it once it is read.
    if (m_poolKept && !m_preload.valid() && poolBasis() != m_basis)
        PreloadPool();
}

void TDrawModel::poolReplacedMidRoll() {
    if (CandidatePool.isEmpty()) {
        dropRoll(QStringLiteral("参与者名单在抽奖时被清空，没有可以中奖的人了。请先添加参选人。"), false);
        return;
    }
    fitPressToPool();
    if (tmrPreview->isActive())
        Tick(); // none of the old list's names stays on the stage
}

void TDrawModel::PreloadPool() {
    if (m_preload.valid())
        return;
    const TPoolBasis now = poolBasis();
    if (m_poolKept && now == m_basis)
        return;
    // Read on a thread of its own, on a connection of its own: by the start press that follows
    // the pool is ready. What the read began from decides whether the press may take it.
    m_preloadBasis = now;
    m_preload = std::async(std::launch::async, [sql = PoolQuery(RepeatRule, HasAbsentees(db()))] {
        try {
            return ReadPool(sql, false);
        } catch (const std::exception&) {
            return TPoolRead{}; // read again at the press, where a failure is shown
        }
    });
    if (!m_readAheadWatch) {
        m_readAheadWatch = new QTimer(this);
        m_readAheadWatch->setInterval(50);
        connect(m_readAheadWatch, &QTimer::timeout, this, [this] {
            try {
                TakeReadAhead();
            } catch (const EAppError&) {
                m_readAheadWatch->stop(); // the start press reads it and shows what failed
            }
        });
    }
    m_readAheadWatch->start();
}

TDrawModel::TPoolRead TDrawModel::takePreload(const TPoolBasis& now) {
    if (!m_preload.valid())
        return {};
    while (m_preload.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
        KeepResponsive();
    TPoolRead read = m_preload.get();
    return m_preloadBasis == now ? std::move(read) : TPoolRead{};
}

QString TDrawModel::MayWinCondition(bool notAllowRepeat, bool absentees) {
    // Winners marked absent stay out of every later draw until the winners are cleared.
    const QString notAbsent = QStringLiteral(" id not in (select NameID from tb_Absent) ");
    const QString notWon = QStringLiteral(" (PrizeID is null or PrizeID = '') ");
    if (notAllowRepeat && absentees)
        return notWon + QStringLiteral(" and ") + notAbsent;
    if (notAllowRepeat)
        return notWon;
    if (absentees)
        return notAbsent;
    return {};
}

QString TDrawModel::PoolQuery(bool notAllowRepeat, bool absentees) {
    // The picks draw random positions, so the rows are taken in the order they come: sorting
    // a hundred thousand rows at random would only make the start press slower.
    QStringList sql = {QStringLiteral(" select id, Title "), QStringLiteral(" from tb_Name ")};
    const QString mayWin = MayWinCondition(notAllowRepeat, absentees);
    if (!mayWin.isEmpty())
        sql << QStringLiteral(" where ") + mayWin;
    return JoinSqlLines(sql);
}

TDrawModel::TPoolRead TDrawModel::ReadPool(const QString& sql, bool keepResponsive) {
    TPoolRead read;
    TSQLiteDatabase database(DataFilePath(db()), DatabaseKey());
    // A title stands once in the pool even where a file made elsewhere holds it twice, so every
    // tick can end. Our own files keep titles unique, and need no check.
    const bool unique =
        database
            .FetchTable(QStringLiteral("select 1 from sqlite_master where type = 'index' and "
                                       "name = 'ix_Name_Title' and sql like 'create unique%'"))
            ->RowCount() > 0;
    read.uniqueTitles = unique;
    // The rows are read in two halves of the ids at once, each on a connection of its own: a
    // million names are read in half the time the press would otherwise stand still.
    const auto bounds = database.FetchTable(QStringLiteral("select min(id), max(id) from tb_Name"));
    const qint64 first = bounds->IntegerAt(0);
    const qint64 last = bounds->IntegerAt(1);
    const qint64 middle = first + (last - first) / 2;
    const auto idsBetween = [&sql](qint64 from, qint64 to) {
        return QStringLiteral("select id, Title from (%1) where id between %2 and %3")
            .arg(sql)
            .arg(from)
            .arg(to);
    };
    struct THalf {
        QStringList pool;
        std::vector<qint64> ids;
    };
    const auto readHalf = [](TSQLiteDatabase& on, const QString& query, bool responsive) {
        THalf half;
        int rows = 0;
        on.EachIdAndText(query, [&](qint64 id, QString&& name) {
            if (responsive && (++rows & 1023) == 0)
                KeepResponsive();
            half.pool.append(std::move(name));
            half.ids.push_back(id);
        });
        return half;
    };
    std::future<THalf> upper;
    if (last > first)
        upper = std::async(std::launch::async, [&readHalf, query = idsBetween(middle + 1, last)] {
            TSQLiteDatabase own(DataFilePath(db()), DatabaseKey());
            return readHalf(own, query, false);
        });
    THalf lower;
    try {
        lower = readHalf(database, idsBetween(first, last > first ? middle : last), keepResponsive);
    } catch (...) {
        if (upper.valid())
            upper.wait(); // it reads through what this frame owns
        throw;
    }
    if (upper.valid()) {
        while (keepResponsive && upper.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
            KeepResponsive();
        THalf high = upper.get();
        lower.pool.append(std::move(high.pool));
        lower.ids.insert(lower.ids.end(), high.ids.begin(), high.ids.end());
    }
    if (unique) {
        read.pool = std::move(lower.pool);
        read.ids = std::move(lower.ids);
    } else {
        QSet<QString> seen;
        for (qsizetype i = 0; i < lower.pool.size(); ++i) {
            if (seen.contains(lower.pool[i]))
                continue;
            seen.insert(lower.pool[i]);
            read.pool.append(lower.pool[i]);
            read.ids.push_back(lower.ids[static_cast<size_t>(i)]);
        }
    }
    read.done = true;
    return read;
}

void TDrawModel::Tick() {
    if (m_busy > 0) {
        m_tickDeferred = true;
        return;
    }
    TBusyScope busy(*this);
    if (m_state == TDrawState::Rolling)
        followPoolMidRoll();
    ShownNames.clear();
    const int pool = static_cast<int>(CandidatePool.size());
    if (pool == 0 || CurrentPrize.AllNum == CurrentPrize.HadNum) {
        tmrPreview->stop();
        return;
    }
    if (pool < CurrentPrize.PressCount)
        CurrentPrize.PressCount = pool;
    // Each pick is uniform over the positions not picked yet: the same as picking any position and
    // picking again while its name is already shown, without the repeats. Titles in the pool are
    // distinct, so distinct positions are distinct names.
    const int count = CurrentPrize.PressCount;
    std::vector<int> picks(static_cast<size_t>(count));
    ShownNames.reserve(count);
    m_shownPositions.resize(static_cast<size_t>(count));
    for (int drawn = 0; drawn < count; ++drawn) {
        KeepResponsive();
        const int pick = drawn + RandomPosition(pool - drawn);
        std::swap(m_positions[drawn], m_positions[pick]);
        picks[drawn] = pick;
        m_shownPositions[drawn] = m_positions[drawn];
        ShownNames.append(CandidatePool[m_positions[drawn]]);
    }
    // Put the positions back, so every tick starts from the same order.
    for (int drawn = count - 1; drawn >= 0; --drawn)
        std::swap(m_positions[drawn], m_positions[picks[drawn]]);
    Q_EMIT namesChanged();
    Q_EMIT drawChanged(false);
}

void TDrawModel::RecordWinners(const QStringList& names, const TCurrentPrize& prize) {
    recordAndKeepPool(names, prize, nullptr);
}

void TDrawModel::recordAndKeepPool(const QStringList& names, const TCurrentPrize& prize,
                                   const std::vector<int>* positions) {
    if (names.isEmpty())
        return;
    TBusyScope busy(*this);
    // Nobody else may have written since the pool was read, or the pool is read again anyway.
    const bool keep = m_poolKept && poolBasis() == m_basis;
    const qint64 prizeId = prize.id.toLongLong();
    // One transaction for the press: all winners are on disk before the next prize is shown, or
    // none is and the failure reaches the caller.
    TStatementBatch batch(db());
    // Room for every page a press of a thousand touches in a file of a million: a smaller cache
    // spills pages to the file in the middle of the transaction.
    batch.database().RunSql(QStringLiteral("pragma cache_size = -65536"));
    // Checked in the transaction that stores them: no winner under a prize that is gone or full.
    const QString noRoom = noRoomFor(batch.database(), prize, names.size());
    if (!noRoom.isEmpty())
        throw ERollCalledOff(noRoom);
    EnsureDrawRecord(batch.database()); // before the change, so that a new record starts from what was there
    // Each winner is checked here, in the transaction that stores them: whatever changed the list
    // while the names rolled, nobody is announced who is not stored.
    std::vector<qint64> rows = winnerRows(batch.database(), names, positions);
    // In the order of the table, so that neighbouring winners share the pages already read. A
    // file made elsewhere may hold a title twice: every row of the winner's title wins, so that
    // the other cannot be drawn again.
    std::sort(rows.begin(), rows.end());
    TSQLiteStatement update(batch.database(),
                            m_poolIdsUnique ? QStringLiteral(" update tb_Name set PrizeID = ? where id = ?")
                                            : QStringLiteral(" update tb_Name set PrizeID = ?1 where Title = "
                                                             "(select Title from tb_Name where id = ?2)"));
    for (const qint64 row : rows) {
        KeepResponsive();
        update.RunWith({prizeId, row});
    }
    // The record of the press, in the same transaction as the winners it records.
    TDrawEvent event;
    event.kind = QStringLiteral("draw");
    event.prizeId = prizeId;
    event.prizeTitle = prize.Title;
    event.round = prize.RoundNumber;
    event.poolSize = CandidatePool.size();
    event.poolHash = poolFingerprint().Text();
    event.names = names;
    event.detail = DrawEventDetail(RepeatRule, prize.Redraw);
    AppendDrawEvent(batch.database(), event);
    batch.Commit();
    m_poolKept = false;
    if (keep) {
        takeOutOfPool(names, positions);
        m_basis = poolBasis();
        m_poolKept = true;
    }
}

std::vector<qint64> TDrawModel::winnerRows(TSQLiteDatabase& database, const QStringList& names,
                                           const std::vector<int>* positions) const {
    QString mayWin = MayWinCondition(RepeatRule, HasAbsentTable(database));
    if (mayWin.isEmpty())
        mayWin = QStringLiteral("1");
    // By the row the pool read each name from (the same person, not a namesake added since), else
    // by name.
    const std::vector<qint64> known = idsOf(names, positions);
    TSQLiteStatement byRow(
        database, QStringLiteral("select id from tb_Name where id = ? and Title = ? and (") + mayWin + u')');
    TSQLiteStatement byTitle(database, QStringLiteral("select id from tb_Name where Title = ? and (") +
                                           mayWin + QStringLiteral(") order by id limit 1"));
    std::vector<qint64> rows;
    rows.reserve(static_cast<size_t>(names.size()));
    QStringList gone;
    for (qsizetype i = 0; i < names.size(); ++i) {
        KeepResponsive();
        const std::optional<qint64> row = known.empty()
                                              ? byTitle.IntegerWith({names[i]})
                                              : byRow.IntegerWith({known[static_cast<size_t>(i)], names[i]});
        if (row)
            rows.push_back(*row);
        else
            gone << QStringLiteral("“%1”").arg(names[i]);
    }
    if (gone.isEmpty())
        return rows;
    constexpr qsizetype kNamed = 5;
    const QString who = gone.size() <= kNamed ? gone.join(QStringLiteral("、"))
                                              : gone.mid(0, kNamed).join(QStringLiteral("、")) +
                                                    QStringLiteral(" 等 %1 人").arg(gone.size());
    throw ERollCalledOff(
        who + QStringLiteral(" 已不在可以中奖的名单中（在抽奖时被删除、已经中奖或被标记为缺席）。"));
}

QString TDrawModel::noRoomFor(TSQLiteDatabase& database, const TCurrentPrize& prize, qsizetype names) {
    const qint64 id = prize.id.toLongLong();
    const auto row = database.FetchTable(
        QStringLiteral(
            "select AllNum, (select count(*) from tb_Name where PrizeID = %1) from tb_Prize where id = %1")
            .arg(id));
    if (row->RowCount() == 0)
        return QStringLiteral("奖项“%1”已被删除。").arg(prize.Title);
    const qint64 room = row->IntegerAt(0) - row->IntegerAt(1);
    if (room >= names)
        return {};
    if (room <= 0)
        return QStringLiteral("奖项“%1”的 %2 个名额已经抽满。").arg(prize.Title).arg(row->IntegerAt(0));
    return QStringLiteral("奖项“%1”只剩 %2 个名额，少于本轮的 %3 名。").arg(prize.Title).arg(room).arg(names);
}

// A roll, or a stop press not yet stored, whose prize can no longer take its names: the names
// leave the stage unstored, the prize is loaded again, and the operator is told why.
void TDrawModel::dropRoll(const QString& why, bool canDrawAgain) {
    const qsizetype names = std::max(ShownNames.size(), m_unsavedNames.size());
    tmrPreview->stop();
    ShownNames.clear();
    m_shownPositions.clear();
    m_unsavedNames.clear();
    m_unsavedPositions.clear();
    forgetAnnouncements();
    if (m_state == TDrawState::Rolling)
        setDrawState(TDrawState::Ready); // loading below may end in another state
    loadPrize(false);
    Q_EMIT namesChanged();
    Q_EMIT drawChanged(true);
    Q_EMIT problem(why +
                   QStringLiteral("\n\n本轮抽奖已停止，舞台上的 %1 个名字没有保存为中奖者。").arg(names) +
                   (canDrawAgain ? QStringLiteral("\n请按空格键重新抽取。") : QString()));
}

void TDrawModel::PrizesChanged() {
    switch (m_state) {
    case TDrawState::Rolling:
        if (rollingActive()) {
            TSQLiteDatabase database(DataFilePath(db()), DatabaseKey());
            const QString noRoom = noRoomFor(database, CurrentPrize, ShownNames.size());
            if (!noRoom.isEmpty())
                dropRoll(noRoom);
        }
        return; // a roll that goes on stores under its prize, which still has room
    case TDrawState::Ready:
    case TDrawState::Finished:
        if (!m_unsavedNames.isEmpty())
            return;                       // the press keeps its prize; storing it checks that prize
        if (!m_announcing.id.isEmpty()) { // announced again as it is now, or the next prize
            forgetAnnouncements();
        }
        // Winners on the stage keep their prize beside them until the next press, unless that
        // prize is gone (and its winners with it), or one of them is no winner any more (deleted
        // from the list): the press leaves the stage, as after absences.
        if (m_prizeDisplayStale) {
            const bool prizeGone =
                RunQuery(
                    QStringLiteral("select 1 from tb_Prize where id = %1").arg(m_displayed.id.toLongLong()),
                    db())
                    ->RowCount() == 0;
            const QStringList still = prizeGone ? QStringList() : stillWinners(m_lastStored.names);
            if (still.size() != m_lastStored.names.size()) {
                m_prizeDisplayStale = false;
                m_lastStored.names = still;
                Q_EMIT namesChanged(); // none: the stage shows its prompt
            }
        }
        loadPrize(m_prizeDisplayStale);
        return;
    case TDrawState::Idle:
        ShowWhereTheDrawStands();
        return;
    case TDrawState::ShowingResults:
        return; // leaving the board loads the prize
    }
}

// The rows of the names at the pool positions the tick drew them from, in the names' order; none
// when the positions are not the pool's now.
std::vector<qint64> TDrawModel::idsOf(const QStringList& names, const std::vector<int>* positions) const {
    std::vector<qint64> rows;
    if (!positions || positions->size() != static_cast<size_t>(names.size()))
        return rows;
    rows.reserve(positions->size());
    for (size_t i = 0; i < positions->size(); ++i) {
        const int at = (*positions)[i];
        if (at < 0 || at >= CandidatePool.size() || CandidatePool[at] != names[static_cast<qsizetype>(i)])
            return {};
        rows.push_back(m_poolIds[static_cast<size_t>(at)]);
    }
    return rows;
}

// The winners just stored leave the kept pool when nobody may win twice: by the positions the
// tick drew them from where known, else by name.
void TDrawModel::takeOutOfPool(const QStringList& names, const std::vector<int>* positions) {
    if (!RepeatRule)
        return;
    std::vector<int> at;
    if (positions && positions->size() == static_cast<size_t>(names.size())) {
        at = *positions;
        for (size_t i = 0; i < at.size(); ++i)
            if (at[i] < 0 || at[i] >= CandidatePool.size() ||
                CandidatePool[at[i]] != names[static_cast<qsizetype>(i)]) {
                at.clear(); // not the pool's names after all
                break;
            }
    }
    if (at.empty()) {
        const QSet<QString> leaving(names.cbegin(), names.cend());
        for (int i = 0; i < CandidatePool.size(); ++i)
            if (leaving.contains(CandidatePool[i]))
                at.push_back(i);
    }
    // The last name takes each place that is freed: the order of the pool means nothing.
    std::sort(at.begin(), at.end(), std::greater<>());
    for (const int i : at) {
        poolFingerprint().Remove(CandidatePool[i]);
        CandidatePool.swapItemsAt(i, CandidatePool.size() - 1);
        CandidatePool.removeLast();
        m_poolIds[static_cast<size_t>(i)] = m_poolIds.back(); // the ids move with their names
        m_poolIds.pop_back();
    }
    m_positions.resize(CandidatePool.size()); // still 0, 1, 2, ...: every tick puts them back
}

TDrawOutcome TDrawModel::RequestResults() {
    // The results so far, at any time outside a roll; 返回抽奖界面 leads back to the same prize.
    if (rollingActive())
        return TDrawOutcome::Refused;
    if (!m_unsavedNames.isEmpty())
        return TDrawOutcome::UnsavedWinners;
    EnterResults();
    return TDrawOutcome::Done;
}

void TDrawModel::EnterResults() {
    endAnnouncement();
    if (m_state != TDrawState::ShowingResults)
        m_boardMidDraw = m_state != TDrawState::Finished;
    setDrawState(TDrawState::ShowingResults);
    Q_EMIT resultsWanted();
}

void TDrawModel::ReturnToDraw() {
    // Back on the draw, the next prize stands there at once (announced, when that is on): the next
    // press starts its roll. A press spent on a stop that stores nothing was a press the operator
    // did not see taken.
    m_unsavedNames.clear();
    tmrPreview->stop();
    loadPrize(false); // all drawn: Finished, and the question about the board waits for the next press
    Q_EMIT returnedToDraw();
}

void TDrawModel::Halt() {
    forgetAnnouncements(); // the winners are cleared
    if (m_state == TDrawState::ShowingResults)
        setDrawState(TDrawState::Idle); // off the board before the next box can move the mouse
    tmrPreview->stop();
    m_unsavedNames.clear();
    m_lastStored = {}; // not winners any more
    Q_EMIT drawChanged(true);
}

bool TDrawModel::CanMarkAbsent() const {
    return !rollingActive() && m_unsavedNames.isEmpty();
}

// Those of the last press's winners who are stored winners of its prize still.
QStringList TDrawModel::stillWinners(const QStringList& names) const {
    if (names.isEmpty())
        return {};
    TSQLiteDatabase database(DataFilePath(db()), DatabaseKey());
    TSQLiteStatement won(database, QStringLiteral("select 1 from tb_Name where Title = ? and PrizeID = ?"));
    QStringList still;
    for (const QString& name : names)
        if (won.RunWith({name, m_lastStored.prizeId}))
            still << name;
    return still;
}

TDrawOutcome TDrawModel::AfterAbsentMarked() {
    // The winners just read out lose those who are absent.
    m_lastStored.names = stillWinners(m_lastStored.names);
    // The prize is incomplete again: the next presses redraw exactly the missing places.
    if (m_state == TDrawState::ShowingResults)
        setDrawState(TDrawState::Idle);
    return LoadCurrentPrize();
}
