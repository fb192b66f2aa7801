/*
 * Keeps the zones parsed from a calendar in a hash by TZID and turns wall-clock times into UTC,
 * with a definition from the calendar winning over a system zone of the same name.
 */
#include "IcalTimezones.h"

#include <QTimeZone>

IcalTimezones::IcalTimezones() = default;
IcalTimezones::~IcalTimezones() = default;

bool IcalTimezones::add(IcalComponent vtimezone)
{
    if (vtimezone.kind() != ICAL_VTIMEZONE_COMPONENT)
        return false;
    icalproperty *tzid = icalcomponent_get_first_property(vtimezone.get(), ICAL_TZID_PROPERTY);
    const QString name = tzid ? IcalComponent::toQString(icalproperty_get_tzid(tzid)) : QString();
    if (name.isEmpty())
        return false;
    std::shared_ptr<icaltimezone> zone(icaltimezone_new(), Free());
    // The zone takes the component only when this succeeds; on failure `vtimezone` still owns it
    // and frees it on return.
    if (!icaltimezone_set_component(zone.get(), vtimezone.get()))
        return false;
    vtimezone.release(); // the zone owns it now
    // A second definition with the same TZID replaces the first, which is then freed together with
    // its component.
    m_zones.insert(name, std::move(zone));
    return true;
}

QDateTime IcalTimezones::toUtc(const QDate &date, const QTime &time, const QString &tzid) const
{
    if (const auto found = m_zones.constFind(tzid); found != m_zones.constEnd()) {
        icaltimetype local = icaltime_null_time();
        local.year = date.year();
        local.month = date.month();
        local.day = date.day();
        local.hour = time.hour();
        local.minute = time.minute();
        local.second = time.second();
        local.zone = found->get();
        return QDateTime::fromSecsSinceEpoch(
            qint64(icaltime_as_timet_with_zone(local, found->get())), Qt::UTC);
    }
    const QTimeZone system(tzid.toUtf8());
    if (!system.isValid())
        return {};
    return QDateTime(date, time, system).toUTC();
}
