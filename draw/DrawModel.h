#pragma once

#include "DrawRecord.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <vector>

class QTimer;
class TSQLiteDatabase;

enum class TDrawState : quint8 { Idle = 0, Rolling = 1, Ready = 2, Finished = 3, ShowingResults = 4 };

// The prize being drawn and where its draw stands.
struct TCurrentPrize {
    QString id;
    QString Title;
    QString PrizeTitle;
    int AllNum = 0;
    int HadNum = 0;
    int Remaining = 0;
    int PerNum = 0;
    int PressCount = 0;
    int TotalRounds = 0;
    int RoundNumber = 0;
    // Every place was drawn once and some winners went (absent, deleted): this press fills their
    // places, a round of its own.
    bool Redraw = false;
};

// What a view must do after a command: the boxes are the views', the model shows none.
enum class TDrawOutcome : quint8 {
    Done,
    NothingSetUp,     // no prize at all: say where to start
    NoCandidates,     // nobody left to draw the current prize from
    AskBoardFinished, // every prize is drawn: ask whether to show the board
    AskBoardAgain,    // space on the board: ask whether to show it again
    Refused,          // a roll is on: nothing happened
    UnsavedWinners,   // names on the stage are not stored yet: store them first
    Ignored,          // too soon after the last press, or a stop before the names were seen
};

// The draw itself, with no window: its state, the current prize and round, the pool, the names of
// each tick, the press that could not be stored, and the record of every press. The stage and the
// console watch it and send it commands; it emits what changed and never shows a box.
class TDrawModel : public QObject {
    Q_OBJECT

public:
    explicit TDrawModel(QObject* parent = nullptr);
    ~TDrawModel() override;

    TDrawState DrawState() const { return m_state; }
    const TCurrentPrize& currentPrize() const { return CurrentPrize; }
    const QStringList& candidatePool() const { return CandidatePool; }
    const QStringList& shownNames() const { return ShownNames; }
    // The winners of the last press stored, with their prize and round, until the next start
    // press: what the operator reads out.
    struct TStoredPress {
        QStringList names;
        QString prizeTitle;
        int round = 0;
        bool redraw = false;
        qint64 prizeId = 0;
    };
    const TStoredPress& lastStoredPress() const { return m_lastStored; }
    // Those of them who are stored winners of its prize still, as the file holds it now.
    QStringList lastPressStillWinners() const { return stillWinners(m_lastStored.names); }
    // Names shown after a stop press whose recording failed; the next space press stores them.
    const QStringList& unsavedNames() const { return m_unsavedNames; }
    bool repeatRule() const { return RepeatRule; }
    void setRepeatRule(bool notAllowRepeat) { RepeatRule = notAllowRepeat; }
    // The bottom line of the stage: which prize, which round, how many.
    const QString& prizeLine() const { return m_prizeLine; }
    // The prize shown beside the names: the one loaded, or after a stop press the one just won
    // until the next space press. Empty when none is shown.
    const TCurrentPrize& displayedPrize() const { return m_displayed; }
    const QString& displayedPicName() const { return m_displayedPicName; }
    bool rollingActive() const;
    QTimer* previewTimer() const { return tmrPreview; }

