/*
 * Turns wall-clock times in named zones into UTC instants, and supplies VTIMEZONE texts for zone
 * names. add() takes a calendar's own definitions once checkRules() has counted their changes;
 * toUtc() asks these first and the system's zones second. Both routes end in wallClockToUtc(),
 * which needs no more of a zone than a function giving its offset at an instant. ofText() and
 * definition() keep their results, the first per thread, the second for the whole process behind a
 * mutex.
 */
#include "IcalTimezones.h"

#include "IcalText.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

// A zone changes its offset twice a year at most; rules that would make libical expand many
// more changes (a minutely rule, thousands of observances) are refused before it tries.
constexpr int kMaxObservances = 1000;
// The total for one zone, over all its observances.
constexpr int kMaxChanges = 10000;
// A rule without an end recurs forever, so the count needs a last year: a yearly rule from 1970
// comes to 231 changes.
constexpr int kLastYearChecked = 2200;

QString tzidOf(const QByteArray &vtimezone)
{
    // Taken from the text rather than from libical, so that a zone libical cannot parse can still
    // be refused by name.
    const QList<IcalText::Component> parts = IcalText::components(vtimezone);
    const IcalText::Entry *tzid = parts.isEmpty() ? nullptr : parts.first().find("TZID");
    return tzid ? QString::fromUtf8(IcalText::valueOf(tzid->line()).trimmed()) : QString();
}

bool isObservance(icalcomponent *c)
{
    const icalcomponent_kind kind = icalcomponent_isa(c);
    return kind == ICAL_XSTANDARD_COMPONENT || kind == ICAL_XDAYLIGHT_COMPONENT;
}

// The changes one rule makes up to the last year checked, counted until `limit`.
int countChanges(const icalrecurrencetype &rule, const icaltimetype &start, int limit)
{
    // A rule that yields no iterator counts as one past the limit, which makes checkRules() refuse
    // the zone.
    icalrecur_iterator *it = icalrecur_iterator_new(rule, start);
    if (!it)
        return limit + 1;
    // The loop may reach limit + 1 and stops there, which is enough to show that the limit was
    // passed.
    int count = 0;
    for (icaltimetype next = icalrecur_iterator_next(it);
         !icaltime_is_null_time(next) && next.year <= kLastYearChecked && count <= limit;
         next = icalrecur_iterator_next(it))
        ++count;
    icalrecur_iterator_free(it);
    return count;
}

// A VTIMEZONE of a fixed offset, for a zone without changes that libical has no data for.
QByteArray fixedZone(const QString &tzid, int offsetSeconds)
{
    // A single STANDARD observance with equal offsets from and to keeps the same offset
    // throughout.
    IcalComponent zone(ICAL_VTIMEZONE_COMPONENT);
    icalcomponent_add_property(zone.get(), icalproperty_new_tzid(tzid.toUtf8().constData()));
    icalcomponent *standard = icalcomponent_new(ICAL_XSTANDARD_COMPONENT);
    icaltimetype start = icaltime_null_time();
    start.year = 1970;
    start.month = 1;
    start.day = 1;
    icalcomponent_add_property(standard, icalproperty_new_dtstart(start));
    icalcomponent_add_property(standard, icalproperty_new_tzoffsetfrom(offsetSeconds));
    icalcomponent_add_property(standard, icalproperty_new_tzoffsetto(offsetSeconds));
    // From here the zone owns the observance and frees it with itself.
    icalcomponent_add_component(zone.get(), standard);
    return zone.text();
}

} // namespace

IcalTimezones::IcalTimezones() = default;
IcalTimezones::~IcalTimezones() = default;

bool IcalTimezones::add(const QByteArray &vtimezone)
{
    const QString name = tzidOf(vtimezone);
    if (name.isEmpty())
        return false;
    IcalComponent parsed = IcalComponent::parse(vtimezone);
    // libical carries on past lines it cannot read and leaves error properties in their place, so
    // getting a component back is not proof enough.
    if (parsed.kind() != ICAL_VTIMEZONE_COMPONENT || icalcomponent_count_errors(parsed.get()) > 0) {
        m_refused.insert(name, tr("The time zone %1 cannot be read.").arg(name));
        return false;
    }
    // The reason still holds its %1; the zone's name goes in here.
    if (const QString why = checkRules(parsed.get()); !why.isEmpty()) {
        m_refused.insert(name, why.arg(name));
        return false;
    }
    std::shared_ptr<icaltimezone> zone(icaltimezone_new(), Free());
    // Until this succeeds the component belongs to parsed, which frees it on the early return.
    // After success both would free it, were it not released.
    if (!icaltimezone_set_component(zone.get(), parsed.get()))
        return false;
    parsed.release(); // the zone owns it now
    // A later definition of the same TZID replaces the earlier one and clears its refusal. A later
    // one that is refused leaves the earlier zone in use.
    m_zones.insert(name, { std::move(zone), vtimezone });
    m_refused.remove(name);
    return true;
}

