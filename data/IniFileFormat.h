#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

// How this platform's programs write a Config.ini that tells no encoding of its own yet (a new
// file, or one of plain ASCII). An existing file keeps its encoding and line ends.
// The line end of such a file.
QString IniNewLineEnd();
// Whether text goes into such a file in the ANSI code page (else in UTF-8).
bool IniWritesAnsi(const QString& text);

// The Chinese code page as Windows reads and writes it: code page 936 (Notepad's "ANSI" on a
// Chinese Windows), not GB18030 where the two differ (0x80 is €, 0xFF is U+F8F5, the codes that
// GB18030 gave characters of their own are 936's private-use ones, and there is no four-byte
// sequence). A byte that is no character there reads as U+FFFD.
QString IniDecodeAnsi(QByteArrayView bytes);
// nullopt when the text holds a character that code page 936 cannot hold.
std::optional<QByteArray> IniEncodeAnsi(const QString& text);
