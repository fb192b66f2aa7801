#include "TaskService.h"

#include "AuthService.h"
#include "DbManager.h"
#include "LevelBand.h"
#include "SettingsService.h"
#include "TaskTableModel.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>

#include <algorithm>
#include <map>

namespace {

const QString kKeyPageSize = QStringLiteral("taskPageSize");
const QString kKeySortColumn = QStringLiteral("taskSortColumn");
const QString kKeySortOrder = QStringLiteral("taskSortOrder");
const QString kKeyFilterName = QStringLiteral("taskFilterName");
const QString kKeyFilterActive = QStringLiteral("taskFilterActive");
const QString kKeyFilterLevel = QStringLiteral("taskFilterLevel");
const QString kKeyFilterExpireFrom = QStringLiteral("taskFilterExpireFrom");
const QString kKeyFilterExpireTo = QStringLiteral("taskFilterExpireTo");
const QString kKeyStatsFrom = QStringLiteral("statsExpireFrom");
const QString kKeyStatsTo = QStringLiteral("statsExpireTo");

// --- page load ---

// One pass over the owner's rows in (active, level) order, from an index alone. It yields the
// counters ("total", "active", "inactive"), the level counts of pending tasks and, unless a
// filter needs more than the level band and the done flag, the number of matching rows. The
// comparisons are made by SQLite, so odd stored values count exactly as in a SUM(active = 1).
static const QString kCountsSql = QStringLiteral(
    "\n    SELECT\n        active = 1 AS done,\n        active = 0 AS pending,\n"
    "        level <= 20 AS low,\n        level > 20 AND level <= 50 AS mid,\n"
    "        level > 50 AS high,\n        COUNT(*) AS n\n    FROM tasks\n"
    "    WHERE user_id = :uid\n    GROUP BY active, level\n");
enum CountsColumn { CDone, CPending, CLow, CMid, CHigh, CRows };

// The join matches at most one customer per task (customers.id is the key), so it changes
// the count only through a filter that reads the customer: without one it is left out.
static const QString kCountSql = QStringLiteral(
    "SELECT COUNT(*)\n    FROM tasks\n    WHERE tasks.user_id = :uid\n    ");
static const QString kCountJoinedSql = QStringLiteral(
    "SELECT COUNT(*)\n    FROM tasks\n"
    "    LEFT JOIN customers ON tasks.customer_id = customers.id"
    " AND customers.user_id = tasks.user_id\n"
    "    WHERE tasks.user_id = :uid\n    ");

// The page is chosen by ids first, so that the rows skipped by OFFSET cost one index entry
// each, and only the rows of the page are read and joined. A customer counts only when it
// belongs to the task's owner: rows never cross users.
static const QString kListSql = QStringLiteral(
    "\n    SELECT\n        tasks.id,\n        tasks.name,\n        tasks.notes,\n        tasks.active,\n"
    "        tasks.expire_at,\n        tasks.create_at,\n        tasks.level,\n"
    "        tasks.customer_id,\n        customers.name AS customer_name\n"
    "    FROM (\n        SELECT tasks.id AS page_id\n        FROM tasks\n");
static const QString kListJoinInner = QStringLiteral(
    "        LEFT JOIN customers ON tasks.customer_id = customers.id"
    " AND customers.user_id = tasks.user_id\n");
static const QString kListWhereInner = QStringLiteral("        WHERE tasks.user_id = :uid\n        ");
static const QString kListPageEnd = QStringLiteral(
    "        LIMIT :lim OFFSET :off\n    ) AS page\n"
    "    CROSS JOIN tasks ON tasks.id = page.page_id\n"
    "    LEFT JOIN customers ON tasks.customer_id = customers.id"
    " AND customers.user_id = tasks.user_id");
enum ListColumn { LId, LName, LNotes, LActive, LExpireAt, LCreateAt, LLevel, LCustomerId, LCustomerName };

static const QString kLevelLow = QStringLiteral(" AND tasks.level <= 20");
static const QString kLevelMid = QStringLiteral(" AND tasks.level > 20 AND tasks.level <= 50");
static const QString kLevelHigh = QStringLiteral(" AND tasks.level > 50");
static const QString kExpireFromFragment = QStringLiteral(" AND tasks.expire_at >= :expireFrom");
static const QString kExpireToFragment = QStringLiteral(" AND tasks.expire_at <= :expireTo");
static const QString kNameFragment = QStringLiteral(
    " AND (tasks.name LIKE :name OR customers.name LIKE :name or tasks.id LIKE :name)");
static const QString kActiveFragment = QStringLiteral(" AND tasks.active = :active");
static const QString kOrderBy = QStringLiteral("\n    ORDER BY ");
static const QString kDesc = QStringLiteral(" DESC");
static const QString kAsc = QStringLiteral(" ASC");
static const QString kTieBreak = QStringLiteral(", tasks.id ASC\n");
static const QString kTieBreakReversed = QStringLiteral(", tasks.id DESC\n");

const QString kSortExpressions[] = {
    QStringLiteral("tasks.id"),
    QStringLiteral("tasks.name COLLATE NOCASE"),
    QStringLiteral("tasks.level"),
    QStringLiteral("tasks.active"),
    QStringLiteral("tasks.expire_at_epoch"),
    QStringLiteral("tasks.create_at"),
};

// --- writes ---

static const QString kInsertSql = QStringLiteral(
    "\n        INSERT INTO tasks (user_id, name, active, notes, expire_at, expire_at_epoch, level,"
    " customer_id)\n        VALUES (:uid, :name, :active, :notes, :expire, :expire_at_epoch,"
    " :level, :customerId)\n    ");
static const QString kUpdateSql = QStringLiteral(
    "\n        UPDATE tasks\n        SET name = :name, active = :active, notes = :notes,"
    " expire_at = :expire, expire_at_epoch = :expire_at_epoch, level = :level,"
    " customer_id = :customerId      \n        WHERE id = :id AND user_id = :uid\n    ");
static const QString kUpdateDoneSql = QStringLiteral(
    "\n        UPDATE tasks\n        SET active = :active\n        WHERE id = :id AND user_id = :uid\n    ");
static const QString kToggleDoneSql = QStringLiteral(
    "UPDATE tasks SET active = CASE WHEN active = 1 THEN 0 ELSE 1 END"
    " WHERE id = :id AND user_id = :uid");
static const QString kDeleteSql = QStringLiteral(
    "DELETE FROM tasks WHERE id = :id AND user_id = :uid");
static const QString kDeleteDoneSql = QStringLiteral(
    "\n        DELETE FROM tasks\n        WHERE user_id = :uid AND active = 1\n    ");

// --- single reads ---

static const QString kTaskByIdSql = QStringLiteral(
    "\n    SELECT\n        tasks.id,\n        tasks.name,\n        tasks.notes,\n        tasks.active,\n"
    "        tasks.expire_at,\n        tasks.level,\n        tasks.customer_id,\n"
    "        customers.name AS customer_name\n    FROM tasks\n"
    "    LEFT JOIN customers ON tasks.customer_id = customers.id"
    " AND customers.user_id = tasks.user_id\n"
    "    WHERE tasks.user_id = :uid AND tasks.id = :taskId\n    LIMIT 1\n    ");
static const QString kTasksForCustomerSql = QStringLiteral(
    "\n    SELECT\n        id,\n        name,        \n        active,\n        expire_at\n"
    "    FROM tasks\n    WHERE user_id = :uid AND customer_id = :customerId\n"
    "    ORDER BY expire_at_epoch ASC, id ASC\n    ");

// --- statistics, calendar, due task ---

// Days are the user's local days, as in the calendar; SQLite's 'localtime' uses the same
// C library zone rules as Qt's local time.
static const QString kStatsHeadSql = QStringLiteral(
    "\n        SELECT \n            DATE(expire_at, 'localtime') AS day, \n            COUNT(*) AS total,\n"
    "            SUM(CASE WHEN active = 1 THEN 1 ELSE 0 END) AS completed\n        FROM tasks\n"
    "        WHERE user_id = :uid \n          AND expire_at IS NOT NULL\n    ");
static const QString kStatsFromFragment = QStringLiteral(" AND expire_at >= :expireFrom");
static const QString kStatsWindowFragment = QStringLiteral(
    " AND expire_at BETWEEN DATE('now', '-10 days') AND DATE('now', '+30 days')");
static const QString kStatsToFragment = QStringLiteral(" AND expire_at <= :expireTo");
static const QString kStatsTailSql = QStringLiteral(
    "\n        GROUP BY day\n        ORDER BY day ASC\n    ");

// The bounds are the UTC texts of the first and the day-after-last local midnight, so the
// selection is exactly the tasks whose local due date lies in the range.
static const QString kRangeSql = QStringLiteral(
    "\n        SELECT\n            tasks.name AS title,\n            tasks.expire_at AS due_date,\n"
    "            tasks.id,\n            tasks.active,\n            customers.name AS customer_name,\n"
    "            tasks.level\n        FROM tasks\n"
    "        LEFT JOIN customers ON tasks.customer_id = customers.id"
    " AND customers.user_id = tasks.user_id\n"
    "        WHERE tasks.user_id = :uid\n"
    "          AND tasks.expire_at >= :fromUtc AND tasks.expire_at < :toUtc\n"
    "        ORDER BY due_date ASC, tasks.id ASC\n    ");
enum RangeColumn { RTitle, RDueDate, RId, RActive, RCustomerName, RLevel };

static const QString kNextDueSql = QStringLiteral(
    "\n        SELECT id, name, expire_at_epoch\n        FROM tasks\n        WHERE user_id = :uid\n"
    "          AND active = 0\n          AND expire_at_epoch IS NOT NULL\n"
    "          AND expire_at_epoch BETWEEN :now AND :lim\n        ORDER BY expire_at_epoch ASC\n"
    "        LIMIT 1\n    ");

constexpr int kStatementCacheSize = 64;

const QString kMinuteFormat = QStringLiteral("yyyy-MM-dd HH:mm");
const QString kDayFormat = QStringLiteral("yyyy-MM-dd");

QDateTime utcDateTime(QDate date, QTime time)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    return QDateTime(date, time, QTimeZone::UTC);
#else
    return QDateTime(date, time, Qt::UTC);
#endif
}

