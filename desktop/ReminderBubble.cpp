/*
 * Links the reminder source, the desktop bubble and the task list. A due reminder either becomes a
 * bubble or, with the window active, clears the one on show. A button press comes back with its
 * task id, is carried out on the notifier or the task service, and is then announced by a signal.
 * Changes to the tasks and a logout close the bubble from the other side.
 */
#include "ReminderBubble.h"

#include "AuthService.h"
#include "DesktopNotifications.h"
#include "NotificationService.h"
#include "TaskService.h"

#include <QGuiApplication>
#include <QVariantMap>

// `auth` may be null, and then no logout closes the bubble; the other three are used without a
// check and must outlive this object.
ReminderBubble::ReminderBubble(DesktopNotifications *bubbles, NotificationService *notifier,
                               TaskService *tasks, AuthService *auth, QObject *parent)
    : QObject(parent)
    , m_bubbles(bubbles)
    , m_notifier(notifier)
    , m_tasks(tasks)
    , m_windowActive([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; })
{
    connect(m_notifier, &NotificationService::taskDueSoon, this, &ReminderBubble::onTaskDueSoon);
    connect(m_bubbles, &DesktopNotifications::actionInvoked, this, &ReminderBubble::onAction);
    connect(m_tasks, &TaskService::tasksChanged, this, &ReminderBubble::closeIfTaskGone);
    if (auth)
        connect(auth, &AuthService::loggedOut, this, &ReminderBubble::close);
}

void ReminderBubble::setWindowActiveCheck(std::function<bool()> check)
{
    // Must not be an empty function: onTaskDueSoon() calls it unchecked.
    m_windowActive = std::move(check);
}

void ReminderBubble::close()
{
    m_bubbles->close();
}

void ReminderBubble::onTaskDueSoon(int taskId, const QString &name, const QString &expireAtText)
{
    // The toast in the active window is seen; a bubble of an older reminder would be stale.
    if (m_windowActive()) {
        m_bubbles->close();
        return;
    }
    DesktopNotifications::Bubble bubble;
    bubble.taskId = taskId;
    bubble.summary = m_notifier->reminderSummary(name);
    bubble.body = m_notifier->reminderBody(expireAtText);
    // "default" is a click on the bubble; some servers ignore it, so "Show" is a button too.
    bubble.actions = QStringList{ QStringLiteral("default"), tr("Show"),
                                  QStringLiteral("show"),    tr("Show"),
                                  QStringLiteral("done"),    tr("Mark done"),
                                  QStringLiteral("snooze"),  tr("Snooze 10 min") };
    // When the notifier plays its own sound, the server is asked to stay silent, so one reminder
    // is not heard twice.
    bubble.suppressSound = m_notifier->playsSound();
    m_bubbles->show(bubble);
}

void ReminderBubble::onAction(int taskId, const QString &action)
{
    // Comes before the keys are compared, so even an unknown action silences the reminder.
    m_notifier->stopSound();
    if (action == QLatin1String("default") || action == QLatin1String("show")) {
        m_bubbles->close();
        Q_EMIT showRequested(taskId);
    } else if (action == QLatin1String("done")) {
        m_tasks->updateTaskDone(taskId, true);
        m_bubbles->close();
        Q_EMIT answered(taskId);
    } else if (action == QLatin1String("snooze")) {
        m_notifier->snooze(taskId);
        m_bubbles->close();
        Q_EMIT answered(taskId);
    }
}

void ReminderBubble::closeIfTaskGone()
{
    const int taskId = m_bubbles->taskId();
    // With no bubble the id is -1, and there is nothing to look up.
    if (taskId <= 0)
        return;
    // An empty map means the task was not found; "active" set to true means done, as in TaskRow.
    const QVariantMap task = m_tasks->taskById(taskId);
    if (task.isEmpty() || task.value(QStringLiteral("active")).toBool())
        m_bubbles->close();
}
