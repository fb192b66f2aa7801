#pragma once

#include "BackupFolder.h"

#include <QObject>
#include <QString>
#include <QVariantList>

class DatabaseWorker;

// The database's backups as Settings shows them: a copy once a day and on request, written
// on the worker so that the window never waits, and the restore of a chosen copy.
class BackupService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // The newest copy's time, "yyyy-MM-dd HH:mm"; empty while there is none.
    Q_PROPERTY(QString newest READ newest NOTIFY backupsChanged)
    // The copies, newest first: each a map of path and label (its time).
    Q_PROPERTY(QVariantList backups READ backups NOTIFY backupsChanged)
    // The outcome of the last backup or restore, for the settings dialog.
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
public:
    BackupService(const QString &databasePath, DatabaseWorker *worker, QObject *parent = nullptr);

    bool busy() const { return m_busy; }
    QString newest() const;
    QVariantList backups() const;
    QString message() const { return m_message; }
    QString databasePath() const { return m_databasePath; }
    // Where the restore keeps the file it replaced.
    QString keptBeforeRestore() const;

    // Today's copy, unless there is one already: the first start or sign-in of a day.
    Q_INVOKABLE void backUpIfDue();
    // Today's copy, made again.
    Q_INVOKABLE void backUpNow();
    // Checks the copy, keeps the current file beside it as "<file>.before-restore", and puts
    // the copy's content in place; restored() then asks for the restart. False when it could
    // not even start (another job under way, no such copy).
    Q_INVOKABLE bool restore(const QString &backupPath);

Q_SIGNALS:
    void busyChanged();
    void backupsChanged();
    void messageChanged();
    void backedUp();
    // The file now holds the chosen copy: the application starts again on it.
    void restored();

private:
    bool startBackup();
    void backupDone(const QString &error);
    void restoreDone(const QString &error);
    void setBusy(bool busy);
    void setMessage(const QString &text);

    QString m_databasePath;
    BackupFolder m_folder;
    DatabaseWorker *m_worker;
    bool m_busy = false;
    // A backup asked for while the worker was busy, started once it is free.
    bool m_waiting = false;
    QString m_message;
};
