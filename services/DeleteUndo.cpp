#include "DeleteUndo.h"

#include "AuthService.h"
#include "DeletedRows.h"
#include "Logging.h"
#include "WriteTransaction.h"

DeleteUndo::DeleteUndo(AuthService *auth, QObject *parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(10000);
    connect(&m_timer, &QTimer::timeout, this, &DeleteUndo::dismiss);
    // What another account deleted is none of the next one's business.
    if (auth)
        connect(auth, &AuthService::loggedOut, this, &DeleteUndo::dismiss);
}

DeleteUndo::~DeleteUndo() = default;

void DeleteUndo::setLifetime(int msecs)
{
    if (msecs == m_timer.interval())
        return;
    m_timer.setInterval(msecs);
    Q_EMIT lifetimeChanged();
}

void DeleteUndo::setHeld(bool held)
{
    if (held == m_held)
        return;
    m_held = held;
    restartClock();
    Q_EMIT heldChanged();
}

void DeleteUndo::restartClock()
{
    // A fresh full span after a hold: the user may have read nothing while it lasted.
    if (shown() && !m_held)
        m_timer.start();
    else
        m_timer.stop();
}

void DeleteUndo::offer(std::unique_ptr<DeletedRows> rows, const QString &message, Restored restored)
{
    m_rows = std::move(rows);
    m_restored = std::move(restored);
    m_message = message;
    restartClock();
    Q_EMIT changed();
}

bool DeleteUndo::undo()
{
    if (!m_rows)
        return false;
    bool restored = false;
    {
        WriteTransaction transaction(m_rows->database());
        restored = transaction.isOpen() && m_rows->restore() && transaction.commit();
    }
    if (!restored) {
        qCWarning(lcStorage) << "Cannot undo the delete:" << m_rows->lastError();
        m_rows.reset();
        m_restored = {};
        m_message = tr("The delete could not be undone.");
        restartClock();
        Q_EMIT changed();
        return false;
    }
    const Restored after = std::move(m_restored);
    forget();
    if (after)
        after();
    return true;
}

void DeleteUndo::dismiss()
{
    if (shown())
        forget();
}

void DeleteUndo::forget()
{
    m_rows.reset();
    m_restored = {};
    m_message.clear();
    m_timer.stop();
    Q_EMIT changed();
}

QString DeleteUndo::deletedName(const QString &name)
{
    return tr("Deleted \"%1\"").arg(name);
}

QString DeleteUndo::deletedCustomer(const QString &name, qint64 unlinkedTasks)
{
    if (unlinkedTasks <= 0)
        return deletedName(name);
    return tr("Deleted \"%1\" (%n task(s) unlinked)", nullptr, int(unlinkedTasks)).arg(name);
}

QString DeleteUndo::deletedDone(qint64 count)
{
    return tr("Deleted %n done task(s)", nullptr, int(count));
}
