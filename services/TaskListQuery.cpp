#include "TaskListQuery.h"

#include "DbManager.h"
#include "InputText.h"
#include "LevelBand.h"
#include "StatementCache.h"
#include "StoredTime.h"

#include <QSqlQuery>

#include <algorithm>

namespace {

// One pass over the owner's rows in (active, level) order, from an index alone. It yields the
// counters, the level counts of pending tasks and, for a filter of band and flag only, the
// number of matching rows. SQLite makes the comparisons, so odd stored values count exactly as
// in a SUM(active = 1).
static const QString kCountsSql =
    QStringLiteral(R"(
    SELECT
        active = 1 AS done,
        active = 0 AS pending,
        %1 AS low,
        %2 AS mid,
        %3 AS high,
        COUNT(*) AS n
    FROM tasks
    WHERE user_id = :uid
    GROUP BY active, level
)")
        .arg(LevelBand::sqlCondition(LevelBand::Low, QStringLiteral("level")),
             LevelBand::sqlCondition(LevelBand::Medium, QStringLiteral("level")),
             LevelBand::sqlCondition(LevelBand::High, QStringLiteral("level")));
enum CountsColumn { CDone, CPending, CLow, CMid, CHigh, CRows };

// The join matches at most one customer per task (customers.id is the key), so it changes the
// count only through a filter that reads the customer: without one it is left out.
static const QString kCountSql = QStringLiteral(R"(SELECT COUNT(*)
    FROM tasks
    WHERE tasks.user_id = :uid
    )");
static const QString kCountJoinedSql = QStringLiteral(R"(SELECT COUNT(*)
    FROM tasks
    LEFT JOIN customers ON tasks.customer_id = customers.id AND customers.user_id = tasks.user_id
    WHERE tasks.user_id = :uid
    )");

static const QString kIdsSql = QStringLiteral(R"(SELECT tasks.id
    FROM tasks
    LEFT JOIN customers ON tasks.customer_id = customers.id AND customers.user_id = tasks.user_id
    WHERE tasks.user_id = :uid
    )");
static const QString kIdsOrder = QStringLiteral("\n    ORDER BY tasks.id");

// The page is chosen by ids first, so that the rows skipped by OFFSET cost one index entry each
// and only the rows of the page are read and joined. A customer counts only when it belongs to
// the task's owner: rows never cross users. Assembled, with a name filter and the default sort:
//
//     SELECT tasks.id, tasks.name, tasks.notes, tasks.active, tasks.expire_at,
//            tasks.create_at, tasks.level, tasks.customer_id, customers.name AS customer_name
//     FROM (
//         SELECT tasks.id AS page_id
//         FROM tasks
//         LEFT JOIN customers ON tasks.customer_id = customers.id
//                            AND customers.user_id = tasks.user_id
//         WHERE tasks.user_id = :uid
//           AND (tasks.name LIKE :name OR customers.name LIKE :name or tasks.id LIKE :name)
//         ORDER BY tasks.create_at DESC, tasks.id ASC
//         LIMIT :lim OFFSET :off
//     ) AS page
//     CROSS JOIN tasks ON tasks.id = page.page_id
//     LEFT JOIN customers ON tasks.customer_id = customers.id AND customers.user_id = tasks.user_id
//     ORDER BY tasks.create_at DESC, tasks.id ASC
static const QString kListSql = QStringLiteral(R"(
    SELECT
        tasks.id,
        tasks.name,
        tasks.notes,
        tasks.active,
        tasks.expire_at,
        tasks.create_at,
        tasks.level,
        tasks.customer_id,
        customers.name AS customer_name
    FROM (
        SELECT tasks.id AS page_id
        FROM tasks
)");
static const QString kListJoinInner = QStringLiteral(
    R"(        LEFT JOIN customers ON tasks.customer_id = customers.id AND customers.user_id = tasks.user_id
)");
static const QString kListWhereInner = QStringLiteral(R"(        WHERE tasks.user_id = :uid
        )");
static const QString kListPageEnd = QStringLiteral(R"(        LIMIT :lim OFFSET :off
    ) AS page
    CROSS JOIN tasks ON tasks.id = page.page_id
    LEFT JOIN customers ON tasks.customer_id = customers.id AND customers.user_id = tasks.user_id)");
enum ListColumn {
    LId,
    LName,
    LNotes,
    LActive,
    LExpireAt,
    LCreateAt,
    LLevel,
    LCustomerId,
    LCustomerName
};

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

static const QString kSortExpressions[] = {
    QStringLiteral("tasks.id"),
    QStringLiteral("tasks.name COLLATE NOCASE"),
    QStringLiteral("tasks.level"),
    QStringLiteral("tasks.active"),
    QStringLiteral("tasks.expire_at_epoch"),
    QStringLiteral("tasks.create_at"),
};

// The fragments that a filter adds to both the count and the list, and the values they bind.
struct Where
{
    QString sql;
    bool byName = false;

