#pragma once

#include <QByteArray>
#include <QString>

// Replaces fileName by bytes only when every byte was written: a full disk or a refused write
// leaves an existing file exactly as it was. New files are readable by their owner only, since
// what we write (exports, settings, reports) holds names. On failure, *error says why, in Chinese
// where the cause is known (a full disk).
bool WriteWholeFile(const QString& fileName, const QByteArray& bytes, QString* error);

// The operating system's reason for a failed file operation, in Chinese where it is a common one.
QString FileErrorText(const QString& systemText);
