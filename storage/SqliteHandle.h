#pragma once

#include <QSqlDatabase>

struct sqlite3;

// The SQLite handle under a Qt connection, for what the driver does not offer (busy timeouts,
// the online backup, the read-only state). Debian's driver links the system libsqlite3, the
// library this one links too. Null for a connection that is not an open SQLite one.
class SqliteHandle
{
public:
    static sqlite3 *of(const QSqlDatabase &db);
};
