#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>

class QAudioOutput;
class QMediaPlayer;
class SettingsService;
class TaskService;

Q_MOC_INCLUDE(<QMediaPlayer>)

// Once a minute, announces the signed-in user's next pending task that falls due within
// his lead time, once per due time, with the chosen sound.
class NotificationService : public QObject
{
    Q_OBJECT
    // Read-only handle on the reminder sound, for what a page or a test wants to observe.
    Q_PROPERTY(QMediaPlayer *player READ player CONSTANT)
public:
    NotificationService(TaskService *tasks, SettingsService *settings, QObject *parent = nullptr);

    // Starts the periodic check; the first one runs a full interval later.
    void start();
    // One check, as the timer runs it.
    void checkDue();

    const QTimer &timer() const { return m_timer; }
    QMediaPlayer *player() const { return m_player; }
    QAudioOutput *audioOutput() const { return m_audioOutput; }

Q_SIGNALS:
    void taskDueSoon(int taskId, const QString &name, const QString &expireAtText);

public Q_SLOTS:
    void clearNotified();
    void stopSound();

private:
    // Task id -> the due-time text it had when it was announced.
    QMap<int, QString> m_notified;
    TaskService *m_tasks;
    SettingsService *m_settings;
    QTimer m_timer;
    QAudioOutput *m_audioOutput;
    QMediaPlayer *m_player;
};
