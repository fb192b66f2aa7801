#pragma once

#include "BusyTimeout.h"

#include <QSqlDatabase>
#include <QSqlError>

class WriteGate;

// One write on a connection, from its start to its end: it waits the write timeout for the
// lock (BusyTimeout::Writing) and passes the file's WriteGate, which refuses it once the file
// has lost its name and holds it back while a restore runs. Nested scopes on one connection
// pass each on their own.
class WriteScope
{
public:
    explicit WriteScope(const QSqlDatabase &db);
    ~WriteScope();
    WriteScope(const WriteScope &) = delete;
    WriteScope &operator=(const WriteScope &) = delete;

    // False when the gate refused the write; error() says why.
    bool isOpen() const { return m_open; }
    QSqlError error() const { return m_error; }
    // A statement or commit that failed inside the scope, in the words of its cause: a commit
    // the gate turned back reads as what the gate found.
    QSqlError explain(const QSqlError &failure) const;

    // The gate a connection's writes pass (DbManager sets it at open); null for none.
    static void setGate(const QSqlDatabase &db, WriteGate *gate);
    static WriteGate *gateOf(const QSqlDatabase &db);

private:
    BusyTimeout::Writing m_writing;
    WriteGate *m_gate;
    const void *m_connection;
    bool m_open = true;
    QSqlError m_error;
};
