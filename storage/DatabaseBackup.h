#pragma once

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QString>

// Copies of a live database and back: each a consistent state of the file while other
// connections go on writing (the copy reads one snapshot; the restore writes in one step).
// Meant for a worker's connection: a big file takes a while.
class DatabaseBackup
{
    Q_DECLARE_TR_FUNCTIONS(DatabaseBackup)

public:
    // Writes the open database to `target`, owner-only, replacing a file there only once the
    // whole copy is on disk.
    static bool copy(const QSqlDatabase &db, const QString &target, QString *error);
    // The same through SQLite's online backup from the open handle: it reads what the
    // connection reads, also of a file that has lost its name, and needs no statement.
    static bool copyOpen(const QSqlDatabase &db, const QString &target, QString *error);
    // Whether `file` is a sound database of this application (PRAGMA integrity_check).
    static bool check(const QString &file, QString *error);
    // Replaces the content of the open database with that of `source`, through SQLite's
    // online backup: other connections see either the old content or the new.
    static bool restore(const QSqlDatabase &db, const QString &source, QString *error);
};
