/*
 * Writes the crash report through Win32 handles carried in the long long handle and turns a
 * backtrace into module-and-offset lines. It catches unhandled structured exceptions with a filter
 * that passes a short description to the report function given at install, then lets the system
 * end the process.
 */
#include "CrashReport.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {
void (*g_report)(const char*) = nullptr;

LONG WINAPI onException(EXCEPTION_POINTERS* info) {
    const DWORD code = info && info->ExceptionRecord ? info->ExceptionRecord->ExceptionCode : 0;
    char what[64];
    // The longest label, EXCEPTION_ILLEGAL_INSTRUCTION, plus " (0x", eight hex digits and ")"
    // takes 42 characters, well inside the 64. A code not listed, or 0 where no record came, gets
    // the general label.
    std::snprintf(what, sizeof what, "%s (0x%08lX)",
                  code == EXCEPTION_ACCESS_VIOLATION      ? "EXCEPTION_ACCESS_VIOLATION"
                  : code == EXCEPTION_STACK_OVERFLOW      ? "EXCEPTION_STACK_OVERFLOW"
                  : code == EXCEPTION_INT_DIVIDE_BY_ZERO  ? "EXCEPTION_INT_DIVIDE_BY_ZERO"
                  : code == EXCEPTION_ILLEGAL_INSTRUCTION ? "EXCEPTION_ILLEGAL_INSTRUCTION"
                                                          : "未处理的异常",
                  static_cast<unsigned long>(code));
    if (g_report)
        g_report(what);
    // The exception goes on to the system's own handling, so the process ends as it would have
    // without the filter.
    return EXCEPTION_CONTINUE_SEARCH;
}

} // namespace

long long CreateCrashFile(const char* path) {
    wchar_t wide[4300];
    // The wide buffer is as large as the path buffer the caller builds. A path that does not fit
    // makes the call return 0, and no file is made.
    if (MultiByteToWideChar(CP_UTF8, 0, path, -1, wide, 4300) == 0)
        return -1;
    // CREATE_NEW: never an existing file, nor whatever a planted link points to.
    HANDLE file = CreateFileW(wide, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    return file == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<long long>(file);
}

void WriteCrashText(long long file, const char* text) {
    DWORD written = 0;
    WriteFile(reinterpret_cast<HANDLE>(file), text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
}

void WriteCrashBacktrace(long long file) {
    void* frames[64];
    const USHORT depth = CaptureStackBackTrace(0, 64, frames, nullptr);
    for (USHORT i = 0; i < depth; ++i) {
        HMODULE module = nullptr;
        char name[MAX_PATH] = "?";
        // Finds the module that holds the frame's address without raising its reference count.
        // Where none is found, module stays null, the name stays "?" and the offset below is the
        // raw address.
        if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                   GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                               static_cast<LPCSTR>(frames[i]), &module)) {
            GetModuleFileNameA(module, name, sizeof name);
        }
        // Keeps only the file name after the last backslash, so C:\dir\x.dll is written as x.dll.
        const char* base = std::strrchr(name, '\\');
        char line[512];
        std::snprintf(line, sizeof line, "%s+0x%llx\n", base ? base + 1 : name,
                      static_cast<unsigned long long>(reinterpret_cast<const char*>(frames[i]) -
                                                      reinterpret_cast<const char*>(module)));
        WriteCrashText(file, line);
    }
}

void CloseCrashFile(long long file) {
    CloseHandle(reinterpret_cast<HANDLE>(file));
}

void CrashTime(char* stamp, unsigned stampSize, char* line, unsigned lineSize) {
    SYSTEMTIME t;
    GetLocalTime(&t);
    std::snprintf(stamp, stampSize, "%04u%02u%02u-%02u%02u%02u", t.wYear, t.wMonth, t.wDay, t.wHour,
                  t.wMinute, t.wSecond);
    std::snprintf(line, lineSize, "时间: %04u-%02u-%02u %02u:%02u:%02u\n", t.wYear, t.wMonth, t.wDay, t.wHour,
                  t.wMinute, t.wSecond);
}

void InstallPlatformCrashHandlers(void (*report)(const char*)) {
    g_report = report;
    SetUnhandledExceptionFilter(&onException);
}
