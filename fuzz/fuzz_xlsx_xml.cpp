// The workbook reader on its XML files: the first byte chooses one (workbook, its rels, styles,
// shared strings, the sheet), the rest is that file's XML; the others are those of a small
// valid workbook (a date style, shared strings). Packed anew each time, so that the fuzzer works
// on the XML itself rather than on deflated bytes.
#include "FuzzSupport.h"

#include <QBuffer>
#include <cstdint>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

namespace {
const char* const kNames[] = {"xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/styles.xml",
                              "xl/sharedStrings.xml", "xl/worksheets/sheet1.xml"};
const char* const kTexts[] = {
    "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<workbookPr date1904=\"0\"/><sheets><sheet name=\"名单\" r:id=\"rId1\"/>"
    "<sheet name=\"备用\" r:id=\"rId2\"/></sheets></workbook>",
    "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" Target=\"/xl/worksheets/sheet1.xml\"/></Relationships>",
    "<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"yyyy/m/d\"/></numFmts>"
    "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"14\"/></cellXfs></styleSheet>",
    "<sst><si><t>姓名</t></si><si><t>张三</t></si><si><r><t>赵\n</t></r><r><t>六</t></r></si></sst>",
    "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" "
    "t=\"inlineStr\"><is><t>入职</t>"
    "</is></c></row><row r=\"2\"><c r=\"A2\" t=\"s\"><v>1</v></c><c r=\"B2\" s=\"1\"><v>45000</v></c></row>"
    "<row><c t=\"s\"><v>2</v></c><c s=\"2\"><v>1e300</v></c></row></sheetData></worksheet>"};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const int chosen = data[0] % 5;
    QBuffer buffer;
    {
        QuaZip zip(&buffer);
        zip.open(QuaZip::mdCreate);
        for (int i = 0; i < 5; ++i) {
            QuaZipFile entry(&zip);
            entry.open(QIODevice::WriteOnly, QuaZipNewInfo(QLatin1String(kNames[i])), nullptr, 0, Z_DEFLATED,
                      1);
            if (i == chosen)
                entry.write(reinterpret_cast<const char*>(data) + 1, static_cast<qint64>(size - 1));
            else
                entry.write(kTexts[i]);
            entry.close();
        }
        zip.close();
    }
    const QByteArray& book = buffer.data();
    const QString path =
        FuzzFile(QStringLiteral("xml.xlsx"), book.constData(), static_cast<size_t>(book.size()));
    try {
        CheckNames(ReadTableFile(path));
        CheckNames(ReadXlsxSheet(path, 1));
    } catch (const ESpreadsheetError&) {
    }
    return 0;
}