// The text form in which the SQLite driver stores a UTC date-time.
QString storedText(const QDateTime &dateTime)
{
    return dateTime.toUTC().toString(Qt::ISODateWithMs);
}

// Stored texts are UTC whatever zone suffix they carry; shown in local time.
QDateTime storedToLocal(const QVariant &value)
{
    if (value.isNull())
        return QDateTime();
    const QDateTime parsed = QDateTime::fromString(value.toString(), Qt::ISODate);
    if (!parsed.isValid())
        return QDateTime();
    return utcDateTime(parsed.date(), parsed.time()).toLocalTime();
}

// The pages write bounds as local "yyyy-MM-dd HH:mm" while the column holds UTC text: such
// a bound is compared in the stored form of that minute, so that the comparison is
// chronological. Other texts are compared as they are.
QString boundForStoredText(const QString &bound)
{
    const QDateTime local = QDateTime::fromString(bound, kMinuteFormat);
    return local.isValid() ? storedText(local) : bound;
}

QVariant nullDateTime()
{
    return QVariant(QMetaType::fromType<QDateTime>());
}

QVariant nullInteger()
{
    return QVariant(QMetaType::fromType<qlonglong>());
}

} // namespace

TaskService::TaskService(DbManager *db, AuthService *auth, TaskTableModel *model, QObject *parent)
    : QObject(parent)
    , m_db(db)
    , m_auth(auth)
    , m_model(model)
    , m_settings(QString::fromLatin1(SettingsService::Organization),
                 QString::fromLatin1(SettingsService::Application))
{
    m_pageSize = std::max(1, m_settings.value(kKeyPageSize, m_pageSize).toInt());
    const int column = m_settings.value(kKeySortColumn, m_sortColumn).toInt();
    if (column >= 0 && column <= 5)
        m_sortColumn = column;
    m_sortOrder = m_settings.value(kKeySortOrder, m_sortOrder).toInt() != 0 ? 1 : 0;
    m_filterName = m_settings.value(kKeyFilterName, m_filterName).toString();
    m_filterExpireFrom = m_settings.value(kKeyFilterExpireFrom, m_filterExpireFrom).toString();
    m_filterExpireTo = m_settings.value(kKeyFilterExpireTo, m_filterExpireTo).toString();
    m_filterActive = m_settings.value(kKeyFilterActive, m_filterActive).toInt();
    m_filterLevel = m_settings.value(kKeyFilterLevel, m_filterLevel).toInt();
}

