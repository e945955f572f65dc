#include "ufrmMain.h"

#include "Activity.h"
#include "AppPaths.h"
#include "AppWindows.h"
#include "ClearMemoryHelper.h"
#include "CueSounds.h"
#include "DrawOutcome.h"
#include "DrawResults.h"
#include "HandlerGuard.h"
#include "HeldKeys.h"
#include "IniHelper.h"
#include "LuckyHelper.h"
#include "MessageBoxes.h"
#include "PictureLoader.h"
#include "PrizeAnnouncement.h"
#include "Screens.h"
#include "StageLayout.h"
#include "StageSphere.h"
#include "TStageLabel.h"
#include "ufrmAbsent.h"
#include "ufrmConsole.h"
#include "ufrmDrawRecord.h"
#include "ufrmName.h"
#include "ufrmPrize.h"
#include "ufrmSetting.h"

#include "ui_ufrmMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QPropertyAnimation>
#include <QScreen>
#include <QSet>
#include <QTime>
#include <QTimer>
#include <QWindow>

TFrmMain::TFrmMain(TDrawModel* draw, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TFrmMain>()), m_draw(draw) {
    ui->setupUi(this);
    FormCreate();
}

TFrmMain::~TFrmMain() = default;

void TFrmMain::FormCreate() {
    setWindowTitle(QStringLiteral("瑞澜抽奖软件"));
    m_sounds = new TCueSounds(this);
    m_sounds->setRepeatWhile([this](const QString& cue) {
        return (cue == TCueSounds::kRollingCue && m_draw->DrawState() == TDrawState::Rolling) ||
               (cue == TCueSounds::kBackgroundCue && m_draw->DrawState() == TDrawState::ShowingResults);
    });
    QFont menuFont = QApplication::font("QMenu");
    menuFont.setPointSize(11);
    QApplication::setFont(menuFont, "QMenu");
    m_programFolder = ::ProgramFolder();
    QPalette face = palette();
    face.setColor(QPalette::Window, ColorToQColor(StringToColor(QStringLiteral("clBtnFace"))));
    setPalette(face);
    setAutoFillBackground(true);
    QFont base(QStringLiteral("Tahoma"));
    base.setPixelSize(12);
    setFont(base);

    ui->imgBg->setPixmap(QPixmap(QStringLiteral(":/stage/stage_background.jpg")));
    ui->imgBottom->setPixmap(QPixmap(QStringLiteral(":/stage/stage_bottom.jpg")));
    FillMenuImageList(m_imgList);
    FillButtonImageList(m_imgButton);
    buildMenu();
    StyleStageLabels(*ui, size());
    m_luckyFont = ui->lblLucky->font();
    m_layoutSize = size();
    m_anchors = {{ui->imgBottom, AnchorLeft | AnchorRight | AnchorBottom},
                 {ui->imgBg, AnchorLeft | AnchorTop | AnchorRight | AnchorBottom},
                 {ui->lblLucky, 0},
                 {ui->lblMainTitle, AnchorTop},
                 {ui->lblSubTitle, AnchorTop},
                 {ui->lblCurrentPrize, AnchorBottom},
                 {ui->lblTime, AnchorLeft | AnchorBottom},
                 {ui->imgPrizePic, AnchorRight},
                 {ui->lblPrizeTitle, AnchorRight},
                 {ui->lblTips, AnchorRight | AnchorBottom}};

    const auto makeTimer = [this](const char* name, int interval, void (TFrmMain::*handler)()) {
        auto* timer = new QTimer(this);
        timer->setObjectName(QLatin1String(name));
        timer->setInterval(interval);
        ConnectHandler(timer, &QTimer::timeout, this, handler);
        return timer;
    };
    tmrLucky = makeTimer("tmrLucky", 20, &TFrmMain::tmrLuckyTimer);
    tmrTime = makeTimer("tmrTime", 1000, &TFrmMain::tmrTimeTimer);
    tmrClearMemory = makeTimer("tmrClearMemory", 5000, &TFrmMain::tmrClearMemoryTimer);
    tmrTime->start();
    tmrClearMemory->start();
    tmrNotice = makeTimer("tmrNotice", 60000, &TFrmMain::tmrNoticeTimer);
    tmrNotice->setSingleShot(true);

    for (QObject* w : std::initializer_list<QObject*>{ui->imgBg, ui->lblLucky, ui->lblMainTitle,
                                                      ui->lblSubTitle, ui->imgPrizePic})
        w->installEventFilter(this);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_pmMain->popup(mapToGlobal(pos)); });
    new THeldKeys(this); // a key held down is one press
    watchDraw();
    m_announcement = new TPrizeAnnouncement(
        m_draw, ui->lblAnnounce, ui->imgAnnounce, ui->lblLucky, [this] { return freeArea(); }, this);
    // After the announcement: it decides first whether the names' label is seen.
    m_sphere = new TStageSphere(
        m_draw, ui->lblLucky, [this] { return m_namesOnStage; }, this);
    m_sphere->lower();
    ui->imgBg->lower();
}

