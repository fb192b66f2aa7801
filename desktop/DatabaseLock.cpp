/*
 * Guards a database against a second process through a lock file beside it, named like the
 * database with ".lock" added. acquire() offers its own process, host and user as the lock's
 * content and, when the lock is taken, reads the holder's host and user from it. refusal() builds
 * its message from these two, so it can name the holder only after an acquire() that returned
 * InUse.
 */
#include "DatabaseLock.h"

#include "Logging.h"

#include <QCoreApplication>
#include <QFile>
#include <QSysInfo>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Whoever may open the database may also see and take its lock: the lock file gets the
// database's permissions.
mode_t lockMode(const QString &dbPath)
{
    struct stat database = {};
    if (::stat(QFile::encodeName(dbPath).constData(), &database) != 0)
        return 0600;
    // Execute bits are dropped and the owner can always read and write: 0640 stays 0640, 0444
    // becomes 0644.
    return (database.st_mode & 0666) | 0600;
}

QByteArray userName()
{
    // A user id without a passwd entry is given as its number.
    if (const passwd *entry = ::getpwuid(::geteuid()))
        return QByteArray(entry->pw_name);
    return QByteArray::number(qulonglong(::geteuid()));
}

} // namespace

DatabaseLock::DatabaseLock(const QString &dbPath)
    : m_dbPath(dbPath)
    , m_lock(dbPath + QStringLiteral(".lock"), lockMode(dbPath))
{
}

DatabaseLock::State DatabaseLock::acquire()
{
    // The process id first, then the host and the user, a line each.
    const QByteArray content = QByteArray::number(qint64(::getpid())) + '\n'
        + QSysInfo::machineHostName().toUtf8() + '\n' + userName() + '\n';
    switch (m_lock.tryLock(content)) {
    case FileLock::Result::Held: return State::Held;
    case FileLock::Result::Taken: {
        // value() gives an empty array for a missing line, so short content leaves the names empty
        // and refusal() falls back to the plain message.
        const QList<QByteArray> lines = m_lock.holderContent().split('\n');
        m_holderHost = QString::fromUtf8(lines.value(1)).trimmed();
        m_holderUser = QString::fromUtf8(lines.value(2)).trimmed();
        return State::InUse;
    }
    case FileLock::Result::Failed: break;
    }
    qCWarning(lcStorage).noquote()
        << "no lock can be made at" << m_lock.path() << "-" << m_lock.errorString()
        << "- the database is not guarded against a second process";
    return State::Unavailable;
}

void DatabaseLock::release()
{
    m_lock.release();
}

QString DatabaseLock::inUseMessage()
{
    return QCoreApplication::translate("DatabaseLock",
                                       "This database is open in another Dayledger window.");
}

QString DatabaseLock::refusal() const
{
    if (m_holderUser.isEmpty() || m_holderHost.isEmpty())
        return inUseMessage();
    return inUseMessage() + QLatin1Char('\n')
        + QCoreApplication::translate("DatabaseLock", "It is open for user %1 on host %2.")
              .arg(m_holderUser, m_holderHost);
}
