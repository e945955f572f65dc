#include "IniDocument.h"

#include "IniFileFormat.h"
#include "TextConvert.h"

#include <QUtf8StringView>

namespace {

// Blanks around names and values, as Windows drops them; line breaks never reach a line's text.
bool isBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f';
}

QString trimmedBlanks(const QString& text) {
    return TrimEnds(text, &isBlank);
}

bool isQuote(QChar c) {
    return c == u'"' || c == u'\'';
}

// A value that reading would change (blanks at its ends, enclosing quotes) goes in between double
// quotes, which reading drops again.
QString quotedIfNeeded(const QString& value) {
    if (value.isEmpty())
        return value;
    const bool quoted = value.size() >= 2 && isQuote(value.front()) && value.back() == value.front();
    if (quoted || isBlank(value.front()) || isBlank(value.back()))
        return u'"' + value + u'"';
    return value;
}

QString entryKey(const QString& section, const QString& key) {
    return section.toCaseFolded() + u'\n' + key.toCaseFolded();
}

char16_t utf16Unit(const QByteArray& bytes, qsizetype at, bool littleEndian) {
    const auto first = static_cast<unsigned char>(bytes[at]);
    const auto second = static_cast<unsigned char>(bytes[at + 1]);
    return littleEndian ? char16_t(first | second << 8) : char16_t(first << 8 | second);
}

} // namespace

// The encoding of bytes without a byte-order mark. A file written on a Chinese Windows in its ANSI
// code page is read as code page 936.
TIniDocument::Encoding TIniDocument::encodingOf(const QByteArray& bytes) {
    bool ascii = true;
    for (const char c : bytes)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    return ascii ? Encoding::Ascii : QUtf8StringView(bytes).isValidUtf8() ? Encoding::Utf8 : Encoding::Ansi;
}

TIniDocument::TIniDocument(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        m_encoding = Encoding::Utf8Bom;
    } else if (bytes.startsWith("\xFF\xFE")) {
        m_encoding = Encoding::Utf16LE;
    } else if (bytes.startsWith("\xFE\xFF")) {
        m_encoding = Encoding::Utf16BE;
    }
    m_bom = bytes.left(m_encoding == Encoding::Utf8Bom ? 3 : m_encoding == Encoding::Ascii ? 0 : 2);
    const QByteArray body = bytes.sliced(m_bom.size());
    const bool utf16 = m_encoding == Encoding::Utf16LE || m_encoding == Encoding::Utf16BE;
    if (utf16) {
        m_damaged = body.size() % 2 != 0;
    } else {
        m_damaged = body.contains('\0');
        if (m_encoding == Encoding::Ascii)
            m_encoding = encodingOf(body);
    }

    // Lines end at CR, LF or CR LF, counted in the encoding's units.
    const qsizetype width = utf16 ? 2 : 1;
    const qsizetype whole = body.size() - body.size() % width;
    const auto unit = [&](qsizetype at) -> char16_t {
        return utf16 ? utf16Unit(body, at, m_encoding == Encoding::Utf16LE)
                     : static_cast<unsigned char>(body[at]);
    };
    qsizetype start = 0;
    while (start < body.size()) {
        qsizetype end = start;
        while (end < whole && unit(end) != u'\n' && unit(end) != u'\r')
            end += width;
        qsizetype next = end;
        if (end < whole)
            next +=
                unit(end) == u'\r' && end + width < whole && unit(end + width) == u'\n' ? 2 * width : width;
        else
            next = body.size(); // an odd last byte of UTF-16 stays with the last line
        Line line;
        line.raw = body.sliced(start, next - start);
        line.textBytes = end - start;
        line.ended = end < whole;
        line.text = decode(line.raw.first(line.textBytes));
        if (line.ended && m_lineEnd.isEmpty())
            m_lineEnd = decode(line.raw.sliced(line.textBytes));
        m_lines.append(std::move(line));
        start = next;
    }
    index();
}