bool TaskService::ready() const
{
    return m_db && m_db->database().isOpen() && m_auth && m_auth->loggedIn();
}

// Statements are prepared once per connection and text, then only rebound: preparing costs
// more than running most of them.
std::shared_ptr<QSqlQuery> TaskService::statement(const QString &sql) const
{
    const QSqlDatabase db = m_db->database();
    if (!m_statementConnection.isOpen() || db.driver() != m_statementConnection.driver()) {
        m_statements.clear();
        m_statementConnection = db.isOpen() ? db : QSqlDatabase();
    }
    if (std::shared_ptr<QSqlQuery> cached = m_statements.value(sql))
        return cached;
    auto query = std::make_shared<QSqlQuery>(db);
    query->setForwardOnly(true);
    if (query->prepare(sql) && db.isOpen()) {
        if (m_statements.size() >= kStatementCacheSize)
            m_statements.clear();
        m_statements.insert(sql, query);
    }
    return query;
}

// --- view state ---

void TaskService::setPageSize(int size)
{
    size = std::max(1, size);
    if (size == m_pageSize)
        return;
    m_pageSize = size;
    m_settings.setValue(kKeyPageSize, m_pageSize);
    Q_EMIT pageSizeChanged();
}

void TaskService::setFilterName(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed == m_filterName)
        return;
    m_filterName = trimmed;
    m_settings.setValue(kKeyFilterName, m_filterName);
    Q_EMIT filterNameChanged();
    loadPage(1);
}

