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
        Busy,     // another connection or program holds the lock past the busy timeout
        Damaged,  // the disk failed a read or write
        Corrupt,  // the file's content is not a sound database
        ReadOnly, // the file or its folder cannot be written
        Full,     // no room left on the disk
        Failed,   // anything else
    };

    static Kind kind(const QSqlError &error);

    // `couldNot` names what failed ("Could not read the tasks"); the reason follows it:
    // "Could not read the tasks: the database is busy." A damaged file gets damagedFile().
    static QString message(const QString &couldNot, const QSqlError &error);
    static QString message(const QString &couldNot, Kind kind);

    // "The database file is damaged", with the way out.
    static QString damagedFile();
    // What a database that cannot be written says, once at start and on registration.
    static QString readOnlyDatabase();
};
