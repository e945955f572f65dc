// The workbook reader on a whole file: any bytes as an .xlsx (zip, then its XML files). It must
// end, with rows or with a message, whatever the damage.
#include "FuzzSupport.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = FuzzFile(QStringLiteral("input.xlsx"), reinterpret_cast<const char*>(data), size);
    try {
        CheckNames(ReadTableFile(path));
        const QStringList sheets = XlsxSheetNames(path);
        if (sheets.size() > 1)
            CheckNames(ReadXlsxSheet(path, 1));
    } catch (const ESpreadsheetError&) {
    }
    return 0;
}
