#include "ufrmConsole.h"

#include "AppPaths.h"
#include "DrawModel.h"
#include "DrawOutcome.h"
#include "HandlerGuard.h"
#include "IniHelper.h"
#include "Screens.h"
#include "SqliteHelper.h"

#include "ui_ufrmConsole.h"

#include <QAction>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>

namespace {
QString stateText(TDrawState state) {
    switch (state) {
    case TDrawState::Idle:
        return QStringLiteral("未开始：按空格键载入第一个奖项");
    case TDrawState::Rolling:
        return QStringLiteral("正在滚动：按空格键停止");
    case TDrawState::Ready:
        return QStringLiteral("准备：按空格键开始");
    case TDrawState::Finished:
        return QStringLiteral("抽奖完毕");
    case TDrawState::ShowingResults:
        return QStringLiteral("舞台正在显示中奖名单");
    }
    return {};
}
} // namespace

TfrmConsole::TfrmConsole(TDrawModel* draw, QWidget* parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::TfrmConsole>()), m_draw(draw) {
    ui->setupUi(this);
    ui->tblPrizes->setColumnCount(3);
    ui->tblPrizes->setHorizontalHeaderLabels(
        {QStringLiteral("奖项"), QStringLiteral("已抽"), QStringLiteral("名额")});
    ui->tblPrizes->horizontalHeader()->setStretchLastSection(true);
    ui->tblPrizes->verticalHeader()->setVisible(false);
    ui->tblPrizes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A calm mirror of the draw: at most a few updates a second, whatever the tick does.
    m_calm = new QTimer(this);
    m_calm->setObjectName(QStringLiteral("tmrConsole"));
    m_calm->setSingleShot(true);
    m_calm->setInterval(250);
    ConnectHandler(m_calm, &QTimer::timeout, this, &TfrmConsole::RefreshNow);
    connect(draw, &TDrawModel::drawChanged, this, [this](bool prizesChanged) {
        m_prizesStale = m_prizesStale || prizesChanged;
        if (isVisible() && !m_calm->isActive())
            m_calm->start();
    });
    const auto forward = [this](QPushButton* button, const char* action) {
        connect(button, &QPushButton::clicked, this, [this, action] {
            trigger(action);
            m_prizesStale = true;
            Guarded([this] { RefreshNow(); });
        });
    };
    forward(ui->btnShowResults, "NShowLuckyName");
    forward(ui->btnAbsent, "NAbsent");
    forward(ui->btnExport, "NExportLucky");
    forward(ui->btnPrizes, "NPrize");
    forward(ui->btnNames, "NName");
    forward(ui->btnSettings, "NSetting");
    ConnectHandler(ui->btnSpace, &QPushButton::clicked, this, &TfrmConsole::btnSpaceClick);
    ConnectHandler(ui->cbbAudienceScreen, &QComboBox::activated, this, &TfrmConsole::cbbAudienceScreenChange);
    LoadScreens();
}

TfrmConsole::~TfrmConsole() = default;

void TfrmConsole::trigger(const char* command) {
    for (QAction* action : std::as_const(m_commands))
        if (action->objectName() == QLatin1String(command)) {
            action->trigger();
            return;
        }
}

void TfrmConsole::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Space || key == Qt::Key_Escape) {
        event->accept();
        Guarded([&] {
            if (key == Qt::Key_Space)
                AnswerDrawOutcome(*m_draw, m_draw->SpacePress());
            else
                trigger("NFullWindow");
            RefreshNow();
        });
        return;
    }
    QWidget::keyPressEvent(event);
}

void TfrmConsole::btnSpaceClick() {
    AnswerDrawOutcome(*m_draw, m_draw->SpacePress());
    RefreshNow();
}

