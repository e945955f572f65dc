/*
 * Holds the lock as an open handle to the file that shares nothing with other openers, kept until
 * the object is destroyed.
 */
#include "HeldLock.h"

#include <QDir>
#include <windows.h>

THeldLock::~THeldLock() {
    if (m_handle != -1)
        CloseHandle(reinterpret_cast<HANDLE>(m_handle));
}

// Opened with no sharing: while this process has it open, another cannot open it, and Windows
// closes it when the process ends.
THeldLock::TResult THeldLock::take(QString* error) {
    const std::wstring name = QDir::toNativeSeparators(m_fileName).toStdWString();
    // OPEN_ALWAYS creates the file where it is missing, so only another open handle, not a missing
    // file, keeps the lock from being taken.
    HANDLE file = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD why = GetLastError();
        if (why == ERROR_SHARING_VIOLATION || why == ERROR_LOCK_VIOLATION)
            return TResult::HeldElsewhere;
        wchar_t* text = nullptr;
        // The system allocates the text, which LocalFree releases below; where there is no text,
        // the error number itself is reported.
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                           FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, why, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
        *error = text ? QString::fromWCharArray(text).trimmed() : QStringLiteral("Windows error %1").arg(why);
        LocalFree(text);
        return TResult::Failed;
    }
    m_handle = reinterpret_cast<qintptr>(file);
    return TResult::Taken;
}
