#include "RuleCursor.h"

#include "RuleData.h"

#include <QAtomicInteger>
#include <QMutex>
#include <QSet>

#include <algorithm>

namespace {

// A floating wall time (or a date) `days` from the wall time of `instant`: libical compares
// its bounds field by field, and a day covers any offset of the zone.
icaltimetype wallBound(const ZoneClock &clock, const QDateTime &instant, int days, bool date)
{
    const ZoneClock::Wall wall = clock.wall(instant);
    const QDate day = std::clamp(wall.date.addDays(days), QDate(1, 1, 1), QDate(9999, 12, 31));
    return icalWall(day, date ? QTime() : wall.time);
}

// Rules (with their start) that kept libical busy too long once; at most kMaxStalled of them,
// as a hostile calendar could send any number.
class StalledRules
{
public:
    static constexpr int kMaxStalled = 4096;

    bool isEmpty() const { return m_empty.loadAcquire(); }
    bool contains(const QByteArray &key) const
    {
        const QMutexLocker lock(&m_mutex);
        return m_keys.contains(key);
    }
    void add(const QByteArray &key)
    {
        const QMutexLocker lock(&m_mutex);
        if (m_keys.size() >= kMaxStalled)
            m_keys.clear();
        m_keys.insert(key);
        m_empty.storeRelease(false);
    }

private:
    mutable QMutex m_mutex;
    QSet<QByteArray> m_keys;
    QAtomicInteger<bool> m_empty = true;
};

StalledRules &stalledRules()
{
    static StalledRules rules;
    return rules;
}

// Where the iterator jumps to, a day before the wall time of `skipTo`. A rule of days or
// longer is put in phase by libical; a rule of hours, minutes or seconds counts its intervals
// from the point it jumps to, so that point is a whole number of intervals past the start.
icaltimetype skipPoint(const icalrecurrencetype &rule, const RuleCursor::Setup &setup)
{
    const icaltimetype target = wallBound(*setup.clock, setup.skipTo, -1, setup.start.is_date);
    if (rule.freq >= ICAL_DAILY_RECURRENCE)
        return target;
    static const qint64 unit[] = { 1, 60, 3600 };
    const qint64 period = qint64(rule.interval) * unit[rule.freq];
    const qint64 start = qint64(icaltime_as_timet(setup.start));
    const qint64 steps = std::max<qint64>(0, (qint64(icaltime_as_timet(target)) - start) / period);
    return icaltime_from_timet_with_zone(time_t(start + steps * period), 0, nullptr);
}

// Counted from the 31st, the 30th or the 29th, a bare monthly or yearly rule would leave out
// the months too short for that day; a month after January 31 is the end of February instead:
// the earlier of that day and the month's last (BYMONTHDAY=31,-1 with BYSETPOS=1).
void clampToShortMonths(icalrecurrencetype &r, const icaltimetype &anchor)
{
    const bool monthly = r.freq == ICAL_MONTHLY_RECURRENCE;
    if ((!monthly && r.freq != ICAL_YEARLY_RECURRENCE) || hasDayParts(r) || anchor.day < 29)
        return;
    r.by_month_day[0] = short(anchor.day);
    r.by_month_day[1] = -1;
    r.by_set_pos[0] = 1;
    if (!monthly)
        r.by_month[0] = short(anchor.month);
}

bool contains(const QList<qint64> *sorted, qint64 value)
{
    return sorted && std::binary_search(sorted->cbegin(), sorted->cend(), value);
}

} // namespace

RuleCursor::RuleCursor(const Setup &setup)
    : m_setup(setup)
    , m_deadline(Recurrence::kMaxMilliseconds)
    , m_startPending(setup.first != nullptr)
    , m_rulePending(setup.rule != nullptr)
{
}

RuleCursor::~RuleCursor()
{
    if (m_iterator)
        icalrecur_iterator_free(m_iterator);
}

// The iterator is made when the rule's first occurrence is asked for: a question the start
// answers costs libical nothing.
void RuleCursor::makeIterator()
{
    m_iteratorMade = true;
    if (!stalledRules().isEmpty() && stalledRules().contains(stallKey())) {
        m_bounded = true;
        return;
    }
    icalrecurrencetype rule = *m_setup.rule;
    rule.count = m_setup.count;
    if (m_setup.clampToShortMonths)
        clampToShortMonths(rule, m_setup.start);
    // The rule's own UNTIL is checked on instants (below); libical gets the nearer of it and
    // the horizon as a floating bound, which also ends its search between two occurrences.
    QDateTime bound = m_setup.horizon;
    if (m_setup.until.isValid() && m_setup.until < bound)
        bound = m_setup.until;
    rule.until = wallBound(*m_setup.clock, bound, 1, m_setup.start.is_date);
    QElapsedTimer call;
    call.start();
    m_iterator = icalrecur_iterator_new(rule, m_setup.start);
    if (m_iterator && m_setup.skipTo.isValid())
        icalrecur_iterator_set_start(m_iterator, skipPoint(rule, m_setup));
    icalerror_clear_errno();
    checkStall(call);
}