// What the stage shows of the draw, as the model changes.
void TFrmMain::watchDraw() {
    connect(m_draw, &TDrawModel::stateChanged, this, [this](TDrawState state) {
        // Leaving the results board, however it is left, stops its scroll for good and brings
        // back what it covered.
        if (state != TDrawState::ShowingResults) {
            tmrLucky->stop();
            if (std::exchange(m_onBoard, false))
                leaveBoard();
        }
        // The results so far can be shown at any time outside a roll.
        ui->NShowLuckyName->setEnabled(state != TDrawState::Rolling);
    });
    connect(m_draw, &TDrawModel::prizeChanged, this, &TFrmMain::showPrizeLine);
    connect(m_draw, &TDrawModel::displayedPrizeChanged, this, [this] {
        const TCurrentPrize& p = m_draw->displayedPrize();
        if (!p.id.isEmpty()) {
            ShowPrizeDisplay(p.Title, p.PrizeTitle, m_draw->displayedPicName());
        } else {
            ui->lblPrizeTitle->setText(QString());
            ui->imgPrizePic->clear();
        }
        m_sphere->place(freeArea());
    });
    connect(m_draw, &TDrawModel::namesChanged, this, &TFrmMain::showDrawnNames);
    connect(m_draw, &TDrawModel::rollStarted, this, [this] {
        m_shownNames.measurePool(m_draw->candidatePool(), m_luckyFont); // one layout per roll
        m_sounds->PlayCue(TCueSounds::kRollingCue);
    });
    connect(m_draw, &TDrawModel::winnersStored, this, [this] { m_sounds->PlayCue(TCueSounds::kEndCue); });
    connect(m_draw, &TDrawModel::resultsWanted, this, [this] { Guarded([this] { ShowAllResults(); }); });
    connect(m_draw, &TDrawModel::returnedToDraw, this, [this] {
        ui->NShowLuckyName->setEnabled(true); // nothing rolls
    });
    connect(m_sounds, &TCueSounds::problem, this, &TFrmMain::tellOperator);
    connect(m_sounds, &TCueSounds::noSound, this, &TFrmMain::tellOperator);
    // The names stand unveiled before a box says they were not stored.
    connect(m_draw, &TDrawModel::problem, this, [this](const QString& text) {
        m_sphere->standAsTheyAre();
        ShowError(text);
    });
    connect(m_draw, &TDrawModel::failed, this, [this](const QString& text) {
        m_sphere->standAsTheyAre();
        ShowExceptionBox(text);
    });
}

