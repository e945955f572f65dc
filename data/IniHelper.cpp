/*
 * Reads and writes settings in ini files through a cache that holds, for each resolved file name,
 * the parsed TIniDocument together with the size and modification time it was read at. Every
 * reader and writer goes through loadIni, which reads the file again only when it has appeared,
 * vanished or changed size or time. IniWriteStrings edits a copy of the cached document, writes it
 * whole, then stores the written bytes as the new cache entry with a fresh stamp. The second half
 * turns colour names and numbers into TColor values, and those into QColor, mapping system colour
 * indexes onto the application palette.
 */
#include "IniHelper.h"

#include <algorithm>

#include "AppPaths.h"
#include "FileWriting.h"
#include "IniDocument.h"
#include "TextConvert.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPalette>
#include <map>
#include <memory>

namespace {

// Missing: no file; Loaded: parsed; Failed: the file exists but could not be opened.
enum class Load { Missing, Loaded, Failed };

// The file as last read: read once, kept while its size and time stay the same, so a start or a
// keystroke does not parse a large file again.
struct CachedIni {
    Load state = Load::Missing;
    QDateTime modified;
    qint64 size = -1;
    std::shared_ptr<const TIniDocument> ini;
    quint64 stamp = 0; // new at every read from disk and every write; 0 while there is no file
};

// Process-wide and counting up from 1, so a stamp from a read or write is never the 0 of a missing
// file.
quint64 nextStamp() {
    static quint64 stamp = 0;
    return ++stamp;
}

// Keyed by the resolved file name, so every path that IniFilePath maps to one name shares one
// entry.
std::map<QString, CachedIni>& iniCache() {
    static std::map<QString, CachedIni> cache;
    return cache;
}

// The caller supplies info taken for the same file; parsing the bytes never fails, so the entry
// always ends up Loaded.
void remember(CachedIni& entry, const QFileInfo& info, const QByteArray& bytes) {
    entry.state = Load::Loaded;
    entry.size = info.size();
    entry.modified = info.lastModified();
    entry.ini = std::make_shared<const TIniDocument>(bytes);
    entry.stamp = nextStamp();
}

// Returns a reference to the map node, which std::map never moves; its contents change on the next
// call for the same name, so callers read what they need before that.
const CachedIni& loadIni(const QString& fileName) {
    CachedIni& entry = iniCache()[fileName];
    const QFileInfo info(fileName);
    // A vanished file resets the entry to Missing with stamp 0, so the file is read again if it
    // comes back.
    if (!info.exists()) {
        entry = CachedIni{};
        return entry;
    }
    // For example, a file grown from 120 to 140 bytes is read again even when its time is the
    // same.
    if (entry.state == Load::Loaded && entry.size == info.size() && entry.modified == info.lastModified())
        return entry;
    // Starting from an empty entry means a failed open leaves no earlier document behind.
    entry = CachedIni{};
    QFile file(fileName);
    // Failed gets a fresh stamp so callers see the change; readers then fall back to defaults and
    // writers refuse.
    if (!file.open(QIODevice::ReadOnly)) {
        entry.state = Load::Failed;
        entry.stamp = nextStamp();
        return entry;
    }
    remember(entry, info, file.readAll());
    return entry;
}

// nullopt: the key is missing, or the file. A file that cannot be read counts as missing, so that
// every setting takes its default, as the start-up report says.
std::optional<QString> readValue(const QString& section, const QString& key, const QString& path) {
    const CachedIni& file = loadIni(IniFilePath(path));
    if (file.state != Load::Loaded)
        return std::nullopt;
    // Values longer than kLongestIniText are cut to that length, with a surrogate pair kept whole
    // or dropped.
    return file.ini->value(section, key, kLongestIniText);
}

// A 0x or 0X prefix is rewritten into the $ form before TryStrToInt, so "0x1F" becomes "$1F"; "0x"
// alone, being only two characters, goes through unchanged.
std::optional<int> iniInteger(const QString& text) {
    if (text.size() > 2 && text[0] == QLatin1Char('0') &&
        (text[1] == QLatin1Char('x') || text[1] == QLatin1Char('X')))
        return TryStrToInt(QLatin1Char('$') + text.mid(2));
    return TryStrToInt(text);
}

} // namespace

// For example, 400 becomes 300 and 2 becomes 6.
int SaneFontSize(int size) {
    return std::clamp(size, 6, 300);
}

