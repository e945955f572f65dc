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
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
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

[[noreturn]] void tooMuch(const QString& fileName) {
    throw ESpreadsheetError(QStringLiteral("文件 %1 的内容太多，超出了一份名单的正常大小，没有读入。\n"
                                           "请只保留名单所在的列（如工号、姓名），另存为 .csv 再导入；"
                                           "名单特别长时，请分成几个文件分别导入。")
                                .arg(QDir::toNativeSeparators(fileName)));
}

// What a table being read takes, counted against kMostTableBytes.
class TTableBudget {
public:
    explicit TTableBudget(QString fileName) : m_fileName(std::move(fileName)) {}
    void spend(qint64 bytes) {
        m_spent += bytes;
        if (m_spent > kMostTableBytes)
            tooMuch(m_fileName);
    }
    void row() { spend(kRowBytes); }
    // A cell and its text, when it has one of its own.
    void cell(qsizetype ownChars) {
        spend(kCellBytes + (ownChars > 0 ? kTextBytes + kCharBytes * ownChars : 0));
    }

private:
    QString m_fileName;
    qint64 m_spent = 0;
};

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

// The unpacked bytes of a part as a device for the XML reader, which ends at the first trouble:
// QuaZipFile reports no end after its data failed to unpack (a damaged or cut-short packed
// stream), and the reader would ask it for more for ever. Unbuffered and sequential: at its end
// exactly when the part gave all it has, could give no more, or passed the limit; why is kept for
// the message, which the reading loop gives (nothing may be thrown through the XML reader).
class TPartDevice : public QIODevice {
public:
    enum class Trouble { None, Unpack, CutShort, TooLarge };
    explicit TPartDevice(QuaZipFile& part) : m_part(part) {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }
    bool atEnd() const override { return m_ended; }
    qint64 bytesAvailable() const override { return 0; }
    Trouble trouble() const { return m_trouble; }
    qint64 unpacked() const { return m_unpacked; }

protected:
    qint64 readData(char* data, qint64 most) override {
        if (m_ended)
            return -1;
        const qint64 read = m_part.read(data, most);
        if (read < 0 || m_part.getZipError() != UNZ_OK)
            return end(Trouble::Unpack);
        if (read == 0)
            // No more, and the part's header says there is: its packed data ends early.
            return end(m_part.atEnd() ? Trouble::None : Trouble::CutShort);
        m_unpacked += read;
        if (m_unpacked > kMaxPartBytes)
            return end(Trouble::TooLarge);
        return read;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    qint64 end(Trouble trouble) {
        m_ended = true;
        m_trouble = trouble;
        return trouble == Trouble::None ? 0 : -1;
    }

    QuaZipFile& m_part;
    bool m_ended = false;
    Trouble m_trouble = Trouble::None;
    qint64 m_unpacked = 0;
};

// Reads the XML of a part as it unpacks, never more than the limit whatever its header says, and
// stops at the first error of the zip or of the XML: the file is damaged.
class PartReader {
public:
    // Progress, when given, can stop the read at every step; counted, it goes from base by the
    // bytes unpacked (a part not counted in its total leaves it where it is).
    PartReader(QuaZip& zip, const QString& fileName, const QString& name, bool required,
               TReadProgress* progress = nullptr, qint64 base = 0, bool counted = true)
        : m_fileName(fileName), m_name(name), m_part(openPart(zip, fileName, name, required)),
          m_progress(progress), m_base(base), m_counted(counted) {
        if (m_part) {
            m_device = std::make_unique<TPartDevice>(*m_part);
            m_xml.setDevice(m_device.get());
        }
    }
    bool exists() const { return m_part != nullptr; }
    QXmlStreamReader& xml() { return m_xml; }
    // Call in every reading loop: stops a part that is damaged or unpacks past the limit, or a
    // read that was cancelled.
    bool atEnd() {
        if (!m_part)
            return true;
        if (m_progress && ++m_steps % 1024 == 0)
            m_progress->Advance(m_counted ? m_base + m_device->unpacked() : m_progress->Done());
        checkTrouble();
        if (m_xml.hasError())
            throw ESpreadsheetError(damaged(m_fileName, QStringLiteral("%1 第 %2 行：%3")
                                                            .arg(m_name)
                                                            .arg(m_xml.lineNumber())
                                                            .arg(m_xml.errorString())));
        return m_xml.atEnd();
    }
    // After the reading loop: the part must unpack to its end, and to what its checksum says.
    void finish() {
        if (!m_part)
            return;
        atEnd();
        char rest[16384];
        while (!m_device->atEnd()) {
            m_device->read(rest, sizeof rest);
            if (m_progress)
                m_progress->Check();
        }
        checkTrouble();
        m_part->close();
        if (m_part->getZipError() != UNZ_OK)
            throw ESpreadsheetError(
                damaged(m_fileName, QStringLiteral("%1 的内容与它的校验码不符").arg(m_name)));
    }

private:
    void checkTrouble() const {
        switch (m_device->trouble()) {
        case TPartDevice::Trouble::None:
            return;
        case TPartDevice::Trouble::Unpack:
            throw ESpreadsheetError(
                damaged(m_fileName, QStringLiteral("%1 的压缩数据有错或不完整，无法解压").arg(m_name)));
        case TPartDevice::Trouble::CutShort:
            throw ESpreadsheetError(damaged(
                m_fileName, QStringLiteral("%1 的压缩数据不完整，文件可能没有下载或复制完").arg(m_name)));
        case TPartDevice::Trouble::TooLarge:
            throw ESpreadsheetError(damaged(m_fileName, QStringLiteral("%1 解压后超过 %2 MB，不是正常的表格")
                                                            .arg(m_name)
                                                            .arg(kMaxPartBytes / (1024 * 1024))));
        }
    }

