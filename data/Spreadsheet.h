#pragma once

#include "TextConvert.h"

#include <QString>
#include <QStringList>
#include <vector>

// A file that cannot be read as a table; the message says what is wrong and what to do.
class ESpreadsheetError : public EAppError {
public:
    using EAppError::EAppError;
    QString className() const override { return QStringLiteral("ESpreadsheetError"); }
};

// Rows of texts as a spreadsheet program shows them.
using TTableRows = std::vector<QStringList>;

// The sheet names of an .xlsx workbook, in workbook order.
QStringList XlsxSheetNames(const QString& fileName);
// One sheet of an .xlsx workbook: shared and inline strings, numbers as shown (12345, long digit
// strings whole), dates as yyyy-MM-dd, formulas by their cached value, rich text joined.
TTableRows ReadXlsxSheet(const QString& fileName, int sheet);

struct TRowsLeftOut;
// The text of a .csv or .txt file. A BOM decides: UTF-8, UTF-16; UTF-16 without one is told by its
// zero bytes. Else UTF-8 or GB18030, whichever reads more of the file's lines; a line that is no
// text in the chosen one is left out (never kept garbled) and counted in leftOut.
QString DecodeTableText(const QByteArray& bytes, TRowsLeftOut* leftOut = nullptr);
// Comma, tab or semicolon: whichever splits the first lines most consistently.
QChar DetectSeparator(const QString& text);
// RFC 4180: quoted fields may hold separators, quotes (doubled) and line breaks.
TTableRows ParseDelimited(const QString& text, QChar separator);
// A .csv or .txt file as rows; lines that do not decode are left out and counted in leftOut.
TTableRows ReadDelimitedFile(const QString& fileName, TRowsLeftOut* leftOut = nullptr);

// The rows of any supported file (.xlsx, .csv, .txt); the sheet counts for .xlsx only. An old
// .xls, a damaged or password-protected workbook or an empty file throws a clear message.
TTableRows ReadTableFile(const QString& fileName, int sheet = 0, TRowsLeftOut* leftOut = nullptr);

// The number of columns of the widest row.
int ColumnCount(const TTableRows& rows);
// The rows of a file that gave no name, by reason, and the rows whose name came from a column
// that was not chosen.
struct TRowsLeftOut {
    qint64 undecodable = 0;         // lines that are no text in the file's encoding
    QList<qint64> undecodableLines; // the first 10, numbered from 1 as an editor does
    qint64 header = 0;
    qint64 empty = 0;           // no text in any column
    qint64 scattered = 0;       // nothing in the chosen columns, text in several others
    qint64 tooLong = 0;         // a name longer than any real one
    QStringList tooLongLines;   // the first 20, their rows named
    qint64 fromOtherColumn = 0; // read, but from a column that was not chosen
    qint64 total() const { return undecodable + header + empty + scattered + tooLong; }
};
// One name per row: the chosen columns joined with a blank, blank cells left out (TrimText). A
// row whose only text stands in another column gives that text, as the line would give it when
// pasted. The first row is skipped when it is a header. With leftOut, every row that gives no
// name is counted there, and a name longer than any real one is left out.
QStringList NamesFromRows(const TTableRows& rows, const QList<int>& columns, bool firstRowIsHeader,
                          TRowsLeftOut* leftOut = nullptr);

// What a file's first row looks like: a header when it holds a known header word (姓名, 工号,
// name, …) or text above a column of numbers; the name column is the first whose header reads
// like a name (-1 when none does).
struct THeaderGuess {
    bool firstRowIsHeader = false;
    int nameColumn = -1;
};
THeaderGuess GuessHeader(const TTableRows& rows);

// One sheet to write: a header row in bold, frozen, and rows whose cells are text unless their
// column is a count.
struct TSheetData {
    QString name;
    QStringList header;
    QList<bool> countColumns; // true: the column holds whole numbers, written as numbers
    TTableRows rows;
};
// Writes the sheets as an .xlsx workbook with libxlsxwriter, run in the small program
// luckydraw-xlsx beside this one, through a temporary file; an existing file is replaced only
// when the new one is complete. Throws ESpreadsheetError on failure.
QString XlsxWriterProgram();
void WriteXlsx(const QString& fileName, const std::vector<TSheetData>& sheets);
