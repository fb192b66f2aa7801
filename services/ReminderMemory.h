#pragma once

#include <QHash>
#include <QtGlobal>

#include <optional>

// What the reminder check has announced in this run, each task with the due time it was
// announced for, and the announcements the user has put off. Memory only: a restart
// announces every task in the window again. Due times count by the minute a reminder shows:
// a task moved within that minute (the picker drops seconds) is the same reminder.
class ReminderMemory
{
public:
    struct Snooze
    {
        int taskId = -1;
        qint64 dueEpoch = 0;
        qint64 wakeEpoch = 0;
    };

    // Whether two due times fall in the same shown minute.
    static bool sameMinute(qint64 oneEpoch, qint64 otherEpoch);

    bool isAnnounced(int taskId, qint64 dueEpoch) const;
    // Also ends a snooze of the task: it has just been announced anew.
    void markAnnounced(int taskId, qint64 dueEpoch);
    // Puts an announced task off for `delaySecs` from `nowEpoch`, or until its due time
    // when that comes sooner. Refused for a task not announced or already due.
    bool snooze(int taskId, qint64 nowEpoch, qint64 delaySecs);
    // The snooze that ran out first by `nowEpoch`, taken off the list.
    std::optional<Snooze> takeWoken(qint64 nowEpoch);
    std::optional<qint64> nextWake() const;
    void clear();

private:
    QHash<int, qint64> m_announced;
    QHash<int, Snooze> m_snoozed;
};