    QString m_fileName;
    QString m_name;
    std::unique_ptr<QuaZipFile> m_part;
    std::unique_ptr<TPartDevice> m_device;
    QXmlStreamReader m_xml;
    TReadProgress* m_progress;
    qint64 m_base;
    bool m_counted;
    quint32 m_steps = 0;
};

// The unpacked size of a part, 0 when it is missing.
qint64 partSize(QuaZip& zip, const QString& name) {
    QuaZipFileInfo64 info;
    if (!zip.setCurrentFile(name, QuaZip::csInsensitive) || !zip.getCurrentFileInfo(&info))
        return 0;
    return static_cast<qint64>(info.uncompressedSize);
}

// A text as far as it is kept, and its length in the file.
struct TCellText {
    QString text;
    qint64 length = 0;
    void add(QStringView more) {
        if (text.size() < kLongestCellKept)
            text += more.left(kLongestCellKept - text.size());
        length += more.size();
    }
};

struct TWorkbook {
    QStringList names;
    QStringList parts; // the sheet's part in the package
    bool date1904 = false;
};

TWorkbook readWorkbook(QuaZip& zip, const QString& fileName, TReadProgress* progress) {
    QHash<QString, QString> targets;
    {
        PartReader part(zip, fileName, QStringLiteral("xl/_rels/workbook.xml.rels"), true, progress, 0,
                        false);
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
    PartReader part(zip, fileName, QStringLiteral("xl/workbook.xml"), true, progress, 0, false);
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
TCellText readStringItem(PartReader& part) {
    QXmlStreamReader& xml = part.xml();
    const QString end = xml.name().toString();
    TCellText text;
    int phonetic = 0;
    while (!part.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"rPh")
                ++phonetic;
            else if (xml.name() == u"t" && phonetic == 0)
                text.add(xml.readElementText());
        } else if (xml.isEndElement()) {
            if (xml.name() == u"rPh")
                --phonetic;
            else if (xml.name() == end)
                break;
        }
    }
    return text;
}

// The shared strings, each kept as a cell is; their lengths when cut, by index. Each counts
// against the table's budget, so millions of them are refused before memory runs out.
struct TSharedStrings {
    QStringList strings;
    QHash<qint64, qint64> cutLengths;
};

TSharedStrings readSharedStrings(QuaZip& zip, const QString& fileName, TTableBudget& budget,
                                 TReadProgress* progress) {
    TSharedStrings shared;
    PartReader part(zip, fileName, QStringLiteral("xl/sharedStrings.xml"), false, progress);
    QXmlStreamReader& xml = part.xml();
    while (!part.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"si") {
            TCellText item = readStringItem(part);
            budget.cell(item.text.size());
            if (item.length > item.text.size())
                shared.cutLengths.insert(shared.strings.size(), item.length);
            shared.strings << std::move(item.text);
        }
    }
    part.finish();
    return shared;
}