    // Space, wherever it was pressed. A clicker's or a nervous hand's double press must not draw
    // winners nobody saw: a stop press is taken only once the names have rolled for the minimum
    // roll time, and a press within kPressGapMs of the last press taken is ignored.
    TDrawOutcome SpacePress();
    static constexpr int kPressGapMs = 500;
    void setMinRollMs(int ms) { m_minRollMs = ms; }
    // Each prize announced before its first roll: the press that would start it shows the
    // prize large instead, and the next press starts the roll.
    void setAnnouncePrizes(bool on) { m_announcePrizes = on; }
    // The prize being announced now (empty id when none).
    const TCurrentPrize& announcedPrize() const { return m_announcing; }
    const QString& announcedPicName() const { return m_announcingPicName; }
    int minRollMs() const { return m_minRollMs; }
    // The clock presses are timed by, in milliseconds (only differences count): tests set their own.
    static void setClock(std::function<qint64()> clock);
    TDrawOutcome LoadCurrentPrize();
    // At start, after a restart mid-event: the bottom line says how many winners are stored and
    // which prize and round come next. Nothing while no winner is stored.
    void ShowWhereTheDrawStands();
    // The pool of the start press. It is read once and then kept: the model's own stop presses
    // take their winners out of it, anything else that changes the database (the participant
    // list, absentees, another program) or the repeat rule has it read again.
    // True when it was read again.
    bool BuildCandidatePool();
    // Reads the pool on a thread of its own when it is not kept, for the next start press: done
    // whenever a prize is loaded.
    void PreloadPool();
    // Read again at the next start press, whatever is known.
    void ForgetPool() { m_poolKept = false; }
    bool poolKept() const { return m_poolKept; }
    // The pool read ahead is kept as soon as it is read, so that a view can show names from it
    // before the first start press; the press then finds it kept.
    void TakeReadAhead();
    // One tick of the roll: a new set of distinct names from the pool.
    void Tick();
    // Stores the names as winners of the prize, with the record of the press, in one transaction;
    // a failure reaches the caller and stores nothing.
    void RecordWinners(const QStringList& names, const TCurrentPrize& prize);

    // The board: asked for (Refused while rolling, UnsavedWinners when a press is unsaved), or
    // entered after the operator said yes to a question.
    TDrawOutcome RequestResults();
    void EnterResults();
    // The board once more, while it is shown.
    void ShowResultsAgain() { Q_EMIT resultsWanted(); }
    // Back from the board to the draw, with the next prize loaded. Space on a board that was
    // opened while places were left does the same.
    void ReturnToDraw();
    // Before absent winners are marked: refused while a roll is on or a press is unsaved.
    bool CanMarkAbsent() const;
    TDrawOutcome AfterAbsentMarked();
    // Stops a roll and forgets an unsaved press (before the winners are cleared).
    void Halt();
    // The prizes were edited, deleted, cleared or moved, or winners were deleted or cleared: the
    // prize is loaded again, and a roll whose prize is gone or has no room left for its names is
    // stopped with a word why.
    void PrizesChanged();

Q_SIGNALS:
    void stateChanged(TDrawState state);
    // A prize was loaded (or none is left): the bottom line and the prize display.
    void prizeChanged();
    // The prize display shows another prize, or none.
    void displayedPrizeChanged();
    // A roll has begun (its music starts).
    void rollStarted();
    // The names of a tick are on the stage.
    void namesChanged();
    // A stop press was stored: the end of the round.
    void winnersStored();
    // The board should be shown.
    void resultsWanted();
    // The board was left for the draw.
    void returnedToDraw();
    // An announcement began or ended.
    void announcementChanged();
    // The pool was read again (candidatePool holds other names).
    void poolChanged();
    // Something failed and the operator must be told; the draw goes on. problem carries the
    // whole text of the box, failed the message of an unexpected error.
    void problem(const QString& text);
    void failed(const QString& message);
    // Anything a second view shows: prizesChanged when winners or prizes may have changed too.
    void drawChanged(bool prizesChanged);

private:
    class TBusyScope;
    // What the pool was read from: a change of any part means it must be read again.
    struct TPoolBasis {
        qint64 dataVersion = -1;
        QByteArray header;
        qint64 fileSize = -1;
        QDateTime modified;
        bool repeatRule = true;
        bool operator==(const TPoolBasis&) const = default;
    };
    TPoolBasis poolBasis();
    std::unique_ptr<class TSQLiteTable> nextPrizeRow() const;
    struct TPoolRead {
        bool done = false;
        QStringList pool;
        std::vector<qint64> ids;  // each name's row
        bool uniqueTitles = true; // one row per name: a name's row is its id's
    };
    static QString PoolQuery(bool notAllowRepeat, bool absentees);
    // Who may win now, as a condition on tb_Name; empty when everybody may.
    static QString MayWinCondition(bool notAllowRepeat, bool absentees);
    // The rows to store the names of a press under, checked in the storing transaction: each must
    // still be a participant who may win, or the press is called off.
    std::vector<qint64> winnerRows(TSQLiteDatabase& database, const QStringList& names,
                                   const std::vector<int>* positions) const;
    // The pool read again while the names roll: the stage's names come from it at once.
    void followPoolMidRoll();
    void poolReplacedMidRoll();
    // A press never asks for more names than the pool holds; the line says when it is fewer.
    void fitPressToPool();
    void countRecordedRounds(TCurrentPrize& p);
    // The presses of one prize counted up to a row of the record, to count on from there.
    struct TRoundsCounted {
        QString prizeId;
        qint64 upToRow = 0;
        TPrizePresses done;
    };
    TRoundsCounted m_rounds;
    // Safe on any thread: the reading has a connection of its own.
    static TPoolRead ReadPool(const QString& sql, bool keepResponsive);
    TPoolRead takePreload(const TPoolBasis& now);
    void keepPool(TPoolRead&& read, const TPoolBasis& basis);
    void recordAndKeepPool(const QStringList& names, const TCurrentPrize& prize,
                           const std::vector<int>* positions);
    // Why names cannot be stored for the prize now: empty when they can.
    static QString noRoomFor(TSQLiteDatabase& database, const TCurrentPrize& prize, qsizetype names);
    void dropRoll(const QString& why, bool canDrawAgain = true);
    QStringList stillWinners(const QStringList& names) const;
    void takeOutOfPool(const QStringList& names, const std::vector<int>* positions);
    std::vector<qint64> idsOf(const QStringList& names, const std::vector<int>* positions) const;