int SaneMargin(int margin) {
    return std::clamp(margin, -4000, 4000);
}

// Backslashes count as slashes only when matching against kConfigFile. That file goes under
// DataFilePath in its slash form; any other path is returned exactly as given, backslashes
// included.
QString IniFilePath(const QString& path) {
    QString normal = path;
    normal.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (normal == QString::fromUtf16(kConfigFile))
        return DataFilePath(normal);
    return path;
}

// An empty value that is present in the file returns as empty; only a missing key or file gives
// defaultValue.
QString IniReadString(const QString& section, const QString& key, const QString& defaultValue,
                      const QString& path) {
    return readValue(section, key, path).value_or(defaultValue);
}

// A value that is no integer, such as "12a", also gives the default.
int IniReadInteger(const QString& section, const QString& key, int defaultValue, const QString& path) {
    const std::optional<QString> value = readValue(section, key, path);
    if (!value)
        return defaultValue;
    return iniInteger(*value).value_or(defaultValue);
}

// Exactly "True" or "False", with case mattering; otherwise any integer, so "0" is false and
// "0x10" is true; anything else gives the default.
bool IniReadBool(const QString& section, const QString& key, bool defaultValue, const QString& path) {
    const std::optional<QString> value = readValue(section, key, path);
    if (!value)
        return defaultValue;
    if (*value == u"True")
        return true;
    if (*value == u"False")
        return false;
    if (const auto number = iniInteger(*value))
        return *number != 0;
    return defaultValue;
}

// Passes no error string, so the reason for a failure is lost.
bool IniWriteString(const QString& section, const QString& key, const QString& value, const QString& path) {
    return IniWriteStrings(section, {{key, value}}, path);
}

// All values go into one copy of the document and the file is written at most once; a refused
// value stops the call before anything is written.
bool IniWriteStrings(const QString& section, const QList<QPair<QString, QString>>& values,
                     const QString& path, QString* error) {
    QString ignored;
    // why refers either to the caller's string or to a local one, so the code below sets reasons
    // without checking error for null.
    QString& why = error ? *error : ignored;
    const QString fileName = IniFilePath(path);
    const CachedIni& cached = loadIni(fileName);
    const Load load = cached.state;
    // A file that exists but cannot be read is never overwritten, because its contents are
    // unknown.
    if (load == Load::Failed) {
        why = QStringLiteral("配置文件无法读取");
        return false;
    }
    const QFileInfo info(fileName);
    // A file without write permission stays unchanged, also for an administrator.
    constexpr QFile::Permissions anyWrite = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    // A Missing file skips these checks and is created.
    if (load == Load::Loaded && (!info.isWritable() || !(info.permissions() & anyWrite))) {
        why = QStringLiteral("配置文件是只读的");
        return false;
    }
    // A missing folder is refused, not created.
    if (!info.absoluteDir().exists()) {
        why = QStringLiteral("数据文件夹不存在");
        return false;
    }
    // Work on a copy: the cache keeps what is on disk until the new file is there.
    TIniDocument ini = load == Load::Loaded ? *cached.ini : TIniDocument();
    bool changed = false;
    for (const auto& [key, value] : values) {
        // This call uses no length cap, so a long stored value is compared in full.
        if (ini.value(section, key) == value) // the same value again changes nothing
            continue;
        if (!ini.setValue(section, key, value, &why))
            return false;
        changed = true;
    }
    // When no key changed, the call succeeds without touching the disk, and the stamp stays the
    // same.
    if (!changed)
        return true;
    // Asked of the cached document as read from disk, since setValue may already have rebuilt a
    // damaged copy, which clears its damage.
    if (load == Load::Loaded && cached.ini->encodingGuessed()) {
        // Keep what the operator had before the file is first rewritten; a backup made earlier
        // holds the original bytes and is never replaced.
        const QString backup = fileName + QStringLiteral(".bak");
        // An existing .bak is kept untouched; if the backup cannot be written, the file itself is
        // not written either.
        if (!QFileInfo::exists(backup) && !WriteWholeFile(backup, cached.ini->bytes(), &why))
            return false;
    }
    const QByteArray bytes = ini.bytes();
    // On success the cache entry is replaced by a parse of the written bytes with a new stamp.
    if (!WriteWholeFile(fileName, bytes, &why))
        return false;
    // What we wrote is what is there now, also where the file system's clock is coarse.
    remember(iniCache()[fileName], QFileInfo(fileName), bytes);
    return true;
}

