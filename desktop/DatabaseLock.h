#pragma once

#include "FileLock.h"

#include <QString>

// Keeps a second Dayledger process off the database file while this one has it open: an
// exclusive lock on a file beside the database (see FileLock), which names the process, host
// and user that hold it. A lock left by a process that has died is free.
class DatabaseLock
{
public:
    enum class State {
        Held,       // this process may write
        InUse,      // a live Dayledger has the file
        Unavailable // no lock can be made there (a read-only directory): not guarded
    };

    explicit DatabaseLock(const QString &dbPath);

    State acquire();
    // Lets go of the lock and removes its file.
    void release();

    // "This database is open in another Dayledger window."
    static QString inUseMessage();
    // That, and who has it open when the lock file says: after acquire() found it in use.
    QString refusal() const;
    QString holderUser() const { return m_holderUser; }
    QString holderHost() const { return m_holderHost; }

private:
    QString m_dbPath;
    FileLock m_lock;
    QString m_holderUser;
    QString m_holderHost;
};
