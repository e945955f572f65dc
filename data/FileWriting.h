#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

// Replaces fileName by bytes only when every byte was written: a full disk or a refused write
// leaves an existing file exactly as it was. New files are readable by their owner only, since
// what we write (exports, settings, reports) holds names. On failure, *error says why, in Chinese
// where the cause is known (a full disk). A link at fileName is refused: it would write its target.
bool WriteWholeFile(const QString& fileName, const QByteArray& bytes, QString* error);

// For a small note only the program keeps under that name (beside the lock, beside the crash
// reports): a link found there is removed, never followed, and the note written in its place.
bool WriteOwnNote(const QString& fileName, const QByteArray& bytes, QString* error);

// A symbolic link, a Windows junction or shortcut at path, whether or not it leads anywhere. A Data
// folder copied from a zip or a USB stick can carry one where the program keeps its own files.
bool IsLink(const QString& path);
// Why nothing was written at path: it is a link.
QString LinkRefusedText(const QString& path);
// Sets the permissions of a file or folder of the program's own; a link is left alone (false),
// so its target never gets them.
bool SetOwnPermissions(const QString& path, QFileDevice::Permissions permissions);

// The operating system's reason for a failed file operation, in Chinese where it is a common one.
QString FileErrorText(const QString& systemText);
