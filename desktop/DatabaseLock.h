#pragma once

#include <QLockFile>
#include <QString>

// Keeps a second Dayledger process off the database file while this one has it open: a
// lock file beside the database names the owning process, and one left by a process that
// has died is taken over.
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

    static QString inUseMessage();

private:
    QString m_path;
    QLockFile m_lock;
};
