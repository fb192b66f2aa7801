/*
 * Answers questions about a repeating task: which occurrences lie ahead or in a range, and where
 * its due time goes once it is done or skipped. Each question builds a Query, which settles the
 * rule, the COUNT still left, the horizon and a point to jump to, and hands it to a RuleCursor.
 * The loops then step through the cursor's items in time order and drop the excluded ones and
 * those outside the question. The constructor fixes the start, which the extra dates, the
 * remaining count and the search all build on. A search that a bound cuts short is told apart from
 * a series that has ended.
 */
#include "Recurrence.h"

#include "RuleCursor.h"
#include "RuleData.h"

#include <algorithm>

namespace {

constexpr qint64 kDay = 86400;
constexpr qint64 kYear = 366 * kDay;

// How far past the point asked about an occurrence is looked for. Plenty for any task, and
// short enough that a rule that never occurs again (or one whose filters libical must test
// step by step) costs milliseconds, not minutes.
qint64 horizonSeconds(const icalrecurrencetype &r)
{
    // Indexed by libical's frequency, from secondly (0) to yearly (6). Months and years take their
    // longest length here, so that the horizon errs on the long side.
    static const qint64 unit[] = { 1, 60, 3600, kDay, 7 * kDay, 31 * kDay, kYear };
    static const qint64 least[] = { kDay,       7 * kDay,    kYear,      20 * kYear,
                                    50 * kYear, 100 * kYear, 400 * kYear };
    const int f = std::clamp(int(r.freq), 0, 6);
    // Room for eight intervals, but at least the table's figure and at most 1000 years: a daily
    // rule gets 20 years, one for every 100 years gets 800, and one for every 999 years is cut to
    // 1000.
    return std::min(std::max(least[f], 8 * r.interval * unit[f]), 1000 * kYear);
}

// An invalid moment counts as none, so the other one is returned; two invalid ones give an invalid
// result.
QDateTime later(const QDateTime &a, const QDateTime &b)
{
    return !a.isValid() || (b.isValid() && b > a) ? b : a;
}

} // namespace

struct Recurrence::Query
{
    bool withStart = true;
    const icalrecurrencetype *rule = nullptr;
    // Occurrences the rule may still give; 0 sets no limit. A COUNT that is used up is shown by a
    // null rule instead.
    int count = 0;
    bool clampToShortMonths = false;
    icaltimetype start{};
    QDateTime horizon;
    QDateTime skipTo;

    // The setup points into the series and does not copy its lists, so the series must stay alive
    // and unchanged while a cursor runs on it.
    RuleCursor::Setup setup(const Recurrence &series) const
    {
        RuleCursor::Setup s;
        s.first = withStart ? &series.m_start : nullptr;
        s.rule = rule;
        s.count = count;
        s.clampToShortMonths = clampToShortMonths;
        s.start = start;
        s.ruleText = &series.m_rule.text();
        s.until = series.m_until;
        s.horizon = horizon;
        s.skipTo = skipTo;
        s.clock = &series.m_clock;
        s.extra = &series.m_extra;
        s.excludedInstants = &series.m_excludedInstants;
        s.excludedDays = &series.m_excludedDays;
        return s;
    }
};

Recurrence::Recurrence(const RepeatRule &rule, const SeriesStart &start, const QTimeZone &localZone)
    : m_rule(rule)
    , m_seriesStart(start)
    , m_clock(start.clock(localZone))
{
    if (!start.isValid())
        return;
    m_start = occurrenceOf(start.date, start.isDate() ? QTime() : start.time);
    // computeRuns reads m_start, so this has to follow the line that sets it.
    m_runs = computeRuns();
    m_until = m_rule.untilInstant(start, m_clock);
}

void Recurrence::setPassed(int passed)
{
    // query() subtracts this number from COUNT; a negative one would hand out more occurrences
    // than the rule has.
    m_passed = std::max(0, passed);
}

