/*
 * Runs database backups and restores as jobs on the worker and publishes their progress as busy,
 * message and signals. A backup request goes through startBackup(), which hands the job over or
 * notes it in m_waiting until the worker is free. Each job returns an error text, empty on
 * success, and backupDone() or restoreDone() turns it into the message. The jobs capture copies,
 * not this object, and the result callbacks hold a QPointer because the service may be gone by the
 * time they run.
 */
#include "BackupService.h"

#include "DatabaseBackup.h"
#include "DatabaseWorker.h"
#include "DbManager.h"
#include "Logging.h"
#include "StoredTime.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QVariantMap>

BackupService::BackupService(const QString &databasePath, DatabaseWorker *worker, QObject *parent)
    : QObject(parent)
    , m_databasePath(databasePath)
    , m_folder(databasePath)
    , m_worker(worker)
{
    // The worker may be busy again by the time this runs, so the request stays noted until a
    // finish finds it free. The flag is cleared first because startBackup() sets it anew if it has
    // to wait again.
    connect(m_worker, &DatabaseWorker::finished, this, [this] {
        if (m_waiting && !m_worker->busy()) {
            m_waiting = false;
            startBackup();
        }
    });
}

QString BackupService::newest() const
{
    const QDateTime time = m_folder.newestTime();
    return time.isValid() ? time.toString(StoredTime::minuteFormat()) : QString();
}

QVariantList BackupService::backups() const
{
    QVariantList list;
    const QStringList files = m_folder.files();
    for (const QString &file : files) {
        list.append(QVariantMap{
            { QStringLiteral("path"), file },
            { QStringLiteral("label"),
              QFileInfo(file).lastModified().toString(StoredTime::minuteFormat()) },
        });
    }
    return list;
}

QString BackupService::keptBeforeRestore() const
{
    // The name is fixed: "tasks.db" gives "tasks.db.before-restore", and a second restore writes
    // to the same path.
    return m_databasePath + QStringLiteral(".before-restore");
}

void BackupService::backUpIfDue()
{
    // The file named for today is the only record that the day's backup was made; nothing else is
    // stored.
    if (m_busy || m_waiting || QFile::exists(m_folder.fileFor(QDate::currentDate())))
        return;
    startBackup();
}

void BackupService::backUpNow()
{
    if (m_busy || m_waiting)
        return;
    startBackup();
}

bool BackupService::startBackup()
{
    // False here means postponed, not dropped. One flag holds the request, so several made while
    // the worker is busy become one backup.
    if (m_worker->busy()) {
        m_waiting = true;
        return false;
    }
    // The target is fixed before the job runs, so a backup that crosses midnight keeps the date it
    // was started on.
    const BackupFolder folder = m_folder;
    const QString target = m_folder.fileFor(QDate::currentDate());
    const bool started = m_worker->start(
        tr("Backing up"), false,
        [folder, target](DbManager &db, JobControl &) -> QVariant {
            // Each step needs the one before: rotate() runs only after a successful copy, so a
            // failed backup does not touch the older ones.
            QString error;
            if (!db.isOpen())
                error = BackupService::tr("the database cannot be opened");
            else if (folder.make(&error) && DatabaseBackup::copy(db.database(), target, &error))
                folder.rotate();
            return error;
        },
        [self = QPointer<BackupService>(this)](const QVariant &result) {
            if (self)
                self->backupDone(result.toString());
        });
    // Only a job that was taken sets busy, since its callback is what clears it.
    if (started)
        setBusy(true);
    return started;
}

void BackupService::backupDone(const QString &error)
{
    setBusy(false);
    if (error.isEmpty()) {
        setMessage(tr("Backed up at %1.").arg(newest()));
        Q_EMIT backedUp();
    } else {
        qCWarning(lcStorage).noquote() << "Backup failed:" << error;
        setMessage(tr("Could not back up the database: %1.").arg(error));
    }
    // Sent after a failure too; it is the one change signal of both newest and backups.
    Q_EMIT backupsChanged();
}

bool BackupService::restore(const QString &backupPath)
{
    // Unlike a backup, a restore is never postponed: the user is told to try again.
    if (m_busy || m_worker->busy()) {
        setMessage(tr("Could not restore: another job is under way; try again in a moment."));
        return false;
    }
    if (!QFileInfo(backupPath).isFile()) {
        setMessage(tr("Could not restore: %1 does not exist.").arg(backupPath));
        return false;
    }
    const QString kept = keptBeforeRestore();
    const bool started = m_worker->start(
        tr("Restoring"), false,
        [backupPath, kept](DbManager &db, JobControl &) -> QVariant {
            // The order protects the data: the chosen copy is checked, then the current content is
            // kept, and only then is it replaced. A failure in either of the first two steps
            // returns before restore() is called.
            QString error;
            if (!db.isOpen())
                return BackupService::tr("the database cannot be opened");
            if (!DatabaseBackup::check(backupPath, &error))
                return BackupService::tr("the copy is not usable (%1)").arg(error);
            if (!DatabaseBackup::copy(db.database(), kept, &error))
                return BackupService::tr("the current file could not be kept (%1)").arg(error);
            if (!DatabaseBackup::restore(db.database(), backupPath, &error))
                return error;
            return QString();
        },
        [self = QPointer<BackupService>(this)](const QVariant &result) {
            if (self)
                self->restoreDone(result.toString());
        });
    if (started)
        setBusy(true);
    return started;
}

void BackupService::restoreDone(const QString &error)
{
    setBusy(false);
    if (!error.isEmpty()) {
        qCWarning(lcStorage).noquote() << "Restore failed:" << error;
        setMessage(tr("Could not restore: %1.").arg(error));
        // Returning here keeps restored() from asking for a restart after a failure.
        return;
    }
    setMessage(tr("Restored; Dayledger starts again."));
    Q_EMIT restored();
}

void BackupService::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

void BackupService::setMessage(const QString &text)
{
    if (text == m_message)
        return;
    m_message = text;
    Q_EMIT messageChanged();
}
