#include "ufrmConsole.h"

#include "DrawRecord.h"

#include "AppPaths.h"
#include "DrawModel.h"
#include "DrawOutcome.h"
#include "HandlerGuard.h"
#include "HeldKeys.h"
#include "IniHelper.h"
#include "MessageBoxes.h"
#include "Screens.h"
#include "SqliteHelper.h"
#include "WindowRegistry.h"

#include "ui_ufrmConsole.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>
#include <QTime>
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
    // The bottom line changes also where the state does not (winners cleared before the first
    // press): the counts are read again.
    connect(draw, &TDrawModel::prizeChanged, this, [this] {
        m_prizesStale = true;
        if (isVisible() && !m_calm->isActive())
            m_calm->start();
    });
    m_forwards = {{ui->btnShowResults, "NShowLuckyName"},
                  {ui->btnAbsent, "NAbsent"},
                  {ui->btnExport, "NExportLucky"},
                  {ui->btnPrizes, "NPrize"},
                  {ui->btnNames, "NName"},
                  {ui->btnSettings, "NSetting"},
                  {ui->btnReturnBack, "NReturnBack"},
                  {ui->btnPrizeAgain, "NPrizeAgain"},
                  {ui->btnDrawRecord, "NDrawRecord"},
                  {ui->btnFullWindow, "NFullWindow"},
                  {ui->btnCloseAll, "NCloseAll"}};
    for (const auto& [button, action] : m_forwards)
        connect(button, &QPushButton::clicked, this, [this, action = action] {
            trigger(action);
            m_prizesStale = true;
            Guarded([this] { RefreshNow(); });
        });
    ui->lblNotice->setVisible(false);
    new THeldKeys(this); // a key held down is one press
    ConnectHandler(ui->btnSpace, &QPushButton::clicked, this, &TfrmConsole::btnSpaceClick);
    ConnectHandler(ui->cbbAudienceScreen, &QComboBox::activated, this, &TfrmConsole::cbbAudienceScreenChange);
    LoadScreens();
}

TfrmConsole::~TfrmConsole() = default;

QAction* TfrmConsole::command(const char* name) const {
    for (QAction* action : std::as_const(m_commands))
        if (action->objectName() == QLatin1String(name))
            return action;
    return nullptr;
}

void TfrmConsole::trigger(const char* name) {
    if (QAction* action = command(name))
        action->trigger();
}

void TfrmConsole::setStageCommands(const QList<QAction*>& commands) {
    m_commands = commands;
    // Each button as its menu command: enabled exactly when the command is, named as it is.
    for (const auto& [button, name] : m_forwards) {
        QAction* action = command(name);
        if (!action)
            continue;
        const auto follow = [button = button, action] {
            button->setEnabled(action->isEnabled());
            QString text = action->text();
            text.remove(QStringLiteral("(&ESC)")).remove(u'&');
            button->setText(text);
        };
        follow();
        connect(action, &QAction::changed, button, follow);
    }
}

void TfrmConsole::closeEvent(QCloseEvent* event) {
    if (!TwoScreensInUse() || AppWindows().Ending)
        return QWidget::closeEvent(event);
    // On two screens the console is the operator's only way to the draw: closing it is quitting.
    // With names on the stage unsaved or names not imported, 退出程序 asks its own question,
    // which says more.
    if (!EndingLosesWork(*m_draw) &&
        !ShowQuestion(
            QStringLiteral(
                "两个屏幕正在使用中，操作台是控制抽奖的唯一窗口。\n关闭操作台将退出抽奖程序，确定要退出吗？"),
            TQuestionDefault::No))
        return event->ignore();
    trigger("NCloseAll");
    if (!AppWindows().Ending)
        event->ignore();
}

void TfrmConsole::ShowNotice(const QString& text) {
    ui->lblNotice->setText(QTime::currentTime().toString(QStringLiteral("hh:mm ")) + text);
    ui->lblNotice->setVisible(true);
}

