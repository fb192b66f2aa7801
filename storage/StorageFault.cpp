/*
 * Sorts a QSqlError into one of a few kinds and words each kind for the user. Storage's own faults
 * travel as ordinary QSqlErrors with a text as native code: error() writes that text and kind()
 * recognises it. The message() overload that takes an error goes through kind() to the one that
 * takes a kind, so both word a fault alike.
 */
#include "StorageFault.h"

#include <QCoreApplication>

#include <sqlite3.h>

namespace {

// Native codes of the faults that storage finds itself, apart from SQLite's numbers.
const QString kRemovedCode = QStringLiteral("dayledger-file-removed");
const QString kRestoringCode = QStringLiteral("dayledger-restoring");

} // namespace

// Only Removed and Restoring have an error here; another kind, such as Busy, gives an invalid
// QSqlError, which kind() reads back as None.
QSqlError StorageFault::error(Kind kind)
{
    switch (kind) {
    case Removed:
        return QSqlError(QStringLiteral("write refused"),
                         QStringLiteral("the database file was removed or replaced"),
                         QSqlError::TransactionError, kRemovedCode);
    case Restoring:
        return QSqlError(QStringLiteral("write refused"),
                         QStringLiteral("a restore holds the database"),
                         QSqlError::TransactionError, kRestoringCode);
    default: return QSqlError();
    }
}

StorageFault::Kind StorageFault::kind(const QSqlError &error)
{
    if (!error.isValid())
        return None;
    // The two text codes must be matched before the conversion to a number, which would turn them
    // into Failed.
    if (error.nativeErrorCode() == kRemovedCode)
        return Removed;
    if (error.nativeErrorCode() == kRestoringCode)
        return Restoring;
    // A code that is no number leaves this false and ends as Failed. SQLITE_BUSY_SNAPSHOT, 517,
    // masks to 5, SQLITE_BUSY, and so reads as Busy.
    bool numeric = false;
    // The driver reports the primary result code; an extended one carries it in its low byte.
    const int code = error.nativeErrorCode().toInt(&numeric) & 0xff;
    if (!numeric)
        return Failed;
    switch (code) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return Busy;
    case SQLITE_IOERR: return Damaged;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return Corrupt;
    // A write that cannot open its journal beside the file: the folder may not be written.
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_PERM: return ReadOnly;
    case SQLITE_FULL: return Full;
    default: return Failed;
    }
}

QString StorageFault::message(const QString &couldNot, const QSqlError &error)
{
    return message(couldNot, kind(error));
}

QString StorageFault::message(const QString &couldNot, Kind kind)
{
    // The text reaches translate() as a variable, which lupdate cannot extract, so the literals
    // below carry QT_TRANSLATE_NOOP with the same context.
    const auto reason = [&couldNot](const char *text) -> QString {
        return couldNot + QLatin1String(": ") + QCoreApplication::translate("StorageFault", text);
    };
    switch (kind) {
    case None: return QString();
    case Busy: return reason(QT_TRANSLATE_NOOP("StorageFault", "the database is busy."));
    case Damaged: return reason(QT_TRANSLATE_NOOP("StorageFault", "the database is damaged."));
    // A sentence of its own that already names the way out, so couldNot is dropped.
    case Corrupt: return damagedFile();
    case ReadOnly: return reason(QT_TRANSLATE_NOOP("StorageFault", "the database is read-only."));
    case Full: return reason(QT_TRANSLATE_NOOP("StorageFault", "the disk is full."));
    case Removed: return removedFile();
    case Restoring:
        return reason(QT_TRANSLATE_NOOP("StorageFault",
                                        "a backup is being restored; try again in a moment."));
    case Failed: break;
    }
    return reason(QT_TRANSLATE_NOOP("StorageFault", "the database reported an error."));
}

QString StorageFault::damagedFile()
{
    return QCoreApplication::translate(
        "StorageFault", "The database file is damaged: restore a backup in Settings (Restore…).");
}

QString StorageFault::removedFile()
{
    return QCoreApplication::translate(
        "StorageFault", "The database file was removed or replaced while Dayledger was running");
}

QString StorageFault::readOnlyDatabase()
{
    return QCoreApplication::translate("StorageFault",
                                       "This database is read-only: changes cannot be saved.");
}
