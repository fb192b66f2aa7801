/*
 * Names a database's daily copies, lists them and removes the old ones. The year-month-day form
 * makes name order the same as date order, so files() sorts by name alone, and newestTime() and
 * rotate() rely on its newest-first result.
 */
#include "BackupFolder.h"

#include "Logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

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
    // Escaped, as a base name such as "a.b" holds a dot that would match any character; anchored,
    // so that a name with something after ".db" is passed over.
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
    const QStringList copies = files();
    // The time the file was last written, not the day in its name; invalid when there are no
    // copies.
    return copies.isEmpty() ? QDateTime() : QFileInfo(copies.first()).lastModified();
}

bool BackupFolder::make(QString *error) const
{
    QDir dir(m_path);
    if (!dir.exists() && !QDir().mkpath(m_path)) {
        *error = tr("cannot create %1").arg(m_path);
        return false;
    }
    // Applied to an existing folder too, and before the test below, which then sees the owner's
    // write permission.
    QFile::setPermissions(m_path,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!QFileInfo(m_path).isWritable()) {
        *error = tr("cannot write to %1").arg(m_path);
        return false;
    }
    return true;
}

void BackupFolder::rotate() const
{
    const QStringList copies = files();
    // With nine copies, indexes 7 and 8 go, the two oldest; with seven or fewer, none.
    for (int i = kKept; i < copies.size(); ++i) {
        if (!QFile::remove(copies.at(i)))
            qCWarning(lcStorage).noquote() << "Cannot remove an old backup:" << copies.at(i);
    }
}
