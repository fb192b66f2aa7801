/*
 * Runs jobs one at a time on a separate thread and brings each result back to the thread of the
 * SyncWorker. A job is posted to the Runner, which lends it a database connection and network
 * manager, and its result returns as a queued call that ends the busy state. Only the cancel flag
 * is shared between the threads.
 */
#include "SyncWorker.h"

#include "BusyTimeout.h"
#include "DbManager.h"
#include "Logging.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QThread>

namespace {

// Gives each Runner its own connection name, as Qt's connection names are shared by the whole
// process.
std::atomic<int> g_syncWorkers{ 0 };

} // namespace

// Made on the worker thread's side and used only there: a connection and a network manager
// belong to the thread that made them.
class SyncWorker::Runner : public QObject
{
public:
    // Runs on the creating thread, so it opens nothing; the connection and network manager are
    // made at their first use within a job.
    explicit Runner(const QString &path)
        : m_path(path)
        , m_connectionName(QStringLiteral("dayledger-sync-%1").arg(++g_syncWorkers))
    {
    }

    DbManager &database()
    {
        if (!m_db) {
            m_db = std::make_unique<DbManager>(m_connectionName);
            // Off the window's thread, a read may wait as long as a write.
            m_db->setBusyTimeouts(BusyTimeout::kWriteMsecs, BusyTimeout::kWriteMsecs);
            // Not tried again: m_db stays set, so jobs must cope with queries that fail.
            if (!m_db->open(m_path))
                qCWarning(lcSync) << "The sync cannot open the database" << m_path;
        }
        return *m_db;
    }

    QNetworkAccessManager &network()
    {
        if (!m_network)
            m_network = std::make_unique<QNetworkAccessManager>();
        return *m_network;
    }

    ~Runner() override
    {
        m_network.reset();
        m_db.reset();
    }

private:
    QString m_path;
    QString m_connectionName;
    std::unique_ptr<DbManager> m_db;
    std::unique_ptr<QNetworkAccessManager> m_network;
};

SyncWorker::SyncWorker(const QString &databasePath, QObject *parent)
    : QObject(parent)
    , m_thread(new QThread)
    , m_runner(new Runner(databasePath))
{
    m_thread->setObjectName(QStringLiteral("sync"));
    m_runner->moveToThread(m_thread);
    // The deferred delete is still handled on the worker thread as it ends, where the connection
    // must be closed.
    connect(m_thread, &QThread::finished, m_runner, &QObject::deleteLater);
    m_thread->start();
}

SyncWorker::~SyncWorker()
{
    if (m_cancel)
        m_cancel->store(true);
    // Queued behind a job already posted, so that one returns first.
    QMetaObject::invokeMethod(
        m_runner, [] { QThread::currentThread()->quit(); }, Qt::QueuedConnection);
    m_thread->wait();
    delete m_thread;
}

bool SyncWorker::start(Job job, Done done)
{
    if (m_busy)
        return false;
    m_busy = true;
    // A new flag for each job, so an earlier cancel() cannot stop this one.
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    Q_EMIT busyChanged();
    QPointer<SyncWorker> self(this);
    auto cancel = m_cancel;
    Runner *runner = m_runner;
    QMetaObject::invokeMethod(
        m_runner,
        [self, cancel, runner, job = std::move(job), done = std::move(done)]() mutable {
            const QVariant result = job(runner->database(), runner->network(), *cancel);
            QMetaObject::invokeMethod(
                self.data(),
                [self, result, done = std::move(done)] {
                    if (!self)
                        return;
                    // The state is cleared before done runs, so that done can start the next job.
                    self->m_busy = false;
                    self->m_cancel.reset();
                    Q_EMIT self->busyChanged();
                    if (done)
                        done(result);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    return true;
}

void SyncWorker::cancel()
{
    if (m_cancel)
        m_cancel->store(true);
}

bool SyncWorker::waitForIdle(int msecs)
{
    QDeadlineTimer deadline(msecs);
    // The end of a job arrives as an event on this thread; without processing events m_busy would
    // never fall.
    while (m_busy && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return !m_busy;
}
