/*
 * Reads and writes the sync's bookkeeping in sync_accounts, sync_items and sync_tombstones.
 * Whether a task waits is decided by two counters in its row: as long as rev differs from
 * synced_rev, a local write is still to be sent, and marking, resetting and listing work through
 * that pair. Simple writes go through one helper that binds, executes and finishes a prepared
 * statement; reads copy their rows into plain values before finishing. A failure shows as false or
 * an empty result, with its text kept for lastError(). Methods that run several statements open no
 * transaction of their own.
 */
#include "SyncStore.h"

#include "DbManager.h"
#include "StatementCache.h"
#include "StoredTime.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

static const QString kAccountSql = QStringLiteral(R"(
    SELECT id, user_id, server_url, username, collection_url, collection_name, sync_token,
           trusted_certificate, interval_minutes, last_synced_at
    FROM sync_accounts
    WHERE user_id = :userId
)");
static const QString kInsertAccountSql = QStringLiteral(R"(
    INSERT INTO sync_accounts (user_id, server_url, username, interval_minutes)
    VALUES (:userId, :serverUrl, :username, :interval)
)");
// OR IGNORE passes over a task whose row would conflict with one already there, instead of failing
// the whole statement.
static const QString kAdoptTasksSql = QStringLiteral(R"(
    INSERT OR IGNORE INTO sync_items (task_id, account_id)
    SELECT id, :accountId FROM tasks WHERE user_id = :userId
)");
static const QString kUpdateAccountSql = QStringLiteral(R"(
    UPDATE sync_accounts
    SET server_url = :serverUrl, username = :username, interval_minutes = :interval
    WHERE id = :accountId
)");
static const QString kRemoveItemsSql =
    QStringLiteral("DELETE FROM sync_items WHERE account_id = :accountId");
static const QString kRemoveTombstonesSql =
    QStringLiteral("DELETE FROM sync_tombstones WHERE account_id = :accountId");
static const QString kRemoveAccountSql =
    QStringLiteral("DELETE FROM sync_accounts WHERE id = :accountId");
// The token is cleared in the same statement because it marks a position in the list chosen before
// and means nothing to another one.
static const QString kSetCollectionSql = QStringLiteral(R"(
    UPDATE sync_accounts
    SET collection_url = :url, collection_name = :name, sync_token = NULL
    WHERE id = :accountId
)");
// rev is left alone while synced_rev drops to 0, so a row at 3 and 3 becomes 3 against 0 and waits
// again; with href NULL it goes up as new.
static const QString kResetItemsSql = QStringLiteral(R"(
    UPDATE sync_items SET href = NULL, etag = NULL, synced_ical = NULL, synced_rev = 0
    WHERE account_id = :accountId
)");
static const QString kSetAddressesSql = QStringLiteral(
    "UPDATE sync_accounts SET server_url = :serverUrl, collection_url = :url WHERE id = :accountId");
static const QString kSetCertificateSql = QStringLiteral(
    "UPDATE sync_accounts SET trusted_certificate = :certificate WHERE id = :accountId");
static const QString kSetTokenSql =
    QStringLiteral("UPDATE sync_accounts SET sync_token = :token WHERE id = :accountId");
static const QString kSetLastSyncedSql =
    QStringLiteral("UPDATE sync_accounts SET last_synced_at = :when WHERE id = :accountId");

// itemOf reads these columns by number, so their order must match it. The trailing space separates
// the WHERE appended below, and the string must stand before the statements built from it, since
// statics in one file are initialized from top to bottom.
static const QString kItemColumns =
    QStringLiteral("SELECT task_id, href, etag, synced_ical, rev, synced_rev FROM sync_items ");
static const QString kItemsByHrefSql = kItemColumns
    + QStringLiteral("WHERE account_id = :accountId AND href IS NOT NULL");
// The same test as Item::pending(), written in SQL; the two must agree.
static const QString kPendingSql = kItemColumns
    + QStringLiteral("WHERE account_id = :accountId AND rev <> synced_rev ORDER BY task_id");