void TFrmMain::buildMenu() {
    m_pmMain = new QMenu(this);
    m_pmMain->setObjectName(QStringLiteral("pmMain"));
    auto* style = new TMenuIconStyle(m_imgList.size());
    style->setParent(m_pmMain);
    m_pmMain->setStyle(style);
    // Beyond the setting-up steps, after the third separator: absent winners and the record.
    const std::pair<QAction*, void (TFrmMain::*)()> items[] = {
        {ui->NPrize, &TFrmMain::NPrizeClick},
        {ui->NName, &TFrmMain::NNameClick},
        {ui->NOpenPrizeTask, &TFrmMain::NOpenPrizeTaskClick},
        {nullptr, nullptr},
        {ui->NShowLuckyName, &TFrmMain::NShowLuckyNameClick},
        {ui->NReturnBack, &TFrmMain::NReturnBackClick},
        {ui->NExportLucky, &TFrmMain::NExportLuckyClick},
        {ui->NPrizeAgain, &TFrmMain::NPrizeAgainClick},
        {nullptr, nullptr},
        {ui->NFullWindow, &TFrmMain::NFullWindowClick},
        {ui->NSetting, &TFrmMain::NSettingClick},
        {nullptr, nullptr},
        {ui->NAbsent, &TFrmMain::NAbsentClick},
        {ui->NDrawRecord, &TFrmMain::NDrawRecordClick},
        {ui->NConsole, &TFrmMain::NConsoleClick},
        {nullptr, nullptr},
        {ui->NCloseAll, &TFrmMain::NCloseAllClick}};
    for (const auto& [action, handler] : items) {
        if (!action) {
            m_pmMain->addSeparator();
            continue;
        }
        m_pmMain->addAction(action);
        const QIcon icon = m_imgList.icon(action->objectName());
        if (!icon.isNull())
            action->setIcon(icon);
        ConnectHandler(action, &QAction::triggered, this, handler);
    }
    ui->NReturnBack->setEnabled(false);
}

void TFrmMain::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QSize now = size();
    if (m_layoutSize.isValid() && !m_layoutSize.isEmpty() && m_layoutSize != now) {
        for (TAnchorState& state : m_anchors)
            reanchor(state, m_layoutSize, now);
    }
    m_layoutSize = now;
    rememberFrame();
    if (m_namesOnStage && ui->lblLucky->isVisible())
        placeShownNames();
    m_announcement->place();
    m_sphere->place(freeArea());
    placeBottomStrip();
}

void TFrmMain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // Run after the window is on screen, so that boxes raised on the way appear above it.
    QTimer::singleShot(0, this, [this] { Guarded([this] { FormShow(); }); });
}

void TFrmMain::FormShow() {
    if (const QScreen* s = screen())
        resize(s->size());
    slideIn();
}

// The display settings and the start-up cue, once the window has its final size.
void TFrmMain::slideInEnded() {
    ApplyDisplaySettings();
    if (m_draw->DrawState() == TDrawState::Idle) {
        centreLuckyInClient();
        m_draw->ShowWhereTheDrawStands(); // after a restart mid-event
    }
    m_sounds->PlayCue(TCueSounds::kStartCue);
}

void TFrmMain::slideIn() {
    const QRect target = geometry();
    auto* animation = new QPropertyAnimation(this, "geometry", this);
    animation->setDuration(1500);
    animation->setStartValue(QRect(target.x(), target.y(), target.width(), 1));
    animation->setEndValue(target);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation, &QPropertyAnimation::finished, this, [this] {
        if (!m_fullWindow)
            setWindowState(windowState() | Qt::WindowMaximized);
        Guarded([this] { slideInEnded(); });
    });
    m_slide = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// ---------------------------------------------------------------------------------------------
// Appearance

void TFrmMain::applySetting(const std::function<void()>& apply) {
    try {
        apply();
    } catch (const EAppError& e) {
        // A bad value is reported once; the settings after it still apply.
        if (!m_reportedSettings.contains(e.message())) {
            m_reportedSettings.insert(e.message());
            ShowExceptionBox(e.message());
        }
    }
}

