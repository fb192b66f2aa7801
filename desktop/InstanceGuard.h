#pragma once

#include "FileLock.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

// One Dayledger per user session. The first process owns the app id as a name on the
// session bus, answering org.freedesktop.Application, and a local socket in the user's
// runtime directory for when there is no bus; a later process asks it to bring its window
// forward instead of opening a second one. Who serves the socket is settled by a lock beside
// it that dies with its process, so that of two starts at once over a socket left by a crash
// exactly one goes on.
class InstanceGuard : public QObject
{
    Q_OBJECT
public:
    enum class Claim {
        First,      // this process is the one
        HandedOver, // a running one was asked to come forward
        NoAnswer,   // one runs but did not answer
    };

    // An empty `runtimeDir` leaves the local socket out.
    InstanceGuard(const QString &appId, const QDBusConnection &bus, const QString &runtimeDir,
                  QObject *parent = nullptr);
    ~InstanceGuard() override;

    // Runs before the window exists and waits a few seconds at most: the answer decides
    // whether there is to be a window at all.
    Claim claim();
    // Gives up the bus name, the socket and its lock: for a process that ends without a window.
    void release();
    QString socketPath() const;
    QString objectPath() const;

Q_SIGNALS:
    void activateRequested();

private:
    enum class Name { Owned, Taken, Unknown };
    Name requestName();
    bool activateOverBus();
    Claim claimSocket();
    Claim askOwner(const QString &path);
    void serveSocket();

    QString m_appId;
    QDBusConnection m_bus;
    QString m_runtimeDir;
    QLocalServer *m_server = nullptr;
    std::unique_ptr<FileLock> m_socketLock;
    bool m_ownsName = false;
};