// 0 while the file is missing; the stamp changes at each reread or rewrite by this process, so
// comparing two stamps tells whether the settings may differ.
quint64 IniFileStamp(const QString& path) {
    return loadIni(IniFilePath(path)).stamp;
}

// Empty when there is nothing to report, which includes a missing file.
QString IniFileProblem(const QString& path) {
    const QString fileName = IniFilePath(path);
    const CachedIni& file = loadIni(fileName);
    if (file.state == Load::Failed)
        return QStringLiteral("配置文件 %1 无法读取，将使用默认设置。").arg(fileName);
    // A file in the Chinese ANSI code page or in UTF-16 is read as such; only a file that is no
    // text at all is a problem.
    if (file.state == Load::Loaded && file.ini->isDamaged())
        return QStringLiteral("配置文件 %1 已损坏或不是 UTF-8 文本，无法识别的设置将使用默认值。"
                              "下次保存设置前，原文件会另存为 %1.bak。")
            .arg(fileName);
    return {};
}

// ---------------------------------------------------------------------------------------------

namespace {
// A system colour has all ones in the top byte and its index in the low byte, so sys(15) is
// 0xFF00000F; ColorToQColor tells these apart by that top byte.
constexpr TColor sys(int index) {
    return static_cast<TColor>(0xFF000000u | static_cast<unsigned>(index));
}

// Plain colours are stored as 0x00BBGGRR, so clRed is 0x0000FF; StringToColor and ColorToString
// both search this table in order.
const ColorEntry kColors[] = {
    {"clBlack", 0x000000},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clOlive", 0x008080},
    {"clNavy", 0x800000},
    {"clPurple", 0x800080},
    {"clTeal", 0x808000},
    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},
    {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0},
    {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},
    {"clMedGray", 0xA4A0A0},
    {"clActiveBorder", sys(10)},
    {"clActiveCaption", sys(2)},
    {"clAppWorkSpace", sys(12)},
    {"clBackground", sys(1)},
    {"clBtnFace", sys(15)},
    {"clBtnHighlight", sys(20)},
    {"clBtnShadow", sys(16)},
    {"clBtnText", sys(18)},
    {"clCaptionText", sys(9)},
    {"clGradientActiveCaption", sys(27)},
    {"clGradientInactiveCaption", sys(28)},
    {"clGrayText", sys(17)},
    {"clHighlight", sys(13)},
    {"clHighlightText", sys(14)},
    {"clHotLight", sys(26)},
    {"clInactiveBorder", sys(11)},
    {"clInactiveCaption", sys(3)},
    {"clInactiveCaptionText", sys(19)},
    {"clInfoBk", sys(24)},
    {"clInfoText", sys(23)},
    {"clMenu", sys(4)},
    {"clMenuBar", sys(30)},
    {"clMenuHighlight", sys(29)},
    {"clMenuText", sys(7)},
    {"clScrollBar", sys(0)},
    {"cl3DDkShadow", sys(21)},
    {"cl3DLight", sys(22)},
    {"clWindow", sys(5)},
    {"clWindowFrame", sys(6)},
    {"clWindowText", sys(8)},
    {"clNone", clNone},
    {"clDefault", clDefault},
};

// Folds only A to Z, on both sides, and requires equal lengths: "CLRED" matches "clRed", but
// "clRed2" does not.
bool asciiEqualNoCase(const QString& text, const char* name) {
    const auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    qsizetype i = 0;
    for (; name[i]; ++i) {
        if (i >= text.size() || fold(text[i].unicode()) != fold(static_cast<char16_t>(name[i])))
            return false;
    }
    return i == text.size();
}