static const QString kItemSql = kItemColumns + QStringLiteral("WHERE task_id = :taskId");
// synced_rev takes the rev the row has when this runs, so a local write made after the caller read
// the task would count as synced too. Where one may have come between, kMarkSentSql is the one to
// use.
static const QString kMarkSyncedSql = QStringLiteral(R"(
    UPDATE sync_items SET href = :href, etag = :etag, synced_ical = :ical, synced_rev = rev
    WHERE task_id = :taskId
)");
// Stores the count the caller saw: if the task was sent at rev 4 and a write has since made it 5,
// synced_rev becomes 4 and the row still waits.
static const QString kMarkSentSql = QStringLiteral(R"(
    UPDATE sync_items SET href = :href, etag = :etag, synced_ical = :ical, synced_rev = :rev
    WHERE task_id = :taskId
)");
static const QString kForgetSql = QStringLiteral(
    "UPDATE sync_items SET href = NULL, etag = NULL, synced_ical = NULL, synced_rev = 0 WHERE task_id = :taskId");
// Changed tasks and deletes add up: two rows with differing counters and one tombstone give 3.
static const QString kPendingCountSql = QStringLiteral(R"(
    SELECT (SELECT COUNT(*) FROM sync_items WHERE account_id = :accountId AND rev <> synced_rev)
         + (SELECT COUNT(*) FROM sync_tombstones WHERE account_id = :accountId)
)");
static const QString kTombstonesSql = QStringLiteral(
    "SELECT id, href, etag FROM sync_tombstones WHERE account_id = :accountId ORDER BY id");
static const QString kRemoveTombstoneSql =
    QStringLiteral("DELETE FROM sync_tombstones WHERE id = :id");
static const QString kRemoveTombstonesOfSql =
    QStringLiteral("DELETE FROM sync_tombstones WHERE account_id = :accountId AND href = :href");

// Empty text becomes a typed NULL. The href IS NOT NULL test in kItemsByHrefSql depends on it: an
// empty string stored there would pass for an uploaded task.
QVariant textOrNull(const QString &text)
{
    return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

// Kept as text, so the bytes must be valid UTF-8 to come back unchanged through toUtf8().
QVariant bytesOrNull(const QByteArray &bytes)
{
    return textOrNull(QString::fromUtf8(bytes));
}

// The query must already stand on a row. NULL columns read as empty, so a task never uploaded gets
// an empty href, etag and syncedIcal.
SyncStore::Item itemOf(const QSqlQuery &query)
{
    SyncStore::Item item;
    item.taskId = query.value(0).toInt();
    item.href = query.value(1).toString();
    item.etag = query.value(2).toString().toUtf8();
    item.syncedIcal = query.value(3).toString().toUtf8();
    item.rev = query.value(4).toLongLong();
    item.syncedRev = query.value(5).toLongLong();
    return item;
}

} // namespace

SyncStore::SyncStore(DbManager &db)
    : m_db(db)
{
}

// The error is copied here because finish() clears it from the query. A later success does not
// reset m_error, so it tells something only right after a failure.
bool SyncStore::run(QSqlQuery &query)
{
    const bool done = query.exec();
    if (!done)
        m_error = query.lastError().text();
    return done;
}

bool SyncStore::runOn(const QString &sql, const QList<QPair<QString, QVariant>> &values)
{
    const auto query = m_db.statements().prepared(sql);
    for (const auto &value : values)
        query->bindValue(value.first, value.second);
    const bool done = run(*query);
    // Ends the statement's use, so that it holds no lock on the database and can be bound afresh.
    query->finish();
    return done;
}

// Without a row, or when the query fails, the default Account comes back; its id 0 is how callers
// tell that there is none.
SyncStore::Account SyncStore::account(int userId)
{
    Account account;
    const auto query = m_db.statements().prepared(kAccountSql);
    query->bindValue(QStringLiteral(":userId"), userId);
    if (run(*query) && query->next()) {
        account.id = query->value(0).toInt();
        account.userId = query->value(1).toInt();
        account.serverUrl = query->value(2).toString();
        account.username = query->value(3).toString();
        account.collectionUrl = query->value(4).toString();
        account.collectionName = query->value(5).toString();
        account.syncToken = query->value(6).toString();
        account.trustedCertificate = query->value(7).toString().toLatin1();
        account.intervalMinutes = query->value(8).toInt();
        account.lastSyncedAt = StoredTime::toUtc(query->value(9));
    }
    query->finish();
    return account;
}

