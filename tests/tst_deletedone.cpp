// Delete Done on the database worker: the file it leaves, its undo, and a process that dies
// while it runs. The dying process is this executable, started with "--delete-done-child".

#include "DatabaseWorker.h"
#include "DeleteUndo.h"
#include "SqliteHandle.h"
#include "Translations.h"
#include "tst_taskservice_fixture.h"

#include <QLocale>
#include <QProcess>
#include <QSqlRecord>

#include <sqlite3.h>

#include <atomic>
#include <csignal>

using namespace TaskFixture;
using namespace Qt::StringLiterals;

namespace {

// Shared by main(), which looks for it, and the test that starts the child, so the two cannot
// drift apart.
const char *const kChildFlag = "--delete-done-child";
// Must match the seed: i % 5 < 3 holds for three of every five of the 2,000 tasks.
constexpr int kDoneOfAnn = 1200;

using Dump = QMap<QString, QList<QVariantMap>>;

// Every row of every table, the full-text index's own tables included, in row order.
Dump dumpOf(const QSqlDatabase &db)
{
    Dump dump;
    QSqlQuery tables(db);
    // Temporary tables are not listed in sqlite_master, so the rows kept for an undo do not show
    // in a dump; workerTempTables() looks for those.
    tables.exec(u"SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"_s);
    while (tables.next()) {
        const QString table = tables.value(0).toString();
        QSqlQuery q(db);
        // A table without rowids reads in the order of its key.
        if (!q.exec(u"SELECT * FROM \"%1\" ORDER BY rowid"_s.arg(table)))
            q.exec(u"SELECT * FROM \"%1\""_s.arg(table));
        QList<QVariantMap> rows;
        while (q.next()) {
            // Values are keyed by column name, so two dumps compare equal whatever the column
            // order.
            QVariantMap values;
            const QSqlRecord record = q.record();
            for (int i = 0; i < record.count(); ++i)
                values.insert(record.fieldName(i), q.value(i));
            rows.append(values);
        }
        dump.insert(table, rows);
    }
    return dump;
}

// The services of one window on one file, with or without the worker.
struct Window
{
    // The serial number gives each window its own connection name, so two windows can be open in
    // one process. The worker gets the path instead of this connection, as it opens its own. The
    // first page is loaded last, once the undo and the worker are attached.
    Window(const QString &path, AuthService *auth, bool onWorker)
        : db(u"window-%1"_s.arg(++serial))
    {
        db.open(path);
        tasks = std::make_unique<TaskService>(&db, auth, &model);
        undo = std::make_unique<DeleteUndo>(auth);
        tasks->setDeleteUndo(undo.get());
        if (onWorker) {
            worker = std::make_unique<DatabaseWorker>(path);
            tasks->setWorker(worker.get());
        }
        tasks->loadPage(1);
    }
    ~Window()
    {
        // The worker goes first: its destructor waits for a running job, and the service and the
        // undo that the job may report to still exist then.
        worker.reset();
        undo.reset();
        tasks.reset();
    }

