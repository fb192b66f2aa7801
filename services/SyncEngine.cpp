#include "SyncEngine.h"

#include "DbManager.h"
#include "Logging.h"
#include "TaskMerge.h"
#include "VtodoResource.h"
#include "WriteTransaction.h"

#include <QSqlError>
#include <QUuid>

#include <algorithm>

namespace {

// Resources fetched per calendar-multiget: few round trips, answers of moderate size.
constexpr int kFetchBatch = 100;

// Decides just whether list() logs a refused token; the fallback to a whole listing happens either
// way.
bool isTokenRefused(const CalDavClient::Reply &reply)
{
    return (reply.status == 403 || reply.status == 409 || reply.status == 400)
        && reply.body.contains("valid-sync-token");
}

} // namespace

SyncEngine::SyncEngine(DbManager &db, CalDavClient &client)
    : m_db(db)
    , m_client(client)
    , m_store(db)
    , m_tasks(db)
{
}

SyncOutcome SyncEngine::failureOf(const CalDavClient::Reply &reply, const QString &what)
{
    SyncOutcome outcome;
    using F = CalDavClient::Failure;
    switch (reply.failure) {
    case F::Refused:
        outcome.kind = SyncOutcome::Refused;
        outcome.message = reply.detail;
        return outcome;
    case F::HostNotFound:
        outcome.kind = SyncOutcome::HostNotFound;
        outcome.message = tr("Server not found: check the server address.");
        return outcome;
    case F::Unreachable:
    case F::Timeout:
        outcome.kind = SyncOutcome::Offline;
        outcome.message = tr("The server does not answer.");
        return outcome;
    case F::Certificate:
        outcome.kind = SyncOutcome::Certificate;
        outcome.certificate = reply.certificate;
        outcome.message =
            tr("Certificate not trusted: the server's certificate cannot be verified.");
        return outcome;
    case F::Cancelled:
        outcome.kind = SyncOutcome::Cancelled;
        outcome.message = tr("The sync was stopped.");
        return outcome;
    case F::TooLarge:
        outcome.kind = SyncOutcome::Failed;
        outcome.message = tr("The server's answer was too large");
        return outcome;
    case F::OtherHost:
        outcome.kind = SyncOutcome::Refused;
        outcome.message = tr("The server sent the sync on to another host, %1: the password "
                             "goes only to the server address in Settings.")
                              .arg(reply.detail);
        return outcome;
    case F::None: break;
    }
    if (reply.status == 401) {
        outcome.kind = SyncOutcome::AuthFailed;
        outcome.message = tr("Wrong password: the server refused the user name or password.");
    } else if (reply.status == 403) {
        outcome.kind = SyncOutcome::Failed;
        outcome.message = tr("The server does not let this user reach the list.");
    } else {
        outcome.kind = SyncOutcome::Failed;
        outcome.message = tr("The server refused %1 (HTTP %2).").arg(what).arg(reply.status);
    }
    return outcome;
}

// The result is false in every case, so a step can record the reason and stop with one return
// statement.
bool SyncEngine::fail(const CalDavClient::Reply &reply, const QString &what)
{
    m_outcome = failureOf(reply, what);
    qCWarning(lcSync).noquote() << "Sync stopped:" << m_outcome.message;
    return false;
}

// Also false in every case, which allows the form "stored || failStore(error)" used below.
bool SyncEngine::failStore(const QString &error)
{
    m_outcome.kind = SyncOutcome::Failed;
    m_outcome.message = tr("The tasks cannot be written: %1").arg(error);
    qCWarning(lcSync).noquote() << m_outcome.message;
    return false;
}

int SyncEngine::customerId(const QString &name) const
{
    // An empty name and a name the user has no customer for both give -1.
    return name.isEmpty() ? -1 : m_customers.value(name, -1);
}

