#include "DatabaseWorker.h"

#include "BusyTimeout.h"
#include "DbManager.h"
#include "Logging.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QThread>

namespace {

// Numbers the connections, whose names must differ across the process; atomic because workers may
// be made on different threads.
std::atomic<int> g_workerCount{ 0 };

} // namespace

// Lives on the worker thread and owns the connection there: a connection is used and closed
// on the thread that opened it.
class DatabaseWorker::Runner : public QObject
{
public:
    explicit Runner(const QString &path)
        : m_path(path)
        , m_connectionName(QStringLiteral("dayledger-worker-%1").arg(++g_workerCount))
    {
    }

    // Opened at the first job, and again at a later one when that failed: a file that could
    // not be opened for a moment (no room for its shared-memory file) serves the next job.
    DbManager *database()
    {
        if (!m_db || !m_db->isOpen()) {
            m_db.reset();
            m_db = std::make_unique<DbManager>(m_connectionName);
            // Off the window's thread, a read may wait as long as a write.
            m_db->setBusyTimeouts(BusyTimeout::kWriteMsecs, BusyTimeout::kWriteMsecs);
            if (!m_db->open(m_path))
                qCWarning(lcStorage) << "The worker cannot open the database" << m_path;
        }
        return m_db.get();
    }

private:
    QString m_path;
    QString m_connectionName;
    std::unique_ptr<DbManager> m_db;
};

// Progress reaches the window at most every 50 ms, so a job may report every row.
class DatabaseWorker::Control : public JobControl
{
public:
    Control(QPointer<DatabaseWorker> owner, std::shared_ptr<std::atomic<bool>> cancel)
        : m_owner(std::move(owner))
        , m_cancel(std::move(cancel))
    {
        m_sinceReport.start();
    }

    void setProgress(qint64 done, qint64 total) override
    {
        // The last report passes whatever the clock says. Of 1000 rows, row 500 reported 20 ms
        // after the previous report is dropped, but row 1000 goes out, so the bar can reach its
        // end.
        if (m_sinceReport.elapsed() < 50 && done < total)
            return;
        m_sinceReport.restart();
        // 250 of 1000 gives 0.25; a total of zero gives -1, the value for an unknown length.
        const double value = total > 0 ? double(done) / double(total) : -1.0;
        QPointer<DatabaseWorker> owner = m_owner;
        QMetaObject::invokeMethod(
            owner.data(),
            [owner, value] {
                if (owner)
                    owner->publishProgress(value);
            },
            Qt::QueuedConnection);
    }

    bool cancelled() const override { return m_cancel->load(); }

private:
    QPointer<DatabaseWorker> m_owner;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    QElapsedTimer m_sinceReport;
};

DatabaseWorker::DatabaseWorker(const QString &databasePath, QObject *parent)
    : QObject(parent)
    , m_thread(new QThread)
    , m_runner(new Runner(databasePath))
{
    m_thread->setObjectName(QStringLiteral("database worker"));
    m_runner->moveToThread(m_thread);
    // Deferred deletes are carried out as the thread ends, so the runner closes its connection on
    // the thread that opened it.
    connect(m_thread, &QThread::finished, m_runner, &QObject::deleteLater);
    m_thread->start();
}

DatabaseWorker::~DatabaseWorker()
{
    // A job that is not cancellable runs to its end, and the wait below lasts as long.
    if (m_cancel && m_cancellable)
        m_cancel->store(true);
    // Queued behind a job that has not begun yet, so that it still runs (or, cancelled,
    // stops at its first check) rather than being dropped unseen.
    QMetaObject::invokeMethod(
        m_runner, [] { QThread::currentThread()->quit(); }, Qt::QueuedConnection);
    // A result that arrives meanwhile is not delivered: calls queued to this object vanish with
    // it, so `done` does not run.
    m_thread->wait();
    delete m_thread;
}

bool DatabaseWorker::start(const QString &label, bool cancellable, Job job, Done done)
{
    // A plain bool without a lock, so jobs are to be started from the owner's thread.
    if (m_busy)
        return false;
    m_busy = true;
    m_label = label;
    m_cancellable = cancellable;
    m_progress = -1;
    // A new flag for each job, so a cancel meant for an earlier one cannot stop this one. Shared
    // ownership keeps it alive for the worker thread.
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    Q_EMIT busyChanged();
    Q_EMIT progressChanged();

    QPointer<DatabaseWorker> self(this);
    auto cancel = m_cancel;
    Runner *runner = m_runner;
    QMetaObject::invokeMethod(
        m_runner,
        [self, cancel, runner, job = std::move(job), done = std::move(done)]() mutable {
            Control control(self, cancel);
            const QVariant result = job(*runner->database(), control);
            QMetaObject::invokeMethod(
                self.data(),
                [self, result, done = std::move(done)] {
                    if (!self)
                        return;
                    // Cleared before `done` is called, so that `done` may start the next job. In
                    // that case `finished` is emitted while busy is true again.
                    self->m_busy = false;
                    self->m_cancel.reset();
                    Q_EMIT self->busyChanged();
                    if (done)
                        done(result);
                    Q_EMIT self->finished();
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    return true;
}

void DatabaseWorker::post(std::function<QVariant(DbManager &db)> task, Done done)
{
    QPointer<DatabaseWorker> self(this);
    Runner *runner = m_runner;
    QMetaObject::invokeMethod(
        m_runner,
        [self, runner, task = std::move(task), done = std::move(done)]() mutable {
            const QVariant result = task(*runner->database());
            // Without a callback the result is dropped and nothing is queued back.
            if (!done)
                return;
            QMetaObject::invokeMethod(
                self.data(),
                [self, result, done = std::move(done)] {
                    if (self)
                        done(result);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void DatabaseWorker::cancel()
{
    // Only raises the flag; the job goes on until it next asks. Between jobs there is no flag and
    // the call does nothing.
    if (m_cancel && m_cancellable)
        m_cancel->store(true);
}

bool DatabaseWorker::waitForIdle(int msecs)
{
    QDeadlineTimer deadline(msecs);
    // Busy is cleared by a call queued to this thread, so the wait has to handle events; merely
    // sleeping would run out the time. Posted tasks do not count as busy.
    while (m_busy && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return !m_busy;
}

void DatabaseWorker::publishProgress(double progress)
{
    // A repeated value, such as -1 from a job of unknown length, causes no signal.
    if (!m_busy || progress == m_progress)
        return;
    m_progress = progress;
    Q_EMIT progressChanged();
}
