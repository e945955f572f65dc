/*
 * Builds the list of current winners, ordered by the draw record's presses from the newest back,
 * and asks which of them are absent. The answer comes from the check-box dialog, or from a
 * scripted answer when ModalHook is enabled. The result is a set of tb_Name row ids with one
 * reason for all of them; a blank reason becomes 缺席.
 */
#include "ufrmAbsent.h"

#include "AppPaths.h"
#include "DrawRecord.h"
#include "MessageBoxes.h"
#include "SqliteHelper.h"

#include "ui_ufrmAbsent.h"

#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QSet>

// The dialog keeps its own list of winners so that checkedIds can map table row r back to
// winners[r].id.
TfrmAbsent::TfrmAbsent(const QList<TListedWinner>& winners, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmAbsent>()), m_winners(winners) {
    ui->setupUi(this);
    connect(ui->buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    ui->tblWinners->setColumnCount(2);
    ui->tblWinners->setHorizontalHeaderLabels({QStringLiteral("中奖人"), QStringLiteral("奖项")});
    ui->tblWinners->horizontalHeader()->setStretchLastSection(true);
    ui->tblWinners->setRowCount(static_cast<int>(winners.size()));
    for (int r = 0; r < winners.size(); ++r) {
        auto* name = new QTableWidgetItem(winners[r].name);
        // Only the name column can be ticked, and every row starts unticked; the prize column can
        // be selected but not ticked.
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        name->setCheckState(Qt::Unchecked);
        ui->tblWinners->setItem(r, 0, name);
        auto* prize = new QTableWidgetItem(winners[r].prize);
        prize->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        ui->tblWinners->setItem(r, 1, prize);
    }
    ui->tblWinners->resizeColumnToContents(0);
}

TfrmAbsent::~TfrmAbsent() = default;

QList<qint64> TfrmAbsent::checkedIds() const {
    QList<qint64> ids;
    // Row r's id is m_winners[r].id, so the table's rows must stay in the order they were filled.
    for (int r = 0; r < ui->tblWinners->rowCount(); ++r)
        if (ui->tblWinners->item(r, 0)->checkState() == Qt::Checked)
            ids << m_winners[r].id;
    return ids;
}

QString TfrmAbsent::reason() const {
    const QString text = ui->edtReason->text().trimmed();
    // A blank or whitespace-only reason is given as 缺席.
    return text.isEmpty() ? QStringLiteral("缺席") : text;
}

QList<TListedWinner> WinnersNewestFirst() {
    const QString db = QString::fromUtf16(kDatabaseFile);
    // byName is keyed by the name text, so when two winner rows share a Title the later row in
    // query order replaces the earlier one.
    QHash<QString, TListedWinner> byName;
    QList<QString> order;
    // Only rows with a non-null, non-empty PrizeID are winners; the left join keeps a winner even
    // when its prize row is missing.
    auto rows = RunQuery(
        QStringLiteral(
            "select n.id, n.Title as Name, n.PrizeID as Prize, p.Title as Grade from tb_Name n "
            "left join tb_Prize p on n.PrizeID = p.id where n.PrizeID is not null and n.PrizeID <> '' "
            "order by p.Sort, n.Title"),
        db);
    QHash<QString, qint64> prizeOf;
    for (; !rows->AtEnd(); rows->Advance()) {
        const QString name = rows->FieldValByNameAsString(QStringLiteral("Name"));
        byName.insert(name, {rows->FieldValByNameAsString(QStringLiteral("id")).toLongLong(), name,
                             rows->FieldValByNameAsString(QStringLiteral("Grade"))});
        // Remembers each name's current prize, so that a record entry counts only when it was for
        // the prize the name holds now.
        prizeOf.insert(name, rows->FieldValByNameAsString(QStringLiteral("Prize")).toLongLong());
        order << name;
    }
    QList<TListedWinner> listed;
    QSet<QString> done;
    const std::vector<TDrawRecordRow> record = ReadDrawRecord(db);
    // Walks the record from its last row back, so the newest press claims a name first; rows of
    // any kind other than "draw" are skipped.
    for (auto it = record.rbegin(); it != record.rend(); ++it) {
        if (it->event.kind != u"draw")
            continue;
        for (const QString& name : it->event.names)
            if (!done.contains(name) && byName.contains(name) && prizeOf.value(name) == it->event.prizeId) {
                listed << byName.value(name);
                done.insert(name);
            }
    }
    // Winners that no draw entry accounts for follow in query order: by prize Sort, then by name.
    for (const QString& name : order)
        if (!done.contains(name))
            listed << byName.value(name);
    return listed;
}

std::optional<TAbsence> AskAbsentWinners() {
    const QList<TListedWinner> winners = WinnersNewestFirst();
    TAbsence absence;
    // With the hook enabled no dialog is shown; the winner count goes with the request, and the
    // answer's fields supply the names and the reason.
    if (ModalHook::enabled()) {
        const auto answer = ModalHook::take(ModalHook::Kind::Dialog, QStringLiteral("补抽缺席者"),
                                            QString::number(winners.size()));
        if (!answer || !answer->accept)
            return std::nullopt;
        const auto fields = ModalHook::answerFields(answer->text);
        absence.reason = fields.value(QStringLiteral("reason"));
        // Each listed name adds the id of every winner row with that name; a name that is not a
        // winner adds nothing.
        for (const QString& name : fields.value(QStringLiteral("names")).split(u',', Qt::SkipEmptyParts))
            for (const TListedWinner& w : winners)
                if (w.name == name)
                    absence.ids << w.id;
        if (absence.reason.isEmpty())
            absence.reason = QStringLiteral("缺席");
    } else {
        TfrmAbsent dialog(winners, QApplication::activeWindow());
        // Any result other than Accepted is a cancel.
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        absence.ids = dialog.checkedIds();
        absence.reason = dialog.reason();
    }
    // Accepting with nobody ticked counts as cancelling.
    if (absence.ids.isEmpty())
        return std::nullopt;
    return absence;
}
