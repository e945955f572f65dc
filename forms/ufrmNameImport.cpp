#include "ufrmNameImport.h"

#include "AppWindows.h"
#include "EventPump.h"
#include "HandlerGuard.h"
#include "LuckyHelper.h"
#include "SqliteHelper.h"
#include "ufrmMain.h"
#include "ufrmName.h"

#include "ui_ufrmNameImport.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

TfrmNameImport::TfrmNameImport(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TfrmNameImport>()) {
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setModal(false);
    ui->lbl1->setText(QStringLiteral("注意: \n"
                                     "1. 把 txt 或 Excel等等 里面的名单内容复制粘贴到左下侧的输入框中；\n"
                                     "2. 一个参选人占一行，抽奖时是随机抽取的，非顺序滚动，可以不打乱名单；\n"
                                     "3. 同名同姓的参选人请务必加以区分，如：李四（财务部） 、李四（人事部）；\n"
                                     "4.为了抽奖滚动时整齐好看，保存名单前建议进行名单等长处理。\n\n\n"));
    QFont guidance = ui->lbl1->font();
    guidance.setPixelSize(13);
    ui->lbl1->setFont(guidance);
    QFont big = ui->lblRowCount->font();
    big.setPixelSize(19);
    ui->lblRowCount->setFont(big);
    QFont counter = ui->lblSaveCount->font();
    counter.setPixelSize(16);
    for (QLabel* label : {ui->lblSaveCount, ui->lblRepeatCount, ui->lblEmptyCount})
        label->setFont(counter);
    QFont memo = ui->mmName->font();
    memo.setPixelSize(19);
    memo.setBold(true);
    ui->mmName->setFont(memo);
    ui->mmName->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    ui->mmName->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui->mmName->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ui->mmName->setPlainText(QStringLiteral("李连杰\n张   三\n李   四\n李小龙"));
    if (const TFrmMain* stage = AppWindows().FrmMain) {
        ui->btnImport->setIcon(stage->imgButton().icon(QStringLiteral("import")));
        ui->btnClean->setIcon(stage->imgButton().icon(QStringLiteral("clear")));
    }
    ConnectHandler(ui->btnImport, &QPushButton::clicked, this, &TfrmNameImport::btnImportClick);
    ConnectHandler(ui->btnClean, &QPushButton::clicked, this, &TfrmNameImport::btnCleanClick);
    ConnectHandler(ui->mmName, &QPlainTextEdit::textChanged, this, &TfrmNameImport::mmNameChange);
}

TfrmNameImport::~TfrmNameImport() = default;

QStringList TfrmNameImport::MemoLines() const {
    // Wrapped as the memo wraps them: at the width its text area gives each line.
    const QPlainTextEdit* memo = ui->mmName;
    const qreal margin = memo->document()->documentMargin();
    const qreal width = std::max<qreal>(1, memo->viewport()->width() - 2 * margin);
    QStringList lines;
    const QFont font = memo->font();
    for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        if (!block.next().isValid() && text.isEmpty())
            break; // the empty line after a final line break
        if (text.isEmpty()) {
            lines << QString();
            continue;
        }
        QTextLayout layout(text, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            lines << text.mid(line.textStart(), line.textLength());
        }
        layout.endLayout();
    }
    return lines;
}

void TfrmNameImport::mmNameChange() {
    ui->lblRowCount->setText(QString::number(MemoLines().size()));
}

void TfrmNameImport::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    Guarded([this] { mmNameChange(); }); // wrapping follows the width
}

void TfrmNameImport::btnCleanClick() {
    ui->mmName->clear();
    ui->lblRowCount->setText(QStringLiteral("0"));
}

void TfrmNameImport::btnImportClick() {
    if (m_running)
        return;
    m_running = true;
    const auto done = qScopeGuard([this] { m_running = false; });
    int saved = 0;
    int repeated = 0;
    int empty = 0;
    ui->lblSaveCount->setText(QStringLiteral("0"));
    ui->lblRepeatCount->setText(QStringLiteral("0"));
    ui->lblEmptyCount->setText(QStringLiteral("0"));
    const QStringList lines = MemoLines();
    {
        TNameBulkWriter writer;
        for (const QString& line : lines) {
            KeepResponsive();
            const QString name = TrimText(line);
            if (name.isEmpty()) {
                ui->lblEmptyCount->setText(QString::number(++empty));
            } else if (writer.NameExists(name)) {
                ui->lblRepeatCount->setText(QString::number(++repeated));
            } else if (writer.InsertName(name)) {
                ui->lblSaveCount->setText(QString::number(++saved));
            }
        }
        writer.Commit();
    }
    ui->lblSaveCount->setText(QString::number(saved));
    ui->lblRepeatCount->setText(QString::number(repeated));
    ui->lblEmptyCount->setText(QString::number(empty));
    AppWindows().frmName->LoadNames(false);
}
