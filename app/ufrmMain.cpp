#include "ufrmMain.h"

#include "AppPaths.h"
#include "AppWindows.h"
#include "ClearMemoryHelper.h"
#include "DrawRandom.h"
#include "EventPump.h"
#include "HandlerGuard.h"
#include "IniHelper.h"
#include "LuckyHelper.h"
#include "MessageBoxes.h"
#include "PictureLoader.h"
#include "SqliteHelper.h"
#include "StartUp.h"
#include "TStageLabel.h"
#include "DrawRecord.h"
#include "ufrmAbsent.h"
#include "ufrmConsole.h"
#include "ufrmDrawRecord.h"
#include "ufrmName.h"
#include "ufrmPrize.h"
#include "ufrmSetting.h"

#include "ui_ufrmMain.h"

#include <QApplication>
#include <QAudioOutput>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMediaPlayer>
#include <QMenu>
#include <QPropertyAnimation>
#include <QProxyStyle>
#include <QScreen>
#include <QWindow>
#include <QSet>
#include <QTemporaryDir>
#include <QTime>
#include <QTimer>
#include <QUrl>

namespace {

// Keeps a child's distance to the edges it is anchored to; along an axis with neither edge
// anchored it keeps its centre at the same fraction of the client area. Distances and fractions
// are kept in the state, so passing through a tiny size (the slide-in starts one pixel high)
// loses nothing.
void reanchor(TAnchorState& state, const QSize& oldSize, const QSize& newSize) {
    QWidget* w = state.widget;
    const QRect r = w->geometry();
    if (r != state.placed) { // placed by the stage itself since: measure afresh
        state.centreX = (r.left() + r.width() / 2.0) / std::max(1, oldSize.width());
        state.centreY = (r.top() + r.height() / 2.0) / std::max(1, oldSize.height());
        state.farX = oldSize.width() - (r.left() + r.width());
        state.farY = oldSize.height() - (r.top() + r.height());
        state.width = r.width();
        state.height = r.height();
    }
    const auto axis = [](int start, int length, int far, double centre, bool nearEdge, bool farEdge, int size,
                         int* newLength) {
        *newLength = length;
        if (nearEdge && farEdge) {
            *newLength = std::max(0, size - far - start);
            return start;
        }
        if (farEdge)
            return size - far - length;
        if (nearEdge)
            return start;
        return static_cast<int>(centre * size - length / 2.0);
    };
    const int a = state.anchors;
    int width = 0;
    int height = 0;
    const int left = axis(r.left(), state.width, state.farX, state.centreX, a & AnchorLeft, a & AnchorRight,
                          newSize.width(), &width);
    const int top = axis(r.top(), state.height, state.farY, state.centreY, a & AnchorTop, a & AnchorBottom,
                         newSize.height(), &height);
    w->setGeometry(left, top, width, height);
    state.placed = w->geometry();
}

// Draws the menu's icons at the size of its image list.
class TMenuIconStyle : public QProxyStyle {
public:
    explicit TMenuIconStyle(int iconSize) : m_iconSize(iconSize) {}
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric == PM_SmallIconSize)
            return m_iconSize;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

private:
    int m_iconSize;
};

void styleLabel(QWidget* label, const QString& family, int pixelSize, bool bold, const QColor& color) {
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// The draw order as SQL accepts it: "desc" for a stored desc in any case, "asc" for anything else.
QString DrawOrderKeyword(const QString& stored) {
    return stored.trimmed().compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0 ? QStringLiteral("desc")
                                                                                      : QStringLiteral("asc");
}

} // namespace


const QString TFrmMain::kStartCue = QStringLiteral("/Start/ExeRun.mp3");
const QString TFrmMain::kRollingCue = QStringLiteral("/Start/worldcup.mp3");
const QString TFrmMain::kEndCue = QStringLiteral("/end/end.mp3");
const QString TFrmMain::kBackgroundCue = QStringLiteral("/背景音乐1.mp3");

// Marks long work: timer ticks that come meanwhile wait until it is over (user input already waits,
// since the work lets only other events through).
class TFrmMain::TBusyScope {
public:
    explicit TBusyScope(TFrmMain& stage) : m_stage(stage) { ++m_stage.m_busy; }
    ~TBusyScope() {
        if (--m_stage.m_busy > 0)
            return;
        if (std::exchange(m_stage.m_previewDeferred, false))
            QTimer::singleShot(0, &m_stage, [s = &m_stage] {
                if (s->tmrPreview->isActive())
                    s->tmrPreviewTimer();
            });
        if (std::exchange(m_stage.m_luckyDeferred, false))
            QTimer::singleShot(0, &m_stage, [s = &m_stage] {
                if (s->tmrLucky->isActive())
                    s->tmrLuckyTimer();
            });
    }
    TBusyScope(const TBusyScope&) = delete;
    TBusyScope& operator=(const TBusyScope&) = delete;

private:
    TFrmMain& m_stage;
};

TFrmMain::TFrmMain(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::TFrmMain>()) {
    ui->setupUi(this);
    FormCreate();
}

TFrmMain::~TFrmMain() = default;

