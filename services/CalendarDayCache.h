#pragma once

#include <QDate>
#include <QHash>
#include <QSqlError>
#include <QString>
#include <QVariantList>

class DbManager;

// The tasks of a range of local days as the calendar shows them, grouped by day key
// ("yyyy-MM-dd"): each a map of title, time, label, dueDate, id, active, customerName, level
// and overdue (its due time had passed when it was read, done or not).
class CalendarDayCache
{
public:
    explicit CalendarDayCache(DbManager *db);

    // Replaces the cache with the user's tasks whose local due date lies in first..last; an
    // invalid day selects nothing. False when the range query failed, at the statement or on
    // a row: the cache then keeps what it held.
    bool load(int userId, QDate first, QDate last);
    void clear();

    int count(const QString &dayKey) const;
    // The day's tasks in due order, the first `limit` of them (all when negative).
    QVariantList tasks(const QString &dayKey, int limit = -1) const;
    QSqlError lastError() const { return m_lastError; }

private:
    DbManager *m_db;
    QHash<QString, QVariantList> m_days;
    QSqlError m_lastError;
};
