/*
 * Translates between rows of tasks and TaskVtodo, with prepared statements taken from the
 * connection's statement cache. Reads of whole tasks share one select list and readRow(); writes
 * share bindFields() and bindCreated(), which are static so that the staged import binds the same
 * values. Every statement runs through run(), which keeps the error text of a failure; a later
 * success does not clear it, so lastError() has a meaning only right after a failed call. Callers
 * that need several writes to stand or fall together must open the transaction themselves.
 */
#include "TaskExchangeStore.h"

#include "DbManager.h"
#include "StatementCache.h"
#include "StoredTime.h"
#include "TextKeys.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace {

static const QString kMissingUidsSql =
    QStringLiteral("SELECT id FROM tasks WHERE user_id = :userId AND uid IS NULL");
// The second test for NULL keeps a UID that was set after the ids were read; the update then
// matches no row.
static const QString kSetUidSql =
    QStringLiteral("UPDATE tasks SET uid = :uid WHERE id = :id AND uid IS NULL");
static const QString kCountSql =
    QStringLiteral("SELECT COUNT(*) FROM tasks WHERE user_id = :userId");

// The left join keeps tasks without a customer, with a NULL name. It also compares the user, so a
// customer id belonging to another user yields no name.
static const QString kTaskRowsSql = QStringLiteral(R"(
    SELECT
        tasks.id,
        tasks.uid,
        tasks.name,
        tasks.notes,
        tasks.level,
        tasks.active,
        tasks.expire_at,
        tasks.create_at,
        tasks.updated_at,
        tasks.completed_at,
        tasks.ical_extra,
        customers.name AS customer_name
    FROM tasks
    LEFT JOIN customers ON tasks.customer_id = customers.id AND customers.user_id = tasks.user_id
)");
static const QString kTasksSql = kTaskRowsSql + QStringLiteral(R"(
    WHERE tasks.user_id = :userId
    ORDER BY tasks.id
)");
static const QString kTaskSql = kTaskRowsSql + QStringLiteral(R"(
    WHERE tasks.user_id = :userId AND tasks.id = :id
)");
static const QString kRemoveSql =
    QStringLiteral("DELETE FROM tasks WHERE id = :id AND user_id = :userId");
// Positions in the select list of kTaskRowsSql, in the same order. A column added or moved in one
// must be added or moved in the other, or readRow() fills the wrong fields.
enum TaskColumn {
    TId,
    TUid,
    TName,
    TNotes,
    TLevel,
    TActive,
    TExpire,
    TCreate,
    TUpdated,
    TCompleted,
    TExtra,
    TCustomer
};

// The order by id matters: customerIds() keeps the first row it meets of each name.
static const QString kCustomersSql =
    QStringLiteral("SELECT id, name FROM customers WHERE user_id = :userId ORDER BY id");
static const QString kFindSql =
    QStringLiteral("SELECT id, updated_at FROM tasks WHERE user_id = :userId AND uid = :uid");

// Rows without a UID are left out, since they would all fall under one empty key in the hash.
static const QString kIdentitiesSql = QStringLiteral(
    "SELECT uid, id, updated_at FROM tasks WHERE user_id = :userId AND uid IS NOT NULL");

// Without a creation time the row gets the database's current time, so :createdAt may be bound as
// NULL.
static const QString kInsertSql = QStringLiteral(R"(
    INSERT INTO tasks (user_id, customer_id, name, name_key, name_sort, notes, level, active,
                       expire_at, expire_at_epoch, create_at, uid, updated_at, completed_at, ical_extra)
    VALUES (:userId, :customerId, :name, :name_key, :name_sort, :notes, :level, :active, :expire,
            :expireEpoch, COALESCE(:createdAt, CURRENT_TIMESTAMP), :uid, :updatedAt, :completedAt,
            :extra)
)");
// The UID and create_at are not touched: an update changes what the task says, not which task it
// is or when it began.
static const QString kUpdateSql = QStringLiteral(R"(
    UPDATE tasks
    SET customer_id = :customerId, name = :name, name_key = :name_key, name_sort = :name_sort,
        notes = :notes, level = :level, active = :active,
        expire_at = :expire, expire_at_epoch = :expireEpoch, updated_at = :updatedAt,
        completed_at = :completedAt, ical_extra = :extra
    WHERE id = :id AND user_id = :userId
)");

// A null variant that still carries the string type, so that the column gets NULL and not an empty
// text.
QVariant nullText()
{
    return QVariant(QMetaType::fromType<QString>());
}

QVariant textOrNull(const QDateTime &instant)
{
    return instant.isValid() ? QVariant(StoredTime::text(instant)) : nullText();
}

} // namespace