void TFrmMain::FormCreate() {
    setWindowTitle(QStringLiteral("瑞澜抽奖软件"));
    m_drawState = TDrawState::Idle;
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
    applyLayoutStyle();
    m_luckyFont = ui->lblLucky->font();
    m_layoutSize = size();
    m_anchors = {
        {ui->imgBottom, AnchorLeft | AnchorRight | AnchorBottom},
        {ui->imgBg, AnchorLeft | AnchorTop | AnchorRight | AnchorBottom},
        {ui->lblLucky, 0},
        {ui->lblMainTitle, AnchorTop},
        {ui->lblSubTitle, AnchorTop},
        {ui->lblCurrentPrize, AnchorBottom},
        {ui->lblTime, AnchorLeft | AnchorBottom},
        {ui->imgPrizePic, AnchorRight},
        {ui->lblPrizeTitle, AnchorRight},
        {ui->lblTips, AnchorRight | AnchorBottom},
    };

    const auto makeTimer = [this](const char* name, int interval, void (TFrmMain::*handler)()) {
        auto* timer = new QTimer(this);
        timer->setObjectName(QLatin1String(name));
        timer->setInterval(interval);
        ConnectHandler(timer, &QTimer::timeout, this, handler);
        return timer;
    };
    tmrPreview = makeTimer("tmrPreview", 100, &TFrmMain::tmrPreviewTimer);
    tmrLucky = makeTimer("tmrLucky", 20, &TFrmMain::tmrLuckyTimer);
    tmrTime = makeTimer("tmrTime", 1000, &TFrmMain::tmrTimeTimer);
    tmrClearMemory = makeTimer("tmrClearMemory", 5000, &TFrmMain::tmrClearMemoryTimer);
    tmrTime->start();
    tmrClearMemory->start();

    for (QWidget* w : {static_cast<QWidget*>(ui->imgBg), static_cast<QWidget*>(ui->lblLucky),
                       static_cast<QWidget*>(ui->lblMainTitle), static_cast<QWidget*>(ui->lblSubTitle),
                       static_cast<QWidget*>(ui->imgPrizePic)})
        w->installEventFilter(this);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_pmMain->popup(mapToGlobal(pos)); });
}

void TFrmMain::buildMenu() {
    m_pmMain = new QMenu(this);
    m_pmMain->setObjectName(QStringLiteral("pmMain"));
    auto* style = new TMenuIconStyle(m_imgList.size());
    style->setParent(m_pmMain);
    m_pmMain->setStyle(style);
    const auto add = [this](QAction* action, void (TFrmMain::*handler)()) {
        m_pmMain->addAction(action);
        const QIcon icon = m_imgList.icon(action->objectName());
        if (!icon.isNull())
            action->setIcon(icon);
        ConnectHandler(action, &QAction::triggered, this, handler);
    };
    add(ui->NPrize, &TFrmMain::NPrizeClick);
    add(ui->NName, &TFrmMain::NNameClick);
    add(ui->NOpenPrizeTask, &TFrmMain::NOpenPrizeTaskClick);
    m_pmMain->addSeparator();
    add(ui->NShowLuckyName, &TFrmMain::NShowLuckyNameClick);
    add(ui->NReturnBack, &TFrmMain::NReturnBackClick);
    add(ui->NExportLucky, &TFrmMain::NExportLuckyClick);
    add(ui->NPrizeAgain, &TFrmMain::NPrizeAgainClick);
    m_pmMain->addSeparator();
    add(ui->NFullWindow, &TFrmMain::NFullWindowClick);
    add(ui->NSetting, &TFrmMain::NSettingClick);
    // Beyond the setting-up steps: redrawing absent winners and the record of the draw.
    m_pmMain->addSeparator();
    add(ui->NAbsent, &TFrmMain::NAbsentClick);
    add(ui->NDrawRecord, &TFrmMain::NDrawRecordClick);
    add(ui->NConsole, &TFrmMain::NConsoleClick);
    m_pmMain->addSeparator();
    add(ui->NCloseAll, &TFrmMain::NCloseAllClick);
    ui->NReturnBack->setEnabled(false);
}

void TFrmMain::applyLayoutStyle() {
    const QColor yellow = ColorToQColor(StringToColor(QStringLiteral("clYellow")));
    const QColor white = ColorToQColor(StringToColor(QStringLiteral("clWhite")));
    const QColor window = ColorToQColor(StringToColor(QStringLiteral("clWindow")));
    styleLabel(ui->lblLucky, QStringLiteral("Tahoma"), 40, false, yellow);
    styleLabel(ui->lblMainTitle, QStringLiteral("Tahoma"), 47, true, white);
    styleLabel(ui->lblSubTitle, QStringLiteral("Tahoma"), 33, true, yellow);
    styleLabel(ui->lblCurrentPrize, QStringLiteral("Tahoma"), 17, false, yellow);
    styleLabel(ui->lblTime, QStringLiteral("Tahoma"), 16, false, window);
    styleLabel(ui->lblPrizeTitle, QStringLiteral("Tekton Pro"), 19, false, yellow);
    styleLabel(ui->lblTips, QStringLiteral("Tahoma"), 16, false, window);
    for (QWidget* label : {static_cast<QWidget*>(ui->lblLucky), static_cast<QWidget*>(ui->lblMainTitle),
                           static_cast<QWidget*>(ui->lblSubTitle), static_cast<QWidget*>(ui->lblCurrentPrize),
                           static_cast<QWidget*>(ui->lblTime), static_cast<QWidget*>(ui->lblPrizeTitle),
                           static_cast<QWidget*>(ui->lblTips)})
        label->adjustSize();
    // Keep the stated distances to the edges with this platform's font metrics.
    const int w = width();
    const int h = height();
    ui->lblTime->move(6, h - 8 - ui->lblTime->height());
    ui->lblTips->move(w - 7 - ui->lblTips->width(), h - 8 - ui->lblTips->height());
    ui->lblCurrentPrize->move(ui->lblCurrentPrize->x(), h - 5 - ui->lblCurrentPrize->height());
    ui->lblPrizeTitle->move(w - 27 - ui->lblPrizeTitle->width(), ui->lblPrizeTitle->y());
}

