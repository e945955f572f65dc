#pragma once

#include "DrawModel.h"
#include "ImageLists.h"
#include "StageLayout.h"

#include <QDeadlineTimer>
#include <QFont>
#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QMenu;
class QTimer;
class QLabel;
class QAction;
class QPropertyAnimation;
class TStageLabel;
class QScreen;
class TCueSounds;
class TPrizeAnnouncement;
class TStageSphere;

namespace Ui {
class TFrmMain;
}

// The stage: the program's main window, the screen the audience sees during a draw. It shows what
// the draw model says and passes the operator's presses to it.
class TFrmMain : public QWidget {
    Q_OBJECT

public:
    explicit TFrmMain(TDrawModel* draw, QWidget* parent = nullptr);
    ~TFrmMain() override;

    TDrawModel& draw() const { return *m_draw; }
    TCueSounds& sounds() const { return *m_sounds; }
    bool IsFullWindow() const { return m_fullWindow; }
    const QString& ProgramFolder() const { return m_programFolder; }

    // The icons of the other windows' buttons.
    const TImageList& imgButton() const { return m_imgButton; }
    const TImageList& imgList() const { return m_imgList; }
    QMenu* pmMain() const { return m_pmMain; }

    // The right-click menu, and the tip that speaks of it: off while the console is the
    // operator's on two screens.
    void setMenuOn(bool on);
    void ToggleFullWindow();
    // Full window on that screen, or back in a window on it; the draw is left as it is.
    void ShowFullWindowOn(QScreen* target);
    void ShowWindowedOn(QScreen* target);
    void ApplyDisplaySettings();
    void LoadCurrentPrize();
    // Where the names of a press may stand: between the sub-title and the bottom strip, clear of
    // the prize display.
    QRect freeArea() const;
    void ShowAllResults();
    TStageSphere& sphere() const { return *m_sphere; }
    // How long the board stands still at its head, when shown and each time it starts over.
    void setBoardHoldMs(int ms) { m_boardHoldMs = ms; }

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
    void tmrLuckyTimer();
    void tmrTimeTimer();
    void tmrClearMemoryTimer();
    void tmrNoticeTimer();
    void lblLuckyMouseUp();
    void lblLuckyMouseLeave();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Closing the stage ends the program, as "退出程序" does.
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void buildMenu();
    void watchDraw();
    void slideInEnded();
    void showPrizeLine();
    void showDrawnNames();
    void showTitles(bool shown);
    void placeShownNames();
    void showLuckyText(const QString& text);
    void showAgainInNewLook();
    void applySetting(const std::function<void()>& apply);
    void slideIn();
    void ShowPrizeDisplay(const QString& title, const QString& prizeTitle, const QString& picName);
    void centreLuckyInClient();
    void holdBoardAtItsHead();
    void leaveBoard();
    void releaseSize();
    void rememberFrame();
    void tellOperator(const QString& text, const QString& line);
    void placeBottomStrip();
    void showTipOrNotice();
    // Every way out of the program: asks first while names on the stage are unsaved. False when
    // the operator stays.
    bool endProgram();

    std::unique_ptr<Ui::TFrmMain> ui;
    TDrawModel* m_draw;
    TCueSounds* m_sounds = nullptr;               // a child of the stage
    TPrizeAnnouncement* m_announcement = nullptr; // a child of the stage
    TStageSphere* m_sphere = nullptr;             // a child of the stage, over its picture only
    QString m_programFolder;

    QMenu* m_pmMain = nullptr;
    TImageList m_imgList{28};
    TImageList m_imgButton{20};
    QTimer* tmrLucky = nullptr;
    QTimer* tmrTime = nullptr;
    QTimer* tmrClearMemory = nullptr;
    QTimer* tmrNotice = nullptr; // how long a notice stands in the bottom strip
    QSet<QString> m_reportedSettings;
    QFont m_luckyFont;
    bool m_namesOnStage = false;
    QPointer<QPropertyAnimation> m_slide;
    bool m_fullWindow = false;
    bool m_shownOnce = false;
    QSize m_layoutSize;
    std::vector<TAnchorState> m_anchors;
    TShownNames m_shownNames; // the layout of the roll on the stage
    int m_boardHoldMs = 3000;
    QDeadlineTimer m_boardHold; // the board stands still until then
    int m_boardHeadTop = 0;
    bool m_onBoard = false;
    QMargins m_frame; // of the stage in a window, as the window manager draws it
};
