#include "DailyStatistics.h"

#include "DbManager.h"
#include "LocalDay.h"
#include "StatementCache.h"
#include "StoredTime.h"

#include <QMap>
#include <QSqlQuery>

namespace {

// Rows come in due order from the (user_id, expire_at, active) index alone; the local day of
// each is found in C++, by the calendar's rule. Assembled with both bounds:
//
//     SELECT expire_at, active FROM tasks
//     WHERE user_id = :uid AND expire_at IS NOT NULL
//       AND expire_at >= :expireFrom AND expire_at <= :expireTo
//     ORDER BY expire_at
static const QString kHeadSql = QStringLiteral(R"(
        SELECT expire_at, active
        FROM tasks
        WHERE user_id = :uid
          AND expire_at IS NOT NULL
    )");
static const QString kFromFragment = QStringLiteral(" AND expire_at >= :expireFrom");
static const QString kWindowFragment =
    QStringLiteral(" AND expire_at >= :windowStart AND expire_at < :windowEnd");
static const QString kToFragment = QStringLiteral(" AND expire_at <= :expireTo");
static const QString kTailSql = QStringLiteral("\n        ORDER BY expire_at\n    ");

constexpr int kDaysBefore = 10;
constexpr int kDaysAfter = 30;

struct Count
{
    int total = 0;
    int done = 0;
};

// Every day from the first to the last with tasks, empty ones at zero, unless the span is
// too long to read as bars.
DailyStatistics::Days axisOf(const QMap<QDate, Count> &counts)
{
    DailyStatistics::Days days;
    if (counts.isEmpty())
        return days;
    const QDate first = counts.firstKey();
    const QDate last = counts.lastKey();
    const bool filled = first.daysTo(last) < DailyStatistics::kMaxFilledDays;
    auto it = counts.constBegin();
    for (QDate date = first; date <= last; date = date.addDays(1)) {
        const bool hasTasks = it != counts.constEnd() && it.key() == date;
        if (!hasTasks && !filled) {
            // Straight to the next day with tasks.
            date = it.key().addDays(-1);
            continue;
        }
        days.labels.append(date.toString(StoredTime::dayFormat()));
        days.totals.append(hasTasks ? it->total : 0);
        days.completed.append(hasTasks ? it->done : 0);
        if (hasTasks)
            ++it;
    }
    return days;
}

} // namespace

DailyStatistics::DailyStatistics(DbManager *db)
    : m_db(db)
{
}

bool DailyStatistics::load(int userId, const QString &from, const QString &to, QDate today,
                           Days *days, QSqlError *error) const
{
    QString sql = kHeadSql;
    sql += from.isEmpty() ? kWindowFragment : kFromFragment;
    if (!to.isEmpty())
        sql += kToFragment;
    sql += kTailSql;

    const std::shared_ptr<QSqlQuery> prepared = m_db->statements().prepared(sql);
    QSqlQuery &query = *prepared;
    query.bindValue(QStringLiteral(":uid"), userId);
    if (from.isEmpty()) {
        query.bindValue(QStringLiteral(":windowStart"),
                        StoredTime::text(today.addDays(-kDaysBefore).startOfDay()));
        query.bindValue(QStringLiteral(":windowEnd"),
                        StoredTime::text(today.addDays(kDaysAfter + 1).startOfDay()));
    } else {
        query.bindValue(QStringLiteral(":expireFrom"), StoredTime::boundForColumn(from));
    }
    if (!to.isEmpty())
        query.bindValue(QStringLiteral(":expireTo"), StoredTime::boundForColumn(to));
    const auto failed = [&query, error] {
        if (error)
            *error = query.lastError();
        query.finish();
        return false;
    };
    if (!query.exec())
        return failed();

    QMap<QDate, Count> counts;
    LocalDay day;
    Count *count = nullptr;
    while (query.next()) {
        qint64 msecs = 0;
        if (!StoredTime::toMSecsSinceEpoch(query.value(0).toString(), &msecs))
            continue;
        if (!day.contains(msecs)) {
            day = LocalDay::of(msecs);
            count = &counts[day.date];
        }
        ++count->total;
        if (query.value(1).toInt() == 1)
            ++count->done;
    }
    // A range cut short by a failing read is no truth to show.
    if (query.lastError().isValid())
        return failed();
    query.finish();

    *days = axisOf(counts);
    return true;
}