    explicit Where(const TaskFilter &filter)
    {
        if (LevelBand::isFilterValue(filter.level)) {
            const LevelBand::Band band = LevelBand::of(filter.level);
            sql += QLatin1String(" AND ")
                + LevelBand::sqlCondition(band, QStringLiteral("tasks.level"));
        }
        if (!filter.expireFrom.isEmpty())
            sql += kExpireFromFragment;
        if (!filter.expireTo.isEmpty())
            sql += kExpireToFragment;
        byName = !filter.name.isEmpty();
        if (byName)
            sql += kNameFragment;
        if (filter.active != -1)
            sql += kActiveFragment;
    }

    static void bind(QSqlQuery &query, int userId, const TaskFilter &filter)
    {
        query.bindValue(QStringLiteral(":uid"), userId);
        if (!filter.name.isEmpty())
            query.bindValue(
                QStringLiteral(":name"),
                QString(QLatin1Char('%') + InputText::cutSearch(filter.name) + QLatin1Char('%')));
        if (filter.active != -1)
            query.bindValue(QStringLiteral(":active"), filter.active);
        if (!filter.expireFrom.isEmpty())
            query.bindValue(QStringLiteral(":expireFrom"),
                            StoredTime::boundForColumn(filter.expireFrom));
        if (!filter.expireTo.isEmpty())
            query.bindValue(QStringLiteral(":expireTo"),
                            StoredTime::boundForColumn(filter.expireTo));
    }
};

bool bandMatches(int filterLevel, bool low, bool medium, bool high)
{
    if (!LevelBand::isFilterValue(filterLevel))
        return true;
    switch (LevelBand::of(filterLevel)) {
    case LevelBand::Low: return low;
    case LevelBand::Medium: return medium;
    case LevelBand::High: break;
    }
    return high;
}

TaskRow readRow(const QSqlQuery &query)
{
    TaskRow row;
    row.id = query.value(LId).toInt();
    row.name = query.value(LName).toString();
    row.notes = query.value(LNotes).toString();
    row.active = query.value(LActive).toBool();
    row.level = query.value(LLevel).toInt();
    row.expireAt = StoredTime::toLocal(query.value(LExpireAt));
    row.createAt = StoredTime::toLocal(query.value(LCreateAt));
    row.customerId = query.value(LCustomerId).toInt();
    row.customerName = query.value(LCustomerName).toString();
    return row;
}

} // namespace

TaskListQuery::TaskListQuery(DbManager *db)
    : m_db(db)
{
}

