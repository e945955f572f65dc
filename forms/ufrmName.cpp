/*
 * Maintains the participant list as a grid of sequence number, database id, name and won prize,
 * loaded from tb_Name left-joined to tb_Prize. A typed name, once validated, becomes a new
 * participant or renames an existing one. Delete and clear actions change the database, reload the
 * grid and tell the draw model, so the stage can reopen places. Other buttons search the grid,
 * open the number generator or the importer, and export the whole list or the winners as text or
 * xlsx. LoadNames replaces every row, so a row index is good only until the next load.
 */
#include "ufrmName.h"

#include "AppPaths.h"
#include "DrawModel.h"
#include "HandlerGuard.h"
#include "ImageLists.h"
#include "LuckyHelper.h"
#include "MessageBoxes.h"
#include "SqliteHelper.h"
#include "WindowRegistry.h"
#include "uVirtualTreeHelper.h"
#include "ufrmCreateNum.h"
#include "ufrmNameImport.h"

#include "ui_ufrmName.h"

#include <QDateTime>
#include <QKeyEvent>

TfrmName::TfrmName(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TfrmName>()) {
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setModal(false);
    m_grid = new TVirtualTreeAdapter(ui->vst, true, this);
    // Only column 2, the name, is editable; editing starts from the edit key or from vstClick.
    m_grid->SetEditableColumns({2});
    ui->vst->setEditTriggers(QAbstractItemView::EditKeyPressed);

    const std::pair<QPushButton*, const char*> iconOf[] = {
        {ui->btnSearch, "search"},       {ui->btnAllName, "list"},
        {ui->btnLucky, "winners"},       {ui->btnAdd, "add"},
        {ui->btnDelete, "delete"},       {ui->btnClean, "clear"},
        {ui->btnCleanAllLucky, "clear"}, {ui->btnAutoCreate, "generate"},
        {ui->btnImport, "import"},       {ui->btnExportAll, "export"},
        {ui->btnExportLucky, "export"}};
    for (const auto& [button, icon] : iconOf)
        button->setIcon(ButtonIcon(QLatin1String(icon)));

    ConnectHandler(ui->btnSearch, &QPushButton::clicked, this, &TfrmName::btnSearchClick);
    ConnectHandler(ui->btnAllName, &QPushButton::clicked, this, &TfrmName::btnAllNameClick);
    ConnectHandler(ui->btnLucky, &QPushButton::clicked, this, &TfrmName::btnLuckyClick);
    ConnectHandler(ui->btnAdd, &QPushButton::clicked, this, &TfrmName::btnAddClick);
    ConnectHandler(ui->btnDelete, &QPushButton::clicked, this, &TfrmName::btnDeleteClick);
    ConnectHandler(ui->btnClean, &QPushButton::clicked, this, &TfrmName::btnCleanClick);
    ConnectHandler(ui->btnCleanAllLucky, &QPushButton::clicked, this, &TfrmName::btnCleanAllLuckyClick);
    ConnectHandler(ui->btnAutoCreate, &QPushButton::clicked, this, &TfrmName::btnAutoCreateClick);
    ConnectHandler(ui->btnImport, &QPushButton::clicked, this, &TfrmName::btnImportClick);
    ConnectHandler(ui->btnExportAll, &QPushButton::clicked, this, &TfrmName::btnExportAllClick);
    ConnectHandler(ui->btnExportLucky, &QPushButton::clicked, this, &TfrmName::btnExportLuckyClick);
    ConnectHandler(ui->vst, &QTableView::clicked, this, &TfrmName::vstClick);
    // Every edited cell arrives here and goes through Guarded to vstNewText, which ignores all
    // columns but the name.
    connect(m_grid, &TVirtualTreeAdapter::cellEdited, this, [this](int column, int row, const QString& text) {
        Guarded([&] { vstNewText(column, row, text); });
    });
    InitColumns();
}

TfrmName::~TfrmName() = default;

void TfrmName::InitColumns() {
    // Column positions are fixed: 0 is the sequence number, 1 the database id, 2 the name and 3
    // the prize; the rest of the window reads cells by these indexes.
    m_grid->ClearColumns();
    m_grid->BeginUpdate();
    m_grid->AddColumn(QStringLiteral("序号"), 70, true);
    m_grid->AddColumn(QStringLiteral("id"), 30, false);
    m_grid->AddColumn(QStringLiteral("抽奖显示内容(不能重复)"), 300, true);
    m_grid->AddColumn(QStringLiteral("中奖奖项"), 150, true);
    m_grid->EndUpdate();
}

