/*
 * Carries a write through its file's gate: the constructor enters, the destructor leaves, and
 * explain() rewords a failure once the file is gone. The gate is found through a dynamic property
 * on the driver, so a copy of the QSqlDatabase leads to it too.
 */
#include "WriteScope.h"

#include "SqliteHandle.h"
#include "StorageFault.h"
#include "WriteGate.h"

#include <QSqlDriver>
#include <QVariant>

namespace {

// Kept on the driver object, which every copy of the connection's handle shares.
const char *const kGate = "dayledgerWriteGate";

} // namespace

void WriteScope::setGate(const QSqlDatabase &db, WriteGate *gate)
{
    // A bare pointer: the gate must outlive its use by the connection.
    if (db.driver())
        db.driver()->setProperty(kGate, QVariant::fromValue(static_cast<QObject *>(gate)));
}

WriteGate *WriteScope::gateOf(const QSqlDatabase &db)
{
    return db.driver() ? qobject_cast<WriteGate *>(db.driver()->property(kGate).value<QObject *>())
                       : nullptr;
}

WriteScope::WriteScope(const QSqlDatabase &db)
    : m_writing(db)
    , m_gate(gateOf(db))
    , m_connection(SqliteHandle::of(db))
{
    if (!m_gate)
        return;
    switch (m_gate->enter(m_connection, BusyTimeout::writeMsecs(db))) {
    case WriteGate::Passage::Open: return;
    case WriteGate::Passage::Removed: m_error = StorageFault::error(StorageFault::Removed); break;
    case WriteGate::Passage::Restoring:
        m_error = StorageFault::error(StorageFault::Restoring);
        break;
    }
    m_open = false;
}

WriteScope::~WriteScope()
{
    // A refused write was never counted, so it has nothing to leave.
    if (m_gate && m_open)
        m_gate->leave(m_connection);
}

QSqlError WriteScope::explain(const QSqlError &failure) const
{
    if (m_gate && failure.isValid() && m_gate->fileRemoved())
        return StorageFault::error(StorageFault::Removed);
    return failure;
}