void TaskService::setFilterActive(int active)
{
    if (active != -1 && active != 0 && active != 1)
        active = -1;
    if (active == m_filterActive)
        return;
    m_filterActive = active;
    m_settings.setValue(kKeyFilterActive, m_filterActive);
    Q_EMIT filterActiveChanged();
    loadPage(1);
}

void TaskService::setFilterExpireFrom(const QString &text)
{
    if (text == m_filterExpireFrom)
        return;
    m_filterExpireFrom = text;
    m_settings.setValue(kKeyFilterExpireFrom, m_filterExpireFrom);
    Q_EMIT filterExpireFromChanged();
    loadPage(1);
}

void TaskService::setFilterExpireTo(const QString &text)
{
    if (text == m_filterExpireTo)
        return;
    m_filterExpireTo = text;
    m_settings.setValue(kKeyFilterExpireTo, m_filterExpireTo);
    Q_EMIT filterExpireToChanged();
    loadPage(1);
}

void TaskService::setFilterLevel(int level)
{
    if (level != -1 && level != 20 && level != 50 && level != 51)
        level = -1;
    if (level == m_filterLevel)
        return;
    m_filterLevel = level;
    m_settings.setValue(kKeyFilterLevel, m_filterLevel);
    Q_EMIT filterLevelChanged();
    loadPage(1);
}

void TaskService::sort(int column, int order)
{
    if (column < 0 || column > 5)
        return;
    const int newOrder = order == 1 ? 1 : 0;
    const bool changed = column != m_sortColumn || newOrder != m_sortOrder;
    m_sortColumn = column;
    m_sortOrder = newOrder;
    m_settings.setValue(kKeySortColumn, m_sortColumn);
    m_settings.setValue(kKeySortOrder, m_sortOrder);
    if (changed)
        Q_EMIT sortChanged();
    loadPage(m_currentPage);
}

void TaskService::onTasksChanged()
{
    loadPage(m_currentPage);
}

// --- page load ---

namespace {

// The filter fragments shared by the count and the list, and the values they bind.
struct ListFilter
{
    QString where;
    bool byName = false;
    bool byActive = false;
    bool byExpireFrom = false;
    bool byExpireTo = false;
    QString namePattern;
    int active = -1;
    QString expireFrom;
    QString expireTo;