QString TIniDocument::decode(const QByteArray& bytes) const {
    switch (m_encoding) {
    case Encoding::Ascii:
    case Encoding::Utf8:
    case Encoding::Utf8Bom:
        return QString::fromUtf8(bytes);
    case Encoding::Ansi:
        return IniDecodeAnsi(bytes);
    case Encoding::Utf16LE:
    case Encoding::Utf16BE:
        break;
    }
    // Unit by unit, so that whatever the file holds reads back as the same units.
    QString text;
    text.reserve(bytes.size() / 2);
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        text.append(QChar(utf16Unit(bytes, i, m_encoding == Encoding::Utf16LE)));
    return text;
}

std::optional<QByteArray> TIniDocument::encode(const QString& text, Encoding encoding) const {
    switch (encoding) {
    case Encoding::Ascii:
    case Encoding::Utf8:
    case Encoding::Utf8Bom:
        return text.toUtf8();
    case Encoding::Ansi:
        return IniEncodeAnsi(text); // nullopt for what code page 936 cannot hold
    case Encoding::Utf16LE:
    case Encoding::Utf16BE:
        break;
    }
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (const QChar c : text) {
        const char high = static_cast<char>(c.unicode() >> 8);
        const char low = static_cast<char>(c.unicode() & 0xFF);
        bytes.append(encoding == Encoding::Utf16LE ? low : high);
        bytes.append(encoding == Encoding::Utf16LE ? high : low);
    }
    return bytes;
}

TIniDocument::Line TIniDocument::makeLine(const QString& text, const QByteArray& bytes,
                                          const QByteArray& end) const {
    Line line;
    line.raw = bytes + end;
    line.textBytes = bytes.size();
    line.ended = true;
    line.text = text;
    return line;
}

void TIniDocument::index() {
    m_entries.clear();
    m_sections.clear();
    QString section;
    // In a section: its first block. A section given twice is read, and written, only in its
    // first block, as Windows does; the lines of a later block count for nothing.
    bool inSection = false;
    for (int i = 0; i < m_lines.size(); ++i) {
        Line& line = m_lines[i];
        line.kind = Kind::Other;
        line.name.clear();
        const QString& text = line.text;
        qsizetype begin = 0;
        while (begin < text.size() && isBlank(text[begin]))
            ++begin;
        if (begin == text.size() || text[begin] == u';')
            continue;
        if (text[begin] == u'[') {
            const qsizetype close = text.indexOf(u']', begin + 1);
            if (close > 0) {
                line.kind = Kind::Section;
                line.name = trimmedBlanks(text.sliced(begin + 1, close - begin - 1));
                section = line.name;
                inSection = !m_sections.contains(section.toCaseFolded());
                if (inSection)
                    m_sections.insert(section.toCaseFolded(), i);
                continue;
            }
        }
        const qsizetype equals = text.indexOf(u'=', begin);
        if (!inSection || equals < 0)
            continue;
        line.name = trimmedBlanks(text.sliced(begin, equals - begin));
        if (line.name.isEmpty())
            continue;
        line.kind = Kind::Entry;
        line.valueAt = equals + 1;
        while (line.valueAt < text.size() && isBlank(text[line.valueAt]))
            ++line.valueAt;
        const QString key = entryKey(section, line.name);
        if (!m_entries.contains(key)) // a key given twice: the first counts
            m_entries.insert(key, i);
    }
}

std::optional<QString> TIniDocument::value(const QString& section, const QString& key,
                                           qsizetype longest) const {
    const auto found = m_entries.constFind(entryKey(section, key));
    if (found == m_entries.cend())
        return std::nullopt;
    const Line& line = m_lines[*found];
    QStringView value = QStringView(line.text).sliced(line.valueAt);
    while (!value.isEmpty() && isBlank(value.front()))
        value = value.sliced(1);
    while (!value.isEmpty() && isBlank(value.back()))
        value.chop(1);
    if (value.size() >= 2 && isQuote(value.front()) && value.back() == value.front())
        value = value.sliced(1, value.size() - 2);
    if (longest >= 0 && value.size() > longest) {
        qsizetype cut = longest;
        if (cut > 0 && value[cut - 1].isHighSurrogate())
            --cut;
        value = value.first(cut);
    }
    return value.toString();
}

