#include "TextConvert.h"

#if defined(Q_OS_WIN)
#include <windows.h>
#else
#include <cerrno>
#include <iconv.h>
#include <langinfo.h>
#endif

std::optional<int> TryStrToInt(const QString& text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    if (i >= n)
        return std::nullopt;
    bool hex = false;
    if (text[i] == QLatin1Char('$')) {
        hex = true;
        ++i;
    }
    if (i >= n)
        return std::nullopt;
    quint64 value = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (hex && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (hex && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return std::nullopt;
        value = value * (hex ? 16 : 10) + digit;
        if (value > 0xFFFFFFFFull)
            return std::nullopt;
    }
    qint64 result;
    if (hex) {
        result = static_cast<qint32>(static_cast<quint32>(value));
    } else {
        result = static_cast<qint64>(value);
        if (negative)
            result = -result;
        if (result > 2147483647LL || result < -2147483648LL)
            return std::nullopt;
        return static_cast<int>(result);
    }
    return static_cast<int>(negative ? -result : result);
}

int StrToInt(const QString& text) {
    if (const auto v = TryStrToInt(text))
        return *v;
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

bool IsBlank(QChar c) {
    const char16_t u = c.unicode();
    if (u <= 0x20 || (u >= 0x7F && u <= 0x9F) || c.isSpace())
        return true;
    // Characters without a Unicode space property that draw nothing either: a name of them would
    // be a participant nobody sees on the stage. None lies beyond U+FFFF.
    switch (u) {
    case 0x00AD: // soft hyphen
    case 0x034F: // combining grapheme joiner
    case 0x061C: // Arabic letter mark
    case 0x115F: // Hangul fillers
    case 0x1160:
    case 0x3164:
    case 0xFFA0:
    case 0x17B4: // Khmer inherent vowels
    case 0x17B5:
    case 0x180E: // Mongolian vowel separator
    case 0xFEFF: // byte-order mark, zero-width no-break space
        return true;
    default:
        break;
    }
    return (u >= 0x200B && u <= 0x200F)     // zero-width space, non-joiner, joiner; direction marks
           || (u >= 0x202A && u <= 0x202E)  // direction embeddings and overrides
           || (u >= 0x2060 && u <= 0x206F); // word joiner, invisible operators, direction isolates
}

QString TrimEnds(const QString& text, bool (*blank)(QChar)) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

QString TrimText(const QString& text) {
    return TrimEnds(text, &IsBlank);
}

#if !defined(Q_OS_WIN)
namespace {
// Runs the bytes through iconv into out. Where a byte is no character, invalid(in, inLeft) may pass
// over it and give true to go on, or give false: the conversion stops and gives false.
template <typename Invalid>
bool runIconv(iconv_t cd, const char* data, size_t size, QByteArray& out, Invalid invalid) {
    char* in = const_cast<char*>(data);
    size_t inLeft = size;
    char buffer[4096];
    while (inLeft > 0) {
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        const size_t rc = iconv(cd, &in, &inLeft, &dst, &dstLeft);
        out.append(buffer, static_cast<qsizetype>(dst - buffer));
        if (rc != static_cast<size_t>(-1) || errno == E2BIG)
            continue;
        if (!invalid(in, inLeft))
            return false;
    }
    char* dst = buffer;
    size_t dstLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    out.append(buffer, static_cast<qsizetype>(dst - buffer));
    return true;
}

// Converts with iconv; where the input cannot be converted, the replacement is written and
// skip(first byte) bytes of input are passed over. Unknown character sets leave the bytes as
// they are.
template <typename Skip>
QByteArray convertWithIconv(const QByteArray& input, const char* to, const char* from,
                            const char* replacement, Skip skip) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return input;
    QByteArray out;
    out.reserve(input.size() * 2 + 16);
    runIconv(cd, input.constData(), static_cast<size_t>(input.size()), out, [&](char*& in, size_t& inLeft) {
        out.append(replacement);
        const size_t passed = std::min<size_t>(skip(static_cast<unsigned char>(*in)), inLeft);
        in += passed;
        inLeft -= passed;
        return true;
    });
    iconv_close(cd);
    return out;
}
} // namespace
#endif

QByteArray SystemAnsiCharset() {
#if defined(Q_OS_WIN)
    return QByteArrayLiteral("CP") + QByteArray::number(GetACP());
#else
    const QByteArray codeset = nl_langinfo(CODESET);
    if (codeset.isEmpty() || codeset == "ANSI_X3.4-1968" || codeset == "ASCII" || codeset == "US-ASCII")
        return QByteArrayLiteral("UTF-8");
    return codeset;
#endif
}

#if defined(Q_OS_WIN)
namespace {
// The code page a character set name stands for: "CP936", "UTF-8", "GB18030", "GBK",
// "ISO-8859-1", "WINDOWS-1252"; else the ANSI one.
UINT windowsCodePage(const QByteArray& charset) {
    const QByteArray name = charset.toUpper();
    if (name.startsWith("CP") || name.startsWith("WINDOWS-"))
        return name.mid(name.indexOf(name.startsWith("CP") ? 'P' : '-') + 1).toUInt();
    if (name == "UTF-8" || name == "UTF8")
        return CP_UTF8;
    if (name == "GB18030")
        return 54936;
    if (name == "GBK" || name == "GB2312")
        return 936;
    if (name == "BIG5")
        return 950;
    if (name == "SHIFT_JIS")
        return 932;
    if (name.startsWith("ISO-8859-"))
        return 28590 + name.mid(9).toUInt();
    if (name == "LATIN1")
        return 28591;
    return CP_ACP;
}

// Code pages that take WC_NO_BEST_FIT_CHARS: all but UTF-8, GB18030 and a few others.
bool takesNoBestFit(UINT codePage) {
    return codePage != CP_UTF8 && codePage != 54936 && codePage != 50220 && codePage != 50221 &&
           codePage != 50222 && codePage != 50225 && codePage != 50227 && codePage != 50229 &&
           codePage != 52936 && !(codePage >= 57002 && codePage <= 57011) && codePage != 65000 &&
           codePage != 42;
}
} // namespace
#endif

QByteArray EncodeText(const QString& text, const QByteArray& charset) {
#if defined(Q_OS_WIN)
    UINT codePage = windowsCodePage(charset);
    QString source = text;
    if (codePage != CP_UTF8 && codePage != 54936) {
        // A character beyond the first 65,536 fits no ANSI code page: one "?" for it, not one per half.
        for (qsizetype i = 0; i + 1 < source.size(); ++i)
            if (source[i].isHighSurrogate() && source[i + 1].isLowSurrogate())
                source.replace(i, 2, QLatin1Char('?'));
    }
    const auto* wide = reinterpret_cast<const wchar_t*>(source.utf16());
    const int length = static_cast<int>(source.size());
    if (length == 0)
        return {};
    // A character the set cannot hold: "?" in its place, never a look-alike.
    DWORD flags = takesNoBestFit(codePage) ? WC_NO_BEST_FIT_CHARS : 0;
    const char* unknown = flags ? "?" : nullptr;
    int size = WideCharToMultiByte(codePage, flags, wide, length, nullptr, 0, unknown, nullptr);
    if (size == 0 && codePage == 54936) {
        // A system without GB18030 (some Wine versions): GBK, its older part.
        codePage = 936;
        flags = WC_NO_BEST_FIT_CHARS;
        unknown = "?";
        size = WideCharToMultiByte(codePage, flags, wide, length, nullptr, 0, unknown, nullptr);
    }
    QByteArray out(size, Qt::Uninitialized);
    WideCharToMultiByte(codePage, flags, wide, length, out.data(), size, unknown, nullptr);
    return out;
#else
    const QByteArray utf8 = text.toUtf8();
    if (charset.compare("UTF-8", Qt::CaseInsensitive) == 0 ||
        charset.compare("UTF8", Qt::CaseInsensitive) == 0)
        return utf8;
    // A character the set cannot hold: "?" in its place, the whole UTF-8 sequence skipped.
    return convertWithIconv(utf8, charset.constData(), "UTF-8", "?", [](unsigned char lead) -> size_t {
        return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    });
#endif
}

QString DecodeText(const QByteArray& bytes, const QByteArray& charset) {
#if defined(Q_OS_WIN)
    UINT codePage = windowsCodePage(charset);
    const int length = static_cast<int>(bytes.size());
    if (length == 0)
        return {};
    int size = MultiByteToWideChar(codePage, 0, bytes.constData(), length, nullptr, 0);
    if (size == 0 && codePage == 54936) {
        // A system without GB18030 (some Wine versions): GBK, its older part, still reads it.
        codePage = 936;
        size = MultiByteToWideChar(codePage, 0, bytes.constData(), length, nullptr, 0);
    }
    QString out(size, Qt::Uninitialized);
    MultiByteToWideChar(codePage, 0, bytes.constData(), length, reinterpret_cast<wchar_t*>(out.data()), size);
    return out;
#else
    // A byte that is no character there: U+FFFD in its place.
    return QString::fromUtf8(convertWithIconv(bytes, "UTF-8", charset.constData(), "\xEF\xBF\xBD",
                                              [](unsigned char) -> size_t { return 1; }));
#endif
}

#if defined(Q_OS_WIN)
TStrictDecoder::TStrictDecoder(const QByteArray& charset) : m_codePage(windowsCodePage(charset)) {}

TStrictDecoder::~TStrictDecoder() = default;

std::optional<QString> TStrictDecoder::operator()(QByteArrayView bytes) {
    const int length = static_cast<int>(bytes.size());
    if (length == 0)
        return QString();
    int size = MultiByteToWideChar(m_codePage, MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
    if (size == 0 && m_codePage == 54936 && GetLastError() != ERROR_NO_UNICODE_TRANSLATION) {
        // A system without GB18030 (some Wine versions): GBK, its older part, still reads it.
        m_codePage = 936;
        size = MultiByteToWideChar(m_codePage, MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
    }
    if (size == 0)
        return std::nullopt;
    QString out(size, Qt::Uninitialized);
    MultiByteToWideChar(m_codePage, MB_ERR_INVALID_CHARS, bytes.data(), length,
                        reinterpret_cast<wchar_t*>(out.data()), size);
    return out;
}
#else
TStrictDecoder::TStrictDecoder(const QByteArray& charset)
    : m_converter(iconv_open("UTF-8", charset.constData())) {}

TStrictDecoder::~TStrictDecoder() {
    if (m_converter != reinterpret_cast<void*>(-1))
        iconv_close(static_cast<iconv_t>(m_converter));
}

std::optional<QString> TStrictDecoder::operator()(QByteArrayView bytes) {
    if (m_converter == reinterpret_cast<void*>(-1))
        return std::nullopt;
    const auto cd = static_cast<iconv_t>(m_converter);
    iconv(cd, nullptr, nullptr, nullptr, nullptr); // a fresh start for each text
    QByteArray out;
    // A byte that is no character, or a character cut off at the end: no text.
    if (!runIconv(cd, bytes.data(), static_cast<size_t>(bytes.size()), out,
                  [](char*&, size_t&) { return false; }))
        return std::nullopt;
    return QString::fromUtf8(out);
}
#endif
