#pragma once

#include "AccountRestore.h"
#include "BackupFolder.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariantList>

class AuthService;
class DatabaseWorker;

// The database's backups as Settings shows them: a copy once a day and on request, written
// on the worker so that the window never waits, and the restore of a chosen copy for the
// signed-in account.
class BackupService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // The newest copy's time, "yyyy-MM-dd HH:mm"; empty while there is none.
    Q_PROPERTY(QString newest READ newest NOTIFY backupsChanged)
    // The copies, newest first: each a map of path, label (its time, and once read, what it
    // holds of the signed-in account) and, once read, holdsAccount.
    Q_PROPERTY(QVariantList backups READ backups NOTIFY backupsChanged)
    // The outcome of the last backup or restore, for the settings dialog.
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
public:
    BackupService(const QString &databasePath, DatabaseWorker *worker, AuthService *auth,
                  QObject *parent = nullptr);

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
    // back the signed-in account's rows (tasks, customers, contacts, sync state) as the copy
    // holds them, leaving the other accounts' rows alone; a file with no other account gets
    // the whole copy. Writes wait meanwhile. restored() then asks for the restart. False when
    // it could not even start (nobody signed in, another job under way, no such copy).
    Q_INVOKABLE bool restore(const QString &backupPath);
    // Reads on the worker what each copy holds of the signed-in account; backupsChanged once
    // it is known.
    Q_INVOKABLE void describeBackups();

Q_SIGNALS:
    void busyChanged();
    void backupsChanged();
    void messageChanged();
    void backedUp();
    // The file now holds the chosen copy: the application starts again on it.
    void restored();

private:
    struct Described
    {
        QDateTime modified;
        qint64 size = -1;
        AccountRestore::Summary summary;
    };

    bool startBackup();
    void backupDone(const QString &error);
    void restoreDone(const QString &error);
    void describedDone(int userId, const QVariantList &summaries);
    QString holdingOf(const QString &file, bool *known, bool *holds) const;
    void setBusy(bool busy);
    void setMessage(const QString &text);

    QString m_databasePath;
    BackupFolder m_folder;
    DatabaseWorker *m_worker;
    AuthService *m_auth;
    bool m_busy = false;
    // A backup asked for while the worker was busy, started once it is free.
    bool m_waiting = false;
    QString m_message;
    // What the copies hold of m_describedFor, by path.
    QHash<QString, Described> m_described;
    int m_describedFor = -1;
    bool m_describing = false;
    bool m_describeAgain = false;
};
