#include "TaskListQuery.h"

#include "DbManager.h"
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

static const QString kCountSql = QStringLiteral(R"(SELECT COUNT(*)
    FROM tasks
    WHERE tasks.user_id = :uid
    )");
// Whether tasks of other users share the file (two probes of the owner index).
static const QString kOtherOwnersSql = QStringLiteral(
    "SELECT EXISTS (SELECT 1 FROM tasks WHERE user_id < :uid) OR EXISTS (SELECT 1 FROM tasks WHERE user_id > :uid)");
// The tasks of the user's customers %1 that the test of their own keys %2 does not find,
// through the index of tasks by customer.
static const QString kCustomersTasksSql = QStringLiteral(R"(SELECT COUNT(*)
    FROM tasks
    WHERE tasks.customer_id IN (%1) AND tasks.user_id = :uid AND COALESCE(%2, 0) = 0
    )");
// A search that reads its hits first counts them with the list's other filters.
static const QString kCountHitsSql = QStringLiteral(R"(SELECT COUNT(*)
    FROM (%1) AS hits
    CROSS JOIN tasks ON tasks.id = hits.hit
    WHERE tasks.user_id = :uid
    )");

// Every matching id, ascending, from the list's FROM and WHERE clauses.
static const QString kIdsSql = QStringLiteral("SELECT tasks.id\n");
static const QString kIdsOrder = QStringLiteral("\n    ORDER BY tasks.id");