    ListFilter(int level, const QString &expireFromText, const QString &expireToText,
               const QString &name, int activeValue)
    {
        if (level == 20)
            where += kLevelLow;
        else if (level == 50)
            where += kLevelMid;
        else if (level == 51)
            where += kLevelHigh;
        byExpireFrom = !expireFromText.isEmpty();
        if (byExpireFrom) {
            where += kExpireFromFragment;
            expireFrom = boundForStoredText(expireFromText);
        }
        byExpireTo = !expireToText.isEmpty();
        if (byExpireTo) {
            where += kExpireToFragment;
            expireTo = boundForStoredText(expireToText);
        }
        byName = !name.isEmpty();
        if (byName) {
            where += kNameFragment;
            namePattern = QLatin1Char('%') + name + QLatin1Char('%');
        }
        byActive = activeValue != -1;
        if (byActive) {
            where += kActiveFragment;
            active = activeValue;
        }
    }

    void bind(QSqlQuery &query) const
    {
        if (byName)
            query.bindValue(QStringLiteral(":name"), namePattern);
        if (byActive)
            query.bindValue(QStringLiteral(":active"), active);
        if (byExpireFrom)
            query.bindValue(QStringLiteral(":expireFrom"), expireFrom);
        if (byExpireTo)
            query.bindValue(QStringLiteral(":expireTo"), expireTo);
    }
};

} // namespace

int TaskService::countMatching(int userId)
{
    const ListFilter filter(m_filterLevel, m_filterExpireFrom, m_filterExpireTo, m_filterName,
                            m_filterActive);
    const std::shared_ptr<QSqlQuery> prepared =
        statement((filter.byName ? kCountJoinedSql : kCountSql) + filter.where);
    QSqlQuery &query = *prepared;
    query.bindValue(QStringLiteral(":uid"), userId);
    filter.bind(query);
    const int count = query.exec() && query.next() ? query.value(0).toInt() : 0;
    query.finish();
    return count;
}

