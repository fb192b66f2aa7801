/*
 * Stands in for the desktop's notification service in a test. After start(), client calls arrive
 * over D-Bus in the public slots, which log them in calls, except for GetServerInformation. The
 * test steers the replies through capabilities and answer, and decides itself when held replies
 * and signals go out. The slots run from the event loop of this object's thread, so a test has to
 * keep that loop turning while it waits.
 */
#pragma once

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

// A notification server of the test's own on a private bus: it records what clients call,
// answers GetCapabilities with what the test sets, and sends the server's signals on demand.
class FakeNotificationServer
    : public QObject
    , protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // The arguments stand in the order of the slot's parameters: for Notify, index 1 is
    // replacesId, 3 the summary and 7 the timeout.
    struct Call
    {
        QString method;
        QVariantList arguments;
    };

    // How Notify answers.
    enum class Answer { Normally, WithError, Later };

    // `name` tells its connection apart from the other ones of the test process.
    FakeNotificationServer(const QString &address, const QString &name = QStringLiteral("server"))
        : m_bus(QDBusConnection::connectToBus(address, name))
    {
    }

    ~FakeNotificationServer() override
    {
        // The name is read first because replacing m_bus loses it. Qt keeps a connection open
        // while a QDBusConnection still refers to it, so m_bus has to let go before the
        // disconnect.
        const QString name = m_bus.name();
        m_bus = QDBusConnection(QString());
        QDBusConnection::disconnectFromBus(name);
    }

    // Owns the server's name; false when the bus refused.
    bool start()
    {
        // The object is registered before the name is claimed, so that a client waiting for the
        // name finds the object already there.
        return m_bus.isConnected()
            && m_bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                                    QDBusConnection::ExportAllSlots)
            && m_bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }

    QStringList capabilities{ QStringLiteral("actions"), QStringLiteral("body") };
    Answer answer = Answer::Normally;
    QList<Call> calls;

    QList<Call> callsOf(const QString &method) const
    {
        QList<Call> found;
        for (const Call &call : calls) {
            if (call.method == method)
                found << call;
        }
        return found;
    }

    // Answers the Notify calls held back by Answer::Later.
    void release()
    {
        // Replies go out in the order the calls came: with m_lastId at 4, two held calls get the
        // ids 5 and 6.
        for (const QDBusMessage &held : std::as_const(m_held))
            m_bus.send(held.createReply(QVariant::fromValue(++m_lastId)));
        m_held.clear();
    }

    void emitActionInvoked(uint id, const QString &action)
    {
        emitSignal(QStringLiteral("ActionInvoked"), { id, action });
    }

    void emitNotificationClosed(uint id, uint reason)
    {
        emitSignal(QStringLiteral("NotificationClosed"), { id, reason });
    }

public Q_SLOTS:
    QStringList GetCapabilities()
    {
        calls << Call{ QStringLiteral("GetCapabilities"), {} };
        return capabilities;
    }

    uint Notify(const QString &appName, uint replacesId, const QString &appIcon,
                const QString &summary, const QString &body, const QStringList &actions,
                const QVariantMap &hints, int timeout)
    {
        calls << Call{ QStringLiteral("Notify"),
                       { appName, replacesId, appIcon, summary, body, actions, hints, timeout } };
        switch (answer) {
        case Answer::WithError:
            // The error is the whole reply; the 0 returned after it is not sent.
            sendErrorReply(QDBusError::Failed, QStringLiteral("refused by the test"));
            return 0;
        case Answer::Later:
            // Keeps Qt from sending the return value as the reply. The message is kept because
            // message() is only valid during the call, and release() needs it to address its
            // answer.
            setDelayedReply(true);
            m_held << message();
            return 0;
        case Answer::Normally: break;
        }
        // A replacement keeps the id the client gave; otherwise ids count up from 1, as 0 means
        // that nothing is replaced.
        return replacesId != 0 ? replacesId : ++m_lastId;
    }

    void CloseNotification(uint id)
    {
        // Only logged: the closing signal goes out when the test calls emitNotificationClosed().
        calls << Call{ QStringLiteral("CloseNotification"), { id } };
    }

    QString GetServerInformation(QString &vendor, QString &version, QString &protocolVersion)
    {
        vendor = QStringLiteral("Dayledger tests");
        version = QStringLiteral("1");
        protocolVersion = QStringLiteral("1.2");
        return QStringLiteral("fake");
    }

private:
    void emitSignal(const QString &name, const QVariantList &arguments)
    {
        QDBusMessage signal =
            QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                       QStringLiteral("org.freedesktop.Notifications"), name);
        // The D-Bus signature follows from the types of these values, so an id has to stay a uint.
        signal.setArguments(arguments);
        m_bus.send(signal);
    }

    QDBusConnection m_bus;
    QList<QDBusMessage> m_held;
    uint m_lastId = 0;
};
