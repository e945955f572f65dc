#include "FileWriting.h"

#include "IoFaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

QString FileErrorText(const QString& systemText) {
    const QString lower = systemText.toLower();
    if (lower.contains(u"no space") || lower.contains(u"disk full") || lower.contains(u"file too large") ||
        lower.contains(u"not enough space") || lower.contains(u"quota"))
        return QStringLiteral("磁盘已满（%1）").arg(systemText);
    if (lower.contains(u"input/output") || lower.contains(u"i/o"))
        return QStringLiteral("磁盘读写出错（%1）").arg(systemText);
    if (lower.contains(u"permission") || lower.contains(u"access is denied") || lower.contains(u"read-only"))
        return QStringLiteral("没有写入权限（%1）").arg(systemText);
    return systemText;
}

bool IsLink(const QString& path) {
    const QFileInfo info(path);
    return info.isSymLink() || info.isJunction();
}

QString LinkRefusedText(const QString& path) {
    return QStringLiteral("%1 是一个链接，指向别处的文件或文件夹。程序不会通过链接写入，以免改动别处的文件。"
                          "请删除这个链接，或换成普通文件。")
        .arg(QDir::toNativeSeparators(path));
}

bool SetOwnPermissions(const QString& path, QFileDevice::Permissions permissions) {
    return !IsLink(path) && QFile::setPermissions(path, permissions);
}

bool WriteOwnNote(const QString& fileName, const QByteArray& bytes, QString* error) {
    // Removing a link removes the link alone.
    if (IsLink(fileName))
        QFile::remove(fileName);
    return WriteWholeFile(fileName, bytes, error);
}

bool WriteWholeFile(const QString& fileName, const QByteArray& bytes, QString* error) {
    // QSaveFile resolves a link and replaces what it points to.
    if (IsLink(fileName)) {
        *error = LinkRefusedText(fileName);
        return false;
    }
    const bool existed = QFileInfo::exists(fileName);
    QSaveFile file(fileName);
    // Unbuffered: a write that fails says so at once, not only when a buffer is flushed at commit,
    // after which QSaveFile would rename the incomplete file over the old one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        *error = FileErrorText(file.errorString());
        return false;
    }
    if (!existed)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A failure made on purpose by a test stands where the system's would: the old file stays.
    const auto refused = [&](IoFaults::Call call) {
        QString why;
        if (IoFaults::Allow(call, fileName, &why))
            return false;
        *error = FileErrorText(why);
        file.cancelWriting();
        return true;
    };
    qint64 done = 0;
    while (done < bytes.size()) {
        if (refused(IoFaults::Call::Write))
            return false;
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0) {
            *error = FileErrorText(file.errorString());
            file.cancelWriting();
            return false;
        }
        done += n;
    }
    // The commit syncs the new file, then renames it over the old one.
    if (refused(IoFaults::Call::Sync) || refused(IoFaults::Call::Rename))
        return false;
    if (!file.commit()) {
        *error = FileErrorText(file.errorString());
        return false;
    }
    return true;
}
