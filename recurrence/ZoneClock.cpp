#include "ZoneClock.h"

#include <QHash>
#include <QMutex>

#include <algorithm>
#include <vector>

namespace {

constexpr qint64 kSecondsPerDay = 86400;
constexpr qint64 kEpochJulianDay = 2440588; // 1970-01-01

qint64 wallSeconds(const QDate &date, const QTime &time)
{
    return (date.toJulianDay() - kEpochJulianDay) * kSecondsPerDay
        + time.msecsSinceStartOfDay() / 1000;
}

} // namespace

// A zone's offsets from UTC: each clock change in the years it covers, the zone itself beyond.
struct ZoneTable
{
    QTimeZone zone;
    bool utc = false;
    qint64 from = 0;
    qint64 to = 0;
    int firstOffset = 0;
    std::vector<std::pair<qint64, int>> changes; // the instant, the offset from then on

    explicit ZoneTable(const QTimeZone &z)
        : zone(z)
        , utc(z.id() == "UTC")
    {
        if (utc)
            return;
        const QDateTime first(QDate(1900, 1, 1), QTime(0, 0), Qt::UTC);
        const QDateTime last(QDate(2200, 1, 1), QTime(0, 0), Qt::UTC);
        from = first.toSecsSinceEpoch();
        to = last.toSecsSinceEpoch();
        firstOffset = zone.offsetFromUtc(first);
        for (const QTimeZone::OffsetData &change : zone.transitions(first, last))
            changes.emplace_back(change.atUtc.toSecsSinceEpoch(), change.offsetFromUtc);
    }

    int offsetAt(qint64 utcSeconds) const
    {
        if (utc)
            return 0;
        if (utcSeconds < from || utcSeconds >= to)
            return zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(utcSeconds, Qt::UTC));
        const auto after = std::upper_bound(
            changes.cbegin(), changes.cend(), utcSeconds,
            [](qint64 t, const std::pair<qint64, int> &change) { return t < change.first; });
        return after == changes.cbegin() ? firstOffset : std::prev(after)->second;
    }
};

namespace {

// The tables made so far, by the name they were asked for. Only zones that exist are kept,
// and no more than a few hundred of them (the world has fewer), so that no input can make
// the cache grow without end.
class ZoneTables
{
public:
    static constexpr int kMaxZones = 1000;

    std::shared_ptr<const ZoneTable> find(const QString &name) const
    {
        const QMutexLocker lock(&m_mutex);
        return m_tables.value(name);
    }
    void keep(const QString &name, const std::shared_ptr<const ZoneTable> &table)
    {
        const QMutexLocker lock(&m_mutex);
        if (m_tables.size() >= kMaxZones)
            m_tables.clear();
        m_tables.insert(name, table);
    }

private:
    mutable QMutex m_mutex;
    QHash<QString, std::shared_ptr<const ZoneTable>> m_tables;
};

ZoneTables &zoneTables()
{
    static ZoneTables tables;
    return tables;
}

std::shared_ptr<const ZoneTable> tableOf(const QString &name, const QTimeZone &zone)
{
    if (auto table = zoneTables().find(name))
        return table;
    if (!zone.isValid())
        return nullptr;
    auto table = std::make_shared<const ZoneTable>(zone);
    zoneTables().keep(name, table);
    return table;
}

} // namespace

ZoneClock::ZoneClock(const QTimeZone &zone)
    : m_table(zone.isValid() ? tableOf(QString::fromLatin1(zone.id()), zone) : nullptr)
{
}

ZoneClock ZoneClock::named(const QString &zoneId)
{
    ZoneClock clock;
    if (auto table = zoneTables().find(zoneId)) {
        clock.m_table = std::move(table);
        return clock;
    }
    const QByteArray id = zoneId.toUtf8();
    QTimeZone zone(id);
    if (!zone.isValid()) {
        // Windows calendars name their zones their own way.
        const QByteArray iana = QTimeZone::windowsIdToDefaultIanaId(id);
        if (!iana.isEmpty())
            zone = QTimeZone(iana);
    }
    clock.m_table = tableOf(zoneId, zone);
    return clock;
}

bool ZoneClock::isValid() const
{
    return m_table != nullptr;
}

QTimeZone ZoneClock::zone() const
{
    return m_table ? m_table->zone : QTimeZone();
}

int ZoneClock::offsetAt(qint64 utcSeconds) const
{
    return m_table->offsetAt(utcSeconds);
}

QDateTime ZoneClock::instant(const QDate &date, const QTime &time) const
{
    if (!date.isValid() || !time.isValid() || !isValid())
        return {};
    const qint64 wall = wallSeconds(date, time);
    if (m_table->utc)
        return QDateTime::fromSecsSinceEpoch(wall, Qt::UTC);
    // The offsets a day either side of the wall time: one clock change lies between them at
    // most, as no zone changes its clock twice in two days.
    const int before = offsetAt(wall - kSecondsPerDay);
    const int after = offsetAt(wall + kSecondsPerDay);
    qint64 utc = wall - before;
    if (before != after) {
        const bool asBefore = offsetAt(wall - before) == before;
        const bool asAfter = offsetAt(wall - after) == after;
        if (asBefore && asAfter)
            utc = std::min(wall - before, wall - after);
        else if (asAfter)
            utc = wall - after;
        // Only as before, or in the gap: read with the offset before the change.
    }
    return QDateTime::fromSecsSinceEpoch(utc, Qt::UTC);
}

ZoneClock::Wall ZoneClock::wall(const QDateTime &instant) const
{
    if (!instant.isValid() || !isValid())
        return {};
    const qint64 utc = instant.toSecsSinceEpoch();
    const qint64 wall = utc + offsetAt(utc);
    const qint64 day = wall >= 0 ? wall / kSecondsPerDay
                                 : (wall - kSecondsPerDay + 1) / kSecondsPerDay;
    const int seconds = int(wall - day * kSecondsPerDay);
    return { QDate::fromJulianDay(day + kEpochJulianDay),
             QTime(seconds / 3600, seconds / 60 % 60, seconds % 60) };
}
