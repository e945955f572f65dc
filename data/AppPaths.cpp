/*
 * Works out where the program and its stored state live on disk. Two function-local statics hold
 * optional overrides for the program folder and the Data folder. ProgramFolder and DataFolder fall
 * back to the application's directory when these are empty, and DataFilePath sends any path under
 * "Data" to the overridden Data folder. At start, ChooseDataFolder either uses a Data folder
 * beside the program or builds the user's folder, copying only what the template has and the
 * user's folder lacks. FileInsideFolder joins a bare file name to a folder and refuses any name
 * that could point elsewhere.
 */
#include "AppPaths.h"

#include "FileWriting.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// An empty value means no override was set. Being a local static, it is built on first use.
QString& programFolderOverride() {
    static QString folder;
    return folder;
}

QString& dataFolderOverride() {
    static QString folder;
    return folder;
}
} // namespace

QString ProgramFolder() {
    QString folder = programFolderOverride();
    if (folder.isEmpty())
        folder = QCoreApplication::applicationDirPath();
    // The trailing "/" lets callers append a relative path directly: "/opt/app" becomes
    // "/opt/app/".
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

void SetProgramFolder(const QString& folder) {
    programFolderOverride() = QDir::fromNativeSeparators(folder);
}

QString DataFolder() {
    const QString folder = dataFolderOverride();
    // ProgramFolder already ends with "/", so "/opt/app/" + "Data" gives "/opt/app/Data" with no
    // final slash, the same form SetDataFolder stores.
    return folder.isEmpty() ? ProgramFolder() + QStringLiteral("Data") : folder;
}

void SetDataFolder(const QString& folder) {
    QString f = QDir::fromNativeSeparators(folder);
    // Trailing slashes are stripped but a lone "/" is kept: "/srv/data//" becomes "/srv/data".
    while (f.size() > 1 && f.endsWith(QLatin1Char('/')))
        f.chop(1);
    dataFolderOverride() = f;
}

QString DataFilePath(const QString& relativePath) {
    QString rel = relativePath;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (rel.startsWith(QLatin1Char('/')))
        rel.remove(0, 1);
    // mid(4) keeps the "/" that follows "Data". With the override "/srv/data", "Data/Config.ini"
    // gives "/srv/data/Config.ini" and "Data" alone gives the folder itself. "Database.ini" does
    // not match, because it lacks the "Data/" prefix.
    if (!dataFolderOverride().isEmpty() && (rel == u"Data" || rel.startsWith(QLatin1String("Data/"))))
        return DataFolder() + rel.mid(4);
    return ProgramFolder() + rel;
}

namespace {
// Copies what is missing, folder by folder; a file that is there is never replaced.
// A folder we make to hold names is for its owner only.
void makeOwnFolder(const QString& folder) {
    if (QFileInfo(folder).isDir())
        return;
    QDir().mkpath(folder);
    SetOwnPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void copyMissing(const QString& from, const QString& to) {
    makeOwnFolder(to);
    const QDir source(from);
    // Subfolders recurse, and each one is created through makeOwnFolder with owner-only rights.
    for (const QFileInfo& entry : source.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        const QString target = to + u'/' + entry.fileName();
        if (entry.isDir())
            copyMissing(entry.filePath(), target);
        else if (!QFileInfo::exists(target))
            QFile::copy(entry.filePath(), target);
    }
}
} // namespace

QString ChooseDataFolder(const QString& programFolder, const QString& userFolder, const QString& templateFolder) {
    // A Data folder beside the program takes precedence even when the user's folder already
    // exists.
    const QString beside = QDir(programFolder).filePath(QStringLiteral("Data"));
    if (QFileInfo(beside).isDir())
        return beside;
    if (QFileInfo(templateFolder).isDir())
        copyMissing(templateFolder, userFolder);
    else
        makeOwnFolder(userFolder);
    return userFolder;
}

QString FileInsideFolder(const QString& folder, const QString& name) {
    // Rejecting separators, a drive colon, NUL, "." and ".." keeps any non-empty result directly
    // inside the folder.
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(QLatin1Char('/')) ||
        name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char(':')) || name.contains(QChar(0)))
        return {};
    QString base = folder;
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base + name;
}