// No regular expressions here: files are read on a thread of their own, and in the MinGW build
// the expressions' per-thread data crashed that thread as it ended.
bool isDateFormatCode(QStringView code) {
    // Quoted text and [..] sections (colours, locales, elapsed time) say nothing about dates.
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u'"' || c == u'[') {
            const qsizetype end = code.indexOf(c == u'"' ? u'"' : u']', i + 1);
            if (end >= 0) // an unclosed one is a character like any other
                i = end;
        } else if (c == u'\\') {
            ++i; // an escaped character is shown as it is
        } else if (c == u'y' || c == u'Y' || c == u'd' || c == u'D') {
            return true;
        }
    }
    return false;
}

bool isBuiltInDateFormat(int id) {
    return (id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58);
}

// For each cell style: whether its number format shows a date.
std::vector<bool> readDateStyles(QuaZip& zip, const QString& fileName, TReadProgress* progress) {
    QHash<int, bool> customDates;
    std::vector<bool> styles;
    PartReader part(zip, fileName, QStringLiteral("xl/styles.xml"), false, progress, 0, false);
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
    const QStringView digits = QStringView(stored).sliced(stored.startsWith(u'-') ? 1 : 0);
    if (!digits.isEmpty() &&
        std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return stored;
    bool ok = false;
    const double value = stored.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return stored;
    if (std::floor(value) == value && std::fabs(value) < 1e21)
        return QString::number(value, 'f', 0);
    return QString::number(value, 'g', 15);
}

// The last day a spreadsheet shows as a date: 9999-12-31.
constexpr double kLastDateSerial = 2958465;

QString dateText(const QString& stored, bool date1904) {
    bool ok = false;
    const double serial = stored.toDouble(&ok);
    if (!ok)
        return stored;
    // No day at all (NaN, infinite, 1e300, before the first day): shown as the number it is, as
    // the spreadsheet shows such a cell (#####) being no better; never cast out of range.
    if (!(serial >= 0 && serial <= kLastDateSerial))
        return numberText(stored);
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

QStringList XlsxSheetNames(const QString& fileName, TReadProgress* progress) {
    QuaZip zip(fileName);
    if (!zip.open(QuaZip::mdUnzip))
        throw ESpreadsheetError(damaged(fileName, QStringLiteral("不是完整的 .xlsx 文件")));
    return readWorkbook(zip, fileName, progress).names;
}

TTableRows ReadXlsxSheet(const QString& fileName, int sheet, TReadProgress* progress) {
    QuaZip zip(fileName);
    if (!zip.open(QuaZip::mdUnzip))
        throw ESpreadsheetError(damaged(fileName, QStringLiteral("不是完整的 .xlsx 文件")));
    const TWorkbook book = readWorkbook(zip, fileName, progress);
    if (sheet < 0 || sheet >= book.parts.size())
        sheet = 0;
    const qint64 sharedSize = partSize(zip, QStringLiteral("xl/sharedStrings.xml"));
    if (progress)
        progress->SetTotal(sharedSize + partSize(zip, book.parts[sheet]));
    TTableBudget budget(fileName);
    const TSharedStrings shared = readSharedStrings(zip, fileName, budget, progress);
    const std::vector<bool> dateStyles = readDateStyles(zip, fileName, progress);
    PartReader part(zip, fileName, book.parts[sheet], true, progress, sharedSize);
    QXmlStreamReader& xml = part.xml();
    // Cells as they come, by row and column: nothing is allocated by a reference's value.
    struct Cell {
        int column;
        bool own; // a text of its own, not a shared string
        QString text;
    };
    std::map<std::pair<int, int>, qint64> cutLengths; // of cells cut, by row number and column
    struct Row {
        int number; // from 0
        std::vector<Cell> cells;
        bool sorted = true; // by column
    };
    std::vector<Row> cells; // a row only once it has a cell
    // Where each row number's cells are, once a row comes after a later one (a file that repeats
    // r="1"): a number met again adds to its row and costs nothing for being repeated.
    std::vector<int> rowAt;
    int currentRow = -1;
    int lastColumn = -1; // of the row element in hand
    int nextRow = 0;
    int height = 0;
    int width = 0;
    const auto rowOf = [&](int number) -> Row& {
        if (!cells.empty() && cells.back().number == number)
            return cells.back();
        if (!cells.empty() && number < cells.back().number && rowAt.empty()) {
            rowAt.assign(static_cast<size_t>(kMaxRows), -1);
            for (size_t i = 0; i < cells.size(); ++i)
                rowAt[static_cast<size_t>(cells[i].number)] = static_cast<int>(i);
        }
        if (!rowAt.empty()) {
            int& at = rowAt[static_cast<size_t>(number)];
            if (at >= 0)
                return cells[static_cast<size_t>(at)];
            at = static_cast<int>(cells.size());
        }
        budget.row();
        cells.push_back(Row{number, {}, true});
        return cells.back();
    };
    // A later cell of the same place takes the place of the earlier one.
    const auto put = [&](Row& row, Cell cell, qint64 length) {
        if (length > cell.text.size())
            cutLengths[{row.number, cell.column}] = length;
        else if (!cutLengths.empty())
            cutLengths.erase({row.number, cell.column});
        std::vector<Cell>& in = row.cells;
        Cell* same = nullptr;
        if (!in.empty() && in.back().column == cell.column) {
            same = &in.back();
        } else if (!in.empty() && cell.column < in.back().column && row.sorted) {
            const auto at = std::lower_bound(in.begin(), in.end(), cell.column,
                                             [](const Cell& c, int column) { return c.column < column; });
            if (at->column == cell.column)
                same = &*at;
            else
                row.sorted = false;
        }
        if (same) {
            budget.spend(kCharBytes *
                         ((cell.own ? cell.text.size() : 0) - (same->own ? same->text.size() : 0)));
            *same = std::move(cell);
            return;
        }
        budget.cell(cell.own ? cell.text.size() : 0);
        in.push_back(std::move(cell));
    };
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
            currentRow = row;
            lastColumn = -1;
            nextRow = row + 1;
            height = std::max(height, row + 1);
        } else if (xml.name() == u"c" && currentRow >= 0) {
            const QXmlStreamAttributes a = xml.attributes();
            const QString type = a.value(QLatin1String("t")).toString();
            const int style = a.value(QLatin1String("s")).toInt();
            const int next = lastColumn + 1;
            int column = a.hasAttribute(QLatin1String("r")) ? columnOf(a.value(QLatin1String("r"))) : next;
            if (column < 0)
                column = next;
            if (column >= kMaxColumns)
                throw ESpreadsheetError(damaged(
                    fileName,
                    QStringLiteral("单元格 %1 超出了表格的范围").arg(a.value(QLatin1String("r")).left(20))));
            TCellText value;
            bool hasValue = false;
            while (!part.atEnd()) {
                xml.readNext();
                if (xml.isEndElement() && xml.name() == u"c")
                    break;
                if (!xml.isStartElement())
                    continue;
                if (xml.name() == u"v") {
                    value = TCellText();
                    value.add(xml.readElementText());
                    hasValue = true;
                } else if (xml.name() == u"is") {
                    value = readStringItem(part);
                    hasValue = true;
                }
            }
            if (!hasValue)
                continue;
            Cell cell{column, true, QString()};
            qint64 length = value.length;
            if (type == u"s") {
                bool ok = false;
                const qint64 index = value.text.trimmed().toLongLong(&ok);
                if (!ok || index < 0 || index >= shared.strings.size())
                    throw ESpreadsheetError(damaged(
                        fileName, QStringLiteral("共享文字的编号“%1”不存在").arg(value.text.left(20))));
                cell.text = shared.strings[index]; // shared, not copied
                length = shared.cutLengths.value(index, cell.text.size());
                cell.own = false;
            } else if (type == u"inlineStr" || type == u"str" || type == u"e") {
                cell.text = std::move(value.text);
            } else if (type == u"b") {
                cell.text = value.text == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            } else if (style >= 0 && style < static_cast<int>(dateStyles.size()) && dateStyles[style]) {
                cell.text = dateText(value.text, book.date1904);
            } else {
                cell.text = numberText(value.text);
            }
            if (type != u"s" && type != u"inlineStr" && type != u"str" && type != u"e")
                length = cell.text.size();
            put(rowOf(currentRow), std::move(cell), length);
            lastColumn = column;
            width = std::max(width, column + 1);
        }
    }
    part.finish();
    rowAt = std::vector<int>();

    // As rows of columns. A sheet whose used cells lie far apart keeps only its used columns
    // rather than millions of empty cells.
    std::vector<int> place(static_cast<size_t>(width), -1);
    int used = width;
    if (qint64(height) * width > kMaxTableCells) {
        std::vector<bool> filled(static_cast<size_t>(width), false);
        for (const Row& row : cells)
            for (const Cell& cell : row.cells)
                filled[static_cast<size_t>(cell.column)] = true;
        used = 0;
        for (int c = 0; c < width; ++c)
            if (filled[static_cast<size_t>(c)])
                place[static_cast<size_t>(c)] = used++;
        if (qint64(height) * std::min(used, kMostColumnsKept) > kMaxTableCells)
            throw ESpreadsheetError(QStringLiteral("文件 %1 的表格太大（%2 行 × %3 列），无法读取。\n"
                                                   "请只保留名单所在的列，另存为 .csv 再导入。")
                                        .arg(QDir::toNativeSeparators(fileName))
                                        .arg(height)
                                        .arg(used));
    } else {
        for (int c = 0; c < width; ++c)
            place[static_cast<size_t>(c)] = c;
    }
    budget.spend(qint64(height) * kRowBytes);
    TTableRows rows(static_cast<size_t>(height));
    rows.columns = used; // a row keeps its first kMostColumnsKept of them
    for (Row& row : cells) {
        std::vector<Cell>& in = row.cells;
        if (!row.sorted) { // the last of a column's cells counts
            std::stable_sort(in.begin(), in.end(),
                             [](const Cell& a, const Cell& b) { return a.column < b.column; });
            std::vector<Cell> merged;
            for (Cell& cell : in) {
                if (!merged.empty() && merged.back().column == cell.column)
                    merged.back() = std::move(cell);
                else
                    merged.push_back(std::move(cell));
            }
            in = std::move(merged);
        }
        int kept = 0;
        for (const Cell& cell : in) {
            const int c = place[static_cast<size_t>(cell.column)];
            if (c >= 0 && c < kMostColumnsKept)
                kept = c + 1;
        }
        QStringList& out = rows[static_cast<size_t>(row.number)];
        budget.spend(qint64(kept - static_cast<int>(in.size())) * kCellBytes); // the empty cells between
        out.reserve(kept);
        for (Cell& cell : in) {
            const int c = place[static_cast<size_t>(cell.column)];
            if (c < 0 || c >= kMostColumnsKept)
                continue;
            while (out.size() < c)
                out.append(QString());
            if (!cutLengths.empty()) {
                const auto cut = cutLengths.find({row.number, cell.column});
                if (cut != cutLengths.end())
                    rows.cutCells[{row.number, c}] = cut->second;
            }
            out.append(std::move(cell.text));
        }
        std::vector<Cell>().swap(in);
    }
    return rows;
}