bool TIniDocument::setValue(const QString& section, const QString& key, const QString& value,
                            QString* error) {
    if (value.contains(u'\r') || value.contains(u'\n') || value.contains(QChar(0))) {
        *error = QStringLiteral("设置中不能有换行");
        return false;
    }
    if (m_damaged) { // on a copy, so that a refusal leaves this document as it was
        TIniDocument whole = *this;
        whole.keepOnlyText();
        if (!whole.setValue(section, key, value, error))
            return false;
        *this = std::move(whole);
        return true;
    }
    const QString stored = quotedIfNeeded(value);
    const auto found = m_entries.constFind(entryKey(section, key));
    QList<QString> added; // the lines to add: the section's header when missing, then the key
    qsizetype at = m_lines.size();
    if (found == m_entries.cend()) {
        const auto header = m_sections.constFind(section.toCaseFolded());
        if (header == m_sections.cend()) {
            added << u'[' + section + u']';
        } else {
            at = *header + 1;
            for (qsizetype i = at; i < m_lines.size() && m_lines[i].kind != Kind::Section; ++i)
                if (m_lines[i].kind == Kind::Entry)
                    at = i + 1;
        }
        added << key + u'=' + stored;
    }
    const bool replacing = found != m_entries.cend();
    const QList<QString> texts =
        replacing ? QList<QString>{m_lines[*found].text.first(m_lines[*found].valueAt) + stored} : added;

    // A file that tells no encoding yet takes new text as this platform writes it.
    Encoding encoding = m_encoding;
    const QString all = texts.join(QString());
    bool ascii = true;
    for (const QChar c : all)
        ascii = ascii && c.unicode() < 0x80;
    if (encoding == Encoding::Ascii && !ascii)
        encoding = IniWritesAnsi(all) ? Encoding::Ansi : Encoding::Utf8;
    QList<QByteArray> bytes;
    for (const QString& line : texts) {
        const std::optional<QByteArray> encoded = encode(line, encoding);
        if (!encoded) {
            *error = QStringLiteral("配置文件的编码存不下“%1”").arg(value);
            return false;
        }
        bytes << *encoded;
    }
    if (m_lineEnd.isEmpty())
        m_lineEnd = IniNewLineEnd();
    const QByteArray end = *encode(m_lineEnd, encoding);

    if (replacing) {
        Line& line = m_lines[*found];
        line.raw = bytes.constFirst() + line.raw.sliced(line.textBytes);
        line.textBytes = bytes.constFirst().size();
        line.text = texts.constFirst();
    } else {
        if (at > 0 && !m_lines[at - 1].ended) {
            m_lines[at - 1].raw.insert(m_lines[at - 1].textBytes, end);
            m_lines[at - 1].ended = true;
        }
        for (qsizetype i = 0; i < added.size(); ++i)
            m_lines.insert(at + i, makeLine(added[i], bytes[i], end));
    }
    m_encoding = encoding;
    index();
    return true;
}

// A file that is no text is never added to: what follows would be in another encoding, or out of
// step with the file's units. It is written anew, whole, from its lines that are text: the lines
// holding NUL bytes are left out, and so is the odd last byte of UTF-16.
void TIniDocument::keepOnlyText() {
    const bool utf16 = m_encoding == Encoding::Utf16LE || m_encoding == Encoding::Utf16BE;
    QList<Line> kept;
    for (Line& line : m_lines) {
        if (utf16 && !line.ended)
            line.raw.truncate(line.textBytes);
        if (line.raw.isEmpty() || (!utf16 && line.raw.contains('\0')))
            continue;
        kept.append(std::move(line));
    }
    m_lines = std::move(kept);
    m_damaged = false;
    if (!utf16 && m_encoding != Encoding::Utf8Bom) {
        // What is left tells the encoding anew (nothing left: none, as a new file).
        QByteArray all;
        for (const Line& line : m_lines)
            all += line.raw;
        m_encoding = encodingOf(all);
        for (Line& line : m_lines)
            line.text = decode(line.raw.first(line.textBytes));
    }
    m_lineEnd.clear();
    for (const Line& line : m_lines)
        if (line.ended) {
            m_lineEnd = decode(line.raw.sliced(line.textBytes));
            break;
        }
    index();
}

QByteArray TIniDocument::bytes() const {
    QByteArray out = m_bom;
    for (const Line& line : m_lines)
        out += line.raw;
    return out;
}
