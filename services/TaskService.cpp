#include "TaskService.h"

#include "AuthService.h"
#include "DbManager.h"
#include "LevelBand.h"
#include "Logging.h"
#include "StatementCache.h"
#include "StoredTime.h"
#include "TaskTableModel.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <algorithm>

namespace {

const QString kKeyFilterName = QStringLiteral("FilterName");
const QString kKeyFilterActive = QStringLiteral("FilterActive");
const QString kKeyFilterLevel = QStringLiteral("FilterLevel");
const QString kKeyFilterExpireFrom = QStringLiteral("FilterExpireFrom");
const QString kKeyFilterExpireTo = QStringLiteral("FilterExpireTo");
const QString kKeyStatsFrom = QStringLiteral("statsExpireFrom");
const QString kKeyStatsTo = QStringLiteral("statsExpireTo");

// --- writes ---

static const QString kInsertSql = QStringLiteral(R"(
        INSERT INTO tasks (user_id, name, active, notes, expire_at, expire_at_epoch, level, customer_id,
                           uid, updated_at, completed_at)
        VALUES (:uid, :name, :active, :notes, :expire, :expire_at_epoch, :level, :customerId,
                :taskUid, :now, CASE WHEN :active = 1 THEN :now END)
    )");
static const QString kUpdateSql = QStringLiteral(R"(
        UPDATE tasks
        SET name = :name, active = :active, notes = :notes, expire_at = :expire,
            expire_at_epoch = :expire_at_epoch, level = :level, customer_id = :customerId,
            updated_at = :now,
            completed_at = CASE WHEN :active = 1 THEN COALESCE(CASE WHEN active = 1 THEN completed_at END, :now) END
        WHERE id = :id AND user_id = :uid
    )");
static const QString kUpdateDoneSql = QStringLiteral(R"(
        UPDATE tasks
        SET active = :active, updated_at = :now,
            completed_at = CASE WHEN :active = 1 THEN COALESCE(CASE WHEN active = 1 THEN completed_at END, :now) END
        WHERE id = :id AND user_id = :uid
    )");
static const QString kToggleDoneSql = QStringLiteral(R"(
        UPDATE tasks
        SET active = CASE WHEN active = 1 THEN 0 ELSE 1 END, updated_at = :now,
            completed_at = CASE WHEN active = 1 THEN NULL ELSE :now END
        WHERE id = :id AND user_id = :uid
    )");
static const QString kDeleteSql =
    QStringLiteral("DELETE FROM tasks WHERE id = :id AND user_id = :uid");
static const QString kDeleteDoneSql = QStringLiteral(R"(
        DELETE FROM tasks
        WHERE user_id = :uid AND active = 1
    )");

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

// --- statistics, due task ---

// Days are the user's local days, as in the calendar; SQLite's 'localtime' uses the same C
// library zone rules as Qt's local time. Assembled with both bounds:
//
//     SELECT DATE(expire_at, 'localtime') AS day, COUNT(*) AS total,
//            SUM(CASE WHEN active = 1 THEN 1 ELSE 0 END) AS completed
//     FROM tasks
//     WHERE user_id = :uid AND expire_at IS NOT NULL
//       AND expire_at >= :expireFrom AND expire_at <= :expireTo
//     GROUP BY day
//     ORDER BY day ASC
static const QString kStatsHeadSql = QStringLiteral(R"(
        SELECT
            DATE(expire_at, 'localtime') AS day,
            COUNT(*) AS total,
            SUM(CASE WHEN active = 1 THEN 1 ELSE 0 END) AS completed
        FROM tasks
        WHERE user_id = :uid
          AND expire_at IS NOT NULL
    )");
static const QString kStatsFromFragment = QStringLiteral(" AND expire_at >= :expireFrom");
static const QString kStatsWindowFragment =
    QStringLiteral(" AND expire_at BETWEEN DATE('now', '-10 days') AND DATE('now', '+30 days')");
static const QString kStatsToFragment = QStringLiteral(" AND expire_at <= :expireTo");
static const QString kStatsTailSql = QStringLiteral(R"(
        GROUP BY day
        ORDER BY day ASC
    )");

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

// The text is always the UTC form, whatever zone the caller's date-time is in: the driver
// writes a local date-time without its offset, which reads back as UTC, hours off.
void bindDue(QSqlQuery &query, const QDateTime &expireAt)
{
    query.bindValue(QStringLiteral(":expire"),
                    expireAt.isValid() ? QVariant(StoredTime::text(expireAt))
                                       : StoredTime::nullDateTime());
    const QDateTime utc = expireAt.toUTC();
    query.bindValue(QStringLiteral(":expire_at_epoch"),
                    utc.isValid() ? QVariant(qlonglong(utc.toSecsSinceEpoch()))
                                  : StoredTime::nullInteger());
}

// Every write stamps the task's last change (done turning on stamps its completion too).
void bindWriteTime(QSqlQuery &query)
{
    query.bindValue(QStringLiteral(":now"), StoredTime::text(QDateTime::currentDateTimeUtc()));
}

int normalizedActive(int active)
{
    return active == 0 || active == 1 ? active : -1;
}

int normalizedLevel(int level)
{
    return LevelBand::isFilterValue(level) ? level : -1;
}

} // namespace

