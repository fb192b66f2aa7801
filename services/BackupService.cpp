/*
 * Makes dated copies of the database, restores from one, and labels each copy with what it holds
 * for the signed-in account. Backups and restores check the busy state, then hand a job to the
 * DatabaseWorker; its result is an error text, empty on success. backupDone() and restoreDone()
 * then clear the busy flag, set the message and ask for new descriptions. Descriptions take a
 * separate path: describeBackups() posts a read, describedDone() stores its result, and
 * holdingOf() uses it only while account, modification time and size still match.
 */
#include "BackupService.h"

#include "AuthService.h"
#include "BusyTimeout.h"
#include "DatabaseBackup.h"
#include "DatabaseWorker.h"
#include "DbManager.h"
#include "Logging.h"
#include "SqliteHandle.h"
#include "StoredTime.h"
#include "WriteGate.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QVariantMap>

BackupService::BackupService(const QString &databasePath, DatabaseWorker *worker, AuthService *auth,
                             QObject *parent)
    : QObject(parent)
    , m_databasePath(databasePath)
    , m_folder(databasePath)
    , m_worker(worker)
    , m_auth(auth)
{
    // Starts a backup that was asked for while the worker was busy. The flag is cleared first, as
    // startBackup() sets it again if the worker turns out to be busy.
    connect(m_worker, &DatabaseWorker::finished, this, [this] {
        if (m_waiting && !m_worker->busy()) {
            m_waiting = false;
            startBackup();
        }
    });
    // What a copy holds is told to its own account only.
    if (m_auth) {
        const auto accountChanged = [this] {
            m_described.clear();
            m_describedFor = -1;
            Q_EMIT backupsChanged();
            describeBackups();
        };
        // A sign-in emits both signals, so the handler runs twice; if the first read is still
        // under way, the second run only marks that another is wanted.
        connect(m_auth, &AuthService::loggedInChanged, this, accountChanged);
        connect(m_auth, &AuthService::userIdChanged, this, accountChanged);
    }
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
        QVariantMap entry{
            { QStringLiteral("path"), file },
        };
        QString label = QFileInfo(file).lastModified().toString(StoredTime::minuteFormat());
        bool known = false;
        bool holds = false;
        const QString holding = holdingOf(file, &known, &holds);
        // An entry without "holdsAccount" means the copy has not been read yet for this account,
        // which is different from false.
        if (known) {
            label += QStringLiteral(" · ") + holding;
            entry.insert(QStringLiteral("holdsAccount"), holds);
        }
        entry.insert(QStringLiteral("label"), label);
        list.append(entry);
    }
    return list;
}

// What the copy holds of the signed-in account, when that has been read for the copy as it
// is now.
QString BackupService::holdingOf(const QString &file, bool *known, bool *holds) const
{
    *known = false;
    // The loggedIn() check is needed beside the id: signed out, userId() is -1, which is also what
    // m_describedFor is reset to.
    if (!m_auth || !m_auth->loggedIn() || m_describedFor != m_auth->userId())
        return QString();
    const auto it = m_described.constFind(file);
    const QFileInfo info(file);
    // A second backup on the same day goes to the same target, so the path alone does not show
    // that a description still fits the file.
    if (it == m_described.constEnd() || it->modified != info.lastModified()
        || it->size != info.size())
        return QString();
    *known = true;
    *holds = it->summary.holdsAccount;
    if (!*holds)
        return tr("nothing of this account");
    if (it->summary.tasks == 0)
        return tr("no tasks");
    return tr("%n task(s), newest change %1", nullptr, int(it->summary.tasks))
        .arg(it->summary.newestChange.toString(StoredTime::minuteFormat()));
}

void BackupService::describeBackups()
{
    if (!m_auth || !m_auth->loggedIn())
        return;
    // One read is pending at a time. Requests that arrive meanwhile collapse into a single further
    // read: three calls during a read lead to one more, not three.
    if (m_describing) {
        m_describeAgain = true;
        return;
    }
    m_describing = true;
    // The job works on copies of the file list and the id, not on this object, which may be gone
    // before the result arrives; the QPointer covers the callback.
    const QStringList files = m_folder.files();
    const int userId = m_auth->userId();
    m_worker->post(
        [files, userId](DbManager &db) -> QVariant {
            const QString userName = AccountRestore::userNameOf(db.database(), userId);
            QVariantList summaries;
            for (const QString &file : files) {
                const QFileInfo info(file);
                const AccountRestore::Summary summary = AccountRestore::summarize(file, userId,
                                                                                  userName);
                summaries.append(QVariantMap{
                    { QStringLiteral("path"), file },
                    { QStringLiteral("modified"), info.lastModified() },
                    { QStringLiteral("size"), info.size() },
                    { QStringLiteral("holds"), summary.holdsAccount },
                    { QStringLiteral("tasks"), summary.tasks },
                    { QStringLiteral("changed"), summary.newestChange },
                });
            }
            return summaries;
        },
        [self = QPointer<BackupService>(this), userId](const QVariant &result) {
            if (self)
                self->describedDone(userId, result.toList());
        });
}

