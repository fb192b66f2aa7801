#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

class DbManager;
class QSqlQuery;

// How one search text selects rows of a list, as SQL to put into the list's statements.
struct SearchPlan
{
    enum Form {
        // No condition: no text, or one that folds to nothing (found in every text).
        All,
        // `hitsSql` selects the ids of the matching rows (column "hit") from the trigram
        // indexes: few of them, so they are read first and the list's filters applied to them.
        Hits,
        // `conditionSql` tests a row by its keys: the term is short or common, or there is no
        // trigram index, so the rows are scanned.
        Scan,
    };
    Form form = All;
    QString hitsSql;
    QString conditionSql;
    // Of a scan's condition: the part that reads the row's own keys, and the ids of the
    // user's customers (of a task list) that hold the term, or empty when none may. A count
    // adds the customers' tasks that their own keys miss to the rows those keys find.
    QString ownConditionSql;
    QString customerSetSql;
    // For a common term: the count of every row whose own key holds it, from the index (far
    // cheaper than a scan), for a list whose rows are all the user's and that filters by
    // nothing else.
    QString indexCountSql;
    QList<QPair<QString, QVariant>> bindings;

    void bind(QSqlQuery &query) const;
    // The plan for reading `pageEnd` rows of a page (offset plus page size) when `matches` of
    // the user's `rows` rows match: a scan that matches few reads its hits from `table` first
    // and sorts them, where walking the sort order would pass too many rows that do not match.
    SearchPlan forPage(qint64 matches, qint64 rows, qint64 pageEnd, const QString &table) const;
};

// Plans the search of the task and customer lists: the text is folded as the stored keys are
// (SearchKey), and each keyed text is matched through its trigram index when the term is
// selective there, or by a scan of its keys when it is common (where walking the index costs
// more than reading every key) or shorter than a trigram. Both give exactly the rows whose
// folded text holds the folded term.
class TextSearch
{
public:
    explicit TextSearch(DbManager *db);

    // Task name, the name of the task's customer (of the same user), or the task id's digits.
    SearchPlan forTasks(int userId, const QString &text) const;
    // Customer name, any contact value, or the customer id's digits.
    SearchPlan forCustomers(const QString &text) const;

    // The most hits a plan reads first, for a table whose ids reach `rows`.
    static qint64 hitsCap(qint64 rows);
    // The ids in 1..maxId whose decimal text holds `digits`, or false when there are more
    // than `cap`.
    static bool idsContaining(const QString &digits, qint64 maxId, qint64 cap, QList<qint64> &ids);

private:
    struct Term;
    bool indexed() const;
    qint64 count(const QString &sql, const QList<QPair<QString, QVariant>> &bindings) const;

    DbManager *m_db;
    mutable int m_indexed = -1;
};
