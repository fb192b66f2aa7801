#pragma once

#include <QObject>

class SettingsService;
class TaskService;

// PLACEHOLDER: replaced by the reminders work.
class NotificationService : public QObject
{
    Q_OBJECT
public:
    NotificationService(TaskService *tasks, SettingsService *settings, QObject *parent = nullptr);

    void start() {}

Q_SIGNALS:
    void taskDueSoon(int taskId, const QString &name, const QString &expireAtText);

public Q_SLOTS:
    void clearNotified() {}
    void stopSound() {}
};
