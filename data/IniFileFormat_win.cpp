#include "IniFileFormat.h"

#include "TextConvert.h"

// As Windows private-profile files are: CRLF, in the Chinese ANSI code page (936), so that the
// Windows programs that share the Data folder read it; UTF-8 when a text does not fit there.
QString IniNewLineEnd() {
    return QStringLiteral("\r\n");
}

bool IniWritesAnsi(const QString& text) {
    return DecodeText(EncodeText(text, QByteArrayLiteral("CP936")), QByteArrayLiteral("CP936")) == text;
}
