#pragma once

#include "ImageLists.h"

#include <QFont>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <QSet>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QMenu;
class QTimer;
class QLabel;
class QAction;
class QPropertyAnimation;
class QMediaPlayer;
class QAudioOutput;
class TStageLabel;
class QTemporaryDir;
class QScreen;

namespace Ui {
class TFrmMain;
}

enum TAnchor { AnchorLeft = 1, AnchorTop = 2, AnchorRight = 4, AnchorBottom = 8 };

// How a child of the stage follows the client area's size.
struct TAnchorState {
    TAnchorState(QWidget* w, int a) : widget(w), anchors(a) {}
    QWidget* widget = nullptr;
    int anchors = 0;
    QRect placed;         // where the anchoring last put it; another place was set by the stage
    double centreX = 0.0; // centre as a fraction of the client area, for unanchored axes
    double centreY = 0.0;
    int farX = 0;         // distance from the right and bottom edges, for anchored axes
    int farY = 0;
    int width = 0;        // size as placed, kept while the area is too small to hold it
    int height = 0;
};

// The stage: the program's main window, the screen the audience sees during a draw.
class TFrmMain : public QWidget {
    Q_OBJECT

public:
    enum class TDrawState : quint8 { Idle = 0, Rolling = 1, Ready = 2, Finished = 3, ShowingResults = 4 };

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
    };

    // The cue files, below the music folder.
    static const QString kStartCue;
    static const QString kRollingCue;
    static const QString kEndCue;
    static const QString kBackgroundCue;

    explicit TFrmMain(QWidget* parent = nullptr);
    ~TFrmMain() override;

    TDrawState DrawState() const { return m_drawState; }
    bool IsFullWindow() const { return m_fullWindow; }
    const QString& ProgramFolder() const { return m_programFolder; }
    const TCurrentPrize& currentPrize() const { return CurrentPrize; }
    const QStringList& candidatePool() const { return CandidatePool; }
    const QStringList& shownNames() const { return ShownNames; }
    bool repeatRule() const { return RepeatRule; }
    // The player of a cue, once the cue has been played; each cue has its own, its source set once.
    QMediaPlayer* cuePlayer(const QString& cue) const;
    // Names shown after a stop press whose recording failed; the next space press stores them.
    const QStringList& unsavedNames() const { return m_unsavedNames; }

    // The icons of the other windows' buttons.
    const TImageList& imgButton() const { return m_imgButton; }
    const TImageList& imgList() const { return m_imgList; }
    QMenu* pmMain() const { return m_pmMain; }

    void ToggleFullWindow();
    // Full window on that screen, or back in a window on it; the draw is left as it is.
    void ShowFullWindowOn(QScreen* target);
    void ShowWindowedOn(QScreen* target);
    void ApplyDisplaySettings();
    void LoadCurrentPrize();
    // Where the names of a press may stand: between the sub-title and the bottom strip, clear of
    // the prize display.
    QRect freeArea() const;
    void BuildCandidatePool();
    // Stores the names as winners of the prize, with the record of the press, in one transaction;
    // a failure reaches the caller and stores nothing.
    void RecordWinners(const QStringList& names, const TCurrentPrize& prize);
    void ShowAllResults();
    void PlayCue(const QString& cue);

    // Handlers, named after their control and event.
    void FormShow();
    void FormKeyDown(int key);
    void imgBgDblClick();
    void NPrizeClick();
    void NNameClick();
    void NOpenPrizeTaskClick();
    void NShowLuckyNameClick();
    void NReturnBackClick();
    void NExportLuckyClick();
    void NPrizeAgainClick();
    void NFullWindowClick();
    void NSettingClick();
    void NCloseAllClick();
    void NAbsentClick();
    void NDrawRecordClick();
    void NConsoleClick();
    void tmrPreviewTimer();
    void tmrLuckyTimer();
    void tmrTimeTimer();
    void tmrClearMemoryTimer();
    void MediaPlayer1Notify(const QString& cue);
    void lblLuckyMouseUp();
    void lblLuckyMouseLeave();

Q_SIGNALS:
    // Something a second view shows has changed: the state, the prize, the names on the stage.
    // prizesChanged: the winners or prizes may have changed too, not only the names.
    void drawChanged(bool prizesChanged);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class TBusyScope;

    void FormCreate();
    void buildMenu();
    void applyLayoutStyle();
    void setDrawState(TDrawState state);
    void loadPrize(bool afterStop);
    void slideInEnded();
    void placeShownNames();
    void showLuckyText(const QString& text);
    void SpacePressed();
    void StartPress();
    void StopPress();
    bool StoreShownWinners();
    void applySetting(const std::function<void()>& apply);
    // One cue's own player: its source is set once, afterwards it is only played and stopped, so
    // no press ever waits for the sound system to open a file.
    struct TCue {
        QString file;
        QMediaPlayer* player = nullptr; // owned by the stage, like its audio output
    };
    TCue& cueFor(const QString& cue);
    void reportCueProblem(const QString& file, const QString& problem);
    QString builtInCueCopy(const QString& cue);
    void slideIn();
    void ShowPrizeDisplay(const QString& title, const QString& prizeTitle, const QString& picName);
    void ClearPrizeDisplay();
    void applyTitle(QLabel* label, const QString& prefix, const QString& defaultText, int designTop,
                    int defaultSize, const QString& defaultColor);
    void centreLuckyInClient();

    std::unique_ptr<Ui::TFrmMain> ui;
    TDrawState m_drawState = TDrawState::Idle;
    QString m_programFolder;
    QStringList CandidatePool;
    QStringList ShownNames;
    QStringList SqlText;
    TCurrentPrize CurrentPrize;
    bool RepeatRule = true;

    QMenu* m_pmMain = nullptr;
    TImageList m_imgList{28};
    TImageList m_imgButton{20};
    QTimer* tmrPreview = nullptr;
    QTimer* tmrLucky = nullptr;
    QTimer* tmrTime = nullptr;
    QTimer* tmrClearMemory = nullptr;
    std::map<QString, TCue> m_cues;
    QSet<QString> m_reportedCueFiles;
    QSet<QString> m_reportedSettings;
    std::unique_ptr<QTemporaryDir> m_builtInCues;
    QStringList m_unsavedNames;
    QFont m_luckyFont;
    bool m_namesOnStage = false;
    bool m_prizeDisplayStale = false;
    QString m_currentPicName;
    QString m_poolFingerprint;
    TCurrentPrize m_unsavedPrize;
    QPointer<QPropertyAnimation> m_slide;
    bool m_fullWindow = false;
    bool m_shownOnce = false;
    QSize m_layoutSize;
    std::vector<TAnchorState> m_anchors;

    // Positions of the pool, shuffled in part by each tick and put back afterwards.
    std::vector<int> m_positions;
    int m_busy = 0;
    bool m_previewDeferred = false;
    bool m_luckyDeferred = false;
};
