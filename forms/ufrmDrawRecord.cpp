/*
 * Shows the draw record kept in the database as a read-only grid and exports it. LoadRecord reads
 * every row, fills nine columns and remembers the hash of the newest row. While the window is
 * visible, a one-second timer compares that hash with the database's latest and reloads only when
 * they differ. showEvent loads the record and starts the timer, and hideEvent stops it. Export
 * reloads first, so the file matches the database at the moment of export.
 */
#include "ufrmDrawRecord.h"

#include "AppPaths.h"
#include "DrawRecord.h"
#include "HandlerGuard.h"
#include "MessageBoxes.h"
#include "uVirtualTreeHelper.h"

#include "ui_ufrmDrawRecord.h"

#include <QDateTime>
#include <QTimer>

namespace {
// Maps a stored event kind to its display label; a kind not in the table is shown as its raw key.
QString kindText(const QString& kind) {
    static const QHash<QString, QString> texts = {
        {QStringLiteral("start"), QStringLiteral("原有中奖记录")},
        {QStringLiteral("draw"), QStringLiteral("抽奖")},
        {QStringLiteral("absent"), QStringLiteral("缺席")},
        {QStringLiteral("clear"), QStringLiteral("清空中奖记录")},
        {QStringLiteral("prize"), QStringLiteral("修改奖项名额")},
        {QStringLiteral("delete"), QStringLiteral("删除中奖者")},
        {QStringLiteral("rename"), QStringLiteral("修改中奖者名字")}};
    return texts.value(kind, kind);
}
} // namespace

TfrmDrawRecord::TfrmDrawRecord(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmDrawRecord>()) {
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setModal(false);
    m_grid = new TVirtualTreeAdapter(ui->vst, false, this);
    m_grid->SetEditableColumns({-1});
    // With no edit triggers on the view, no cell of the record can be edited from the grid.
    ui->vst->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Caption and width pairs, in the same order in which LoadRecord fills the cells of each row;
    // the captions are UTF-8 literals, hence fromUtf8.
    const std::pair<const char*, int> columns[] = {{"序号", 50},  {"时间", 200}, {"事件", 100},
                                                   {"奖项", 90},  {"轮次", 50},  {"候选人数", 70},
                                                   {"名单", 260}, {"说明", 120}, {"指纹", 140}};
    for (const auto& [caption, width] : columns)
        m_grid->AddColumn(QString::fromUtf8(caption), width, true);
    ConnectHandler(ui->btnExport, &QPushButton::clicked, this, &TfrmDrawRecord::btnExportClick);
    // Close only hides the dialog, so hideEvent stops the follow timer and the same instance
    // serves the next showing.
    connect(ui->btnClose, &QPushButton::clicked, this, &QDialog::hide);
    // Left open during the draw, the record follows every row added, whoever wrote it.
    m_follow = new QTimer(this);
    m_follow->setObjectName(QStringLiteral("tmrFollow"));
    m_follow->setInterval(1000);
    connect(m_follow, &QTimer::timeout, this, [this] {
        // A tick already queued before the window was hidden does nothing; otherwise only a
        // changed latest hash triggers the full reload.
        if (isVisible() && LatestRecordHash(QString::fromUtf16(kDatabaseFile)) != m_shownHash)
            LoadRecord();
    });
}

TfrmDrawRecord::~TfrmDrawRecord() = default;

void TfrmDrawRecord::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The load goes through Guarded; the timer is started afterwards in either case.
    Guarded([this] { LoadRecord(); });
    m_follow->start();
}

void TfrmDrawRecord::hideEvent(QHideEvent* event) {
    m_follow->stop();
    QDialog::hideEvent(event);
}

void TfrmDrawRecord::LoadRecord() {
    const TWaitCursor busy;
    const std::vector<TDrawRecordRow> rows = ReadDrawRecord(QString::fromUtf16(kDatabaseFile));
    m_grid->Clear();
    m_grid->BeginUpdate();
    // All rows are added in one block, inside BeginUpdate and EndUpdate, before any cell is set.
    m_grid->AddRows(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const TDrawRecordRow& row = rows[r];
        const QStringList cells = {QString::number(row.id),
                                   row.time,
                                   kindText(row.event.kind),
                                   row.event.prizeTitle,
                                   row.event.round ? QString::number(row.event.round) : QString(),
                                   row.event.poolSize ? QString::number(row.event.poolSize) : QString(),
                                   row.event.names.join(QStringLiteral("、")),
                                   row.event.detail,
                                   ShortHash(row.hash)};
        for (int c = 0; c < cells.size(); ++c)
            m_grid->SetCell(c, r, cells[c]);
    }
    m_grid->EndUpdate();
    // The follow timer compares the database against this value; with no rows it is an empty
    // string.
    m_shownHash = rows.empty() ? QString() : rows.back().hash;
    ui->lblHash->setText(
        rows.empty()
            ? QStringLiteral("还没有抽奖记录。")
            : QStringLiteral("最新指纹：%1（共 %2 行）").arg(ShortHash(rows.back().hash)).arg(rows.size()));
}

void TfrmDrawRecord::btnExportClick() {
    // Reloads first, so the export reflects the database now rather than the last timer tick.
    LoadRecord();
    const auto fileName =
        AskExportFileName(QStringLiteral("抽奖记录") +
                              QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HHmmss")),
                          true);
    if (!fileName)
        return;
    // A file name that is not judged xlsx gets the grid as text; only the xlsx write can throw
    // ESpreadsheetError, which is shown as an error.
    if (!IsXlsxFileName(*fileName)) {
        WriteGridText(*m_grid, *fileName);
        return;
    }
    try {
        WriteXlsx(*fileName, {GridSheet(*m_grid, QStringLiteral("抽奖记录"))});
    } catch (const ESpreadsheetError& e) {
        ShowError(e.message());
    }
}