void TaskService::loadPage(int page)
{
    if (!ready())
        return;
    const int userId = m_auth->userId();
    const ListFilter filter(m_filterLevel, m_filterExpireFrom, m_filterExpireTo, m_filterName,
                            m_filterActive);

    // The counts pass can count the matching rows itself when the filter only reads the
    // level band and the done flag (0 or 1).
    const bool countFromPass = !filter.byName && !filter.byExpireFrom && !filter.byExpireTo
        && (m_filterActive == -1 || m_filterActive == 0 || m_filterActive == 1);
    bool countsRead = false;
    qint64 total = 0, done = 0, pending = 0, low = 0, mid = 0, high = 0, matching = 0;
    {
        const std::shared_ptr<QSqlQuery> prepared = statement(kCountsSql);
        QSqlQuery &query = *prepared;
        query.bindValue(QStringLiteral(":uid"), userId);
        if (query.exec()) {
            countsRead = true;
            while (query.next()) {
                const qint64 rows = query.value(CRows).toLongLong();
                const bool isDone = query.value(CDone).toInt() == 1;
                const bool isPending = query.value(CPending).toInt() == 1;
                const bool isLow = query.value(CLow).toInt() == 1;
                const bool isMid = query.value(CMid).toInt() == 1;
                const bool isHigh = query.value(CHigh).toInt() == 1;
                total += rows;
                if (isDone)
                    done += rows;
                if (isPending) {
                    pending += rows;
                    low += isLow ? rows : 0;
                    mid += isMid ? rows : 0;
                    high += isHigh ? rows : 0;
                }
                const bool levelMatches = m_filterLevel == 20 ? isLow
                    : m_filterLevel == 50                     ? isMid
                    : m_filterLevel == 51                     ? isHigh
                                                              : true;
                const bool activeMatches = m_filterActive == 1 ? isDone
                    : m_filterActive == 0                      ? isPending
                                                               : true;
                if (levelMatches && activeMatches)
                    matching += rows;
            }
        }
        query.finish();
    }
    const qint64 count = countFromPass ? (countsRead ? matching : 0) : countMatching(userId);

    if (countsRead) {
        m_totalCount = int(total);
        m_activeCount = int(done);
        m_inactiveCount = int(pending);
        Q_EMIT countsChanged();
    }

    m_totalPages = int(std::max<qint64>(1, (count + m_pageSize - 1) / m_pageSize));
    Q_EMIT totalPagesChanged();

    const int clamped = std::max(1, std::min(page, m_totalPages));
    if (clamped != m_currentPage) {
        m_currentPage = clamped;
        Q_EMIT currentPageChanged();
    }

    if (countsRead) {
        m_lowLevelCount = int(low);
        m_midLevelCount = int(mid);
        m_highLevelCount = int(high);
        Q_EMIT countsLevelChanged();
    }

    qint64 offset = qint64(m_currentPage - 1) * m_pageSize;
    qint64 limit = m_pageSize;
    const QString &expression = kSortExpressions[m_sortColumn >= 0 && m_sortColumn <= 4 ? m_sortColumn : 5];
    const bool descending = m_sortOrder != 0;
    const QString orderBy = kOrderBy + expression + (descending ? kDesc : kAsc) + kTieBreak;
    // A page in the back half is read from the other end (the order is total, ids break
    // ties), so that OFFSET never skips more than half of the rows.
    const bool fromEnd = offset > 0 && offset > count / 2 && offset < count;
    QString innerOrderBy = orderBy;
    if (fromEnd) {
        limit = std::min<qint64>(m_pageSize, count - offset);
        offset = count - offset - limit;
        innerOrderBy = kOrderBy + expression + (descending ? kAsc : kDesc) + kTieBreakReversed;
    }

    const std::shared_ptr<QSqlQuery> prepared =
        statement(kListSql + (filter.byName ? kListJoinInner : QString()) + kListWhereInner
                  + filter.where + innerOrderBy + kListPageEnd + orderBy);
    QSqlQuery &query = *prepared;
    query.bindValue(QStringLiteral(":uid"), userId);
    filter.bind(query);
    query.bindValue(QStringLiteral(":lim"), limit);
    query.bindValue(QStringLiteral(":off"), offset);

    QList<TaskRow> rows;
    if (query.exec()) {
        rows.reserve(std::min(m_pageSize, 1000));
        while (query.next()) {
            TaskRow row;
            row.id = query.value(LId).toInt();
            row.name = query.value(LName).toString();
            row.notes = query.value(LNotes).toString();
            row.active = query.value(LActive).toBool();
            row.level = query.value(LLevel).toInt();
            row.expireAt = storedToLocal(query.value(LExpireAt));
            row.createAt = storedToLocal(query.value(LCreateAt));
            row.customerId = query.value(LCustomerId).toInt();
            row.customerName = query.value(LCustomerName).toString();
            rows.append(std::move(row));
        }
    }
    query.finish();
    if (m_model)
        m_model->setRows(std::move(rows));
}

// --- writes ---

namespace {

void bindDue(QSqlQuery &query, const QDateTime &expireAt)
{
    query.bindValue(QStringLiteral(":expire"), expireAt.isValid() ? QVariant(expireAt) : nullDateTime());
    const QDateTime utc = expireAt.toUTC();
    query.bindValue(QStringLiteral(":expire_at_epoch"),
                    utc.isValid() ? QVariant(qlonglong(utc.toSecsSinceEpoch())) : nullInteger());
}

} // namespace

bool TaskService::execWrite(QSqlQuery &query)
{
    const bool done = query.exec();
    query.finish();
    if (!done)
        return false;
    loadPage(m_currentPage);
    Q_EMIT tasksChanged();
    return true;
}

bool TaskService::createTask(const QString &name, const QDateTime &expireAt, bool active,
                             int level, int customerId, const QString &notes)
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
    loadPage(m_currentPage);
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
    task.insert(QStringLiteral("expireAt"), storedToLocal(query.value(4)));
    task.insert(QStringLiteral("level"), query.value(5).toInt());
    task.insert(QStringLiteral("customerId"), query.value(6).toInt());
    task.insert(QStringLiteral("customerName"), query.value(7).toString());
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
            task.insert(QStringLiteral("expireAt"), storedToLocal(query.value(3)));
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
        query.bindValue(QStringLiteral(":expireFrom"), boundForStoredText(from));
    m_settings.setValue(kKeyStatsFrom, from);
    if (!to.isEmpty())
        query.bindValue(QStringLiteral(":expireTo"), boundForStoredText(to));
    m_settings.setValue(kKeyStatsTo, to);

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
    return m_settings.value(kKeyStatsFrom).toString();
}

