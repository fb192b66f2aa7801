/*
 * These reads run SQL through prepared statements or go through a calendar cache, and hand the
 * results back as variant maps and lists. The reads of single tasks, of a customer's tasks and of
 * the due task check that the service is ready, bind the signed-in user's id, copy the columns by
 * position and finish the statement. The calendar works in two steps: a range load fills
 * m_calendar and signals, and the per-day count and list then answer from that cache without a
 * query of their own. A separate day read builds its own short-lived cache instead.
 */
#include "TaskService.h"

#include "AuthService.h"
#include "DbManager.h"
#include "Logging.h"
#include "StatementCache.h"
#include "StoredTime.h"

#include <QSqlError>
#include <QSqlQuery>

// The task service's reads of single tasks, of the calendar's days and of the due task; the
// list and the writes are in TaskService.cpp.

namespace {

// --- single reads ---

static const QString kTaskByIdSql = QStringLiteral(R"(
    SELECT
        tasks.id,
        tasks.name,
        tasks.notes,
        tasks.active,
        tasks.expire_at,
        tasks.level,
        tasks.customer_id,
        customers.name AS customer_name,
        tasks.expire_at_epoch
    FROM tasks
    LEFT JOIN customers ON tasks.customer_id = customers.id AND customers.user_id = tasks.user_id
    WHERE tasks.user_id = :uid AND tasks.id = :taskId
    LIMIT 1
    )");
// SQLite sorts NULL first in ascending order, so tasks without a due time lead the list; the id
// settles ties and keeps the order stable.
static const QString kTasksForCustomerSql = QStringLiteral(R"(
    SELECT
        id,
        name,
        active,
        expire_at
    FROM tasks
    WHERE user_id = :uid AND customer_id = :customerId
    ORDER BY expire_at_epoch ASC, id ASC
    )");

// --- due task ---

// Rows stream in due order (the (user_id, expire_at_epoch) index), so a caller that
// passes over a few announced tasks reads only those rows past the first.
static const QString kNextDueSql = QStringLiteral(R"(
        SELECT id, name, expire_at_epoch
        FROM tasks
        WHERE user_id = :uid
          AND active = 0
          AND expire_at_epoch IS NOT NULL
          AND expire_at_epoch BETWEEN :now AND :lim
        ORDER BY expire_at_epoch ASC, id ASC
    )");

} // namespace

// --- single reads ---

QVariantMap TaskService::taskById(int taskId)
{
    // ready() has to pass before m_auth is used below. An id of zero or less returns an empty map
    // without a query and without an error.
    if (taskId <= 0 || !ready())
        return {};
    // The statement is held through a shared pointer and may be used again, so every path after
    // exec() calls finish() to release its cursor.
    const std::shared_ptr<QSqlQuery> prepared = statement(kTaskByIdSql);
    QSqlQuery &query = *prepared;
    query.bindValue(QStringLiteral(":uid"), m_auth->userId());
    query.bindValue(QStringLiteral(":taskId"), taskId);
    if (!query.exec() || !query.next()) {
        // An id that is not found, or belongs to another user, ends here too, but without a valid
        // error: the caller gets an empty map and nothing is reported.
        if (query.lastError().isValid())
            fail(tr("Could not read the task"), query.lastError());
        query.finish();
        return {};
    }
    QVariantMap task;
    task.insert(QStringLiteral("taskId"), query.value(0).toInt());
    task.insert(QStringLiteral("name"), query.value(1).toString());
    task.insert(QStringLiteral("notes"), query.value(2).toString());
    task.insert(QStringLiteral("active"), query.value(3).toBool());
    task.insert(QStringLiteral("expireAt"), StoredTime::toLocal(query.value(4)));
    task.insert(QStringLiteral("level"), query.value(5).toInt());
    // A task without a customer has NULL in the joined columns, which read as id 0 and an empty
    // name.
    task.insert(QStringLiteral("customerId"), query.value(6).toInt());
    task.insert(QStringLiteral("customerName"), query.value(7).toString());
    // Passed on as the raw variant, so a task without a due time keeps a null here instead of
    // turning into 0, which would be a real instant in 1970.
    task.insert(QStringLiteral("expireAtEpoch"), query.value(8));
    query.finish();
    return task;
}

