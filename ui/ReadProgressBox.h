#pragma once

#include "Spreadsheet.h"

#include <QString>
#include <functional>
#include <optional>

class QWidget;

// Runs a long read (a file of names) on a thread of its own while a progress bar with 取消 shows,
// modal on the window that asked for it; the stage and the other windows go on painting. False
// when 取消 stopped the read: it is gone when this returns, and nothing is to be said. An error of
// the read is thrown here as the read threw it.
// In a test the hook is on: nothing shows; a prepared answer of kind Progress holds the read at
// its first step, which is then recorded as the progress shown, and answered (false: 取消).
bool RunReadWithProgress(QWidget* window, const QString& text, const std::function<void(TReadProgress&)>& read);

// The same for a read that gives a value: empty when 取消 stopped it.
template <typename T>
std::optional<T> ReadWithProgress(QWidget* window, const QString& text, const std::function<T(TReadProgress&)>& read) {
    std::optional<T> result;
    if (!RunReadWithProgress(window, text, [&](TReadProgress& progress) { result = read(progress); }))
        return std::nullopt;
    return result;
}

// Reading threads that have not ended yet.
int ReadsRunning();
