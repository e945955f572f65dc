#pragma once
// What the fuzz targets share: a file to hand the readers (they read files by name), and a check
// that stops the run with a message libFuzzer reports as a crash.
#include "Participants.h"
#include "Spreadsheet.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                                                \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__);         \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)

// The input as a file named name in a folder of the run's own (on the fuzzer's tmp).
inline QString FuzzFile(const QString& name, const char* data, size_t size) {
    static QTemporaryDir folder;
    const QString path = folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(data, static_cast<qint64>(size)) != static_cast<qint64>(size))
        std::abort();
    return path;
}

// What an import makes of rows: every name one line, trimmed, not empty, never longer than kept.
inline void CheckNames(const TTableRows& rows) {
    for (const QStringList& row : rows) {
        FUZZ_CHECK(row.size() <= kMostColumnsKept);
        for (const QString& cell : row)
            FUZZ_CHECK(cell.size() <= kLongestCellKept);
    }
    const THeaderGuess guess = GuessHeader(rows);
    TRowsLeftOut leftOut;
    QList<int> columns{std::max(0, guess.nameColumn)};
    if (ColumnCount(rows) > 1)
        columns << 1;
    const QStringList names = NamesFromRows(rows, columns, guess.firstRowIsHeader, &leftOut);
    for (const QString& name : names) {
        FUZZ_CHECK(!name.isEmpty());
        FUZZ_CHECK(name.size() <= kMaxNameLength);
        FUZZ_CHECK(name == NameOnOneLine(name)); // one line, trimmed
    }
    FUZZ_CHECK(static_cast<qint64>(names.size()) + leftOut.total() == static_cast<qint64>(rows.size()));
}