void Recurrence::setExceptions(const RecurrenceDates &exdates)
{
    m_excludedInstants.clear();
    m_excludedDays.clear();
    for (const QDateTime &instant : exdates.instants) {
        if (instant.isValid())
            m_excludedInstants.append(instant.toSecsSinceEpoch());
    }
    for (const QDate &day : exdates.days) {
        if (day.isValid())
            m_excludedDays.append(day.toJulianDay());
    }
    std::sort(m_excludedInstants.begin(), m_excludedInstants.end());
    std::sort(m_excludedDays.begin(), m_excludedDays.end());
}

// Replaces the earlier extra dates. Days get the start's time of day, while instants keep their
// own, except in a whole-day series, where they shrink to the day they fall on in the series'
// zone.
void Recurrence::setExtraDates(const RecurrenceDates &rdates)
{
    m_extra.clear();
    if (!m_start.instant.isValid())
        return;
    const QTime time = m_seriesStart.isDate() ? QTime() : m_seriesStart.time;
    for (const QDate &day : rdates.days)
        m_extra.append(occurrenceOf(day, time));
    for (const QDateTime &instant : rdates.instants) {
        const ZoneClock::Wall wall = m_clock.wall(instant);
        if (m_seriesStart.isDate())
            m_extra.append(occurrenceOf(wall.date, QTime()));
        else if (wall.date.isValid())
            m_extra.append({ wall.date, wall.time, instant.toUTC() });
    }
    // Extra dates before the start are behind the task already.
    const auto gone = [this](const Occurrence &o) {
        return !o.instant.isValid() || o.instant < m_start.instant;
    };
    m_extra.erase(std::remove_if(m_extra.begin(), m_extra.end(), gone), m_extra.end());
    std::sort(m_extra.begin(), m_extra.end(),
              [](const Occurrence &a, const Occurrence &b) { return a.instant < b.instant; });
    const auto same = [](const Occurrence &a, const Occurrence &b) {
        return a.instant == b.instant;
    };
    // std::unique drops only neighbours, so the list must be sorted first. Two instants on one day
    // of a whole-day series have become the same occurrence by now and leave one.
    m_extra.erase(std::unique(m_extra.begin(), m_extra.end(), same), m_extra.end());
}

bool Recurrence::runs() const
{
    return m_runs;
}

bool Recurrence::computeRuns() const
{
    if (!m_start.instant.isValid() || !m_rule.isReadable())
        return false;
    const RuleData *data = m_rule.data();
    if (!data)
        return true; // no rule: the extra dates alone
    // A whole-day series has no hours to repeat in.
    return data->runs && !(m_seriesStart.isDate() && data->recur.freq < ICAL_DAILY_RECURRENCE);
}

Occurrence Recurrence::occurrenceOf(const QDate &date, const QTime &time) const
{
    Occurrence o{ date, time, QDateTime() };
    o.instant = time.isValid() ? m_clock.instant(date, time) : m_clock.startOfDay(date);
    return o;
}

// A timed occurrence is over at its instant, a whole-day one when the next day starts: due on May
// 5, it still stands at 18:00 that day and is over at 00:00 on May 6.
bool Recurrence::isOver(const Occurrence &occurrence, const QDateTime &at) const
{
    if (!occurrence.isDay())
        return occurrence.instant <= at;
    return m_clock.startOfDay(occurrence.date.addDays(1)) <= at;
}

Recurrence::Query Recurrence::query(const QDateTime &from) const
{
    Query q;
    q.start = icalWall(m_start.date, m_start.time);
    const RuleData *data = m_rule.data();
    qint64 span = 20 * kYear;
    if (data) {
        span = horizonSeconds(data->recur);
        const int count = data->recur.count;
        // The start is occurrence m_passed + 1, so COUNT=10 with 3 passed leaves 7, the start
        // included. With 10 passed the rule stays null, and only the start and the extra dates
        // remain.
        if (count == 0 || count > m_passed) {
            q.rule = &data->recur;
            q.count = count == 0 ? 0 : count - m_passed;
        }
    }
    // No further than libical's years go.
    constexpr qint64 kLast = 253370678400; // 9998-12-31
    // Measured from the later of the start and the question, so that a question far from an old
    // start still has the whole span ahead of it.
    const qint64 base = later(m_start.instant, from).toSecsSinceEpoch();
    q.horizon = QDateTime::fromSecsSinceEpoch(std::min(base + span, kLast), Qt::UTC);
    return q;
}