    static inline int serial = 0;
    DbManager db;
    TaskTableModel model;
    std::unique_ptr<TaskService> tasks;
    std::unique_ptr<DeleteUndo> undo;
    std::unique_ptr<DatabaseWorker> worker;
};

// What the worker's connection holds in its temporary schema.
qint64 workerTempTables(DatabaseWorker &worker)
{
    // A result of -1 means the query failed and -2 that no answer came within ten seconds; neither
    // can pass for an empty schema.
    qint64 count = -1;
    bool answered = false;
    // A temporary schema belongs to one connection, so the question has to be asked on the
    // worker's own; the test's connection would see its own tables.
    worker.post(
        [](DbManager &db) {
            QSqlQuery q(db.database());
            return q.exec(u"SELECT COUNT(*) FROM sqlite_temp_master WHERE type = 'table'"_s)
                    && q.next()
                ? q.value(0)
                : QVariant();
        },
        [&](const QVariant &result) {
            count = result.isValid() ? result.toLongLong() : -1;
            answered = true;
        });
    // Waiting this way keeps the event loop going, which the answer needs to reach this thread.
    if (!QTest::qWaitFor([&] { return answered; }, 10000))
        return -2;
    return count;
}

// ---------------------------------------------------------------- the child

void dieNow(sqlite3_context *context, int, sqlite3_value **)
{
    // The trigger calls this once for each deleted row, so the process dies at the 1,000th of
    // 1,200, with the transaction well under way. SIGKILL cannot be caught: no destructor runs and
    // no rollback is made.
    static std::atomic<int> deleted{ 0 };
    if (++deleted == 1000)
        std::raise(SIGKILL);
    sqlite3_result_null(context);
}

int dieAtCommit(void *)
{
    // SQLite calls the hook just before it commits. Returning 0 would let the commit go on; any
    // other value would turn it into a rollback.
    std::raise(SIGKILL);
    return 0;
}

// Signs in, arms the worker's connection to die at `where`, and runs Delete Done.
int runChild(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The arguments are the program, the flag, the path and the place to die. A failed setup
    // returns 2, a normal exit, which the parent tells from the death it expects.
    if (argc < 4)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[2]);
    const QByteArray where = argv[3];
    DbManager accounts;
    if (!accounts.open(path))
        return 2;
    AuthService auth(&accounts);
    if (!auth.login(u"ann"_s, u"password1"_s))
        return 2;
    Window window(path, &auth, true);
    bool armed = false;
    // Armed before the delete is asked for and on the connection that will run it, since hooks,
    // SQL functions and temporary triggers all belong to a single connection.
    window.worker->post(
        [where](DbManager &db) {
            sqlite3 *handle = SqliteHandle::of(db.database());
            if (where == "commit") {
                sqlite3_commit_hook(handle, dieAtCommit, nullptr);
                return QVariant(true);
            }
            // The function is registered before the trigger that calls it. Being temporary, the
            // trigger leaves nothing in the file, so the parent can compare every table.
            QSqlQuery trigger(db.database());
            return QVariant(
                sqlite3_create_function(handle, "die_now", 0, SQLITE_UTF8, nullptr, dieNow, nullptr,
                                        nullptr)
                    == SQLITE_OK
                && trigger.exec(u"CREATE TEMP TRIGGER die_midway AFTER DELETE ON main.tasks "
                                u"BEGIN SELECT die_now(); END"_s));
        },
        [&armed](const QVariant &result) { armed = result.toBool(); });
    // A setup that failed leaves armed false and ends here as well, after the full ten seconds.
    if (!QTest::qWaitFor([&armed] { return armed; }, 10000))
        return 2;
    if (!window.tasks->deleteAllInactive())
        return 2;
    window.worker->waitForIdle(60000);
    return 3; // still alive: the delete never reached the point it should have died at
}

} // namespace

// Each test starts from a newly seeded file and judges Delete Done by comparing whole dumps or by
// counting rows. Windows are opened on that file or on copies of it, with the worker where the
// test is about the worker.
class TestDeleteDone : public Base
{
    Q_OBJECT

    // Ann with 1,200 done and 800 pending tasks, some linked, some uploaded to her calendar
    // server; Ben with done tasks of his own.
    void seed()
    {
        exec(u"INSERT INTO sync_accounts (user_id, server_url, username) "
             u"VALUES (1, 'https://dav.example/', 'ann')"_s);
        const int acme = addCustomer(kAnn, u"Acme"_s);
        // An active of 1 means done here: in each run of five, the tasks with i % 5 of 0, 1 or 2
        // are done, which makes 1,200. Every seventh task is linked to the customer.
        exec(uR"(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)
                 INSERT INTO tasks (user_id, name, active, level, customer_id, notes, uid)
                 SELECT 1, 'task ' || i, i % 5 < 3, i % 10, CASE WHEN i % 7 = 0 THEN %1 ELSE 0 END,
                        'notes ' || i, 'uid-' || i FROM n)"_s.arg(acme));
        exec(uR"(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50)
                 INSERT INTO tasks (user_id, name, active, level) SELECT 2, 'ben ' || i, 1, 5 FROM n)"_s);
        // Setting synced_rev to rev marks every third task as uploaded with no later change, so
        // the delete meets both uploaded tasks and tasks the server has not seen.
        exec(u"UPDATE sync_items SET href = '/cal/' || task_id || '.ics', etag = 'e', "
             u"synced_rev = rev WHERE task_id % 3 = 0"_s);
        // The first load fills the search keys, which is no change of the delete's.
        TaskTableModel model;
        TaskService(m_db.get(), m_ann.get(), &model).loadPage(1);
        // Later checks rely on this count, so a wrong seed fails here and not in the middle of a
        // test.
        QCOMPARE(scalar(u"SELECT COUNT(*) FROM tasks WHERE user_id = 1 AND active = 1"_s),
                 QVariant(kDoneOfAnn));
    }

