/*
 * Keeps one announced due time and at most one snooze per task. A snooze can start only from an
 * announced entry, whose due time it copies. It ends when takeWoken() hands it out, when the task
 * is announced again or when everything is cleared.
 */
#include "ReminderMemory.h"

#include <algorithm>

namespace {

// Local time keeps the minutes of UTC in every zone in use now, so the minute shown is
// the epoch's.
qint64 minuteOf(qint64 epoch)
{
    // Division truncates toward zero, so negative times are shifted to round down: -1 gives minute
    // -1, not 0.
    return epoch >= 0 ? epoch / 60 : (epoch - 59) / 60;
}

} // namespace

bool ReminderMemory::sameMinute(qint64 oneEpoch, qint64 otherEpoch)
{
    return minuteOf(oneEpoch) == minuteOf(otherEpoch);
}

bool ReminderMemory::isAnnounced(int taskId, qint64 dueEpoch) const
{
    const auto it = m_announced.constFind(taskId);
    return it != m_announced.constEnd() && sameMinute(it.value(), dueEpoch);
}

void ReminderMemory::markAnnounced(int taskId, qint64 dueEpoch)
{
    m_announced.insert(taskId, dueEpoch);
    m_snoozed.remove(taskId);
}

bool ReminderMemory::snooze(int taskId, qint64 nowEpoch, qint64 delaySecs)
{
    const auto it = m_announced.constFind(taskId);
    if (it == m_announced.constEnd() || it.value() <= nowEpoch)
        return false;
    const qint64 due = it.value();
    // At 1000 with a delay of 600, a due time of 1300 wakes at 1300, one of 2000 at 1600.
    m_snoozed.insert(taskId, Snooze{ taskId, due, std::min(nowEpoch + delaySecs, due) });
    return true;
}

std::optional<ReminderMemory::Snooze> ReminderMemory::takeWoken(qint64 nowEpoch)
{
    auto first = m_snoozed.end();
    for (auto it = m_snoozed.begin(); it != m_snoozed.end(); ++it) {
        if (it->wakeEpoch > nowEpoch)
            continue;
        // Equal wake times go by the lower task id, since the hash has no fixed order.
        if (first == m_snoozed.end() || it->wakeEpoch < first->wakeEpoch
            || (it->wakeEpoch == first->wakeEpoch && it->taskId < first->taskId))
            first = it;
    }
    if (first == m_snoozed.end())
        return std::nullopt;
    // Copied first, because erase() invalidates the iterator.
    const Snooze woken = first.value();
    m_snoozed.erase(first);
    return woken;
}

std::optional<qint64> ReminderMemory::nextWake() const
{
    std::optional<qint64> earliest;
    for (const Snooze &s : m_snoozed) {
        if (!earliest || s.wakeEpoch < *earliest)
            earliest = s.wakeEpoch;
    }
    return earliest;
}

void ReminderMemory::clear()
{
    m_announced.clear();
    m_snoozed.clear();
}
