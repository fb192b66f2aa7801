#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace QuickEntry {

// What a word or phrase of the tables means to the parser.
enum class Word : quint8 {
    Today,
    Tomorrow,
    DayAfterTomorrow,
    TodayAt,         // today at a time of day (value: DayTime): "tonight"
    Weekday,         // value 1 (Monday) .. 7
    WeekdayShort,    // only in front of a date: "Tue 14 Jan"
    WeekdayAt,       // a weekday at a time of day (value: weekday * 10 + DayTime): "Montagabend"
    Month,           // value 1..12
    Next,            // "next Monday": the first Monday after today
    This,            // "this Monday": the Monday of the days from today on
    DateLead,        // leads into a day: "on", "by", "am"
    TimeLead,        // leads into a time: "at", "um"
    Of,              // "14th of January"
    The,             // "on the 14th"
    In,              // "in 3 days"
    Count,           // a number in words (value)
    Span,            // a stretch of minutes in words (value): "half an hour"
    Unit,            // value: Unit
    DayTime,         // a time of day on its own (value: DayTime): "noon", "abends"
    DayTimeAfterDay, // a time of day right after a day: "tomorrow evening", "morgen früh"
    Meridiem,        // value 0 (am) or 12 (pm)
    Clock,           // after an hour: "15 Uhr", "9 h"
    Every,           // "every", "jeden", "alle"
    Other,           // value: the interval, "every other week", "jede zweite Woche"
    And,             // between weekdays of a repeat
    Repeat,          // value: RepeatWord, "daily", "monatlich"
    RepeatWeekday,   // value: weekday, "montags"
    WorkingDay,      // "every weekday", "jeden Werktag"
    Keep,            // a fixed name that only looks like a date: "Black Friday", "24/7"
};

enum Unit { Minute, Hour, Day, Week, Month, Year };
enum DayTime { Morning, Noon, Evening };
enum RepeatWord { Daily, WorkingDays, Weekly, Fortnightly, Monthly, Yearly };

struct Phrase
{
    QStringList words; // lower case, as Scan compares them
    Word word;
    int value;
};

// Every language's table at once, found by a phrase's first word.
class WordIndex
{
public:
    static const WordIndex &instance();
    const QList<Phrase> *startingWith(const QString &firstWord) const;

private:
    WordIndex();
    QHash<QString, QList<Phrase>> m_byFirstWord;
};

} // namespace QuickEntry
