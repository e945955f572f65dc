// Writes one .xlsx workbook with libxlsxwriter, in a process of its own: the program's zip reader
// carries its own copy of minizip's functions under the same names, which libxlsxwriter must not
// be bound to. Reads the sheets from standard input (see WriteXlsx) and writes the file named on
// the command line; exit code 0 when complete, else a message on standard error.
#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QStringList>
#include <cstdio>
#include <xlsxwriter.h>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#endif

namespace {
int displayWidth(const QString& text) {
    int width = 0;
    for (const QChar c : text)
        width += c.unicode() >= 0x1100 ? 2 : 1; // CJK and other wide characters count double
    return width;
}

// What a cell can hold: XML has no place for control characters but TAB and the line break, nor
// for U+FFFE, U+FFFF and half a surrogate pair; a cell's line break is LF. Those are left out, CR LF
// and a lone CR become LF, and a cell is cut to its limit between whole characters.
QString cellText(const QString& text) {
    constexpr qsizetype kMaxCellText = 32767;
    QString cell;
    cell.reserve(std::min(text.size(), kMaxCellText + 1));
    for (qsizetype i = 0; i < text.size() && cell.size() < kMaxCellText; ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            cell += u'\n';
        } else if (c.isHighSurrogate()) {
            if (i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                cell += c;
                cell += text[++i];
            }
        } else if (c == u'\t' || c == u'\n' ||
                   (c.unicode() >= 0x20 && !c.isLowSurrogate() && c.unicode() < 0xFFFE)) {
            cell += c;
        }
    }
    if (cell.size() > kMaxCellText)
        cell.chop(2); // a pair that would cross the limit
    return cell;
}

int fail(const QString& message) {
    std::fprintf(stderr, "%s\n", message.toUtf8().constData());
    return 1;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return fail(QStringLiteral("usage: luckydraw-xlsx OUT.xlsx TMPDIR < sheets"));
#ifdef Q_OS_WIN
    // A standard input opened as text would end at the byte 0x1A and drop the CR of CR LF: the
    // sheets are binary.
    if (_setmode(_fileno(stdin), _O_BINARY) == -1)
        return fail(QStringLiteral("cannot read the sheets as binary data"));
#endif
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return fail(QStringLiteral("no input"));
    QDataStream in(&input);
    in.setVersion(QDataStream::Qt_6_0);
    qint32 sheetCount = 0;
    in >> sheetCount;
    lxw_workbook_options options{};
    QByteArray tmpdir(argv[2]);
    options.tmpdir = tmpdir.data();
    lxw_workbook* book = workbook_new_opt(argv[1], &options);
    if (!book)
        return fail(QStringLiteral("cannot create the workbook"));
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    for (qint32 s = 0; s < sheetCount; ++s) {
        QString name;
        QStringList header;
        QList<bool> counts;
        qint64 rows = 0;
        in >> name >> header >> counts >> rows;
        lxw_worksheet* ws = workbook_add_worksheet(book, name.toUtf8().constData());
        if (!ws) {
            workbook_close(book);
            return fail(QStringLiteral("cannot add the sheet ") + name);
        }
        std::vector<int> widths(static_cast<size_t>(header.size()), 4);
        const auto cell = [&](lxw_row_t r, int c, const QString& text, bool count, lxw_format* format) {
            if (c < static_cast<int>(widths.size()))
                widths[c] = std::max(widths[c], std::min(100, displayWidth(text)));
            bool ok = false;
            const double number = count ? static_cast<double>(text.toLongLong(&ok)) : 0;
            if (ok)
                worksheet_write_number(ws, r, static_cast<lxw_col_t>(c), number, format);
            else
                worksheet_write_string(ws, r, static_cast<lxw_col_t>(c), cellText(text).toUtf8().constData(), format);
        };
        for (int c = 0; c < header.size(); ++c)
            cell(0, c, header[c], false, bold);
        for (qint64 r = 0; r < rows; ++r) {
            QStringList cells;
            in >> cells;
            for (int c = 0; c < cells.size(); ++c)
                cell(static_cast<lxw_row_t>(r + 1), c, cells[c], c < counts.size() && counts[c], nullptr);
        }
        for (size_t c = 0; c < widths.size(); ++c)
            worksheet_set_column(ws, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), widths[c] + 2, nullptr);
        worksheet_freeze_panes(ws, 1, 0);
    }
    if (in.status() != QDataStream::Ok) {
        workbook_close(book);
        return fail(QStringLiteral("the sheets arrived incomplete"));
    }
    const lxw_error result = workbook_close(book);
    if (result != LXW_NO_ERROR)
        return fail(QString::fromUtf8(lxw_strerror(result)));
    return 0;
}
