/*
 * Reads a user's tasks for a range of local days with one query and serves them by day key from
 * memory. load() turns the days into UTC text bounds, walks the rows in due order, and builds one
 * map per task through taskEntry() and chipLabel(). It fills a separate hash and swaps it in only
 * when the whole read succeeded, so count() and tasks() answer from the last complete load. The
 * overdue flag is fixed at load time and does not move on with the clock.
 */
#include "CalendarDayCache.h"

#include "BidiText.h"
#include "DbManager.h"
#include "LocalDay.h"
#include "StatementCache.h"
#include "StoredTime.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariantMap>

#include <map>

namespace {

// The bounds are the UTC texts of the first and the day-after-last local midnight, so the
// selection is exactly the tasks whose local due date lies in the range.
static const QString kRangeSql = QStringLiteral(R"(
        SELECT
            tasks.name AS title,
            tasks.expire_at AS due_date,
            tasks.id,
            tasks.active,
            customers.name AS customer_name,
            tasks.level
        FROM tasks
        LEFT JOIN customers ON tasks.customer_id = customers.id AND customers.user_id = tasks.user_id
        WHERE tasks.user_id = :uid
          AND tasks.expire_at >= :fromUtc AND tasks.expire_at < :toUtc
        ORDER BY due_date ASC, tasks.id ASC
    )");
// Follows the column order of the SELECT in kRangeSql; change both together, because the values
// are read by position.
enum RangeColumn { RTitle, RDueDate, RId, RActive, RCustomerName, RLevel };

// Sorts after every stored text of a four-digit year: the bound past 9999-12-31, whose next
// midnight has no stored form.
static const QString kPastLastYear = QStringLiteral("99999");

QString chipLabel(const QString &time, const QString &customerName, const QString &title)
{
    QString label;
    // The 6 covers the fixed characters: three for " - ", one for "[" and two for "] ". With a
    // customer the label reads like "09:30 - [North] Call back", without one "09:30 - Call back".
    label.reserve(time.size() + customerName.size() + title.size() + 6);
    label += time;
    label += QLatin1String(" - ");
    if (!customerName.isEmpty()) {
        label += QLatin1Char('[');
        label += BidiText::isolate(customerName);
        label += QLatin1String("] ");
    }
    label += BidiText::isolate(title);
    return label;
}

// Built in key order with end hints: a third cheaper than inserting one by one.
QVariantMap taskEntry(const QSqlQuery &query, const QString &dayKey, const QString &time,
                      bool overdue)
{
    // Declared in the alphabetical order in which they are inserted below. A new key belongs at
    // its sorted place; elsewhere the map would still be right, but the end hint would no longer
    // save anything.
    static const QString keyActive = QStringLiteral("active");
    static const QString keyCustomerName = QStringLiteral("customerName");
    static const QString keyDueDate = QStringLiteral("dueDate");
    static const QString keyId = QStringLiteral("id");
    static const QString keyLabel = QStringLiteral("label");
    static const QString keyLevel = QStringLiteral("level");
    static const QString keyOverdue = QStringLiteral("overdue");
    static const QString keyTime = QStringLiteral("time");
    static const QString keyTitle = QStringLiteral("title");
    const QString title = query.value(RTitle).toString();
    const QString customerName = query.value(RCustomerName).toString();
    std::map<QString, QVariant> entries;
    entries.emplace_hint(entries.end(), keyActive, query.value(RActive).toInt());
    entries.emplace_hint(entries.end(), keyCustomerName, customerName);
    entries.emplace_hint(entries.end(), keyDueDate, dayKey);
    entries.emplace_hint(entries.end(), keyId, query.value(RId).toInt());
    entries.emplace_hint(entries.end(), keyLabel, chipLabel(time, customerName, title));
    entries.emplace_hint(entries.end(), keyLevel, query.value(RLevel).toInt());
    entries.emplace_hint(entries.end(), keyOverdue, overdue);
    entries.emplace_hint(entries.end(), keyTime, time);
    entries.emplace_hint(entries.end(), keyTitle, title);
    return QVariantMap(std::move(entries));
}

} // namespace

CalendarDayCache::CalendarDayCache(DbManager *db)
    : m_db(db)
{
}

bool CalendarDayCache::load(int userId, QDate first, QDate last)
{
    m_lastError = QSqlError();
    QString fromUtc;
    QString toUtc;
    if (first.isValid() && last.isValid()) {
        fromUtc = StoredTime::text(first.startOfDay());
        // The upper bound is exclusive, so it is the midnight after the last day: for a range
        // ending on 2024-03-06 it is the start of 2024-03-07.
        toUtc = StoredTime::text(last.addDays(1).startOfDay());
        if (toUtc.isEmpty())
            toUtc = kPastLastYear;
    }

    const std::shared_ptr<QSqlQuery> prepared = m_db->statements().prepared(kRangeSql);
    QSqlQuery &query = *prepared;
    query.bindValue(QStringLiteral(":uid"), userId);
    query.bindValue(QStringLiteral(":fromUtc"), fromUtc);
    query.bindValue(QStringLiteral(":toUtc"), toUtc);
    if (!query.exec()) {
        // Taken before finish(), which resets the error of an active query.
        m_lastError = query.lastError();
        query.finish();
        return false;
    }
    QHash<QString, QVariantList> days;
    // Read once, so that all tasks of this load are compared with the same instant.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    LocalDay day;
    // Points into days, where inserting another key may move the lists. It stays usable because it
    // is fetched anew on each change of day, and nothing is inserted in between.
    QVariantList *dayTasks = nullptr;
    while (query.next()) {
        qint64 msecs = 0;
        // A due date that cannot be parsed leaves its task out of the cache and out of count(),
        // without failing the load.
        if (!StoredTime::toMSecsSinceEpoch(query.value(RDueDate).toString(), &msecs))
            continue;
        if (!day.contains(msecs)) {
            day = LocalDay::of(msecs);
            // Rows of one day come together; look the day's list up only when the day changes.
            dayTasks = day.date < first || day.date > last ? nullptr : &days[day.key];
        }
        if (dayTasks)
            dayTasks->append(taskEntry(query, day.key, day.timeOf(msecs), msecs < now));
    }
    // next() returns false both at the end and on a failed row; only the error tells them apart.
    m_lastError = query.lastError();
    query.finish();
    if (m_lastError.isValid())
        return false;
    m_days = std::move(days);
    return true;
}

void CalendarDayCache::clear()
{
    m_days.clear();
}

int CalendarDayCache::count(const QString &dayKey) const
{
    const auto it = m_days.constFind(dayKey);
    // A day without tasks has no entry in the hash and counts as 0.
    return it == m_days.constEnd() ? 0 : int(it->size());
}

QVariantList CalendarDayCache::tasks(const QString &dayKey) const
{
    return m_days.value(dayKey);
}