void BackupService::describedDone(int userId, const QVariantList &summaries)
{
    m_describing = false;
    // A result read for an account that has since signed out or changed is dropped. If user 3's
    // read ends after user 5 signed in, the repeat below reads the copies for user 5.
    if (m_auth && m_auth->loggedIn() && m_auth->userId() == userId) {
        m_described.clear();
        m_describedFor = userId;
        for (const QVariant &value : summaries) {
            const QVariantMap read = value.toMap();
            Described described;
            described.modified = read.value(QStringLiteral("modified")).toDateTime();
            described.size = read.value(QStringLiteral("size")).toLongLong();
            described.summary.holdsAccount = read.value(QStringLiteral("holds")).toBool();
            described.summary.tasks = read.value(QStringLiteral("tasks")).toLongLong();
            described.summary.newestChange = read.value(QStringLiteral("changed")).toDateTime();
            m_described.insert(read.value(QStringLiteral("path")).toString(), described);
        }
        Q_EMIT backupsChanged();
    }
    // Runs even when the result was dropped. m_describing has to be false by now, or
    // describeBackups() would only set the flag again and post nothing.
    if (m_describeAgain) {
        m_describeAgain = false;
        describeBackups();
    }
}

QString BackupService::keptBeforeRestore() const
{
    // The name carries no date, so every restore keeps the previous state under the same path.
    return m_databasePath + QStringLiteral(".before-restore");
}

void BackupService::backUpIfDue()
{
    // Due means that today's file does not exist yet; a backup that is running or waiting counts
    // as taken care of.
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
    // False does not mean the request is lost here: m_waiting makes the worker's finished signal
    // start it later.
    if (m_worker->busy()) {
        m_waiting = true;
        return false;
    }
    const BackupFolder folder = m_folder;
    // The date is taken when the job starts, so a backup that waited past midnight is filed under
    // the new day.
    const QString target = m_folder.fileFor(QDate::currentDate());
    const bool started = m_worker->start(
        tr("Backing up"), false,
        [folder, target](DbManager &db, JobControl &) -> QVariant {
            // The chain stops at the first failure, so older copies are rotated only once the new
            // one has been made.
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
    // Busy is set only for a job that was accepted, since backupDone() is what clears it; after a
    // refused start it would stay set.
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
    // The first signal refreshes the list at once, on failure too; the descriptions follow with a
    // second signal when their read ends.
    Q_EMIT backupsChanged();
    describeBackups();
}

bool BackupService::restore(const QString &backupPath)
{
    // Unlike a backup, a restore does not wait for the worker: it is refused with a message and
    // has to be asked for again.
    if (m_busy || m_worker->busy()) {
        setMessage(tr("Could not restore: another job is under way; try again in a moment."));
        return false;
    }
    if (!m_auth || !m_auth->loggedIn()) {
        setMessage(tr("Could not restore: nobody is signed in."));
        return false;
    }
    if (!QFileInfo(backupPath).isFile()) {
        setMessage(tr("Could not restore: %1 does not exist.").arg(backupPath));
        return false;
    }
    const QString kept = keptBeforeRestore();
    const int userId = m_auth->userId();
    const bool started = m_worker->start(
        tr("Restoring"), false,
        [backupPath, kept, userId](DbManager &db, JobControl &) -> QVariant {
            // The order matters: the chosen copy is checked first, then writes are held off, then
            // the current database is kept, and only then is anything restored. Each early return
            // therefore leaves the current data as it was.
            QString error;
            if (!db.isOpen())
                return BackupService::tr("the database cannot be opened");
            if (!DatabaseBackup::check(backupPath, &error))
                return BackupService::tr("the copy is not usable (%1)").arg(error);
            // No save may land between the kept copy and the restore, on any connection.
            const WriteGate::Hold hold(db.writeGate(), SqliteHandle::of(db.database()),
                                       BusyTimeout::kWriteMsecs);
            if (!hold.isHeld())
                return BackupService::tr("saves are under way; try again in a moment");
            if (!DatabaseBackup::copy(db.database(), kept, &error))
                return BackupService::tr("the current file could not be kept (%1)").arg(error);
            // With a single account the whole database is restored from the copy. With two or
            // more, the restore is made for userId alone, so that going back does not undo the
            // other accounts' work.
            const bool restored = AccountRestore::accountCount(db.database()) <= 1
                ? DatabaseBackup::restore(db.database(), backupPath, &error)
                : AccountRestore::restore(db.database(), backupPath, userId, &error);
            return restored ? QString() : error;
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
    // Comes before the error check so that the descriptions are read again after a failed restore
    // as well.
    describeBackups();
    if (!error.isEmpty()) {
        qCWarning(lcStorage).noquote() << "Restore failed:" << error;
        setMessage(tr("Could not restore: %1.").arg(error));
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
    // An unchanged text emits nothing, so two restores refused in a row for the same reason give
    // one signal.
    if (text == m_message)
        return;
    m_message = text;
    Q_EMIT messageChanged();
}
