#pragma once

#include <QString>

// Relative paths of the program's stored state, below the program's folder.
inline constexpr char16_t kDataFolder[] = u"Data";
inline constexpr char16_t kDatabaseFile[] = u"Data/Data.dll";
inline constexpr char16_t kEngineLibrary[] = u"Data/tovra.dll";
inline constexpr char16_t kConfigFile[] = u"Data/Config.ini";
inline constexpr char16_t kPrizePictureFolder[] = u"Data/奖品图片";
inline constexpr char16_t kBackgroundFolder[] = u"Data/背景图片";
inline constexpr char16_t kMusicFolder[] = u"Data/抽奖音乐";

// The folder of the program file, ending with "/". Tests point it at a folder of their own.
QString ProgramFolder();
void SetProgramFolder(const QString& folder);

// ProgramFolder followed by a relative path; "\" separators are taken as "/". A path inside
// "Data" goes to the Data folder in use, which is ProgramFolder + "Data" unless another was set.
QString DataFilePath(const QString& relativePath);

// The Data folder in use, without a final "/"; and setting another one (empty: the default).
QString DataFolder();
void SetDataFolder(const QString& folder);

// Where the program finds its Data folder at start: one beside the program is used as it is (a
// build folder, a portable copy); otherwise (an installed program) the user's own folder, made
// from the template the package installs, never overwriting what is there. Returns the folder.
QString ChooseDataFolder(const QString& programFolder, const QString& userFolder, const QString& templateFolder);

// The file of that name inside the folder, or an empty text when the name is empty or would leave
// the folder (a path, "." or ".."). Names read from the database or the configuration file go
// through here before they reach the disk.
QString FileInsideFolder(const QString& folder, const QString& name);
