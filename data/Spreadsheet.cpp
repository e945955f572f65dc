#include "Spreadsheet.h"

#include "FileWriting.h"
#include "Participants.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <memory>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

namespace {

const QString kRelNs = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");

QString damaged(const QString& fileName, const QString& why) {
    return QStringLiteral("文件 %1 已损坏，无法读取（%2）。\n请在 Excel 中打开它，重新保存为 .xlsx，或另存为 "
                          ".csv 再导入。")
        .arg(QDir::toNativeSeparators(fileName), why);
}

// Limits that no real workbook reaches: a part that unpacks to more, or a reference past the
// sheet's edges, is a damaged (or hostile) file, refused before anything is allocated by it.
constexpr qint64 kMaxPartBytes = 500LL * 1024 * 1024;
constexpr qint64 kMaxPackRatio = 200; // unpacked : packed, past a few megabytes
constexpr int kMaxColumns = 16384;    // XFD
constexpr int kMaxRows = 1048576;
// Cells of the table as rows and columns, empty ones included: about 24 bytes each.
constexpr qint64 kMaxTableCells = 8'000'000;

// Opens one part of the package, checked against the limits; nullptr when it is missing and
// not required.
std::unique_ptr<QuaZipFile> openPart(QuaZip& zip, const QString& fileName, const QString& name,
                                     bool required) {
    if (!zip.setCurrentFile(name, QuaZip::csInsensitive)) {
        if (required)
            throw ESpreadsheetError(damaged(fileName, QStringLiteral("缺少 ") + name));
        return nullptr;
    }
    QuaZipFileInfo64 info;
    if (!zip.getCurrentFileInfo(&info))
        throw ESpreadsheetError(damaged(fileName, QStringLiteral("无法解压 ") + name));
    const qint64 unpacked = static_cast<qint64>(info.uncompressedSize);
    const qint64 packed = std::max<qint64>(1, static_cast<qint64>(info.compressedSize));
    if (unpacked > kMaxPartBytes || (unpacked > 4 * 1024 * 1024 && unpacked / packed > kMaxPackRatio))
        throw ESpreadsheetError(damaged(
            fileName,
            QStringLiteral("%1 解压后有 %2 MB，不是正常的表格").arg(name).arg(unpacked / (1024 * 1024))));
    auto part = std::make_unique<QuaZipFile>(&zip);
    if (!part->open(QIODevice::ReadOnly))
        throw ESpreadsheetError(damaged(fileName, QStringLiteral("无法解压 ") + name));
    return part;
}

// Reads the XML of a part as it unpacks, never more than the limit whatever its header says.
class PartReader {
public:
    PartReader(QuaZip& zip, const QString& fileName, const QString& name, bool required)
        : m_fileName(fileName), m_name(name), m_part(openPart(zip, fileName, name, required)) {
        if (m_part)
            m_xml.setDevice(m_part.get());
    }
    bool exists() const { return m_part != nullptr; }
    QXmlStreamReader& xml() { return m_xml; }
    // Call in the reading loop: stops a part that unpacks past the limit.
    bool atEnd() {
        if (!m_part)
            return true;
        if (m_part->pos() > kMaxPartBytes)
            throw ESpreadsheetError(damaged(m_fileName, QStringLiteral("%1 解压后超过 %2 MB，不是正常的表格")
                                                            .arg(m_name)
                                                            .arg(kMaxPartBytes / (1024 * 1024))));
        return m_xml.atEnd();
    }
    void finish() {
        if (!m_part)
            return;
        if (m_xml.hasError())
            throw ESpreadsheetError(damaged(m_fileName, m_xml.errorString()));
        if (m_part->getZipError() != UNZ_OK)
            throw ESpreadsheetError(damaged(m_fileName, QStringLiteral("无法解压 ") + m_name));
    }

private:
    QString m_fileName;
    QString m_name;
    std::unique_ptr<QuaZipFile> m_part;
    QXmlStreamReader m_xml;
};

struct TWorkbook {
    QStringList names;
    QStringList parts; // the sheet's part in the package
    bool date1904 = false;
};

TWorkbook readWorkbook(QuaZip& zip, const QString& fileName) {
    QHash<QString, QString> targets;
    {
        PartReader part(zip, fileName, QStringLiteral("xl/_rels/workbook.xml.rels"), true);
        QXmlStreamReader& rels = part.xml();
        while (!part.atEnd()) {
            rels.readNext();
            if (rels.isStartElement() && rels.name() == u"Relationship")
                targets.insert(rels.attributes().value(QLatin1String("Id")).toString(),
                               rels.attributes().value(QLatin1String("Target")).toString());
        }
        part.finish();
    }
    TWorkbook book;
    PartReader part(zip, fileName, QStringLiteral("xl/workbook.xml"), true);
    QXmlStreamReader& xml = part.xml();
    while (!part.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"workbookPr") {
            const auto v = xml.attributes().value(QLatin1String("date1904"));
            book.date1904 = v == u"1" || v == u"true";
        } else if (xml.name() == u"sheet") {
            QString target = targets.value(xml.attributes().value(kRelNs, QStringLiteral("id")).toString());
            if (target.startsWith(u'/'))
                target = target.mid(1);
            else
                target = QStringLiteral("xl/") + target;
            book.names << xml.attributes().value(QLatin1String("name")).toString();
            book.parts << target;
        }
    }
    part.finish();
    if (book.names.isEmpty())
        throw ESpreadsheetError(damaged(fileName, QStringLiteral("没有工作表")));
    return book;
}