SyncOutcome SyncEngine::run(int userId)
{
    m_outcome = SyncOutcome();
    m_account = m_store.account(userId);
    if (m_account.id == 0 || m_account.collectionUrl.isEmpty()) {
        m_outcome.kind = SyncOutcome::NoList;
        m_outcome.message = tr("No list is chosen for the sync.");
        return m_outcome;
    }
    m_hrefs = CollectionHrefs(QUrl(m_account.collectionUrl));
    m_customers = m_tasks.customerIds(userId);
    {
        WriteTransaction transaction(m_db.database());
        if (!m_tasks.fillMissingUids(userId) || !transaction.commit()) {
            failStore(m_tasks.lastError());
            return m_outcome;
        }
    }
    if (!pull() || !pushDeletes() || !pushChanges())
        return m_outcome;
    // A server may leave out of its later changes a resource made after the token and
    // deleted since: the token is taken again past our own new resources.
    if (m_created > 0 && !m_account.syncToken.isEmpty()) {
        m_created = 0;
        if (!pull() || !pushDeletes() || !pushChanges())
            return m_outcome;
    }
    m_outcome.duplicates.removeDuplicates();
    m_store.setLastSynced(m_account.id, QDateTime::currentDateTimeUtc());
    return m_outcome;
}

bool SyncEngine::pull()
{
    Listing listing;
    if (!list(&listing))
        return false;
    m_gone = QSet<QString>(listing.removed.cbegin(), listing.removed.cend());
    QHash<QString, QByteArray> deleted;
    for (const SyncStore::Tombstone &tombstone : m_store.tombstones(m_account.id))
        deleted.insert(tombstone.href, tombstone.etag);
    QStringList wanted;
    for (const CalDavXml::Item &item : std::as_const(listing.changed)) {
        const auto known = m_known.constFind(item.href);
        const auto gone = deleted.constFind(item.href);
        // Our own uploads come back in the changes with the ETag we already hold, and a
        // task deleted here since comes back unchanged until its delete goes out. Without
        // an ETag only the text tells.
        if (known != m_known.constEnd() && !item.etag.isEmpty() && known->etag == item.etag)
            continue;
        if (gone != deleted.constEnd() && (item.etag.isEmpty() || *gone == item.etag))
            continue;
        wanted.append(item.href);
    }
    return fetch(wanted) && applyRemoved(listing.removed, listing.token);
}

bool SyncEngine::list(Listing *listing)
{
    m_known = m_store.itemsByHref(m_account.id);
    if (m_account.syncToken.isEmpty())
        return listAll(listing);
    const CalDavClient::Reply reply = m_client.report(
        QUrl(m_account.collectionUrl), 0, CalDavXml::syncCollection(m_account.syncToken));
    // Only a whole answer is a list of changes: one cut off after its status line is not.
    if (reply.isMultistatus()) {
        const CalDavXml::Multistatus status = CalDavXml::parse(reply.body);
        if (status.ok && !status.syncToken.isEmpty()) {
            for (CalDavXml::Item item : status.items) {
                item.href = m_hrefs.memberKey(item.href);
                if (item.href.isEmpty())
                    continue;
                if (item.status == 404)
                    listing->removed.append(item.href);
                else
                    listing->changed.append(item);
            }
            listing->token = status.syncToken;
            return true;
        }
    }
    if (reply.failure != CalDavClient::Failure::None || reply.status == 401)
        return fail(reply, tr("the list of changes"));
    // A token the server no longer knows, or no sync report at all: list everything.
    if (isTokenRefused(reply))
        qCDebug(lcSync) << "The server refused the sync token; listing the whole list";
    return listAll(listing);
}

bool SyncEngine::listAll(Listing *listing)
{
    const QUrl collection(m_account.collectionUrl);
    // The token first: a change made while the list is read comes again next time.
    const CalDavClient::Reply token = m_client.propfind(collection, 0, CalDavXml::syncTokenQuery());
    if (token.status == 404 && token.failure == CalDavClient::Failure::None) {
        m_outcome.kind = SyncOutcome::ListGone;
        m_outcome.message =
            tr("The list was deleted on the server: choose or create another in Settings.");
        return false;
    }
    if (!token.isMultistatus())
        return fail(token, tr("reading the list"));
    const CalDavXml::Multistatus tokenStatus = CalDavXml::parse(token.body);
    // A server without sync tokens is listed whole every time.
    if (!tokenStatus.items.isEmpty())
        listing->token = tokenStatus.items.first().syncToken;

    const CalDavClient::Reply reply = m_client.report(collection, 1, CalDavXml::todoEtags());
    if (!reply.isMultistatus())
        return fail(reply, tr("listing the tasks"));
    const CalDavXml::Multistatus status = CalDavXml::parse(reply.body);
    if (!status.ok)
        return fail(reply, tr("listing the tasks"));
    // A member without an ETag is there all the same: its text tells whether it changed.
    QSet<QString> present;
    for (CalDavXml::Item item : status.items) {
        item.href = m_hrefs.memberKey(item.href);
        if (item.status == 404 || item.href.isEmpty())
            continue;
        present.insert(item.href);
        listing->changed.append(item);
    }
    for (auto it = m_known.cbegin(); it != m_known.cend(); ++it) {
        if (!present.contains(it.key()))
            listing->removed.append(it.key());
    }
    return true;
}

