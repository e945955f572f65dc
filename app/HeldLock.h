#pragma once

#include <QString>

// A lock the operating system holds for this process and lets go of when the process ends, however
// it ends. A lock file left by a program that died is told from one of a running program by it,
// never by a process id, which the system may since have given to another process.
class THeldLock {
public:
    explicit THeldLock(const QString& fileName) : m_fileName(fileName) {}
    ~THeldLock();
    THeldLock(const THeldLock&) = delete;
    THeldLock& operator=(const THeldLock&) = delete;

    enum class TResult { Taken, HeldElsewhere, Failed };
    // On Failed, *error holds the system's words.
    TResult take(QString* error);

private:
    QString m_fileName;
    qintptr m_handle = -1;
};