void TaskExchangeStore::bindFields(QSqlQuery &query, const TaskVtodo &task, int customerId,
                                   const QDateTime &now, bool withKeys)
{
    // This one time serves both as the row's stamp and, further down, as the fallback for a
    // missing completion time.
    const QDateTime updated = task.lastModified.isValid() ? task.lastModified : now;
    // No customer is written as -1, not as NULL: 0 and -5 both end up as -1.
    query.bindValue(QStringLiteral(":customerId"), customerId > 0 ? customerId : -1);
    // The staging statement has no placeholders for the keys; there SQL functions make them when
    // the batch is written to tasks.
    if (withKeys)
        TextKeys::bindSortable(query, QStringLiteral(":name"), task.name);
    else
        query.bindValue(QStringLiteral(":name"), task.name);
    query.bindValue(QStringLiteral(":notes"), task.notes);
    query.bindValue(QStringLiteral(":level"), task.level);
    // Despite its name the column holds 1 for a task that is done and 0 for a pending one;
    // readRow() reads it the same way.
    query.bindValue(QStringLiteral(":active"), task.done ? 1 : 0);
    query.bindValue(QStringLiteral(":expire"), textOrNull(task.due));
    // Text and epoch come from the same instant and are NULL together. Code that writes one
    // without the other would make them disagree.
    query.bindValue(QStringLiteral(":expireEpoch"),
                    task.due.isValid() ? QVariant(qlonglong(task.due.toSecsSinceEpoch()))
                                       : StoredTime::nullInteger());
    query.bindValue(QStringLiteral(":updatedAt"), StoredTime::text(updated));
    // A done task always gets a completion time: its own, else the stamp. Done with no completion
    // time and last modified at 10:00, it is stored as completed at 10:00; with neither, at `now`.
    // A pending task gets NULL even if it carries a completion time.
    query.bindValue(
        QStringLiteral(":completedAt"),
        task.done ? QVariant(StoredTime::text(task.completed.isValid() ? task.completed : updated))
                  : nullText());
    // The bytes are stored as UTF-8 text and turned back into bytes by readRow(). Empty is stored
    // as NULL and comes back empty.
    query.bindValue(QStringLiteral(":extra"),
                    task.extra.isEmpty() ? nullText() : QVariant(QString::fromUtf8(task.extra)));
}

void TaskExchangeStore::bindCreated(QSqlQuery &query, const TaskVtodo &task)
{
    // Kept apart from bindFields() because kUpdateSql has no :createdAt. It also uses another text
    // form than the other times, timestampText() instead of text().
    query.bindValue(QStringLiteral(":createdAt"),
                    task.created.isValid() ? QVariant(StoredTime::timestampText(task.created))
                                           : nullText());
}

namespace {

// Overwrites each field it knows, so one TaskVtodo can serve for a whole walk. The query must
// stand on a row of kTaskRowsSql.
void readRow(const QSqlQuery &query, TaskVtodo *task)
{
    task->uid = query.value(TUid).toString();
    task->name = query.value(TName).toString();
    task->notes = query.value(TNotes).toString();
    task->level = query.value(TLevel).toInt();
    // Any value but 1, NULL included, reads as not done.
    task->done = query.value(TActive).toInt() == 1;
    task->due = StoredTime::toUtc(query.value(TExpire));
    task->created = StoredTime::toUtc(query.value(TCreate));
    task->lastModified = StoredTime::toUtc(query.value(TUpdated));
    task->completed = StoredTime::toUtc(query.value(TCompleted));
    task->extra = query.value(TExtra).toString().toUtf8();
    task->customerName = query.value(TCustomer).toString();
}

} // namespace

TaskExchangeStore::TaskExchangeStore(DbManager &db)
    : m_db(db)
{
}

bool TaskExchangeStore::run(QSqlQuery &query)
{
    const bool done = query.exec();
    if (!done)
        m_error = query.lastError().text();
    return done;
}

bool TaskExchangeStore::fillMissingUids(int userId)
{
    // The ids are collected and the select is finished before the first update, so that no open
    // cursor walks over rows the loop is changing.
    QList<qint64> ids;
    {
        const auto select = m_db.statements().prepared(kMissingUidsSql);
        select->bindValue(QStringLiteral(":userId"), userId);
        if (!run(*select))
            return false;
        while (select->next())
            ids.append(select->value(0).toLongLong());
        select->finish();
    }
    // One statement is bound anew for each row. If a row fails, the earlier ones keep their UIDs
    // unless the caller rolls back; a second call goes on with those still NULL.
    const auto update = m_db.statements().prepared(kSetUidSql);
    for (const qint64 id : std::as_const(ids)) {
        update->bindValue(QStringLiteral(":uid"),
                          QUuid::createUuid().toString(QUuid::WithoutBraces));
        update->bindValue(QStringLiteral(":id"), id);
        if (!run(*update))
            return false;
    }
    update->finish();
    return true;
}

