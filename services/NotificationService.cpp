#include "NotificationService.h"

#include "SettingsService.h"
#include "SoundFile.h"
#include "TaskService.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>
#include <QVariantMap>

NotificationService::NotificationService(TaskService *tasks, SettingsService *settings,
                                         QObject *parent)
    : QObject(parent)
    , m_tasks(tasks)
    , m_settings(settings)
    , m_audioOutput(new QAudioOutput(this))
    , m_player(new QMediaPlayer(this))
{
    m_player->setAudioOutput(m_audioOutput);
    m_audioOutput->setVolume(0.8f);

    connect(&m_timer, &QTimer::timeout, this, &NotificationService::checkDue);
    m_timer.setInterval(60000);
}

void NotificationService::start()
{
    m_timer.start();
}

void NotificationService::checkDue()
{
    if (!m_tasks || !m_settings)
        return;
    const QVariantMap task = m_tasks->nextDueTask(m_settings->notifyMinutes());
    if (task.isEmpty())
        return;

    const int id = task.value(QStringLiteral("id")).toInt();
    const QString name = task.value(QStringLiteral("name")).toString();
    const QString text = task.value(QStringLiteral("expire_at_text")).toString();

    const auto seen = m_notified.constFind(id);
    if (seen != m_notified.constEnd() && seen.value() == text)
        return;

    const QString sound = m_settings->soundFile();
    if (SoundFile::isPlayable(sound)) {
        // A regular file that holds no sound only makes the player report an error: silence.
        m_player->stop();
        m_player->setSource(QUrl::fromLocalFile(sound));
        m_player->play();
    }

    m_notified.insert(id, text);
    Q_EMIT taskDueSoon(id, name, text);
}

void NotificationService::clearNotified()
{
    m_notified.clear();
    m_player->stop();
}

void NotificationService::stopSound()
{
    m_player->stop();
}
