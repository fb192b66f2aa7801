#pragma once

#include <QDate>
#include <QList>

// A repeat rule as the task form offers it: how often, on which days, and until when. A rule
// the form cannot show has no pattern (RepeatRule keeps it as its RRULE text).
struct RepeatPattern
{
    enum class Frequency { Daily, Weekly, Monthly, Yearly };
    // Where in the month a monthly rule falls.
    enum class MonthlyBy { DayOfMonth, LastDay, Weekday };
    enum class Ends { Never, OnDate, AfterCount };
    // The form's choices, as a pattern reads back.
    enum class Preset { Daily, EveryWeekday, Weekly, Monthly, Yearly, Custom };

    static constexpr int kMaxInterval = 999;
    static constexpr int kMaxCount = 9999;

    Frequency frequency = Frequency::Daily;
    int interval = 1;
    QList<Qt::DayOfWeek> weekdays; // Weekly: Monday first, no repeats
    MonthlyBy monthlyBy = MonthlyBy::DayOfMonth;
    int monthDay = 1;        // DayOfMonth: 1 to 31 (a month without that day is left out)
    int weekdayPosition = 1; // Weekday: 1 to 5, or -1 for the last
    Qt::DayOfWeek weekday = Qt::Monday;
    Ends ends = Ends::Never;
    QDate endDate; // OnDate: the last day an occurrence may fall on
    int count = 0; // AfterCount: occurrences in all, from 1 to kMaxCount

    Preset preset() const;
    bool isValid() const;
    // The form's choice for a task due on `start`: weekly on its weekday, monthly on its day
    // of the month, yearly on its date; Custom starts as every 2 days.
    static RepeatPattern forPreset(Preset preset, const QDate &start);

    bool operator==(const RepeatPattern &other) const;
    bool operator!=(const RepeatPattern &other) const { return !(*this == other); }
};