// The index comes from the low byte of the colour; 25 and anything above 30 have no case and fall
// back to the window colour.
QColor systemColor(int index) {
    const QPalette palette = QGuiApplication::palette();
    switch (index) {
    case 0:
        return palette.color(QPalette::Button); // scroll bar
    case 1:
        return palette.color(QPalette::Dark); // desktop
    case 2:
    case 13:
    case 27:
    case 29:
        return palette.color(QPalette::Highlight);
    case 3:
    case 28:
        return palette.color(QPalette::Mid); // inactive caption
    case 4:
    case 10:
    case 11:
    case 30:
        return palette.color(QPalette::Window);
    case 5:
        return palette.color(QPalette::Base); // window
    case 6:
    case 21:
        return palette.color(QPalette::Shadow); // frame, 3D dark shadow
    case 7:
        return palette.color(QPalette::WindowText); // menu text
    case 8:
        return palette.color(QPalette::Text); // window text
    case 9:
    case 14:
        return palette.color(QPalette::HighlightedText);
    case 12:
    case 16:
        return palette.color(QPalette::Dark); // work space, button shadow
    case 15:
        return palette.color(QPalette::Button); // button face
    case 17:
        return palette.color(QPalette::Disabled, QPalette::Text); // grey text
    case 18:
        return palette.color(QPalette::ButtonText);
    case 19:
        return palette.color(QPalette::Inactive, QPalette::WindowText);
    case 20:
        return palette.color(QPalette::Light); // button highlight
    case 22:
        return palette.color(QPalette::Midlight); // 3D light
    case 23:
        return palette.color(QPalette::ToolTipText);
    case 24:
        return palette.color(QPalette::ToolTipBase);
    case 26:
        return palette.color(QPalette::Link); // hot light
    default:
        return palette.color(QPalette::Window);
    }
}
} // namespace

const ColorEntry* ColorTable(int* count) {
    *count = static_cast<int>(std::size(kColors));
    return kColors;
}

// Names come first, matched without regard to ASCII case; then integers, read as iniInteger reads
// them.
TColor StringToColor(const QString& text) {
    for (const ColorEntry& entry : kColors) {
        if (asciiEqualNoCase(text, entry.name))
            return entry.value;
    }
    if (const auto number = iniInteger(text))
        return *number;
    return StrToInt(text); // throws the conversion error
}

// A value without a name is written as $ followed by eight upper-case hex digits: 0x123456 gives
// "$00123456".
QString ColorToString(TColor color) {
    for (const ColorEntry& entry : kColors) {
        if (entry.value == color)
            return QLatin1String(entry.name);
    }
    return QStringLiteral("$%1").arg(static_cast<quint32>(color), 8, 16, QLatin1Char('0')).toUpper();
}

// The low byte is red, the next green, the next blue. clNone and clDefault are checked before the
// system-colour test, and a top byte other than 0xFF is ignored.
QColor ColorToQColor(TColor color) {
    if (color == clNone)
        return QColor(Qt::transparent);
    if (color == clDefault)
        return QGuiApplication::palette().color(QPalette::WindowText);
    const auto value = static_cast<quint32>(color);
    if ((value & 0xFF000000u) == 0xFF000000u)
        return systemColor(static_cast<int>(value & 0xFFu));
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// The default of 1 is also clamped, like any value that is read.
int MinRollSeconds() {
    return std::clamp(IniReadInteger(QStringLiteral("Main"), QStringLiteral("MinRollSeconds"), 1,
                                     QString::fromUtf16(kConfigFile)),
                      kMinRollSecondsLowest, kMinRollSecondsHighest);
}

// Off unless the file turns it on.
bool PrizeAnnouncementOn() {
    return IniReadBool(QStringLiteral("Main"), QStringLiteral("PrizeAnnouncement"), false,
                       QString::fromUtf16(kConfigFile));
}

// Only "sphere", in any case and with blanks around it, selects Sphere; a missing, empty or other
// value gives Classic.
TStageEffect StageEffectSetting() {
    const QString value = IniReadString(QStringLiteral("Main"), QStringLiteral("StageEffect"), QString(),
                                        QString::fromUtf16(kConfigFile));
    return value.trimmed().compare(StageEffectValue(TStageEffect::Sphere), Qt::CaseInsensitive) == 0
               ? TStageEffect::Sphere
               : TStageEffect::Classic;
}

// Off unless the file turns it on.
bool ClickerKeysOn() {
    return IniReadBool(QStringLiteral("Main"), QStringLiteral("ClickerKeys"), false,
                       QString::fromUtf16(kConfigFile));
}

// The lower-case words written to the file; StageEffectSetting compares against them without
// regard to case.
QString StageEffectValue(TStageEffect effect) {
    return effect == TStageEffect::Sphere ? QStringLiteral("sphere") : QStringLiteral("classic");
}
