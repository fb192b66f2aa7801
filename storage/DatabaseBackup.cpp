/*
 * Copies a live database to a file, checks such a file, and writes one back over the open
 * database. Both ways of copying fill an owner-only ".part" file first, then share one last step
 * that syncs it and renames it over the target, or deletes it on failure. The check opens the
 * candidate read-only on a connection of its own. Restoring does not run that check itself, so a
 * caller that wants a sound source has to call it beforehand.
 */
#include "DatabaseBackup.h"

#include "BusyTimeout.h"
#include "DbManager.h"
#include "SqliteHandle.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// SQLite refuses this inside a transaction, and accepts an existing target only when that file is
// empty.
static const QString kVacuumIntoSql = QStringLiteral("VACUUM INTO :target");
static const QString kIntegritySql = QStringLiteral("PRAGMA integrity_check");
// What a file of this application holds at least.
static const QString kTablesSql = QStringLiteral(R"(
        SELECT COUNT(*) FROM sqlite_master
        WHERE type = 'table' AND name IN ('users', 'tasks', 'customers', 'customer_contacts')
    )");

// Numbers the connections of the check, as Qt replaces a connection when a name is used twice.
QAtomicInt g_checks;

bool syncFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

} // namespace

namespace {

// The copy takes the permissions of the empty file it is written into.
bool makePart(const QString &part, QString *error)
{
    // A part left by an interrupted copy would make the NewOnly open below fail.
    QFile::remove(part);
    QFile file(part);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        *error = file.errorString();
        return false;
    }
    return true;
}

// Renamed only once on disk, so that a crash leaves the older copy rather than half a new one.
bool putInPlace(bool written, const QString &part, const QString &target, QString *error)
{
    // The order matters: sync first, then rename, which replaces an older target in one step.
    if (!written || !syncFile(part)
        || std::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData())
            != 0) {
        // When the copy itself failed, the caller has already set the reason, and it must not be
        // overwritten here.
        if (written)
            *error = DatabaseBackup::tr("cannot move the copy into place");
        QFile::remove(part);
        return false;
    }
    // Syncing the folder makes the rename itself last through a power cut. The new copy is already
    // in place by then, so the result does not change the outcome.
    syncFile(QFileInfo(target).absolutePath());
    return true;
}

} // namespace

bool DatabaseBackup::copy(const QSqlDatabase &db, const QString &target, QString *error)
{
    // Beside the target, hence on the same file system, without which the rename would fail.
    const QString part = target + QStringLiteral(".part");
    if (!makePart(part, error))
        return false;
    QSqlQuery query(db);
    query.prepare(kVacuumIntoSql);
    query.bindValue(QStringLiteral(":target"), part);
    const bool copied = query.exec();
    if (!copied)
        *error = query.lastError().text();
    // Releases the statement before the file it wrote is synced and renamed.
    query.finish();
    return putInPlace(copied, part, target, error);
}

bool DatabaseBackup::copyOpen(const QSqlDatabase &db, const QString &target, QString *error)
{
    sqlite3 *source = SqliteHandle::of(db);
    if (!source) {
        *error = tr("the database is not open");
        return false;
    }
    const QString part = target + QStringLiteral(".part");
    if (!makePart(part, error))
        return false;
    sqlite3 *to = nullptr;
    bool copied = false;
    // Without the create flag, SQLite can only open the file made above, so its owner-only
    // permissions stay in force.
    if (sqlite3_open_v2(QFile::encodeName(part).constData(), &to, SQLITE_OPEN_READWRITE, nullptr)
        == SQLITE_OK) {
        sqlite3_backup *backup = sqlite3_backup_init(to, "main", source, "main");
        if (backup) {
            // In one step: no write of the connection comes between, and none is allowed.
            copied = sqlite3_backup_step(backup, -1) == SQLITE_DONE;
            sqlite3_backup_finish(backup);
        }
    }
    // Backup errors are recorded on the destination handle, and the text must be read before that
    // handle is closed.
    if (!copied)
        *error = QString::fromUtf8(sqlite3_errmsg(to));
    // Closed after a failed open too, since SQLite usually hands out a handle even then; closing
    // null does nothing.
    sqlite3_close(to);
    return putInPlace(copied, part, target, error);
}

bool DatabaseBackup::check(const QString &file, QString *error)
{
    if (!QFileInfo(file).isFile()) {
        *error = tr("no such file");
        return false;
    }
    DbManager candidate(
        QStringLiteral("dayledger-backup-check-%1").arg(g_checks.fetchAndAddRelaxed(1)));
    if (!candidate.open(file, DbManager::ReadOnly)) {
        *error = tr("not a database");
        return false;
    }
    QSqlQuery query(candidate.database());
    // A sound file gives a single row "ok"; otherwise the first row describes a problem and
    // becomes the message, unless the query itself failed.
    if (!query.exec(kIntegritySql) || !query.next()
        || query.value(0).toString() != QLatin1String("ok")) {
        *error = query.lastError().isValid() ? query.lastError().text()
                                             : tr("damaged: %1").arg(query.value(0).toString());
        return false;
    }
    query.finish();
    // All four tables must be there: a sound SQLite file with three of them counts 3 and is
    // refused.
    if (!query.exec(kTablesSql) || !query.next() || query.value(0).toInt() != 4) {
        *error = tr("not a Dayledger database");
        return false;
    }
    query.finish();
    return true;
}

bool DatabaseBackup::restore(const QSqlDatabase &db, const QString &source, QString *error)
{
    sqlite3 *destination = SqliteHandle::of(db);
    if (!destination) {
        *error = tr("the database is not open");
        return false;
    }
    sqlite3 *from = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(source).constData(), &from, SQLITE_OPEN_READONLY, nullptr)
        != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(from));
        sqlite3_close(from);
        return false;
    }
    // Makes the backup step wait the write timeout for a lock on the open file; it lasts until the
    // function returns.
    BusyTimeout::Writing writing(db);
    sqlite3_backup *backup = sqlite3_backup_init(destination, "main", from, "main");
    // Stays an error when the backup could not even begin, so that case is reported as a failed
    // restore.
    int result = SQLITE_ERROR;
    if (backup) {
        // All pages in one step: the write lock is held once, and readers see old or new.
        result = sqlite3_backup_step(backup, -1);
        sqlite3_backup_finish(backup);
    }
    const bool restored = result == SQLITE_DONE;
    if (!restored)
        *error = QString::fromUtf8(sqlite3_errmsg(destination));
    // The source is closed after the backup has been finished, as SQLite requires; the destination
    // belongs to the caller's connection and stays open.
    sqlite3_close(from);
    return restored;
}
