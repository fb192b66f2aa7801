#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>
#include <QTimeZone>

// Day and time arithmetic of the parser, all in the user's zone.
namespace QuickEntryCalendar {

// The instant of a wall-clock time on a day. A time in a spring-forward gap moves forward by
// the gap (02:30 becomes 03:30); a time that happens twice on a fall-back day is the first.
QDateTime at(QDate date, QTime time, const QTimeZone &zone);

// The first such weekday (1 = Monday) from `from` on, `from` itself counting if `withFrom`.
QDate nextWeekday(QDate from, int weekday, bool withFrom);
// The first day/month from today on; null when the day never exists in the coming years.
QDate nextDayAndMonth(QDate today, int day, int month);
// The first day of that number from today on, in this month or a later one.
QDate nextDayOfMonth(QDate today, int day);

// Whether the locale writes the day before the month in numeric dates (14/1 against 1/14).
bool dayComesFirst(const QLocale &locale);

} // namespace QuickEntryCalendar