// Where the iterator may jump to for a question about `from` on: only a rule without a
// (remaining) COUNT, which libical cannot jump in, and only when the start lies more than a
// few intervals behind (a jump costs about as much as a few steps).
QDateTime Recurrence::skipTarget(const Query &q, const QDateTime &from) const
{
    if (!q.rule || q.count != 0 || !from.isValid())
        return {};
    static const qint64 unit[] = { 1, 60, 3600, kDay, 7 * kDay, 28 * kDay, 365 * kDay };
    const qint64 period = q.rule->interval * unit[std::clamp(int(q.rule->freq), 0, 6)];
    const qint64 behind = m_start.instant.secsTo(from);
    // A daily rule is jumped once the start lies more than 4 days back, an hourly one only after 2
    // days, though four of its periods are just 4 hours.
    return behind > 2 * kDay && behind > 4 * period ? from : QDateTime();
}

Expansion Recurrence::next(int count, const QDateTime &after) const
{
    Expansion result;
    count = std::clamp(count, 0, kMaxListed);
    if (!runs()) {
        result.complete = false;
        return result;
    }
    if (count == 0)
        return result;
    Query q = query(after);
    q.skipTo = skipTarget(q, after);
    RuleCursor cursor(q.setup(*this));
    RuleCursor::Item item;
    // The size is tested before the cursor moves, so no step is spent once the list is full.
    while (result.occurrences.size() < count && cursor.next(&item)) {
        if (!item.excluded && (!after.isValid() || item.occurrence.instant > after))
            result.occurrences.append(item.occurrence);
    }
    result.complete = result.occurrences.size() == count || !cursor.bounded();
    return result;
}

std::optional<Occurrence> Recurrence::aligned() const
{
    if (!runs())
        return std::nullopt;
    Query q = query(QDateTime());
    // Keeps the start from being returned merely because it is the start, when the rule does not
    // give that date.
    q.withStart = false;
    RuleCursor cursor(q.setup(*this));
    RuleCursor::Item item;
    while (cursor.next(&item)) {
        if (!item.excluded)
            return item.occurrence;
    }
    return std::nullopt;
}

std::optional<Occurrence> Recurrence::nextAfter(const QDateTime &after) const
{
    // next() includes the start when `after` is invalid. Passing the start's instant instead
    // leaves it out, as the comparison there is strict.
    const Expansion found = next(1, after.isValid() ? after : m_start.instant);
    if (found.occurrences.isEmpty())
        return std::nullopt;
    return found.occurrences.first();
}

Expansion Recurrence::between(const QDateTime &from, const QDateTime &to, int limit) const
{
    Expansion result;
    limit = std::clamp(limit, 0, kMaxListed);
    if (!runs() || !from.isValid() || !to.isValid()) {
        result.complete = runs();
        return result;
    }
    if (to <= from)
        return result;
    Query q = query(from);
    q.horizon = std::min(q.horizon, to);
    q.skipTo = skipTarget(q, from);
    RuleCursor cursor(q.setup(*this));
    RuleCursor::Item item;
    while (cursor.next(&item)) {
        const QDateTime &instant = item.occurrence.instant;
        if (instant >= to)
            return result;
        if (item.excluded || instant < from)
            continue;
        // Tested before appending, so one more occurrence inside the range proves that the list is
        // cut short. With a limit of 2, two occurrences leave `complete` true and a third makes it
        // false.
        if (result.occurrences.size() == limit) {
            result.complete = false;
            return result;
        }
        result.occurrences.append(item.occurrence);
    }
    // The cursor ran out before `to`. If the rule's own horizon came first, the rest of the range
    // was not searched: a daily rule asked about the next 30 years is searched for 20.
    result.complete = !cursor.bounded() && q.horizon == to;
    return result;
}

