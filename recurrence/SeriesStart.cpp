/*
 * Fills a series start from an instant, checks and compares starts, and picks the zone and clock
 * their wall times are counted in, leaving the offset arithmetic to ZoneClock.
 */
#include "SeriesStart.h"

#include "ZoneClock.h"

SeriesStart SeriesStart::inZone(const QDateTime &instant, const QString &zoneId)
{
    SeriesStart start;
    const bool utc = zoneId == QLatin1String("UTC") || zoneId == QLatin1String("Etc/UTC");
    start.form = utc ? Form::Utc : Form::Zoned;
    start.zoneId = utc ? QString() : zoneId;
    const ZoneClock clock = start.clock(QTimeZone::utc());
    // The form and zoneId are already set here, but the null date makes isValid() false for an
    // unknown zone or an invalid instant.
    if (!clock.isValid() || !instant.isValid())
        return start;
    const ZoneClock::Wall wall = clock.wall(instant);
    start.date = wall.date;
    start.time = wall.time;
    return start;
}

bool SeriesStart::isValid() const
{
    if (!date.isValid())
        return false;
    if (form == Form::Date)
        return true;
    return time.isValid() && (form != Form::Zoned || !zoneId.isEmpty());
}

QTimeZone SeriesStart::zone(const QTimeZone &localZone) const
{
    switch (form) {
    case Form::Utc: return QTimeZone::utc();
    case Form::Floating:
    case Form::Date: return localZone.isValid() ? localZone : QTimeZone::systemTimeZone();
    case Form::Zoned: break;
    }
    return ZoneClock::named(zoneId).zone();
}

ZoneClock SeriesStart::clock(const QTimeZone &localZone) const
{
    return form == Form::Zoned ? ZoneClock::named(zoneId) : ZoneClock(zone(localZone));
}

bool SeriesStart::operator==(const SeriesStart &other) const
{
    // Zone names are compared as text, so two names for one zone make unequal starts; a Date
    // ignores its time.
    return form == other.form && date == other.date && (form == Form::Date || time == other.time)
        && (form != Form::Zoned || zoneId == other.zoneId);
}
