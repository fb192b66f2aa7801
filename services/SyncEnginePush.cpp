// The sending half of the sync: local deletes and changes to the server.

#include "SyncEngine.h"

#include "DbManager.h"
#include "Logging.h"
#include "VtodoResource.h"
#include "WriteTransaction.h"

#include <QSqlError>

namespace {

// Passes over the pending tasks: a 412 or a conflict copy adds work to the next one.
constexpr int kPushPasses = 3;

} // namespace

bool SyncEngine::pushDeletes()
{
    for (const SyncStore::Tombstone &tombstone : m_store.tombstones(m_account.id)) {
        // Never a DELETE outside the list, whatever an older version stored.
        if (!m_hrefs.isMember(tombstone.href)) {
            if (!m_store.removeTombstone(tombstone.id))
                return failStore(m_store.lastError());
            continue;
        }
        CalDavClient::Headers headers;
        if (!tombstone.etag.isEmpty())
            headers.append(
                { QByteArrayLiteral("If-Match"), CalDavXml::quotedEtag(tombstone.etag) });
        const CalDavClient::Reply reply = m_client.send("DELETE", m_hrefs.urlOf(tombstone.href), {},
                                                        headers);
        // 412: changed there since; the change wins and comes back with the next sync.
        const bool settled = reply.succeeded()
            || (reply.failure == CalDavClient::Failure::None
                && (reply.status == 404 || reply.status == 410 || reply.status == 412));
        if (!settled)
            return fail(reply, tr("a delete"));
        if (!m_store.removeTombstone(tombstone.id))
            return failStore(m_store.lastError());
        if (reply.status != 412)
            ++m_outcome.deletedThere;
    }
    return true;
}

bool SyncEngine::pushChanges()
{
    m_outcome.unsent = 0;
    QHash<int, qint64> lastPass; // task id -> its count of writes when last offered
    for (int pass = 0; pass < kPushPasses; ++pass) {
        const QList<SyncStore::Item> pending = m_store.pending(m_account.id);
        if (pending.isEmpty())
            return true;
        lastPass.clear();
        for (const SyncStore::Item &item : pending) {
            lastPass.insert(item.taskId, item.rev);
            if (!push(item))
                return false;
        }
    }
    // Still waiting as offered, not for a write made meanwhile: the server did not take it.
    for (const SyncStore::Item &item : m_store.pending(m_account.id)) {
        if (lastPass.value(item.taskId, -1) == item.rev)
            ++m_outcome.unsent;
    }
    return true;
}

bool SyncEngine::push(const SyncStore::Item &item)
{
    if (!item.href.isEmpty() && !m_hrefs.isMember(item.href)) {
        // Stored by an older version from a hostile listing: the task goes up inside the list.
        WriteTransaction transaction(m_db.database());
        return (m_store.forgetHref(item.taskId) && transaction.commit())
            || failStore(m_store.lastError());
    }
    const bool isNew = item.href.isEmpty();
    CalDavClient::Headers headers;
    if (isNew) {
        headers.append({ QByteArrayLiteral("If-None-Match"), QByteArrayLiteral("*") });
    } else if (!item.etag.isEmpty()) {
        headers.append({ QByteArrayLiteral("If-Match"), CalDavXml::quotedEtag(item.etag) });
    } else if (!m_starRefused) {
        headers.append({ QByteArrayLiteral("If-Match"), QByteArrayLiteral("*") });
    } else {
        bool send = false;
        if (!checkUnconditional(item, &send))
            return false;
        if (!send)
            return true;
    }
    // The count of writes before the task is read: one made later still waits after this PUT.
    const SyncStore::Item sent = m_store.item(item.taskId);
    TaskVtodo task;
    if (sent.taskId == 0 || !m_tasks.read(m_account.userId, item.taskId, &task))
        return true; // deleted meanwhile: its tombstone goes next time
    const QString key = isNew ? m_hrefs.newKey(task.uid) : item.href;
    const QByteArray text = VtodoResource::text(task, QDateTime::currentDateTimeUtc());
    const CalDavClient::Reply reply = m_client.send("PUT", m_hrefs.urlOf(key), text, headers);
    if (reply.succeeded()) {
        WriteTransaction transaction(m_db.database());
        if (!m_store.markSentAt(item.taskId, key, reply.etag, text, sent.rev)
            || !transaction.commit())
            return failStore(m_store.lastError());
        ++m_outcome.uploaded;
        if (isNew)
            ++m_created;
        return true;
    }
    if (reply.failure == CalDavClient::Failure::None && reply.status == 412) {
        if (!isNew && item.etag.isEmpty() && !m_starRefused) {
            qCDebug(lcSync) << "The server refuses If-Match: *; comparing texts instead";
            m_starRefused = true;
            return push(sent);
        }
        qCDebug(lcSync) << "Changed on the server meanwhile; merging" << key;
        return resolvePrecondition(key);
    }
    if (reply.failure == CalDavClient::Failure::None && reply.status == 404 && !isNew) {
        // The resource is gone while we changed it: it goes up again as new.
        WriteTransaction transaction(m_db.database());
        return (m_store.forgetHref(item.taskId) && transaction.commit())
            || failStore(m_store.lastError());
    }
    return fail(reply, tr("an upload"));
}

bool SyncEngine::checkUnconditional(const SyncStore::Item &item, bool *send)
{
    const CalDavClient::Reply reply = m_client.send("GET", m_hrefs.urlOf(item.href));
    if (reply.failure == CalDavClient::Failure::None && reply.status == 404) {
        WriteTransaction transaction(m_db.database());
        return (m_store.forgetHref(item.taskId) && transaction.commit())
            || failStore(m_store.lastError());
    }
    if (!reply.succeeded())
        return fail(reply, tr("reading a task changed meanwhile"));
    if (reply.body != item.syncedIcal) {
        // Changed there since it was synced: merged first.
        WriteTransaction transaction(m_db.database());
        if (!applyRemote(item.href, reply.etag, reply.body) || !transaction.commit())
            return m_outcome.ok() ? failStore(m_db.database().lastError().text()) : false;
    }
    const SyncStore::Item now = m_store.item(item.taskId);
    *send = now.pending() && now.href == item.href;
    return true;
}

bool SyncEngine::resolvePrecondition(const QString &key)
{
    const CalDavClient::Reply reply = m_client.send("GET", m_hrefs.urlOf(key));
    if (reply.failure == CalDavClient::Failure::None && reply.status == 404)
        return true; // gone again: the next pass sees it new or forgotten
    if (!reply.succeeded())
        return fail(reply, tr("reading a task changed meanwhile"));
    WriteTransaction transaction(m_db.database());
    if (!applyRemote(key, reply.etag, reply.body))
        return false;
    return transaction.commit() || failStore(m_db.database().lastError().text());
}
