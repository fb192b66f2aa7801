#pragma once

#include "RepeatRule.h"
#include "SeriesStart.h"
#include "ZoneClock.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QTime>

#include <optional>

// One occurrence of a series. `date` and `time` are the series' own wall time, as DTSTART and
// DUE are written (02:30 even on the night the clock skips it); `instant` is the moment it
// stands for. An occurrence of a whole-day series has no time, and its instant is the start
// of its day.
struct Occurrence
{
    QDate date;
    QTime time;
    QDateTime instant; // UTC

    bool isDay() const { return !time.isValid(); }
    bool operator==(const Occurrence &other) const
    {
        return date == other.date && time == other.time && instant == other.instant;
    }
};

// EXDATE or RDATE values: date-times as instants (values in the series' own zone or floating
// ones read with its ZoneClock, so that they meet its occurrences exactly), and days. A day
// that is excluded removes every occurrence on it; a day that is added occurs at the start's
// time.
struct RecurrenceDates
{
    QList<QDateTime> instants;
    QList<QDate> days;

    bool isEmpty() const { return instants.isEmpty() && days.isEmpty(); }
};

// Occurrences in time order, and whether they are all there are.
struct Expansion
{
    QList<Occurrence> occurrences;
    // False when a bound stopped the expansion first (the number handed out, the steps
    // through the rule, or the time it may take), so that more may follow.
    bool complete = true;
};

// Where a task that repeats goes when it is done or skipped.
struct Advance
{
    enum class Outcome {
        Moved,    // to `due`
        Finished, // the series has no further occurrence: the task is done for good
        Unknown,  // the rule does not run, or a bound stopped the search
    };
    Outcome outcome = Outcome::Unknown;
    Occurrence due;
    // The occurrences of the rule behind the new start, counted from the series' first, to be
    // kept with the task: COUNT is counted against it. A rule without COUNT counts none (0).
    int passed = 0;
};

// The occurrences of a series: a repeat rule, run by libical's recurrence iterator from the
// series' start in the zone it repeats in, with its exceptions and extra dates. The start is
// the first occurrence, as iCalendar counts DTSTART, even where the rule would not give it.
//
// The start is the task's due time and moves forward in place as occurrences are done. COUNT
// keeps the number the rule was given, and `passed` says how many occurrences lie behind the
// start: the start itself is occurrence passed + 1. An occurrence an exception removes still
// counts (as iCalendar counts it); an extra date does not. RepeatRule::textFor writes the
// rule for the moved start, COUNT then counting what is left, as other clients that move
// DTSTART read it.
//
// Every question is bounded: at most kMaxSteps occurrences read from the rule, kMaxListed
// handed out, kMaxMilliseconds spent between two steps, no search further than a horizon that
// depends on the frequency (20 years for a daily rule, 400 for a yearly one), and a rule whose
// single step kept libical busy is not asked again (see RuleCursor). A start far behind the
// question is jumped over, not stepped through, unless the rule has a COUNT.
class Recurrence
{
public:
    static constexpr int kMaxSteps = 50000;
    static constexpr int kMaxListed = 1000;
    static constexpr int kMaxMilliseconds = 50;

    enum class Step {
        Done, // a completion: counted from the due date or from `at`, as the rule says
        Skip, // "Skip this time": the next occurrence, always counted from the due date
    };

    // `localZone` counts floating times and days; invalid: the system's.
    Recurrence(const RepeatRule &rule, const SeriesStart &start,
               const QTimeZone &localZone = QTimeZone());

    void setPassed(int passed);
    void setExceptions(const RecurrenceDates &exdates);
    void setExtraDates(const RecurrenceDates &rdates);

    // A start in a zone that is known, and a rule that runs from it (or none: the start and
    // the extra dates alone). When false, no question has an answer.
    bool runs() const;
    const ZoneClock &clock() const { return m_clock; }
    // The start as an occurrence: the series' first, whether or not the rule gives it (as
    // iCalendar counts DTSTART).
    Occurrence start() const { return m_start; }
    // The first occurrence the rule itself gives from the start on: where a task's due time
    // goes when its rule changes ("the last Friday" for a task due on a Tuesday).
    std::optional<Occurrence> aligned() const;

    // The first `count` occurrences after `after` (from the start on, the start included,
    // when `after` is invalid).
    Expansion next(int count, const QDateTime &after = QDateTime()) const;
    std::optional<Occurrence> nextAfter(const QDateTime &after) const;
    // The occurrences from `from` (included) to `to` (excluded), at most `limit` of them; the
    // rule is not run past `to`.
    Expansion between(const QDateTime &from, const QDateTime &to, int limit = kMaxListed) const;

    // The task's next due time when its current occurrence (the start) is done or skipped at
    // `at`. Counted from the due date, that is the first occurrence after the start that is
    // not over at `at`: occurrences missed meanwhile are passed over, not piled up. Counted
    // from completion, the rule starts again on the day of `at`, at the start's time of day
    // (a month after January 31 is the end of February).
    Advance advance(const QDateTime &at, Step step = Step::Done) const;

private:
    struct Query;
    Query query(const QDateTime &from) const;
    QDateTime skipTarget(const Query &q, const QDateTime &from) const;
    Advance advanceFromDue(const QDateTime &at) const;
    Advance advanceFromCompletion(const QDateTime &at) const;
    bool isOver(const Occurrence &occurrence, const QDateTime &at) const;
    bool computeRuns() const;
    Occurrence occurrenceOf(const QDate &date, const QTime &time) const;

    RepeatRule m_rule;
    SeriesStart m_seriesStart;
    ZoneClock m_clock;
    Occurrence m_start;
    QDateTime m_until; // the last instant the rule's UNTIL allows; invalid: none
    bool m_runs = false;
    int m_passed = 0;
    QList<Occurrence> m_extra;
    QList<qint64> m_excludedInstants; // seconds since the epoch, sorted
    QList<qint64> m_excludedDays;     // Julian days, sorted
};
