/*
 * Writes command-line answers to standard output or error and reads the arguments, both through
 * the locale's 8-bit encoding.
 */
#include "Terminal.h"

#include <cstdio>

void PrintText(const QString& text, bool error) {
    std::FILE* out = error ? stderr : stdout;
    std::fputs(text.toLocal8Bit().constData(), out);
    // Flushed at once rather than left in the buffer.
    std::fflush(out);
}

QStringList CommandLineArguments(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}