namespace {

// Splits text into rows as it comes, in pieces cut anywhere (RFC 4180), keeping what the bounds
// allow: the first kMostColumnsKept fields of a row, the first kLongestCellKept characters of a
// field.
class TDelimitedParser {
public:
    TDelimitedParser(QChar separator, TTableBudget& budget) : m_separator(separator), m_budget(budget) {}

    void feed(QStringView text) {
        for (const QChar c : text) {
            if (m_afterCr) {
                m_afterCr = false;
                if (c == u'\n')
                    continue; // CR LF ends one row
            }
            if (m_quoted) {
                if (!m_quoteSeen) {
                    if (c == u'"')
                        m_quoteSeen = true;
                    else
                        add(c);
                    continue;
                }
                m_quoteSeen = false;
                if (c == u'"') { // a doubled quote is one
                    add(c);
                    continue;
                }
                m_quoted = false; // the quote ended the quoted part; c is read outside it
            }
            if (c == u'"' && m_fieldLength == 0) {
                m_quoted = true;
                m_rowStarted = true;
            } else if (c == m_separator) {
                endField();
                m_rowStarted = true;
            } else if (c == u'\r' || c == u'\n') {
                m_afterCr = c == u'\r';
                endRow();
            } else {
                add(c);
                m_rowStarted = true;
            }
        }
    }

