#pragma once

#include "Spreadsheet.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

// How long a read that was told to stop (取消, or the program ending while it runs) is waited
// for. Every read of ours stops within milliseconds; one that does not (a file on a network share
// that stopped answering) is left to end on its own thread, and the caller goes on as if 取消 had
// stopped it: neither the window nor the program's end waits for it.
inline constexpr int kStoppedReadWaitMs = 2000;

// Runs a long read (a file of names) on a thread of its own while a progress bar with 取消 shows,
// modal on the window that asked for it; the stage and the other windows go on painting. False
// when 取消 stopped the read, or the program is ending: nothing is to be said. An error of the read
// is thrown here as the read threw it.
// The read is copied and may outlive this call (see kStoppedReadWaitMs): it must own everything it
// uses (capture by value) and give its result through ReadWithProgress, never through a reference
// to the caller's variables.
// In a test the hook is on: nothing shows; a prepared answer of kind Progress holds the read at
// its first step, which is then recorded as the progress shown, and answered (false: 取消).
bool RunReadWithProgress(QWidget* window, const QString& text, std::function<void(TReadProgress&)> read);

// The same for a read that gives a value: empty when 取消 stopped it. The value is kept with the
// read until this takes it, so a read left running writes nothing of the caller's.
template <typename T>
std::optional<T> ReadWithProgress(QWidget* window, const QString& text,
                                  std::function<T(TReadProgress&)> read) {
    auto result = std::make_shared<std::optional<T>>();
    if (!RunReadWithProgress(window, text, [result, read = std::move(read)](TReadProgress& progress) {
            *result = read(progress);
        }))
        return std::nullopt;
    return std::move(*result);
}

// Reading threads that have not ended yet.
int ReadsRunning();
