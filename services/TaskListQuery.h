#pragma once

#include "TaskRow.h"

#include <QList>
#include <QSqlError>
#include <QString>

class DbManager;
class QSqlQuery;

// What the task list shows: the search text, the done flag (-1 all, 0 pending, 1 done), the
// level band by its filter value (-1 all) and the due-range bounds as the pages write them.
struct TaskFilter
{
    QString name;
    int active = -1;
    int level = -1;
    QString expireFrom;
    QString expireTo;
};

// The counters under the table and the level counts of pending tasks, from one pass.
struct TaskCounts
{
    bool read = false;
    qint64 total = 0;
    qint64 done = 0;
    qint64 pending = 0;
    qint64 low = 0;
    qint64 medium = 0;
    qint64 high = 0;
    // The rows the filter matches, when the filter reads nothing but the band and the flag.
    bool matchingKnown = false;
    qint64 matching = 0;
};

// The signed-in user's task list as SQL: a filter turned into WHERE fragments and bindings,
// the counts pass, the count of matching rows and one page in a sort order, read from the far
// end when that is shorter. Each call tells through lastError() whether it failed, at the
// statement or while stepping through its rows (a damaged page would otherwise end a list
// early without a word).
class TaskListQuery
{
public:
    explicit TaskListQuery(DbManager *db);

    TaskCounts counts(int userId, const TaskFilter &filter) const;
    qint64 countMatching(int userId, const TaskFilter &filter) const;
    // The ids of every matching row, ascending: what the list shows, all pages of it.
    QList<int> matchingIds(int userId, const TaskFilter &filter) const;
    // The rows [offset, offset + limit) of the `count` matching rows in the order of
    // `sortColumn` (0..5; any other value orders by creation) and `sortOrder` (0 ascending).
    QList<TaskRow> page(int userId, const TaskFilter &filter, int sortColumn, int sortOrder,
                        qint64 offset, qint64 limit, qint64 count) const;

    // The failure of the last call; invalid when it succeeded.
    QSqlError lastError() const { return m_lastError; }

private:
    DbManager *m_db;
    mutable QSqlError m_lastError;
};
