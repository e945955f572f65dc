#pragma once

#include "ImageLists.h"

#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <vector>

class QMenu;
class QTimer;
class QLabel;
class QAction;
class QPropertyAnimation;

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

    explicit TFrmMain(QWidget* parent = nullptr);
    ~TFrmMain() override;

    TDrawState DrawState() const { return m_drawState; }
    bool IsFullWindow() const { return m_fullWindow; }
    const QString& ProgramFolder() const { return m_programFolder; }

    // The icons of the other windows' buttons.
    const TImageList& imgButton() const { return m_imgButton; }
    const TImageList& imgList() const { return m_imgList; }
    QMenu* pmMain() const { return m_pmMain; }

    void ToggleFullWindow();
    void ApplyDisplaySettings();
    void LoadCurrentPrize();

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
    void tmrPreviewTimer();
    void tmrLuckyTimer();
    void tmrTimeTimer();
    void tmrClearMemoryTimer();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void buildMenu();
    void applyLayoutStyle();
    void SpacePressed();
    void slideIn();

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
    QPointer<QPropertyAnimation> m_slide;
    bool m_fullWindow = false;
    bool m_shownOnce = false;
    QSize m_layoutSize;
    std::vector<TAnchorState> m_anchors;
};
