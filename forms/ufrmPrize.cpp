/*
 * The prize list window: a grid of prizes filled by FillPrizeGrid, with buttons to add and edit
 * through the shared frmPrizeEdit window, delete, reorder and clear winners. Two config choices,
 * draw order and no repeats, are read at start and written back only when the operator changes
 * them. Status messages go to a label that a 3-second timer clears. The drawn counts stay current
 * on showing, on activation, and 250 ms after the draw model reports a prize change, unless a cell
 * editor has the focus. Every change to prizes passes through RefillGrid, which also tells the
 * draw model to reload.
 */
#include "ufrmPrize.h"

#include <QSignalBlocker>

#include "AppPaths.h"
#include "DrawModel.h"
#include "HandlerGuard.h"
#include "ImageLists.h"
#include "IniHelper.h"
#include "LuckyHelper.h"
#include "MessageBoxes.h"
#include "SqliteHelper.h"
#include "SqliteWindowHelper.h"
#include "WindowRegistry.h"
#include "uVirtualTreeHelper.h"
#include "ufrmPrizeEdit.h"

#include "ui_ufrmPrize.h"

#include <QApplication>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QTimer>

namespace {
const QString kMain = QStringLiteral("Main");

QString iniFile() {
    // kConfigFile holds UTF-16 data, so it is converted with fromUtf16.
    return QString::fromUtf16(kConfigFile);
}
} // namespace

TFrmPrize::TFrmPrize(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrmPrize>()), tmrAutoHide(new QTimer(this)),
      m_followDraw(new QTimer(this)) {
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setModal(false);
    m_grid = new TVirtualTreeAdapter(ui->vst, false, this);
    // A double click opens the editor window, not an in-place editor.
    ui->vst->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    tmrAutoHide->setObjectName(QStringLiteral("tmrAutoHide"));
    // The timer is started at once, so a message shown within the first countdown is cleared when
    // it ends; the timeout then stops the timer.
    tmrAutoHide->setInterval(3000);

    ui->btnRefresh->setIcon(ButtonIcon(QStringLiteral("refresh")));
    ui->btnAdd->setIcon(ButtonIcon(QStringLiteral("add")));
    ui->btnEdit->setIcon(ButtonIcon(QStringLiteral("edit")));
    ui->btnDelete->setIcon(ButtonIcon(QStringLiteral("delete")));
    ui->btnMoveUp->setIcon(ButtonIcon(QStringLiteral("up")));
    ui->btnMoveDown->setIcon(ButtonIcon(QStringLiteral("down")));
    ui->btnCleanLucky->setIcon(ButtonIcon(QStringLiteral("clear")));
    ui->btnCleanAll->setIcon(ButtonIcon(QStringLiteral("clear")));

    ConnectHandler(ui->cbbPrizeSort, &QComboBox::activated, this, &TFrmPrize::cbbPrizeSortChange);
    ConnectHandler(ui->chkNotAllowRepeat, &QCheckBox::toggled, this, &TFrmPrize::chkNotAllowRepeatClick);
    ConnectHandler(ui->btnAdd, &QPushButton::clicked, this, &TFrmPrize::btnAddClick);
    ConnectHandler(ui->btnEdit, &QPushButton::clicked, this, &TFrmPrize::btnEditClick);
    ConnectHandler(ui->vst, &QTableView::doubleClicked, this, &TFrmPrize::btnEditClick);
    ConnectHandler(ui->btnDelete, &QPushButton::clicked, this, &TFrmPrize::btnDeleteClick);
    ConnectHandler(ui->btnMoveUp, &QPushButton::clicked, this, &TFrmPrize::btnMoveUpClick);
    ConnectHandler(ui->btnMoveDown, &QPushButton::clicked, this, &TFrmPrize::btnMoveDownClick);
    ConnectHandler(ui->btnRefresh, &QPushButton::clicked, this, &TFrmPrize::btnRefreshClick);
    ConnectHandler(ui->btnCleanLucky, &QPushButton::clicked, this, &TFrmPrize::btnCleanLuckyClick);
    ConnectHandler(ui->btnCleanAll, &QPushButton::clicked, this, &TFrmPrize::btnCleanAllClick);
    ConnectHandler(tmrAutoHide, &QTimer::timeout, this, &TFrmPrize::tmrAutoHideTimer);

    InitColumns();
    LoadSettings();
    // If reading fails, the grid starts empty.
    try {
        FillPrizeGrid(*m_grid);
    } catch (const EAppError&) {
        // A database that cannot be read is reported once, by the start-up check.
    }
    tmrAutoHide->start();
    // Single-shot and started only when idle, so a burst of drawChanged signals within 250 ms
    // leads to one refresh.
    m_followDraw->setSingleShot(true);
    m_followDraw->setInterval(250);
    connect(m_followDraw, &QTimer::timeout, this, &TFrmPrize::ShowStoredCounts);
    if (TDrawModel* draw = AppWindows().Draw)
        connect(draw, &TDrawModel::drawChanged, this, [this](bool prizesChanged) {
            // A hidden window is not refreshed here; showEvent reads the counts when it appears.
            if (prizesChanged && isVisible() && !m_followDraw->isActive())
                m_followDraw->start();
        });
}

