#pragma once

#include <QDate>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariantList>

class DbManager;

// Per local day of a due range, how many of the user's tasks fall due and how many of those
// are done: the chart's figures. Days are those of the calendar (LocalDay); the days between
// the first and the last with tasks are all there, empty ones at zero, so that the axis keeps
// the distance in time.
class DailyStatistics
{
public:
    struct Days
    {
        QStringList labels; // "yyyy-MM-dd", ascending
        QVariantList totals;
        QVariantList completed;
    };

    // Past this many days an axis would hold more bars than anyone reads, and days without
    // tasks are left out.
    static constexpr int kMaxFilledDays = 1000;

    explicit DailyStatistics(DbManager *db);

    // `from` and `to` are the page's bounds ("yyyy-MM-dd HH:mm" local, or empty). Without a
    // lower bound the window runs from `today` − 10 to `today` + 30, both days whole; an upper
    // bound applies on top of it. False, with the reason in `error`, when the query failed.
    bool load(int userId, const QString &from, const QString &to, QDate today, Days *days,
              QSqlError *error = nullptr) const;

private:
    DbManager *m_db;
};