void TFrmMain::ApplyDisplaySettings() {
    const QString ini = QString::fromUtf16(kConfigFile);
    const QString main = QStringLiteral("Main");
    const int titleRoom = screen() ? screen()->geometry().width() : width();
    const auto guard = [this](const std::function<void()>& apply) { applySetting(apply); };
    m_draw->setRepeatRule(IniReadBool(main, QStringLiteral("NotAllowRepeat"), true, ini));
    m_draw->setMinRollMs(MinRollSeconds() * 1000);
    m_draw->setAnnouncePrizes(PrizeAnnouncementOn());

    applySetting([&] {
        const QString background =
            FileInsideFolder(DataFilePath(QString::fromUtf16(kBackgroundFolder)),
                             IniReadString(main, QStringLiteral("BackgroundPic"), QString(), ini));
        if (!background.isEmpty() && QFileInfo(background).isFile())
            ui->imgBg->setPixmap(LoadPicture(background));
    });
    ApplyTitleSetting(ui->lblMainTitle, QStringLiteral("MainTitle"), QStringLiteral("瑞澜抽奖软件"), 65, 35,
                      QStringLiteral("clWhite"), titleRoom, guard);
    ApplyTitleSetting(ui->lblSubTitle, QStringLiteral("SubTitle"), QStringLiteral("抽奖仪式"), 123, 25,
                      QStringLiteral("clYellow"), titleRoom, guard);

    QFont lucky = ui->lblLucky->font();
    lucky.setFamily(IniReadString(main, QStringLiteral("LuckyFont"), QStringLiteral("Tahoma"), ini));
    lucky.setPointSize(SaneFontSize(IniReadInteger(main, QStringLiteral("LuckyFontSize"), 35, ini)));
    m_luckyFont = lucky;
    applySetting([&] {
        ui->lblLucky->setTextColor(ColorToQColor(StringToColor(
            IniReadString(main, QStringLiteral("LuckyFontColor"), QStringLiteral("clYellow"), ini))));
    });
    showAgainInNewLook();
    m_sphere->setStyle(lucky, ui->lblLucky->textColor());
    m_sphere->place(freeArea());
    // The way the names are shown changes between rolls, never in one.
    m_sphere->setOn(StageEffectSetting() == TStageEffect::Sphere);
}

// What the stage shows, shown again in the look just applied: the names of a press, the board or
// the prompt, and an announcement in the room the titles now leave it. The board keeps the
// titles hidden and an announcement the names' label.
void TFrmMain::showAgainInNewLook() {
    if (m_namesOnStage) {
        placeShownNames();
    } else if (m_onBoard) {
        const int top = ui->lblLucky->y();
        showLuckyText(ResultsBoardText(ui->lblMainTitle->text()));
        ui->lblLucky->move((width() - ui->lblLucky->width()) / 2, top);
    } else {
        const QPoint centre = ui->lblLucky->geometry().center();
        showLuckyText(ui->lblLucky->text());
        ui->lblLucky->move(centre.x() - ui->lblLucky->width() / 2, centre.y() - ui->lblLucky->height() / 2);
    }
    showTitles(!m_onBoard);
    ui->lblLucky->setVisible(!m_announcement->isOn());
    m_announcement->place();
}

void TFrmMain::ShowPrizeDisplay(const QString& title, const QString& prizeTitle, const QString& picName) {
    PlacePrizeDisplay(ui->lblPrizeTitle, ui->imgPrizePic, width(), title, prizeTitle, picName);
    if (m_namesOnStage) // the names make room for it
        placeShownNames();
}

// ---------------------------------------------------------------------------------------------
// The draw

void TFrmMain::LoadCurrentPrize() {
    AnswerDrawOutcome(*m_draw, m_draw->LoadCurrentPrize());
}

void TFrmMain::showPrizeLine() {
    ui->lblCurrentPrize->setText(m_draw->prizeLine());
    placeBottomStrip();
    showTitles(!m_onBoard);
}

// The titles, the prize line and the prize display, hidden while the board is shown: the board
// stands alone.
void TFrmMain::showTitles(bool shown) {
    for (QWidget* w : std::initializer_list<QWidget*>{ui->lblMainTitle, ui->lblSubTitle, ui->lblCurrentPrize,
                                                      ui->lblPrizeTitle, ui->imgPrizePic})
        w->setVisible(shown);
}