// The left join keeps participants without a prize; the winners view keeps only rows with a
// PrizeID, ordered by prize id, and the full view orders by participant id.
void TfrmName::LoadNames(bool winnersOnly) {
    const TWaitCursor busy; // a million names take most of a second
    QStringList lines = {QStringLiteral(" select n.id, n.Title as NameTitle, p.Title PrizeTitle "),
                         QStringLiteral(" from tb_Name n "),
                         QStringLiteral(" left join tb_Prize p on n.PrizeID = p.id ")};
    if (winnersOnly)
        lines << QStringLiteral(" where n.PrizeID is not null ") << QStringLiteral(" order by p.id asc ");
    else
        lines << QStringLiteral(" order by n.id asc ");
    const auto rows = RunQuery(JoinSqlLines(lines), QString::fromUtf16(kDatabaseFile));
    const int id = rows->FieldIndex(QStringLiteral("id"));
    const int title = rows->FieldIndex(QStringLiteral("NameTitle"));
    const int prize = rows->FieldIndex(QStringLiteral("PrizeTitle"));
    m_grid->Clear();
    m_grid->BeginUpdate();
    // The grid is sized from RowCount up front; column 0 is a 1-based position in this load, not
    // the id.
    m_grid->AddRows(rows->RowCount());
    for (int r = 0; !rows->AtEnd(); ++r, rows->Advance()) {
        m_grid->SetCell(0, r, QString::number(r + 1));
        m_grid->SetCell(1, r, rows->FieldAsString(id));
        m_grid->SetCell(2, r, rows->FieldAsString(title));
        m_grid->SetCell(3, r, rows->FieldAsString(prize));
    }
    m_grid->EndUpdate();
    ui->gbName->setTitle(QStringLiteral("已录入名单 - 共 ") + QString::number(m_grid->RowCount()) +
                         QStringLiteral(" 个参选人"));
}

void TfrmName::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Guarded([this] { LoadNames(false); });
}

void TfrmName::keyPressEvent(QKeyEvent* event) {
    // Esc does not close the list.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmName::btnAllNameClick() {
    LoadNames(false);
}

void TfrmName::btnLuckyClick() {
    LoadNames(true);
}

void TfrmName::btnSearchClick() {
    const auto keyword = AskText(QStringLiteral("请输入抽奖显示内容"), QStringLiteral("关键字："), QString());
    if (!keyword)
        return;
    // The search looks in the name column; the row found is selected, and when none matches
    // nothing changes.
    const int row = m_grid->FindRow(2, *keyword, true);
    if (row >= 0)
        m_grid->SelectRow(row, true);
}

void TfrmName::btnAddClick() {
    // An added row has no id until a name is typed into it, and vstNewText uses that missing id to
    // choose insert over update.
    m_grid->AddRows(1);
    m_grid->FocusLastRow();
}

void TfrmName::vstClick() {
    const int row = m_grid->FocusedRow();
    const int column = ui->vst->currentIndex().column();
    // A click on the sequence column starts no edit; for other columns the adapter decides, and
    // only column 2 is editable.
    if (row >= 0 && column != 0)
        m_grid->EditCell(column, row);
}

void TfrmName::vstNewText(int column, int row, const QString& typed) {
    if (column != 2)
        return;
    // A name as the import would take it: no NUL, no blanks around it, never empty.
    const QString text = TrimText(StripNul(typed));
    if (text.isEmpty()) {
        ShowError(QStringLiteral("抽奖显示内容不能为空！"));
        return;
    }
    // Lines pasted into one cell: a participant is one line, and a list goes through the import.
    if (text.contains(u'\n') || text.contains(u'\r')) {
        ShowError(QStringLiteral("一个名字只能有一行。要一次加入多个名字，请用“导入名单”。"));
        return;
    }
    // The length is counted in UTF-16 units, as QString::size gives it.
    if (text.size() > kMaxNameLength) {
        ShowError(QStringLiteral("抽奖显示内容太长（%1 个字），最多 %2 个字。")
                      .arg(text.size())
                      .arg(kMaxNameLength));
        return;
    }
    const QString id = m_grid->Cell(1, row);
    if (!id.isEmpty() && text == m_grid->Cell(2, row))
        return; // unchanged
    // A new row is checked against every name; an existing row is checked against the others only,
    // so it may keep its own name but not take another participant's.
    if (id.isEmpty() ? NameExists(text) : NameExistsElsewhere(text, id)) {
        ShowError(QStringLiteral("抽奖名单已存在！"));
        return;
    }
    if (id.isEmpty()) {
        InsertName(QuotedStr(text));
        LoadNames(false);
        // The grid is focused on its last row after the reload, where the full list's order by id
        // is expected to place the new name.
        m_grid->FocusLastRow();
    } else {
        UpdateName(id, QuotedStr(text));
        LoadNames(false);
        // Focus stays with the participant just renamed.
        const int renamed = m_grid->FindRow(1, id, false);
        if (renamed >= 0)
            m_grid->SelectRow(renamed, true);
    }
}

// Winners deleted or cleared re-open places: the stage loads its prize again.
void TfrmName::winnersChanged() {
    // With no draw model registered, nobody is told.
    if (TDrawModel* draw = AppWindows().Draw)
        draw->PrizesChanged();
}