QString IcalTimezones::checkRules(icalcomponent *vtimezone)
{
    int observances = 0;
    int changes = 0;
    for (icalcomponent *c = icalcomponent_get_first_component(vtimezone, ICAL_ANY_COMPONENT); c;
         c = icalcomponent_get_next_component(vtimezone, ICAL_ANY_COMPONENT)) {
        if (!isObservance(c))
            continue;
        if (++observances > kMaxObservances)
            return tr("The time zone %1 has more rules than any time zone.");
        icalproperty *start = icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY);
        if (!start)
            return tr("The time zone %1 cannot be read.");
        const icaltimetype from = icalproperty_get_dtstart(start);
        // The start is a change in itself, and each RDATE property adds one.
        changes += 1 + icalcomponent_count_properties(c, ICAL_RDATE_PROPERTY);
        // Each rule gets only what is left of the limit: after 9000 changes, counting stops at
        // 1001 more.
        for (icalproperty *rrule = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY); rrule;
             rrule = icalcomponent_get_next_property(c, ICAL_RRULE_PROPERTY))
            changes += countChanges(icalproperty_get_rrule(rrule), from, kMaxChanges - changes);
        if (changes > kMaxChanges)
            return tr("The time zone %1 changes its offset more often than any time zone does.");
    }
    return {};
}

QByteArray IcalTimezones::text(const QString &tzid) const
{
    return m_zones.value(tzid).text;
}

QDateTime IcalTimezones::toUtc(const QDate &date, const QTime &time, const QString &tzid,
                               Source *source) const
{
    Source found = Source::Unknown;
    QDateTime instant;
    // The calendar's own rules win over a system zone of the same name.
    if (const auto zone = m_zones.constFind(tzid); zone != m_zones.constEnd()) {
        icaltimezone *rules = zone->rules.get();
        found = Source::Calendar;
        instant = wallClockToUtc(date, time, [rules](qint64 utc) {
            icaltimetype at = icaltime_from_timet_with_zone(time_t(utc), 0,
                                                            icaltimezone_get_utc_timezone());
            int daylight = 0;
            return icaltimezone_get_utc_offset_of_utc_time(rules, &at, &daylight);
        });
    } else {
        // Invalid zones are kept too, so an unknown name is searched for once. This const method
        // writes to m_system without a lock, so two threads must not use one object at the same
        // time.
        auto cached = m_system.constFind(tzid);
        if (cached == m_system.constEnd())
            cached = m_system.insert(tzid, systemZone(tzid));
        const QTimeZone system = *cached;
        if (system.isValid()) {
            found = Source::System;
            instant = wallClockToUtc(date, time, [&system](qint64 utc) {
                return system.offsetFromUtc(QDateTime::fromSecsSinceEpoch(utc, Qt::UTC));
            });
        } else if (m_refused.contains(tzid)) {
            // Reached only when the system has no such zone either; a refused TZID that the system
            // knows is read by the system's rules and reported as System.
            found = Source::Refused;
        }
    }
    if (source)
        *source = found;
    return instant;
}

QDateTime IcalTimezones::localToUtc(const QDate &date, const QTime &time)
{
    const QTimeZone local = QTimeZone::systemTimeZone();
    return wallClockToUtc(date, time, [&local](qint64 utc) {
        return local.offsetFromUtc(QDateTime::fromSecsSinceEpoch(utc, Qt::UTC));
    });
}