void TFrmMain::leaveBoard() {
    m_sounds->StopAll();
    ui->NReturnBack->setEnabled(false);
    centreLuckyInClient();
    showTitles(true);
}

// A notice (a sound that cannot be played) never stops a roll, never stands in front of the
// names and never takes a key: the operator reads it on the console when the console is open,
// else for a while in the bottom strip. The console keeps the whole text for later.
void TFrmMain::tellOperator(const QString& text, const QString& line) {
    TfrmConsole* console = AppWindows().frmConsole;
    if (console)
        console->ShowNotice(text);
    if (console && console->isVisible())
        return;
    ui->lblNotice->setText(line);
    ui->lblNotice->setVisible(true);
    tmrNotice->start();
    showTipOrNotice();
}

void TFrmMain::tmrNoticeTimer() {
    ui->lblNotice->setVisible(false);
    showTipOrNotice();
}

// The tip and a notice share the right end of the bottom strip; the notice comes first.
void TFrmMain::showTipOrNotice() {
    const bool notice = !ui->lblNotice->isHidden();
    ui->lblTips->setVisible(!notice && contextMenuPolicy() == Qt::CustomContextMenu);
    placeBottomStrip();
}

void TFrmMain::placeBottomStrip() {
    const bool notice = !ui->lblNotice->isHidden();
    if (notice)
        PlaceNoticeLine(ui->lblNotice, size());
    PlaceBottomLine(ui->lblCurrentPrize, ui->lblTime, notice ? ui->lblNotice : ui->lblTips, size());
}

void TFrmMain::showDrawnNames() {
    if (m_draw->shownNames().isEmpty()) // a roll was called off: nothing on the stage is a winner
        return centreLuckyInClient();
    ui->lblLucky->setText(m_draw->shownNames().join(QLatin1String("\r\n")) + QLatin1String("\r\n"));
    m_namesOnStage = true;
    placeShownNames();
    m_sphere->follow();
}

QRect TFrmMain::freeArea() const {
    return StageFreeArea(*ui, size());
}

void TFrmMain::placeShownNames() {
    m_shownNames.place(*ui->lblLucky, m_luckyFont, freeArea(), size(), ui->lblSubTitle->geometry());
}

void TFrmMain::showLuckyText(const QString& text) {
    m_namesOnStage = false;
    ShowLuckyText(*ui->lblLucky, m_luckyFont, width(), text);
    m_sphere->follow();
}

void TFrmMain::centreLuckyInClient() {
    showLuckyText(QStringLiteral("请按空格键开始抽奖"));
    ui->lblLucky->move((width() - ui->lblLucky->width()) / 2, (height() - ui->lblLucky->height()) / 2);
}

void TFrmMain::NPrizeAgainClick() {
    if (!ShowQuestion(QStringLiteral("执行此操作将清除所有中奖记录，且不能恢复！是否继续执行？"),
                      TQuestionDefault::No))
        return;
    // Nothing on the stage changes before the answer. After it, the stage and the console show
    // the draw as it now stands before the box says it was cleared: no "all drawn" behind it.
    m_draw->Halt();
    tmrLucky->stop();
    centreLuckyInClient();
    const bool cleared = ClearAllWinners(); // a failure was told in its own box
    LoadCurrentPrize();
    ui->lblCurrentPrize->setVisible(true);
    if (cleared)
        ShowInfo(QStringLiteral("已经清空全部中奖记录，请重新抽奖！"));
}

void TFrmMain::NReturnBackClick() {
    m_draw->ReturnToDraw();
}

// ---------------------------------------------------------------------------------------------
// Results board