// The text of a string item: plain, or rich text runs joined; phonetic guides left out.
QString readStringItem(QXmlStreamReader& xml) {
    const QString end = xml.name().toString();
    QString text;
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"rPh")
                ++phonetic;
            else if (xml.name() == u"t" && phonetic == 0)
                text += xml.readElementText();
        } else if (xml.isEndElement()) {
            if (xml.name() == u"rPh")
                --phonetic;
            else if (xml.name() == end)
                break;
        }
    }
    return text;
}

QStringList readSharedStrings(QuaZip& zip, const QString& fileName) {
    QStringList strings;
    PartReader part(zip, fileName, QStringLiteral("xl/sharedStrings.xml"), false);
    QXmlStreamReader& xml = part.xml();
    while (!part.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"si")
            strings << readStringItem(xml);
    }
    part.finish();
    return strings;
}

bool isDateFormatCode(QString code) {
    // Quoted text and [..] sections (colours, locales, elapsed time) say nothing about dates.
    static const QRegularExpression noise(QStringLiteral("\"[^\"]*\"|\\[[^\\]]*\\]|\\\\."));
    code.remove(noise);
    return code.contains(u'y', Qt::CaseInsensitive) || code.contains(u'd', Qt::CaseInsensitive);
}

bool isBuiltInDateFormat(int id) {
    return (id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58);
}

// For each cell style: whether its number format shows a date.
std::vector<bool> readDateStyles(QuaZip& zip, const QString& fileName) {
    QHash<int, bool> customDates;
    std::vector<bool> styles;
    PartReader part(zip, fileName, QStringLiteral("xl/styles.xml"), false);
    QXmlStreamReader& xml = part.xml();
    bool inCellXfs = false;
    while (!part.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"numFmt")
                customDates.insert(
                    xml.attributes().value(QLatin1String("numFmtId")).toInt(),
                    isDateFormatCode(xml.attributes().value(QLatin1String("formatCode")).toString()));
            else if (xml.name() == u"cellXfs")
                inCellXfs = true;
            else if (inCellXfs && xml.name() == u"xf") {
                const int id = xml.attributes().value(QLatin1String("numFmtId")).toInt();
                styles.push_back(customDates.contains(id) ? customDates.value(id) : isBuiltInDateFormat(id));
            }
        } else if (xml.isEndElement() && xml.name() == u"cellXfs") {
            inCellXfs = false;
        }
    }
    part.finish();
    return styles;
}

// A stored number as the spreadsheet shows it in its general format: whole numbers without a
// fraction and never in exponent form, so long digit strings such as ID numbers stay whole.
QString numberText(const QString& stored) {
    static const QRegularExpression whole(QStringLiteral("^-?\\d+$"));
    if (whole.match(stored).hasMatch())
        return stored;
    bool ok = false;
    const double value = stored.toDouble(&ok);
    if (!ok)
        return stored;
    if (std::floor(value) == value && std::fabs(value) < 1e21)
        return QString::number(value, 'f', 0);
    return QString::number(value, 'g', 15);
}

QString dateText(const QString& stored, bool date1904) {
    bool ok = false;
    const double serial = stored.toDouble(&ok);
    if (!ok)
        return stored;
    const QDate base = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    return base.addDays(static_cast<qint64>(std::floor(serial))).toString(QStringLiteral("yyyy-MM-dd"));
}

