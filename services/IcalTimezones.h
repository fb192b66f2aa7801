#pragma once

#include "IcalComponent.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QTimeZone>

#include <functional>
#include <memory>

// The time zones a calendar describes with VTIMEZONE, by TZID, for reading its local times.
// A TZID the calendar does not describe (or describes with rules too wild to follow) is looked
// up among the system's zones: by name, as a Windows zone id, or by the last parts of a path.
class IcalTimezones
{
    Q_DECLARE_TR_FUNCTIONS(IcalTimezones)

public:
    // Where the rules of a TZID came from.
    enum class Source { Calendar, System, Unknown, Refused };

    IcalTimezones();
    ~IcalTimezones();
    IcalTimezones(const IcalTimezones &) = delete;
    IcalTimezones &operator=(const IcalTimezones &) = delete;

    // Takes a VTIMEZONE as written. False (and nothing kept) for one without a TZID, one that
    // cannot be read, or one whose rules change the offset more often than a zone does; such a
    // zone is refused, and refusal() says why.
    bool add(const QByteArray &vtimezone);
    QString refusal(const QString &tzid) const { return m_refused.value(tzid); }
    // The VTIMEZONE the calendar gave for a TZID, as written; empty for none.
    QByteArray text(const QString &tzid) const;

    // The instant of a wall-clock time in the zone `tzid`; invalid when neither the calendar
    // nor the system knows the zone. A time that the zone skips (a spring-forward night) moves
    // forward by the gap, and one it repeats is the first of the two, as RFC 5545 reads them.
    QDateTime toUtc(const QDate &date, const QTime &time, const QString &tzid,
                    Source *source = nullptr) const;
    // The same for the user's own time.
    static QDateTime localToUtc(const QDate &date, const QTime &time);

    // The zone of one VTIMEZONE text, read once per thread and text: writing many tasks of
    // one zone follows its rules once. An empty text gives no zone.
    static std::shared_ptr<const IcalTimezones> ofText(const QByteArray &vtimezone);

    // The system's zone that a TZID names, or an invalid one.
    static QTimeZone systemZone(const QString &tzid);
    // A VTIMEZONE for a TZID from libical's zone data, under that TZID; empty when the
    // zone is unknown.
    static QByteArray definition(const QString &tzid);

    // The instant whose wall-clock time in a zone is `date` `time`, with that zone's UTC offset
    // (in seconds) at any instant.
    static QDateTime wallClockToUtc(const QDate &date, const QTime &time,
                                    const std::function<int(qint64 utcSeconds)> &offsetAt);

private:
    struct Free
    {
        void operator()(icaltimezone *zone) const { icaltimezone_free(zone, 1); }
    };
    struct Zone
    {
        std::shared_ptr<icaltimezone> rules;
        QByteArray text;
    };
    // Why a VTIMEZONE cannot be followed; empty when it can.
    static QString checkRules(icalcomponent *vtimezone);

    QHash<QString, Zone> m_zones;
    QHash<QString, QString> m_refused;
    mutable QHash<QString, QTimeZone> m_system;
};
