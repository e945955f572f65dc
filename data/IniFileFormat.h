#pragma once

#include <QByteArray>
#include <string>

// The bytes of Config.ini as this platform's programs write it, from the text in UTF-8 with LF.
// Reading takes either form (UTF-8, or the Chinese ANSI code page), with either line end.
QByteArray IniFileBytes(const std::string& utf8Text);