void TFrmMain::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QSize now = size();
    if (m_layoutSize.isValid() && !m_layoutSize.isEmpty() && m_layoutSize != now) {
        for (TAnchorState& state : m_anchors)
            reanchor(state, m_layoutSize, now);
    }
    m_layoutSize = now;
    if (m_namesOnStage && ui->lblLucky->isVisible())
        placeShownNames();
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
    if (m_drawState == TDrawState::Idle)
        centreLuckyInClient();
    PlayCue(kStartCue);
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

void TFrmMain::applyTitle(QLabel* label, const QString& prefix, const QString& defaultText, int designTop,
                          int defaultSize, const QString& defaultColor) {
    const QString ini = QString::fromUtf16(kConfigFile);
    const QString main = QStringLiteral("Main");
    const QString text = IniReadString(main, prefix, defaultText, ini);
    const auto margin = [&](const QString& key) { return SaneMargin(IniReadInteger(main, prefix + key, 0, ini)); };
    const int top = margin(QStringLiteral("Top"));
    const int bottom = margin(QStringLiteral("Bottom"));
    const int left = margin(QStringLiteral("Left"));
    const int right = margin(QStringLiteral("Right"));
    const QString family = IniReadString(main, prefix + QStringLiteral("Font"), QStringLiteral("Tahoma"), ini);
    const int size = SaneFontSize(IniReadInteger(main, prefix + QStringLiteral("FontSize"), defaultSize, ini));
    const QString color = IniReadString(main, prefix + QStringLiteral("FontColor"), defaultColor, ini);

    label->setText(text);
    QFont font = label->font();
    font.setFamily(family);
    font.setPointSize(size);
    label->setFont(font);
    applySetting([&] {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, ColorToQColor(StringToColor(color)));
        label->setPalette(palette);
    });
    label->adjustSize();
    const int screenWidth = screen() ? screen()->geometry().width() : width();
    label->move((screenWidth - label->width()) / 2 + left - right, top + designTop - bottom);
    label->setVisible(true);
}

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
    RepeatRule = IniReadBool(main, QStringLiteral("NotAllowRepeat"), true, ini);

    applySetting([&] {
        const QString background = FileInsideFolder(DataFilePath(QString::fromUtf16(kBackgroundFolder)),
                                                    IniReadString(main, QStringLiteral("BackgroundPic"), QString(), ini));
        if (!background.isEmpty() && QFileInfo(background).isFile())
            ui->imgBg->setPixmap(LoadPicture(background));
    });
    applyTitle(ui->lblMainTitle, QStringLiteral("MainTitle"), QStringLiteral("瑞澜抽奖软件"), 65, 35,
               QStringLiteral("clWhite"));
    applyTitle(ui->lblSubTitle, QStringLiteral("SubTitle"), QStringLiteral("抽奖仪式"), 123, 25,
               QStringLiteral("clYellow"));

    QFont lucky = ui->lblLucky->font();
    lucky.setFamily(IniReadString(main, QStringLiteral("LuckyFont"), QStringLiteral("Tahoma"), ini));
    lucky.setPointSize(SaneFontSize(IniReadInteger(main, QStringLiteral("LuckyFontSize"), 35, ini)));
    const QPoint centre = ui->lblLucky->geometry().center();
    m_luckyFont = lucky;
    ui->lblLucky->setColumns(1);
    ui->lblLucky->setFont(lucky);
    applySetting([&] {
        ui->lblLucky->setTextColor(ColorToQColor(
            StringToColor(IniReadString(main, QStringLiteral("LuckyFontColor"), QStringLiteral("clYellow"), ini))));
    });
    ui->lblLucky->adjustSize();
    ui->lblLucky->move(centre.x() - ui->lblLucky->width() / 2, centre.y() - ui->lblLucky->height() / 2);
    if (m_namesOnStage)
        placeShownNames();
    ui->lblLucky->setVisible(true);
}

void TFrmMain::ShowPrizeDisplay(const QString& title, const QString& prizeTitle, const QString& picName) {
    QString text = QStringLiteral("奖项：") + title;
    if (!TrimText(prizeTitle).isEmpty())
        text += QStringLiteral("\r奖品：") + prizeTitle;
    ui->lblPrizeTitle->setText(text);
    ui->lblPrizeTitle->adjustSize();
    // Its left edge on the picture's, as laid out, but never past the right edge of the stage.
    ui->lblPrizeTitle->move(std::max(0, std::min(ui->imgPrizePic->x(), width() - 5 - ui->lblPrizeTitle->width())),
                            ui->lblPrizeTitle->y());
    const QString picture = FileInsideFolder(DataFilePath(QString::fromUtf16(kPrizePictureFolder)), picName);
    if (!picture.isEmpty() && QFileInfo(picture).isFile()) {
        ui->imgPrizePic->setPixmap(LoadPicture(picture));
        ui->imgPrizePic->move(ui->imgPrizePic->x(), ui->lblPrizeTitle->y() + ui->lblPrizeTitle->height() + 5);
    } else {
        ui->imgPrizePic->clear();
    }
}

void TFrmMain::ClearPrizeDisplay() {
    ui->lblPrizeTitle->setText(QString());
    ui->imgPrizePic->clear();
}

// ---------------------------------------------------------------------------------------------
// The draw

void TFrmMain::LoadCurrentPrize() {
    loadPrize(false);
}

