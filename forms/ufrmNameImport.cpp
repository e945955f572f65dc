/*
 * A bulk-import window whose memo is the staging area: each memo line becomes one participant when
 * imported. btnFromFileClick reads an xlsx, csv or txt file on a worker with a progress box, lets
 * AskNameColumns pick the columns when the table is ambiguous, and fills the memo without storing
 * anything. btnImportClick then feeds MemoLines through RunBulkAdd. Each line is counted as empty,
 * too long or a duplicate, or else inserted. After that the main list reloads and a report is
 * shown. The flag m_unimported records whether the memo holds text not yet imported, and m_running
 * blocks a second import while one runs.
 */
#include "ufrmNameImport.h"

#include "BulkRun.h"
#include "HandlerGuard.h"
#include "ImageLists.h"
#include "LuckyHelper.h"
#include "MessageBoxes.h"
#include "ReadProgressBox.h"
#include "Spreadsheet.h"
#include "SqliteHelper.h"
#include "WindowRegistry.h"
#include "ufrmName.h"
#include "ufrmNameColumns.h"

#include "ui_ufrmNameImport.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QTextBlock>
#include <algorithm>
#include <new>

namespace {
// The rows of a file that did not become names, and why, for the note after reading it; the rows
// read from a column that was not chosen too, so the operator looks at them.
QString rowsLeftOutText(const TRowsLeftOut& leftOut) {
    QString text;
    // The reasons sentence appears only when some row was left out; rows read whole from another
    // column are reported separately afterwards, because they did become names.
    if (leftOut.total() > 0) {
        QStringList reasons;
        if (leftOut.undecodable > 0) {
            QStringList numbers;
            // Fewer line numbers may be listed than rows counted; then "等" is appended. For
            // example, 5 undecodable rows with 3 numbers listed read "第 4、9、12 行等".
            for (const qint64 line : leftOut.undecodableLines)
                numbers << QString::number(line);
            reasons << QStringLiteral("%1 行的文字无法识别（第 %2 行%3）")
                           .arg(QString::number(leftOut.undecodable), numbers.join(u'、'),
                                leftOut.undecodable > numbers.size() ? QStringLiteral("等") : QString());
        }
        if (leftOut.header > 0)
            reasons << QStringLiteral("%1 行是表头").arg(leftOut.header);
        if (leftOut.empty > 0)
            reasons << QStringLiteral("%1 行是空行").arg(leftOut.empty);
        if (leftOut.scattered > 0)
            reasons << QStringLiteral("%1 行所选的列是空的、文字分在其他几列").arg(leftOut.scattered);
        if (leftOut.tooLong > 0)
            reasons << QStringLiteral("%1 行的名字超过 %2 个字").arg(leftOut.tooLong).arg(kMaxNameLength);
        text += QStringLiteral("有 %1 行没有读入：%2。")
                    .arg(QString::number(leftOut.total()), reasons.join(u'，'));
        // Advice to re-save the file as UTF-8 is given only when some text could not be decoded.
        if (leftOut.undecodable > 0)
            text += QStringLiteral("请在记事本中改好这些行，把文件另存为 UTF-8 编码，再从文件导入一次。");
    }
    if (leftOut.fromOtherColumn > 0)
        text += QStringLiteral("有 %1 行的名字不在所选的列，已按整行读入。").arg(leftOut.fromOtherColumn);
    return text;
}
} // namespace