void TfrmConsole::RefreshNow() {
    m_calm->stop();
    ui->lblState->setText(stateText(m_draw->DrawState()));
    const TCurrentPrize& p = m_draw->currentPrize();
    ui->lblPrize->setText(
        p.Title.isEmpty()
            ? QStringLiteral("当前奖项：（未载入）")
            : QStringLiteral("当前奖项：%1  %2\n第 %3 轮 / 共 %4 轮，本轮抽取 %5 名，已抽 %6 / %7 名")
                  .arg(p.Title, p.PrizeTitle)
                  .arg(p.RoundNumber)
                  .arg(p.TotalRounds)
                  .arg(p.PressCount)
                  .arg(p.HadNum)
                  .arg(p.AllNum));
    ui->btnSpace->setText(m_draw->DrawState() == TDrawState::Rolling ? QStringLiteral("停止（空格）")
                                                                     : QStringLiteral("开始（空格）"));
    refreshNames();
    if (m_prizesStale)
        refreshPrizes();
}

void TfrmConsole::refreshNames() {
    const QStringList& names = m_draw->shownNames();
    if (names == m_shownNames)
        return;
    m_shownNames = names;
    // Nobody reads out more than this from a laptop; a press of a hundred thousand would take a
    // quarter of a second to lay out at every refresh.
    constexpr int kMostLines = 1000;
    if (names.size() <= kMostLines) {
        ui->mmNames->setPlainText(names.join(u'\n'));
        return;
    }
    ui->mmNames->setPlainText(names.mid(0, kMostLines).join(u'\n') +
                              QStringLiteral("\n……共 %1 名，其余见抽奖记录").arg(names.size()));
}

void TfrmConsole::refreshPrizes() {
    m_prizesStale = false;
    const auto rows = RunQuery(
        QStringLiteral("select id, Title, AllNum, HadNum, Sort from vb_Prize_HadNum order by Sort asc"),
        QString::fromUtf16(kDatabaseFile));
    ui->tblPrizes->setRowCount(rows->RowCount());
    // The next prize in the draw order that still lacks winners, the current one aside.
    const bool descending = IniReadString(QStringLiteral("Main"), QStringLiteral("PrizeSort"),
                                          QStringLiteral("asc"), QString::fromUtf16(kConfigFile))
                                .trimmed()
                                .compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0;
    QStringList waiting;
    for (int r = 0; !rows->AtEnd(); ++r, rows->Advance()) {
        const QString title = rows->FieldValByNameAsString(QStringLiteral("Title"));
        const qint64 all = rows->FieldValByNameAsString(QStringLiteral("AllNum")).toLongLong();
        const qint64 had = rows->FieldValByNameAsString(QStringLiteral("HadNum")).toLongLong();
        ui->tblPrizes->setItem(r, 0, new QTableWidgetItem(title));
        ui->tblPrizes->setItem(r, 1, new QTableWidgetItem(QString::number(had)));
        ui->tblPrizes->setItem(r, 2, new QTableWidgetItem(QString::number(all)));
        if (had < all && rows->FieldValByNameAsString(QStringLiteral("id")) != m_draw->currentPrize().id)
            waiting << title;
    }
    const QString next =
        waiting.isEmpty() ? QString() : (descending ? waiting.constLast() : waiting.constFirst());
    ui->lblNext->setText(QStringLiteral("下一个奖项：") + (next.isEmpty() ? QStringLiteral("（无）") : next));
}

void TfrmConsole::LoadScreens() {
    const QSignalBlocker quiet(ui->cbbAudienceScreen);
    ui->cbbAudienceScreen->clear();
    const QList<QScreen*> screens = QGuiApplication::screens();
    QScreen* audience = AudienceScreen(screens);
    for (QScreen* s : screens) {
        ui->cbbAudienceScreen->addItem(QStringLiteral("%1（%2×%3）")
                                           .arg(ScreenKey(s, screens))
                                           .arg(s->size().width())
                                           .arg(s->size().height()),
                                       ScreenKey(s, screens));
        if (s == audience)
            ui->cbbAudienceScreen->setCurrentIndex(ui->cbbAudienceScreen->count() - 1);
    }
    ui->cbbAudienceScreen->setEnabled(QGuiApplication::screens().size() > 1);
}

void TfrmConsole::cbbAudienceScreenChange() {
    IniWriteString(QStringLiteral("Main"), QString::fromLatin1(kAudienceScreenKey),
                   ui->cbbAudienceScreen->currentData().toString(), QString::fromUtf16(kConfigFile));
    Q_EMIT audienceScreenChanged();
}