QString TaskService::statsExpireTo() const
{
    return m_settings.value(kKeyStatsTo).toString();
}

// --- calendar ---

namespace {

constexpr qint64 kMsecsPerDay = 86400000;
constexpr qint64 kJulianDayOfEpoch = 2440588;

// Milliseconds since the epoch of a text in the stored UTC form "yyyy-MM-ddTHH:mm:ss.zzzZ";
// false for any other text (those take the general ISO 8601 reading).
bool parseStoredUtc(const QString &text, qint64 *msecs)
{
    if (text.size() != 24)
        return false;
    const QChar *c = text.constData();
    if (c[4] != u'-' || c[7] != u'-' || c[10] != u'T' || c[13] != u':' || c[16] != u':'
        || c[19] != u'.' || c[23] != u'Z')
        return false;
    bool ok = true;
    auto number = [c, &ok](int from, int count) {
        int value = 0;
        for (int i = from; i < from + count; ++i) {
            const char16_t u = c[i].unicode();
            ok = ok && u >= u'0' && u <= u'9';
            value = value * 10 + int(u - u'0');
        }
        return value;
    };
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    const int hour = number(11, 2);
    const int minute = number(14, 2);
    const int second = number(17, 2);
    const int milli = number(20, 3);
    if (!ok || !date.isValid() || hour > 23 || minute > 59 || second > 59)
        return false;
    *msecs = (date.toJulianDay() - kJulianDayOfEpoch) * kMsecsPerDay
        + ((hour * 60 + minute) * 60 + second) * qint64(1000) + milli;
    return true;
}

QString hourMinute(qint64 msecsOfDay)
{
    const int minutes = int(msecsOfDay / 60000);
    const QChar text[] = {QChar(u'0' + minutes / 600), QChar(u'0' + minutes / 60 % 10), QChar(u':'),
                          QChar(u'0' + minutes % 60 / 10), QChar(u'0' + minutes % 10)};
    return QString(text, 5);
}

// The local day that a due instant falls on, with its bounds as UTC instants. Rows come in
// due order, so one such day serves all the rows that fall due on it.
struct LocalDay
{
    QDate date;
    QString key;
    qint64 startMsecs = 0;
    qint64 endMsecs = 0;
    bool regular = false; // starts at 00:00 and lasts 24 hours: no zone change within

    bool contains(qint64 msecs) const { return date.isValid() && msecs >= startMsecs && msecs < endMsecs; }

    static LocalDay of(qint64 msecs)
    {
        LocalDay day;
        day.date = QDateTime::fromMSecsSinceEpoch(msecs).date();
        const QDateTime start = day.date.startOfDay();
        day.key = day.date.toString(kDayFormat);
        day.startMsecs = start.toMSecsSinceEpoch();
        day.endMsecs = day.date.addDays(1).startOfDay().toMSecsSinceEpoch();
        day.regular = start.time() == QTime(0, 0) && day.endMsecs - day.startMsecs == kMsecsPerDay;
        return day;
    }
};

} // namespace