void TFrmMain::ShowAllResults() {
    SetCurrentActivity("显示中奖名单");
    tmrLucky->stop(); // no scroll step while the board is built; it starts again below
    m_onBoard = true;
    showLuckyText(ResultsBoardText(ui->lblMainTitle->text()));
    ui->lblLucky->move((width() - ui->lblLucky->width()) / 2, ui->lblLucky->y());
    holdBoardAtItsHead();
    showTitles(false);
    tmrLucky->start();
    ui->NReturnBack->setEnabled(true);
    m_sounds->PlayCue(TCueSounds::kBackgroundCue);
}

// A board taller than the window starts with its head lines in view, and stands still long
// enough for the audience to read them, each time it starts over.
void TFrmMain::holdBoardAtItsHead() {
    if (ui->lblLucky->height() > height())
        ui->lblLucky->move(ui->lblLucky->x(), 10);
    m_boardHeadTop = ui->lblLucky->y();
    m_boardHold.setRemainingTime(m_boardHoldMs);
}

void TFrmMain::tmrLuckyTimer() {
    if (!m_boardHold.hasExpired())
        return;
    const int top = ui->lblLucky->y() - 1;
    if (top >= -ui->lblLucky->height())
        return ui->lblLucky->move(ui->lblLucky->x(), top);
    ui->lblLucky->move(ui->lblLucky->x(), m_boardHeadTop);
    holdBoardAtItsHead();
}

void TFrmMain::lblLuckyMouseUp() {
    if (m_draw->DrawState() == TDrawState::ShowingResults)
        tmrLucky->stop();
}

void TFrmMain::lblLuckyMouseLeave() {
    if (m_draw->DrawState() == TDrawState::ShowingResults)
        tmrLucky->start();
}

// ---------------------------------------------------------------------------------------------
// Keys, mouse and menu

void TFrmMain::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    event->accept();
    if (TwoScreensInUse() && !AppWindows().frmConsole->isVisible())
        return NConsoleClick(); // on two screens the console is the way back: any key brings it
    Guarded([&] { FormKeyDown(key); });
}

void TFrmMain::setMenuOn(bool on) {
    setContextMenuPolicy(on ? Qt::CustomContextMenu : Qt::NoContextMenu);
    showTipOrNotice(); // the tip speaks of the menu
}

void TFrmMain::FormKeyDown(int key) {
    // A clicker's PageDown turns the winners' pages while there is one more, and only after the
    // last one goes on with the draw. A roll's pages are no one's to read: the key stops it.
    const bool nextPage = key == Qt::Key_PageDown || key == Qt::Key_Right;
    const bool pageAhead = m_namesOnStage && m_draw->DrawState() != TDrawState::Rolling &&
                           ui->lblLucky->page() + 1 < ui->lblLucky->pageCount();
    const bool asSpace = IsSpaceKey(key) && !(nextPage && pageAhead);
    if (asSpace)
        AnswerDrawOutcome(*m_draw, m_draw->SpacePress());
    if (key == Qt::Key_Escape)
        ToggleFullWindow();
    if (m_namesOnStage) { // a press larger than the stage holds is shown in pages
        m_sphere->land();
        if (!asSpace) // a press the key just brought starts at its first page
            TurnNamesPage(*ui->lblLucky, key);
    }
}

bool TFrmMain::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonDblClick:
        imgBgDblClick();
        return true;
    case QEvent::MouseButtonRelease:
        if (watched == ui->lblLucky)
            lblLuckyMouseUp();
        break;
    case QEvent::Leave:
        if (watched == ui->lblLucky)
            lblLuckyMouseLeave();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void TFrmMain::imgBgDblClick() {
    ToggleFullWindow();
}

void TFrmMain::ToggleFullWindow() {
    if (m_fullWindow)
        ShowWindowedOn(screen());
    else
        ShowFullWindowOn(screen());
}