// The row is found by userId, not by the id passed in, which is overwritten with the stored or new
// one. Only server, user name and interval are written; the other fields of the argument are
// ignored.
bool SyncStore::saveAccount(Account *account)
{
    const Account stored = this->account(account->userId);
    const QList<QPair<QString, QVariant>> fields = {
        { QStringLiteral(":serverUrl"), account->serverUrl },
        { QStringLiteral(":username"), account->username },
        { QStringLiteral(":interval"), account->intervalMinutes },
    };
    if (stored.id == 0) {
        const auto insert = m_db.statements().prepared(kInsertAccountSql);
        insert->bindValue(QStringLiteral(":userId"), account->userId);
        for (const auto &field : fields)
            insert->bindValue(field.first, field.second);
        const bool inserted = run(*insert);
        // Must be read before finish(), which makes the query inactive and the id unavailable.
        account->id = insert->lastInsertId().toInt();
        insert->finish();
        return inserted
            && runOn(kAdoptTasksSql,
                     { { QStringLiteral(":accountId"), account->id },
                       { QStringLiteral(":userId"), account->userId } });
    }
    account->id = stored.id;
    QList<QPair<QString, QVariant>> update = fields;
    update.append({ QStringLiteral(":accountId"), stored.id });
    if (!runOn(kUpdateAccountSql, update))
        return false;
    // Compared with the row as it was before the update. Changing only the interval, say from 5 to
    // 15, ends here and keeps the list, its token and the item states.
    if (stored.serverUrl == account->serverUrl && stored.username == account->username)
        return true;
    return setCollection(stored.id, QString(), QString());
}

// Having no account counts as success. The account row goes last: if an earlier delete fails, it
// is still there and a repeated call can find its id.
bool SyncStore::removeAccount(int userId)
{
    const Account stored = account(userId);
    if (stored.id == 0)
        return true;
    const QList<QPair<QString, QVariant>> id = { { QStringLiteral(":accountId"), stored.id } };
    return runOn(kRemoveItemsSql, id) && runOn(kRemoveTombstonesSql, id)
        && runOn(kRemoveAccountSql, id);
}

// The tombstones go too, as their hrefs point into the list being left; deletes still waiting for
// it are dropped. Empty url and name leave the account with no list chosen.
bool SyncStore::setCollection(int accountId, const QString &url, const QString &name)
{
    const QList<QPair<QString, QVariant>> id = { { QStringLiteral(":accountId"), accountId } };
    return runOn(kSetCollectionSql,
                 { { QStringLiteral(":url"), textOrNull(url) },
                   { QStringLiteral(":name"), textOrNull(name) },
                   { QStringLiteral(":accountId"), accountId } })
        && runOn(kResetItemsSql, id) && runOn(kRemoveTombstonesSql, id);
}

bool SyncStore::setAddresses(int accountId, const QString &serverUrl, const QString &collectionUrl)
{
    return runOn(kSetAddressesSql,
                 { { QStringLiteral(":serverUrl"), serverUrl },
                   { QStringLiteral(":url"), textOrNull(collectionUrl) },
                   { QStringLiteral(":accountId"), accountId } });
}

// An empty fingerprint is stored as NULL, which withdraws the trust given before.
bool SyncStore::setTrustedCertificate(int accountId, const QByteArray &sha256)
{
    return runOn(kSetCertificateSql,
                 { { QStringLiteral(":certificate"), bytesOrNull(sha256) },
                   { QStringLiteral(":accountId"), accountId } });
}

// An empty token is stored as NULL and read back by account() as empty.
bool SyncStore::setSyncToken(int accountId, const QString &token)
{
    return runOn(kSetTokenSql,
                 { { QStringLiteral(":token"), textOrNull(token) },
                   { QStringLiteral(":accountId"), accountId } });
}

bool SyncStore::setLastSynced(int accountId, const QDateTime &when)
{
    return runOn(kSetLastSyncedSql,
                 { { QStringLiteral(":when"), StoredTime::text(when) },
                   { QStringLiteral(":accountId"), accountId } });
}

