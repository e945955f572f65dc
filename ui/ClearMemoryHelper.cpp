#include "ClearMemoryHelper.h"

#include <QCoreApplication>

#if defined(Q_OS_WIN)
#include <windows.h>
#elif defined(__GLIBC__)
#include <malloc.h>
#endif

void TrimWorkingSet() {
#if defined(Q_OS_WIN)
    SetProcessWorkingSetSize(GetCurrentProcess(), static_cast<SIZE_T>(-1), static_cast<SIZE_T>(-1));
#elif defined(__GLIBC__)
    malloc_trim(0);
#endif
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
