#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QTimeZone>

#include <memory>

struct ZoneTable;

// Wall-clock times of one zone and the instants they stand for, by the rule iCalendar gives
// for the hours a clock change removes or repeats: a wall time in a gap is read with the
// offset before it (so 02:30 on a spring-forward night becomes 03:30), and one that occurs
// twice is the first of the two.
//
// A zone's clock changes from 1900 to 2200 are read once per process and shared, so that a
// clock costs a lookup, not a walk through the zone's rules.
class ZoneClock
{
public:
    struct Wall
    {
        QDate date;
        QTime time;
    };

    explicit ZoneClock(const QTimeZone &zone);
    // The clock of a zone by its IANA name, or the Windows name of one; invalid for a name
    // nobody knows.
    static ZoneClock named(const QString &zoneId);

    bool isValid() const;
    QTimeZone zone() const;

    // The instant (UTC) of a wall time; invalid for an invalid date or time.
    QDateTime instant(const QDate &date, const QTime &time) const;
    QDateTime startOfDay(const QDate &date) const { return instant(date, QTime(0, 0)); }
    Wall wall(const QDateTime &instant) const;
    QDate dateOf(const QDateTime &instant) const { return wall(instant).date; }

private:
    ZoneClock() = default;
    int offsetAt(qint64 utcSeconds) const;

    std::shared_ptr<const ZoneTable> m_table;
};