void TFrmMain::ShowFullWindowOn(QScreen* target) {
    if (m_slide) // the slide-in ends at once, with its settings applied
        m_slide->setCurrentTime(m_slide->duration());
    const QRect screenRect = target ? target->geometry() : QRect(0, 0, width(), height());
    if (!m_fullWindow || geometry() != screenRect) {
        m_fullWindow = true;
        releaseSize();
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        ui->NFullWindow->setText(QStringLiteral("退出全屏显示(&ESC)"));
        if (target && windowHandle())
            windowHandle()->setScreen(target);
        show();
        setGeometry(screenRect);
    }
    activateWindow();
    setFocus();
}

void TFrmMain::ShowWindowedOn(QScreen* target) {
    if (m_slide)
        m_slide->setCurrentTime(m_slide->duration());
    m_fullWindow = false;
    releaseSize();
    // Back from full window: the whole work area with a fixed border. Windows draws one from the
    // hint; elsewhere the size is fixed to what the frame leaves, once the frame is known.
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint);
    ui->NFullWindow->setText(QStringLiteral("进入全屏显示(&ESC)"));
    if (target && windowHandle())
        windowHandle()->setScreen(target);
    if (target && !m_frame.isNull()) {
        const QRect client = target->availableGeometry().marginsRemoved(m_frame);
        setFixedSize(client.size());
        setGeometry(client);
        show();
    } else {
        if (target)
            setGeometry(target->availableGeometry());
        showMaximized();
    }
    activateWindow();
    setFocus();
}

void TFrmMain::releaseSize() {
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

// The frame the window manager gives the stage in a window: what a window with a fixed border
// leaves for the stage within the work area.
void TFrmMain::rememberFrame() {
    if (!m_fullWindow && windowHandle() && !windowHandle()->frameMargins().isNull())
        m_frame = windowHandle()->frameMargins();
}

void TFrmMain::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        rememberFrame();
}

static void showAndRaise(QWidget* window) { // also one left open behind the full-window stage
    window->show();
    window->raise();
    window->activateWindow();
}

void TFrmMain::NPrizeClick() {
    showAndRaise(AppWindows().FrmPrize);
}

void TFrmMain::NNameClick() {
    showAndRaise(AppWindows().frmName);
}

void TFrmMain::NSettingClick() {
    showAndRaise(AppWindows().frmSetting);
}

void TFrmMain::NOpenPrizeTaskClick() {
    LoadCurrentPrize();
}

void TFrmMain::NShowLuckyNameClick() {
    AnswerDrawOutcome(*m_draw, m_draw->RequestResults());
}

void TFrmMain::NExportLuckyClick() {
    // The export loads the winners itself, also while the participant window is hidden.
    AppWindows().frmName->btnExportLuckyClick();
}

void TFrmMain::NFullWindowClick() {
    ToggleFullWindow();
}

void TFrmMain::NAbsentClick() {
    if (!m_draw->CanMarkAbsent()) {
        ShowError(QStringLiteral("请先按空格键停止并保存本轮抽奖，再补抽缺席者。"));
        return;
    }
    const auto absence = AskAbsentWinners();
    if (!absence || !MarkAbsent(absence->ids, absence->reason))
        return;
    centreLuckyInClient();
    AnswerDrawOutcome(*m_draw, m_draw->AfterAbsentMarked());
}

void TFrmMain::NConsoleClick() {
    showAndRaise(AppWindows().frmConsole);
    AppWindows().frmConsole->RefreshNow();
}

void TFrmMain::NDrawRecordClick() {
    showAndRaise(AppWindows().frmDrawRecord);
}

void TFrmMain::NCloseAllClick() {
    endProgram();
}

bool TFrmMain::endProgram() {
    if (!AppWindows().Ending && !MayEndProgram(*m_draw))
        return false;
    AppWindows().Ending = true;
    QApplication::exit(0);
    return true;
}

void TFrmMain::closeEvent(QCloseEvent* event) {
    // Also reached when the application is asked to quit (it closes every window first): a
    // refusal keeps it running.
    if (!endProgram())
        event->ignore();
}

void TFrmMain::tmrTimeTimer() {
    ui->lblTime->setText(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")));
}

void TFrmMain::tmrClearMemoryTimer() {
    TrimWorkingSet();
}
