#include "ufrmMain.h"

#include "AppPaths.h"
#include "AppWindows.h"
#include "ClearMemoryHelper.h"
#include "IniHelper.h"
#include "ufrmName.h"
#include "ufrmPrize.h"
#include "ufrmSetting.h"

#include "ui_ufrmMain.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPropertyAnimation>
#include <QProxyStyle>
#include <QScreen>
#include <QTime>
#include <QTimer>

namespace {


// Keeps a child's distance to the edges it is anchored to; along an axis with neither edge
// anchored it keeps its centre at the same fraction of the client area. The fractions are kept as
// numbers, so passing through a tiny size (the slide-in starts one pixel high) loses nothing.
void reanchor(TAnchorState& state, const QSize& oldSize, const QSize& newSize) {
    QWidget* w = state.widget;
    const QRect r = w->geometry();
    if (r != state.placed) {
        state.centreX = (r.left() + r.width() / 2.0) / std::max(1, oldSize.width());
        state.centreY = (r.top() + r.height() / 2.0) / std::max(1, oldSize.height());
    }
    const int dw = newSize.width() - oldSize.width();
    const int dh = newSize.height() - oldSize.height();
    QRect next = r;
    const int a = state.anchors;
    if ((a & AnchorLeft) && (a & AnchorRight))
        next.setWidth(r.width() + dw);
    else if (a & AnchorRight)
        next.moveLeft(r.left() + dw);
    else if (!(a & AnchorLeft))
        next.moveLeft(static_cast<int>(state.centreX * newSize.width() - r.width() / 2.0));
    if ((a & AnchorTop) && (a & AnchorBottom))
        next.setHeight(r.height() + dh);
    else if (a & AnchorBottom)
        next.moveTop(r.top() + dh);
    else if (!(a & AnchorTop))
        next.moveTop(static_cast<int>(state.centreY * newSize.height() - r.height() / 2.0));
    w->setGeometry(next);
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

void styleLabel(QLabel* label, const QString& family, int pixelSize, bool bold, const QColor& color) {
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

} // namespace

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
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    QPalette face = palette();
    face.setColor(QPalette::Window, ColorToQColor(StringToColor(QStringLiteral("clBtnFace"))));
    setPalette(face);
    setAutoFillBackground(true);
    QFont base(QStringLiteral("Tahoma"));
    base.setPixelSize(12);
    setFont(base);

    FillMenuImageList(m_imgList);
    FillButtonImageList(m_imgButton);
    buildMenu();
    applyLayoutStyle();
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

    tmrPreview = new QTimer(this);
    tmrPreview->setObjectName(QStringLiteral("tmrPreview"));
    tmrPreview->setInterval(100);
    connect(tmrPreview, &QTimer::timeout, this, &TFrmMain::tmrPreviewTimer);
    tmrLucky = new QTimer(this);
    tmrLucky->setObjectName(QStringLiteral("tmrLucky"));
    tmrLucky->setInterval(20);
    connect(tmrLucky, &QTimer::timeout, this, &TFrmMain::tmrLuckyTimer);
    tmrTime = new QTimer(this);
    tmrTime->setObjectName(QStringLiteral("tmrTime"));
    tmrTime->setInterval(1000);
    connect(tmrTime, &QTimer::timeout, this, &TFrmMain::tmrTimeTimer);
    tmrTime->start();
    tmrClearMemory = new QTimer(this);
    tmrClearMemory->setObjectName(QStringLiteral("tmrClearMemory"));
    tmrClearMemory->setInterval(5000);
    connect(tmrClearMemory, &QTimer::timeout, this, &TFrmMain::tmrClearMemoryTimer);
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
        connect(action, &QAction::triggered, this, handler);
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
    for (QLabel* label : {ui->lblLucky, ui->lblMainTitle, ui->lblSubTitle, ui->lblCurrentPrize, ui->lblTime,
                          ui->lblPrizeTitle, ui->lblTips})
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
}

void TFrmMain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // Run after the window is on screen, so that boxes raised on the way appear above it.
    QTimer::singleShot(0, this, &TFrmMain::FormShow);
}

void TFrmMain::FormShow() {
    if (const QScreen* s = screen())
        resize(s->size());
    slideIn();
    ApplyDisplaySettings();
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
    });
    m_slide = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void TFrmMain::ApplyDisplaySettings() {
    ui->lblMainTitle->setVisible(true);
    ui->lblSubTitle->setVisible(true);
    ui->lblLucky->setVisible(true);
    RepeatRule = IniReadBool(QStringLiteral("Main"), QStringLiteral("NotAllowRepeat"), true,
                             QString::fromUtf16(kConfigFile));
}

void TFrmMain::LoadCurrentPrize() {}

void TFrmMain::SpacePressed() {
    if (m_drawState == TDrawState::Idle || m_drawState == TDrawState::Finished)
        LoadCurrentPrize();
}

void TFrmMain::keyPressEvent(QKeyEvent* event) {
    FormKeyDown(event->key());
    event->accept();
}

void TFrmMain::FormKeyDown(int key) {
    if (key == Qt::Key_Space)
        SpacePressed();
    if (key == Qt::Key_Escape)
        ToggleFullWindow();
}

bool TFrmMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        imgBgDblClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TFrmMain::imgBgDblClick() {
    ToggleFullWindow();
}

void TFrmMain::ToggleFullWindow() {
    if (m_slide)
        m_slide->stop();
    const QRect screenRect = screen() ? screen()->geometry() : QRect(0, 0, width(), height());
    if (m_fullWindow) {
        m_fullWindow = false;
        setWindowFlags(Qt::Window);
        ui->NFullWindow->setText(QStringLiteral("进入全屏显示(&ESC)"));
        showMaximized();
    } else {
        m_fullWindow = true;
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        ui->NFullWindow->setText(QStringLiteral("退出全屏显示(&ESC)"));
        show();
        setGeometry(screenRect);
    }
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
    LoadCurrentPrize();
}

void TFrmMain::NReturnBackClick() {}

void TFrmMain::NExportLuckyClick() {}

void TFrmMain::NPrizeAgainClick() {}

void TFrmMain::NFullWindowClick() {
    ToggleFullWindow();
}

void TFrmMain::NCloseAllClick() {
    QApplication::exit(0);
}

void TFrmMain::tmrPreviewTimer() {}

void TFrmMain::tmrLuckyTimer() {}

void TFrmMain::tmrTimeTimer() {
    ui->lblTime->setText(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")));
}

void TFrmMain::tmrClearMemoryTimer() {
    TrimWorkingSet();
}
