/*
 * Decides whether this process goes on as the running instance, first over the session bus and
 * then over a local socket. claim() drives it: a bus name taken by another ends the matter there,
 * while an owned name or a bus without a clear answer both lead on to claimSocket(), where a file
 * lock picks who listens. Requests arriving over either channel end in the same
 * activateRequested() signal. What claim() took stays in the members until release(), which the
 * destructor also runs.
 */
#include "InstanceGuard.h"

#include "Logging.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QVariantMap>

namespace {

// Applies to each blocking call: with the name taken, RequestName and then Activate can together
// wait up to 6 seconds.
constexpr int kBusTimeoutMs = 3000;
constexpr int kSocketTimeoutMs = 3000;
// DBUS_NAME_FLAG_DO_NOT_QUEUE, and the replies of RequestName that matter here.
constexpr uint kDoNotQueue = 4;
constexpr uint kPrimaryOwner = 1;
constexpr uint kExists = 3;
constexpr uint kAlreadyOwner = 4;
// The newline is part of the protocol: the server waits for a complete line, and both sides
// compare it with its line end.
const QByteArray kActivateLine = QByteArrayLiteral("activate\n");
const QByteArray kDoneLine = QByteArrayLiteral("ok\n");

// The application's side of org.freedesktop.Application: every entry brings the window up.
class ApplicationAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    explicit ApplicationAdaptor(InstanceGuard *guard)
        : QDBusAbstractAdaptor(guard)
        , m_guard(guard)
    {
    }

public Q_SLOTS:
    void Activate(const QVariantMap &platformData)
    {
        Q_UNUSED(platformData);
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

// The socket goes before its lock: closing it removes the file at its path, which by then
// could be a successor's.
InstanceGuard::~InstanceGuard()
{
    release();
}

QString InstanceGuard::socketPath() const
{
    return m_runtimeDir.isEmpty()
        ? QString()
        : m_runtimeDir + QLatin1Char('/') + m_appId + QStringLiteral(".instance");
}

QString InstanceGuard::objectPath() const
{
    // Turns "org.example.App" into "/org/example/App". A later process derives the path from the
    // id in the same way, so both sides must keep this mapping.
    return QLatin1Char('/') + QString(m_appId).replace(QLatin1Char('.'), QLatin1Char('/'));
}

InstanceGuard::Claim InstanceGuard::claim()
{
    if (m_bus.isConnected()) {
        switch (requestName()) {
        case Name::Taken: return activateOverBus() ? Claim::HandedOver : Claim::NoAnswer;
        case Name::Owned:
            // Set before the object is registered, so release() gives the name back even if that
            // fails or claimSocket() then returns HandedOver.
            m_ownsName = true;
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
    // The flag has the bus refuse a taken name at once instead of queueing this process for it. It
    // must stay a uint, as RequestName takes an unsigned 32-bit value.
    request.setArguments({ m_appId, kDoNotQueue });
    const QDBusMessage reply = m_bus.call(request, QDBus::Block, kBusTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qCWarning(lcApp).noquote() << "the session bus gave no answer:" << reply.errorMessage();
        return Name::Unknown;
    }
    // A reply without arguments reads as 0, which matches no known code and so becomes Unknown.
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
    // Kept in a member because the lock must last as long as the socket is served.
    m_socketLock = std::make_unique<FileLock>(path + QStringLiteral(".lock"));
    switch (m_socketLock->tryLock(QByteArray::number(QCoreApplication::applicationPid()) + '\n')) {
    case FileLock::Result::Taken: return askOwner(path);
    case FileLock::Result::Held:
        // Ours alone now: a socket file there was left by a process that ended.
        QLocalServer::removeServer(path);
        break;
    case FileLock::Result::Failed:
        // Not fatal: without the lock the existing socket file is left alone, and listen() below
        // shows whether the path is free.
        qCWarning(lcApp).noquote()
            << "cannot lock" << m_socketLock->path() << m_socketLock->errorString();
        break;
    }
    m_server = new QLocalServer(this);
    if (m_server->listen(path)) {
        serveSocket();
        return Claim::First;
    }
    // Without the lock, another process may serve it.
    if (!m_socketLock->isHeld() && askOwner(path) == Claim::HandedOver)
        return Claim::HandedOver;
    // The process still counts as first, so a socket that cannot be opened does not keep the
    // application from starting.
    qCWarning(lcApp).noquote() << "cannot listen on" << path << m_server->errorString();
    return Claim::First;
}

// The owner may have its lock and not yet its socket: it is given until the timeout to
// answer.
InstanceGuard::Claim InstanceGuard::askOwner(const QString &path)
{
    const QDeadlineTimer deadline(kSocketTimeoutMs);
    // The body runs at least once. A connection refused at once is retried after 20 ms, so about
    // 150 tries fit into 3000 ms; once connected, the one exchange decides.
    do {
        QLocalSocket probe;
        probe.connectToServer(path);
        if (probe.waitForConnected(int(deadline.remainingTime()))) {
            probe.write(kActivateLine);
            const int wait = int(deadline.remainingTime());
            const bool answered = probe.waitForBytesWritten(wait) && probe.waitForReadyRead(wait)
                && probe.readLine() == kDoneLine;
            return answered ? Claim::HandedOver : Claim::NoAnswer;
        }
        QThread::msleep(20);
    } while (!deadline.hasExpired());
    return Claim::NoAnswer;
}

void InstanceGuard::release()
{
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
    // Destroying the lock also removes its file. A second release() finds nothing left to do.
    m_socketLock.reset();
    if (m_ownsName) {
        m_bus.unregisterObject(objectPath());
        m_bus.unregisterService(m_appId);
        m_ownsName = false;
    }
}

void InstanceGuard::serveSocket()
{
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        // One signal can stand for several waiting connections, so the queue is emptied each time.
        while (QLocalSocket *peer = m_server->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                // A line may arrive in pieces: after "acti" nothing is consumed, and the next
                // readyRead looks again.
                if (!peer->canReadLine())
                    return;
                if (peer->readLine() == kActivateLine)
                    Q_EMIT activateRequested();
                // Sent after the signal, so directly connected slots have run before the asker
                // reads its answer. An unknown line gets the same reply but raises no window.
                peer->write(kDoneLine);
                // Closes only once the pending reply has been written.
                peer->disconnectFromServer();
            });
        }
    });
}

#include "InstanceGuard.moc"