    TTableRows finish() {
        if (m_rowStarted || m_fieldLength > 0 || m_fields > 0)
            endRow();
        return std::move(m_rows);
    }

private:
    void add(QChar c) {
        if (m_fieldLength++ < kLongestCellKept)
            m_field += c;
    }
    void endField() {
        if (m_fields < kMostColumnsKept) {
            if (m_fieldLength > m_field.size())
                m_rows.cutCells[{static_cast<qint64>(m_rows.size()), m_fields}] = m_fieldLength;
            m_budget.cell(m_field.size());
            // A text of its own size: the field's buffer is used again for the next one.
            m_row.append(m_field.isEmpty() ? QString() : QString(m_field.constData(), m_field.size()));
        }
        ++m_fields;
        m_field.resize(0);
        m_fieldLength = 0;
    }
    void endRow() {
        endField();
        m_rows.columns = std::max<qint64>(m_rows.columns, m_fields);
        m_budget.row();
        QStringList row;
        row.reserve(m_row.size());
        for (QString& field : m_row)
            row.append(std::move(field));
        m_rows.push_back(std::move(row));
        m_row.clear();
        m_fields = 0;
        m_rowStarted = false;
    }

    QChar m_separator;
    TTableBudget& m_budget;
    TTableRows m_rows;
    QStringList m_row;
    int m_fields = 0; // of the row, those not kept included
    QString m_field;
    qint64 m_fieldLength = 0;
    bool m_quoted = false;
    bool m_quoteSeen = false; // in a quoted field: a quote, which the next character explains
    bool m_afterCr = false;
    bool m_rowStarted = false;
};

constexpr qint64 kChunkBytes = 1 << 20;

// What to read next: a chunk, or the rest of a smaller file (read() makes room for all it is
// asked for).
qint64 chunkSize(const QFile& file) {
    return std::clamp<qint64>(file.size() - file.pos(), 1, kChunkBytes);
}
// A line decoded on its own (GB18030, or UTF-8 with lines that are not) is at most this long.
constexpr qint64 kLongestLineBytes = 16 << 20;
// The text the separator is told from: the first 20 lines that are not empty, or this much.
constexpr qsizetype kSampleChars = 1 << 20;

// Calls back for every line of the file from `from` on, with the bytes that end it (none at the
// end of the file): a line ends at LF, CR LF or a lone CR, as an editor numbers them; these bytes
// are never part of a character in UTF-8 or GB18030. A line longer than kLongestLineBytes comes in
// pieces cut where a UTF-8 character starts, `more` set on all but its last. Progress goes from
// `base` by the bytes read.
void forEachLine(QFile& file, qint64 from, TReadProgress& progress, qint64 base,
                 const std::function<void(QByteArrayView line, QByteArrayView end, bool more)>& handle) {
    if (!file.seek(from))
        throw ESpreadsheetError(QStringLiteral("无法读取文件 %1：%2")
                                    .arg(QDir::toNativeSeparators(file.fileName()), file.errorString()));
    QByteArray buffer;
    qsizetype start = 0;
    qsizetype searched = 0;
    bool atEnd = false;
    for (;;) {
        const char* data = buffer.constData();
        const auto found = std::find_if(data + searched, data + buffer.size(),
                                        [](char c) { return c == '\n' || c == '\r'; });
        const qsizetype at = found - data;
        if (at < buffer.size() && (buffer[at] == '\n' || at + 1 < buffer.size() || atEnd)) {
            const qsizetype next =
                at + (buffer[at] == '\r' && at + 1 < buffer.size() && buffer[at + 1] == '\n' ? 2 : 1);
            const QByteArrayView all(buffer);
            handle(all.sliced(start, at - start), all.sliced(at, next - at), false);
            start = searched = next;
            continue;
        }
        searched = at; // a CR last in the buffer waits for what follows it
        if (atEnd) {
            if (start < buffer.size())
                handle(QByteArrayView(buffer).sliced(start), {}, false);
            return;
        }
        if (searched - start > kLongestLineBytes) {
            // Cut where a UTF-8 character starts, so that a valid line stays valid in its
            // pieces. At the end of the buffer the byte that follows is not read yet: the last
            // character (whole or not) goes with the next piece.
            qsizetype cut = std::min(searched, buffer.size() - 1);
            while (cut > start + 1 && (static_cast<unsigned char>(buffer[cut]) & 0xC0) == 0x80)
                --cut;
            handle(QByteArrayView(buffer).sliced(start, cut - start), {}, true);
            start = cut;
        }
        buffer.remove(0, start);
        searched -= start;
        start = 0;
        const QByteArray chunk = file.read(chunkSize(file));
        if (chunk.isEmpty()) {
            if (file.error() != QFileDevice::NoError)
                throw ESpreadsheetError(
                    QStringLiteral("无法读取文件 %1：%2")
                        .arg(QDir::toNativeSeparators(file.fileName()), file.errorString()));
            atEnd = true;
        }
        buffer += chunk;
        progress.Advance(base + file.pos());
    }
}

enum class TFileCharset { Utf8, Gb18030 };

// What a first pass over a text file without a BOM tells of its bytes.
struct TTextScan {
    bool zeroBytes = false;
    bool allUtf8 = true;
    bool longLine = false; // one past kLongestLineBytes
    // UTF-8 or GB18030 (what Excel writes on a Chinese Windows), whichever reads more of the
    // lines. A line that reads as UTF-8 counts for UTF-8 alone: GB18030 takes almost any pair
    // of bytes, so UTF-8 names often pass as garbled GB18030, while GB18030 names seldom pass
    // as UTF-8. Lines of ASCII read alike in both and do not count; a tie reads GB18030.
    qint64 utf8Lines = 0;
    qint64 gb18030Lines = 0;
    TFileCharset charset() const {
        return utf8Lines > gb18030Lines ? TFileCharset::Utf8 : TFileCharset::Gb18030;
    }
};

TTextScan scanText(QFile& file, qint64 from, TReadProgress& progress) {
    TTextScan scan;
    TStrictDecoder gb18030(QByteArrayLiteral("GB18030"));
    bool inLongLine = false;
    forEachLine(file, from, progress, -from, [&](QByteArrayView line, QByteArrayView, bool more) {
        scan.zeroBytes = scan.zeroBytes || line.contains('\0');
        const bool utf8 = line.isValidUtf8();
        scan.allUtf8 = scan.allUtf8 && utf8;
        if (more || inLongLine) {
            scan.longLine = true;
            inLongLine = more;
            return;
        }
        if (utf8)
            scan.utf8Lines += std::any_of(line.begin(), line.end(), [](char c) { return (c & 0x80) != 0; });
        else
            scan.gb18030Lines += gb18030(line).has_value();
    });
    return scan;
}

[[noreturn]] void undecodable() {
    throw ESpreadsheetError(QStringLiteral("无法识别这个文件的文字编码（它含有不是文字的字节）。\n"
                                           "请在 Excel 或记事本中把它另存为 UTF-8 或 .xlsx，再导入。"));
}

} // namespace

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
    TTableBudget budget{QString()};
    TDelimitedParser parser(separator, budget);
    parser.feed(text);
    return parser.finish();
}

