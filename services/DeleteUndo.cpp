/*
 * Keeps the rows of the latest delete for a limited time and puts them back on request. An offer
 * stores rows, callback and message and starts the timer; undo takes the rows away and restores
 * them either at once or as a job on the worker that holds them. Both ways end in finishUndo,
 * which compares offer numbers so that a late outcome leaves a newer offer's bar alone.
 */
#include "DeleteUndo.h"

#include "AuthService.h"
#include "DatabaseWorker.h"
#include "DeletedRows.h"
#include "Logging.h"
#include "WriteTransaction.h"

namespace {

// Puts every kept row back in one transaction; the reason when that failed.
QString restoreAll(DeletedRows &rows)
{
    WriteTransaction transaction(rows.database());
    if (transaction.isOpen() && rows.restore() && transaction.commit())
        return {};
    // The rows' own error comes first; without one, the transaction's is used. Callers read an
    // empty string as success, so a failure without text still needs words.
    const QString error = rows.lastError().isValid() ? rows.lastError().text()
                                                     : transaction.error().text();
    return error.isEmpty() ? QStringLiteral("unknown error") : error;
}

} // namespace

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

DeleteUndo::~DeleteUndo()
{
    dropRows();
}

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

void DeleteUndo::offer(std::unique_ptr<DeletedRows> rows, const QString &message, Restored restored,
                       DatabaseWorker *home)
{
    // The old rows go before m_home changes, since dropRows hands them to the worker they came
    // with.
    dropRows();
    m_rows = std::move(rows);
    m_home = home;
    ++m_offer;
    m_restored = std::move(restored);
    m_message = message;
    restartClock();
    Q_EMIT changed();
}

bool DeleteUndo::undo()
{
    if (!m_rows)
        return false;
    if (m_home) {
        undoOnWorker();
        return true;
    }
    const QString error = restoreAll(*m_rows);
    // The rows go even when restoring failed, so a second undo returns false at once.
    m_rows.reset();
    const Restored after = std::move(m_restored);
    m_restored = {};
    finishUndo(m_offer, error.isEmpty(), error, after);
    return error.isEmpty();
}

void DeleteUndo::undoOnWorker()
{
    // The shared_ptr keeps the job copyable, which a captured unique_ptr would not.
    auto rows = std::make_shared<std::unique_ptr<DeletedRows>>(std::move(m_rows));
    const Restored after = std::move(m_restored);
    m_restored = {};
    const quint64 offer = m_offer;
    // Counted rather than flagged, as a second undo can start before the first ends.
    ++m_restoring;
    Q_EMIT changed(); // no longer offered while it is under way
    Q_EMIT restoringChanged();
    QPointer<DeleteUndo> self(this);
    m_home->post(
        [rows](DbManager &) {
            const QString error = restoreAll(**rows);
            rows->reset(); // the copies are dropped on the connection that made them
            return QVariant(error);
        },
        [self, offer, after](const QVariant &result) {
            if (!self)
                return;
            --self->m_restoring;
            self->finishUndo(offer, result.toString().isEmpty(), result.toString(), after);
            Q_EMIT self->restoringChanged();
        });
}

void DeleteUndo::finishUndo(quint64 offer, bool restored, const QString &error,
                            const Restored &after)
{
    if (!restored) {
        qCWarning(lcStorage) << "Cannot undo the delete:" << error;
        // With offer 3 being restored and offer 4 already made, a failure of 3 is only logged,
        // while a success still runs its callback.
        if (offer != m_offer)
            return;
        m_restored = {};
        // A message without rows keeps the bar shown with nothing to undo, until the clock runs
        // out.
        m_message = tr("The delete could not be undone.");
        restartClock();
        Q_EMIT changed();
        return;
    }
    if (offer == m_offer)
        forget();
    if (after)
        after();
}

void DeleteUndo::dismiss()
{
    if (shown())
        forget();
}

void DeleteUndo::dropRows()
{
    if (m_rows && m_home)
        m_home->dispose(std::move(m_rows));
    m_rows.reset();
}

void DeleteUndo::forget()
{
    dropRows();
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
    // tr fills in %n first and arg the name last, so a name containing %n stays as typed.
    return tr("Deleted \"%1\" (%n task(s) unlinked)", nullptr, int(unlinkedTasks)).arg(name);
}

QString DeleteUndo::deletedDone(qint64 count)
{
    return tr("Deleted %n done task(s)", nullptr, int(count));
}