Advance Recurrence::advance(const QDateTime &at, Step step) const
{
    if (!runs() || !at.isValid())
        return {};
    // advanceFromCompletion dereferences the rule's data, which repeats() guarantees. A series of
    // extra dates alone moves on from its due date.
    if (step == Step::Done && m_rule.basis() == RepeatRule::Basis::Completion && m_rule.repeats())
        return advanceFromCompletion(at);
    return advanceFromDue(at);
}

Advance Recurrence::advanceFromDue(const QDateTime &at) const
{
    Advance result;
    Query q = query(at);
    // Without a COUNT nothing needs the occurrences passed over counted.
    q.skipTo = skipTarget(q, at);
    RuleCursor cursor(q.setup(*this));
    RuleCursor::Item item;
    int ruleBehind = 0;
    while (cursor.next(&item)) {
        const Occurrence &o = item.occurrence;
        // The start is passed over even when it is not over yet: a weekly task due on Friday and
        // done on Wednesday moves to the Friday after.
        if (!item.excluded && o.instant > m_start.instant && !isOver(o, at)) {
            result.outcome = Advance::Outcome::Moved;
            result.due = o;
            // Excluded items count too, as they still use up COUNT. With 3 passed and three rule
            // items stepped over this gives 6, and query() then leaves 4 of COUNT=10.
            result.passed = m_rule.count() > 0 ? m_passed + ruleBehind : 0;
            return result;
        }
        if (item.fromRule)
            ++ruleBehind;
    }
    result.outcome = cursor.bounded() ? Advance::Outcome::Unknown : Advance::Outcome::Finished;
    return result;
}

Advance Recurrence::advanceFromCompletion(const QDateTime &at) const
{
    Advance result;
    const RuleData *data = m_rule.data();
    const icalrecurrencetype &rule = data->recur;
    // The completion at hand is number m_passed + 1: with COUNT=3 and 2 passed, 3 >= 3 ends the
    // series.
    if (rule.count > 0 && m_passed + 1 >= rule.count) {
        result.outcome = Advance::Outcome::Finished;
        return result;
    }
    // The series begins again on the day it was done, at its own time of day; a rule of hours
    // or minutes, at the moment it was done.
    const ZoneClock::Wall done = m_clock.wall(at);
    QTime time = m_start.time;
    if (rule.freq < ICAL_DAILY_RECURRENCE)
        time = QTime(done.time.hour(), done.time.minute());
    const Occurrence anchor = occurrenceOf(done.date, time);

    Query q = query(at);
    q.withStart = false;
    // Replaces what query() worked out from the due date: the rule now runs from the anchor, and
    // its COUNT is handled by the test above.
    q.rule = &rule;
    q.count = 0; // counted here, with `passed`
    q.clampToShortMonths = true;
    q.start = icalWall(anchor.date, anchor.time);
    RuleCursor cursor(q.setup(*this));
    RuleCursor::Item item;
    while (cursor.next(&item)) {
        const Occurrence &o = item.occurrence;
        // The anchor itself is no new due time. A daily task at 09:00 goes to 09:00 the next day,
        // whether it was done at 08:00 or at 17:00.
        if (!item.excluded && o.instant > anchor.instant && !isOver(o, at)) {
            result.outcome = Advance::Outcome::Moved;
            result.due = o;
            result.passed = rule.count > 0 ? m_passed + 1 : 0;
            return result;
        }
    }
    result.outcome = cursor.bounded() ? Advance::Outcome::Unknown : Advance::Outcome::Finished;
    return result;
}
