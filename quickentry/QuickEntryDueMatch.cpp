/*
 * Turns the words at one chunk of a scanned line into a Match with a date, a time or an instant,
 * or into nothing. matchDay and matchTime first step over an optional lead word and tell the
 * readers below whether there was one, because a bare day number counts only after a lead. Those
 * readers return a Match or a number of chunks, 0 meaning no fit. Longer forms are tried before
 * the shorter ones they begin with. Days are counted from context.today and instants from
 * context.now; the context itself is only read here.
 */
#include "QuickEntryCalendar.h"
#include "QuickEntryMatch.h"

#include <QRegularExpression>

// The phrases of a due day or time: "tomorrow", "next Monday", "14 Jan", "3/4", "15:00",
// "3:30 pm", "15 Uhr", "abends", "in 2 hours".
namespace QuickEntry {
namespace {

// A group that took no part in the match is empty and reads as 0, so the missing minutes of "3pm"
// need no case of their own.
int captured(const QRegularExpressionMatch &match, int group)
{
    return match.captured(group).toInt();
}

// The empty check has to come first, because front() needs at least one character.
bool startsWithDigit(const Chunk &chunk)
{
    return !chunk.word.isEmpty() && chunk.word.front().isDigit();
}

// Values other than Morning and Noon fall to the evening, so a new time of day needs its own case
// here.
QTime timeOfDay(const Context &context, int dayTime)
{
    switch (dayTime) {
    case Morning: return context.options.morning;
    case Noon: return context.options.noon;
    default: return context.options.evening;
    }
}

// A phrase continues after chunk i across nothing but a comma: "Tuesday, 14 Jan", "Di., 14.1.",
// "Jan 14, 2027".
bool joinsAcrossComma(const Scan &scan, int i)
{
    if (scan.joins(i))
        return true;
    const Chunk &c = scan.at(i);
    // What stands between the core and the end of the chunk must be exactly a comma, or a dot and
    // a comma as after a short weekday. Any other punctuation ends the phrase.
    const QStringView after = QStringView(scan.text()).mid(c.coreEnd, c.end - c.coreEnd);
    return scan.usable(i + 1) && (after == QLatin1String(",") || after == QLatin1String(".,"));
}

// The day of a month at chunk i: "14", "14.", "14th"; 0 when none. `end` is where it ends,
// `ordinal` whether it was written as one (not a plain number).
int dayNumberAt(const Scan &scan, int i, int *end, bool *ordinal = nullptr)
{
    static const QRegularExpression numbered(QStringLiteral("^(\\d{1,2})(?:st|nd|rd|th)?$"));
    static const QRegularExpression dotted(QStringLiteral("^(\\d{1,2})\\.$"));
    if (!scan.usable(i) || !startsWithDigit(scan.at(i)))
        return 0;
    const Chunk &c = scan.at(i);
    int day = 0;
    bool written = false;
    // The dotted form is matched on the raw text, which still has the dot, and its end is set
    // behind the dot so that both leave the name together.
    if (const auto d = dotted.match(c.raw); d.hasMatch()) {
        day = captured(d, 1);
        *end = c.rawEnd;
        written = true;
    } else if (const auto m = numbered.match(c.word); m.hasMatch()) {
        day = captured(m, 1);
        *end = c.coreEnd;
        // "14th" matches four characters of which two are digits, so it is an ordinal; in "14"
        // both lengths are 2.
        written = m.capturedLength(0) > m.capturedLength(1);
    }
    if (ordinal)
        *ordinal = written;
    // For a number like 32 the result is 0 although `end` and `ordinal` may already be set, so
    // callers must look at the day before they use either.
    return day >= 1 && day <= 31 ? day : 0;
}

// Four digits outside 1970 to 2200 are not taken as a year and stay in the name: "14 Jan 2500"
// ends at "Jan". As with the day, 0 means none.
int yearAt(const Scan &scan, int i)
{
    static const QRegularExpression year(QStringLiteral("^\\d{4}$"));
    if (!scan.usable(i) || !year.match(scan.at(i).word).hasMatch())
        return 0;
    const int value = scan.at(i).word.toInt();
    return value >= 1970 && value <= 2200 ? value : 0;
}

// 27 becomes 2027 and 99 becomes 2099. The result is never 0, which dateOf would take for a year
// that was not given.
int fullYear(int year)
{
    return year < 100 ? 2000 + year : year;
}

// The date of day/month, in the given year or else the first from today on.
QDate dateOf(const Context &context, int day, int month, int year)
{
    // A given year is taken as it stands, even in the past. The date may then not exist, as with
    // 29/2/2027, and comes out invalid for dueOn to refuse.
    if (year > 0)
        return QDate(year, month, day);
    return QuickEntryCalendar::nextDayAndMonth(context.today, day, month);
}

// Every day match is made here, so a date that does not exist turns into no match in one place.
// Without an `end` the phrase stops at the core of its last chunk.
std::optional<Match> dueOn(int first, int last, QDate date, int end = -1)
{
    if (!date.isValid())
        return std::nullopt;
    Match m;
    m.first = first;
    m.last = last;
    m.end = end;
    m.date = date;
    return m;
}

// 14/1, 1/14, 3/4/2027: the locale's order where both readings are dates.
std::optional<Match> slashDate(const Context &context, int i, const QRegularExpressionMatch &m)
{
    const int a = captured(m, 1);
    const int b = captured(m, 2);
    const int year = m.capturedLength(3) ? fullYear(captured(m, 3)) : 0;
    // A leap year, so that 29/2 reads as a day of the year.
    const bool dayMonth = QDate(2000, b, a).isValid();
    // In 14/1 only the first reading is a date, as there is no month 14, so it is 14 January
    // whatever the locale prefers.
    const bool monthDay = QDate(2000, a, b).isValid();
    if (!dayMonth && !monthDay)
        return std::nullopt;
    // With the day first, 3/4 is 3 April; otherwise it is 4 March. The locale decides only while
    // both readings exist.
    const bool dayFirst = dayMonth && (context.dayFirst || !monthDay);
    auto match = dueOn(i, i, dayFirst ? dateOf(context, a, b, year) : dateOf(context, b, a, year));
    // Both numbers are at most 12 here, so the other reading exists in any year. 5/5 is the same
    // day either way and is not ambiguous.
    if (match && dayMonth && monthDay && a != b) {
        match->ambiguous = true;
        match->otherDate = dayFirst ? dateOf(context, b, a, year) : dateOf(context, a, b, year);
    }
    return match;
}

// 2027-01-14, 14.1., 14.01.2027, 14/1.
std::optional<Match> numericDate(const Context &context, int i)
{
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    // The dot after the month is required. "14.1" is therefore no date, and "15.30 Uhr" is left
    // for clockAt.
    static const QRegularExpression dotted(
        QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(?:(\\d{4}|\\d{2})\\.?)?$"));
    static const QRegularExpression slashed(
        QStringLiteral("^(\\d{1,2})/(\\d{1,2})(?:/(\\d{4}|\\d{2}))?$"));
    if (!context.scan.usable(i) || !startsWithDigit(context.scan.at(i)))
        return std::nullopt;
    const Chunk &c = context.scan.at(i);
    if (const auto m = iso.match(c.word); m.hasMatch())
        return dueOn(i, i, QDate(captured(m, 1), captured(m, 2), captured(m, 3)));
    if (const auto m = dotted.match(c.raw); m.hasMatch()) {
        const int year = m.capturedLength(3) ? fullYear(captured(m, 3)) : 0;
        // The match was made on the raw text, so the phrase ends at rawEnd and the last dot goes
        // with it.
        return dueOn(i, i, dateOf(context, captured(m, 1), captured(m, 2), year), c.rawEnd);
    }
    if (const auto m = slashed.match(c.word); m.hasMatch())
        return slashDate(context, i, m);
    return std::nullopt;
}

// 14 Jan, 14. Januar 2027, 14th of January, Jan 14, January 14th, 2027.
std::optional<Match> monthDate(const Context &context, int i)
{
    const Scan &scan = context.scan;
    int month = 0;
    int end = -1;
    // Month first: "Jan 14". A month with no day number joined to it gives no date, so the word
    // can still be part of a name.
    if (const int n = scan.phrase(i, Word::Month, &month)) {
        const int d = i + n;
        const int day = scan.joins(d - 1) ? dayNumberAt(scan, d, &end) : 0;
        if (!day)
            return std::nullopt;
        // A year moves the end of the phrase to its own chunk, so the `end` found for the day
        // number is not passed on.
        if (joinsAcrossComma(scan, d) && yearAt(scan, d + 1))
            return dueOn(i, d + 1, QDate(yearAt(scan, d + 1), month, day));
        return dueOn(i, d, dateOf(context, day, month, 0), end);
    }
    const int day = dayNumberAt(scan, i, &end);
    if (!day || !scan.joins(i))
        return std::nullopt;
    int j = i + 1;
    // In "14th of January" the month is looked for behind the "of"; in "14 January" j stays on the
    // chunk after the number.
    if (const int of = scan.phrase(j, Word::Of); of && scan.joins(j))
        j += of;
    const int n = scan.phrase(j, Word::Month, &month);
    if (!n)
        return std::nullopt;
    const int last = j + n - 1;
    if (scan.joins(last) && yearAt(scan, last + 1))
        return dueOn(i, last + 1, QDate(yearAt(scan, last + 1), month, day));
    // `end` is left out because it belongs to the day number, and here the phrase ends at the
    // month. Passing the end of "14." would cut the range short before "Januar".
    return dueOn(i, last, dateOf(context, day, month, 0));
}

std::optional<Match> dateAt(const Context &context, int i)
{
    if (auto m = numericDate(context, i))
        return m;
    return monthDate(context, i);
}

// "Tue 14 Jan", "Dienstag, 14.1.": the weekday only decorates the date.
std::optional<Match> weekdayAndDate(const Context &context, int i)
{
    const Scan &scan = context.scan;
    int n = scan.phrase(i, Word::Weekday);
    // Short weekday names are accepted only here, where a date has to follow; namedDay does not
    // look for them.
    if (!n)
        n = scan.phrase(i, Word::WeekdayShort);
    if (!n || !joinsAcrossComma(scan, i + n - 1))
        return std::nullopt;
    auto m = dateAt(context, i + n);
    // The date keeps its value and only the start moves back, so that the weekday leaves the name
    // with it.
    if (m)
        m->first = i;
    return m;
}

// A day of the month alone only ends a phrase ("on the 14th", "am 14."), so that "on the 5th
// floor" keeps its number.
bool endsThePhrase(const Context &context, int last)
{
    const Scan &scan = context.scan;
    // This also guards the access to the next chunk below, which may only be read once it is known
    // to be usable.
    if (!scan.usable(last + 1) || scan.at(last).closed)
        return true;
    const QChar next = scan.at(last + 1).word.isEmpty() ? QChar() : scan.at(last + 1).word.front();
    // These characters begin a level, a customer or a tag, so "on the 14th #billing" still ends at
    // the day.
    if (next == QLatin1Char('!') || next == QLatin1Char('@') || next == QLatin1Char('#'))
        return true;
    // A time may follow the day as well: in "on the 14th 3pm" matchTime fits at the next chunk,
    // and the number is accepted as a day.
    return scan.phrase(last + 1, Word::TimeLead) || matchTime(context, last + 1);
}

std::optional<Match> dayOfMonth(const Context &context, int i, bool led)
{
    const Scan &scan = context.scan;
    int j = i;
    if (const int the = scan.phrase(i, Word::The); the && scan.joins(i)) {
        j = i + the;
        // "the 14th of January" is a full date and needs neither a lead nor the end of a phrase.
        // It is tried first, or the day alone would be judged without its month.
        if (auto m = monthDate(context, j)) {
            m->first = i;
            return m;
        }
    }
    int end = -1;
    bool ordinal = false;
    const int day = dayNumberAt(scan, j, &end, &ordinal);
    // A lone number has to pass all of these: "on 14" lacks the ordinal, "the 14th" lacks the
    // lead, and "on the 5th floor" goes on after the number.
    if (!led || !day || !ordinal || !endsThePhrase(context, j))
        return std::nullopt;
    return dueOn(i, j, QuickEntryCalendar::nextDayOfMonth(context.today, day), end);
}

std::optional<Match> namedDay(const Context &context, int i)
{
    const Scan &scan = context.scan;
    int n = 0;
    int value = 0;
    if ((n = scan.phrase(i, Word::Today)))
        return dueOn(i, i + n - 1, context.today);
    if ((n = scan.phrase(i, Word::Tomorrow)))
        return dueOn(i, i + n - 1, context.today.addDays(1));
    if ((n = scan.phrase(i, Word::DayAfterTomorrow)))
        return dueOn(i, i + n - 1, context.today.addDays(2));
    // The value says which time of day is meant. Today is a valid date, so dueOn gives a match and
    // it can be used unchecked.
    if ((n = scan.phrase(i, Word::TodayAt, &value))) {
        auto m = dueOn(i, i + n - 1, context.today);
        m->time = timeOfDay(context, value);
        m->softTime = true;
        return m;
    }
    if ((n = scan.phrase(i, Word::WeekdayAt, &value))) {
        // The value packs two things: the tens are the weekday and the units the time of day, so
        // 52 is Friday with time of day 2. Today does not count, even when it is that weekday.
        auto m = dueOn(i, i + n - 1,
                       QuickEntryCalendar::nextWeekday(context.today, value / 10, false));
        m->time = timeOfDay(context, value % 10);
        m->softTime = true;
        return m;
    }
    // "next Monday" is the first Monday after today, as a Monday alone is; "this Monday" may
    // be today.
    n = scan.phrase(i, Word::Next);
    // "This" is looked for only when there was no "next". Its result also decides whether today
    // may be the answer.
    const bool thisWeek = !n && (n = scan.phrase(i, Word::This)) > 0;
    const int j = n && scan.joins(i + n - 1) ? i + n : i;
    // A "next" or "this" that does not join the following word gives no day, rather than leaving j
    // on the word itself.
    if (n && j == i)
        return std::nullopt;
    // On a Wednesday, "Wednesday" and "next Wednesday" are both seven days ahead, while "this
    // Wednesday" is today.
    if (const int w = scan.phrase(j, Word::Weekday, &value))
        return dueOn(i, j + w - 1, QuickEntryCalendar::nextWeekday(context.today, value, thisWeek));
    return std::nullopt;
}

// The order matters: if namedDay came before weekdayAndDate, "Tuesday, 14 Jan" would become the
// coming Tuesday and the date would be left over. The day of the month comes last because it has
// the strictest conditions.
std::optional<Match> dayAfterLead(const Context &context, int i, bool led)
{
    if (auto m = weekdayAndDate(context, i))
        return m;
    if (auto m = namedDay(context, i))
        return m;
    if (auto m = dateAt(context, i))
        return m;
    return dayOfMonth(context, i, led);
}

// A clock time at chunk i: 15:00, 3pm, 3:30 pm, 9h, 15h30, 15 Uhr, 15.30 Uhr.
std::optional<Match> clockAt(const Context &context, int i)
{
    static const QRegularExpression colon(QStringLiteral("^(\\d{1,2}):(\\d{2})h?$"));
    static const QRegularExpression meridiem(
        QStringLiteral("^(\\d{1,2})(?::(\\d{2}))?(am|pm|a\\.m|p\\.m)$"));
    static const QRegularExpression hours(QStringLiteral("^(\\d{1,2})h(\\d{2})?$"));
    static const QRegularExpression dotted(QStringLiteral("^(\\d{1,2})\\.(\\d{2})$"));
    static const QRegularExpression hour(QStringLiteral("^(\\d{1,2})$"));
    const Scan &scan = context.scan;
    if (!scan.usable(i) || !startsWithDigit(scan.at(i)))
        return std::nullopt;
    const QString &word = scan.at(i).word;
    const bool joined = scan.joins(i);
    int half = -1; // 0 am, 12 pm: the twelve-hour clock
    const int meridiemWords = joined ? scan.phrase(i + 1, Word::Meridiem, &half) : 0;
    const bool clockWord = joined && scan.phrase(i + 1, Word::Clock);
    int h = -1;
    int min = 0;
    int last = i;
    QRegularExpressionMatch m;
    // Both patterns have the hour in group 1 and the minutes in group 2, so they share this
    // branch; "9h" has no minutes and gets 0.
    if ((m = colon.match(word)).hasMatch() || (m = hours.match(word)).hasMatch()) {
        h = captured(m, 1);
        min = captured(m, 2);
        // "15:00 am Montag" is German: past 12 the "am" is not a half of the day.
        if (meridiemWords && h >= 1 && h <= 12)
            last = i + meridiemWords;
        else if (clockWord)
            last = i + 1;
        // A half of the day that was not taken has to be forgotten, or the twelve-hour check below
        // would refuse "15:00 am Montag". The "am" then stays free as the lead of the day.
        if (last == i)
            half = -1;
    } else if ((m = meridiem.match(word)).hasMatch()) {
        h = captured(m, 1);
        min = captured(m, 2);
        // The first letter is enough to tell "am" and "a.m" from "pm" and "p.m".
        half = m.captured(3).startsWith(QLatin1Char('a')) ? 0 : 12;
    } else if ((m = dotted.match(word)).hasMatch() && clockWord) {
        h = captured(m, 1);
        min = captured(m, 2);
        last = i + 1;
        half = -1;
    } else if ((m = hour.match(word)).hasMatch() && (clockWord || meridiemWords)) {
        // An hour alone is only a number, so this branch needs a clock word or a half of the day
        // after it. The clock word wins and makes it a 24-hour time.
        h = captured(m, 1);
        last = i + (clockWord ? 1 : meridiemWords);
        if (clockWord)
            half = -1;
    } else {
        return std::nullopt;
    }
    if (half >= 0) {
        if (h < 1 || h > 12)
            return std::nullopt;
        // The remainder turns 12 into 0 before the half is added: 12 am is 0:00, 12 pm is 12:00
        // and 3 pm is 15:00.
        h = h % 12 + half;
    }
    // 24:00 is refused as well, and the text stays in the name.
    if (h > 23 || min > 59)
        return std::nullopt;
    Match match;
    match.first = i;
    match.last = last;
    match.time = QTime(h, min);
    return match;
}

std::optional<Match> timeAfterLead(const Context &context, int i, bool led)
{
    const Scan &scan = context.scan;
    if (auto m = clockAt(context, i))
        return m;
    int value = 0;
    // In "tomorrow evening" the day ends at chunk 0, so the evening is accepted at chunk 1.
    // dayEndsAt starts at -2, which i - 1 never reaches, so nothing passes before a day has been
    // found.
    int n = scan.phrase(i, Word::DayTime, &value);
    // "evening" alone is a word of names ("Evening walk"); right after a day it is a time.
    if (!n && !led && context.dayEndsAt == i - 1 && i > 0 && !scan.at(i - 1).closed)
        n = scan.phrase(i, Word::DayTimeAfterDay, &value);
    if (!n)
        return std::nullopt;
    Match m;
    m.first = i;
    m.last = i + n - 1;
    m.time = timeOfDay(context, value);
    return m;
}

} // namespace

int numberAt(const Context &context, int i, int digits, int *value)
{
    const Scan &scan = context.scan;
    if (!scan.usable(i))
        return 0;
    const QString &word = scan.at(i).word;
    // The limit on digits also keeps the conversion within an int. Zero is let through here;
    // matchRelative and the repeats refuse amounts below 1 themselves.
    if (!word.isEmpty() && word.size() <= digits
        && std::all_of(word.cbegin(), word.cend(), [](QChar c) { return c.isDigit(); })) {
        *value = word.toInt();
        return 1;
    }
    return scan.phrase(i, Word::Count, value);
}

// "in 3 days", "in 2 Wochen", "in 2 hours", "in 30 min", "in einer halben Stunde", "in 2h".
std::optional<Match> matchRelative(const Context &context, int i)
{
    static const QRegularExpression attached(QStringLiteral("^(\\d{1,4})(min|h|std)$"));
    const Scan &scan = context.scan;
    const int in = scan.phrase(i, Word::In);
    if (!in || !scan.joins(i + in - 1))
        return std::nullopt;
    const int j = i + in;
    Match m;
    m.first = i;
    int amount = 0;
    // A span such as "einer halben Stunde" brings its length in minutes, so the unit keeps this
    // start value in that branch.
    int unit = Minute;
    if (const int n = scan.phrase(j, Word::Span, &amount)) {
        m.last = j + n - 1;
    } else if (const auto a = attached.match(scan.at(j).word); a.hasMatch()) {
        amount = captured(a, 1);
        unit = a.captured(2) == QLatin1String("min") ? Minute : Hour;
        m.last = j;
    } else {
        // A number without a unit joined to it is no phrase: "in 3" stays in the name.
        const int count = numberAt(context, j, 4, &amount);
        const int n = count && scan.joins(j + count - 1) ? scan.phrase(j + count, Word::Unit, &unit)
                                                         : 0;
        if (!n)
            return std::nullopt;
        m.last = j + count + n - 1;
    }
    if (amount < 1)
        return std::nullopt;
    switch (unit) {
    // Minutes and hours are added to the instant, so they are elapsed time even across a clock
    // change. Days and longer units give only a date, and a month from 31 January is the last day
    // of February.
    case Minute: m.moment = context.now.addSecs(qint64(amount) * 60); break;
    case Hour: m.moment = context.now.addSecs(qint64(amount) * 3600); break;
    case Day: m.date = context.today.addDays(amount); break;
    case Week: m.date = context.today.addDays(qint64(amount) * 7); break;
    case Month: m.date = context.today.addMonths(amount); break;
    default: m.date = context.today.addYears(amount); break;
    }
    return m;
}

std::optional<Match> matchDay(const Context &context, int i)
{
    const Scan &scan = context.scan;
    const int lead = scan.phrase(i, Word::DateLead);
    if (lead && scan.joins(i + lead - 1)) {
        auto m = dayAfterLead(context, i + lead, true);
        // The lead belongs to the phrase and leaves the name with it. If no day follows, the
        // answer is none; the lead word is not tried as a day itself.
        if (m)
            m->first = i;
        return m;
    }
    return dayAfterLead(context, i, false);
}

std::optional<Match> matchTime(const Context &context, int i)
{
    const Scan &scan = context.scan;
    const int lead = scan.phrase(i, Word::TimeLead);
    if (lead && scan.joins(i + lead - 1)) {
        // After a lead, a word that is a time only right behind a day is not looked up, so "led"
        // narrows the search here where it widens it for days.
        auto m = timeAfterLead(context, i + lead, true);
        if (m)
            m->first = i;
        return m;
    }
    return timeAfterLead(context, i, false);
}

} // namespace QuickEntry
