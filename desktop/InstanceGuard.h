#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

class QLocalServer;

// One Dayledger per user session. The first process owns the app id as a name on the
// session bus, answering org.freedesktop.Application, and a local socket in the user's
// runtime directory for when there is no bus; a later process asks it to bring its window
// forward instead of opening a second one.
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

    // Runs before the window exists and waits a few seconds at most: the answer decides
    // whether there is to be a window at all.
    Claim claim();
    QString socketPath() const;
    QString objectPath() const;

Q_SIGNALS:
    void activateRequested();

private:
    enum class Name { Owned, Taken, Unknown };
    Name requestName();
    bool activateOverBus();
    Claim claimSocket();
    void serveSocket();

    QString m_appId;
    QDBusConnection m_bus;
    QString m_runtimeDir;
    QLocalServer *m_server = nullptr;
};
