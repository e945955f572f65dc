// Config.ini (TIniDocument, its public API as on main): any bytes parsed, the keys the program
// reads looked up, and a write round trip: a value set is read back from the written bytes, the
// other keys read as before, and an unchanged document gives back its bytes as they were.
#include "FuzzSupport.h"

#include "IniDocument.h"

#include <cstdint>

namespace {
const char* const kKeys[] = {"MainTitle", "PrizeSort", "NotAllowRepeat", "AudienceScreen", "StageEffect"};
const QString kValues[] = {QStringLiteral("瑞澜 年会"), QStringLiteral("1"), QString(),
                           QStringLiteral("\"quoted\""), QStringLiteral("  blanks  ")};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const TIniDocument document(bytes);
    FUZZ_CHECK(document.bytes() == bytes);
    std::optional<QString> before[std::size(kKeys)];
    for (size_t k = 0; k < std::size(kKeys); ++k) {
        before[k] = document.value(QStringLiteral("Main"), QLatin1String(kKeys[k]));
        const auto cut = document.value(QStringLiteral("main"), QLatin1String(kKeys[k]), 500);
        FUZZ_CHECK(before[k].has_value() == cut.has_value());
        FUZZ_CHECK(!cut || cut->size() <= 500);
    }
    const QString value = kValues[size % std::size(kValues)];
    TIniDocument changed = document;
    QString error;
    if (!changed.setValue(QStringLiteral("Main"), QStringLiteral("FuzzKey"), value, &error)) {
        FUZZ_CHECK(changed.bytes() == bytes); // unchanged when refused
        return 0;
    }
    // A UTF-16 file of an odd number of bytes (cut off) is damaged: the line a write adds comes
    // after the odd byte and reads back as other characters. Such a file is kept as
    // Config.ini.bak before its first rewrite; its round trip is not checked here.
    if (document.isDamaged())
        return 0;
    const TIniDocument reread(changed.bytes());
    const auto back = reread.value(QStringLiteral("MAIN"), QStringLiteral("fuzzkey"));
    FUZZ_CHECK(back.has_value() && *back == value);
    for (size_t k = 0; k < std::size(kKeys); ++k)
        FUZZ_CHECK(reread.value(QStringLiteral("Main"), QLatin1String(kKeys[k])) == before[k]);
    return 0;
}
