/*
 * Turns an instant into the user's local day and its clock time. of() does the time-zone work once
 * and keeps the bounds, so timeOf() can use plain arithmetic on a regular day.
 */
#include "LocalDay.h"

#include "StoredTime.h"

#include <QDateTime>

namespace {

constexpr qint64 kMsecsPerDay = 86400000;

QString hourMinute(qint64 msecsOfDay)
{
    // 34,500,000 ms is 575 minutes, which gives the digits 0, 9, 3 and 5: "09:35".
    const int minutes = int(msecsOfDay / 60000);
    const QChar text[] = { QChar(u'0' + minutes / 600), QChar(u'0' + minutes / 60 % 10),
                           QChar(u':'), QChar(u'0' + minutes % 60 / 10),
                           QChar(u'0' + minutes % 10) };
    return QString(text, 5);
}

} // namespace

LocalDay LocalDay::of(qint64 msecs)
{
    LocalDay day;
    day.date = QDateTime::fromMSecsSinceEpoch(msecs).date();
    const QDateTime start = day.date.startOfDay();
    day.key = day.date.toString(StoredTime::dayFormat());
    day.startMsecs = start.toMSecsSinceEpoch();
    day.endMsecs = day.date.addDays(1).startOfDay().toMSecsSinceEpoch();
    // A day on which the clocks go forward one hour lasts 82,800,000 ms, so it is not regular.
    day.regular = start.time() == QTime(0, 0) && day.endMsecs - day.startMsecs == kMsecsPerDay;
    return day;
}

QString LocalDay::timeOf(qint64 msecs) const
{
    return regular ? hourMinute(msecs - startMsecs)
                   : QDateTime::fromMSecsSinceEpoch(msecs).toString(QStringLiteral("HH:mm"));
}
