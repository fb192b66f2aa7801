#pragma once

#include <QSqlError>
#include <QString>

// What a failed statement means to the user, in the words the pages show: one place, so that a
// read and a write that fail for the same reason say the same.
class StorageFault
{
public:
    enum Kind {
        None,
        Busy,      // another connection or program holds the lock past the busy timeout
        Damaged,   // the disk failed a read or write
        Corrupt,   // the file's content is not a sound database
        ReadOnly,  // the file or its folder cannot be written
        Full,      // no room left on the disk
        Removed,   // the file was removed or replaced while open: nothing more is written
        Restoring, // a restore kept the write waiting past its timeout
        Failed,    // anything else
    };

    static Kind kind(const QSqlError &error);
    // The error of a fault that storage itself finds (Removed, Restoring), for the callers
    // of a write to show like any other.
    static QSqlError error(Kind kind);

    // `couldNot` names what failed ("Could not read the tasks"); the reason follows it:
    // "Could not read the tasks: the database is busy." A damaged file gets damagedFile().
    static QString message(const QString &couldNot, const QSqlError &error);
    static QString message(const QString &couldNot, Kind kind);

    // "The database file is damaged", with the way out.
    static QString damagedFile();
    // "The database file was removed or replaced while Dayledger was running"
    static QString removedFile();
    // What a database that cannot be written says, once at start and on registration.
    static QString readOnlyDatabase();
};
