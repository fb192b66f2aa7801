#pragma once

#include <QDate>
#include <QString>

// The user's local day that an instant falls on, with its bounds as instants: the one rule by
// which the calendar and the chart put a task on a day. Rows read in due order meet the same
// day again and again, so contains() spares them the time-zone lookup.
struct LocalDay
{
    QDate date;
    QString key; // "yyyy-MM-dd"
    qint64 startMsecs = 0;
    qint64 endMsecs = 0;
    bool regular = false; // starts at 00:00 and lasts 24 hours: no zone change within

    bool contains(qint64 msecs) const
    {
        return date.isValid() && msecs >= startMsecs && msecs < endMsecs;
    }

    static LocalDay of(qint64 msecs);
    // "HH:mm" of an instant within the day.
    QString timeOf(qint64 msecs) const;
};