bool SyncEngine::fetch(const QStringList &keys)
{
    for (qsizetype at = 0; at < keys.size(); at += kFetchBatch) {
        QSet<QString> asked;
        QStringList hrefs;
        for (qsizetype i = at; i < std::min(keys.size(), at + kFetchBatch); ++i) {
            asked.insert(keys.at(i));
            hrefs.append(m_hrefs.urlOf(keys.at(i)).path(QUrl::FullyEncoded));
        }
        const CalDavClient::Reply reply = m_client.report(QUrl(m_account.collectionUrl), 1,
                                                          CalDavXml::multiget(hrefs));
        if (!reply.isMultistatus())
            return fail(reply, tr("sending the changed tasks"));
        const CalDavXml::Multistatus status = CalDavXml::parse(reply.body);
        if (!status.ok)
            return fail(reply, tr("sending the changed tasks"));
        // One transaction per batch: what is written stays written, and the ETags it
        // stores keep the next sync from fetching it again.
        WriteTransaction transaction(m_db.database());
        if (!transaction.isOpen())
            return failStore(m_db.database().lastError().text());
        for (const CalDavXml::Item &item : status.items) {
            const QString key = m_hrefs.memberKey(item.href);
            if (!asked.contains(key) || item.status != 200 || item.calendarData.isEmpty())
                continue;
            if (!applyRemote(key, item.etag, item.calendarData))
                return false;
        }
        if (!transaction.commit())
            return failStore(m_db.database().lastError().text());
    }
    return true;
}

bool SyncEngine::applyRemoved(const QStringList &keys, const QString &token)
{
    WriteTransaction transaction(m_db.database());
    if (!transaction.isOpen())
        return failStore(m_db.database().lastError().text());
    for (const QString &key : keys) {
        // Deleted on both sides: nothing left to send.
        if (!m_store.removeTombstonesOf(m_account.id, key))
            return failStore(m_store.lastError());
        const SyncStore::Item item = m_known.value(key);
        if (item.taskId == 0)
            continue;
        const SyncStore::Item now = m_store.item(item.taskId);
        // Its UID turned up at another resource in this pull: a move, not a delete.
        if (now.taskId == 0 || now.href != key)
            continue;
        // Changed here and deleted there: the change wins and goes up again as new.
        if (now.pending()) {
            if (!m_store.forgetHref(item.taskId))
                return failStore(m_store.lastError());
            continue;
        }
        if (!m_tasks.remove(m_account.userId, item.taskId)
            || !m_store.removeTombstonesOf(m_account.id, key))
            return failStore(m_tasks.lastError() + m_store.lastError());
        ++m_outcome.deletedHere;
    }
    if (!token.isEmpty()) {
        if (!m_store.setSyncToken(m_account.id, token))
            return failStore(m_store.lastError());
        m_account.syncToken = token;
    }
    if (!transaction.commit())
        return failStore(m_db.database().lastError().text());
    return true;
}

bool SyncEngine::isOlderTwin(const SyncStore::Item &item, const QString &key,
                             const TaskVtodo &remote)
{
    // The kept resource is the one with the newest LAST-MODIFIED; on a tie, the one known.
    TaskVtodo kept;
    const auto isCustomer = [this](const QString &name) { return m_customers.contains(name); };
    const bool newer = !VtodoResource::read(item.syncedIcal, isCustomer, &kept)
        || (remote.lastModified.isValid()
            && (!kept.lastModified.isValid() || remote.lastModified > kept.lastModified));
    m_outcome.duplicates.append(CollectionHrefs::nameOf(newer ? item.href : key));
    return !newer;
}

