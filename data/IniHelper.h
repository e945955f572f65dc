#pragma once

#include <QColor>
#include <QList>
#include <QPair>
#include <QString>

// The configuration file: section and key names match without regard to ASCII case, a key present
// with an empty value is present. Values read as Windows reads them: the first block of a section
// given twice, the first of a key given twice, without enclosing quotes, the Chinese code page as
// 936. A file that cannot be read gives every reader its default. The file is read once and again
// only when it changed on disk (its size or modification time); a write changes only the lines of
// its keys, keeps the file's encoding (UTF-8 with or without BOM, UTF-16 with BOM, the Chinese code
// page) and line ends, and a write that changes nothing leaves the file alone. A file that is no
// text is kept as Config.ini.bak and written anew, whole, in one encoding.

// Every text read from the file is cut to kLongestIniText characters: a title of megabytes
// would stall every paint of the stage and of 系统设置, where it can be mended. The cut is what
// the program shows; the file keeps the whole value until the operator changes it.
constexpr qsizetype kLongestIniText = 500;
QString IniReadString(const QString& section, const QString& key, const QString& defaultValue,
                      const QString& path);
int IniReadInteger(const QString& section, const QString& key, int defaultValue, const QString& path);
bool IniReadBool(const QString& section, const QString& key, bool defaultValue, const QString& path);
// False when the file could not be written (missing folder, read-only file); the file is then unchanged.
bool IniWriteString(const QString& section, const QString& key, const QString& value, const QString& path);
// Several keys of a section in one write. On failure the file is unchanged and *error says why.
bool IniWriteStrings(const QString& section, const QList<QPair<QString, QString>>& values,
                     const QString& path, QString* error = nullptr);

// Font sizes and title margins from the file, kept within what a stage can show.
int SaneFontSize(int size);
int SaneMargin(int margin);

// The draw's own settings in the program's configuration file. The seconds names roll at least
// before a stop press is taken: 1 to 10, 1 when unset or not a number. Whether each prize is
// announced large before its first roll: off when unset, so an older file shows what it showed.
int MinRollSeconds();
constexpr int kMinRollSecondsLowest = 1;
constexpr int kMinRollSecondsHighest = 10;
bool PrizeAnnouncementOn();
// How the stage shows the names rolling: as labels, or on a turning sphere of cards. Classic
// unless the file says "sphere", so an older file shows the stage it showed.
enum class TStageEffect : quint8 { Classic, Sphere };
TStageEffect StageEffectSetting();
// The value the file stores for an effect: "classic" or "sphere".
QString StageEffectValue(TStageEffect effect);
// Whether a presenter's clicker drives the draw: its PageDown and right arrow count as space. Off
// when unset, so an older file keeps those keys to turning pages.
bool ClickerKeysOn();

// Changes whenever the file is read anew from disk (its size or modification time changed) or
// written by the program; 0 while there is no file. A reader that keeps a setting compares it with
// the stamp it read the setting at to see that the file changed since.
quint64 IniFileStamp(const QString& path);

// The file's full name: "Data\Config.ini" (or "Data/Config.ini") below the program's folder,
// any other path unchanged.
QString IniFilePath(const QString& path);

// Empty when the file is missing or readable text; otherwise a message for the operator. A file
// whose encoding is a guess (the Chinese code page) or that is no text is kept as Config.ini.bak
// before the first write changes it.
QString IniFileProblem(const QString& path);

// Colours as the configuration file stores them: a name from the colour table ("clWhite") or a
// whole number whose low byte is red, then green, then blue; a high byte of FF marks a system colour.
using TColor = qint32;
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;

// Name, then value, in the table's order (16 standard, 4 extra, 30 system colours, clNone, clDefault).
struct ColorEntry {
    const char* name;
    TColor value;
};
const ColorEntry* ColorTable(int* count);
// The 50 colours offered for choice: the table without clNone and clDefault.
inline constexpr int kChoosableColorCount = 50;

// Throws EConvertError for a text that is neither a colour name nor a whole number.
TColor StringToColor(const QString& text);
// The colour's name, or "$" and eight hex digits when it has none.
QString ColorToString(TColor color);
// The colour to paint with; system colours come from the platform's palette.
QColor ColorToQColor(TColor color);