void TFrmMain::loadPrize(bool afterStop) {
    const QString order =
        DrawOrderKeyword(IniReadString(QStringLiteral("Main"), QStringLiteral("PrizeSort"), QStringLiteral("asc"),
                                       QString::fromUtf16(kConfigFile)));
    SqlText = {QStringLiteral(" select * "), QStringLiteral(" from vb_Prize_HadNum "),
               QStringLiteral(" where AllNum > HadNum "), QStringLiteral(" order by Sort ") + order,
               QStringLiteral(" limit 1 ")};
    const auto prize = RunQuery(JoinSqlLines(SqlText), QString::fromUtf16(kDatabaseFile));
    if (prize->RowCount() == 0) {
        CurrentPrize.PressCount = 0;
        if (RunQuery(QStringLiteral("select count(*) from tb_Prize"), QString::fromUtf16(kDatabaseFile))->IntegerAt(0) == 0) {
            // Nothing was set up: say where to start instead of calling the draw complete.
            setDrawState(TDrawState::Idle);
            ClearPrizeDisplay();
            ShowInfo(QStringLiteral("还没有设置奖项。\n请在右键菜单中选择“第一步：设置奖项”，添加奖项后再按空格键开始抽奖。"));
            return;
        }
        setDrawState(TDrawState::Finished);
        if (afterStop) {
            // The winners just drawn keep their prize beside them; the question comes with the
            // next space press.
            m_prizeDisplayStale = true;
            return;
        }
        m_prizeDisplayStale = false;
        ClearPrizeDisplay();
        if (ShowQuestion(QStringLiteral("已经抽奖完毕，是否显示所有抽奖结果？"))) {
            setDrawState(TDrawState::ShowingResults);
            ShowAllResults();
        }
        return;
    }
    setDrawState(TDrawState::Ready);

    TCurrentPrize p;
    p.id = prize->FieldValByNameAsString(QStringLiteral("id"));
    p.Title = prize->FieldValByNameAsString(QStringLiteral("Title"));
    p.PrizeTitle = prize->FieldValByNameAsString(QStringLiteral("PrizeTitle"));
    p.AllNum = StrToInt(prize->FieldValByNameAsString(QStringLiteral("AllNum")));
    p.HadNum = StrToInt(prize->FieldValByNameAsString(QStringLiteral("HadNum")));
    // A prize stored with no winners per press would never finish its rounds: draw one at a time.
    p.PerNum = std::max(1, StrToInt(prize->FieldValByNameAsString(QStringLiteral("PerNum"))));
    p.Remaining = p.AllNum - p.HadNum;
    p.PressCount = p.Remaining >= p.PerNum ? p.PerNum : p.Remaining;
    p.TotalRounds = static_cast<int>((qint64(p.AllNum) + p.PerNum - 1) / p.PerNum); // no overflow at the limit
    p.RoundNumber = p.HadNum / p.PerNum + 1;
    CurrentPrize = p;
    m_currentPicName = prize->FieldValByNameAsString(QStringLiteral("PicName"));
    // After a stop press the prize display keeps the prize just won until the next space press.
    m_prizeDisplayStale = afterStop;
    if (!afterStop)
        ShowPrizeDisplay(p.Title, p.PrizeTitle, m_currentPicName);

    ui->lblCurrentPrize->setText(QStringLiteral("准备抽取 ") + p.Title + QStringLiteral("，") +
                                 QStringLiteral("本轮抽取 ") + QString::number(p.PressCount) + QStringLiteral(" 名") +
                                 QStringLiteral("（第") + QString::number(p.RoundNumber) + QStringLiteral("轮 / 总") +
                                 QString::number(p.TotalRounds) + QStringLiteral("轮，") + QStringLiteral("已抽") +
                                 QString::number(p.HadNum) + QStringLiteral("名 / 共 ") + QString::number(p.AllNum) +
                                 QStringLiteral("名）"));
    ui->lblCurrentPrize->adjustSize();
    ui->lblCurrentPrize->move((width() - ui->lblCurrentPrize->width()) / 2, ui->lblCurrentPrize->y());
    ui->lblMainTitle->setVisible(true);
    ui->lblSubTitle->setVisible(true);
    ui->lblCurrentPrize->setVisible(true);
}

void TFrmMain::setDrawState(TDrawState state) {
    // Leaving the results board, however it is left, stops its scroll for good.
    if (m_drawState == TDrawState::ShowingResults && state != TDrawState::ShowingResults)
        tmrLucky->stop();
    m_drawState = state;
    Q_EMIT drawChanged(true);
    // The results so far can be shown at any time outside a roll.
    ui->NShowLuckyName->setEnabled(state != TDrawState::Rolling);
}

void TFrmMain::SpacePressed() {
    if (m_drawState == TDrawState::Ready && !m_unsavedNames.isEmpty()) {
        StoreShownWinners(); // the names of the last stop press, again: no new roll
        return;
    }
    if (m_prizeDisplayStale && m_drawState == TDrawState::Ready) {
        m_prizeDisplayStale = false;
        ShowPrizeDisplay(CurrentPrize.Title, CurrentPrize.PrizeTitle, m_currentPicName);
    }
    switch (m_drawState) {
    case TDrawState::Ready:
        StartPress();
        break;
    case TDrawState::Rolling:
        StopPress();
        break;
    case TDrawState::ShowingResults:
        tmrPreview->stop();
        if (ShowQuestion(QStringLiteral("已经抽奖完毕，是否显示抽奖结果？")))
            ShowAllResults();
        break;
    case TDrawState::Idle:
    case TDrawState::Finished:
        LoadCurrentPrize();
        break;
    }
}