// The column of a reference such as "C7", from 0; -1 without letters, kMaxColumns past XFD.
int columnOf(QStringView reference) {
    int column = 0;
    for (const QChar c : reference) {
        if (c < u'A' || c > u'Z')
            break;
        column = column * 26 + (c.unicode() - u'A' + 1);
        if (column > kMaxColumns)
            return kMaxColumns;
    }
    return column - 1;
}

bool isCompoundFile(const QByteArray& head) {
    return head.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1"));
}

int countOutsideQuotes(QStringView line, QChar separator) {
    int count = 0;
    bool quoted = false;
    for (const QChar c : line) {
        if (c == u'"')
            quoted = !quoted;
        else if (c == separator && !quoted)
            ++count;
    }
    return count;
}

} // namespace

QStringList XlsxSheetNames(const QString& fileName) {
    QuaZip zip(fileName);
    if (!zip.open(QuaZip::mdUnzip))
        throw ESpreadsheetError(damaged(fileName, QStringLiteral("不是完整的 .xlsx 文件")));
    return readWorkbook(zip, fileName).names;
}

TTableRows ReadXlsxSheet(const QString& fileName, int sheet) {
    QuaZip zip(fileName);
    if (!zip.open(QuaZip::mdUnzip))
        throw ESpreadsheetError(damaged(fileName, QStringLiteral("不是完整的 .xlsx 文件")));
    const TWorkbook book = readWorkbook(zip, fileName);
    if (sheet < 0 || sheet >= book.parts.size())
        sheet = 0;
    const QStringList shared = readSharedStrings(zip, fileName);
    const std::vector<bool> dateStyles = readDateStyles(zip, fileName);
    PartReader part(zip, fileName, book.parts[sheet], true);
    QXmlStreamReader& xml = part.xml();
    // Cells as they come, by row and column: nothing is allocated by a reference's value.
    struct Cell {
        int column;
        QString text;
    };
    std::vector<std::pair<int, std::vector<Cell>>> cells; // row number from 0, its cells
    int nextRow = 0;
    int width = 0;
    while (!part.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"row") {
            bool ok = false;
            const qint64 number = xml.attributes().value(QLatin1String("r")).toLongLong(&ok);
            if (ok && (number < 1 || number > kMaxRows))
                throw ESpreadsheetError(
                    damaged(fileName, QStringLiteral("行号 %1 超出了表格的范围").arg(number)));
            // Rows left out of the file are empty rows.
            const int row = ok ? static_cast<int>(number) - 1 : nextRow;
            if (row >= kMaxRows)
                throw ESpreadsheetError(damaged(fileName, QStringLiteral("行数超出了表格的范围")));
            cells.emplace_back(row, std::vector<Cell>());
            nextRow = row + 1;
        } else if (xml.name() == u"c" && !cells.empty()) {
            std::vector<Cell>& row = cells.back().second;
            const QXmlStreamAttributes a = xml.attributes();
            const QString type = a.value(QLatin1String("t")).toString();
            const int style = a.value(QLatin1String("s")).toInt();
            const int next = row.empty() ? 0 : row.back().column + 1;
            int column = a.hasAttribute(QLatin1String("r")) ? columnOf(a.value(QLatin1String("r"))) : next;
            if (column < 0)
                column = next;
            if (column >= kMaxColumns)
                throw ESpreadsheetError(damaged(
                    fileName,
                    QStringLiteral("单元格 %1 超出了表格的范围").arg(a.value(QLatin1String("r")).left(20))));
            QString value;
            bool hasValue = false;
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isEndElement() && xml.name() == u"c")
                    break;
                if (!xml.isStartElement())
                    continue;
                if (xml.name() == u"v") {
                    value = xml.readElementText();
                    hasValue = true;
                } else if (xml.name() == u"is") {
                    value = readStringItem(xml);
                    hasValue = true;
                }
            }
            if (!hasValue)
                continue;
            QString text;
            if (type == u"s") {
                bool ok = false;
                const qint64 index = value.trimmed().toLongLong(&ok);
                if (!ok || index < 0 || index >= shared.size())
                    throw ESpreadsheetError(
                        damaged(fileName, QStringLiteral("共享文字的编号“%1”不存在").arg(value.left(20))));
                text = shared[index];
            } else if (type == u"inlineStr" || type == u"str" || type == u"e") {
                text = value;
            } else if (type == u"b") {
                text = value == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            } else if (style >= 0 && style < static_cast<int>(dateStyles.size()) && dateStyles[style]) {
                text = dateText(value, book.date1904);
            } else {
                text = numberText(value);
            }
            if (!row.empty() && row.back().column == column)
                row.back().text = text;
            else
                row.push_back({column, text});
            width = std::max(width, column + 1);
        }
    }
    part.finish();

    // As rows of columns. A sheet whose used cells lie far apart keeps only its used columns
    // rather than millions of empty cells.
    const int height = cells.empty() ? 0
                                     : std::max_element(
                                           cells.begin(), cells.end(),
                                           [](const auto& a, const auto& b) {
                                               return a.first < b.first;
                                           })->first +
                                           1;
    std::vector<int> place(static_cast<size_t>(width), -1);
    int used = width;
    if (qint64(height) * width > kMaxTableCells) {
        std::vector<bool> filled(static_cast<size_t>(width), false);
        for (const auto& [number, row] : cells)
            for (const Cell& cell : row)
                filled[static_cast<size_t>(cell.column)] = true;
        used = 0;
        for (int c = 0; c < width; ++c)
            if (filled[static_cast<size_t>(c)])
                place[static_cast<size_t>(c)] = used++;
        if (qint64(height) * used > kMaxTableCells)
            throw ESpreadsheetError(QStringLiteral("文件 %1 的表格太大（%2 行 × %3 列），无法读取。\n"
                                                   "请只保留名单所在的列，另存为 .csv 再导入。")
                                        .arg(QDir::toNativeSeparators(fileName))
                                        .arg(height)
                                        .arg(used));
    } else {
        for (int c = 0; c < width; ++c)
            place[static_cast<size_t>(c)] = c;
    }
    TTableRows rows(static_cast<size_t>(height));
    for (auto& [number, row] : cells) {
        QStringList& out = rows[static_cast<size_t>(number)];
        for (Cell& cell : row) {
            const int c = place[static_cast<size_t>(cell.column)];
            while (out.size() < c)
                out.append(QString());
            if (out.size() == c)
                out.append(std::move(cell.text));
            else
                out[c] = std::move(cell.text);
        }
    }
    return rows;
}

