#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

// Config.ini as its lines. Keys are found as Windows' private-profile functions find them: of a
// section given twice only the first block counts, of a key given twice the first line. A write
// changes the one line of its key, or adds one line, and every other byte stays as it was: the
// encoding and its byte-order mark, line ends, blank lines and comments. (A library that parses
// the file into sections and writes it out anew cannot promise that, hence our own.) A file that
// is no text (isDamaged) is the exception: its first write gives it anew, whole, in one encoding.
//
// The whole interface: TIniDocument(bytes) parses any bytes (never throws, never fails);
// value() reads; setValue() writes into the document; bytes() is the file to store.
class TIniDocument {
public:
    TIniDocument() = default; // a file not there yet
    explicit TIniDocument(const QByteArray& bytes);

    // The first line of the key in the first block of a section of that name (a section given
    // twice counts only once, as on Windows), names matched without regard to case;
    // blanks around the value and one pair of enclosing quotes (" or ') are dropped. nullopt when
    // there is no such line. With longest not negative, at most that many characters: a
    // character of two halves is kept whole or left out, and the rest of the line is never copied.
    std::optional<QString> value(const QString& section, const QString& key, qsizetype longest = -1) const;
    // Replaces the value of the line value() reads, or adds the key after the last key of the
    // section's first block (the section at the end of the file when it is missing). False, with
    // *error saying why, when the value cannot be stored in this file (a character that the
    // Chinese code page 936 cannot hold, in a file in that code page); the document is then
    // unchanged. In a damaged document the lines that are no text are left out first, and the odd
    // last byte of UTF-16: bytes() then gives the whole file anew, nothing appended to the old.
    bool setValue(const QString& section, const QString& key, const QString& value, QString* error);

    QByteArray bytes() const;
    // Bytes that are no text: NUL bytes without a UTF-16 byte-order mark (UTF-16 without one, as
    // Windows cannot read either), or UTF-16 of an odd number of bytes.
    bool isDamaged() const { return m_damaged; }
    // Text read by a guess at its code page (no UTF-8, no byte-order mark) or no text at all: what
    // a rewrite keeps may not be what the operator had.
    bool encodingGuessed() const { return m_damaged || m_encoding == Encoding::Ansi; }

private:
    // Ascii: nothing yet tells the encoding, so new text goes in as this platform writes it.
    enum class Encoding { Ascii, Utf8, Utf8Bom, Utf16LE, Utf16BE, Ansi };
    enum class Kind { Other, Section, Entry };
    struct Line {
        QByteArray raw;          // as in the file, its line end included
        qsizetype textBytes = 0; // raw without the line end
        bool ended = false;
        QString text; // decoded, without the line end
        // Set by index():
        Kind kind = Kind::Other;
        QString name;          // the section's or the key's
        qsizetype valueAt = 0; // where the value begins in text
    };

    QString decode(const QByteArray& bytes) const;
    std::optional<QByteArray> encode(const QString& text, Encoding encoding) const;
    Line makeLine(const QString& text, const QByteArray& bytes, const QByteArray& end) const;
    void index();
    void keepOnlyText();
    static Encoding encodingOf(const QByteArray& bytes);

    QByteArray m_bom;
    Encoding m_encoding = Encoding::Ascii;
    bool m_damaged = false;
    QString m_lineEnd; // the file's first, or this platform's for a file without one
    QList<Line> m_lines;
    QHash<QString, int> m_entries;  // folded section + '\n' + folded key: its first line
    QHash<QString, int> m_sections; // folded section: its first header line
};
