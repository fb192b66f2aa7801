#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>

class DbManager;
class QNetworkAccessManager;
class QThread;

// The sync's own thread, with its own connection to the database file and its own network
// access: the window never waits on the server. One job at a time.
class SyncWorker : public QObject
{
    Q_OBJECT
public:
    using Job = std::function<QVariant(DbManager &db, QNetworkAccessManager &network,
                                       const std::atomic<bool> &cancel)>;
    using Done = std::function<void(const QVariant &result)>;

    explicit SyncWorker(const QString &databasePath, QObject *parent = nullptr);
    ~SyncWorker() override; // stops a job under way at its next request and waits for it

    bool busy() const { return m_busy; }
    // Starts `job` unless one is under way (then false); `done` runs on this object's thread.
    bool start(Job job, Done done = {});
    // Asks the job under way to stop at its next request; its `done` still runs.
    void cancel();
    bool waitForIdle(int msecs);

Q_SIGNALS:
    void busyChanged();

private:
    class Runner;

    QThread *m_thread;
    Runner *m_runner;
    bool m_busy = false;
    std::shared_ptr<std::atomic<bool>> m_cancel;
};