namespace {

// Where the line that starts at `from` ends, and where the next one starts: a line ends at LF,
// CR LF or a lone CR, as an editor numbers them. These bytes are never part of a character in
// UTF-8 or GB18030.
std::pair<qsizetype, qsizetype> lineAt(QByteArrayView bytes, qsizetype from) {
    const auto end =
        std::find_if(bytes.begin() + from, bytes.end(), [](char c) { return c == '\n' || c == '\r'; });
    const qsizetype at = end - bytes.begin();
    if (at == bytes.size())
        return {at, at};
    return {at, at + (bytes[at] == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n' ? 2 : 1)};
}

enum class TFileCharset { Utf8, Gb18030 };

// UTF-8 or GB18030 (what Excel writes on a Chinese Windows), whichever reads more of the lines. A
// line that reads as UTF-8 counts for UTF-8 alone: GB18030 takes almost any pair of bytes, so
// UTF-8 names often pass as garbled GB18030, while GB18030 names seldom pass as UTF-8. Lines of
// ASCII read alike in both and do not count; a tie reads GB18030.
TFileCharset chooseCharset(QByteArrayView bytes) {
    TStrictDecoder gb18030(QByteArrayLiteral("GB18030"));
    qint64 utf8Lines = 0;
    qint64 gb18030Lines = 0;
    for (qsizetype from = 0; from < bytes.size();) {
        const auto [end, next] = lineAt(bytes, from);
        const QByteArrayView line = bytes.sliced(from, end - from);
        if (line.isValidUtf8())
            utf8Lines += std::any_of(line.begin(), line.end(), [](char c) { return (c & 0x80) != 0; });
        else
            gb18030Lines += gb18030(line).has_value();
        from = next;
    }
    return utf8Lines > gb18030Lines ? TFileCharset::Utf8 : TFileCharset::Gb18030;
}

// The lines that read in the character set, with their line breaks; a line that does not is left
// out, never kept garbled, and named in leftOut.
QString decodeLines(QByteArrayView bytes, TFileCharset charset, TRowsLeftOut* leftOut) {
    if (charset == TFileCharset::Utf8 && bytes.isValidUtf8())
        return QString::fromUtf8(bytes);
    TStrictDecoder gb18030(QByteArrayLiteral("GB18030"));
    QString text;
    text.reserve(bytes.size());
    qint64 number = 0;
    for (qsizetype from = 0; from < bytes.size();) {
        const auto [end, next] = lineAt(bytes, from);
        const QByteArrayView line = bytes.sliced(from, end - from);
        ++number;
        std::optional<QString> read;
        if (charset == TFileCharset::Gb18030)
            read = gb18030(line);
        else if (line.isValidUtf8())
            read = QString::fromUtf8(line);
        if (read) {
            text += *read;
            text += QLatin1StringView(bytes.sliced(end, next - end));
        } else if (leftOut && leftOut->undecodable++ < 10) {
            leftOut->undecodableLines << number;
        }
        from = next;
    }
    return text;
}

} // namespace

QString DecodeTableText(const QByteArray& bytes, TRowsLeftOut* leftOut) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return decodeLines(QByteArrayView(bytes).sliced(3), TFileCharset::Utf8, leftOut);
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringDecoder::Utf16LE)(bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringDecoder::Utf16BE)(bytes.mid(2));
    if (QUtf8StringView(bytes).isValidUtf8() && !bytes.contains('\0'))
        return QString::fromUtf8(bytes);
    // UTF-16 without a BOM: zero bytes in every other place (ASCII and line ends are).
    const qsizetype sample = std::min<qsizetype>(bytes.size() & ~qsizetype(1), 4096);
    qsizetype evenZeros = 0;
    qsizetype oddZeros = 0;
    for (qsizetype i = 0; i < sample; ++i)
        (i % 2 ? oddZeros : evenZeros) += bytes[i] == '\0';
    if (sample >= 4 && oddZeros > sample / 8 && evenZeros == 0)
        return QStringDecoder(QStringDecoder::Utf16LE)(bytes);
    if (sample >= 4 && evenZeros > sample / 8 && oddZeros == 0)
        return QStringDecoder(QStringDecoder::Utf16BE)(bytes);
    if (bytes.contains('\0'))
        throw ESpreadsheetError(QStringLiteral("无法识别这个文件的文字编码（它含有不是文字的字节）。\n"
                                               "请在 Excel 或记事本中把它另存为 UTF-8 或 .xlsx，再导入。"));
    return decodeLines(bytes, chooseCharset(bytes), leftOut);
}

