#pragma once

#include "CalDavClient.h"
#include "CalDavXml.h"
#include "SyncOutcome.h"
#include "SyncStore.h"
#include "TaskExchangeStore.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QUrl>

class DbManager;

// One two-way sync of a user's tasks with his list on the server: the server's changes come
// in first (sync-collection from the stored token, or a full listing where the server has
// none or refuses it), then the local creates, changes and deletes go out with ETag
// preconditions. Each step commits on its own, so that a sync cut off anywhere converges at
// the next one without duplicates or losses.
class SyncEngine
{
    Q_DECLARE_TR_FUNCTIONS(SyncEngine)

public:
    SyncEngine(DbManager &db, CalDavClient &client);

    SyncOutcome run(int userId);

    // What a failed request means to the user; `what` names the request for a failure the
    // sync has no words of its own for.
    static SyncOutcome failureOf(const CalDavClient::Reply &reply, const QString &what);

private:
    struct Listing
    {
        bool complete = false; // every resource of the list, not only the changes
        QList<CalDavXml::Item> changed;
        QStringList removed;
        QString token;
    };

    bool list(Listing *listing);
    bool listAll(Listing *listing);
    bool fetch(const QStringList &hrefs);
    bool applyRemoved(const QStringList &hrefs, const QString &token);
    // The server's version of one resource, merged with the local task where both changed.
    bool applyRemote(const QString &href, const QByteArray &etag, const QByteArray &text);
    bool applyToPending(int taskId, const SyncStore::Item &item, const QString &href,
                        const QByteArray &etag, const QByteArray &text, const TaskVtodo &remote);
    bool pushDeletes();
    bool pushChanges();
    // PUT of one pending task; on a 412 the server's version is merged in and sent again.
    bool push(const SyncStore::Item &item);
    bool resolvePrecondition(const QString &href);
    bool fail(const CalDavClient::Reply &reply, const QString &what);
    bool failStore(const QString &error);

    QString keyOf(const QString &href) const;
    QUrl urlOf(const QString &key) const;
    QString newHref(const QString &uid) const;
    int customerId(const QString &name) const;

    DbManager &m_db;
    CalDavClient &m_client;
    SyncStore m_store;
    TaskExchangeStore m_tasks;
    SyncStore::Account m_account;
    QUrl m_collection;
    QHash<QString, int> m_customers;
    QHash<QString, SyncStore::Item> m_known; // by href key, as the pull began
    SyncOutcome m_outcome;
};