QVariantList TaskService::tasksForCustomer(int customerId)
{
    if (customerId <= 0 || !ready())
        return {};
    const std::shared_ptr<QSqlQuery> prepared = statement(kTasksForCustomerSql);
    QSqlQuery &query = *prepared;
    query.bindValue(QStringLiteral(":uid"), m_auth->userId());
    query.bindValue(QStringLiteral(":customerId"), customerId);
    QVariantList tasks;
    if (query.exec()) {
        while (query.next()) {
            QVariantMap task;
            task.insert(QStringLiteral("taskId"), query.value(0).toInt());
            task.insert(QStringLiteral("name"), query.value(1).toString());
            task.insert(QStringLiteral("expireAt"), StoredTime::toLocal(query.value(3)));
            task.insert(QStringLiteral("active"), query.value(2).toBool());
            tasks.append(task);
        }
    }
    // Checked after the loop, because a read can fail at exec() or while stepping. In the second
    // case some rows are already in the list, and they are dropped so that a partial list never
    // passes for a whole one.
    if (query.lastError().isValid()) {
        fail(tr("Could not read the tasks"), query.lastError());
        tasks.clear();
    }
    query.finish();
    return tasks;
}

// --- calendar ---

void TaskService::loadTasksForRange(const QString &fromDate, const QString &toDate)
{
    if (!m_db) {
        m_calendar.clear();
        Q_EMIT rangeLoaded();
        return;
    }
    // Texts that name no day select nothing; with nobody signed in no task matches.
    const QDate first = QDate::fromString(fromDate, StoredTime::dayFormat());
    const QDate last = QDate::fromString(toDate, StoredTime::dayFormat());
    const bool signedIn = m_auth && m_auth->loggedIn();
    // The load runs even with nobody signed in, under user id -1, so the cache takes on the new
    // range instead of keeping the former user's days. An earlier error is cleared only after a
    // successful signed-in load.
    if (!m_calendar.load(signedIn ? m_auth->userId() : -1, first, last))
        fail(tr("Could not read the tasks"), m_calendar.lastError());
    else if (signedIn)
        setLastError(QString());
    Q_EMIT rangeLoaded();
}

int TaskService::taskCountForDate(const QString &date) const
{
    return m_calendar.count(date);
}

QVariantList TaskService::tasksForDate(const QString &date, int limit) const
{
    return m_calendar.tasks(date, limit);
}

QVariantList TaskService::tasksOnDay(const QString &date) const
{
    if (!ready())
        return {};
    const QDate day = QDate::fromString(date, StoredTime::dayFormat());
    if (!day.isValid())
        return {};
    // A cache of its own for the one day leaves the range held in m_calendar untouched, so this
    // can be called for days outside it.
    CalendarDayCache one(m_db);
    if (!one.load(m_auth->userId(), day, day))
        qCWarning(lcTasks).noquote() << one.lastError();
    return one.tasks(date);
}

// --- due task ---

QVariantMap TaskService::nextDueTask(int withinMinutes)
{
    return nextDueTaskExcept(QDateTime::currentSecsSinceEpoch(), withinMinutes, {});
}

QVariantMap TaskService::nextDueTaskExcept(qint64 nowSecs, int withinMinutes,
                                           const std::function<bool(int, qint64)> &skip)
{
    QVariantMap result;
    if (!ready())
        return result;
    // Widened before the multiplication, so large minute counts do not overflow int. With nowSecs
    // 1000 and 15 minutes the limit is 1900, and BETWEEN includes both ends.
    const qint64 limit = nowSecs + qint64(withinMinutes) * 60;

    const std::shared_ptr<QSqlQuery> prepared = statement(kNextDueSql);
    QSqlQuery &query = *prepared;
    query.bindValue(QStringLiteral(":uid"), m_auth->userId());
    query.bindValue(QStringLiteral(":now"), nowSecs);
    query.bindValue(QStringLiteral(":lim"), limit);
    if (!query.exec()) {
        query.finish();
        return result;
    }
    while (query.next()) {
        const int id = query.value(0).toInt();
        const qint64 epoch = query.value(2).toLongLong();
        // The test for an empty function comes first, since calling an empty std::function throws.
        // nextDueTask passes an empty one and so gets the earliest row.
        if (skip && skip(id, epoch))
            continue;
        result.insert(QStringLiteral("id"), id);
        result.insert(QStringLiteral("name"), query.value(1).toString());
        result.insert(QStringLiteral("expire_at_text"),
                      QDateTime::fromSecsSinceEpoch(epoch).toString(StoredTime::minuteFormat()));
        result.insert(QStringLiteral("expire_at_epoch"), epoch);
        break;
    }
    // The loop usually stops with rows still unread, so the cursor has to be closed here.
    query.finish();
    return result;
}