    QString copyOfFile()
    {
        // Each call makes a separate file with the same content; an empty path means that the copy
        // failed.
        const QString path = TestSupport::freshDbPath();
        if (!TestSupport::copyDatabase(db(), path))
            return {};
        return path;
    }

private Q_SLOTS:
    void initTestCase() { prepareTemplate(); }

    void init()
    {
        // The expected label has "1,200" in it, and that grouping depends on the default locale.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        freshDatabase();
        seed();
    }

    void cleanup() { QLocale::setDefault(QLocale::system()); }

    // On the worker or on the window's connection, the file ends up the same, after the delete
    // and after taking it back (which brings every row back).
    void sameFileAsOnTheWindowsConnection_data()
    {
        QTest::addColumn<bool>("undo");
        QTest::newRow("deleted") << false;
        QTest::newRow("deleted, then taken back") << true;
    }

    void sameFileAsOnTheWindowsConnection()
    {
        QFETCH(bool, undo);
        // Taken before the copies are made, so it describes the starting point of both files.
        const Dump before = dumpOf(db());
        const QString windowsFile = copyOfFile();
        const QString workersFile = copyOfFile();
        QVERIFY(!windowsFile.isEmpty() && !workersFile.isEmpty());

        Window window(windowsFile, m_ann.get(), false);
        // Without a worker the delete is over when the call returns, so the undo can follow at
        // once.
        QVERIFY(window.tasks->deleteAllInactive());
        if (undo)
            QVERIFY(window.undo->undo());

        Window worked(workersFile, m_ann.get(), true);
        // Set up before the delete, so that both changes are counted: working on, then off.
        QSignalSpy working(worked.tasks.get(), &TaskService::workingChanged);
        QVERIFY(worked.tasks->deleteAllInactive());
        QVERIFY(worked.tasks->working());
        QCOMPARE(worked.tasks->workLabel(), u"Deleting 1,200 done tasks…"_s);
        QVERIFY(!worked.tasks->deleteAllInactive()); // one at a time
        QTRY_VERIFY_WITH_TIMEOUT(!worked.tasks->working(), 30000);
        QCOMPARE(working.count(), 2);
        QCOMPARE(worked.tasks->lastError(), QString());
        QCOMPARE(worked.tasks->activeCount(), 0); // the page read again
        QCOMPARE(worked.undo->message(), u"Deleted 1200 done tasks"_s);
        if (undo) {
            // Created after the delete has finished, so the one signal counted belongs to the
            // undo.
            QSignalSpy tasksChanged(worked.tasks.get(), &TaskService::tasksChanged);
            QVERIFY(worked.undo->undo());
            QVERIFY(worked.undo->restoring());
            // The offer is used up as soon as the restore starts, so a second undo cannot begin
            // beside it.
            QVERIFY(!worked.undo->canUndo());
            QTRY_VERIFY_WITH_TIMEOUT(!worked.undo->restoring(), 30000);
            QVERIFY(!worked.undo->shown());
            QCOMPARE(tasksChanged.count(), 1);
            QCOMPARE(worked.tasks->activeCount(), kDoneOfAnn);
            // The tasks must match the original file. The other tables are compared between the
            // two copies below, where both paths may leave the same traces of a delete and its
            // undo.
            QCOMPARE(dumpOf(worked.db.database()).value(u"tasks"_s), before.value(u"tasks"_s));
        }
        const Dump windows = dumpOf(window.db.database());
        const Dump workers = dumpOf(worked.db.database());
        // The loop visits the tables of one dump, so an extra table in the other would go
        // unnoticed without this check.
        QCOMPARE(workers.keys(), windows.keys());
        for (auto it = windows.cbegin(); it != windows.cend(); ++it)
            QVERIFY2(workers.value(it.key()) == it.value(), qPrintable(it.key()));
        // From the 2,050 seeded tasks 850 remain after the delete, and all 2,050 after the undo.
        QCOMPARE(workers.value(u"tasks"_s).size(),
                 before.value(u"tasks"_s).size() - (undo ? 0 : kDoneOfAnn));
        // Nothing of the kept rows outlives the undo.
        if (undo)
            QCOMPARE(workerTempTables(*worked.worker), 0);
    }

    // The copies live on the worker's connection: they go there when the offer ends.
    void copiesGoWithTheOffer_data()
    {
        QTest::addColumn<QString>("end");
        QTest::newRow("signed out") << u"logout"_s;
        QTest::newRow("dismissed") << u"dismiss"_s;
        QTest::newRow("a newer delete") << u"delete"_s;
    }