// Tasks never uploaded are left out. If two rows shared an href, the one read later would replace
// the other.
QHash<QString, SyncStore::Item> SyncStore::itemsByHref(int accountId)
{
    QHash<QString, Item> items;
    const auto query = m_db.statements().prepared(kItemsByHrefSql);
    query->bindValue(QStringLiteral(":accountId"), accountId);
    if (run(*query)) {
        while (query->next()) {
            Item item = itemOf(*query);
            items.insert(item.href, std::move(item));
        }
    }
    query->finish();
    return items;
}

// The rows are read out whole before returning, so the caller can mark items as synced while
// walking the list.
QList<SyncStore::Item> SyncStore::pending(int accountId)
{
    QList<Item> items;
    const auto query = m_db.statements().prepared(kPendingSql);
    query->bindValue(QStringLiteral(":accountId"), accountId);
    if (run(*query)) {
        while (query->next())
            items.append(itemOf(*query));
    }
    query->finish();
    return items;
}

// For a task without a row the result has taskId 0 and equal counters, so its pending() is false.
SyncStore::Item SyncStore::item(int taskId)
{
    Item item;
    const auto query = m_db.statements().prepared(kItemSql);
    query->bindValue(QStringLiteral(":taskId"), taskId);
    if (run(*query) && query->next())
        item = itemOf(*query);
    query->finish();
    return item;
}

// True means the statement ran, not that a row was changed: for a task whose row is gone the
// update matches nothing and still succeeds.
bool SyncStore::markSynced(int taskId, const QString &href, const QByteArray &etag,
                           const QByteArray &ical)
{
    return runOn(kMarkSyncedSql,
                 { { QStringLiteral(":href"), textOrNull(href) },
                   { QStringLiteral(":etag"), bytesOrNull(etag) },
                   { QStringLiteral(":ical"), bytesOrNull(ical) },
                   { QStringLiteral(":taskId"), taskId } });
}

bool SyncStore::markSentAt(int taskId, const QString &href, const QByteArray &etag,
                           const QByteArray &ical, qint64 rev)
{
    return runOn(kMarkSentSql,
                 { { QStringLiteral(":href"), textOrNull(href) },
                   { QStringLiteral(":etag"), bytesOrNull(etag) },
                   { QStringLiteral(":ical"), bytesOrNull(ical) },
                   { QStringLiteral(":rev"), rev },
                   { QStringLiteral(":taskId"), taskId } });
}

// Makes the task wait only because its rev is at least 1; synced_rev 0 then differs from it.
bool SyncStore::forgetHref(int taskId)
{
    return runOn(kForgetSql, { { QStringLiteral(":taskId"), taskId } });
}

// A failed query also gives 0.
int SyncStore::pendingCount(int accountId)
{
    const auto query = m_db.statements().prepared(kPendingCountSql);
    query->bindValue(QStringLiteral(":accountId"), accountId);
    const int count = run(*query) && query->next() ? query->value(0).toInt() : 0;
    query->finish();
    return count;
}

QList<SyncStore::Tombstone> SyncStore::tombstones(int accountId)
{
    QList<Tombstone> list;
    const auto query = m_db.statements().prepared(kTombstonesSql);
    query->bindValue(QStringLiteral(":accountId"), accountId);
    if (run(*query)) {
        // The values are listed in the order of the Tombstone fields: id, href, etag.
        while (query->next())
            list.append({ query->value(0).toLongLong(), query->value(1).toString(),
                          query->value(2).toString().toUtf8() });
    }
    query->finish();
    return list;
}

bool SyncStore::removeTombstone(qint64 id)
{
    return runOn(kRemoveTombstoneSql, { { QStringLiteral(":id"), id } });
}

// Works by address instead of row id, so it clears however many deletes wait for that href, and
// finding none is no failure.
bool SyncStore::removeTombstonesOf(int accountId, const QString &href)
{
    return runOn(
        kRemoveTombstonesOfSql,
        { { QStringLiteral(":accountId"), accountId }, { QStringLiteral(":href"), href } });
}
