#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// An exclusive lock on a file of its own, taken with flock(2): the system lets go of it when
// the holding process ends, however it ends, so a lock left by a dead process is free for
// the next one, also for another user. The holder writes a few lines into the file (who it
// is), which a refused process can read.
class FileLock
{
public:
    enum class Result {
        Held,  // this process has it
        Taken, // a live process has it
        Failed // no lock can be had there (no folder, a read-only one)
    };

    // `mode`: the permissions a new lock file gets, past the umask.
    explicit FileLock(const QString &path, mode_t mode = 0600);
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // Never waits. `content` goes into the file once it is held.
    Result tryLock(const QByteArray &content);
    // Removes the file, then lets go: a process that opened it meanwhile finds it gone.
    void release();
    bool isHeld() const { return m_fd >= 0; }
    QString path() const { return m_path; }
    // What the holder wrote, read when tryLock found the lock taken.
    QByteArray holderContent() const { return m_holderContent; }
    // Why tryLock failed.
    QString errorString() const { return m_error; }

private:
    int openFile(bool *writable);
    bool sameFileAsPath(int fd) const;
    int replaceUnwritable(int lockedFd, const QByteArray &content);

    QString m_path;
    mode_t m_mode;
    int m_fd = -1;
    QByteArray m_holderContent;
    QString m_error;
};
