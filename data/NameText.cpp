// The rules for a name's text, declared in Participants.h: here, apart from the database, so that
// the readers of files (and their fuzz targets) link without it.
#include "Participants.h"

#include <algorithm>

QString StripNul(const QString& text) {
    if (!text.contains(QChar(0)))
        return text;
    QString clean = text;
    clean.remove(QChar(0));
    return clean;
}

namespace {
bool isLineBreak(QChar c) {
    switch (c.unicode()) {
    case u'\n':
    case u'\r':
    case 0x0B:
    case 0x0C:
    case 0x85:
    case 0x2029:
    case 0xFDD0:
    case 0xFDD1:
        return true;
    default:
        return false;
    }
}
} // namespace

QString NameOnOneLine(const QString& text) {
    if (std::none_of(text.begin(), text.end(), isLineBreak))
        return TrimText(text);
    QString line;
    line.reserve(text.size());
    bool inBreak = false;
    for (const QChar c : text) {
        if (isLineBreak(c)) {
            if (!inBreak)
                line += u' ';
            inBreak = true;
        } else {
            line += c;
            inBreak = false;
        }
    }
    return TrimText(line);
}

QString LongNameLine(qint64 line, const QString& name, qint64 length) {
    return QStringLiteral("第 %1 行（%2…，共 %3 个字）")
        .arg(line)
        .arg(name.left(12))
        .arg(length < 0 ? name.size() : length);
}