qint64 TaskExchangeStore::count(int userId)
{
    const auto query = m_db.statements().prepared(kCountSql);
    query->bindValue(QStringLiteral(":userId"), userId);
    // A failed query also gives 0; only lastError() tells it from a user without tasks.
    const qint64 rows = run(*query) && query->next() ? query->value(0).toLongLong() : 0;
    query->finish();
    return rows;
}

// The result is false only when the query cannot be run. A walk that `row` stops early still
// returns true, so a caller that stops must remember why.
bool TaskExchangeStore::forEach(int userId, const std::function<bool(int, const TaskVtodo &)> &row)
{
    const auto query = m_db.statements().prepared(kTasksSql);
    query->bindValue(QStringLiteral(":userId"), userId);
    if (!run(*query))
        return false;
    // Reused for each row: the reference given to `row` is good only during the call, and what is
    // needed later must be copied.
    TaskVtodo task;
    bool going = true;
    while (going && query->next()) {
        readRow(*query, &task);
        going = row(query->value(TId).toInt(), task);
    }
    query->finish();
    return true;
}

QHash<QString, int> TaskExchangeStore::customerIds(int userId)
{
    QHash<QString, int> ids;
    const auto query = m_db.statements().prepared(kCustomersSql);
    query->bindValue(QStringLiteral(":userId"), userId);
    if (run(*query)) {
        while (query->next()) {
            const QString name = query->value(1).toString();
            // Names are compared exactly, case included, and empty ones are skipped. If customers
            // 3 and 7 have the same name, 3 comes first and stays.
            if (!name.isEmpty() && !ids.contains(name))
                ids.insert(name, query->value(0).toInt());
        }
    }
    query->finish();
    return ids;
}

TaskExchangeStore::Stored TaskExchangeStore::find(int userId, const QString &uid)
{
    Stored stored;
    const auto query = m_db.statements().prepared(kFindSql);
    query->bindValue(QStringLiteral(":userId"), userId);
    query->bindValue(QStringLiteral(":uid"), uid);
    if (run(*query) && query->next()) {
        stored.id = query->value(0).toInt();
        stored.updatedAt = StoredTime::toUtc(query->value(1));
        // The stored characters are kept next to the parsed time because the import compares this
        // column as text in SQL; a time formatted again need not match them.
        stored.updatedAtText = query->value(1).toString();
    }
    query->finish();
    return stored;
}

// Reads the same three values as find(), but with one query for all tasks. A failed query gives an
// empty hash, just as a user without tasks does.
QHash<QString, TaskExchangeStore::Stored> TaskExchangeStore::identities(int userId)
{
    QHash<QString, Stored> known;
    const auto query = m_db.statements().prepared(kIdentitiesSql);
    query->bindValue(QStringLiteral(":userId"), userId);
    if (run(*query)) {
        while (query->next())
            known.insert(query->value(0).toString(),
                         { query->value(1).toInt(), StoredTime::toUtc(query->value(2)),
                           query->value(2).toString() });
    }
    query->finish();
    return known;
}

bool TaskExchangeStore::insert(int userId, const TaskVtodo &task, int customerId,
                               const QDateTime &now)
{
    const auto query = m_db.statements().prepared(kInsertSql);
    query->bindValue(QStringLiteral(":userId"), userId);
    query->bindValue(QStringLiteral(":uid"), task.uid);
    bindCreated(*query, task);
    bindFields(*query, task, customerId, now);
    const bool done = run(*query);
    query->finish();
    return done;
}

// True means that the statement ran, not that a row changed: an id that is gone or belongs to
// another user matches nothing and still returns true.
bool TaskExchangeStore::update(int userId, int id, const TaskVtodo &task, int customerId,
                               const QDateTime &now)
{
    const auto query = m_db.statements().prepared(kUpdateSql);
    query->bindValue(QStringLiteral(":userId"), userId);
    query->bindValue(QStringLiteral(":id"), id);
    bindFields(*query, task, customerId, now);
    const bool done = run(*query);
    query->finish();
    return done;
}

bool TaskExchangeStore::read(int userId, int id, TaskVtodo *task)
{
    const auto query = m_db.statements().prepared(kTaskSql);
    query->bindValue(QStringLiteral(":userId"), userId);
    query->bindValue(QStringLiteral(":id"), id);
    // When nothing is found or the query fails, `task` is left as the caller passed it.
    const bool found = run(*query) && query->next();
    if (found)
        readRow(*query, task);
    query->finish();
    return found;
}

// As with update(), deleting a row that does not exist counts as success.
bool TaskExchangeStore::remove(int userId, int id)
{
    const auto query = m_db.statements().prepared(kRemoveSql);
    query->bindValue(QStringLiteral(":userId"), userId);
    query->bindValue(QStringLiteral(":id"), id);
    const bool done = run(*query);
    query->finish();
    return done;
}