// The page is chosen by ids first, so that the rows skipped by OFFSET cost one index entry each
// and only the rows of the page are read and joined. A customer counts only when it belongs to
// the task's owner: rows never cross users. Assembled, with the default sort and a search that
// reads its hits first (without one, the inner FROM is the tasks table alone):
//
//     SELECT tasks.id, tasks.name, tasks.notes, tasks.active, tasks.expire_at,
//            tasks.create_at, tasks.level, tasks.customer_id, customers.name AS customer_name
//     FROM (
//         SELECT tasks.id AS page_id
//         FROM (SELECT rowid AS hit FROM tasks_fts WHERE tasks_fts MATCH :match) AS hits
//         CROSS JOIN tasks ON tasks.id = hits.hit
//         WHERE tasks.user_id = :uid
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
)");
static const QString kListFromTasks = QStringLiteral(R"(        FROM tasks
)");
static const QString kListFromHits = QStringLiteral(R"(        FROM (%1) AS hits
        CROSS JOIN tasks ON tasks.id = hits.hit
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
static const QString kAnd = QStringLiteral(" AND ");
static const QString kActiveFragment = QStringLiteral(" AND tasks.active = :active");
static const QString kOrderBy = QStringLiteral("\n    ORDER BY ");
static const QString kDesc = QStringLiteral(" DESC");
static const QString kAsc = QStringLiteral(" ASC");
static const QString kTieBreak = QStringLiteral(", tasks.id ASC\n");
static const QString kTieBreakReversed = QStringLiteral(", tasks.id DESC\n");

constexpr int kLevelSort = 2;
static const QString kSortExpressions[] = {
    QStringLiteral("tasks.id"),
    QStringLiteral("tasks.name_sort"),
    QStringLiteral("tasks.level"),
    QStringLiteral("tasks.active"),
    QStringLiteral("tasks.expire_at_epoch"),
    QStringLiteral("tasks.create_at"),
};

// The fragments that a filter adds to both the count and the list, and the values they bind.
// A search adds its scan condition here, or its hits to the FROM clause.
struct Where
{
    QString sql;

    // A band holds a fifth to a half of the rows: a page in another order is found sooner by
    // walking that order's index and testing each row's level than by sorting the whole band
    // read through the level index, which the unary plus keeps SQLite from choosing.
    Where(const TaskFilter &filter, const SearchPlan &search, bool levelIndexed = true)
    {
        if (LevelBand::isFilterValue(filter.level)) {
            const LevelBand::Band band = LevelBand::of(filter.level);
            sql += QLatin1String(" AND ")
                + LevelBand::sqlCondition(band,
                                          levelIndexed ? QStringLiteral("tasks.level")
                                                       : QStringLiteral("+tasks.level"));
        }
        if (!filter.expireFrom.isEmpty())
            sql += kExpireFromFragment;
        if (!filter.expireTo.isEmpty())
            sql += kExpireToFragment;
        if (search.form == SearchPlan::Scan)
            sql += kAnd + search.conditionSql;
        if (filter.active != -1)
            sql += kActiveFragment;
    }

    static void bind(QSqlQuery &query, int userId, const TaskFilter &filter,
                     const SearchPlan &search)
    {
        query.bindValue(QStringLiteral(":uid"), userId);
        search.bind(query);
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
    , m_search(db)
{
}

SearchPlan TaskListQuery::search(int userId, const TaskFilter &filter) const
{
    return m_search.forTasks(userId, filter.name);
}

bool TaskListQuery::readGroups(int userId) const
{
    const DbManager::ChangeMark mark = m_db->changeMark();
    if (userId == m_groupsUser && mark == m_groupsMark && mark[0] >= 0)
        return true;
    m_groupsUser = -1;
    m_groups.clear();
    const std::shared_ptr<QSqlQuery> prepared = m_db->statements().prepared(kCountsSql);
    QSqlQuery &query = *prepared;
    query.bindValue(QStringLiteral(":uid"), userId);
    bool read = query.exec();
    while (read && query.next()) {
        m_groups.append({ query.value(CDone).toInt() == 1, query.value(CPending).toInt() == 1,
                          query.value(CLow).toInt() == 1, query.value(CMid).toInt() == 1,
                          query.value(CHigh).toInt() == 1, query.value(CRows).toLongLong() });
    }
    // A damaged page ends the steps early: the counts read so far are not the counts.
    if (query.lastError().isValid()) {
        m_lastError = query.lastError();
        m_groups.clear();
        read = false;
    }
    query.finish();
    if (read) {
        m_groupsUser = userId;
        m_groupsMark = mark;
    }
    return read;
}

TaskCounts TaskListQuery::counts(int userId, const TaskFilter &filter) const
{
    TaskCounts counts;
    counts.matchingKnown = filter.name.isEmpty() && filter.expireFrom.isEmpty()
        && filter.expireTo.isEmpty()
        && (filter.active == -1 || filter.active == 0 || filter.active == 1);
    m_lastError = QSqlError();
    counts.read = readGroups(userId);
    if (!counts.read)
        return counts;
    for (const Group &group : qAsConst(m_groups)) {
        counts.total += group.rows;
        if (group.done)
            counts.done += group.rows;
        if (group.pending) {
            counts.pending += group.rows;
            counts.low += group.low ? group.rows : 0;
            counts.medium += group.medium ? group.rows : 0;
            counts.high += group.high ? group.rows : 0;
        }
        const bool flagMatches = filter.active == 1 ? group.done
            : filter.active == 0                    ? group.pending
                                                    : true;
        if (flagMatches && bandMatches(filter.level, group.low, group.medium, group.high))
            counts.matching += group.rows;
    }
    return counts;
}

bool TaskListQuery::figures(int userId, const TaskFilter &filter, TaskFigures *figures) const
{
    const DbManager::ChangeMark mark = m_db->changeMark();
    m_lastError = QSqlError();
    std::pair<int, TaskFilter> key(userId, filter);
    if (const TaskFigures *kept = m_figures.find(key, mark)) {
        *figures = *kept;
        return true;
    }
    m_figures.forget();
    TaskFigures read;
    read.counts = counts(userId, filter);
    if (!read.counts.read)
        return false;
    read.search = search(userId, filter);
    read.matching = read.counts.matchingKnown ? read.counts.matching
                                              : countMatching(userId, filter, read.search);
    if (m_lastError.isValid())
        return false;
    *figures = read;
    m_figures.keep(std::move(key), mark, std::move(read));
    return true;
}

bool TaskListQuery::soleOwner(int userId) const
{
    const std::shared_ptr<QSqlQuery> query = m_db->statements().prepared(kOtherOwnersSql);
    query->bindValue(QStringLiteral(":uid"), userId);
    const bool others = !query->exec() || !query->next() || query->value(0).toBool();
    query->finish();
    return !others;
}

qint64 TaskListQuery::countMatching(int userId, const TaskFilter &filter,
                                    const SearchPlan &search) const
{
    QString sql;
    if (search.form == SearchPlan::Hits) {
        sql = kCountHitsSql.arg(search.hitsSql) + Where(filter, search).sql;
    } else if (search.form == SearchPlan::All) {
        sql = kCountSql + Where(filter, search).sql;
    } else {
        // The rows that their own keys find, then those found by their customer alone.
        const QString filters = Where(filter, SearchPlan()).sql;
        const bool searchOnly = filters.isEmpty() && filter.active == -1;
        if (!search.indexCountSql.isEmpty() && searchOnly && soleOwner(userId))
            sql = search.indexCountSql;
        else
            sql = kCountSql + filters + kAnd + search.ownConditionSql;
        if (!search.customerSetSql.isEmpty()) {
            sql = QLatin1String("SELECT (") + sql + QLatin1String(") + (")
                + kCustomersTasksSql.arg(search.customerSetSql, search.ownConditionSql) + filters
                + QLatin1Char(')');
        }
    }
    const std::shared_ptr<QSqlQuery> prepared = m_db->statements().prepared(sql);
    QSqlQuery &query = *prepared;
    Where::bind(query, userId, filter, search);
    const qint64 count = query.exec() && query.next() ? query.value(0).toLongLong() : 0;
    m_lastError = query.lastError();
    query.finish();
    return count;
}

QList<int> TaskListQuery::matchingIds(int userId, const TaskFilter &filter) const
{
    const SearchPlan plan = search(userId, filter);
    const Where where(filter, plan);
    const QString from = plan.form == SearchPlan::Hits ? kListFromHits.arg(plan.hitsSql)
                                                       : kListFromTasks;
    const std::shared_ptr<QSqlQuery> prepared =
        m_db->statements().prepared(kIdsSql + from + kListWhereInner + where.sql + kIdsOrder);
    QSqlQuery &query = *prepared;
    Where::bind(query, userId, filter, plan);
    QList<int> ids;
    if (query.exec()) {
        while (query.next())
            ids.append(query.value(0).toInt());
    }
    m_lastError = query.lastError();
    query.finish();
    return ids;
}

QList<TaskRow> TaskListQuery::page(int userId, const TaskFilter &filter, const SearchPlan &search,
                                   int sortColumn, int sortOrder, qint64 offset, qint64 limit,
                                   qint64 count) const
{
    const int sortIndex = sortColumn >= 0 && sortColumn <= 4 ? sortColumn : 5;
    const Where where(filter, search, sortIndex == kLevelSort);
    const QString &expression = kSortExpressions[sortIndex];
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

    const QString from = search.form == SearchPlan::Hits ? kListFromHits.arg(search.hitsSql)
                                                         : kListFromTasks;
    const std::shared_ptr<QSqlQuery> prepared = m_db->statements().prepared(
        kListSql + from + kListWhereInner + where.sql + innerOrderBy + kListPageEnd + orderBy);
    QSqlQuery &query = *prepared;
    Where::bind(query, userId, filter, search);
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