QChar DetectSeparator(const QString& text) {
    QList<QStringView> lines;
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (!line.trimmed().isEmpty())
            lines << line;
        if (lines.size() == 20)
            break;
    }
    QChar best = u',';
    int bestLines = 0;
    int bestTotal = 0;
    for (const QChar candidate : {QChar(u','), QChar(u'\t'), QChar(u';')}) {
        int linesWith = 0;
        int total = 0;
        for (QStringView line : lines) {
            const int n = countOutsideQuotes(line, candidate);
            linesWith += n > 0;
            total += n;
        }
        if (linesWith > bestLines || (linesWith == bestLines && total > bestTotal)) {
            best = candidate;
            bestLines = linesWith;
            bestTotal = total;
        }
    }
    return best;
}

TTableRows ParseDelimited(const QString& text, QChar separator) {
    TTableRows rows;
    QStringList row;
    QString field;
    bool quoted = false;
    bool rowStarted = false;
    const qsizetype n = text.size();
    const auto endRow = [&] {
        row.append(field);
        field.clear();
        rows.push_back(std::move(row));
        row = QStringList();
        rowStarted = false;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < n && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        if (c == u'"' && field.isEmpty()) {
            quoted = true;
            rowStarted = true;
        } else if (c == separator) {
            row.append(field);
            field.clear();
            rowStarted = true;
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            endRow();
        } else {
            field += c;
            rowStarted = true;
        }
    }
    if (rowStarted || !field.isEmpty() || !row.isEmpty())
        endRow();
    return rows;
}

TTableRows ReadDelimitedFile(const QString& fileName, TRowsLeftOut* leftOut) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw ESpreadsheetError(QStringLiteral("无法打开文件 %1：%2")
                                    .arg(QDir::toNativeSeparators(fileName), file.errorString()));
    const QString text = DecodeTableText(file.readAll(), leftOut);
    return ParseDelimited(text, DetectSeparator(text));
}

