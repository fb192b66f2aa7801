#pragma once

#include "DbManager.h"
#include "MarkedResult.h"
#include "TaskRow.h"
#include "TextSearch.h"

#include <QList>
#include <QSqlError>
#include <QString>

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

    bool operator==(const TaskFilter &other) const
    {
        return name == other.name && active == other.active && level == other.level
            && expireFrom == other.expireFrom && expireTo == other.expireTo;
    }
    bool operator!=(const TaskFilter &other) const { return !(*this == other); }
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

// What a page of the list needs besides its rows: the counters, the search plan and the number
// of matching rows.
struct TaskFigures
{
    TaskCounts counts;
    SearchPlan search;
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
    // Counts, plan and matching rows of the filter, read once while neither the filter nor the
    // file changes: a page change or a sort reads only its rows. False when a read failed.
    bool figures(int userId, const TaskFilter &filter, TaskFigures *figures) const;
    // How the filter's search text selects rows; planned once per load, for the count and the
    // page.
    SearchPlan search(int userId, const TaskFilter &filter) const;
    qint64 countMatching(int userId, const TaskFilter &filter, const SearchPlan &search) const;
    // The ids of every matching row, ascending: what the list shows, all pages of it.
    QList<int> matchingIds(int userId, const TaskFilter &filter) const;
    // The rows [offset, offset + limit) of the `count` matching rows in the order of
    // `sortColumn` (0..5; any other value orders by creation) and `sortOrder` (0 ascending).
    QList<TaskRow> page(int userId, const TaskFilter &filter, const SearchPlan &search,
                        int sortColumn, int sortOrder, qint64 offset, qint64 limit,
                        qint64 count) const;

    // The failure of the last call; invalid when it succeeded.
    QSqlError lastError() const { return m_lastError; }

private:
    struct Group
    {
        bool done;
        bool pending;
        bool low;
        bool medium;
        bool high;
        qint64 rows;
    };
    bool readGroups(int userId) const;
    bool soleOwner(int userId) const;

    DbManager *m_db;
    TextSearch m_search;
    // The last counts pass, kept while nothing changed the file: the counters ignore the
    // filters, so a keystroke in the search box need not count every task again.
    mutable QList<Group> m_groups;
    mutable int m_groupsUser = -1;
    mutable DbManager::ChangeMark m_groupsMark{ -1, -1, -1 };
    mutable MarkedResult<std::pair<int, TaskFilter>, TaskFigures> m_figures;
    mutable QSqlError m_lastError;
};
