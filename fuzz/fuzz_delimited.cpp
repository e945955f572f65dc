// The .csv/.txt reader: any bytes as a file (encoding told, separator guessed, RFC 4180 quotes),
// and the same bytes as text to the parser. "LONG\n" and at most 4 bytes stand for a file of one
// line over 16 MB (those bytes repeated) and a short line: the long line case, generated rather
// than stored, and kept rare (each such run reads 17 MB twice).
#include "FuzzSupport.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (bytes.startsWith("LONG\n") && bytes.size() > 5 && bytes.size() <= 9) {
        const QByteArray piece = bytes.mid(5);
        QByteArray line;
        line.reserve((17 << 20) + piece.size());
        while (line.size() < (17 << 20))
            line += piece;
        bytes = line + "\n张三\n";
    }
    const QString path =
        FuzzFile(QStringLiteral("input.csv"), bytes.constData(), static_cast<size_t>(bytes.size()));
    try {
        TRowsLeftOut leftOut;
        const TTableRows rows = ReadDelimitedFile(path, &leftOut);
        CheckNames(rows);
    } catch (const ESpreadsheetError&) {
    }
    if (bytes.size() < (1 << 20)) {
        const QString text = QString::fromUtf8(bytes);
        try {
            CheckNames(ParseDelimited(text, DetectSeparator(text)));
        } catch (const ESpreadsheetError&) {
        }
    }
    return 0;
}