void TfrmConsole::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // Esc here is not the stage's: the audience must never see its window frame by a slip.
    if (key == Qt::Key_Escape) {
        event->accept();
        return;
    }
    if (IsSpaceKey(key)) {
        event->accept();
        Guarded([&] {
            AnswerDrawOutcome(*m_draw, m_draw->SpacePress());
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
    if (m_prizesStale)
        refreshPrizes();
    // Back from the board nothing rolls, though the next press is the stop that loads the prize.
    const bool paused = m_draw->DrawState() == TDrawState::Rolling && !m_draw->rollingActive();
    ui->lblState->setText(paused ? QStringLiteral("按空格键继续抽奖") : stateText(m_draw->DrawState()));
    ui->lblPrize->setText(prizeText());
    ui->btnSpace->setText(paused                                       ? QStringLiteral("继续（空格）")
                          : m_draw->DrawState() == TDrawState::Rolling ? QStringLiteral("停止（空格）")
                                                                       : QStringLiteral("开始（空格）"));
    refreshNames();
}

// The prize loaded, with the counts the database holds. Its round and press come from the draw
// only while the draw's counts are the stored ones: on the board, after the last press of a
// prize or after winners were cleared elsewhere, the loaded prize is not what is stored.
QString TfrmConsole::prizeText() const {
    if (m_draw->DrawState() == TDrawState::Finished || m_allDrawn)
        return QStringLiteral("所有奖项已抽完");
    const TCurrentPrize& p = m_draw->currentPrize();
    const auto stored = m_stored.constFind(p.id);
    if (p.Title.isEmpty() || stored == m_stored.constEnd())
        return QStringLiteral("当前奖项：（未载入）") +
               (m_draw->prizeLine().isEmpty() ? QString() : u'\n' + m_draw->prizeLine());
    const QString head = QStringLiteral("当前奖项：%1  %2\n").arg(p.Title, p.PrizeTitle);
    const bool inStep = stored->had == p.HadNum && stored->all == p.AllNum &&
                        m_draw->DrawState() != TDrawState::ShowingResults;
    if (inStep && p.Redraw)
        return head + QStringLiteral("第 %1 轮（补抽），本轮抽取 %2 名，已抽 %3 / %4 名")
                          .arg(p.RoundNumber)
                          .arg(p.PressCount)
                          .arg(stored->had)
                          .arg(stored->all);
    if (inStep)
        return head + QStringLiteral("第 %1 轮 / 共 %2 轮，本轮抽取 %3 名，已抽 %4 / %5 名")
                          .arg(p.RoundNumber)
                          .arg(p.TotalRounds)
                          .arg(p.PressCount)
                          .arg(stored->had)
                          .arg(stored->all);
    return head + QStringLiteral("已抽 %1 / %2 名").arg(stored->had).arg(stored->all) +
           (stored->had >= stored->all ? QStringLiteral("，已抽完") : QString());
}

void TfrmConsole::refreshNames() {
    // While nothing rolls, the winners of the last press stay here to be read out: those of them
    // who are stored winners still (absent ones, deleted ones and cleared ones are not).
    const TDrawModel::TStoredPress& last = m_draw->lastStoredPress();
    const bool lastPress = m_draw->shownNames().isEmpty() && !last.names.isEmpty();
    QStringList names = m_draw->shownNames();
    QString caption = QStringLiteral("舞台上的名单：");
    if (lastPress) {
        names.clear();
        for (const QString& name : last.names)
            if (m_lastPressStored.contains(name))
                names << name;
        const qsizetype gone = last.names.size() - names.size();
        if (names.isEmpty())
            caption = QStringLiteral("舞台上的名单：");
        else
            caption = QStringLiteral("刚抽出的中奖者（%1 第%2轮%3）：")
                          .arg(last.prizeTitle)
                          .arg(last.round)
                          .arg(last.redraw ? QStringLiteral(" 补抽") : QString()) +
                      (gone > 0 ? QStringLiteral("（另有 %1 名已不是中奖者）").arg(gone) : QString());
    }
    ui->lblNamesCaption->setText(caption);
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
    const QString db = QString::fromUtf16(kDatabaseFile);
    const auto rows = RunQuery(
        QStringLiteral("select id, Title, AllNum, HadNum, Sort from vb_Prize_HadNum order by Sort asc"), db);
    ui->tblPrizes->setRowCount(rows->RowCount());
    // The next prize in the draw order that still lacks winners, the current one aside.
    const bool descending = IniReadString(QStringLiteral("Main"), QStringLiteral("PrizeSort"),
                                          QStringLiteral("asc"), QString::fromUtf16(kConfigFile))
                                .trimmed()
                                .compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0;
    QStringList waiting;
    m_stored.clear();
    bool placesLeft = false;
    for (int r = 0; !rows->AtEnd(); ++r, rows->Advance()) {
        const QString id = rows->FieldValByNameAsString(QStringLiteral("id"));
        const QString title = rows->FieldValByNameAsString(QStringLiteral("Title"));
        const qint64 all = rows->FieldValByNameAsString(QStringLiteral("AllNum")).toLongLong();
        const qint64 had = rows->FieldValByNameAsString(QStringLiteral("HadNum")).toLongLong();
        m_stored.insert(id, {had, all});
        placesLeft = placesLeft || had < all;
        ui->tblPrizes->setItem(r, 0, new QTableWidgetItem(title));
        ui->tblPrizes->setItem(r, 1, new QTableWidgetItem(QString::number(had)));
        ui->tblPrizes->setItem(r, 2, new QTableWidgetItem(QString::number(all)));
        if (had < all && id != m_draw->currentPrize().id)
            waiting << title;
    }
    m_allDrawn = !m_stored.isEmpty() && !placesLeft;
    const QString next =
        waiting.isEmpty() ? QString() : (descending ? waiting.constLast() : waiting.constFirst());
    ui->lblNext->setText(QStringLiteral("下一个奖项：") + (next.isEmpty() ? QStringLiteral("（无）") : next));
    // The last press's winners who are winners of its prize still.
    const QStringList still = m_draw->lastPressStillWinners();
    m_lastPressStored = QSet<QString>(still.cbegin(), still.cend());
    // The head of the record, to be photographed at the end: it proves later that the record was
    // not rewritten.
    ui->lblRecord->setText(RecordHeadText(LatestRecordHead(db)));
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
