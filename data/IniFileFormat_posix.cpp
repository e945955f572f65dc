#include "IniFileFormat.h"

// UTF-8 with LF, as Linux programs write text.
QString IniNewLineEnd() {
    return QStringLiteral("\n");
}

bool IniWritesAnsi(const QString&) {
    return false;
}
