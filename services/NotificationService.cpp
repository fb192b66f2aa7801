/*
 * Turns due times into reminders, at most one per check. The minute timer and the one-shot snooze
 * timer both run checkDue(), which tries snoozes that have run out first and asks the task service
 * for a due task only if none of them was announced. Either way announce() plays the sound,
 * records the reminder in m_memory and emits taskDueSoon, and the snooze timer is then set again
 * from what m_memory still holds.
 */
#include "NotificationService.h"

#include "Logging.h"
#include "SettingsService.h"
#include "SoundFile.h"
#include "StoredTime.h"
#include "TaskService.h"

#include <QAudioOutput>
#include <QDateTime>
#include <QMediaPlayer>
#include <QUrl>
#include <QVariantMap>

#include <algorithm>

namespace {

// A snooze that ends while the app sleeps still counts for this long past the due time.
constexpr qint64 kSnoozeGraceSecs = 60;

QString dueText(qint64 epoch)
{
    return QDateTime::fromSecsSinceEpoch(epoch).toString(StoredTime::minuteFormat());
}

} // namespace

NotificationService::NotificationService(TaskService *tasks, SettingsService *settings,
                                         QObject *parent)
    : QObject(parent)
    , m_tasks(tasks)
    , m_settings(settings)
    , m_clock([] { return QDateTime::currentSecsSinceEpoch(); })
{
    connect(&m_timer, &QTimer::timeout, this, &NotificationService::checkDue);
    m_timer.setInterval(60000);
    // A snooze ends on its minute, not at the next tick of the minute timer.
    m_snoozeTimer.setSingleShot(true);
    connect(&m_snoozeTimer, &QTimer::timeout, this, &NotificationService::checkDue);
}

QMediaPlayer *NotificationService::player() const
{
    if (!m_player) {
        // The new objects need a non-const parent, which a const getter doesn't have; as children
        // they are deleted with the service.
        auto *self = const_cast<NotificationService *>(this);
        m_audioOutput = new QAudioOutput(self);
        m_audioOutput->setVolume(0.8f);
        m_player = new QMediaPlayer(self);
        m_player->setAudioOutput(m_audioOutput);
    }
    return m_player;
}

QAudioOutput *NotificationService::audioOutput() const
{
    player();
    return m_audioOutput;
}

void NotificationService::start()
{
    m_timer.start();
}

void NotificationService::setClock(std::function<qint64()> clock)
{
    m_clock = std::move(clock);
}

void NotificationService::checkDue()
{
    if (!m_tasks || !m_settings)
        return;
    const qint64 now = m_clock();
    if (!announceWokenSnooze(now)) {
        const QVariantMap task = m_tasks->nextDueTaskExcept(
            now, m_settings->notifyMinutes(),
            [this](int id, qint64 due) { return m_memory.isAnnounced(id, due); });
        if (!task.isEmpty())
            announce(task.value(QStringLiteral("id")).toInt(),
                     task.value(QStringLiteral("name")).toString(),
                     task.value(QStringLiteral("expire_at_epoch")).toLongLong());
    }
    // Runs whichever branch was taken. If a second snooze has run out too, its delay is zero, so
    // it comes right after this check instead of a minute later.
    armSnoozeTimer(now);
}

// A snooze comes back only for the task as it was put off: still pending, due when it was.
bool NotificationService::announceWokenSnooze(qint64 now)
{
    // Each pass removes the snooze it reads, so the loop ends, and a stale one is dropped without
    // holding back the next.
    while (const std::optional<ReminderMemory::Snooze> woken = m_memory.takeWoken(now)) {
        const QVariantMap task = m_tasks->taskById(woken->taskId);
        if (task.isEmpty() || task.value(QStringLiteral("active")).toBool())
            continue;
        const QVariant due = task.value(QStringLiteral("expireAtEpoch"));
        // With a due time of 6000, a check at 6060 still announces and one at 6061 drops the
        // snooze.
        if (due.isNull() || !ReminderMemory::sameMinute(due.toLongLong(), woken->dueEpoch)
            || now > woken->dueEpoch + kSnoozeGraceSecs)
            continue;
        announce(woken->taskId, task.value(QStringLiteral("name")).toString(), woken->dueEpoch);
        return true;
    }
    return false;
}

void NotificationService::announce(int id, const QString &name, qint64 dueEpoch)
{
    const QString sound = m_settings->soundFile();
    // An unplayable sound skips only the playback; the reminder is still recorded and emitted.
    if (SoundFile::isPlayable(sound)) {
        // A regular file that holds no sound only makes the player report an error: silence.
        player()->stop();
        m_player->setSource(QUrl::fromLocalFile(sound));
        m_player->play();
    }
    // Recorded before the signal: a directly connected slot that calls snooze() must find the task
    // announced, or the snooze is refused.
    m_memory.markAnnounced(id, dueEpoch);
    Q_EMIT taskDueSoon(id, name, dueText(dueEpoch));
}

void NotificationService::armSnoozeTimer(qint64 now)
{
    const std::optional<qint64> wake = m_memory.nextWake();
    if (!wake) {
        m_snoozeTimer.stop();
        return;
    }
    // A wake time already past becomes 0 and fires from the event loop at once. The cap of a day
    // keeps the milliseconds, 86,400,000, within int; a longer wait fires early, finds nothing
    // woken and is set again.
    m_snoozeTimer.start(int(std::clamp<qint64>(*wake - now, 0, 24 * 3600) * 1000));
}

void NotificationService::snooze(int taskId)
{
    const qint64 now = m_clock();
    if (!m_memory.snooze(taskId, now, SnoozeSeconds))
        qCDebug(lcReminders) << "nothing to snooze for task" << taskId;
    armSnoozeTimer(now);
}

QString NotificationService::reminderSummary(const QString &name) const
{
    return tr("Task expiring soon: %1").arg(name);
}

QString NotificationService::reminderBody(const QString &expireAtText) const
{
    return tr("Expire at: %1").arg(expireAtText);
}

bool NotificationService::playsSound() const
{
    return m_settings && !m_settings->soundFile().isEmpty();
}

// With the memory empty, a task still within the lead time can be announced again by the next
// check.
void NotificationService::clearNotified()
{
    m_memory.clear();
    m_snoozeTimer.stop();
    stopSound();
}

void NotificationService::stopSound()
{
    // Tests the member instead of calling player(), which would create the player just to stop it.
    if (m_player)
        m_player->stop();
}
