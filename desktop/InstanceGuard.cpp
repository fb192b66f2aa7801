/*
 * Settles at startup whether this process is the one that runs or hands over to one already
 * running. claim() asks the session bus for the app id first; a taken name ends in an Activate
 * call to its owner, while an owned name or a failed request leads on to the local socket. Each
 * wait blocks the calling thread, so the result is known before the event loop matters. Afterwards
 * the first process answers from its event loop, and bus calls and socket lines both end in
 * activateRequested().
 */
#include "InstanceGuard.h"

#include "Logging.h"

#include <QDBusAbstractAdaptor>
#include <QDBusMessage>
#include <QLocalServer>
#include <QLocalSocket>
#include <QVariantMap>

namespace {

// Bounds one blocking bus call, not the whole claim: a taken name costs RequestName and then
// Activate, so up to 6 s.
constexpr int kBusTimeoutMs = 3000;
// Applies separately to the connect, the write and the read of the probe.
constexpr int kSocketTimeoutMs = 3000;
// DBUS_NAME_FLAG_DO_NOT_QUEUE, and the replies of RequestName that matter here.
constexpr uint kDoNotQueue = 4;
constexpr uint kPrimaryOwner = 1;
constexpr uint kExists = 3;
constexpr uint kAlreadyOwner = 4;
// The newline is part of the message: the reader waits for a full line, and readLine() keeps the
// newline, so the comparisons include it.
const QByteArray kActivateLine = QByteArrayLiteral("activate\n");
const QByteArray kDoneLine = QByteArrayLiteral("ok\n");

// The application's side of org.freedesktop.Application: every entry brings the window up.
class ApplicationAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    // The guard has to be the parent, because Qt finds an object's adaptors among its children; it
    // also deletes the adaptor with the guard.
    explicit ApplicationAdaptor(InstanceGuard *guard)
        : QDBusAbstractAdaptor(guard)
        , m_guard(guard)
    {
    }

public Q_SLOTS:
    void Activate(const QVariantMap &platformData)
    {
        Q_UNUSED(platformData);
        // The reply goes out after this slot returns, and that reply is what activateOverBus()
        // waits for in the other process.
        Q_EMIT m_guard->activateRequested();
    }
    void Open(const QStringList &uris, const QVariantMap &platformData)
    {
        Q_UNUSED(uris);
        Activate(platformData);
    }
    void ActivateAction(const QString &name, const QVariantList &parameter,
                        const QVariantMap &platformData)
    {
        Q_UNUSED(name);
        Q_UNUSED(parameter);
        Activate(platformData);
    }

private:
    InstanceGuard *m_guard;
};

} // namespace

InstanceGuard::InstanceGuard(const QString &appId, const QDBusConnection &bus,
                             const QString &runtimeDir, QObject *parent)
    : QObject(parent)
    , m_appId(appId)
    , m_bus(bus)
    , m_runtimeDir(runtimeDir)
{
}

QString InstanceGuard::socketPath() const
{
    // With "/run/user/1000" and "org.example.App" this gives
    // "/run/user/1000/org.example.App.instance". Both processes must arrive at the same path to
    // meet.
    return m_runtimeDir.isEmpty()
        ? QString()
        : m_runtimeDir + QLatin1Char('/') + m_appId + QStringLiteral(".instance");
}

QString InstanceGuard::objectPath() const
{
    // Works on a copy, since replace() changes the string in place: "org.example.App" becomes
    // "/org/example/App". The caller in activateOverBus() and the registration in claim() both
    // rely on this one form.
    return QLatin1Char('/') + QString(m_appId).replace(QLatin1Char('.'), QLatin1Char('/'));
}

