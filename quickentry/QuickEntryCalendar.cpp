#include "QuickEntryCalendar.h"

namespace QuickEntryCalendar {

// Qt leaves a time in a gap invalid, and which of a doubled time it picks differs between
// versions; both offsets around the day are tried, so the answer is the same everywhere.
QDateTime at(QDate date, QTime time, const QTimeZone &zone)
{
    const QDateTime wall(date, time, QTimeZone::utc());
    const int before = zone.offsetFromUtc(wall.addDays(-1));
    const int after = zone.offsetFromUtc(wall.addDays(1));
    QDateTime found;
    for (const int offset : { before, after }) {
        const QDateTime candidate = wall.addSecs(-offset).toTimeZone(zone);
        if (candidate.date() == date && candidate.time() == time
            && (!found.isValid() || candidate < found))
            found = candidate;
    }
    if (found.isValid())
        return found;
    // In a gap: read with the offset from before it, which lands as far past the gap's start
    // as the time was.
    return wall.addSecs(-before).toTimeZone(zone);
}

QDate nextWeekday(QDate from, int weekday, bool withFrom)
{
    int days = (weekday - from.dayOfWeek() + 7) % 7;
    if (days == 0 && !withFrom)
        days = 7;
    return from.addDays(days);
}

QDate nextDayAndMonth(QDate today, int day, int month)
{
    // 29 February waits for the next leap year, at most eight years away.
    for (int year = today.year(); year <= today.year() + 8; ++year) {
        const QDate date(year, month, day);
        if (date.isValid() && date >= today)
            return date;
    }
    return QDate();
}

QDate nextDayOfMonth(QDate today, int day)
{
    const QDate first(today.year(), today.month(), 1);
    for (int months = 0; months <= 12; ++months) {
        const QDate month = first.addMonths(months);
        const QDate date(month.year(), month.month(), day);
        if (date.isValid() && date >= today)
            return date;
    }
    return QDate();
}

bool dayComesFirst(const QLocale &locale)
{
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    const qsizetype day = format.indexOf(QLatin1Char('d'));
    const qsizetype month = format.indexOf(QLatin1Char('M'));
    return day < 0 || month < 0 || day < month;
}

} // namespace QuickEntryCalendar