void TaskService::loadTasksForRange(const QString &fromDate, const QString &toDate)
{
    m_calendarCache.clear();
    if (!m_db) {
        Q_EMIT tasksChanged();
        return;
    }

    // Texts that name no day select nothing.
    const QDate first = QDate::fromString(fromDate, kDayFormat);
    const QDate last = QDate::fromString(toDate, kDayFormat);
    QString fromUtc;
    QString toUtc;
    if (first.isValid() && last.isValid()) {
        fromUtc = storedText(first.startOfDay());
        toUtc = storedText(last.addDays(1).startOfDay());
    }

    const bool signedIn = m_auth && m_auth->loggedIn();
    const std::shared_ptr<QSqlQuery> prepared = statement(kRangeSql);
    QSqlQuery &query = *prepared;
    query.bindValue(QStringLiteral(":uid"), signedIn ? m_auth->userId() : -1);
    query.bindValue(QStringLiteral(":fromUtc"), fromUtc);
    query.bindValue(QStringLiteral(":toUtc"), toUtc);
    if (!query.exec()) {
        qWarning().noquote() << query.lastError().text();
    } else {
        const QString keyTitle = QStringLiteral("title");
        const QString keyTime = QStringLiteral("time");
        const QString keyLabel = QStringLiteral("label");
        const QString keyDueDate = QStringLiteral("dueDate");
        const QString keyId = QStringLiteral("id");
        const QString keyActive = QStringLiteral("active");
        const QString keyCustomerName = QStringLiteral("customerName");
        const QString keyLevel = QStringLiteral("level");
        const QString timeFormat = QStringLiteral("HH:mm");
        LocalDay day;
        QVariantList *dayTasks = nullptr;
        QString dayTasksKey;
        while (query.next()) {
            const QString dueText = query.value(RDueDate).toString();
            QString dueDate;
            QString time;
            qint64 msecs = 0;
            if (parseStoredUtc(dueText, &msecs)) {
                if (!day.contains(msecs))
                    day = LocalDay::of(msecs);
                if (day.regular) {
                    time = hourMinute(msecs - day.startMsecs);
                } else {
                    time = QDateTime::fromMSecsSinceEpoch(msecs).toString(timeFormat);
                }
                if (day.date < first || day.date > last)
                    continue;
                dueDate = day.key;
            } else {
                const QDateTime due = storedToLocal(dueText);
                if (!due.isValid() || due.date() < first || due.date() > last)
                    continue;
                dueDate = due.toString(kDayFormat);
                time = due.toString(timeFormat);
            }

            const QString title = query.value(RTitle).toString();
            const QString customerName = query.value(RCustomerName).toString();
            QString label;
            label.reserve(time.size() + customerName.size() + title.size() + 6);
            label += time;
            label += QLatin1String(" - ");
            if (!customerName.isEmpty()) {
                label += QLatin1Char('[');
                label += customerName;
                label += QLatin1String("] ");
            }
            label += title;

            // Built in key order with end hints: a third cheaper than inserting one by one.
            std::map<QString, QVariant> entries;
            entries.emplace_hint(entries.end(), keyActive, query.value(RActive).toInt());
            entries.emplace_hint(entries.end(), keyCustomerName, customerName);
            entries.emplace_hint(entries.end(), keyDueDate, dueDate);
            entries.emplace_hint(entries.end(), keyId, query.value(RId).toInt());
            entries.emplace_hint(entries.end(), keyLabel, label);
            entries.emplace_hint(entries.end(), keyLevel, query.value(RLevel).toInt());
            entries.emplace_hint(entries.end(), keyTime, time);
            entries.emplace_hint(entries.end(), keyTitle, title);
            const QVariantMap task(std::move(entries));
            // Rows of one day come together; look the day's list up only when the day changes.
            if (!dayTasks || dueDate != dayTasksKey) {
                dayTasks = &m_calendarCache[dueDate];
                dayTasksKey = dueDate;
            }
            dayTasks->append(task);
        }
    }
    query.finish();
    Q_EMIT tasksChanged();
}

int TaskService::taskCountForDate(const QString &date) const
{
    const auto it = m_calendarCache.constFind(date);
    return it == m_calendarCache.constEnd() ? 0 : int(it->size());
}

QVariantList TaskService::tasksForDate(const QString &date) const
{
    return m_calendarCache.value(date);
}

// --- due task ---

QVariantMap TaskService::nextDueTask(int withinMinutes)
{
    QVariantMap result;
    if (!ready())
        return result;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const qint64 limit = now + qint64(withinMinutes) * 60;

    const std::shared_ptr<QSqlQuery> prepared = statement(kNextDueSql);
    QSqlQuery &query = *prepared;
    query.bindValue(QStringLiteral(":uid"), m_auth->userId());
    query.bindValue(QStringLiteral(":now"), now);
    query.bindValue(QStringLiteral(":lim"), limit);
    if (!query.exec() || !query.next()) {
        query.finish();
        return result;
    }
    const qint64 epoch = query.value(2).toLongLong();
    result.insert(QStringLiteral("id"), query.value(0).toInt());
    result.insert(QStringLiteral("name"), query.value(1).toString());
    result.insert(QStringLiteral("expire_at_text"),
                  QDateTime::fromSecsSinceEpoch(epoch).toString(kMinuteFormat));
    result.insert(QStringLiteral("expire_at_epoch"), epoch);
    query.finish();
    return result;
}