InstanceGuard::Claim InstanceGuard::claim()
{
    if (m_bus.isConnected()) {
        switch (requestName()) {
        // A taken name proves that another process runs, so silence gives NoAnswer, not First, and
        // the socket is not tried.
        case Name::Taken: return activateOverBus() ? Claim::HandedOver : Claim::NoAnswer;
        case Name::Owned:
            // registerObject() exports adaptors by default, so the adaptor is created first. If
            // registration fails, the name stays owned and the claim still goes on to the socket.
            new ApplicationAdaptor(this);
            if (!m_bus.registerObject(objectPath(), this))
                qCWarning(lcApp).noquote() << "cannot offer" << objectPath() << "on the bus";
            break;
        case Name::Unknown: break;
        }
    }
    // Also with the bus name: a Dayledger started without a bus may hold the socket.
    return claimSocket();
}

InstanceGuard::Name InstanceGuard::requestName()
{
    QDBusMessage request = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("RequestName"));
    // Without the flag the bus would queue this process and make it the owner later, when the
    // running one exits. The constant is a uint because RequestName takes an unsigned 32-bit
    // argument.
    request.setArguments({ m_appId, kDoNotQueue });
    const QDBusMessage reply = m_bus.call(request, QDBus::Block, kBusTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qCWarning(lcApp).noquote() << "the session bus gave no answer:" << reply.errorMessage();
        return Name::Unknown;
    }
    // A reply without arguments reads as 0, which matches none of the codes and ends as Unknown.
    const uint result = reply.arguments().value(0).toUInt();
    if (result == kPrimaryOwner || result == kAlreadyOwner)
        return Name::Owned;
    return result == kExists ? Name::Taken : Name::Unknown;
}

bool InstanceGuard::activateOverBus()
{
    QDBusMessage activate = QDBusMessage::createMethodCall(
        m_appId, objectPath(), QStringLiteral("org.freedesktop.Application"),
        QStringLiteral("Activate"));
    // The empty map must be sent: Activate takes one argument, and a call without it would not
    // match the slot.
    activate.setArguments({ QVariantMap() });
    const QDBusMessage reply = m_bus.call(activate, QDBus::Block, kBusTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    qCWarning(lcApp).noquote() << "the running Dayledger did not answer:" << reply.errorMessage();
    return false;
}

InstanceGuard::Claim InstanceGuard::claimSocket()
{
    const QString path = socketPath();
    if (path.isEmpty())
        return Claim::First;
    m_server = new QLocalServer(this);
    // On Unix this also fails when only a leftover socket file is at the path; the probe below
    // tells a live server from such a file.
    if (m_server->listen(path)) {
        serveSocket();
        return Claim::First;
    }
    QLocalSocket probe;
    probe.connectToServer(path);
    if (probe.waitForConnected(kSocketTimeoutMs)) {
        probe.write(kActivateLine);
        // Runs left to right and stops at the first failure. A server that accepts but stays
        // silent gives NoAnswer, and its socket file is left alone.
        const bool answered = probe.waitForBytesWritten(kSocketTimeoutMs)
            && probe.waitForReadyRead(kSocketTimeoutMs) && probe.readLine() == kDoneLine;
        return answered ? Claim::HandedOver : Claim::NoAnswer;
    }
    // Nobody listens: a process that ended without cleaning up left the socket file.
    QLocalServer::removeServer(path);
    if (m_server->listen(path))
        serveSocket();
    else
        qCWarning(lcApp).noquote() << "cannot listen on" << path << m_server->errorString();
    return Claim::First;
}

void InstanceGuard::serveSocket()
{
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so the loop drains them until it
        // gets null.
        while (QLocalSocket *peer = m_server->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                // The line may arrive in pieces; an incomplete one stays buffered until the next
                // readyRead.
                if (!peer->canReadLine())
                    return;
                if (peer->readLine() == kActivateLine)
                    Q_EMIT activateRequested();
                peer->write(kDoneLine);
                // Closes only after the pending answer has been written, so the other side can
                // still read it.
                peer->disconnectFromServer();
            });
        }
    });
}

#include "InstanceGuard.moc"