void TfrmName::btnDeleteClick() {
    // Every row selected; without a selection, the focused row.
    QList<int> rows = m_grid->SelectedRows();
    if (rows.isEmpty() && m_grid->FocusedRow() >= 0)
        rows << m_grid->FocusedRow();
    QList<qint64> ids;
    QStringList titles;
    for (const int row : std::as_const(rows)) {
        const QString id = m_grid->Cell(1, row);
        if (id.isEmpty())
            continue; // a row added and never saved
        ids << id.toLongLong();
        titles << m_grid->Cell(2, row);
    }
    if (ids.isEmpty())
        return;
    QString question;
    if (ids.size() == 1) {
        question =
            QStringLiteral("删除后不能恢复，是否确定删除：") + titles.constFirst() + QStringLiteral(" ？");
        // Asked of the database, not of the grid: the stage may have drawn the participant since
        // the list was loaded.
        if (const auto prize = WonPrizeTitle(QString::number(ids.constFirst())))
            question.prepend(QStringLiteral("%1 已中【%2】，删除后【%2】空出 1 个名额，可以再抽取。\n")
                                 .arg(titles.constFirst(), *prize));
    } else {
        // At most five names are quoted; when more are selected a trailing 等 follows, so eight
        // selected rows show the first five.
        constexpr qsizetype kNamed = 5;
        question = QStringLiteral("删除后不能恢复，是否确定删除选中的 %1 个参选人（%2%3）？")
                       .arg(ids.size())
                       .arg(titles.mid(0, kNamed).join(u'、'))
                       .arg(titles.size() > kNamed ? QStringLiteral(" 等") : QString());
        // Counted in the database for the same reason as in the single case.
        if (const qint64 winners = WinnersAmong(ids); winners > 0)
            question.prepend(
                QStringLiteral("其中 %1 个已中奖，删除后他们的奖项空出 %1 个名额，可以再抽取。\n")
                    .arg(winners));
    }
    // The question defaults to No, so an accidental Enter keeps the names.
    if (!ShowQuestion(question, TQuestionDefault::No))
        return;
    DeleteNames(ids);
    LoadNames(false);
    winnersChanged();
}

void TfrmName::btnCleanClick() {
    if (!ShowQuestion(QStringLiteral("将清空全部名单，且不能恢复，是否继续清空？"), TQuestionDefault::No))
        return;
    DeleteAllNames();
    LoadNames(false);
    winnersChanged();
}

void TfrmName::btnCleanAllLuckyClick() {
    if (!ShowQuestion(QStringLiteral("将清空全部中奖记录，且不能恢复，是否继续清空？"), TQuestionDefault::No))
        return;
    // Winners are cleared in the database, then the grid is reloaded and the stage told, as after
    // a delete.
    ClearAllWinners();
    LoadNames(false);
    winnersChanged();
}

void TfrmName::btnAutoCreateClick() {
    // Runs the generator modally; when a run ends, the generator itself calls LoadNames on this
    // window.
    AppWindows().frmCreateNum->exec();
}

void TfrmName::btnImportClick() {
    // The importer is not modal; show and raise bring an already open one to the front.
    AppWindows().frmNameImport->show();
    AppWindows().frmNameImport->raise();
}

void TfrmName::btnExportAllClick() {
    // The full list is reloaded first, because the plain-text export reads straight from the grid.
    LoadNames(false);
    exportList(QStringLiteral("全部名单"), false);
}

void TfrmName::btnExportLuckyClick() {
    // The grid is reloaded with winners only, and a text export of the winners is built from that
    // grid.
    LoadNames(true);
    exportList(QStringLiteral("中奖名单"), true);
}

void TfrmName::exportList(const QString& what, bool winners) {
    const auto fileName = AskExportFileName(
        what + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HHmmss")), true);
    if (!fileName)
        return;
    const bool xlsx = IsXlsxFileName(*fileName);
    // Only the full list as text is written from the grid directly; every other case first builds
    // a TSheetData.
    if (!winners && !xlsx) {
        WriteGridText(*m_grid, *fileName); // everybody, straight from the grid
        return;
    }
    // Winners to xlsx come from WinnersSheet, whose prize column is headed 奖项, while the grid's is
    // headed 中奖奖项; the lookup below uses the matching header.
    TSheetData sheet = winners && xlsx ? WinnersSheet() : GridSheet(*m_grid, what);
    // Winners who were absent and replaced are rows of the same table, in columns of their own.
    if (winners)
        AddAbsentees(sheet, static_cast<int>(sheet.header.indexOf(xlsx ? QStringLiteral("奖项")
                                                                        : QStringLiteral("中奖奖项"))));
    if (!xlsx) {
        WriteSheetText(sheet, *fileName);
        return;
    }
    // Only the xlsx write can throw ESpreadsheetError, which is shown to the operator.
    try {
        WriteXlsx(*fileName, {sheet});
    } catch (const ESpreadsheetError& e) {
        ShowError(e.message());
    }
}
