#pragma once

#include "TextConvert.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <exception>
#include <functional>
#include <map>
#include <vector>

// A file that cannot be read as a table; the message says what is wrong and what to do.
class ESpreadsheetError : public EAppError {
public:
    using EAppError::EAppError;
    QString className() const override { return QStringLiteral("ESpreadsheetError"); }
};

// The operator stopped a read (取消): nothing to report.
class EReadCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "read cancelled"; }
};

// A read that runs on a thread of its own: how far it got, and whether it should stop. The reader
// calls Advance as it goes, which throws EReadCancelled once Cancel was called on any thread.
class TReadProgress {
public:
    void Cancel() { m_cancelled.store(true, std::memory_order_relaxed); }
    bool Cancelled() const { return m_cancelled.load(std::memory_order_relaxed); }
    void SetTotal(qint64 bytes) { m_total.store(bytes, std::memory_order_relaxed); }
    qint64 Total() const { return m_total.load(std::memory_order_relaxed); }
    qint64 Done() const { return m_done.load(std::memory_order_relaxed); }
    void Advance(qint64 done) {
        m_done.store(done, std::memory_order_relaxed);
        if (OnAdvance)
            OnAdvance(*this);
        Check();
    }
    void Check() const {
        if (Cancelled())
            throw EReadCancelled();
    }
    // Test hook, run on the reading thread at every Advance: can hold the read where it is.
    std::function<void(TReadProgress&)> OnAdvance;

private:
    std::atomic<bool> m_cancelled{false};
    std::atomic<qint64> m_done{0};
    std::atomic<qint64> m_total{0};
};

// What a file keeps once read, far beyond any real list of participants (a million rows of a few
// columns): a row its first kMostColumnsKept columns, a cell its first kLongestCellKept
// characters. Rows, cells and texts are counted as about what they take in memory (kRowBytes a
// row, kCellBytes a cell, kTextBytes plus kCharBytes a character for each text of its own); a file
// past kMostTableBytes is refused as too large before memory runs out.
inline constexpr int kMostColumnsKept = 300;
inline constexpr int kLongestCellKept = 1000;
inline constexpr qint64 kMostTableBytes = 320LL * 1024 * 1024;
inline constexpr qint64 kRowBytes = 48;
inline constexpr qint64 kCellBytes = 24;
inline constexpr qint64 kTextBytes = 32;
inline constexpr qint64 kCharBytes = 2;

// Rows of texts as a spreadsheet program shows them, as far as they are kept.
struct TTableRows : std::vector<QStringList> {
    using std::vector<QStringList>::vector;
    // The columns of the widest row of the file, those past kMostColumnsKept included.
    qint64 columns = 0;
    // The length of each cell cut to kLongestCellKept, by row and column.
    std::map<std::pair<qint64, int>, qint64> cutCells;
    // The length of a cell as the file has it.
    qint64 CellLength(qint64 row, int column) const;
};

// The sheet names of an .xlsx workbook, in workbook order.
QStringList XlsxSheetNames(const QString& fileName, TReadProgress* progress = nullptr);
// One sheet of an .xlsx workbook: shared and inline strings, numbers as shown (12345, long digit
// strings whole), dates as yyyy-MM-dd, formulas by their cached value, rich text joined.
TTableRows ReadXlsxSheet(const QString& fileName, int sheet, TReadProgress* progress = nullptr);

struct TRowsLeftOut;
// Comma, tab or semicolon: whichever splits the first lines most consistently.
QChar DetectSeparator(const QString& text);
// RFC 4180: quoted fields may hold separators, quotes (doubled) and line breaks.
TTableRows ParseDelimited(const QString& text, QChar separator);
// A .csv or .txt file as rows, read in pieces; lines that do not decode are left out and counted
// in leftOut.
TTableRows ReadDelimitedFile(const QString& fileName, TRowsLeftOut* leftOut = nullptr,
                             TReadProgress* progress = nullptr);

// The rows of any supported file (.xlsx, .csv, .txt); the sheet counts for .xlsx only. An old
// .xls, a damaged or password-protected workbook, an empty file or one past the bounds above
// throws a clear message; progress, when given, follows the bytes read and can stop the read.
TTableRows ReadTableFile(const QString& fileName, int sheet = 0, TRowsLeftOut* leftOut = nullptr,
                         TReadProgress* progress = nullptr);

// The number of columns of the widest row, those not kept included.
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
// One name per row: the chosen columns joined with a blank, blank cells left out (TrimText), a
// line break inside a cell made a blank (NameOnOneLine): a name is one line of the memo. A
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
