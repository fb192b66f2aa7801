#pragma once

#include <QString>

// The three priority bands of a task level (1..100). Every reader of a band, the task list's
// filter and counters, the table's level role and the pages' colours, goes through here.
namespace LevelBand {

enum Band { Low = 0, Medium = 1, High = 2 };

constexpr int kLowMax = 20;
constexpr int kMediumMax = 50;

constexpr Band of(int level)
{
    return level <= kLowMax ? Low : level <= kMediumMax ? Medium : High;
}

// The list filter names a band by a level value: the band's top for low and medium, the first
// level above medium for high; -1 is no band.
constexpr int filterValue(Band band)
{
    return band == Low ? kLowMax : band == Medium ? kMediumMax : kMediumMax + 1;
}

constexpr bool isFilterValue(int value)
{
    return value == filterValue(Low) || value == filterValue(Medium) || value == filterValue(High);
}

// SQL condition of a band on a level column, with the bounds above, e.g. for Medium and
// "tasks.level": "tasks.level > 20 AND tasks.level <= 50".
QString sqlCondition(Band band, const QString &column);

} // namespace LevelBand