TaskService::TaskService(DbManager *db, AuthService *auth, TaskTableModel *model, QObject *parent)
    : QObject(parent)
    , m_db(db)
    , m_auth(auth)
    , m_model(model)
    , m_list(QStringLiteral("task"), { 25, 5, 1, 6 })
    , m_query(db)
    , m_calendar(db)
{
    // The stored filters are taken as they are; only the setters normalise.
    m_filter.name = m_list.stored(kKeyFilterName, QString()).toString();
    m_filter.expireFrom = m_list.stored(kKeyFilterExpireFrom, QString()).toString();
    m_filter.expireTo = m_list.stored(kKeyFilterExpireTo, QString()).toString();
    m_filter.active = m_list.stored(kKeyFilterActive, -1).toInt();
    m_filter.level = m_list.stored(kKeyFilterLevel, -1).toInt();

    m_list.setReload([this](int page) { loadPage(page); });
    connect(&m_list, &PagedListState::pageSizeChanged, this, &TaskService::pageSizeChanged);
    connect(&m_list, &PagedListState::currentPageChanged, this, &TaskService::currentPageChanged);
    connect(&m_list, &PagedListState::totalPagesChanged, this, &TaskService::totalPagesChanged);
    connect(&m_list, &PagedListState::sortChanged, this, &TaskService::sortChanged);
}

bool TaskService::ready() const
{
    return m_db && m_db->isOpen() && m_auth && m_auth->loggedIn();
}

std::shared_ptr<QSqlQuery> TaskService::statement(const QString &sql) const
{
    return m_db->statements().prepared(sql);
}

// --- view state ---

void TaskService::setPageSize(int size)
{
    m_list.setPageSize(size);
}

void TaskService::setFilterName(const QString &text)
{
    m_list.setFilter(m_filter.name, text.trimmed(), kKeyFilterName,
                     [this] { Q_EMIT filterNameChanged(); });
}

void TaskService::setFilterActive(int active)
{
    m_list.setFilter(m_filter.active, normalizedActive(active), kKeyFilterActive,
                     [this] { Q_EMIT filterActiveChanged(); });
}

void TaskService::setFilterExpireFrom(const QString &text)
{
    m_list.setFilter(m_filter.expireFrom, text, kKeyFilterExpireFrom,
                     [this] { Q_EMIT filterExpireFromChanged(); });
}

void TaskService::setFilterExpireTo(const QString &text)
{
    m_list.setFilter(m_filter.expireTo, text, kKeyFilterExpireTo,
                     [this] { Q_EMIT filterExpireToChanged(); });
}

void TaskService::setFilterLevel(int level)
{
    m_list.setFilter(m_filter.level, normalizedLevel(level), kKeyFilterLevel,
                     [this] { Q_EMIT filterLevelChanged(); });
}

void TaskService::sort(int column, int order)
{
    m_list.sort(column, order);
}

void TaskService::onTasksChanged()
{
    loadPage(m_list.currentPage());
}

// --- page load ---

void TaskService::loadPage(int page)
{
    if (!ready())
        return;
    const int userId = m_auth->userId();
    const TaskCounts counts = m_query.counts(userId, m_filter);
    const qint64 matching = counts.matchingKnown ? counts.matching
                                                 : m_query.countMatching(userId, m_filter);

    if (counts.read) {
        m_totalCount = int(counts.total);
        m_activeCount = int(counts.done);
        m_inactiveCount = int(counts.pending);
        Q_EMIT countsChanged();
    }
    m_list.paginate(matching, page);
    if (counts.read) {
        m_lowLevelCount = int(counts.low);
        m_midLevelCount = int(counts.medium);
        m_highLevelCount = int(counts.high);
        Q_EMIT countsLevelChanged();
    }

    QList<TaskRow> rows = m_query.page(userId, m_filter, m_list.sortColumn(), m_list.sortOrder(),
                                       m_list.offset(), m_list.pageSize(), matching);
    if (m_model)
        m_model->setRows(std::move(rows));
}