    void setDrawState(TDrawState state);
    TDrawOutcome loadPrize(bool afterStop);
    void setDisplayed(const TCurrentPrize& prize, const QString& picName);
    TDrawOutcome StartPress();
    void StopPress();
    bool StoreShownWinners();

    TDrawState m_state = TDrawState::Idle;
    TCurrentPrize CurrentPrize;
    QStringList CandidatePool;
    // The row of each name of the pool, in step with it; winners are stored by it.
    std::vector<qint64> m_poolIds;
    bool m_poolIdsUnique = true;
    QStringList ShownNames;
    bool RepeatRule = true;
    QString m_prizeLine;
    TCurrentPrize m_displayed;
    QString m_displayedPicName;
    QString m_currentPicName;
    bool m_prizeDisplayStale = false;
    QStringList m_unsavedNames;
    TCurrentPrize m_unsavedPrize;
    // The pool's fingerprint, for the record; summed on a thread of its own after each read.
    TPoolFingerprint m_fingerprint;
    std::future<TPoolFingerprint> m_fingerprintAhead;
    TPoolFingerprint& poolFingerprint();
    bool m_poolKept = false;
    TPoolBasis m_basis;
    // A connection kept open for PRAGMA data_version, which changes when another connection or
    // program has written.
    std::unique_ptr<TSQLiteDatabase> m_watch;
    bool m_watchWal = false; // in WAL mode commits go to another file: ask SQLite instead
    std::future<TPoolRead> m_preload;
    QTimer* m_readAheadWatch = nullptr; // takes the read-ahead once it is done
    TPoolBasis m_preloadBasis;
    // The pool positions of the names on the stage, and of an unsaved press.
    std::vector<int> m_shownPositions;
    std::vector<int> m_unsavedPositions;
    QTimer* tmrPreview = nullptr;
    // Positions of the pool, shuffled in part by each tick and put back afterwards.
    std::vector<int> m_positions;
    int m_busy = 0;
    int m_minRollMs = 1000;
    bool m_announcePrizes = false;
    TCurrentPrize m_announcing;
    QString m_announcingPicName;
    QString m_announcedId; // announced already: its later rounds start at once
    bool announce();
    void endAnnouncement();
    void forgetAnnouncements();
    TStoredPress m_lastStored;
    bool m_boardMidDraw = false;         // the board was opened while places were left
    std::optional<qint64> m_lastPressAt; // the last press taken
    qint64 m_rollStartedAt = 0;
    bool m_tickDeferred = false;
};
