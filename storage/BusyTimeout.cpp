/*
 * Switches a connection between a short and a long lock wait. Both waits and a nesting depth are
 * stored as dynamic properties of the driver, and each change is followed by a call that passes
 * the wait now due to SQLite. A Writing scope raises the depth for its lifetime, so the long wait
 * holds until the outermost scope ends.
 */
#include "BusyTimeout.h"

#include "SqliteHandle.h"

#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

namespace {

// Kept on the driver object, which every copy of the connection's handle shares.
const char *const kRead = "dayledgerReadTimeout";
const char *const kWrite = "dayledgerWriteTimeout";
const char *const kDepth = "dayledgerWriteDepth";

int property(const QSqlDatabase &db, const char *name, int fallback)
{
    // A missing driver and an unset property both yield the fallback, so a connection that was not
    // configured gets the default waits.
    const QVariant value = db.driver() ? db.driver()->property(name) : QVariant();
    return value.isValid() ? value.toInt() : fallback;
}

} // namespace

void BusyTimeout::configure(const QSqlDatabase &db, int readMsecs, int writeMsecs)
{
    if (!db.driver())
        return;
    db.driver()->setProperty(kRead, readMsecs);
    db.driver()->setProperty(kWrite, writeMsecs);
    apply(db);
}

int BusyTimeout::writeMsecs(const QSqlDatabase &db)
{
    return property(db, kWrite, kWriteMsecs);
}

void BusyTimeout::apply(const QSqlDatabase &db)
{
    sqlite3 *handle = SqliteHandle::of(db);
    if (!handle)
        return;
    const bool writing = property(db, kDepth, 0) > 0;
    sqlite3_busy_timeout(
        handle, writing ? property(db, kWrite, kWriteMsecs) : property(db, kRead, kReadMsecs));
}

BusyTimeout::Writing::Writing(const QSqlDatabase &db)
    : m_db(db)
{
    if (!m_db.driver())
        return;
    // Nested scopes take the depth 0, 1, 2; when the inner one ends it is back at 1, which still
    // selects the write wait.
    m_db.driver()->setProperty(kDepth, property(m_db, kDepth, 0) + 1);
    apply(m_db);
}

BusyTimeout::Writing::~Writing()
{
    if (!m_db.driver())
        return;
    m_db.driver()->setProperty(kDepth, property(m_db, kDepth, 1) - 1);
    apply(m_db);
}
