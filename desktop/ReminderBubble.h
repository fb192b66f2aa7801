#pragma once

#include <QObject>
#include <QString>

#include <functional>

class AuthService;
class DesktopNotifications;
class NotificationService;
class TaskService;

// Carries a reminder to the desktop as a notification bubble while the window is not the
// active one (minimised, hidden, or another application in front), and turns the bubble's
// buttons into the answers the toast gives. The bubble goes when the reminder is answered
// in the window, when its task is done, and at sign-out.
class ReminderBubble : public QObject
{
    Q_OBJECT
public:
    ReminderBubble(DesktopNotifications *bubbles, NotificationService *notifier, TaskService *tasks,
                   AuthService *auth, QObject *parent = nullptr);

    // Tests stand in for the window system.
    void setWindowActiveCheck(std::function<bool()> check);

public Q_SLOTS:
    void close();

Q_SIGNALS:
    // "Show" or a click on the bubble: the window comes forward with the task open.
    void showRequested(int taskId);
    // Marked done or snoozed from the bubble: a toast for the task has had its answer.
    void answered(int taskId);

private:
    void onTaskDueSoon(int taskId, const QString &name, const QString &expireAtText);
    void onAction(int taskId, const QString &action);
    void closeIfTaskGone();

    DesktopNotifications *m_bubbles;
    NotificationService *m_notifier;
    TaskService *m_tasks;
    std::function<bool()> m_windowActive;
};
