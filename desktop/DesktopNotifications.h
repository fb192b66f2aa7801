#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QDBusMessage;

// A client of the desktop's notification server (org.freedesktop.Notifications) with one
// bubble at a time: each new one replaces the last. Every call is asynchronous and one is
// in flight at a time; without a bus or a server nothing happens and nothing waits.
class DesktopNotifications : public QObject
{
    Q_OBJECT
public:
    struct Bubble
    {
        int taskId = -1;
        QString summary;
        // Plain text; escaped for a server that reads markup in bodies.
        QString body;
        // Key, label, key, label ...; left out for a server without actions.
        QStringList actions;
        bool suppressSound = false;
    };

    // `appId` is the desktop entry's id and the installed icon's name.
    DesktopNotifications(const QDBusConnection &bus, const QString &appName, const QString &appId,
                         QObject *parent = nullptr);

    void show(const Bubble &bubble);
    void close();
    // The task of the bubble on screen or on its way, -1 for none.
    int taskId() const;

Q_SIGNALS:
    // Only for bubbles this process sent: the server tells every client.
    void actionInvoked(int taskId, const QString &action);
    // The bus has caught up with the last show or close.
    void settled();

private Q_SLOTS:
    void onActionInvoked(uint id, const QString &action);
    void onNotificationClosed(uint id, uint reason);

private:
    void pump();
    void notify(const Bubble &bubble, const QStringList &capabilities, quint64 version);
    void finish(quint64 version);
    void call(const QString &method, const QVariantList &arguments,
              const std::function<void(const QDBusMessage &)> &done);

    QDBusConnection m_bus;
    QString m_appName;
    QString m_appId;
    std::optional<Bubble> m_wanted;
    quint64 m_wantedVersion = 0;
    quint64 m_doneVersion = 0;
    bool m_busy = false;
    uint m_shownId = 0;
    // Notification id -> task, for the ids this process was given.
    QHash<uint, int> m_ours;
};