    void copiesGoWithTheOffer()
    {
        QFETCH(QString, end);
        // The window gets a sign-in of its own, so the logout below ends that one and not the
        // session of m_ann.
        AuthService ann(m_db.get());
        QVERIFY(ann.login(u"ann"_s, u"password1"_s));
        Window worked(m_db->database().databaseName(), &ann, true);
        QVERIFY(worked.tasks->deleteAllInactive());
        QTRY_VERIFY_WITH_TIMEOUT(!worked.tasks->working(), 30000);
        QVERIFY(worked.undo->canUndo());
        // Shows that the copies were there, without which the zero below would prove nothing.
        QVERIFY(workerTempTables(*worked.worker) > 0);
        if (end == u"logout"_s) {
            ann.logout();
        } else if (end == u"dismiss"_s) {
            worked.undo->dismiss();
        } else {
            // Read before the delete, because row 0 may be another task afterwards.
            const QString name = worked.model.nameAt(0);
            QVERIFY(worked.tasks->deleteTask(worked.model.taskIdAt(0)));
            QCOMPARE(worked.undo->message(), u"Deleted \"%1\""_s.arg(name));
        }
        QCOMPARE(workerTempTables(*worked.worker), 0);
        // After a newer delete there is something to take back again, so that case is left out.
        if (end != u"delete"_s)
            QVERIFY(!worked.undo->undo());
    }

    // While the worker runs another job (a backup, an import) Delete Done is refused, and says so.
    void refusedWhileTheWorkerIsBusy()
    {
        Window worked(m_db->database().databaseName(), m_ann.get(), true);
        // The job keeps the worker busy until the test sets the flag, so the refusal does not
        // depend on timing.
        std::atomic<bool> release{ false };
        QVERIFY(worked.worker->start(u"Backing up"_s, false, [&release](DbManager &, JobControl &) {
            while (!release.load())
                QThread::msleep(5);
            return QVariant();
        }));
        QVERIFY(!worked.tasks->deleteAllInactive());
        QVERIFY(!worked.tasks->working());
        QCOMPARE(worked.tasks->lastError(),
                 u"Could not delete the done tasks: the database is busy."_s);
        // Has to come before the wait, or the job would never end.
        release = true;
        QVERIFY(worked.worker->waitForIdle(10000));
        QCOMPARE(scalar(u"SELECT COUNT(*) FROM tasks WHERE user_id = 1 AND active = 1"_s),
                 QVariant(kDoneOfAnn));
    }

    // A process that dies while the delete runs, or as it commits, leaves every row.
    void deathLeavesEveryRow_data()
    {
        QTest::addColumn<QByteArray>("where");
        QTest::newRow("in the middle of the delete") << QByteArray("delete");
        QTest::newRow("at the commit") << QByteArray("commit");
    }

    void deathLeavesEveryRow()
    {
        QFETCH(QByteArray, where);
        const Dump before = dumpOf(db());
        // The child works on the test's own file, so the dump above is its exact starting point.
        const QString path = m_db->database().databaseName();
        QProcess child;
        // Passes the child's error output on, so a failed setup can be read in the test's log.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    { QString::fromLatin1(kChildFlag), path, QString::fromLatin1(where) });
        QVERIFY(child.waitForFinished(60000));
        // Being killed by a signal counts as a crash. The child's own return codes, 2 and 3, are
        // normal exits and fail here.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        // The parent's connection is closed first, so the file is read by a new one, as after a
        // restart, and SQLite drops what was never committed.
        m_db.reset();
        DbManager after(u"after"_s);
        QVERIFY(after.open(path));
        QSqlQuery check(after.database());
        // A sound file gives a single row reading "ok".
        QVERIFY(check.exec(u"PRAGMA integrity_check"_s) && check.next());
        QCOMPARE(check.value(0).toString(), u"ok"_s);
        const Dump now = dumpOf(after.database());
        QCOMPARE(now.keys(), before.keys());
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QVERIFY2(now.value(it.key()) == it.value(), qPrintable(it.key()));
    }
};

int main(int argc, char *argv[])
{
    // Comes before the branch, so the child process is isolated in the same way as the tests.
    TestSupport::isolate();
    // Decided before the application object is made, since runChild() creates its own and a
    // process may have just one.
    if (argc > 1 && qstrcmp(argv[1], kChildFlag) == 0)
        return runChild(argc, argv);
    QCoreApplication app(argc, argv);
    // Installed before the tests run, because they compare messages word for word, plural forms
    // included.
    Translations::install(&app);
    TestDeleteDone tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_deletedone.moc"
