#include "IniFileFormat.h"

// UTF-8 with LF, as Linux programs write text.
QByteArray IniFileBytes(const std::string& utf8Text) {
    return QByteArray(utf8Text.data(), static_cast<qsizetype>(utf8Text.size()));
}