TTableRows ReadTableFile(const QString& fileName, int sheet, TRowsLeftOut* leftOut) {
    // A pipe or a device would keep the reading waiting for ever, a folder has nothing to read.
    if (!QFileInfo(fileName).isFile())
        throw ESpreadsheetError(
            QStringLiteral("%1 不是普通的文件（可能是文件夹、管道或设备），不能从它导入名单。")
                .arg(QDir::toNativeSeparators(fileName)));
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw ESpreadsheetError(QStringLiteral("无法打开文件 %1：%2")
                                    .arg(QDir::toNativeSeparators(fileName), file.errorString()));
    const QByteArray head = file.read(8);
    file.close();
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (head.isEmpty())
        throw ESpreadsheetError(
            QStringLiteral("文件 %1 是空的，里面没有名单。").arg(QDir::toNativeSeparators(fileName)));
    if (suffix == u"xls")
        throw ESpreadsheetError(QStringLiteral("%1 是旧版 Excel（.xls）文件，本程序不能直接读取。\n"
                                               "请在 Excel 中把它另存为 .xlsx 或 .csv，再导入。")
                                    .arg(QFileInfo(fileName).fileName()));
    if (suffix == u"xlsx") {
        if (isCompoundFile(head))
            throw ESpreadsheetError(
                QStringLiteral("%1 设置了打开密码（或者不是 .xlsx 文件），本程序不能读取。\n"
                               "请在 Excel 中去掉密码后另存为 .xlsx 或 .csv，再导入。")
                    .arg(QFileInfo(fileName).fileName()));
        return ReadXlsxSheet(fileName, sheet);
    }
    return ReadDelimitedFile(fileName, leftOut);
}

int ColumnCount(const TTableRows& rows) {
    qsizetype columns = 0;
    for (const QStringList& row : rows)
        columns = std::max(columns, row.size());
    return static_cast<int>(columns);
}

QStringList NamesFromRows(const TTableRows& rows, const QList<int>& columns, bool firstRowIsHeader,
                          TRowsLeftOut* leftOut) {
    TRowsLeftOut ignored;
    TRowsLeftOut& out = leftOut ? *leftOut : ignored;
    QStringList names;
    names.reserve(static_cast<qsizetype>(rows.size()));
    if (firstRowIsHeader && !rows.empty())
        ++out.header;
    for (size_t r = firstRowIsHeader ? 1 : 0; r < rows.size(); ++r) {
        const QStringList& row = rows[r];
        QString name;
        bool otherColumn = false;
        for (const int c : columns) {
            if (c < 0 || c >= row.size())
                continue;
            const QString part = TrimText(row[c]);
            if (part.isEmpty())
                continue;
            if (!name.isEmpty())
                name += u' ';
            name += part;
        }
        if (name.isEmpty()) {
            // A stray separator (a tab before the name) moves a name out of its column; pasted,
            // the same line would still be that name.
            int filled = 0;
            for (const QString& cell : row) {
                QString text = TrimText(cell);
                if (text.isEmpty())
                    continue;
                if (++filled > 1)
                    break;
                name = std::move(text);
            }
            if (filled == 0) {
                ++out.empty;
                continue;
            }
            if (filled > 1) {
                ++out.scattered;
                continue;
            }
            otherColumn = true;
        }
        if (name.size() > kMaxNameLength && leftOut) {
            if (out.tooLong++ < 20)
                out.tooLongLines << LongNameLine(static_cast<qint64>(r) + 1, name);
            continue;
        }
        out.fromOtherColumn += otherColumn;
        names << name;
    }
    return names;
}

QString XlsxWriterProgram() {
    // Beside the program; from a test, in the build folder above it. findExecutable adds ".exe"
    // where the platform wants it.
    const QString name = QStringLiteral("luckydraw-xlsx");
    const QString program = QCoreApplication::applicationDirPath();
    const QString found = QStandardPaths::findExecutable(name, {program, program + QStringLiteral("/..")});
    if (!found.isEmpty())
        return QFileInfo(found).canonicalFilePath();
    return program + u'/' + name;
}

