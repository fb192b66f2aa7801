/*
 * Drives DatabasePreparation::run() over real database files that either need no long work or were
 * set back so that some is due. A helper writes and closes a filled file, the test undoes one part
 * of it through a separate connection, and a further connection then runs the preparation. What
 * the connections share is the file, reached by its path. The long case depends on order: a second
 * connection must hold the write lock before run() starts and give it up from the callback that
 * shows the progress.
 */
#include "DatabasePreparation.h"
#include "DatabaseWorker.h"
#include "DbManager.h"
#include "TestSupport.h"

#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace {

QVariant scalar(const QSqlDatabase &db, const QString &sql)
{
    // A failed statement and an empty result both give an invalid QVariant.
    QSqlQuery q(db);
    return q.exec(sql) && q.next() ? q.value(0) : QVariant();
}

bool exec(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    // The statement is logged with its error because preparedFile() does not look at the result.
    qWarning() << sql << q.lastError().text();
    return false;
}

// A file of this version with a few thousand tasks and customers.
QString preparedFile()
{
    const QString path = TestSupport::freshDbPath();
    // The connection ends with the function, so a caller opens the path with this one gone.
    DbManager db(u"fill"_s);
    if (!db.open(path))
        return {};
    db.createSchema();
    // The rows below name user_id 1, so they count on ann getting that id in the new file.
    exec(db.database(),
         u"INSERT INTO users (username, password_hash, salt, name, role, active) "
         u"VALUES ('ann', x'00', x'00', 'Ann', 'user', 1)"_s);
    // Active alternates and level runs through 0 to 9: task 1 gets active 1 and level 1, task 3000
    // gets 0 and 0.
    exec(db.database(),
         u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
         u"INSERT INTO tasks (user_id, name, active, level) SELECT 1, 'task ' || i, i % 2, i % 10 "
         u"FROM n"_s);
    exec(db.database(),
         u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
         u"INSERT INTO customers (user_id, name) SELECT 1, 'customer ' || i FROM n"_s);
    db.createSchema(); // the keys of the rows just written
    return path;
}

bool workerConnectionOpen()
{
    // Qt lists connections for the whole process, so a worker connection that run() failed to
    // remove would still be found here by its prefix.
    const QStringList names = QSqlDatabase::connectionNames();
    return std::any_of(names.cbegin(), names.cend(),
                       [](const QString &name) { return name.startsWith(u"dayledger-worker"_s); });
}

} // namespace

// Start-up brings the file up to this version: on the spot when nothing is to do, on a worker
// (with its progress handed out to be shown) when there is.
class TestDatabasePreparation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void nothingLongIsDoneOnTheSpot_data()
    {
        QTest::addColumn<bool>("fresh");
        QTest::newRow("a file of this version") << false;
        QTest::newRow("a new file") << true;
    }

    void nothingLongIsDoneOnTheSpot()
    {
        QFETCH(bool, fresh);
        const QString path = fresh ? TestSupport::freshDbPath() : preparedFile();
        DbManager db;
        QVERIFY(db.open(path));
        // A new file does report work, yet the checks below expect it to be done without the
        // progress being shown.
        QCOMPARE(db.schemaWorkNeeded(), fresh);
        bool shown = false;
        const auto outcome = DatabasePreparation::run(
            db, [&](DatabaseWorker &) { shown = true; }, {}, 0);
        QCOMPARE(outcome, DatabasePreparation::Outcome::Ready);
        QVERIFY(!shown);
        QVERIFY(!workerConnectionOpen());
        QVERIFY(!db.schemaWorkNeeded());
    }

    // Each kind of long work, done on a worker while the caller's events go on; given up
    // through the worker, it leaves the file as it was.
    void longWorkRunsOnAWorker_data()
    {
        QTest::addColumn<QString>("work");
        QTest::addColumn<bool>("cancel");
        const QStringList works{ u"indexes"_s, u"collation"_s, u"keys"_s };
        // Three kinds of work, each run to its end and given up, make six rows.
        for (const QString &work : works) {
            QTest::addRow("%s", qPrintable(work)) << work << false;
            QTest::addRow("%s, given up", qPrintable(work)) << work << true;
        }
    }

    void longWorkRunsOnAWorker()
    {
        QFETCH(QString, work);
        QFETCH(bool, cancel);
        const QString path = preparedFile();
        {
            // The inner block closes this connection before the one under test opens the file.
            DbManager older(u"older"_s);
            QVERIFY(older.open(path));
            if (work == u"indexes"_s) {
                // Indexes that SQLite makes itself for UNIQUE and PRIMARY KEY have no SQL text and
                // cannot be dropped, so they are left out.
                QSqlQuery indexes(older.database());
                QVERIFY(indexes.exec(u"SELECT name FROM sqlite_master WHERE type = 'index' "
                                     u"AND sql IS NOT NULL"_s));
                // The names are gathered first, since SQLite refuses to drop an index while a
                // SELECT on the same connection is still being read.
                QStringList names;
                while (indexes.next())
                    names << indexes.value(0).toString();
                QVERIFY(!names.isEmpty());
                for (const QString &name : std::as_const(names))
                    QVERIFY(exec(older.database(), u"DROP INDEX \"%1\""_s.arg(name)));
            } else if (work == u"collation"_s) {
                QVERIFY(exec(older.database(),
                             u"UPDATE search_meta SET value = 'another' "
                             u"WHERE name = 'sort_collation'"_s));
            } else {
                QVERIFY(
                    exec(older.database(), u"UPDATE tasks SET name_key = NULL WHERE id % 3 = 0"_s));
            }
        }
        DbManager db;
        QVERIFY(db.open(path));
        QVERIFY(db.schemaWorkNeeded());
        const QVariant tasks = scalar(db.database(), u"SELECT COUNT(*) FROM tasks"_s);

        // Another program holds the write lock until the progress is shown, so the work is
        // still under way then, however fast the machine.
        DbManager holder(u"holder"_s);
        QVERIFY(holder.open(path));
        // IMMEDIATE takes the write lock at once, where a plain BEGIN would wait for the first
        // write.
        QVERIFY(exec(holder.database(), u"BEGIN IMMEDIATE"_s));
        int shown = 0;
        int hidden = 0;
        const auto outcome = DatabasePreparation::run(
            db,
            [&](DatabaseWorker &worker) {
                ++shown;
                QVERIFY(worker.busy());
                QCOMPARE(worker.label(), u"Preparing the database…"_s);
                QVERIFY(worker.cancellable());
                // The cancel comes before the COMMIT, so the worker is still shut out by the lock
                // when it is asked to stop.
                if (cancel)
                    worker.cancel();
                exec(holder.database(), u"COMMIT"_s);
            },
            [&] {
                QCOMPARE(shown, 1);
                ++hidden;
            },
            0);
        QCOMPARE(shown, 1);
        QCOMPARE(hidden, 1);
        QCOMPARE(outcome,
                 cancel ? DatabasePreparation::Outcome::Cancelled
                        : DatabasePreparation::Outcome::Ready);
        // Work given up is still due, and finished work is not, so the expected value is the
        // cancel flag itself.
        QCOMPARE(db.schemaWorkNeeded(), cancel);
        QCOMPARE(scalar(db.database(), u"SELECT COUNT(*) FROM tasks"_s), tasks);
        QVERIFY(!workerConnectionOpen());
    }
};

DAYLEDGER_TEST_MAIN(TestDatabasePreparation)

#include "tst_databasepreparation.moc"