// --- writes ---

bool TaskService::execWrite(QSqlQuery &query)
{
    const bool done = query.exec();
    query.finish();
    if (!done)
        return false;
    loadPage(m_list.currentPage());
    Q_EMIT tasksChanged();
    return true;
}

bool TaskService::createTask(const QString &name, const QDateTime &expireAt, bool active, int level,
                             int customerId, const QString &notes)
{
    if (!ready())
        return false;
    const QString trimmedName = name.trimmed();
    if (trimmedName.isEmpty())
        return false;
    const std::shared_ptr<QSqlQuery> prepared = statement(kInsertSql);
    QSqlQuery &query = *prepared;
    query.bindValue(QStringLiteral(":uid"), m_auth->userId());
    query.bindValue(QStringLiteral(":name"), trimmedName);
    query.bindValue(QStringLiteral(":active"), active ? 1 : 0);
    query.bindValue(QStringLiteral(":notes"), notes.trimmed());
    bindDue(query, expireAt);
    query.bindValue(QStringLiteral(":level"), level);
    query.bindValue(QStringLiteral(":customerId"), customerId);
    query.bindValue(QStringLiteral(":taskUid"), QUuid::createUuid().toString(QUuid::WithoutBraces));
    bindWriteTime(query);
    return execWrite(query);
}

bool TaskService::updateTask(int id, const QString &name, bool active, const QDateTime &expireAt,
                             int level, int customerId, const QString &notes)
{
    if (!ready() || id <= 0)
        return false;
    const std::shared_ptr<QSqlQuery> prepared = statement(kUpdateSql);
    QSqlQuery &query = *prepared;
    query.bindValue(QStringLiteral(":name"), name.trimmed());
    query.bindValue(QStringLiteral(":active"), active ? 1 : 0);
    query.bindValue(QStringLiteral(":notes"), notes.trimmed());
    bindDue(query, expireAt);
    query.bindValue(QStringLiteral(":id"), id);
    query.bindValue(QStringLiteral(":uid"), m_auth->userId());
    query.bindValue(QStringLiteral(":level"), level);
    query.bindValue(QStringLiteral(":customerId"), customerId);
    bindWriteTime(query);
    return execWrite(query);
}

bool TaskService::updateTaskDone(int id, bool active)
{
    if (!ready() || id <= 0)
        return false;
    const std::shared_ptr<QSqlQuery> prepared = statement(kUpdateDoneSql);
    QSqlQuery &query = *prepared;
    query.bindValue(QStringLiteral(":active"), active ? 1 : 0);
    query.bindValue(QStringLiteral(":id"), id);
    query.bindValue(QStringLiteral(":uid"), m_auth->userId());
    bindWriteTime(query);
    return execWrite(query);
}

bool TaskService::toggleDone(int id)
{
    if (!ready() || id <= 0)
        return false;
    const std::shared_ptr<QSqlQuery> prepared = statement(kToggleDoneSql);
    QSqlQuery &query = *prepared;
    query.bindValue(QStringLiteral(":id"), id);
    query.bindValue(QStringLiteral(":uid"), m_auth->userId());
    bindWriteTime(query);
    return execWrite(query);
}

int TaskService::levelBand(int level) const
{
    return int(LevelBand::of(level));
}

int TaskService::levelFilterValue(int band) const
{
    if (band < LevelBand::Low || band > LevelBand::High)
        return -1;
    return LevelBand::filterValue(LevelBand::Band(band));
}

bool TaskService::deleteTask(int id)
{
    if (!ready() || id <= 0)
        return false;
    const std::shared_ptr<QSqlQuery> prepared = statement(kDeleteSql);
    QSqlQuery &query = *prepared;
    query.bindValue(QStringLiteral(":id"), id);
    query.bindValue(QStringLiteral(":uid"), m_auth->userId());
    return execWrite(query);
}

