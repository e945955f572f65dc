#include "IniFileFormat.h"

#include "TextConvert.h"

// As Windows private-profile files are: CRLF, in the Chinese ANSI code page (936), so that the
// Windows programs that share the Data folder read it; UTF-8 when a text does not fit there.
QString IniNewLineEnd() {
    return QStringLiteral("\r\n");
}

bool IniWritesAnsi(const QString& text) {
    return IniEncodeAnsi(text).has_value();
}

// The system's own code page 936 is what Windows programs read the file with.
QString IniDecodeAnsi(QByteArrayView bytes) {
    return DecodeText(bytes.toByteArray(), QByteArrayLiteral("CP936"));
}

std::optional<QByteArray> IniEncodeAnsi(const QString& text) {
    // A character 936 cannot hold becomes "?", never a look-alike; such a text is refused.
    QByteArray bytes = EncodeText(text, QByteArrayLiteral("CP936"));
    if (IniDecodeAnsi(bytes) != text)
        return std::nullopt;
    return bytes;
}