TTableRows ReadDelimitedFile(const QString& fileName, TRowsLeftOut* leftOut, TReadProgress* progress) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw ESpreadsheetError(QStringLiteral("无法打开文件 %1：%2")
                                    .arg(QDir::toNativeSeparators(fileName), file.errorString()));
    TReadProgress unwatched;
    TReadProgress& watch = progress ? *progress : unwatched;
    const qint64 size = file.size();
    const QByteArray head = file.read(4096);
    // A BOM decides: UTF-8, UTF-16; UTF-16 without one is told by its zero bytes (ASCII and line
    // ends have them in every other place). Else UTF-8 when every line is, or the set that
    // reads more of the lines, each line read on its own.
    std::optional<QStringDecoder::Encoding> utf16;
    qint64 from = 0;
    std::optional<TFileCharset> lineCharset; // empty: the file is read as one text
    if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF")) {
        utf16 = head.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE;
        from = 2;
    } else {
        const qsizetype sample = head.size() & ~qsizetype(1);
        qsizetype evenZeros = 0;
        qsizetype oddZeros = 0;
        for (qsizetype i = 0; i < sample; ++i)
            (i % 2 ? oddZeros : evenZeros) += head[i] == '\0';
        if (sample >= 4 && oddZeros > sample / 8 && evenZeros == 0)
            utf16 = QStringDecoder::Utf16LE;
        else if (sample >= 4 && evenZeros > sample / 8 && oddZeros == 0)
            utf16 = QStringDecoder::Utf16BE;
    }
    if (!utf16) {
        const bool bom = head.startsWith("\xEF\xBB\xBF");
        from = bom ? 3 : 0;
        watch.SetTotal(2 * (size - from)); // a pass to tell the encoding, one to read
        const TTextScan scan = scanText(file, from, watch);
        if (!scan.allUtf8 || (scan.zeroBytes && !bom)) {
            if (scan.zeroBytes && !bom)
                undecodable();
            lineCharset = bom ? TFileCharset::Utf8 : scan.charset();
            if (scan.longLine)
                throw ESpreadsheetError(
                    QStringLiteral(
                        "文件 %1 中有一行超过 %2 MB，而且有些行的文字无法识别，不像一份名单，没有读入。\n"
                        "请在 Excel 或记事本中把它另存为 UTF-8 或 .xlsx，再导入。")
                        .arg(QDir::toNativeSeparators(fileName))
                        .arg(kLongestLineBytes >> 20));
        }
    } else {
        watch.SetTotal(size - from);
    }
    const qint64 base = utf16 ? -from : size - 2 * from; // after the first pass

    TTableBudget budget(fileName);
    std::optional<TDelimitedParser> parser;
    QString sample;
    qsizetype scanned = 0;
    qsizetype lineStart = 0;
    int sampleLines = 0;
    const auto startParser = [&] {
        parser.emplace(DetectSeparator(sample), budget);
        parser->feed(sample);
        sample = QString();
    };
    const auto text = [&](QStringView piece) {
        if (parser) {
            parser->feed(piece);
            return;
        }
        sample += piece;
        for (; scanned < sample.size(); ++scanned) {
            if (sample[scanned] != u'\n')
                continue;
            sampleLines += !QStringView(sample).sliced(lineStart, scanned - lineStart).trimmed().isEmpty();
            lineStart = scanned + 1;
        }
        if (sampleLines >= 20 || sample.size() >= kSampleChars)
            startParser();
    };
    if (!lineCharset) {
        QStringDecoder decoder(utf16 ? *utf16 : QStringDecoder::Utf8);
        file.seek(from);
        for (;;) {
            const QByteArray chunk = file.read(chunkSize(file));
            if (chunk.isEmpty()) {
                if (file.error() != QFileDevice::NoError)
                    throw ESpreadsheetError(QStringLiteral("无法读取文件 %1：%2")
                                                .arg(QDir::toNativeSeparators(fileName), file.errorString()));
                break;
            }
            text(QString(decoder(chunk)));
            watch.Advance(base + file.pos());
        }
    } else {
        // A line that is no text in the chosen set is left out, never kept garbled, and named.
        TStrictDecoder gb18030(QByteArrayLiteral("GB18030"));
        qint64 number = 0;
        forEachLine(file, from, watch, base, [&](QByteArrayView line, QByteArrayView end, bool) {
            ++number;
            std::optional<QString> read;
            if (*lineCharset == TFileCharset::Gb18030)
                read = gb18030(line);
            else if (line.isValidUtf8())
                read = QString::fromUtf8(line);
            if (read) {
                text(*read);
                text(QString::fromLatin1(end));
            } else if (leftOut && leftOut->undecodable++ < 10) {
                leftOut->undecodableLines << number;
            }
        });
    }
    if (!parser)
        startParser();
    return parser->finish();
}

