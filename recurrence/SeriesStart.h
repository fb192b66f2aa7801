#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QTimeZone>

class ZoneClock;

// Where a series stands and how its times are written (the DTSTART, which is also the DUE
// of a task that repeats): a wall-clock time in a named zone, in UTC, floating (the wall
// clock of wherever the device is), or a whole day. The rule's UNTIL is written in the same
// value type, so that both always agree.
struct SeriesStart
{
    enum class Form { Zoned, Utc, Floating, Date };

    Form form = Form::Zoned;
    QDate date;
    QTime time;     // the series' own wall time (none for a Date)
    QString zoneId; // Zoned: an IANA name ("Europe/Berlin"); a Windows name is read too

    // The wall time of `instant` in the zone, as a Zoned start ("UTC" gives a Utc start).
    static SeriesStart inZone(const QDateTime &instant, const QString &zoneId);

    bool isValid() const;
    // The zone its times are counted in: the named one, UTC, or `localZone` for floating
    // times and days (invalid: the system's). Invalid for a name nobody knows.
    QTimeZone zone(const QTimeZone &localZone) const;
    ZoneClock clock(const QTimeZone &localZone) const;
    bool isDate() const { return form == Form::Date; }

    bool operator==(const SeriesStart &other) const;
    bool operator!=(const SeriesStart &other) const { return !(*this == other); }
};
