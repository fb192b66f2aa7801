#pragma once

#include "Recurrence.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QElapsedTimer>

#include <libical/ical.h>

// The occurrences of a series in time order: its start, then the rule's, read one by one
// from libical's iterator, merged with the extra dates; each marked when an exception removes
// it. It stops at the end of the rule, at the horizon, or at a bound.
class RuleCursor
{
public:
    struct Setup
    {
        // The series' start, its first occurrence whether or not the rule gives it (as
        // iCalendar counts DTSTART); none when the rule starts again from a point of its own.
        const Occurrence *first = nullptr;
        const icalrecurrencetype *rule = nullptr; // none: the extra dates alone
        int count = 0; // occurrences in all, the first included (0: no COUNT)
        // A bare monthly or yearly rule from the 29th, 30th or 31st falls on the month's last
        // day where the month is shorter (a month after January 31 is February 28).
        bool clampToShortMonths = false;
        icaltimetype start{};              // floating, or a date
        const QString *ruleText = nullptr; // with the start, names a rule that stalls libical
        QDateTime until;   // the rule's own UNTIL as the last instant it allows; invalid: none
        QDateTime horizon; // nothing after this instant is looked for
        // Where the iterator may jump to, skipping what lies before (a rule without COUNT);
        // invalid: no jump.
        QDateTime skipTo;
        const ZoneClock *clock = nullptr;
        const QList<Occurrence> *extra = nullptr; // in time order
        const QList<qint64> *excludedInstants = nullptr;
        const QList<qint64> *excludedDays = nullptr;
    };
    struct Item
    {
        Occurrence occurrence;
        bool fromRule = false;
        bool excluded = false;
    };

    explicit RuleCursor(const Setup &setup);
    ~RuleCursor();
    RuleCursor(const RuleCursor &) = delete;
    RuleCursor &operator=(const RuleCursor &) = delete;

    bool next(Item *item);
    // A bound (steps or time) stopped it, not the end of the series or the horizon.
    bool bounded() const { return m_bounded; }

    // A single call into libical longer than this marks its rule and start as stalling:
    // libical may search for up to a second for a rule that never occurs, and pays that once.
    static constexpr int kStallMilliseconds = 20;

private:
    void makeIterator();
    void pullRule();
    void endRule();
    void checkStall(const QElapsedTimer &call);
    QByteArray stallKey() const;
    qsizetype extraSize() const;
    bool give(const Occurrence &occurrence, bool fromRule, Item *item) const;

    Setup m_setup;
    QDeadlineTimer m_deadline;
    bool m_startPending = false;
    bool m_rulePending = false; // the rule may have more, not read yet
    bool m_iteratorMade = false;
    icalrecur_iterator *m_iterator = nullptr;
    std::optional<Occurrence> m_ruleNext;
    QDateTime m_lastRuleInstant;
    int m_ruleCounted = 0; // against the COUNT
    qsizetype m_extraIndex = 0;
    int m_steps = 0;
    bool m_bounded = false;
};
