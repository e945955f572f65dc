#include "IniFileFormat.h"

#include "TextConvert.h"

#include <QString>

// As Windows private-profile files are: CRLF, in the Chinese ANSI code page (936), so that the
// Windows programs that share the Data folder read it; UTF-8 when a text does not fit there.
QByteArray IniFileBytes(const std::string& utf8Text) {
    QString text = QString::fromUtf8(utf8Text.data(), static_cast<qsizetype>(utf8Text.size()));
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    const QByteArray ansi = EncodeText(text, QByteArrayLiteral("CP936"));
    if (DecodeText(ansi, QByteArrayLiteral("CP936")) == text)
        return ansi;
    return text.toUtf8();
}
