#include "FileLock.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kAttempts = 5;
constexpr qint64 kMaxContent = 4096;

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool writeWhole(int fd, const QByteArray &content)
{
    if (::ftruncate(fd, 0) != 0)
        return false;
    qint64 written = 0;
    while (written < content.size()) {
        const ssize_t n = ::pwrite(fd, content.constData() + written,
                                   size_t(content.size() - written), off_t(written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += n;
    }
    return true;
}

QByteArray readHead(int fd)
{
    QByteArray content(kMaxContent, Qt::Uninitialized);
    const ssize_t n = ::pread(fd, content.data(), size_t(content.size()), 0);
    content.truncate(n > 0 ? int(n) : 0);
    return content;
}

} // namespace

FileLock::FileLock(const QString &path, mode_t mode)
    : m_path(path)
    , m_mode(mode)
{
}

FileLock::~FileLock()
{
    release();
}

int FileLock::openFile(bool *writable)
{
    const QByteArray name = QFile::encodeName(m_path);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                        m_mode);
        if (fd >= 0) {
            // Past the umask, as SQLite does with the files it keeps beside a database.
            ::fchmod(fd, m_mode);
            *writable = true;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
        fd = ::open(name.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        *writable = fd >= 0;
        // Another user's file that we may read but not write: it can still be locked.
        if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
            fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        // Removed between the two opens: its holder let go of it.
        if (fd >= 0 || errno != ENOENT)
            return fd;
    }
    return -1;
}

bool FileLock::sameFileAsPath(int fd) const
{
    struct stat opened = {};
    struct stat named = {};
    return ::fstat(fd, &opened) == 0 && opened.st_nlink > 0
        && ::lstat(QFile::encodeName(m_path).constData(), &named) == 0
        && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

FileLock::Result FileLock::tryLock(const QByteArray &content)
{
    if (m_fd >= 0)
        return Result::Held;
    m_holderContent.clear();
    m_error.clear();
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        bool writable = false;
        int fd = openFile(&writable);
        if (fd < 0) {
            m_error = systemError(errno);
            return Result::Failed;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int why = errno;
            if (why == EWOULDBLOCK) {
                // The file at the path, rather than the one opened: a holder that just put
                // its own in place of an unwritable one names itself there.
                QFile named(m_path);
                m_holderContent = named.open(QIODevice::ReadOnly) ? named.read(kMaxContent)
                                                                  : readHead(fd);
                ::close(fd);
                return Result::Taken;
            }
            ::close(fd);
            m_error = systemError(why);
            return Result::Failed;
        }
        // Its holder removed it between our open and our lock, letting go: that name is dead.
        if (!sameFileAsPath(fd)) {
            ::close(fd);
            continue;
        }
        if (!writable)
            fd = replaceUnwritable(fd, content);
        else
            writeWhole(fd, content);
        m_fd = fd;
        return Result::Held;
    }
    m_error = QCoreApplication::translate("FileLock", "the lock file keeps changing");
    return Result::Failed;
}

// Left by another user whose process has ended: a file of our own, locked before it takes
// the name, puts our lines in its place. Where the folder does not allow that, the lock on
// the old file is held all the same.
int FileLock::replaceUnwritable(int lockedFd, const QByteArray &content)
{
    const QByteArray name = QFile::encodeName(m_path);
    const QByteArray fresh = name + ".new-" + QByteArray::number(qint64(::getpid()));
    const int fd = ::open(fresh.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                          m_mode);
    if (fd < 0)
        return lockedFd;
    ::fchmod(fd, m_mode);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !writeWhole(fd, content)
        || ::rename(fresh.constData(), name.constData()) != 0) {
        ::unlink(fresh.constData());
        ::close(fd);
        return lockedFd;
    }
    ::close(lockedFd);
    return fd;
}

void FileLock::release()
{
    if (m_fd < 0)
        return;
    if (sameFileAsPath(m_fd))
        ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
    m_fd = -1;
}