TaskCounts TaskListQuery::counts(int userId, const TaskFilter &filter) const
{
    TaskCounts counts;
    counts.matchingKnown = filter.name.isEmpty() && filter.expireFrom.isEmpty()
        && filter.expireTo.isEmpty()
        && (filter.active == -1 || filter.active == 0 || filter.active == 1);
    const std::shared_ptr<QSqlQuery> prepared = m_db->statements().prepared(kCountsSql);
    QSqlQuery &query = *prepared;
    query.bindValue(QStringLiteral(":uid"), userId);
    m_lastError = QSqlError();
    if (query.exec()) {
        counts.read = true;
        while (query.next()) {
            const qint64 rows = query.value(CRows).toLongLong();
            const bool isDone = query.value(CDone).toInt() == 1;
            const bool isPending = query.value(CPending).toInt() == 1;
            const bool isLow = query.value(CLow).toInt() == 1;
            const bool isMid = query.value(CMid).toInt() == 1;
            const bool isHigh = query.value(CHigh).toInt() == 1;
            counts.total += rows;
            if (isDone)
                counts.done += rows;
            if (isPending) {
                counts.pending += rows;
                counts.low += isLow ? rows : 0;
                counts.medium += isMid ? rows : 0;
                counts.high += isHigh ? rows : 0;
            }
            const bool flagMatches = filter.active == 1 ? isDone
                : filter.active == 0                    ? isPending
                                                        : true;
            if (flagMatches && bandMatches(filter.level, isLow, isMid, isHigh))
                counts.matching += rows;
        }
    }
    if (query.lastError().isValid()) {
        m_lastError = query.lastError();
        counts.read = false;
    }
    query.finish();
    if (!counts.read)
        counts.matching = 0;
    return counts;
}

qint64 TaskListQuery::countMatching(int userId, const TaskFilter &filter) const
{
    const Where where(filter);
    const std::shared_ptr<QSqlQuery> prepared =
        m_db->statements().prepared((where.byName ? kCountJoinedSql : kCountSql) + where.sql);
    QSqlQuery &query = *prepared;
    Where::bind(query, userId, filter);
    const qint64 count = query.exec() && query.next() ? query.value(0).toLongLong() : 0;
    m_lastError = query.lastError();
    query.finish();
    return count;
}

QList<int> TaskListQuery::matchingIds(int userId, const TaskFilter &filter) const
{
    const Where where(filter);
    const std::shared_ptr<QSqlQuery> prepared =
        m_db->statements().prepared(kIdsSql + where.sql + kIdsOrder);
    QSqlQuery &query = *prepared;
    Where::bind(query, userId, filter);
    QList<int> ids;
    if (query.exec()) {
        while (query.next())
            ids.append(query.value(0).toInt());
    }
    m_lastError = query.lastError();
    query.finish();
    return ids;
}

QList<TaskRow> TaskListQuery::page(int userId, const TaskFilter &filter, int sortColumn,
                                   int sortOrder, qint64 offset, qint64 limit, qint64 count) const
{
    const Where where(filter);
    const QString &expression =
        kSortExpressions[sortColumn >= 0 && sortColumn <= 4 ? sortColumn : 5];
    const bool descending = sortOrder != 0;
    const QString orderBy = kOrderBy + expression + (descending ? kDesc : kAsc) + kTieBreak;
    // A page in the back half is read from the other end (the order is total, ids break ties),
    // so that OFFSET never skips more than half of the rows.
    const bool fromEnd = offset > 0 && offset > count / 2 && offset < count;
    QString innerOrderBy = orderBy;
    if (fromEnd) {
        const qint64 rowsLeft = count - offset;
        limit = std::min(limit, rowsLeft);
        offset = rowsLeft - limit;
        innerOrderBy = kOrderBy + expression + (descending ? kAsc : kDesc) + kTieBreakReversed;
    }

    const std::shared_ptr<QSqlQuery> prepared = m_db->statements().prepared(
        kListSql + (where.byName ? kListJoinInner : QString()) + kListWhereInner + where.sql
        + innerOrderBy + kListPageEnd + orderBy);
    QSqlQuery &query = *prepared;
    Where::bind(query, userId, filter);
    query.bindValue(QStringLiteral(":lim"), limit);
    query.bindValue(QStringLiteral(":off"), offset);

    QList<TaskRow> rows;
    if (query.exec()) {
        rows.reserve(int(std::min<qint64>(limit, 1000)));
        while (query.next())
            rows.append(readRow(query));
    }
    m_lastError = query.lastError();
    query.finish();
    if (m_lastError.isValid())
        rows.clear();
    return rows;
}
