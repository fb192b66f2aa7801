#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

class DbManager;
class QSqlQuery;

// The sync's rows: a user's account, each task's server state, and the deletes to send. On
// the connection it is given; transactions are the caller's.
class SyncStore
{
public:
    struct Account
    {
        int id = 0;
        int userId = 0;
        QString serverUrl;
        QString username;
        QString collectionUrl;
        QString collectionName;
        QString syncToken;
        QByteArray trustedCertificate;
        int intervalMinutes = 5;
        QDateTime lastSyncedAt;
    };
    struct Item
    {
        int taskId = 0;
        QString href; // empty: never uploaded
        QByteArray etag;
        QByteArray syncedIcal;
        qint64 rev = 0;
        qint64 syncedRev = 0;
        // Writes are counted from 1; 0 is a server copy never made or forgotten.
        bool pending() const { return rev != syncedRev; }
    };
    struct Tombstone
    {
        qint64 id = 0;
        QString href;
        QByteArray etag;
    };

    explicit SyncStore(DbManager &db);

    Account account(int userId);
    // Creates the account (and the rows that make every task of the user an upload) or
    // changes its server, user name or interval; a new server or user forgets the list.
    bool saveAccount(Account *account);
    bool removeAccount(int userId);
    // Chooses the list: its tasks are synced afresh, as if none had been.
    bool setCollection(int accountId, const QString &url, const QString &name);
    // Rewrites both addresses as they are, keeping the list and its state.
    bool setAddresses(int accountId, const QString &serverUrl, const QString &collectionUrl);
    bool setTrustedCertificate(int accountId, const QByteArray &sha256);
    bool setSyncToken(int accountId, const QString &token);
    bool setLastSynced(int accountId, const QDateTime &when);

    QHash<QString, Item> itemsByHref(int accountId);
    QList<Item> pending(int accountId);
    Item item(int taskId);
    // The server's state of a task as it now stands locally: nothing waits.
    bool markSynced(int taskId, const QString &href, const QByteArray &etag,
                    const QByteArray &ical);
    // The server's state up to the local write counted `rev`; later writes still wait.
    bool markSentAt(int taskId, const QString &href, const QByteArray &etag, const QByteArray &ical,
                    qint64 rev);
    // Forgets the server's copy: the task is uploaded again as new.
    bool forgetHref(int taskId);
    int pendingCount(int accountId);

    QList<Tombstone> tombstones(int accountId);
    bool removeTombstone(qint64 id);
    bool removeTombstonesOf(int accountId, const QString &href);

    QString lastError() const { return m_error; }

private:
    bool run(QSqlQuery &query);
    bool runOn(const QString &sql, const QList<QPair<QString, QVariant>> &values);

    DbManager &m_db;
    QString m_error;
};
