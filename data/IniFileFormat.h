#pragma once

#include <QString>

// How this platform's programs write a Config.ini that tells no encoding of its own yet (a new
// file, or one of plain ASCII). An existing file keeps its encoding and line ends.
// The line end of such a file.
QString IniNewLineEnd();
// Whether text goes into such a file in the ANSI code page (else in UTF-8).
bool IniWritesAnsi(const QString& text);
