/*
 * Jobs run through a DatabaseWorker on its own thread and connection, and the tests then check
 * what they left in the file through a second connection, m_db. A job's return value travels as a
 * QVariant to the callback given to start(). Tests read that value only after waitForIdle() has
 * returned, while flags shared with a running job are atomics. Each test gets a new path and
 * schema from init().
 */
#include "DatabaseWorker.h"
#include "DbManager.h"
#include "TestSupport.h"
#include "WriteTransaction.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QThread>

#include <atomic>

namespace {

int taskCount(const QSqlDatabase &db)
{
    // A failed query gives -1, so it can't pass for an empty table, which gives 0.
    QSqlQuery q(db);
    return q.exec(QStringLiteral("SELECT COUNT(*) FROM tasks")) && q.next() ? q.value(0).toInt()
                                                                            : -1;
}

// Inserts `rows` tasks in one transaction on the worker's connection, reporting each row,
// and rolls back when cancelled.
DatabaseWorker::Job insertTasks(int rows, std::atomic<bool> *started = nullptr)
{
    // The captured pointer must stay valid until the job has run, which may be after insertTasks()
    // has returned.
    return [rows, started](DbManager &db, JobControl &control) -> QVariant {
        if (started)
            started->store(true);
        // Declared before the query, so on an early return the query is destroyed first and the
        // uncommitted transaction last.
        WriteTransaction transaction(db.database());
        QSqlQuery insert(db.database());
        insert.prepare(QStringLiteral("INSERT INTO tasks (user_id, name) VALUES (1, :name)"));
        for (int i = 0; i < rows; ++i) {
            if (control.cancelled())
                return false;
            insert.bindValue(QStringLiteral(":name"), QStringLiteral("t%1").arg(i));
            if (!insert.exec())
                return false;
            // Counting from i + 1 makes the last row report rows of rows, such as 300 of 300,
            // which is the progress of 1.0 expected below.
            control.setProgress(i + 1, rows);
        }
        return transaction.commit();
    };
}

} // namespace

class TestDatabaseWorker : public QObject
{
    Q_OBJECT

    std::unique_ptr<DbManager> m_db;
    QString m_path;

private Q_SLOTS:
    void init()
    {
        // Without the reset, the old manager would still exist while make_unique builds the new
        // one, as the assignment destroys it only afterwards.
        m_db.reset();
        m_path = TestSupport::freshDbPath();
        m_db = std::make_unique<DbManager>();
        QVERIFY(m_db->open(m_path));
        m_db->createSchema();
    }

    void runsOnItsOwnThreadAndConnection()
    {
        DatabaseWorker worker(m_path);
        QSignalSpy busy(&worker, &DatabaseWorker::busyChanged);
        QVariant result;
        QThread *jobThread = nullptr;
        QString jobConnection;
        QVERIFY(worker.start(
            QStringLiteral("Adding"), false,
            [&](DbManager &db, JobControl &control) {
                jobThread = QThread::currentThread();
                jobConnection = db.database().connectionName();
                return insertTasks(300)(db, control);
            },
            [&](const QVariant &value) {
                // The worker must already be idle when the callback runs. A failure here leaves
                // only the lambda, but result then stays unset and the comparison below fails too.
                QVERIFY(!worker.busy());
                result = value;
            }));
        QVERIFY(worker.busy());
        QCOMPARE(worker.label(), QStringLiteral("Adding"));
        QVERIFY(!worker.start(QStringLiteral("Second"), false, insertTasks(1))); // one at a time
        QVERIFY(worker.waitForIdle(10000));
        QCOMPARE(result, QVariant(true));
        QVERIFY(jobThread != QThread::currentThread());
        QVERIFY(jobConnection != m_db->database().connectionName());
        // One change to busy and one back to idle; the refused second start adds none.
        QCOMPARE(busy.count(), 2);
        QCOMPARE(worker.progress(), 1.0);
        QCOMPARE(taskCount(m_db->database()), 300);
    }

    void cancelRollsTheJobBack()
    {
        DatabaseWorker worker(m_path);
        std::atomic<bool> started{ false };
        QVariant result;
        QVERIFY(worker.start(
            QStringLiteral("Adding"), true,
            [&started](DbManager &db, JobControl &control) {
                started.store(true);
                // Waits for the cancel, as a long job would still be running.
                while (!control.cancelled())
                    QThread::msleep(1);
                // The wait ended because cancelled() was true, so insertTasks() returns false at i
                // = 0, before its first insert.
                return insertTasks(10)(db, control);
            },
            [&result](const QVariant &value) { result = value; }));
        // Cancelling only once the job has begun makes sure that a running job is what gets
        // cancelled.
        QTRY_VERIFY(started.load());
        worker.cancel();
        QVERIFY(worker.waitForIdle(10000));
        QCOMPARE(result, QVariant(false));
        QCOMPARE(taskCount(m_db->database()), 0);
    }

    void notCancellableIgnoresCancel()
    {
        DatabaseWorker worker(m_path);
        QVariant result;
        QVERIFY(worker.start(QStringLiteral("Adding"), false, insertTasks(50),
                             [&result](const QVariant &value) { result = value; }));
        worker.cancel();
        QVERIFY(worker.waitForIdle(10000));
        QCOMPARE(result, QVariant(true));
        QCOMPARE(taskCount(m_db->database()), 50);
    }

    // A file that could not be opened at the first job is opened at the next one.
    void opensAgainAfterAFailedOpen()
    {
        const QString path = TestSupport::freshDbPath();
        // A directory at the path keeps it from being opened as a database file until rmdir()
        // clears the way.
        QVERIFY(QDir().mkdir(path));
        DatabaseWorker worker(path);
        QVariant seen;
        // The job runs even when opening failed, so it can report the state itself.
        const auto isOpen = [](DbManager &db, JobControl &) -> QVariant { return db.isOpen(); };
        const auto keep = [&seen](const QVariant &result) { seen = result; };
        QVERIFY(worker.start(QStringLiteral("first"), false, isOpen, keep));
        QVERIFY(worker.waitForIdle(10000));
        QCOMPARE(seen, QVariant(false));
        QVERIFY(QDir().rmdir(path));
        QVERIFY(worker.start(QStringLiteral("second"), false, isOpen, keep));
        QVERIFY(worker.waitForIdle(10000));
        QCOMPARE(seen, QVariant(true));
    }

    void destroyingWaitsForTheJob()
    {
        // Declared outside the inner block to outlive the worker, whose destructor runs at the
        // closing brace. The flag is set whether insertTasks() commits or stops early, so the test
        // holds even if destruction cancels the job.
        std::atomic<bool> finished{ false };
        {
            DatabaseWorker worker(m_path);
            QVERIFY(worker.start(QStringLiteral("Adding"), true,
                                 [&finished](DbManager &db, JobControl &control) {
                                     const QVariant result = insertTasks(20)(db, control);
                                     finished.store(true);
                                     return result;
                                 }));
        }
        QVERIFY(finished.load());
    }
};

DAYLEDGER_TEST_MAIN(TestDatabaseWorker)
#include "tst_databaseworker.moc"
