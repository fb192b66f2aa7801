/*
 * Keeps dated copies of one database in a folder beside it, recognised purely by file name. The
 * constructor derives the folder and base name from the database path, and the other methods build
 * on those two strings and on what is on disk at the moment of the call. The listing comes back
 * newest first, and both the newest time and the rotation rely on that order.
 */
#include "BackupFolder.h"

#include "Logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Year first and zero-padded, so that sorting names as text also sorts them by day.
QString dayFormat()
{
    return QStringLiteral("yyyy-MM-dd");
}

} // namespace

BackupFolder::BackupFolder(const QString &databasePath)
{
    const QFileInfo database(databasePath);
    m_path = database.absolutePath() + QStringLiteral("/backups");
    m_baseName = database.completeBaseName();
}

QString BackupFolder::fileFor(QDate day) const
{
    return m_path + QLatin1Char('/') + m_baseName + QLatin1Char('-') + day.toString(dayFormat())
        + QStringLiteral(".db");
}

QStringList BackupFolder::files() const
{
    // The base name is escaped because it may hold dots: "my.data.db" gives "my.data". Anchoring
    // keeps out names such as "my.data-2026-03-22.db.part".
    const QRegularExpression copyName(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(m_baseName) + QStringLiteral("-\\d{4}-\\d{2}-\\d{2}\\.db")));
    QStringList found;
    const QStringList names = QDir(m_path).entryList(QDir::Files, QDir::Name | QDir::Reversed);
    for (const QString &name : names) {
        if (copyName.match(name).hasMatch())
            found << m_path + QLatin1Char('/') + name;
    }
    return found;
}

QDateTime BackupFolder::newestTime() const
{
    // The time is the file's modification time, not the day in its name; it is invalid when there
    // is no copy.
    const QStringList copies = files();
    return copies.isEmpty() ? QDateTime() : QFileInfo(copies.first()).lastModified();
}

bool BackupFolder::make(QString *error) const
{
    const QFileInfo folder(m_path);
    if (folder.exists() && !folder.isDir()) {
        *error = tr("cannot create %1").arg(m_path);
        return false;
    }
    if (folder.exists()) {
        // Its permissions are the user's choice: one he made read-only stays so, also for
        // root, whom the permissions alone would not stop.
        if (!folder.permissions().testFlag(QFileDevice::WriteOwner) || !folder.isWritable()) {
            *error = tr("backups cannot be written to %1").arg(m_path);
            return false;
        }
        return true;
    }
    if (!QDir().mkdir(m_path,
                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        *error = tr("cannot create %1").arg(m_path);
        return false;
    }
    return true;
}

void BackupFolder::rotate() const
{
    const QStringList copies = files();
    // With nine copies, indexes 7 and 8 go, the two oldest.
    for (int i = kKept; i < copies.size(); ++i) {
        if (!QFile::remove(copies.at(i)))
            qCWarning(lcStorage).noquote() << "Cannot remove an old backup:" << copies.at(i);
    }
}