void TFrmMain::StartPress() {
    SetCurrentActivity("开始按键");
    BuildCandidatePool();
    if (CandidatePool.isEmpty()) {
        // Nothing would roll: say what is missing instead of a silent stage.
        ShowInfo(QStringLiteral("没有可以抽取“%1”的参选人：名单是空的，或者参选人都已经中奖"
                                "（已设置“限制每人只能中奖一次”）。\n\n"
                                "请在右键菜单“第二步：设置名单”中添加参选人，"
                                "或在“第一步：设置奖项”中取消“限制每人只能中奖一次”。")
                     .arg(CurrentPrize.Title));
        return;
    }
    QString line = ui->lblCurrentPrize->text();
    const qsizetype at = line.indexOf(QStringLiteral("准备"));
    if (at >= 0)
        line.replace(at, 2, QStringLiteral("正在"));
    ui->lblCurrentPrize->setText(line);
    setDrawState(TDrawState::Rolling);
    PlayCue(kRollingCue);
    // The first names of this round are on the stage at once: a stop press never finds the
    // last round's names there.
    tmrPreviewTimer();
    if (CurrentPrize.AllNum != CurrentPrize.HadNum)
        tmrPreview->start();
}

void TFrmMain::StopPress() {
    SetCurrentActivity("停止按键");
    setDrawState(TDrawState::Ready);
    tmrPreview->stop();
    m_unsavedNames = ShownNames;
    m_unsavedPrize = CurrentPrize; // the prize and round they were drawn for, whatever is loaded meanwhile
    StoreShownWinners();
}

// Records the names on the stage, then plays the end cue and prepares the next round. When the
// names cannot be stored they stay on the stage with the same prize and round, and the next space
// press tries again.
bool TFrmMain::StoreShownWinners() {
    if (!m_unsavedNames.isEmpty()) {
        try {
            RecordWinners(m_unsavedNames, m_unsavedPrize);
        } catch (const EAppError& e) {
            ShowError(QStringLiteral("舞台上的 %1 个中奖名单还没有保存！\n\n"
                                     "名单保持不变。排除故障后再按空格键，将重新保存这些名单（不会重新抽取）。\n\n原因：%2")
                          .arg(m_unsavedNames.size())
                          .arg(e.message()));
            return false;
        }
    }
    m_unsavedNames.clear();
    ShownNames.clear();
    PlayCue(kEndCue);
    loadPrize(true);
    return true;
}

void TFrmMain::BuildCandidatePool() {
    TBusyScope busy(*this);
    // The picks draw random positions, so the rows are taken in the order they come: sorting
    // a hundred thousand rows at random would only make the start press slower.
    SqlText = {QStringLiteral(" select * "), QStringLiteral(" from tb_Name ")};
    // Winners marked absent stay out of every later draw until the winners are cleared.
    const bool absentees = HasAbsentees(QString::fromUtf16(kDatabaseFile));
    const QString notAbsent = QStringLiteral(" id not in (select NameID from tb_Absent) ");
    if (RepeatRule && absentees)
        SqlText << QStringLiteral(" where (PrizeID is null or PrizeID = '') and ") + notAbsent;
    else if (RepeatRule)
        SqlText << QStringLiteral(" where PrizeID is null or PrizeID = '' ");
    else if (absentees)
        SqlText << QStringLiteral(" where ") + notAbsent;
    CandidatePool.clear();
    m_positions.clear();
    const auto rows = RunQuery(JoinSqlLines(SqlText), QString::fromUtf16(kDatabaseFile));
    const int title = rows->FieldIndex(QStringLiteral("Title"));
    CandidatePool.reserve(rows->RowCount());
    // A title stands once in the pool even where a file made elsewhere holds it twice, so every
    // tick can end. Our own files keep titles unique, and need no check.
    const bool unique = RunQuery(QStringLiteral("select 1 from sqlite_master where type = 'index' and "
                                                "name = 'ix_Name_Title' and sql like 'create unique%'"),
                                 QString::fromUtf16(kDatabaseFile))
                            ->RowCount() > 0;
    QSet<QString> seen;
    for (; !rows->AtEnd(); rows->Advance()) {
        KeepResponsive();
        QString name = rows->FieldAsString(title);
        if (unique) {
            CandidatePool.append(std::move(name));
        } else if (!seen.contains(name)) {
            seen.insert(name);
            CandidatePool.append(std::move(name));
        }
    }
    m_poolFingerprint = PoolFingerprint(CandidatePool); // once per start press, for the record
    m_positions.resize(CandidatePool.size());
    for (size_t i = 0; i < m_positions.size(); ++i)
        m_positions[i] = static_cast<int>(i);
}

void TFrmMain::tmrPreviewTimer() {
    if (m_busy > 0) {
        m_previewDeferred = true;
        return;
    }
    TBusyScope busy(*this);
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
    for (int drawn = 0; drawn < count; ++drawn) {
        KeepResponsive();
        const int pick = drawn + RandomPosition(pool - drawn);
        std::swap(m_positions[drawn], m_positions[pick]);
        picks[drawn] = pick;
        ShownNames.append(CandidatePool[m_positions[drawn]]);
    }
    // Put the positions back, so every tick starts from the same order.
    for (int drawn = count - 1; drawn >= 0; --drawn)
        std::swap(m_positions[drawn], m_positions[picks[drawn]]);

    ui->lblLucky->setText(ShownNames.join(QLatin1String("\r\n")) + QLatin1String("\r\n"));
    m_namesOnStage = true;
    placeShownNames();
    Q_EMIT drawChanged(false);
}