TfrmNameImport::TfrmNameImport(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmNameImport>()) {
    ui->setupUi(this);
    // A separate top-level window with maximise and close buttons; being non-modal, it leaves the
    // other windows usable.
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setModal(false);
    ui->lbl1->setText(
        QStringLiteral("注意: \n"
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
    // The sample is set before textChanged is connected, so it neither counts as unimported nor
    // updates the row counter.
    ui->mmName->setPlainText(QStringLiteral("李连杰\n张   三\n李   四\n李小龙"));
    ui->btnImport->setIcon(ButtonIcon(QStringLiteral("import")));
    ui->btnClean->setIcon(ButtonIcon(QStringLiteral("clear")));
    ConnectHandler(ui->btnImport, &QPushButton::clicked, this, &TfrmNameImport::btnImportClick);
    ConnectHandler(ui->btnClean, &QPushButton::clicked, this, &TfrmNameImport::btnCleanClick);
    ConnectHandler(ui->mmName, &QPlainTextEdit::textChanged, this, &TfrmNameImport::mmNameChange);
    ConnectHandler(ui->btnFromFile, &QPushButton::clicked, this, &TfrmNameImport::btnFromFileClick);
}

TfrmNameImport::~TfrmNameImport() = default;

QStringList TfrmNameImport::MemoLines() const {
    // One line of text is one participant, whatever the memo's width: its blocks are the text's
    // lines, ended by CR, LF or CR LF.
    const QTextDocument* document = ui->mmName->document();
    QStringList lines;
    lines.reserve(document->blockCount());
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        // A block's length includes its separator, so the empty block after a final line break has
        // length 1. "A\nB\n" gives A and B, while "A\n\nB" keeps the empty middle line, which the
        // import counts as empty.
        if (!block.next().isValid() && block.length() <= 1)
            break; // the empty line after a final line break
        lines << block.text();
    }
    return lines;
}

int TfrmNameImport::MemoLineCount() const {
    const QTextDocument* document = ui->mmName->document();
    const int blocks = document->blockCount();
    // The same rule, without building the list: "A\nB\n" has 3 blocks with a last length of 1,
    // giving 2, and an empty memo gives 0.
    return document->lastBlock().length() <= 1 ? blocks - 1 : blocks;
}

int TfrmNameImport::UnimportedLineCount() const {
    // While the flag is false, the memo counts as fully imported whatever it shows; otherwise only
    // lines that are not blank are counted.
    if (!m_unimported)
        return 0;
    const QStringList lines = MemoLines();
    return static_cast<int>(std::count_if(lines.cbegin(), lines.cend(),
                                          [](const QString& line) { return !line.trimmed().isEmpty(); }));
}

void TfrmNameImport::mmNameChange() {
    // Any change sets the flag, including the memo being filled from a file.
    m_unimported = true;
    ui->lblRowCount->setText(QString::number(MemoLineCount()));
}

void TfrmNameImport::btnCleanClick() {
    // clear() emits textChanged, which sets the flag, so it is reset afterwards.
    ui->mmName->clear();
    m_unimported = false;
    ui->lblRowCount->setText(QStringLiteral("0"));
    ResetCounters();
}

void TfrmNameImport::btnFromFileClick() {
    const auto file = AskOpenFileName(QStringLiteral("名单文件(*.xlsx *.csv *.txt);;Excel 工作簿(*.xlsx);;"
                                                     "CSV 文件(*.csv);;文本文件(*.txt)"));
    if (!file)
        return;
    // The file fills the memo only; nothing is stored before "导入左侧名单".
    try {
        // Only an xlsx file has sheet names read; csv and txt files give none, so their chooser
        // cannot switch sheets.
        const bool workbook =
            QFileInfo(*file).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0;
        // Read on a thread of its own: a large file keeps the stage painting, and 取消 leaves the
        // memo as it was.
        const QString reading = QStringLiteral("正在读取 %1……").arg(QFileInfo(*file).fileName());
        // What the read gives is its own until it ends: a read that is let go writes nothing here.
        struct TFileRead {
            TRowsLeftOut leftOut;
            TTableRows rows;
            QStringList sheets;
        };
        // An empty result means the read was cancelled, and the memo stays as it was.
        auto read =
            ReadWithProgress<TFileRead>(this, reading, [path = *file, workbook](TReadProgress& progress) {
                TFileRead got;
                // Sheet 0 is read first; other sheets are read only if the chooser switches to
                // them.
                got.rows = ReadTableFile(path, 0, &got.leftOut, &progress);
                if (workbook)
                    got.sheets = XlsxSheetNames(path, &progress);
                return got;
            });
        if (!read)
            return;
        TRowsLeftOut leftOut = std::move(read->leftOut);
        TTableRows rows = std::move(read->rows);
        const QStringList sheets = std::move(read->sheets);
        // The result is dropped once its parts are moved out, so its memory does not stay held
        // during the chooser.
        read.reset();
        TNameColumns chosen;
        chosen.columns = {0};
        // The chooser also for one column whose first cell is a header, which must not become a name.
        if (ColumnCount(rows) > 1 || sheets.size() > 1 || GuessHeader(rows).firstRowIsHeader) {
            // The reader captures file and reading by reference, which holds because
            // AskNameColumns returns before this block ends; its progress box is parented to the
            // active window, the chooser, when one is open.
            const auto answer = AskNameColumns(sheets, rows, [&file, &reading](int sheet) {
                return ReadWithProgress<TTableRows>(QApplication::activeWindow(), reading,
                                                    [path = *file, sheet](TReadProgress& progress) {
                                                        return ReadXlsxSheet(path, sheet, &progress);
                                                    });
            });
            // Cancelling the chooser, or a sheet read inside it, leaves the memo unchanged.
            if (!answer)
                return;
            chosen = *answer;
        }
        // A name longer than any real one stays out of the memo, where it would only burden it.
        const QStringList names = NamesFromRows(rows, chosen.columns, chosen.firstRowIsHeader, &leftOut);
        // The table is released before the memo is filled, so a large file's rows and names are
        // not both held longer than needed.
        rows = TTableRows();
        // The error is shown only when nothing was usable and nothing needs explaining; otherwise
        // the note and the long-name box say why rows were missing.
        if (names.isEmpty() && leftOut.tooLong == 0 && leftOut.undecodable == 0) {
            ShowError(QStringLiteral("文件 %1 里没有名单。").arg(QFileInfo(*file).fileName()));
            return;
        }
        // setPlainText emits textChanged, which marks the memo unimported and updates the row
        // count; the import counters are then reset, since they describe an earlier import.
        ui->mmName->setPlainText(names.join(u'\n'));
        ResetCounters();
        ui->lblNextStep->setText(
            QStringLiteral("已从 %1 读入 %2 个名字，还没有保存。%3请检查左侧名单，然后按“导入左侧名单”。")
                .arg(QFileInfo(*file).fileName(), QString::number(names.size()), rowsLeftOutText(leftOut)));
        // At most the names in tooLongLines are listed, with an ellipsis when more were left out.
        if (leftOut.tooLong > 0)
            ShowError(
                QStringLiteral("文件 %1 中有 %2 个名字超过 %3 个字，没有放入名单（其余的照常放入）：\n%4%5")
                    .arg(QFileInfo(*file).fileName())
                    .arg(leftOut.tooLong)
                    .arg(kMaxNameLength)
                    .arg(leftOut.tooLongLines.join(u'\n'))
                    .arg(leftOut.tooLong > leftOut.tooLongLines.size() ? QStringLiteral("\n……") : QString()));
    } catch (const ESpreadsheetError& e) {
        ShowError(e.message());
    } catch (const std::bad_alloc&) {
        ShowError(
            QStringLiteral("文件 %1 太大，内存不够，无法读取。\n请只保留名单所在的列，另存为 .csv 再导入。")
                .arg(QDir::toNativeSeparators(*file)));
    }
}

void TfrmNameImport::btnImportClick() {
    // Blocks a second run while RunBulkAdd is still going, and the scope guard clears the flag on
    // every exit.
    if (m_running)
        return;
    m_running = true;
    const auto done = qScopeGuard([this] { m_running = false; });
    int repeated = 0;
    int empty = 0;
    qint64 tooLong = 0;
    QStringList tooLongLines;
    QStringList repeatedNames; // the first 20
    ResetCounters();
    ui->lblNextStep->clear();
    const QStringList lines = MemoLines();
    const TBulkOutcome outcome = RunBulkAdd(
        this, lines.size(),
        [&](TNameBulkWriter& writer, qint64 i) {
            // The branch order means an empty line is never checked for length, and an over-long
            // name is never looked up. Names inserted earlier in the run count as existing, so a
            // duplicate within the memo is caught too.
            const QString name = NameOnOneLine(StripNul(lines[i]));
            if (name.isEmpty())
                ui->lblEmptyCount->setText(QString::number(++empty));
            else if (name.size() > kMaxNameLength) {
                // The post-increment lists only the first 20: for 25 over-long names, 20 lines are
                // listed and the box adds an ellipsis.
                if (tooLong++ < 20)
                    tooLongLines << LongNameLine(i + 1, name);
            } else if (writer.NameExists(name)) {
                ui->lblRepeatCount->setText(QString::number(++repeated));
                if (repeatedNames.size() < 20)
                    repeatedNames << name;
            } else
                writer.InsertName(name);
        },
        [this](int stored) { ui->lblSaveCount->setText(QString::number(stored)); });
    // A run stopped or failed half-way leaves lines that were not imported.
    m_unimported = outcome.stopped || !outcome.failure.isEmpty();
    // The participant list reloads with everyone, not only the winners, so the new names appear.
    AppWindows().frmName->LoadNames(false);
    ReportBulkOutcome(outcome);
    // The box names at most 20 of the duplicates and ends with an ellipsis when there were more.
    if (repeated > 0)
        // Two people of the same name are one participant to the draw: say who was left out.
        ShowInfo(
            QStringLiteral(
                "有 %1 个名字与名单中已有的名字或前面的行重名（英文字母不分大小写），没有导入：\n%2%3\n\n"
                "如果他们是不同的人，请给名字加上区分，例如加上工号；从文件导入时可在列选择中同时勾选"
                "“工号”和“姓名”两列。")
                .arg(repeated)
                .arg(repeatedNames.join(u'\n'))
                .arg(repeated > repeatedNames.size() ? QStringLiteral("\n……") : QString()));
    if (tooLong > 0)
        ShowError(QStringLiteral("%1 行的名字超过 %2 个字，没有导入（其余的名单照常导入）：\n%3%4")
                      .arg(tooLong)
                      .arg(kMaxNameLength)
                      .arg(tooLongLines.join(u'\n'))
                      .arg(tooLong > tooLongLines.size() ? QStringLiteral("\n……") : QString()));
}

void TfrmNameImport::ResetCounters() {
    for (QLabel* counter : {ui->lblSaveCount, ui->lblRepeatCount, ui->lblEmptyCount})
        counter->setText(QStringLiteral("0"));
}
