#include "SyncEngine.h"

#include "DbManager.h"
#include "Logging.h"
#include "TaskMerge.h"
#include "VtodoResource.h"
#include "WriteTransaction.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QUuid>

namespace {

// Resources fetched per calendar-multiget: few round trips, answers of moderate size.
constexpr int kFetchBatch = 100;
// Passes over the pending tasks: a 412 or a conflict copy adds work to the next one.
constexpr int kPushPasses = 3;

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

bool SyncEngine::fail(const CalDavClient::Reply &reply, const QString &what)
{
    m_outcome = failureOf(reply, what);
    qCWarning(lcSync).noquote() << "Sync stopped:" << m_outcome.message;
    return false;
}

bool SyncEngine::failStore(const QString &error)
{
    m_outcome.kind = SyncOutcome::Failed;
    m_outcome.message = tr("The tasks cannot be written: %1").arg(error);
    qCWarning(lcSync).noquote() << m_outcome.message;
    return false;
}

QString SyncEngine::keyOf(const QString &href) const
{
    return m_collection.resolved(QUrl(href)).path(QUrl::FullyDecoded);
}

QUrl SyncEngine::urlOf(const QString &key) const
{
    QUrl url = m_collection;
    url.setPath(key, QUrl::DecodedMode);
    return url;
}

QString SyncEngine::newHref(const QString &uid) const
{
    // A UID is any text; a resource name is safest in plain letters and digits.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._-]{1,100}$"));
    static const QUuid space =
        QUuid::fromString(QLatin1String("2b8f5f51-7a3c-4a86-9d0e-5c7f4f0e6a21"));
    const QString name = plain.match(uid).hasMatch()
        ? uid
        : QUuid::createUuidV5(space, uid).toString(QUuid::WithoutBraces);
    QString base = m_collection.path(QUrl::FullyDecoded);
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base + name + QStringLiteral(".ics");
}

int SyncEngine::customerId(const QString &name) const
{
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
    m_collection = QUrl(m_account.collectionUrl);
    m_customers = m_tasks.customerIds(userId);
    {
        WriteTransaction transaction(m_db.database());
        if (!m_tasks.fillMissingUids(userId) || !transaction.commit()) {
            failStore(m_tasks.lastError());
            return m_outcome;
        }
    }

    Listing listing;
    if (!list(&listing))
        return m_outcome;
    QHash<QString, QByteArray> deleted;
    for (const SyncStore::Tombstone &tombstone : m_store.tombstones(m_account.id))
        deleted.insert(tombstone.href, tombstone.etag);
    QStringList wanted;
    for (const CalDavXml::Item &item : std::as_const(listing.changed)) {
        const QString key = keyOf(item.href);
        const auto known = m_known.constFind(key);
        const auto gone = deleted.constFind(key);
        // Our own uploads come back in the changes with the ETag we already hold, and a
        // task deleted here since comes back unchanged until its delete goes out.
        if (known != m_known.constEnd() && !item.etag.isEmpty() && known->etag == item.etag)
            continue;
        if (gone != deleted.constEnd() && (item.etag.isEmpty() || *gone == item.etag))
            continue;
        wanted.append(key);
    }
    if (!fetch(wanted) || !applyRemoved(listing.removed, listing.token))
        return m_outcome;
    if (!pushDeletes() || !pushChanges())
        return m_outcome;
    m_store.setLastSynced(m_account.id, QDateTime::currentDateTimeUtc());
    return m_outcome;
}

bool SyncEngine::list(Listing *listing)
{
    m_known = m_store.itemsByHref(m_account.id);
    if (m_account.syncToken.isEmpty())
        return listAll(listing);
    const CalDavClient::Reply reply =
        m_client.report(m_collection, 0, CalDavXml::syncCollection(m_account.syncToken));
    if (reply.status == 207) {
        const CalDavXml::Multistatus status = CalDavXml::parse(reply.body);
        if (status.ok && !status.syncToken.isEmpty()) {
            for (const CalDavXml::Item &item : status.items) {
                if (keyOf(item.href) == keyOf(m_collection.path()))
                    continue;
                if (item.status == 404)
                    listing->removed.append(keyOf(item.href));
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
    // The token first: a change made while the list is read comes again next time.
    const CalDavClient::Reply token = m_client.propfind(m_collection, 0,
                                                        CalDavXml::syncTokenQuery());
    if (token.status == 404) {
        m_outcome.kind = SyncOutcome::ListGone;
        m_outcome.message =
            tr("The list was deleted on the server: choose or create another in Settings.");
        return false;
    }
    if (token.status != 207)
        return fail(token, tr("reading the list"));
    const CalDavXml::Multistatus tokenStatus = CalDavXml::parse(token.body);
    // A server without sync tokens is listed whole every time.
    if (!tokenStatus.items.isEmpty())
        listing->token = tokenStatus.items.first().syncToken;

    const CalDavClient::Reply reply = m_client.report(m_collection, 1, CalDavXml::todoEtags());
    if (reply.status != 207)
        return fail(reply, tr("listing the tasks"));
    const CalDavXml::Multistatus status = CalDavXml::parse(reply.body);
    if (!status.ok)
        return fail(reply, tr("listing the tasks"));
    listing->complete = true;
    QSet<QString> present;
    for (const CalDavXml::Item &item : status.items) {
        if (item.status == 404 || item.etag.isEmpty())
            continue;
        present.insert(keyOf(item.href));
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
        QStringList hrefs;
        for (qsizetype i = at; i < std::min(keys.size(), at + kFetchBatch); ++i)
            hrefs.append(urlOf(keys.at(i)).path(QUrl::FullyEncoded));
        const CalDavClient::Reply reply = m_client.report(m_collection, 1,
                                                          CalDavXml::multiget(hrefs));
        if (reply.status != 207)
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
            if (item.status != 200 || item.calendarData.isEmpty())
                continue;
            if (!applyRemote(keyOf(item.href), item.etag, item.calendarData))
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
    if (!token.isEmpty() && !m_store.setSyncToken(m_account.id, token))
        return failStore(m_store.lastError());
    if (!transaction.commit())
        return failStore(m_db.database().lastError().text());
    return true;
}

bool SyncEngine::applyRemote(const QString &href, const QByteArray &etag, const QByteArray &text)
{
    TaskVtodo remote;
    const auto isCustomer = [this](const QString &name) { return m_customers.contains(name); };
    QString refused;
    if (!VtodoResource::read(text, isCustomer, &remote, &refused) || remote.name.isEmpty()) {
        qCDebug(lcSync) << "Skipped a resource that holds no task:" << href;
        // A task that cannot be read (a value it cannot hold, a time zone whose rules cannot
        // be followed) is named.
        if (!refused.isEmpty()) {
            qCWarning(lcSync).noquote() << href << refused;
            m_outcome.message = refused;
        }
        return true;
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    int taskId = m_known.value(href).taskId;
    if (taskId == 0 || !m_store.item(taskId).taskId)
        taskId = m_tasks.find(m_account.userId, remote.uid).id;
    if (taskId == 0) {
        if (!m_tasks.insert(m_account.userId, remote, customerId(remote.customerName), now))
            return failStore(m_tasks.lastError());
        taskId = m_tasks.find(m_account.userId, remote.uid).id;
        ++m_outcome.downloaded;
        return m_store.markSynced(taskId, href, etag, text) || failStore(m_store.lastError());
    }
    const SyncStore::Item item = m_store.item(taskId);
    if (item.pending())
        return applyToPending(taskId, item, href, etag, text, remote);
    if (item.etag == etag && item.href == href)
        return true;
    if (!m_tasks.update(m_account.userId, taskId, remote, customerId(remote.customerName), now))
        return failStore(m_tasks.lastError());
    ++m_outcome.downloaded;
    return m_store.markSynced(taskId, href, etag, text) || failStore(m_store.lastError());
}

bool SyncEngine::applyToPending(int taskId, const SyncStore::Item &item, const QString &href,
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
        return m_store.markSynced(taskId, href, etag, text) || failStore(m_store.lastError());
    }
    if (TaskMerge::sameFields(merged.task, remote) && merged.task.extra == local.extra) {
        // Both sides already agree (an upload whose answer was lost, or the same edit twice).
        return m_store.markSynced(taskId, href, etag, text) || failStore(m_store.lastError());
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
    return m_store.markSentAt(taskId, href, etag, text, 0) || failStore(m_store.lastError());
}

bool SyncEngine::pushDeletes()
{
    for (const SyncStore::Tombstone &tombstone : m_store.tombstones(m_account.id)) {
        CalDavClient::Headers headers;
        if (!tombstone.etag.isEmpty())
            headers.append(
                { QByteArrayLiteral("If-Match"), CalDavXml::quotedEtag(tombstone.etag) });
        const CalDavClient::Reply reply = m_client.send("DELETE", urlOf(tombstone.href), {},
                                                        headers);
        // 412: changed there since; the change wins and comes back with the next sync.
        const bool settled = reply.succeeded() || reply.status == 404 || reply.status == 410
            || reply.status == 412;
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
    for (int pass = 0; pass < kPushPasses; ++pass) {
        const QList<SyncStore::Item> pending = m_store.pending(m_account.id);
        if (pending.isEmpty())
            return true;
        for (const SyncStore::Item &item : pending) {
            if (!push(item))
                return false;
        }
    }
    return true;
}

bool SyncEngine::push(const SyncStore::Item &item)
{
    TaskVtodo task;
    if (!m_tasks.read(m_account.userId, item.taskId, &task))
        return true; // deleted meanwhile: its tombstone goes next time
    const bool isNew = item.href.isEmpty();
    const QString href = isNew ? newHref(task.uid) : item.href;
    const QByteArray text = VtodoResource::text(task, QDateTime::currentDateTimeUtc());
    CalDavClient::Headers headers;
    if (isNew)
        headers.append({ QByteArrayLiteral("If-None-Match"), QByteArrayLiteral("*") });
    else
        headers.append(
            { QByteArrayLiteral("If-Match"),
              item.etag.isEmpty() ? QByteArrayLiteral("*") : CalDavXml::quotedEtag(item.etag) });
    const CalDavClient::Reply reply = m_client.send("PUT", urlOf(href), text, headers);
    if (reply.succeeded()) {
        WriteTransaction transaction(m_db.database());
        if (!m_store.markSentAt(item.taskId, href, reply.etag, text, item.rev)
            || !transaction.commit())
            return failStore(m_store.lastError());
        ++m_outcome.uploaded;
        return true;
    }
    if (reply.status == 412) {
        qCDebug(lcSync) << "Changed on the server meanwhile; merging" << href;
        return resolvePrecondition(href);
    }
    if (reply.status == 404 && !isNew) {
        // The resource is gone while we changed it: it goes up again as new.
        WriteTransaction transaction(m_db.database());
        return (m_store.forgetHref(item.taskId) && transaction.commit())
            || failStore(m_store.lastError());
    }
    return fail(reply, tr("an upload"));
}

bool SyncEngine::resolvePrecondition(const QString &href)
{
    const CalDavClient::Reply reply = m_client.send("GET", urlOf(href));
    if (reply.status == 404)
        return true; // gone again: the next pass sees it new or forgotten
    if (!reply.succeeded())
        return fail(reply, tr("reading a task changed meanwhile"));
    WriteTransaction transaction(m_db.database());
    if (!applyRemote(href, reply.etag, reply.body))
        return false;
    return transaction.commit() || failStore(m_db.database().lastError().text());
}