void RuleCursor::checkStall(const QElapsedTimer &call)
{
    if (call.elapsed() < kStallMilliseconds)
        return;
    stalledRules().add(stallKey());
    m_bounded = true;
}

QByteArray RuleCursor::stallKey() const
{
    const icaltimetype &t = m_setup.start;
    return (m_setup.ruleText ? m_setup.ruleText->toUtf8() : QByteArray()) + ' '
        + QByteArray::number(((t.year * 100 + t.month) * 100 + t.day) * 100000LL + t.hour * 3600
                             + t.minute * 60 + t.second);
}

void RuleCursor::endRule()
{
    m_rulePending = false;
    if (m_iterator)
        icalrecur_iterator_free(m_iterator);
    m_iterator = nullptr;
}

// The rule's next occurrence into m_ruleNext, or none when the rule has ended.
void RuleCursor::pullRule()
{
    m_ruleNext.reset();
    if (m_setup.count > 0 && m_ruleCounted >= m_setup.count)
        return endRule();
    if (!m_iteratorMade)
        makeIterator();
    while (m_iterator && !m_bounded) {
        if (++m_steps > Recurrence::kMaxSteps || (m_steps % 64 == 0 && m_deadline.hasExpired())) {
            m_bounded = true;
            break;
        }
        QElapsedTimer call;
        call.start();
        const icaltimetype t = icalrecur_iterator_next(m_iterator);
        checkStall(call);
        if (m_bounded || icaltime_is_null_time(t))
            break;
        Occurrence occurrence;
        occurrence.date = QDate(t.year, t.month, t.day);
        if (t.is_date) {
            occurrence.instant = m_setup.clock->startOfDay(occurrence.date);
        } else {
            occurrence.time = QTime(t.hour, t.minute, std::min(t.second, 59));
            occurrence.instant = m_setup.clock->instant(occurrence.date, occurrence.time);
        }
        if (!occurrence.instant.isValid()
            || (m_setup.until.isValid() && occurrence.instant > m_setup.until)
            || occurrence.instant > m_setup.horizon)
            break;
        // The start again, or two wall times of a clock change that stand for one instant (or
        // come out of order).
        if (m_lastRuleInstant.isValid() && occurrence.instant <= m_lastRuleInstant)
            continue;
        m_lastRuleInstant = occurrence.instant;
        m_ruleNext = occurrence;
        m_rulePending = false;
        return;
    }
    endRule();
}

bool RuleCursor::next(Item *item)
{
    if (m_bounded)
        return false;
    if (m_startPending) {
        m_startPending = false;
        const Occurrence &first = *m_setup.first;
        if (first.instant <= m_setup.horizon) {
            // The start is the series' first occurrence, and counts as one.
            m_lastRuleInstant = first.instant;
            ++m_ruleCounted;
            while (m_extraIndex < extraSize()
                   && m_setup.extra->at(m_extraIndex).instant <= first.instant)
                ++m_extraIndex;
            return give(first, true, item);
        }
    }
    if (m_rulePending && !m_ruleNext)
        pullRule();
    const Occurrence *added = nullptr;
    if (m_extraIndex < extraSize() && m_setup.extra->at(m_extraIndex).instant <= m_setup.horizon)
        added = &m_setup.extra->at(m_extraIndex);
    if (m_bounded || (!m_ruleNext && !added))
        return false;
    if (m_ruleNext && (!added || m_ruleNext->instant <= added->instant)) {
        if (added && added->instant == m_ruleNext->instant)
            ++m_extraIndex;
        ++m_ruleCounted;
        const Occurrence occurrence = *m_ruleNext;
        m_ruleNext.reset();
        m_rulePending = m_iterator != nullptr;
        return give(occurrence, true, item);
    }
    ++m_extraIndex;
    return give(*added, false, item);
}

qsizetype RuleCursor::extraSize() const
{
    return m_setup.extra ? m_setup.extra->size() : 0;
}

bool RuleCursor::give(const Occurrence &occurrence, bool fromRule, Item *item) const
{
    item->occurrence = occurrence;
    item->fromRule = fromRule;
    item->excluded = contains(m_setup.excludedInstants, occurrence.instant.toSecsSinceEpoch())
        || contains(m_setup.excludedDays, occurrence.date.toJulianDay());
    return true;
}