TFrmPrize::~TFrmPrize() = default;

void TFrmPrize::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    ShowStoredCounts();
}

void TFrmPrize::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Activation changes both ways; the counts are read only when the window gains activation.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && isVisible())
        ShowStoredCounts();
}

void TFrmPrize::ShowStoredCounts() {
    // Stopped so a pending follow-up does not read the counts again right after this read.
    m_followDraw->stop();
    // A cell being typed into keeps its editor; the next showing reads the counts.
    const QWidget* focus = QApplication::focusWidget();
    // A focused widget inside the grid other than the grid itself is an open cell editor, which a
    // refill would destroy.
    if (focus && focus != ui->vst && ui->vst->isAncestorOf(focus))
        return;
    try {
        // Column 1 holds the id, so the same prize is selected again after the refill.
        fillKeepingFocus(focusedCell(1));
    } catch (const EAppError& e) {
        // Said in the window, never in a box: a box closing activates the window again.
        showMessage(QStringLiteral("数据文件读取失败，列表不是最新的：") + e.message());
    }
}

void TFrmPrize::InitColumns() {
    m_grid->ClearColumns();
    m_grid->BeginUpdate();
    // The order fixes the column indexes used elsewhere: 1 is the id, 2 the prize title and 8 the
    // sort position.
    m_grid->AddColumn(QStringLiteral("序号"), 70, true);
    m_grid->AddColumn(QStringLiteral("id"), 30, false);
    m_grid->AddColumn(QStringLiteral("奖项名称"), 140, true);
    m_grid->AddColumn(QStringLiteral("中奖名额"), 80, true);
    m_grid->AddColumn(QStringLiteral("每次抽取"), 80, true);
    m_grid->AddColumn(QStringLiteral("已抽取"), 80, true);
    m_grid->AddColumn(QStringLiteral("奖品名称"), 150, true);
    m_grid->AddColumn(QStringLiteral("奖品图片"), 150, true);
    m_grid->AddColumn(QStringLiteral("排序"), 45, false);
    m_grid->EndUpdate();
}

void TFrmPrize::LoadSettings() {
    // A missing key reads as the order the stage draws in when it is missing.
    const QString order =
        IniReadString(kMain, QStringLiteral("PrizeSort"), QStringLiteral("asc"), iniFile()).toLower();
    // Index 0 is descending and 1 ascending, so any stored value other than "desc" shows as
    // ascending.
    ui->cbbPrizeSort->setCurrentIndex(order == u"desc" ? 0 : 1);
    // Showing the stored value is no change: nothing is written back.
    const QSignalBlocker quiet(ui->chkNotAllowRepeat);
    ui->chkNotAllowRepeat->setChecked(IniReadBool(kMain, QStringLiteral("NotAllowRepeat"), true, iniFile()));
}

namespace {
// A choice that could not be stored is said, never shown as taken.
void storeChoice(const QString& key, const QString& value) {
    QString error;
    // On failure, IniWriteStrings fills error, which is shown to the operator.
    if (!IniWriteStrings(kMain, {{key, value}}, iniFile(), &error))
        ShowError(QStringLiteral("这个选择没有保存，原来的配置文件保持不变：%1").arg(error));
}
} // namespace

void TFrmPrize::cbbPrizeSortChange() {
    // The reverse of the mapping used when loading: index 0 is stored as "desc", anything else as
    // "asc".
    storeChoice(QStringLiteral("PrizeSort"),
                ui->cbbPrizeSort->currentIndex() == 0 ? QStringLiteral("desc") : QStringLiteral("asc"));
}

void TFrmPrize::chkNotAllowRepeatClick() {
    storeChoice(QStringLiteral("NotAllowRepeat"),
                ui->chkNotAllowRepeat->isChecked() ? QStringLiteral("True") : QStringLiteral("False"));
}

void TFrmPrize::showMessage(const QString& text) {
    ui->lblMsg->setText(text);
}

void TFrmPrize::startAutoHide() {
    // A countdown already running is not started again.
    if (!tmrAutoHide->isActive())
        tmrAutoHide->start();
}

QString TFrmPrize::focusedCell(int column) const {
    return m_grid->Cell(column, m_grid->FocusedRow());
}

