#pragma once

#include "CalDavClient.h"
#include "CalDavXml.h"
#include "CollectionHrefs.h"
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
// the next one without duplicates or losses. A task is known by its UID: found at another
// resource than before, it moved; a resource without an ETag is compared by its text.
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
        QList<CalDavXml::Item> changed; // hrefs as keys
        QStringList removed;
        QString token;
    };

    // The server's changes in, up to a new sync token.
    bool pull();
    bool list(Listing *listing);
    bool listAll(Listing *listing);
    bool fetch(const QStringList &keys);
    bool applyRemoved(const QStringList &keys, const QString &token);
    // The server's version of one resource, merged with the local task where both changed.
    bool applyRemote(const QString &key, const QByteArray &etag, const QByteArray &text);
    bool applyToPending(int taskId, const SyncStore::Item &item, const QString &key,
                        const QByteArray &etag, const QByteArray &text, const TaskVtodo &remote);
    // Whether a second resource of a task's UID is to be left alone, the one known kept.
    bool isOlderTwin(const SyncStore::Item &item, const QString &key, const TaskVtodo &remote);
    bool pushDeletes();
    bool pushChanges();
    // PUT of one pending task; on a 412 the server's version is merged in and sent again.
    bool push(const SyncStore::Item &item);
    // Where the server takes no `If-Match: *`: the resource's text is compared with the
    // one last synced instead, and merged first when it changed. False `*send`: merged.
    bool checkUnconditional(const SyncStore::Item &item, bool *send);
    bool resolvePrecondition(const QString &key);
    bool fail(const CalDavClient::Reply &reply, const QString &what);
    bool failStore(const QString &error);

    int customerId(const QString &name) const;

    DbManager &m_db;
    CalDavClient &m_client;
    SyncStore m_store;
    TaskExchangeStore m_tasks;
    SyncStore::Account m_account;
    CollectionHrefs m_hrefs;
    QHash<QString, int> m_customers;
    QHash<QString, SyncStore::Item> m_known; // by key, as the pull began
    QSet<QString> m_gone;                    // keys the pull found removed
    bool m_starRefused = false;              // the server refused `If-Match: *`
    int m_created = 0;                       // resources this sync made on the server
    SyncOutcome m_outcome;
};
