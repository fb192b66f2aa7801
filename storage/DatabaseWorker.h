#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>

class DbManager;
class QThread;

// What a job sees of its worker: where to report how far it got, and whether the user asked
// it to stop (a job that stops rolls its transaction back).
class JobControl
{
public:
    virtual ~JobControl() = default;
    virtual void setProgress(qint64 done, qint64 total) = 0;
    virtual bool cancelled() const = 0;
};

// Runs long database work (big deletes, imports, upgrades, sync) on a thread of its own, on
// a connection of its own to the application's file, so that the window never waits on it.
// One job at a time; its progress is published as properties for a progress bar.
class DatabaseWorker : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString label READ label NOTIFY busyChanged)
    Q_PROPERTY(bool cancellable READ cancellable NOTIFY busyChanged)
    // 0..1, or -1 while the job has not said how much there is.
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
public:
    using Job = std::function<QVariant(DbManager &db, JobControl &control)>;
    using Done = std::function<void(const QVariant &result)>;

    explicit DatabaseWorker(const QString &databasePath, QObject *parent = nullptr);
    ~DatabaseWorker() override; // cancels a cancellable job under way and waits for it

    bool busy() const { return m_busy; }
    QString label() const { return m_label; }
    bool cancellable() const { return m_cancellable; }
    double progress() const { return m_progress; }

    // Starts `job` unless one is under way (then false). `done` runs on this object's thread
    // with the job's result, after busy has turned false again.
    bool start(const QString &label, bool cancellable, Job job, Done done = {});
    Q_INVOKABLE void cancel();
    // Runs `task` on the worker's connection after what is already queued there, without
    // turning busy and never refused: work that must happen on that connection, such as taking
    // back a job's delete from its temporary tables. `done` runs on this object's thread.
    void post(std::function<QVariant(DbManager &db)> task, Done done = {});
    // Destroys `object` on the worker's thread, after what is queued: for what belongs to its
    // connection (the temporary tables of a job's delete).
    template<typename T>
    void dispose(std::unique_ptr<T> object)
    {
        auto holder = std::make_shared<std::unique_ptr<T>>(std::move(object));
        post([holder](DbManager &) {
            holder->reset();
            return QVariant();
        });
    }
    // For shutdown and tests: true once no job is under way.
    bool waitForIdle(int msecs);

Q_SIGNALS:
    void busyChanged();
    void progressChanged();
    void finished();

private:
    class Runner;
    class Control;

    void publishProgress(double progress);

    QThread *m_thread;
    Runner *m_runner;
    bool m_busy = false;
    QString m_label;
    bool m_cancellable = false;
    double m_progress = -1;
    std::shared_ptr<std::atomic<bool>> m_cancel;
};