bool SyncEngine::applyRemote(const QString &key, const QByteArray &etag, const QByteArray &text)
{
    TaskVtodo remote;
    const auto isCustomer = [this](const QString &name) { return m_customers.contains(name); };
    QString refused;
    if (!VtodoResource::read(text, isCustomer, &remote, &refused) || remote.name.isEmpty()) {
        qCDebug(lcSync) << "Skipped a resource that holds no task:" << key;
        // A task that cannot be read (a value it cannot hold, a time zone whose rules cannot
        // be followed) is named.
        if (!refused.isEmpty()) {
            qCWarning(lcSync).noquote() << key << refused;
            m_outcome.message = refused;
        }
        return true;
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    int taskId = m_known.value(key).taskId;
    if (taskId == 0 || !m_store.item(taskId).taskId)
        taskId = m_tasks.find(m_account.userId, remote.uid).id;
    if (taskId == 0) {
        if (!m_tasks.insert(m_account.userId, remote, customerId(remote.customerName), now))
            return failStore(m_tasks.lastError());
        taskId = m_tasks.find(m_account.userId, remote.uid).id;
        ++m_outcome.downloaded;
        return m_store.markSynced(taskId, key, etag, text) || failStore(m_store.lastError());
    }
    const SyncStore::Item item = m_store.item(taskId);
    // Its UID at another resource that is still there: one of the two is left alone.
    const bool twin = !item.href.isEmpty() && item.href != key && !m_gone.contains(item.href)
        && m_hrefs.isMember(item.href);
    if (twin && isOlderTwin(item, key, remote))
        return true;
    const bool sameEtag = !etag.isEmpty() && item.etag == etag;
    if (item.href == key && (sameEtag || (!item.syncedIcal.isEmpty() && item.syncedIcal == text)))
        return true;
    if (item.pending())
        return applyToPending(taskId, item, key, etag, text, remote);
    TaskVtodo local;
    if (!m_tasks.read(m_account.userId, taskId, &local))
        return failStore(m_tasks.lastError());
    // The server's text of what is here already (our own upload in its words): only noted.
    if (!TaskMerge::sameFields(local, remote) || local.extra != remote.extra) {
        if (!m_tasks.update(m_account.userId, taskId, remote, customerId(remote.customerName), now))
            return failStore(m_tasks.lastError());
        ++m_outcome.downloaded;
    }
    return m_store.markSynced(taskId, key, etag, text) || failStore(m_store.lastError());
}

bool SyncEngine::applyToPending(int taskId, const SyncStore::Item &item, const QString &key,
                                const QByteArray &etag, const QByteArray &text,
                                const TaskVtodo &remote)
{
    TaskVtodo local;
    if (!m_tasks.read(m_account.userId, taskId, &local))
        return failStore(m_tasks.lastError());
    const auto isCustomer = [this](const QString &name) { return m_customers.contains(name); };
    TaskVtodo base;
    const bool hasBase = !item.syncedIcal.isEmpty()
        && VtodoResource::read(item.syncedIcal, isCustomer, &base);
    const TaskMerge::Result merged = TaskMerge::merge(hasBase ? &base : nullptr, local, remote);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (merged.conflict) {
        // The server's version stays the task; the local one is kept beside it.
        TaskVtodo copy = local;
        copy.uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        copy.name = tr("%1 (conflict copy)").arg(local.name);
        copy.lastModified = now;
        copy.created = now;
        if (!m_tasks.update(m_account.userId, taskId, remote, customerId(remote.customerName), now)
            || !m_tasks.insert(m_account.userId, copy, customerId(copy.customerName), now))
            return failStore(m_tasks.lastError());
        ++m_outcome.conflicts;
        ++m_outcome.downloaded;
        return m_store.markSynced(taskId, key, etag, text) || failStore(m_store.lastError());
    }
    if (TaskMerge::sameFields(merged.task, remote) && merged.task.extra == local.extra) {
        // Both sides already agree (an upload whose answer was lost, or the same edit twice).
        return m_store.markSynced(taskId, key, etag, text) || failStore(m_store.lastError());
    }
    if (!TaskMerge::sameFields(merged.task, local) || merged.task.extra != local.extra) {
        TaskVtodo written = merged.task;
        written.lastModified = now;
        if (!m_tasks.update(m_account.userId, taskId, written, customerId(written.customerName),
                            now))
            return failStore(m_tasks.lastError());
        ++m_outcome.downloaded;
    }
    // The server's version becomes the base; the merge still waits to go up.
    return m_store.markSentAt(taskId, key, etag, text, 0) || failStore(m_store.lastError());
}