void TFrmMain::RecordWinners(const QStringList& names, const TCurrentPrize& prize) {
    if (names.isEmpty())
        return;
    TBusyScope busy(*this);
    const qint64 prizeId = prize.id.toLongLong();
    // One transaction for the press: all winners are on disk before the next prize is shown, or
    // none is and the failure reaches the caller.
    TStatementBatch batch(QString::fromUtf16(kDatabaseFile));
    EnsureDrawRecord(batch.database()); // before the change, so that a new record starts from what was there
    TSQLiteStatement update(batch.database(),
                            JoinSqlLines({QStringLiteral(" update tb_Name "), QStringLiteral(" set PrizeID = ?"),
                                          QStringLiteral(" where Title = ?")}));
    for (const QString& name : names) {
        KeepResponsive();
        update.RunWith({prizeId, name});
    }
    // The record of the press, in the same transaction as the winners it records.
    TDrawEvent event;
    event.kind = QStringLiteral("draw");
    event.prizeId = prizeId;
    event.prizeTitle = prize.Title;
    event.round = prize.RoundNumber;
    event.poolSize = CandidatePool.size();
    event.poolHash = m_poolFingerprint;
    event.names = names;
    AppendDrawEvent(batch.database(), event);
    batch.Commit();
}

QRect TFrmMain::freeArea() const {
    // Between the sub-title and the bottom strip, and left of the prize display when one is shown.
    const int margin = 8;
    const int side = 20;
    const int top = ui->lblSubTitle->geometry().bottom() + 1 + margin;
    const int bottom = ui->imgBottom->y() - margin;
    int right = width() - side;
    const bool prizeShown = !TrimText(ui->lblPrizeTitle->text()).isEmpty() || !ui->imgPrizePic->pixmap().isNull();
    if (prizeShown)
        right = std::max(width() * 2 / 3, std::min(right, std::min(ui->imgPrizePic->x(), ui->lblPrizeTitle->x()) - margin));
    return {side, top, std::max(1, right - side), std::max(1, bottom - top)};
}

void TFrmMain::placeShownNames() {
    TStageLabel* label = ui->lblLucky;
    const QRect area = freeArea();
    const int lines = label->lineCount();
    // As many columns as needed, at the largest size up to the configured one at which every
    // name fits the area. Widths grow with the size: the widths the label measured at its current
    // size are scaled while searching, and measured again only when the size found is another.
    const double configured = std::max(2.0, m_luckyFont.pointSizeF());
    const double current = std::max(1.0, label->font().pointSizeF());
    const double widestPerPoint = label->widestLine() / current;
    const auto columnsAt = [&](double points, double widest) {
        QFont font = m_luckyFont;
        font.setPointSizeF(points);
        const QFontMetrics metrics(font);
        const int rows = area.height() / std::max(1, metrics.lineSpacing());
        if (rows < 1)
            return 0;
        const int columns = (lines + rows - 1) / rows;
        const double needed = columns * widest + (columns - 1) * double(metrics.height());
        return needed <= area.width() ? columns : 0;
    };
    double size = configured;
    if (columnsAt(configured, widestPerPoint * configured) == 0) {
        double low = 2.0;
        double high = configured;
        for (int step = 0; step < 14 && high - low > 0.25; ++step) {
            const double middle = (low + high) / 2;
            if (columnsAt(middle, widestPerPoint * middle) > 0)
                low = middle;
            else
                high = middle;
        }
        size = low;
    }
    int columns = 0;
    for (int attempt = 0; attempt < 4; ++attempt) {
        QFont font = m_luckyFont;
        font.setPointSizeF(size);
        if (label->font() != font)
            label->setFont(font);
        columns = columnsAt(size, label->widestLine());
        if (columns > 0 || size <= 2.0)
            break;
        size = std::max(2.0, size * 0.95);
    }
    if (columns == 0) // more names than fit at the smallest size: as many columns as the width holds
        columns = std::max(1, area.width() / std::max(1, label->widestLine() + QFontMetrics(label->font()).height()));
    label->setColumns(columns);
    label->adjustSize();
    if (columns == 1 && size == configured) {
        // A small press: one name per line, placed as always but never outside the area.
        const int left = (width() - label->width()) / 2;
        const int top = (height() + ui->lblSubTitle->y() - ui->lblSubTitle->height() - label->height()) / 2;
        label->move(std::clamp(left, area.left(), area.right() + 1 - label->width()),
                    std::clamp(top, area.top(), area.bottom() + 1 - label->height()));
        return;
    }
    label->move(area.left() + (area.width() - label->width()) / 2, area.top() + std::max(0, (area.height() - label->height()) / 2));
}

void TFrmMain::showLuckyText(const QString& text) {
    m_namesOnStage = false;
    ui->lblLucky->setColumns(1);
    if (ui->lblLucky->font() != m_luckyFont)
        ui->lblLucky->setFont(m_luckyFont);
    ui->lblLucky->setText(text);
    ui->lblLucky->adjustSize();
    // Never wider than the stage, whatever size is configured and however long a name is.
    const int room = width() - 40;
    if (ui->lblLucky->width() > room && room > 0) {
        QFont smaller = m_luckyFont;
        smaller.setPointSizeF(std::max(2.0, m_luckyFont.pointSizeF() * room / ui->lblLucky->width()));
        ui->lblLucky->setFont(smaller);
        ui->lblLucky->adjustSize();
    }
}

void TFrmMain::centreLuckyInClient() {
    showLuckyText(QStringLiteral("请按空格键开始抽奖"));
    ui->lblLucky->move((width() - ui->lblLucky->width()) / 2, (height() - ui->lblLucky->height()) / 2);
}