void WriteXlsx(const QString& fileName, const std::vector<TSheetData>& sheets) {
    QTemporaryDir work;
    if (!work.isValid())
        throw ESpreadsheetError(QStringLiteral("无法建立临时文件夹：%1").arg(work.errorString()));
    const QString temporary = work.filePath(QStringLiteral("export.xlsx"));
    QByteArray data;
    {
        QDataStream out(&data, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        out << static_cast<qint32>(sheets.size());
        for (const TSheetData& sheet : sheets) {
            out << sheet.name << sheet.header << sheet.countColumns << static_cast<qint64>(sheet.rows.size());
            for (const QStringList& row : sheet.rows)
                out << row;
        }
    }
    QProcess writer;
    writer.start(XlsxWriterProgram(), {temporary, work.path()});
    if (!writer.waitForStarted(10000))
        throw ESpreadsheetError(QStringLiteral("无法写入 Excel 文件：找不到 %1。").arg(XlsxWriterProgram()));
    writer.write(data);
    writer.closeWriteChannel();
    if (!writer.waitForFinished(600000) || writer.exitStatus() != QProcess::NormalExit ||
        writer.exitCode() != 0)
        throw ESpreadsheetError(QStringLiteral("无法写入 Excel 文件：%1")
                                    .arg(QString::fromUtf8(writer.readAllStandardError()).trimmed()));
    QFile made(temporary);
    if (!made.open(QIODevice::ReadOnly))
        throw ESpreadsheetError(QStringLiteral("无法写入 Excel 文件：%1").arg(made.errorString()));
    // Moved over the target only when complete: a failure leaves an existing file as it was.
    QString error;
    if (!WriteWholeFile(fileName, made.readAll(), &error))
        throw ESpreadsheetError(QStringLiteral("导出失败，文件 %1 没有写成，原有的文件保持不变：%2")
                                    .arg(QDir::toNativeSeparators(fileName), error));
}

namespace {
QString headerWord(const QString& cell) {
    QString word = TrimText(cell).toLower();
    word.remove(u' ').remove(u'_').remove(u'：').remove(u':');
    return word;
}

bool isNumber(const QString& cell) {
    bool ok = false;
    cell.trimmed().toDouble(&ok);
    return ok;
}
} // namespace

THeaderGuess GuessHeader(const TTableRows& rows) {
    static const QStringList nameWords = {
        QStringLiteral("姓名"),     QStringLiteral("名字"),       QStringLiteral("名称"),
        QStringLiteral("名单"),     QStringLiteral("员工姓名"),   QStringLiteral("中文名"),
        QStringLiteral("参选人"),   QStringLiteral("参与人"),     QStringLiteral("抽奖人"),
        QStringLiteral("嘉宾"),     QStringLiteral("name"),       QStringLiteral("fullname"),
        QStringLiteral("username"), QStringLiteral("displayname")};
    static const QStringList otherWords = {
        QStringLiteral("工号"),  QStringLiteral("编号"),  QStringLiteral("序号"),
        QStringLiteral("部门"),  QStringLiteral("手机"),  QStringLiteral("手机号"),
        QStringLiteral("电话"),  QStringLiteral("号码"),  QStringLiteral("职位"),
        QStringLiteral("公司"),  QStringLiteral("单位"),  QStringLiteral("id"),
        QStringLiteral("no"),    QStringLiteral("no."),   QStringLiteral("department"),
        QStringLiteral("phone"), QStringLiteral("email"), QStringLiteral("邮箱"),
        QStringLiteral("性别")};
    THeaderGuess guess;
    if (rows.empty())
        return guess;
    const QStringList& first = rows.front();
    for (int c = 0; c < first.size(); ++c) {
        const QString word = headerWord(first[c]);
        if (nameWords.contains(word)) {
            guess.firstRowIsHeader = true;
            if (guess.nameColumn < 0)
                guess.nameColumn = c;
        } else if (otherWords.contains(word)) {
            guess.firstRowIsHeader = true;
        }
    }
    if (guess.firstRowIsHeader || rows.size() < 2)
        return guess;
    // Text above a column of numbers, as "工号" above 1001, 1002, ...
    const size_t below = std::min<size_t>(rows.size(), 21);
    for (int c = 0; c < first.size(); ++c) {
        if (TrimText(first[c]).isEmpty() || isNumber(first[c]))
            continue;
        bool numbers = true;
        for (size_t r = 1; r < below && numbers; ++r)
            numbers = c < rows[r].size() && isNumber(rows[r][c]);
        if (numbers) {
            guess.firstRowIsHeader = true;
            break;
        }
    }
    return guess;
}
