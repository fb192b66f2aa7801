/*
 * Holds a repeat rule both as its text and as libical's parsed form, and translates between these
 * and the form's RepeatPattern. fromText keeps the given text and parses it; fromPattern fills the
 * parsed form and writes the text from it. Either way the rule is checked for whether it can be
 * run at reasonable cost. pattern() goes back the other way and gives nothing when the form could
 * not show the rule exactly, so that an edit does not quietly change it. textFor adapts COUNT and
 * UNTIL to a start that has moved or changed its type.
 */
#include "RepeatRule.h"

#include "RuleData.h"
#include "ZoneClock.h"

#include <QStringList>

#include <algorithm>
#include <array>

namespace {

using Pattern = RepeatPattern;

// libical counts Sunday as 1 and Monday as 2, Qt Monday as 1 and Sunday as 7. Subtracting one fits
// Monday to Saturday but would turn Sunday into 0.
Qt::DayOfWeek qtDay(icalrecurrencetype_weekday day)
{
    return day == ICAL_SUNDAY_WEEKDAY ? Qt::Sunday : Qt::DayOfWeek(int(day) - 1);
}

// Null when libical cannot read the text.
std::shared_ptr<RuleData> parsed(const QByteArray &text)
{
    auto data = std::make_shared<RuleData>();
    data->recur = icalrecurrencetype_from_string(text.constData());
    // libical keeps its last error in a global state. Clearing it stops an unreadable rule from
    // looking like the failure of a later call.
    icalerror_clear_errno();
    if (data->recur.freq == ICAL_NO_RECURRENCE)
        return nullptr;
    return data;
}

// libical's encoding of a BYDAY value ("2TU", "-1FR", "MO"), read from libical itself:
// position -1 to 5 (0 for every such weekday of the period) by Qt's weekday.
short encodedDay(int position, Qt::DayOfWeek day)
{
    // Filled once, on first use. Row position + 1 and column weekday - 1 hold the code, so "2TU"
    // is at [3][1]. Positions outside -1 to 5 would index past the table.
    static const auto table = [] {
        static const char *const codes[] = { "MO", "TU", "WE", "TH", "FR", "SA", "SU" };
        std::array<std::array<short, 7>, 7> values{};
        for (int p = -1; p <= 5; ++p) {
            for (int d = 0; d < 7; ++d) {
                const QByteArray rule = "FREQ=MONTHLY;BYDAY="
                    + (p == 0 ? QByteArray() : QByteArray::number(p)) + codes[d];
                values[size_t(p + 1)][size_t(d)] = parsed(rule)->recur.by_day[0];
            }
        }
        return values;
    }();
    return table[size_t(position + 1)][size_t(int(day) - 1)];
}

// Whether some month of BYMONTH has some day of BYMONTHDAY; libical searches centuries
// before it gives up on a rule like "FREQ=MONTHLY;BYMONTH=4;BYMONTHDAY=31".
bool monthsHaveTheDays(const icalrecurrencetype &r)
{
    if (!byCount(r.by_month) || !byCount(r.by_month_day))
        return true;
    // February has 29, since a leap year is enough for a rule to occur.
    static const int longest[] = { 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    for (int m = 0; m < byCount(r.by_month); ++m) {
        const int month = icalrecurrencetype_month_month(r.by_month[m]);
        if (month < 1 || month > 12)
            continue;
        for (int d = 0; d < byCount(r.by_month_day); ++d) {
            // Days counted from the end need a month just as long, hence abs. April with day 31
            // fails as 31 > 30; adding May makes the rule possible.
            if (std::abs(int(r.by_month_day[d])) <= longest[month - 1])
                return true;
        }
    }
    return false;
}

// Rules that can never occur, which libical searches for up to a second before it gives up:
// BYSETPOS with nothing to pick from (iCalendar requires another BY part), the sixth Monday
// of a month, a day that none of the months has.
bool canOccur(const icalrecurrencetype &r)
{
    if (byCount(r.by_set_pos) && !byCount(r.by_day) && !byCount(r.by_month_day)
        && !byCount(r.by_year_day) && !byCount(r.by_week_no) && !byCount(r.by_month)
        && !byCount(r.by_hour) && !byCount(r.by_minute) && !byCount(r.by_second))
        return false;
    if (r.freq == ICAL_MONTHLY_RECURRENCE && byCount(r.by_day)) {
        const auto inMonth = [](short day) {
            return std::abs(icalrecurrencetype_day_position(day)) <= 5;
        };
        // One weekday that a month can have is enough: "1MO,6MO" still occurs, "6MO" alone does
        // not. A weekday without a position has position 0 and passes.
        if (std::none_of(r.by_day, r.by_day + byCount(r.by_day), inMonth))
            return false;
    }
    return monthsHaveTheDays(r);
}

// Decides whether the iterator may be started on a rule at all. A rule refused here is still kept
// and written back as text; it just gives no occurrences.
bool runs(const icalrecurrencetype &r)
{
    if (r.rscale || !canOccur(r))
        return false;
    switch (r.freq) {
    case ICAL_SECONDLY_RECURRENCE:
        // One step a second: a filter by the hour already costs a day of steps.
        return !hasDayParts(r) && !byCount(r.by_hour);
    case ICAL_MINUTELY_RECURRENCE:
    // A filter by day would make the iterator step through all the hours or minutes of the days
    // left out.
    case ICAL_HOURLY_RECURRENCE: return !hasDayParts(r);
    default: return true;
    }
}

// The UNTIL of a form's end date: the end of that day, in the value type of DTSTART (a date,
// a floating time, or UTC for a zoned or UTC start, as iCalendar requires).
icaltimetype untilOf(const QDate &endDate, const SeriesStart &start)
{
    const QTime lastSecond(23, 59, 59);
    switch (start.form) {
    case SeriesStart::Form::Date: return icalWall(endDate, QTime());
    case SeriesStart::Form::Floating: return icalWall(endDate, lastSecond, false);
    case SeriesStart::Form::Utc: return icalWall(endDate, lastSecond, true);
    case SeriesStart::Form::Zoned: break;
    }
    // The end of the day is taken in the start's own zone and then turned into UTC: for June 30 in
    // a zone two hours ahead, UNTIL becomes 21:59:59 UTC on June 30.
    const QDateTime instant = start.clock(QTimeZone::utc()).instant(endDate, lastSecond);
    // Without an instant from the clock, the same wall time is taken as UTC, so that the rule
    // keeps an end.
    const QDateTime utc = instant.isValid() ? instant : QDateTime(endDate, lastSecond, Qt::UTC);
    return icalWall(utc.date(), utc.time(), true);
}

QString formatted(icalrecurrencetype *r)
{
    char *text = icalrecurrencetype_as_string_r(r);
    const QString result = QString::fromUtf8(text);
    // The _r call hands its buffer over to the caller. QString has copied the text by now, so it
    // can be freed.
    icalmemory_free_buffer(text);
    return result;
}

// The last day an UNTIL lets an occurrence fall on, as the form shows it.
QDate endDateOf(const icaltimetype &until, const SeriesStart &start, const QTimeZone &localZone)
{
    const QDate date(until.year, until.month, until.day);
    if (until.is_date)
        return date;
    // iCalendar allows second 60 for a leap second, which QTime takes as invalid.
    const QTime time(until.hour, until.minute, std::min(until.second, 59));
    const ZoneClock clock = start.clock(localZone);
    ZoneClock::Wall wall{ date, time };
    // A UTC end may fall on another day in the series' zone, and the form shows the day there.
    if (icaltime_is_utc(until))
        wall = clock.wall(QDateTime(date, time, Qt::UTC));
    // An end earlier in the day than the start's time lets nothing fall on that day: UNTIL at
    // 08:00 on May 10 for a task at 09:00 shows May 9.
    if (!start.isDate() && wall.time < start.time)
        return wall.date.addDays(-1);
    return wall.date;
}

bool readEnds(const icalrecurrencetype &r, const SeriesStart &start, const QTimeZone &localZone,
              Pattern *pattern)
{
    const bool until = !icaltime_is_null_time(r.until);
    // A pattern has a single kind of end, so a rule with both cannot be shown.
    if (r.count > 0 && until)
        return false;
    if (r.count > 0) {
        if (r.count > Pattern::kMaxCount)
            return false;
        pattern->ends = Pattern::Ends::AfterCount;
        pattern->count = r.count;
    } else if (until) {
        pattern->ends = Pattern::Ends::OnDate;
        pattern->endDate = endDateOf(r.until, start, localZone);
    }
    return true;
}

// BYDAY values without positions, as weekdays from Monday on.
std::optional<QList<Qt::DayOfWeek>> plainWeekdays(const icalrecurrencetype &r)
{
    QList<Qt::DayOfWeek> days;
    for (int i = 0; i < byCount(r.by_day); ++i) {
        if (icalrecurrencetype_day_position(r.by_day[i]) != 0)
            return std::nullopt;
        const Qt::DayOfWeek day = qtDay(icalrecurrencetype_day_day_of_week(r.by_day[i]));
        if (!days.contains(day))
            days.append(day);
    }
    // Sorted, and without repeats from the loop above, as isValid and the comparison with the work
    // week need it. An empty list means no BYDAY; nullopt means that one has a position.
    std::sort(days.begin(), days.end());
    return days;
}

bool readMonthly(const icalrecurrencetype &r, const QDate &start, Pattern *pattern)
{
    const int monthDays = byCount(r.by_month_day);
    const int days = byCount(r.by_day);
    const int positions = byCount(r.by_set_pos);
    // The form offers one day of the month or one weekday. BYSETPOS is understood only as the
    // position of that single weekday.
    if (byCount(r.by_month) || monthDays + days > 1 || (positions && days != 1) || positions > 1)
        return false;
    if (monthDays == 1) {
        const int day = r.by_month_day[0];
        if (day == -1) {
            pattern->monthlyBy = Pattern::MonthlyBy::LastDay;
            return true;
        }
        pattern->monthDay = day;
        // Other days counted from the end, such as -2, have no place in the form; only -1 does, as
        // the last day.
        return day >= 1;
    }
    if (days == 1) {
        // "2TU", or "TU" with BYSETPOS=2 as Outlook writes it.
        int position = icalrecurrencetype_day_position(r.by_day[0]);
        // A position given in both ways becomes 0 and is refused below: "TU" with BYSETPOS=2 is
        // the second Tuesday, "2TU" with BYSETPOS=1 is not shown. A plain "TU" is refused too, as
        // it means every Tuesday.
        if (positions)
            position = position == 0 ? r.by_set_pos[0] : 0;
        if (position == 0 || position < -1 || position > 5)
            return false;
        pattern->monthlyBy = Pattern::MonthlyBy::Weekday;
        pattern->weekdayPosition = position;
        pattern->weekday = qtDay(icalrecurrencetype_day_day_of_week(r.by_day[0]));
        return true;
    }
    pattern->monthDay = start.day();
    return true;
}

bool readYearly(const icalrecurrencetype &r, const QDate &start)
{
    if (byCount(r.by_day) || byCount(r.by_set_pos) || byCount(r.by_month) > 1
        || byCount(r.by_month_day) > 1)
        return false;
    // A rule for May beside a start in June cannot be shown, because the form takes the yearly
    // date from the start.
    if (byCount(r.by_month) && r.by_month[0] != start.month())
        return false;
    return !byCount(r.by_month_day) || r.by_month_day[0] == start.day();
}

// The day parts of a rule counted from its due date, as the form shows them.
bool readDays(const icalrecurrencetype &r, const QDate &start, Pattern *pattern)
{
    if (byCount(r.by_second) || byCount(r.by_minute) || byCount(r.by_hour) || byCount(r.by_year_day)
        || byCount(r.by_week_no))
        return false;
    switch (r.freq) {
    case ICAL_DAILY_RECURRENCE: {
        if (byCount(r.by_month_day) || byCount(r.by_month) || byCount(r.by_set_pos))
            return false;
        if (!byCount(r.by_day))
            return true;
        // Daily on the work days is every weekday, the form's own choice.
        const auto days = plainWeekdays(r);
        const Pattern weekdays = Pattern::forPreset(Pattern::Preset::EveryWeekday, start);
        if (r.interval != 1 || !days || *days != weekdays.weekdays)
            return false;
        // Replaces the daily frequency that pattern() has set, since the form holds every weekday
        // as a weekly rule.
        pattern->frequency = Pattern::Frequency::Weekly;
        pattern->weekdays = *days;
        return true;
    }
    case ICAL_WEEKLY_RECURRENCE: {
        if (byCount(r.by_month_day) || byCount(r.by_month) || byCount(r.by_set_pos))
            return false;
        const auto days = plainWeekdays(r);
        if (!days)
            return false;
        pattern->weekdays = days->isEmpty() ? QList{ Qt::DayOfWeek(start.dayOfWeek()) } : *days;
        // The week start decides which days of alternate weeks belong together.
        return r.week_start == ICAL_MONDAY_WEEKDAY || r.interval == 1 || days->size() < 2;
    }
    case ICAL_MONTHLY_RECURRENCE: return readMonthly(r, start, pattern);
    case ICAL_YEARLY_RECURRENCE: return readYearly(r, start);
    default: return false;
    }
}

// The text with its `name` part set to `value`, every other byte as it was.
QString withPart(const QString &text, QLatin1String name, const QString &value)
{
    QStringList parts = text.split(QLatin1Char(';'));
    for (QString &part : parts) {
        const qsizetype equals = part.indexOf(QLatin1Char('='));
        if (part.left(equals).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            part = part.left(equals + 1) + value;
    }
    return parts.join(QLatin1Char(';'));
}

// Whether UNTIL has the value type iCalendar asks of it beside DTSTART.
bool untilFits(const icaltimetype &until, const SeriesStart &start)
{
    switch (start.form) {
    case SeriesStart::Form::Date: return until.is_date;
    case SeriesStart::Form::Floating: return !until.is_date && !icaltime_is_utc(until);
    case SeriesStart::Form::Zoned:
    case SeriesStart::Form::Utc: break;
    }
    return !until.is_date && icaltime_is_utc(until);
}

// The UNTIL value of the last instant an occurrence may fall on, in the start's value type.
QString untilText(const QDateTime &last, const SeriesStart &start, const ZoneClock &clock)
{
    // Dates and floating times are written as the series' wall clock reads them; for the other
    // forms the instant goes out in UTC.
    const ZoneClock::Wall wall = clock.wall(last);
    switch (start.form) {
    case SeriesStart::Form::Date: return wall.date.toString(QStringLiteral("yyyyMMdd"));
    case SeriesStart::Form::Floating:
        return wall.date.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('T')
            + wall.time.toString(QStringLiteral("HHmmss"));
    case SeriesStart::Form::Zoned:
    case SeriesStart::Form::Utc: break;
    }
    return last.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

} // namespace

RepeatRule::RepeatRule() = default;

RepeatRule RepeatRule::fromText(const QString &text, Basis basis)
{
    RepeatRule rule;
    rule.m_basis = basis;
    rule.m_text = text.trimmed();
    if (rule.m_text.startsWith(QLatin1String("RRULE:"), Qt::CaseInsensitive))
        rule.m_text = rule.m_text.mid(6).trimmed();
    // Text that is empty, too long or unreadable leaves m_data null, while m_text keeps what was
    // given, so the rule can be written back unchanged.
    if (rule.m_text.isEmpty() || rule.m_text.size() > kMaxTextLength)
        return rule;
    if (auto data = parsed(rule.m_text.toUtf8())) {
        // The leading :: picks the function above; inside this class the bare name would find the
        // member runs().
        data->runs = ::runs(data->recur);
        rule.m_data = std::move(data);
    }
    return rule;
}

RepeatRule RepeatRule::fromPattern(const RepeatPattern &pattern, const SeriesStart &start,
                                   Basis basis)
{
    if (!pattern.isValid() || !start.isValid())
        return RepeatRule();
    auto data = std::make_shared<RuleData>();
    icalrecurrencetype &r = data->recur;
    // In the order of RepeatPattern::Frequency, whose value is the index; a change to one needs
    // the same change to the other.
    static const icalrecurrencetype_frequency frequencies[] = { ICAL_DAILY_RECURRENCE,
                                                                ICAL_WEEKLY_RECURRENCE,
                                                                ICAL_MONTHLY_RECURRENCE,
                                                                ICAL_YEARLY_RECURRENCE };
    r.freq = frequencies[int(pattern.frequency)];
    r.interval = short(pattern.interval);
    // Days are written only for a rule counted from its due date. Counted from completion, the day
    // follows from when the task was done, and pattern() refuses such a rule if it has any BY
    // parts.
    if (basis == Basis::DueDate && pattern.frequency == Pattern::Frequency::Weekly) {
        for (qsizetype i = 0; i < pattern.weekdays.size(); ++i)
            r.by_day[i] = encodedDay(0, pattern.weekdays[i]);
        // libical reads a BY list up to this marker, so it must follow the last value.
        r.by_day[pattern.weekdays.size()] = ICAL_RECURRENCE_ARRAY_MAX;
    } else if (basis == Basis::DueDate && pattern.frequency == Pattern::Frequency::Monthly) {
        switch (pattern.monthlyBy) {
        case Pattern::MonthlyBy::DayOfMonth: r.by_month_day[0] = short(pattern.monthDay); break;
        case Pattern::MonthlyBy::LastDay: r.by_month_day[0] = -1; break;
        case Pattern::MonthlyBy::Weekday:
            r.by_day[0] = encodedDay(pattern.weekdayPosition, pattern.weekday);
            r.by_day[1] = ICAL_RECURRENCE_ARRAY_MAX;
            break;
        }
        r.by_month_day[1] = ICAL_RECURRENCE_ARRAY_MAX;
    }
    if (pattern.ends == Pattern::Ends::AfterCount)
        r.count = pattern.count;
    else if (pattern.ends == Pattern::Ends::OnDate)
        r.until = untilOf(pattern.endDate, start);
    // Judged once all the parts are filled in, since the check reads them.
    data->runs = ::runs(r);

    RepeatRule rule;
    rule.m_basis = basis;
    rule.m_text = formatted(&r);
    rule.m_data = std::move(data);
    return rule;
}

RepeatRule RepeatRule::withPattern(const RepeatPattern &pattern, const SeriesStart &start,
                                   Basis basis) const
{
    // An unchanged choice returns the rule itself, so its text stays as it was, down to the order
    // and spelling of its parts. A rule the form cannot show has no pattern, equals none, and is
    // replaced.
    if (basis == m_basis && this->pattern(start) == pattern)
        return *this;
    return fromPattern(pattern, start, basis);
}

// True for a rule that was read, even if it cannot run: "FREQ=MONTHLY;BYDAY=6MO" repeats by this
// test, but runs() is false.
bool RepeatRule::repeats() const
{
    return m_data != nullptr;
}

bool RepeatRule::runs() const
{
    return m_data && m_data->runs;
}

int RepeatRule::count() const
{
    return m_data ? m_data->recur.count : 0;
}

bool RepeatRule::hasUntil() const
{
    return m_data && !icaltime_is_null_time(m_data->recur.until);
}

QDateTime RepeatRule::untilInstant(const SeriesStart &start, const ZoneClock &clock) const
{
    if (!hasUntil())
        return {};
    const icaltimetype &u = m_data->recur.until;
    const QDate date(u.year, u.month, u.day);
    if (u.is_date) {
        // A day as the end of a timed series lets that whole day in.
        return start.isDate() ? clock.startOfDay(date)
                              : clock.startOfDay(date.addDays(1)).addSecs(-1);
    }
    const QTime time(u.hour, u.minute, std::min(u.second, 59));
    return icaltime_is_utc(u) ? QDateTime(date, time, Qt::UTC) : clock.instant(date, time);
}

QString RepeatRule::textFor(const SeriesStart &start, int passed, const QTimeZone &localZone) const
{
    QString text = m_text;
    // COUNT=10 with 3 passed is written as 7. The result stays at 1 or more, since a COUNT of 0 is
    // no valid rule.
    if (passed > 0 && count() > 0)
        text = withPart(text, QLatin1String("COUNT"),
                        QString::number(std::max(1, count() - passed)));
    // An UNTIL of the right type is left as written. One that no longer fits, such as a date after
    // the task was given a time, is turned into its last instant and written in the new type.
    if (hasUntil() && start.isValid() && !untilFits(m_data->recur.until, start)) {
        const ZoneClock clock = start.clock(localZone);
        const QDateTime last = untilInstant(start, clock);
        if (last.isValid())
            text = withPart(text, QLatin1String("UNTIL"), untilText(last, start, clock));
    }
    return text;
}

std::optional<RepeatPattern> RepeatRule::pattern(const SeriesStart &start,
                                                 const QTimeZone &localZone) const
{
    if (!m_data || !start.isValid())
        return std::nullopt;
    const icalrecurrencetype &r = m_data->recur;
    Pattern pattern = Pattern::forPreset(Pattern::Preset::Daily, start.date);
    switch (r.freq) {
    case ICAL_DAILY_RECURRENCE: break;
    case ICAL_WEEKLY_RECURRENCE: pattern.frequency = Pattern::Frequency::Weekly; break;
    case ICAL_MONTHLY_RECURRENCE: pattern.frequency = Pattern::Frequency::Monthly; break;
    case ICAL_YEARLY_RECURRENCE: pattern.frequency = Pattern::Frequency::Yearly; break;
    default: return std::nullopt;
    }
    pattern.interval = r.interval;
    // The start's own day stands in where the rule names none. For a rule counted from completion
    // these values remain, as readDays is not called.
    pattern.weekdays = { Qt::DayOfWeek(start.date.dayOfWeek()) };
    pattern.monthDay = start.date.day();
    if (r.rscale || r.interval > Pattern::kMaxInterval || !readEnds(r, start, localZone, &pattern))
        return std::nullopt;
    if (m_basis == Basis::Completion) {
        if (hasAnyParts(r))
            return std::nullopt;
    } else if (!readDays(r, start.date, &pattern)) {
        return std::nullopt;
    }
    // Catches values that the readers above passed on unchecked, such as an interval below 1.
    if (!pattern.isValid())
        return std::nullopt;
    return pattern;
}

// Compares the text and not its meaning: the same rule with its parts in another order counts as
// different.
bool RepeatRule::operator==(const RepeatRule &other) const
{
    return m_text == other.m_text && m_basis == other.m_basis;
}
