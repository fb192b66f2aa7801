/*
 * Checks, compares and builds the repeat choices a form can show. forPreset turns a choice and a
 * start date into a full pattern, and preset reads the choice back from one. Fields that the
 * frequency or the kind of end does not use may hold leftovers, which validity and equality
 * ignore.
 */
#include "RepeatPattern.h"

namespace {

const QList<Qt::DayOfWeek> kWorkWeek{ Qt::Monday, Qt::Tuesday, Qt::Wednesday, Qt::Thursday,
                                      Qt::Friday };

// Equal neighbours fail as well as falling ones. An empty list passes, so isValid tests for that
// separately.
bool sortedDistinct(const QList<Qt::DayOfWeek> &days)
{
    for (qsizetype i = 1; i < days.size(); ++i) {
        if (days[i - 1] >= days[i])
            return false;
    }
    return true;
}

} // namespace

// The end and the kind of monthly rule play no part: the last day of each month still reads as
// Monthly. The work week is matched by list equality, which relies on the Monday-first order.
RepeatPattern::Preset RepeatPattern::preset() const
{
    if (interval != 1)
        return Preset::Custom;
    switch (frequency) {
    case Frequency::Daily: return Preset::Daily;
    case Frequency::Weekly: return weekdays == kWorkWeek ? Preset::EveryWeekday : Preset::Weekly;
    case Frequency::Monthly: return Preset::Monthly;
    case Frequency::Yearly: return Preset::Yearly;
    }
    return Preset::Custom;
}

bool RepeatPattern::isValid() const
{
    if (interval < 1 || interval > kMaxInterval)
        return false;
    if (frequency == Frequency::Weekly && (weekdays.isEmpty() || !sortedDistinct(weekdays)))
        return false;
    if (frequency == Frequency::Monthly) {
        if (monthlyBy == MonthlyBy::DayOfMonth && (monthDay < 1 || monthDay > 31))
            return false;
        if (monthlyBy == MonthlyBy::Weekday
            && (weekdayPosition == 0 || weekdayPosition < -1 || weekdayPosition > 5))
            return false;
    }
    switch (ends) {
    case Ends::Never: return true;
    case Ends::OnDate: return endDate.isValid();
    case Ends::AfterCount: return count >= 1 && count <= kMaxCount;
    }
    return false;
}

RepeatPattern RepeatPattern::forPreset(Preset preset, const QDate &start)
{
    RepeatPattern pattern;
    // An invalid start falls back to Monday, and below to the first of the month, so the pattern
    // is valid either way.
    const auto weekdayOfStart = Qt::DayOfWeek(start.isValid() ? start.dayOfWeek() : 1);
    switch (preset) {
    case Preset::Daily: break;
    case Preset::EveryWeekday:
        pattern.frequency = Frequency::Weekly;
        pattern.weekdays = kWorkWeek;
        break;
    case Preset::Weekly:
        pattern.frequency = Frequency::Weekly;
        pattern.weekdays = { weekdayOfStart };
        break;
    case Preset::Monthly:
        pattern.frequency = Frequency::Monthly;
        pattern.monthDay = start.isValid() ? start.day() : 1;
        break;
    case Preset::Yearly: pattern.frequency = Frequency::Yearly; break;
    case Preset::Custom: pattern.interval = 2; break;
    }
    pattern.weekday = weekdayOfStart;
    return pattern;
}

// Compares only the fields in force, so a weekly pattern equals another whatever their month days.
// RepeatRule::withPattern depends on this to recognise an unchanged rule.
bool RepeatPattern::operator==(const RepeatPattern &other) const
{
    if (frequency != other.frequency || interval != other.interval || ends != other.ends)
        return false;
    if (ends == Ends::OnDate && endDate != other.endDate)
        return false;
    if (ends == Ends::AfterCount && count != other.count)
        return false;
    if (frequency == Frequency::Weekly)
        return weekdays == other.weekdays;
    if (frequency != Frequency::Monthly)
        return true;
    if (monthlyBy != other.monthlyBy)
        return false;
    switch (monthlyBy) {
    case MonthlyBy::DayOfMonth: return monthDay == other.monthDay;
    case MonthlyBy::LastDay: return true;
    case MonthlyBy::Weekday:
        return weekdayPosition == other.weekdayPosition && weekday == other.weekday;
    }
    return false;
}
