#include "DatabaseLock.h"

#include "Logging.h"

#include <QCoreApplication>

DatabaseLock::DatabaseLock(const QString &dbPath)
    : m_path(dbPath + QStringLiteral(".lock"))
    , m_lock(m_path)
{
    // Never stale by age: the app holds the file for as long as it runs. A dead owner is
    // still recognised by its process id.
    m_lock.setStaleLockTime(0);
}

DatabaseLock::State DatabaseLock::acquire()
{
    if (m_lock.tryLock(0))
        return State::Held;
    if (m_lock.error() == QLockFile::LockFailedError)
        return State::InUse;
    qCWarning(lcStorage).noquote() << "no lock can be made at" << m_path
                                   << "- the database is not guarded against a second process";
    return State::Unavailable;
}

QString DatabaseLock::inUseMessage()
{
    return QCoreApplication::translate("DatabaseLock",
                                       "This database is open in another Dayledger window.");
}