bool TaskService::deleteAllInactive()
{
    if (!ready())
        return false;
    const std::shared_ptr<QSqlQuery> prepared = statement(kDeleteDoneSql);
    QSqlQuery &query = *prepared;
    query.bindValue(QStringLiteral(":uid"), m_auth->userId());
    const bool done = query.exec();
    query.finish();
    if (!done)
        return false;
    loadPage(m_list.currentPage());
    return true;
}

// --- single reads ---

QVariantMap TaskService::taskById(int taskId) const
{
    if (taskId <= 0 || !ready())
        return {};
    const std::shared_ptr<QSqlQuery> prepared = statement(kTaskByIdSql);
    QSqlQuery &query = *prepared;
    query.bindValue(QStringLiteral(":uid"), m_auth->userId());
    query.bindValue(QStringLiteral(":taskId"), taskId);
    if (!query.exec() || !query.next()) {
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
    task.insert(QStringLiteral("customerId"), query.value(6).toInt());
    task.insert(QStringLiteral("customerName"), query.value(7).toString());
    task.insert(QStringLiteral("expireAtEpoch"), query.value(8));
    query.finish();
    return task;
}

QVariantList TaskService::tasksForCustomer(int customerId) const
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
    query.finish();
    return tasks;
}

// --- statistics ---

void TaskService::loadStatistics(const QString &expireFrom, const QString &expireTo)
{
    if (!ready())
        return;
    const QString from = expireFrom.trimmed();
    const QString to = expireTo.trimmed();

    QString sql = kStatsHeadSql;
    sql += from.isEmpty() ? kStatsWindowFragment : kStatsFromFragment;
    if (!to.isEmpty())
        sql += kStatsToFragment;
    sql += kStatsTailSql;

    const std::shared_ptr<QSqlQuery> prepared = statement(sql);
    QSqlQuery &query = *prepared;
    query.bindValue(QStringLiteral(":uid"), m_auth->userId());
    if (!from.isEmpty())
        query.bindValue(QStringLiteral(":expireFrom"), StoredTime::boundForColumn(from));
    m_list.settings().setValue(kKeyStatsFrom, from);
    if (!to.isEmpty())
        query.bindValue(QStringLiteral(":expireTo"), StoredTime::boundForColumn(to));
    m_list.settings().setValue(kKeyStatsTo, to);

    if (!query.exec()) {
        query.finish();
        return;
    }
    QStringList labels;
    QVariantList totals;
    QVariantList completed;
    while (query.next()) {
        labels.append(query.value(0).toString());
        totals.append(query.value(1).toInt());
        completed.append(query.value(2).toInt());
    }
    query.finish();
    m_dailyLabels = labels;
    m_dailyTotals = totals;
    m_dailyCompleted = completed;
    Q_EMIT statisticsChanged();
}

QString TaskService::statsExpireFrom() const
{
    return m_list.settings().value(kKeyStatsFrom).toString();
}

QString TaskService::statsExpireTo() const
{
    return m_list.settings().value(kKeyStatsTo).toString();
}

// --- calendar ---

void TaskService::loadTasksForRange(const QString &fromDate, const QString &toDate)
{
    if (!m_db) {
        m_calendar.clear();
        Q_EMIT tasksChanged();
        return;
    }
    // Texts that name no day select nothing; with nobody signed in no task matches.
    const QDate first = QDate::fromString(fromDate, StoredTime::dayFormat());
    const QDate last = QDate::fromString(toDate, StoredTime::dayFormat());
    const bool signedIn = m_auth && m_auth->loggedIn();
    if (!m_calendar.load(signedIn ? m_auth->userId() : -1, first, last))
        qCWarning(lcTasks).noquote() << m_calendar.lastError();
    Q_EMIT tasksChanged();
}

int TaskService::taskCountForDate(const QString &date) const
{
    return m_calendar.count(date);
}

QVariantList TaskService::tasksForDate(const QString &date) const
{
    return m_calendar.tasks(date);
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
        if (skip && skip(id, epoch))
            continue;
        result.insert(QStringLiteral("id"), id);
        result.insert(QStringLiteral("name"), query.value(1).toString());
        result.insert(QStringLiteral("expire_at_text"),
                      QDateTime::fromSecsSinceEpoch(epoch).toString(StoredTime::minuteFormat()));
        result.insert(QStringLiteral("expire_at_epoch"), epoch);
        break;
    }
    query.finish();
    return result;
}