TTableRows ReadTableFile(const QString& fileName, int sheet, TRowsLeftOut* leftOut, TReadProgress* progress) {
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
        return ReadXlsxSheet(fileName, sheet, progress);
    }
    return ReadDelimitedFile(fileName, leftOut, progress);
}

qint64 TTableRows::CellLength(qint64 row, int column) const {
    const auto cut = cutCells.find({row, column});
    if (cut != cutCells.end())
        return cut->second;
    const QStringList& cells = at(static_cast<size_t>(row));
    return column < cells.size() ? cells[column].size() : 0;
}

int ColumnCount(const TTableRows& rows) {
    qint64 columns = rows.columns;
    for (const QStringList& row : rows)
        columns = std::max<qint64>(columns, row.size());
    return static_cast<int>(std::min<qint64>(columns, std::numeric_limits<int>::max()));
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
        qint64 cutOff = 0; // characters of cut cells that the name would have
        bool otherColumn = false;
        for (const int c : columns) {
            if (c < 0 || c >= row.size())
                continue;
            const QString part = NameOnOneLine(row[c]);
            if (part.isEmpty())
                continue;
            if (!name.isEmpty())
                name += u' ';
            name += part;
            cutOff += rows.CellLength(static_cast<qint64>(r), c) - row[c].size();
        }
        if (name.isEmpty()) {
            // A stray separator (a tab before the name) moves a name out of its column; pasted,
            // the same line would still be that name.
            int filled = 0;
            for (int c = 0; c < row.size(); ++c) {
                QString text = NameOnOneLine(row[c]);
                if (text.isEmpty())
                    continue;
                if (++filled > 1)
                    break;
                name = std::move(text);
                cutOff = rows.CellLength(static_cast<qint64>(r), c) - row[c].size();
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
                out.tooLongLines << LongNameLine(static_cast<qint64>(r) + 1, name, name.size() + cutOff);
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
