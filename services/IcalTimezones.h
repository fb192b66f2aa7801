#pragma once

#include "IcalComponent.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <memory>

// The time zones a calendar describes with VTIMEZONE, by TZID, for reading its local times.
// A TZID the calendar does not describe is looked up among the system's zones by name.
class IcalTimezones
{
public:
    IcalTimezones();
    ~IcalTimezones();
    IcalTimezones(const IcalTimezones &) = delete;
    IcalTimezones &operator=(const IcalTimezones &) = delete;

    // Takes a VTIMEZONE; false (and nothing kept) for one without a TZID.
    bool add(IcalComponent vtimezone);
    // The instant of a wall-clock time in the zone `tzid`; invalid when neither the calendar
    // nor the system knows the zone.
    QDateTime toUtc(const QDate &date, const QTime &time, const QString &tzid) const;

private:
    struct Free
    {
        void operator()(icaltimezone *zone) const { icaltimezone_free(zone, 1); }
    };
    QHash<QString, std::shared_ptr<icaltimezone>> m_zones;
};
