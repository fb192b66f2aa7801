#pragma once

#include "ReminderMemory.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class QAudioOutput;
class QMediaPlayer;
class SettingsService;
class TaskService;

Q_MOC_INCLUDE(<QMediaPlayer>)

// Once a minute, announces one pending task of the signed-in user that falls due within
// his lead time and has not been announced for its current due time, with the chosen sound.
// A snoozed announcement comes again when its snooze runs out.
class NotificationService : public QObject
{
    Q_OBJECT
    // Read-only handle on the reminder sound, for what a page or a test wants to observe.
    Q_PROPERTY(QMediaPlayer *player READ player CONSTANT)
public:
    static constexpr qint64 SnoozeSeconds = 10 * 60;

    NotificationService(TaskService *tasks, SettingsService *settings, QObject *parent = nullptr);

    // Starts the periodic check; the first one runs a full interval later.
    void start();
    // One check, as the timer runs it.
    void checkDue();
    // Seconds since the epoch; tests put the reminder clock where they need it.
    void setClock(std::function<qint64()> clock);

    // The two lines of a reminder, for the toast and the desktop notification alike.
    Q_INVOKABLE QString reminderSummary(const QString &name) const;
    Q_INVOKABLE QString reminderBody(const QString &expireAtText) const;
    // Whether a reminder makes a sound of Dayledger's own.
    bool playsSound() const;

    const QTimer &timer() const { return m_timer; }
    // Made at the first use: the media backend costs start-up time most sessions never need.
    QMediaPlayer *player() const;
    QAudioOutput *audioOutput() const;

Q_SIGNALS:
    void taskDueSoon(int taskId, const QString &name, const QString &expireAtText);

public Q_SLOTS:
    void clearNotified();
    void stopSound();
    // Announces the task again ten minutes on, or at its due time when that is sooner.
    void snooze(int taskId);

private:
    bool announceWokenSnooze(qint64 now);
    void announce(int id, const QString &name, qint64 dueEpoch);
    void armSnoozeTimer(qint64 now);

    ReminderMemory m_memory;
    TaskService *m_tasks;
    SettingsService *m_settings;
    QTimer m_timer;
    QTimer m_snoozeTimer;
    std::function<qint64()> m_clock;
    mutable QAudioOutput *m_audioOutput = nullptr;
    mutable QMediaPlayer *m_player = nullptr;
};
