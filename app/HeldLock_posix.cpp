/*
 * Holds the lock as an flock on a descriptor kept open for the object's life, so the system lets
 * go of it when the descriptor closes or the process ends.
 */
#include "HeldLock.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

THeldLock::~THeldLock() {
    if (m_handle >= 0)
        ::close(static_cast<int>(m_handle)); // the lock goes with the descriptor
}

THeldLock::TResult THeldLock::take(QString* error) {
    const int fd =
        ::open(QFile::encodeName(m_fileName).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return TResult::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int why = errno;
        ::close(fd);
        // With LOCK_NB, EWOULDBLOCK means another open description of the file holds the lock, in
        // this process or another.
        if (why == EWOULDBLOCK)
            return TResult::HeldElsewhere;
        *error = QString::fromLocal8Bit(std::strerror(why));
        return TResult::Failed;
    }
    m_handle = fd;
    return TResult::Taken;
}