void TFrmMain::NPrizeAgainClick() {
    if (!ShowQuestion(QStringLiteral("执行此操作将清除所有中奖记录，且不能恢复！是否继续执行？"), TQuestionDefault::No))
        return;
    if (m_drawState == TDrawState::ShowingResults)
        setDrawState(TDrawState::Idle); // off the board before the next box can move the mouse
    tmrLucky->stop();
    tmrPreview->stop();
    m_unsavedNames.clear();
    centreLuckyInClient();
    ClearAllWinners();
    ShowInfo(QStringLiteral("已经清空全部中奖记录，请重新抽奖！"));
    LoadCurrentPrize();
    ui->lblCurrentPrize->setVisible(true);
}

void TFrmMain::NReturnBackClick() {
    setDrawState(TDrawState::Rolling);
    ui->NShowLuckyName->setEnabled(true); // nothing rolls
    m_unsavedNames.clear();
    for (auto& [name, cue] : m_cues)
        cue.player->stop();
    tmrLucky->stop();
    tmrPreview->stop();
    ui->NReturnBack->setEnabled(false);
    centreLuckyInClient();
    ui->lblMainTitle->setVisible(true);
    ui->lblSubTitle->setVisible(true);
    ui->lblCurrentPrize->setVisible(true);
}

// ---------------------------------------------------------------------------------------------
// Results board

void TFrmMain::ShowAllResults() {
    SetCurrentActivity("显示中奖名单");
    TBusyScope busy(*this);
    const QString db = QString::fromUtf16(kDatabaseFile);
    const auto prizes = RunQuery(JoinSqlLines({QStringLiteral(" select id, Title, AllNum, PrizeTitle "),
                                               QStringLiteral(" from vb_Prize_HadNum "),
                                               QStringLiteral(" order by Sort asc ")}),
                                 db);
    QString prizeText;
    for (; !prizes->AtEnd(); prizes->Advance()) {
        KeepResponsive();
        const QString id = prizes->FieldValByNameAsString(QStringLiteral("id"));
        const auto winners = RunQuery(JoinSqlLines({QStringLiteral(" select Title "), QStringLiteral(" from tb_Name "),
                                                    QStringLiteral(" where PrizeID =") + id}),
                                      db);
        bool first = true;
        for (; !winners->AtEnd(); winners->Advance()) {
            KeepResponsive();
            if (first) {
                first = false;
                prizeText += u'\r' + prizes->FieldValByNameAsString(QStringLiteral("Title")) + QStringLiteral("（") +
                             prizes->FieldValByNameAsString(QStringLiteral("AllNum")) + QStringLiteral("名）") + u'\r';
                const QString item = prizes->FieldValByNameAsString(QStringLiteral("PrizeTitle"));
                if (!TrimText(item).isEmpty())
                    prizeText += QStringLiteral("（奖品：") + item + QStringLiteral("）") + u'\r';
            }
            prizeText += winners->FieldValByNameAsString(QStringLiteral("Title")) + u'\r';
        }
    }
    QString board = ui->lblMainTitle->text() + u'\r' + QStringLiteral("抽奖结果") + u'\r' +
                    QString(26, QChar(0x00A8)) + prizeText;
    // The record's latest fingerprint at the end, to be photographed at the event.
    const QString hash = LatestRecordHash(db);
    if (!hash.isEmpty())
        board += u'\r' + QStringLiteral("抽奖记录指纹：") + ShortHash(hash) + u'\r';
    showLuckyText(board);
    // A board taller than the window starts with its head lines in view.
    const int top = ui->lblLucky->height() > height() ? 10 : ui->lblLucky->y();
    ui->lblLucky->move((width() - ui->lblLucky->width()) / 2, top);
    ui->lblMainTitle->setVisible(false);
    ui->lblSubTitle->setVisible(false);
    ui->lblCurrentPrize->setVisible(false);
    tmrLucky->start();
    ui->NReturnBack->setEnabled(true);
    PlayCue(kBackgroundCue);
}

void TFrmMain::tmrLuckyTimer() {
    if (m_busy > 0) {
        m_luckyDeferred = true;
        return;
    }
    int top = ui->lblLucky->y() - 1;
    if (top < -ui->lblLucky->height())
        top = height();
    ui->lblLucky->move(ui->lblLucky->x(), top);
}

void TFrmMain::lblLuckyMouseUp() {
    if (m_drawState == TDrawState::ShowingResults)
        tmrLucky->stop();
}

void TFrmMain::lblLuckyMouseLeave() {
    if (m_drawState == TDrawState::ShowingResults)
        tmrLucky->start();
}

// ---------------------------------------------------------------------------------------------
// Sound

QMediaPlayer* TFrmMain::cuePlayer(const QString& cue) const {
    const auto found = m_cues.find(cue);
    return found == m_cues.end() ? nullptr : found->second.player;
}

void TFrmMain::reportCueProblem(const QString& file, const QString& problem) {
    if (m_reportedCueFiles.contains(file))
        return;
    m_reportedCueFiles.insert(file);
    // After the handler that asked for the sound has done its work: a sound never holds up a press.
    const QString text = QStringLiteral("声音文件 %1 无法播放：%2\n抽奖照常进行。").arg(QDir::toNativeSeparators(file), problem);
    QTimer::singleShot(0, this, [text] { ShowError(text); });
}

