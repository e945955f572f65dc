#include "IniFileFormat.h"

#include "TextConvert.h"

// UTF-8 with LF, as Linux programs write text.
QString IniNewLineEnd() {
    return QStringLiteral("\n");
}

bool IniWritesAnsi(const QString&) {
    return false;
}

// Code page 936 here: the system's GB18030 converter (iconv) for what the two share, and a table
// of our own for where they differ. GB18030 gives the two-byte codes below characters of their own
// (which ones depends on the edition the C library follows: 2000, 2005 or 2022); code page 936 maps
// them to the private-use area, as it maps the user-defined areas (where GB18030 agrees). Taken
// from Microsoft's table (ICU's windows-936-2000), compared with every two-byte code of glibc's and
// ICU's GB18030: these 106 codes are all that differ (scripts/cp936-differences.py).
namespace {

struct TAnsiRun {
    unsigned char lead, firstTrail, lastTrail; // no run crosses 0x7F, which is no trail byte
    char16_t first;                            // what firstTrail reads as; the rest follow in order
};

constexpr TAnsiRun kOwnRuns[] = {
    {0xA2, 0xE3, 0xE3, 0xE76C}, // GB18030: € (936 has it at 0x80)
    {0xA6, 0xD9, 0xDF, 0xE78D}, // GB18030-2022: vertical forms U+FE10…
    {0xA6, 0xEC, 0xED, 0xE794}, {0xA6, 0xF3, 0xF3, 0xE796}, {0xA8, 0xBC, 0xBC, 0xE7C7}, // GB18030: ḿ
    {0xA8, 0xBF, 0xBF, 0xE7C8},                                                         // GB18030: ǹ
    {0xA9, 0x89, 0x95, 0xE7E7}, // GB18030: 〾 and the ideographic description characters
    {0xFE, 0x50, 0x7E, 0xE815}, // GB18030: radicals and CJK extension A/B characters
    {0xFE, 0x80, 0xA0, 0xE844},
};

constexpr char16_t kEuro = 0x20AC;   // the single byte 0x80
constexpr char16_t kByteFF = 0xF8F5; // the single byte 0xFF
constexpr char16_t kReplacement = 0xFFFD;

bool isLead(unsigned char b) {
    return b >= 0x81 && b <= 0xFE;
}
bool isTrail(unsigned char b) {
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFE);
}

// What 936 reads a two-byte code of the table as; 0 when the code is not in it.
char16_t ownCharacter(unsigned char lead, unsigned char trail) {
    for (const TAnsiRun& run : kOwnRuns)
        if (run.lead == lead && trail >= run.firstTrail && trail <= run.lastTrail)
            return char16_t(run.first + (trail - run.firstTrail));
    return 0;
}

// The two bytes 936 stores a character of the table in; false when it is not in it.
bool ownBytes(char16_t c, char* bytes) {
    if (c == kEuro || c == kByteFF) {
        bytes[0] = static_cast<char>(c == kEuro ? 0x80 : 0xFF);
        bytes[1] = 0;
        return true;
    }
    for (const TAnsiRun& run : kOwnRuns)
        if (c >= run.first && c <= run.first + (run.lastTrail - run.firstTrail)) {
            bytes[0] = static_cast<char>(run.lead);
            bytes[1] = static_cast<char>(run.firstTrail + (c - run.first));
            return true;
        }
    return false;
}

const QByteArray kShared = QByteArrayLiteral("GB18030");

} // namespace

QString IniDecodeAnsi(QByteArrayView bytes) {
    QString text;
    text.reserve(bytes.size());
    // ASCII and the two-byte codes the two share go to the converter a run at a time.
    qsizetype runStart = 0;
    const auto flush = [&](qsizetype end) {
        if (end > runStart)
            text += DecodeText(bytes.sliced(runStart, end - runStart).toByteArray(), kShared);
    };
    qsizetype i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        if (isLead(b) && i + 1 < bytes.size() && isTrail(static_cast<unsigned char>(bytes[i + 1]))) {
            const char16_t own = ownCharacter(b, static_cast<unsigned char>(bytes[i + 1]));
            if (!own) {
                i += 2;
                continue;
            }
            flush(i);
            text += QChar(own);
            i += 2;
        } else {
            // 0x80, 0xFF, or a lead byte without its trail (the start of what GB18030 reads as
            // four bytes among them): one character, or U+FFFD, and the next byte reads on its own.
            flush(i);
            text += QChar(b == 0x80 ? kEuro : b == 0xFF ? kByteFF : kReplacement);
            ++i;
        }
        runStart = i;
    }
    flush(i);
    return text;
}

std::optional<QByteArray> IniEncodeAnsi(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    qsizetype runStart = 0;
    const auto flush = [&](qsizetype end) {
        if (end > runStart)
            bytes += EncodeText(text.sliced(runStart, end - runStart), kShared);
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        char own[2];
        if (!ownBytes(text[i].unicode(), own))
            continue;
        flush(i);
        bytes.append(own, own[1] ? 2 : 1);
        runStart = i + 1;
    }
    flush(text.size());
    // What 936 cannot hold (a four-byte GB18030 sequence, a character GB18030 has at one of the
    // table's codes, "?" for what is no character) does not read back as the text: refused.
    if (IniDecodeAnsi(bytes) != text)
        return std::nullopt;
    return bytes;
}
