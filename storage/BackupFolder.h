#pragma once

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

// The backups of a database: `backups/` beside the file, one copy per day named after it
// ("dayledger2-2026-03-22.db"), the newest kKept of them kept. Files of any other name there
// are the user's and left alone.
class BackupFolder
{
    Q_DECLARE_TR_FUNCTIONS(BackupFolder)

public:
    static constexpr int kKept = 7;

    explicit BackupFolder(const QString &databasePath);

    QString path() const { return m_path; }
    QString fileFor(QDate day) const;
    // The copies, newest first.
    QStringList files() const;
    QDateTime newestTime() const;
    // Creates the folder, owner-only like the database; false (with why) when it cannot be,
    // or when the folder there may not be written. An existing folder keeps its permissions.
    bool make(QString *error) const;
    // Removes all but the newest kKept copies.
    void rotate() const;

private:
    QString m_path;
    QString m_baseName;
};