QDateTime IcalTimezones::wallClockToUtc(const QDate &date, const QTime &time,
                                        const std::function<int(qint64)> &offsetAt)
{
    // The digits are taken as if they were UTC, just to have them in seconds. Milliseconds are
    // left out and added back at the end.
    const QDateTime digits(date, QTime(time.hour(), time.minute(), time.second()), Qt::UTC);
    const qint64 wall = digits.toSecsSinceEpoch();
    // The offsets a day either side of it; where they differ, a change lies between.
    const qint64 before = wall - offsetAt(wall - 86400);
    const qint64 after = wall - offsetAt(wall + 86400);
    // A candidate is right when its own offset leads back to the digits.
    const auto fits = [&](qint64 utc) { return utc + offsetAt(utc) == wall; };
    const bool beforeFits = fits(before);
    const bool afterFits = fits(after);
    // If clocks go from +1 to +2 at 02:00, 02:30 does not exist: before is 01:30 UTC, after is
    // 00:30 UTC, and neither fits. Taking before shows as 03:30.
    qint64 utc = before; // in a gap: read with the offset from before it
    // If clocks go back from +2 to +1 at 03:00, 02:30 comes twice, at 00:30 and at 01:30 UTC, and
    // the earlier is taken.
    if (beforeFits && afterFits)
        utc = std::min(before, after);
    else if (afterFits)
        utc = after;
    return QDateTime::fromSecsSinceEpoch(utc, Qt::UTC).addMSecs(time.msec());
}

std::shared_ptr<const IcalTimezones> IcalTimezones::ofText(const QByteArray &vtimezone)
{
    // A few zones serve a whole export; the cache never grows past a handful of them.
    constexpr qsizetype kKept = 16;
    // One cache per thread, because toUtc() fills m_system even through a const pointer.
    thread_local QHash<QByteArray, std::shared_ptr<const IcalTimezones>> read;
    if (const auto found = read.constFind(vtimezone); found != read.constEnd())
        return *found;
    // Zones that a caller still holds outlive the clearing through their shared_ptr.
    if (read.size() >= kKept)
        read.clear();
    auto zones = std::make_shared<IcalTimezones>();
    // A text that add() refuses is cached as well, as an object without zones, so its rules are
    // not counted again.
    if (!vtimezone.isEmpty())
        zones->add(vtimezone);
    read.insert(vtimezone, zones);
    return zones;
}

QTimeZone IcalTimezones::systemZone(const QString &tzid)
{
    const QByteArray id = tzid.trimmed().toUtf8();
    if (id.isEmpty())
        return {};
    if (QTimeZone::isTimeZoneIdAvailable(id))
        return QTimeZone(id);
    // As Outlook and Exchange write them.
    if (const QByteArray iana = QTimeZone::windowsIdToDefaultIanaId(id); !iana.isEmpty())
        return QTimeZone(iana);
    // A path such as "/mozilla.org/20050126_1/Europe/Berlin" ends in the zone's name.
    const QList<QByteArray> parts = id.split('/');
    // The longest ending is tried first and at least two parts are kept, so
    // America/Argentina/Buenos_Aires is found whole. "/a/b/Europe/Berlin" splits into five parts,
    // the first one empty, and matches at first = 3.
    for (qsizetype first = 1; first + 1 <= parts.size() - 1; ++first) {
        const QByteArray tail = parts.mid(first).join('/');
        if (tail.contains('/') && QTimeZone::isTimeZoneIdAvailable(tail))
            return QTimeZone(tail);
    }
    return {};
}

QByteArray IcalTimezones::definition(const QString &tzid)
{
    // libical loads its zone data once, for every thread; the made texts are kept alike.
    static QMutex mutex;
    static QHash<QString, QByteArray> made;
    // Held while the text is made as well, so two threads do not make the same one.
    QMutexLocker lock(&mutex);
    if (const auto found = made.constFind(tzid); found != made.constEnd())
        return *found;
    QByteArray text;
    const QTimeZone system = systemZone(tzid);
    icaltimezone *builtin = system.isValid()
        ? icaltimezone_get_builtin_timezone(system.id().constData())
        : nullptr;
    icalcomponent *component = builtin ? icaltimezone_get_component(builtin) : nullptr;
    if (component) {
        // The built-in component belongs to libical and is shared, so the new name goes on a copy.
        IcalComponent copy(icalcomponent_new_clone(component));
        icalproperty *name = icalcomponent_get_first_property(copy.get(), ICAL_TZID_PROPERTY);
        if (name)
            icalproperty_set_tzid(name, tzid.toUtf8().constData());
        else
            icalcomponent_add_property(copy.get(),
                                       icalproperty_new_tzid(tzid.toUtf8().constData()));
        text = copy.text();
    } else if (system.isValid() && !system.hasTransitions()) {
        // Without transitions the offset is the same at any time, so the present one serves.
        text = fixedZone(tzid, system.standardTimeOffset(QDateTime::currentDateTimeUtc()));
    }
    // Empty texts are kept too, such as that of a zone with transitions for which libical has no
    // component.
    made.insert(tzid, text);
    return text;
}