QString TFrmMain::builtInCueCopy(const QString& cue) {
    if (!m_builtInCues) {
        m_builtInCues = std::make_unique<QTemporaryDir>();
        if (!m_builtInCues->isValid())
            return {};
    }
    const QString target = m_builtInCues->path() + QStringLiteral("/") + QFileInfo(cue).fileName();
    if (!QFileInfo::exists(target))
        QFile::copy(QStringLiteral(":/cues") + cue, target);
    return QFileInfo::exists(target) ? target : QString();
}

TFrmMain::TCue& TFrmMain::cueFor(const QString& cue) {
    TCue& slot = m_cues[cue];
    if (slot.player)
        return slot;
    QString file = DataFilePath(QString::fromUtf16(kMusicFolder)) + cue;
    const QFileInfo info(file);
    if (!info.isFile() || !info.isReadable() || info.size() == 0) {
        reportCueProblem(file, QStringLiteral("文件不存在、为空或无法读取，已改用程序自带的声音。"));
        file = builtInCueCopy(cue);
    }
    slot.file = file;
    auto* player = new QMediaPlayer(this);
    player->setObjectName(QStringLiteral("MediaPlayer1"));
    player->setAudioOutput(new QAudioOutput(player));
    slot.player = player;
    connect(player, &QMediaPlayer::mediaStatusChanged, this, [this, cue](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::EndOfMedia)
            Guarded([&] { MediaPlayer1Notify(cue); });
    });
    // A file that turns out unplayable is reported once, when the player finds out.
    connect(player, &QMediaPlayer::errorOccurred, this,
            [this, file](QMediaPlayer::Error, const QString& message) { reportCueProblem(file, message); });
    if (!file.isEmpty())
        player->setSource(QUrl::fromLocalFile(file));
    return slot;
}

void TFrmMain::PlayCue(const QString& cue) {
    // One sound at a time; a sound never fails the handler that asked for it.
    TCue& wanted = cueFor(cue);
    for (auto& [name, other] : m_cues)
        if (&other != &wanted && other.player->playbackState() != QMediaPlayer::StoppedState)
            other.player->stop();
    if (wanted.file.isEmpty())
        return;
    wanted.player->stop();
    wanted.player->play();
}

void TFrmMain::MediaPlayer1Notify(const QString& cue) {
    if ((cue == kRollingCue && m_drawState == TDrawState::Rolling) ||
        (cue == kBackgroundCue && m_drawState == TDrawState::ShowingResults))
        PlayCue(cue);
}

// ---------------------------------------------------------------------------------------------
// Keys, mouse and menu

void TFrmMain::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    event->accept();
    Guarded([&] { FormKeyDown(key); });
}

void TFrmMain::FormKeyDown(int key) {
    if (key == Qt::Key_Space)
        SpacePressed();
    if (key == Qt::Key_Escape)
        ToggleFullWindow();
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
    setWindowFlags(Qt::Window);
    ui->NFullWindow->setText(QStringLiteral("进入全屏显示(&ESC)"));
    if (target) {
        if (windowHandle())
            windowHandle()->setScreen(target);
        setGeometry(target->availableGeometry());
    }
    showMaximized();
    activateWindow();
    setFocus();
}

void TFrmMain::NPrizeClick() {
    AppWindows().FrmPrize->show();
    AppWindows().FrmPrize->raise();
}

void TFrmMain::NNameClick() {
    AppWindows().frmName->show();
    AppWindows().frmName->raise();
}

void TFrmMain::NSettingClick() {
    AppWindows().frmSetting->show();
    AppWindows().frmSetting->raise();
}

void TFrmMain::NOpenPrizeTaskClick() {
    LoadCurrentPrize();
}

void TFrmMain::NShowLuckyNameClick() {
    // The results so far, at any time outside a roll; 返回抽奖界面 leads back to the same prize.
    if (m_drawState == TDrawState::Rolling && tmrPreview->isActive())
        return;
    if (!m_unsavedNames.isEmpty()) {
        ShowError(QStringLiteral("舞台上的中奖名单还没有保存，请先按空格键保存。"));
        return;
    }
    setDrawState(TDrawState::ShowingResults);
    ShowAllResults();
}

void TFrmMain::NExportLuckyClick() {
    // The export loads the winners itself, also while the participant window is hidden.
    AppWindows().frmName->btnExportLuckyClick();
}

void TFrmMain::NFullWindowClick() {
    ToggleFullWindow();
}

void TFrmMain::NAbsentClick() {
    if ((m_drawState == TDrawState::Rolling && tmrPreview->isActive()) || !m_unsavedNames.isEmpty()) {
        ShowError(QStringLiteral("请先按空格键停止并保存本轮抽奖，再补抽缺席者。"));
        return;
    }
    const auto absence = AskAbsentWinners();
    if (!absence || !MarkAbsent(absence->ids, absence->reason))
        return;
    // The prize is incomplete again: the next presses redraw exactly the missing places.
    if (m_drawState == TDrawState::ShowingResults)
        setDrawState(TDrawState::Idle);
    centreLuckyInClient();
    LoadCurrentPrize();
}

void TFrmMain::NConsoleClick() {
    TfrmConsole* console = AppWindows().frmConsole;
    console->show();
    console->raise();
    console->activateWindow();
    console->RefreshNow();
}

void TFrmMain::NDrawRecordClick() {
    AppWindows().frmDrawRecord->show();
    AppWindows().frmDrawRecord->raise();
}

void TFrmMain::NCloseAllClick() {
    QApplication::exit(0);
}

void TFrmMain::tmrTimeTimer() {
    ui->lblTime->setText(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")));
}

void TFrmMain::tmrClearMemoryTimer() {
    TrimWorkingSet();
}
