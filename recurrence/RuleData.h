#pragma once

#include <QDate>
#include <QTime>

#include <libical/ical.h>

// A rule as libical parsed it, shared by the copies of a RepeatRule (the structure is large).
struct RuleData
{
    icalrecurrencetype recur;
    // False for a rule that is kept but never handed to the iterator: one whose search could
    // run without end (a sub-daily rule filtered by days or months), one that names only
    // days its months lack, or one in another calendar scale.
    bool runs = false;

    RuleData() { icalrecurrencetype_clear(&recur); }
    ~RuleData()
    {
        if (recur.rscale)
            icalmemory_free_buffer(recur.rscale);
    }
    RuleData(const RuleData &) = delete;
    RuleData &operator=(const RuleData &) = delete;
};

// The length of one of libical's BY lists (they end with ICAL_RECURRENCE_ARRAY_MAX unless full).
template<int N>
int byCount(const short (&list)[N])
{
    int n = 0;
    while (n < N && list[n] != ICAL_RECURRENCE_ARRAY_MAX)
        ++n;
    return n;
}

// BY parts that pick days, weeks or months (against those that pick hours, minutes, seconds).
inline bool hasDayParts(const icalrecurrencetype &r)
{
    return byCount(r.by_day) || byCount(r.by_month_day) || byCount(r.by_year_day)
        || byCount(r.by_week_no) || byCount(r.by_month) || byCount(r.by_set_pos);
}

inline bool hasAnyParts(const icalrecurrencetype &r)
{
    return hasDayParts(r) || byCount(r.by_second) || byCount(r.by_minute) || byCount(r.by_hour);
}

// A wall time for libical (floating, or UTC), or a date when `time` is invalid. Every field
// set: libical's null date leaves its hours at -1, and its iterator then stands still.
inline icaltimetype icalWall(const QDate &date, const QTime &time, bool utc = false)
{
    icaltimetype t = icaltime_null_time();
    t.year = date.year();
    t.month = date.month();
    t.day = date.day();
    t.is_date = !time.isValid();
    if (time.isValid()) {
        t.hour = time.hour();
        t.minute = time.minute();
        t.second = time.second();
    }
    if (utc)
        t.zone = icaltimezone_get_utc_timezone();
    return t;
}
