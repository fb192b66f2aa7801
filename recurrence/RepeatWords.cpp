/*
 * Puts a repeat rule into one translated sentence. The overload taking a rule settles the cases
 * that have no pattern to word, then hands the rule's pattern, basis and start date to the other
 * overload. That one picks the wording by basis and frequency, and last wraps it in the phrase for
 * the series' end. The file-local helpers call RepeatWords::tr so that their strings share the
 * class's translation context.
 */
#include "RepeatWords.h"

#include <QStringList>

namespace {

using Pattern = RepeatPattern;

// Keeps the order of `days`; the locale supplies the separators and the final "and".
QString weekdayList(const QList<Qt::DayOfWeek> &days, const QLocale &locale)
{
    QStringList names;
    for (Qt::DayOfWeek day : days)
        names.append(locale.dayName(day, QLocale::LongFormat));
    return locale.createSeparatedList(names);
}

// Any position outside 1 to 5 reads as "last". The second argument of tr() is a note that tells
// translators what the word refers to.
QString ordinal(int position)
{
    switch (position) {
    case 1: return RepeatWords::tr("first", "the first Tuesday of a month");
    case 2: return RepeatWords::tr("second", "the second Tuesday of a month");
    case 3: return RepeatWords::tr("third", "the third Tuesday of a month");
    case 4: return RepeatWords::tr("fourth", "the fourth Tuesday of a month");
    case 5: return RepeatWords::tr("fifth", "the fifth Tuesday of a month");
    default: return RepeatWords::tr("last", "the last Tuesday of a month");
    }
}

QString weekly(const Pattern &p, const QLocale &locale)
{
    // Tested before the interval, so this wording names neither days nor interval.
    if (p.preset() == Pattern::Preset::EveryWeekday)
        return RepeatWords::tr("Every weekday");
    const QString days = weekdayList(p.weekdays, locale);
    if (p.interval == 1)
        return RepeatWords::tr("Weekly on %1").arg(days);
    // tr() fills %n and picks the plural form from the interval, then arg() puts the days in %1.
    return RepeatWords::tr("Every %n week(s) on %1", nullptr, p.interval).arg(days);
}

QString monthly(const Pattern &p, const QLocale &locale)
{
    const int n = p.interval;
    switch (p.monthlyBy) {
    case Pattern::MonthlyBy::DayOfMonth:
        if (n == 1)
            return RepeatWords::tr("Monthly on day %1").arg(p.monthDay);
        return RepeatWords::tr("Every %n month(s) on day %1", nullptr, n).arg(p.monthDay);
    case Pattern::MonthlyBy::LastDay:
        if (n == 1)
            return RepeatWords::tr("Monthly on the last day");
        return RepeatWords::tr("Every %n month(s) on the last day", nullptr, n);
    // Leaves the switch for the weekday wording below, the one case that needs two more names.
    case Pattern::MonthlyBy::Weekday: break;
    }
    const QString position = ordinal(p.weekdayPosition);
    const QString day = locale.dayName(p.weekday, QLocale::LongFormat);
    if (n == 1)
        return RepeatWords::tr("Monthly on the %1 %2").arg(position, day);
    return RepeatWords::tr("Every %n month(s) on the %1 %2", nullptr, n).arg(position, day);
}

QString yearly(const Pattern &p, const QDate &start, const QLocale &locale)
{
    const int n = p.interval;
    // Without a valid date there is no month or day to name, so only the interval is told.
    if (!start.isValid())
        return n == 1 ? RepeatWords::tr("Yearly") : RepeatWords::tr("Every %n year(s)", nullptr, n);
    // A string of its own, so that a translation can put the day before the month: March 5 gives
    // "March 5", then "Yearly on March 5".
    const QString day = RepeatWords::tr("%1 %2", "a day of the year: the month's name, the day")
                            .arg(locale.monthName(start.month(), QLocale::LongFormat))
                            .arg(start.day());
    if (n == 1)
        return RepeatWords::tr("Yearly on %1").arg(day);
    return RepeatWords::tr("Every %n year(s) on %1", nullptr, n).arg(day);
}

// Reads only the frequency and the interval, since a rule counted from completion is written
// without day choices.
QString afterCompletion(const Pattern &p)
{
    const int n = p.interval;
    switch (p.frequency) {
    case Pattern::Frequency::Daily:
        return RepeatWords::tr("%n day(s) after completion", nullptr, n);
    case Pattern::Frequency::Weekly:
        return RepeatWords::tr("%n week(s) after completion", nullptr, n);
    case Pattern::Frequency::Monthly:
        return RepeatWords::tr("%n month(s) after completion", nullptr, n);
    case Pattern::Frequency::Yearly:
        return RepeatWords::tr("%n year(s) after completion", nullptr, n);
    }
    return QString();
}

} // namespace

QString RepeatWords::describe(const RepeatRule &rule, const SeriesStart &start,
                              const QLocale &locale, bool extraDates)
{
    // An empty text with extra dates goes on to the last line and reads "Custom: RDATE".
    if (rule.text().isEmpty() && !extraDates)
        return tr("Does not repeat");
    if (const auto pattern = rule.pattern(start); pattern && !extraDates)
        return describe(*pattern, rule.basis(), start.date, locale);
    return tr("Custom: %1").arg(rule.text().isEmpty() ? QStringLiteral("RDATE") : rule.text());
}

QString RepeatWords::describe(const RepeatPattern &pattern, RepeatRule::Basis basis,
                              const QDate &start, const QLocale &locale)
{
    QString words;
    if (basis == RepeatRule::Basis::Completion) {
        words = afterCompletion(pattern);
    } else {
        switch (pattern.frequency) {
        case Pattern::Frequency::Daily:
            words = pattern.interval == 1 ? tr("Daily")
                                          : tr("Every %n day(s)", nullptr, pattern.interval);
            break;
        case Pattern::Frequency::Weekly: words = weekly(pattern, locale); break;
        case Pattern::Frequency::Monthly: words = monthly(pattern, locale); break;
        case Pattern::Frequency::Yearly: words = yearly(pattern, start, locale); break;
        }
    }
    // The end applies to both bases. With a count of 12, tr() first makes "%1, 12 time(s)", then
    // the sentence so far replaces %1.
    switch (pattern.ends) {
    case Pattern::Ends::Never: return words;
    case Pattern::Ends::AfterCount: return tr("%1, %n time(s)", nullptr, pattern.count).arg(words);
    case Pattern::Ends::OnDate:
        return tr("%1, until %2").arg(words, pattern.endDate.toString(Qt::ISODate));
    }
    return words;
}
