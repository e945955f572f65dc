#pragma once

#include <QString>
#include <QStringList>

// Prints an answer of the command line (--help, --version, --verify-record) where the user typed
// the command: standard output, or standard error when error is true.
void PrintText(const QString& text, bool error);
// The program's arguments as the user typed them, also characters outside the ANSI code page.
QStringList CommandLineArguments(int argc, char** argv);