void TFrmPrize::fillKeepingFocus(const QString& focusId) {
    FillPrizeGrid(*m_grid);
    if (focusId.isEmpty())
        return;
    // A prize no longer listed, such as a deleted one, leaves nothing selected.
    const int row = m_grid->FindRow(1, focusId, false);
    if (row >= 0)
        m_grid->SelectRow(row, true);
}

void TFrmPrize::RefillGrid(const QString& focusId) {
    fillKeepingFocus(focusId);
    // Whatever changed the prizes, the stage loads its prize again.
    if (TDrawModel* draw = AppWindows().Draw)
        draw->PrizesChanged();
}

void TFrmPrize::btnAddClick() {
    // The shared editor opens modally; only editing loads a prize into it first.
    TfrmPrizeEdit* editor = AppWindows().frmPrizeEdit;
    editor->setSaveCaption(QStringLiteral("增加"));
    editor->exec();
}

void TFrmPrize::btnEditClick() {
    // A null row means nothing is focused, so there is nothing to edit.
    const TGridData* row = m_grid->RowData(m_grid->FocusedRow());
    if (!row)
        return;
    TfrmPrizeEdit* editor = AppWindows().frmPrizeEdit;
    editor->LoadPrize(*row);
    editor->setSaveCaption(QStringLiteral("修改"));
    editor->exec();
}

void TFrmPrize::btnDeleteClick() {
    if (m_grid->FocusedRow() < 0)
        return;
    const QString id = focusedCell(1);
    const QString title = focusedCell(2);
    // The question defaults to No, so pressing Enter does not delete.
    if (!ShowQuestion(QStringLiteral("删除奖项的同时删除该奖项的中奖记录，且不能恢复，是否确定删除：") +
                          title + QStringLiteral(" ？"),
                      TQuestionDefault::No))
        return;
    if (DeletePrizeAndFreeWinners(id)) {
        showMessage(QStringLiteral("删除成功！"));
        // The deleted prize cannot be refocused, so an empty id is passed and nothing is selected.
        RefillGrid(QString());
    } else {
        showMessage(QStringLiteral("删除失败！"));
    }
}

// The focus follows the prize moved, found by its id: at the end of the list, or across a gap in
// the positions, the row above or below is another prize, which the next press would act on.
void TFrmPrize::btnMoveUpClick() {
    if (m_grid->FocusedRow() < 0)
        return;
    const QString id = focusedCell(1);
    // Column 8 holds the current sort value, which is passed with the id so MoveRowUp can find its
    // neighbour.
    MoveRowUp(QStringLiteral("tb_Prize"), QStringLiteral("Sort"), id, focusedCell(8));
    RefillGrid(id);
}

void TFrmPrize::btnMoveDownClick() {
    if (m_grid->FocusedRow() < 0)
        return;
    const QString id = focusedCell(1);
    MoveRowDown(QStringLiteral("tb_Prize"), QStringLiteral("Sort"), id, focusedCell(8));
    RefillGrid(id);
}

void TFrmPrize::btnRefreshClick() {
    RefillGrid(focusedCell(1));
    showMessage(QStringLiteral("刷新成功！"));
    startAutoHide();
}

// clean reports success; either way a message is shown and the countdown is started.
void TFrmPrize::cleanAfterAsking(const QString& question, bool (*clean)()) {
    if (!ShowQuestion(question, TQuestionDefault::No))
        return;
    if (clean()) {
        showMessage(QStringLiteral("清空成功！"));
        // Clearing winners keeps the prizes, so the same prize is selected again; after deleting
        // every prize, no row matches.
        RefillGrid(focusedCell(1));
    } else {
        showMessage(QStringLiteral("清空失败！"));
    }
    startAutoHide();
}

void TFrmPrize::btnCleanLuckyClick() {
    cleanAfterAsking(QStringLiteral("将清空全部中奖记录，且不能恢复，是否继续清空？"), &ClearAllWinners);
}

void TFrmPrize::btnCleanAllClick() {
    cleanAfterAsking(QStringLiteral("将清空全部奖项和中奖记录，且不能恢复，是否继续清空？"),
                     &DeleteAllPrizesAndWinners);
}

void TFrmPrize::tmrAutoHideTimer() {
    showMessage(QString());
    // Stopped so the timer fires once per start and startAutoHide can tell whether a countdown is
    // running.
    tmrAutoHide->stop();
}

void TFrmPrize::keyPressEvent(QKeyEvent* event) {
    // Esc does not close the list; Enter refreshes through the default button.
    if (event->key() == Qt::Key_Escape) {
        // Accepting the key keeps QDialog from handling Esc, since it would close the window.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
