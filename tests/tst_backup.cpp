// The database's backups: consistent while the window writes, seven kept, restored for one
// account without touching the others', and no save told success lost to a restore.

#include "AuthService.h"
#include "BackupFolder.h"
#include "BackupService.h"
#include "CustomerService.h"
#include "DatabaseBackup.h"
#include "DatabaseWorker.h"
#include "DbManager.h"
#include "StoredTime.h"
#include "TaskService.h"
#include "TestSupport.h"

#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <memory>

namespace {

// Used as a mask: a mode ANDed with it must come out empty for the file to be its owner's alone.
// 0600 leaves nothing, while 0640 would leave ReadGroup and fail the comparison.
constexpr QFileDevice::Permissions kGroupOrOther = QFileDevice::ReadGroup | QFileDevice::WriteGroup
    | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther
    | QFileDevice::ExeOther;

// id -> name of every task in the file.
QMap<int, QString> tasksIn(const QSqlDatabase &db)
{
    // QMap keeps its keys sorted, so firstKey() and lastKey() of the result are the lowest and
    // highest task id, which backupWhileWritesGoOn() relies on. A failed query gives an empty map.
    QMap<int, QString> tasks;
    QSqlQuery query(db);
    if (query.exec(QStringLiteral("SELECT id, name FROM tasks"))) {
        while (query.next())
            tasks.insert(query.value(0).toInt(), query.value(1).toString());
    }
    return tasks;
}

QMap<int, QString> tasksInFile(const QString &path)
{
    DbManager file(QStringLiteral("inspect"));
    // The row with key -1 carries the reason into the output when whole maps are compared, so that
    // a file that cannot be opened does not look like one without tasks.
    if (!file.open(path, DbManager::ReadOnly))
        return { { -1, QStringLiteral("cannot open") } };
    return tasksIn(file.database());
}

const QString kPassword = QStringLiteral("password1");

// An account's rows, table by table, every column: what a restore of it must put back, and
// what a restore of another account must leave alone.
static const QString kAccountRowsSql[] = {
    QStringLiteral("SELECT * FROM tasks WHERE user_id = %1 ORDER BY id"),
    QStringLiteral("SELECT * FROM customers WHERE user_id = %1 ORDER BY id"),
    QStringLiteral("SELECT * FROM customer_contacts WHERE customer_id IN"
                   " (SELECT id FROM customers WHERE user_id = %1) ORDER BY id"),
    QStringLiteral("SELECT * FROM sync_accounts WHERE user_id = %1"),
    QStringLiteral("SELECT * FROM sync_items WHERE account_id IN"
                   " (SELECT id FROM sync_accounts WHERE user_id = %1) ORDER BY task_id"),
    QStringLiteral("SELECT account_id, href, etag FROM sync_tombstones WHERE account_id IN"
                   " (SELECT id FROM sync_accounts WHERE user_id = %1) ORDER BY href"),
};

// Flattens an account into one list, table after table in the order of kAccountRowsSql and sorted
// within a table, so that two states of it can be compared with a single QCOMPARE.
QList<QVariantList> accountRows(const QSqlDatabase &db, int userId)
{
    QList<QVariantList> rows;
    for (const QString &sql : kAccountRowsSql) {
        QSqlQuery query(db);
        if (!query.exec(sql.arg(userId))) {
            // The error text stands in for the rows of a query that failed, and the remaining
            // tables are still read.
            rows.append({ query.lastError().text() });
            continue;
        }
        while (query.next()) {
            // Leads each row with the fourth word of its query: "SELECT * FROM tasks ..." splits
            // into SELECT, *, FROM and tasks, so a task row starts with `tasks`. A differing row
            // in a failed comparison can then be placed.
            QVariantList row{ sql.section(QLatin1Char(' '), 3, 3) };
            for (int i = 0; i < query.record().count(); ++i)
                row << query.value(i);
            rows.append(row);
        }
    }
    return rows;
}

// The query has no ORDER BY, so callers look names up in the list and do not depend on their
// positions.
QStringList taskNames(const QSqlDatabase &db, int userId)
{
    QStringList names;
    QSqlQuery query(db);
    if (query.exec(QStringLiteral("SELECT name FROM tasks WHERE user_id = %1").arg(userId))) {
        while (query.next())
            names << query.value(0).toString();
    }
    return names;
}

// Another connection of the process with its own account, as the sync's is.
struct OtherAccount
{
    // The members below hold pointers to this one and to `auth`, so the order of declaration
    // matters: the connection is constructed first and destroyed last.
    DbManager db{ QStringLiteral("other account") };
    AuthService auth{ &db };
    TaskService tasks{ &db, &auth, nullptr };
    CustomerService customers{ &db, &auth, nullptr };
};

} // namespace

// Each test gets a new database file with Ann as account 1, built by init(). Tests that need a
// second account call addBen(), which makes Ben account 2; the SQL in the tests has these two ids
// written in. The file is written through m_db and, for Ben, through his own connection, while
// m_backups copies and restores it in the background. Tests therefore start an operation, wait
// until busy() is false and only then look at the files and the message.
class TestBackup : public QObject
{
    Q_OBJECT

    QString m_path;
    std::unique_ptr<DbManager> m_db;
    std::unique_ptr<AuthService> m_auth;
    std::unique_ptr<DatabaseWorker> m_worker;
    std::unique_ptr<BackupService> m_backups;

    // Ben, the file's second account, signed in on a connection of his own.
    std::unique_ptr<OtherAccount> addBen()
    {
        // Ben is registered through Ann's connection and signs in through his own, which opens the
        // same file. The result is null if any step fails, so callers check it before use.
        auto ben = std::make_unique<OtherAccount>();
        if (!m_auth->registerUser(QStringLiteral("ben"), kPassword, QStringLiteral("Ben"))
            || !ben->db.open(m_path) || !ben->auth.login(QStringLiteral("ben"), kPassword))
            return nullptr;
        return ben;
    }

    // Names of the account's tasks in the file that the last restore set aside, joined with '|'.
    // An empty string means no such tasks or a file that could not be opened. For an exact match
    // split it again, since one name can be part of another.
    QString keptFileTasks(int userId) const
    {
        DbManager kept(QStringLiteral("kept"));
        return kept.open(m_backups->keptBeforeRestore(), DbManager::ReadOnly)
            ? taskNames(kept.database(), userId).join(QLatin1Char('|'))
            : QString();
    }

    // Writes straight to the table as account 1, without TaskService. Outside a transaction each
    // call commits on its own, which makes it a separate write for a backup running at the same
    // time.
    bool insertTask(const QString &name)
    {
        QSqlQuery insert(m_db->database());
        insert.prepare(
            QStringLiteral("INSERT INTO tasks (user_id, name, notes) VALUES (1, :name, :notes)"));
        insert.bindValue(QStringLiteral(":name"), name);
        // The notes give each row at least 300 characters, so 40000 rows come to about 12 MB and a
        // copy of them takes long enough for other writes to fall into it.
        insert.bindValue(QStringLiteral(":notes"), QString(300, QLatin1Char('n')));
        return insert.exec();
    }

    // A QVERIFY that fails here marks the test as failed but returns from this helper only; the
    // calling test goes on with its next line.
    void insertTasks(int count, const QString &prefix)
    {
        // One transaction for the whole batch: 40000 single commits would each have to reach the
        // disk.
        QVERIFY(m_db->database().transaction());
        for (int i = 0; i < count; ++i)
            QVERIFY(insertTask(prefix + QString::number(i)));
        QVERIFY(m_db->database().commit());
    }

    // Keeps the event loop running while it waits, so that queued signals can arrive, and fails
    // the test after 30 seconds.
    void waitForBackups() { QTRY_VERIFY_WITH_TIMEOUT(!m_backups->busy(), 30000); }

    // Looks through the tasks of all accounts, so the name has to be unique in the file. Gives -1
    // when there is none or the query fails.
    int taskIdOf(const QString &name) const
    {
        QSqlQuery query(m_db->database());
        query.prepare(QStringLiteral("SELECT id FROM tasks WHERE name = :name"));
        query.bindValue(QStringLiteral(":name"), name);
        return query.exec() && query.next() ? query.value(0).toInt() : -1;
    }

    QString todaysCopy() const { return BackupFolder(m_path).fileFor(QDate::currentDate()); }

private Q_SLOTS:
    // Qt Test calls this before each test function, and for data-driven ones before each row, so
    // no row sees what an earlier one left.
    void init()
    {
        // The random name gives each test a directory of its own. The backups and the file kept by
        // a restore lie beside the database, so a shared directory would mix those of different
        // tests.
        QDir dir(TestSupport::isolate().path() + QStringLiteral("/backup-")
                 + QUuid::createUuid().toString(QUuid::Id128));
        QVERIFY(dir.mkpath(dir.path()));
        m_path = dir.path() + QStringLiteral("/dayledger2.db");
        // The order follows the pointers: the schema must exist before an account can be
        // registered, and the backup service is handed both the worker and the sign-in state.
        m_db = std::make_unique<DbManager>();
        QVERIFY(m_db->open(m_path));
        m_db->createSchema();
        // Ann, the file's first account (id 1), signed in.
        m_auth = std::make_unique<AuthService>(m_db.get());
        QVERIFY(m_auth->registerUser(QStringLiteral("ann"), kPassword, QStringLiteral("Ann")));
        QVERIFY(m_auth->login(QStringLiteral("ann"), kPassword));
        m_worker = std::make_unique<DatabaseWorker>(m_path);
        m_backups = std::make_unique<BackupService>(m_path, m_worker.get(), m_auth.get());
    }

    // Takes the objects down in the reverse order of init(), because the later ones were given
    // plain pointers to the earlier ones. It also runs after a test that failed.
    void cleanup()
    {
        m_backups.reset();
        m_worker.reset();
        m_auth.reset();
        m_db.reset();
    }

    // The copy is one state of the file: every row committed before it began, and of the rows
    // written meanwhile either all up to some point or none, each as written.
    void backupWhileWritesGoOn()
    {
        insertTasks(40000, QStringLiteral("before "));
        const QMap<int, QString> before = tasksIn(m_db->database());
        // The spy has to exist before the backup starts, or a signal sent in between would not be
        // counted.
        QSignalSpy done(m_backups.get(), &BackupService::backedUp);
        m_backups->backUpNow();
        // busy() must be true as soon as backUpNow() returns; otherwise the loop below would end
        // before its first write.
        QVERIFY(m_backups->busy());
        int during = 0;
        while (m_backups->busy()) {
            QVERIFY(insertTask(QStringLiteral("during %1").arg(during++)));
            // Lets queued events be handled between two writes. Without it this loop would hold
            // the thread and could not notice a result that arrives through the event loop.
            QCoreApplication::processEvents();
        }
        QCOMPARE(done.count(), 1);
        // The first insert happens right after busy() was seen true, so one write proves little. A
        // second one shows that the backup was still running after a commit and a round of events.
        QVERIFY2(during > 1, "no write went on while the copy was made");

        QString error;
        QVERIFY2(DatabaseBackup::check(todaysCopy(), &error), qPrintable(error));
        const QMap<int, QString> copy = tasksInFile(todaysCopy());
        const QMap<int, QString> now = tasksIn(m_db->database());
        // The rows committed before the start are the lower limit; how many of the later ones are
        // in the copy depends on timing.
        QVERIFY(copy.size() >= before.size());
        QCOMPARE(copy.firstKey(), 1);
        // Ids are distinct and start at 1, so the highest equals the count only if none is
        // missing. With 40005 as the last id and 40002 absent, the size would be 40004 and the
        // check would fail.
        QCOMPARE(copy.lastKey(), copy.size()); // no gap
        // now.value() gives an empty string for an unknown id, so a row that exists only in the
        // copy fails here too.
        for (auto it = copy.constBegin(); it != copy.constEnd(); ++it)
            QCOMPARE(it.value(), now.value(it.key()));

        QCOMPARE(QFile::permissions(todaysCopy()) & kGroupOrOther, QFileDevice::Permissions());
        QCOMPARE(QFile::permissions(BackupFolder(m_path).path()) & kGroupOrOther,
                 QFileDevice::Permissions());
        QCOMPARE(m_backups->backups().size(), 1);
        QVERIFY(!m_backups->newest().isEmpty());
        QCOMPARE(m_backups->message(), QStringLiteral("Backed up at %1.").arg(m_backups->newest()));
    }

    // One copy a day is enough: the day's first start or sign-in makes it, later ones do not.
    void dailyCopyOnlyOnce()
    {
        insertTasks(1, QStringLiteral("first "));
        m_backups->backUpIfDue();
        waitForBackups();
        QCOMPARE(tasksInFile(todaysCopy()).size(), 1);
        insertTasks(1, QStringLiteral("second "));
        m_backups->backUpIfDue();
        // Checked without waiting: had the second call started a copy, busy() would be true here,
        // as it is right after backUpNow().
        QVERIFY(!m_backups->busy());
        // The database holds two tasks by now and the copy still one, so today's file was not
        // written again.
        QCOMPARE(tasksInFile(todaysCopy()).size(), 1);
        // An explicit backup is not bound to once a day and replaces today's file, which now holds
        // both tasks.
        m_backups->backUpNow();
        waitForBackups();
        QCOMPARE(tasksInFile(todaysCopy()).size(), 2);
    }

    void sevenCopiesKept()
    {
        const BackupFolder folder(m_path);
        QString error;
        // No backup has run yet, so the folder has to be made before files can be put into it.
        QVERIFY(folder.make(&error));
        const QDate today = QDate::currentDate();
        // Nine older copies and today's make ten. Keeping seven leaves today and the six days
        // before it, so the copies from 7, 8 and 9 days ago must go. The files are empty, as their
        // names alone give their dates.
        for (int daysAgo = 1; daysAgo <= 9; ++daysAgo) {
            QFile old(folder.fileFor(today.addDays(-daysAgo)));
            QVERIFY(old.open(QIODevice::WriteOnly));
        }
        // A file in the same folder whose name is not that of a dated copy: it must be neither
        // listed nor removed.
        const QString usersOwn = folder.path() + QStringLiteral("/keep me.db");
        QVERIFY(QFile(usersOwn).open(QIODevice::WriteOnly));

        m_backups->backUpNow();
        waitForBackups();
        // files() has to give the newest first, since the expected list runs from today backwards.
        QStringList expected;
        for (int daysAgo = 0; daysAgo < 7; ++daysAgo)
            expected << folder.fileFor(today.addDays(-daysAgo));
        QCOMPARE(folder.files(), expected);
        QCOMPARE(m_backups->backups().size(), 7);
        QVERIFY(QFile::exists(usersOwn));
    }

    void restoreRoundTrip()
    {
        insertTasks(3, QStringLiteral("kept "));
        m_backups->backUpNow();
        waitForBackups();
        // Nothing was written since the backup, so this is also what the copy holds: tasks 1, 2
        // and 3.
        const QMap<int, QString> backedUp = tasksIn(m_db->database());
        QVERIFY(insertTask(QStringLiteral("after the backup")));
        QSqlQuery remove(m_db->database());
        QVERIFY(remove.exec(QStringLiteral("DELETE FROM tasks WHERE id = 1")));
        // Task 4 was added and task 1 deleted, so the state about to be replaced has tasks 2, 3
        // and 4. It shares only part of its ids with the copy, so the two cannot be taken for each
        // other below.
        const QMap<int, QString> replaced = tasksIn(m_db->database());

        QSignalSpy restored(m_backups.get(), &BackupService::restored);
        // True says that the restore was taken on, not that it succeeded; accountRestoreRefuses()
        // gets true as well. The outcome is known from the signal and the message once busy() has
        // ended.
        QVERIFY(m_backups->restore(todaysCopy()));
        waitForBackups();
        QCOMPARE(restored.count(), 1);
        // The window's own connection reads the restored content at once.
        QCOMPARE(tasksIn(m_db->database()), backedUp);
        QCOMPARE(m_backups->keptBeforeRestore(), m_path + QStringLiteral(".before-restore"));
        // The state before the restore must be in the kept file, with the added task and without
        // the deleted one.
        QCOMPARE(tasksInFile(m_backups->keptBeforeRestore()), replaced);
        QCOMPARE(QFile::permissions(m_backups->keptBeforeRestore()) & kGroupOrOther,
                 QFileDevice::Permissions());
        QString error;
        QVERIFY2(DatabaseBackup::check(m_path, &error), qPrintable(error));
    }

    // Two accounts on the file: Ann's restore puts back her tasks, customers, contacts and sync
    // state as the copy holds them, and leaves Ben's rows, the accounts and the search whole.
    void restoreTouchesOnlyTheAccountsRows()
    {
        const std::unique_ptr<OtherAccount> ben = addBen();
        QVERIFY(ben);
        TaskService tasks(m_db.get(), m_auth.get(), nullptr);
        CustomerService customers(m_db.get(), m_auth.get(), nullptr);
        const QList<QVariantMap> contacts{ { { QStringLiteral("type"), QStringLiteral("phone") },
                                             { QStringLiteral("value"), QStringLiteral("123") } } };
        QVERIFY(customers.createCustomer(QStringLiteral("Acme"), QString(), contacts));
        QVERIFY(ben->customers.createCustomer(QStringLiteral("Bolt"), QString(), contacts));
        QSqlQuery sql(m_db->database());
        // Sync accounts first, so that the tasks get their sync rows.
        QVERIFY(sql.exec(
            QStringLiteral("INSERT INTO sync_accounts (user_id, server_url, username, sync_token)"
                           " VALUES (1, 'https://dav.example/', 'ann', 'token-1'),"
                           " (2, 'https://dav.example/', 'ben', 'token-b')")));
        for (const QString &name : { QStringLiteral("call the bank"), QStringLiteral("pay rent") })
            QVERIFY(tasks.createTask(name, QDateTime::currentDateTime().addDays(1)));
        QVERIFY(ben->tasks.createTask(QStringLiteral("ben's first"), QDateTime()));
        // Gives the sync rows of both accounts values of their own, such as '/c/1.ics' for task 1,
        // so that a restore that rebuilt them with defaults would show up in the comparison.
        QVERIFY(sql.exec(QStringLiteral(
            "UPDATE sync_items SET href = '/c/' || task_id || '.ics', etag = 'e1', synced_rev = rev")));
        // Account 1 here is a row of sync_accounts, not of users: it is Ann's, the first one
        // inserted above.
        QVERIFY(sql.exec(QStringLiteral("INSERT INTO sync_tombstones (account_id, href, etag)"
                                        " VALUES (1, '/c/gone.ics', 'e0')")));
        m_backups->backUpNow();
        waitForBackups();
        QList<QVariantList> annInCopy;
        {
            // The block closes this connection to the copy before the restore reads the same file.
            DbManager copy(QStringLiteral("copy"));
            QVERIFY(copy.open(todaysCopy(), DbManager::ReadOnly));
            annInCopy = accountRows(copy.database(), 1);
        }
        // Two tasks, a customer, a contact, a sync account and a tombstone make six rows. A
        // seventh can only come from sync_items, so this also shows that the tasks did get sync
        // rows.
        QVERIFY(annInCopy.size() >= 7);

        // After the copy: Ann changes, adds and deletes; Ben adds his newest task.
        QVERIFY(tasks.createTask(QStringLiteral("ann after"), QDateTime()));
        QVERIFY(tasks.deleteTask(taskIdOf(QStringLiteral("pay rent"))));
        QVERIFY(sql.exec(QStringLiteral("UPDATE sync_accounts SET sync_token = 'token-2'"
                                        " WHERE user_id = 1")));
        // Ben's rows from after the copy are not in it, so a restore that put back the whole file
        // would lose them and fail the comparison with bensBefore.
        QVERIFY(ben->tasks.createTask(QStringLiteral("ben's newest"), QDateTime()));
        QVERIFY(ben->customers.createCustomer(QStringLiteral("Ben Ltd"), QString(), contacts));
        const QList<QVariantList> bensBefore = accountRows(m_db->database(), 2);
        QVERIFY(bensBefore.size() >= 6);
        // The name and the password hash are joined into one value, so a change to either shows.
        // The lambda runs at once and its query ends with it.
        const QMap<int, QString> usersBefore = [this] {
            QMap<int, QString> users;
            QSqlQuery query(m_db->database());
            query.exec(QStringLiteral("SELECT id, username || password_hash FROM users"));
            while (query.next())
                users.insert(query.value(0).toInt(), query.value(1).toString());
            return users;
        }();

        QSignalSpy restored(m_backups.get(), &BackupService::restored);
        QVERIFY(m_backups->restore(todaysCopy()));
        waitForBackups();
        // The count is checked with the service's message as the failure text, so a refused
        // restore says why.
        QVERIFY2(restored.count() == 1, qPrintable(m_backups->message()));
        QCOMPARE(accountRows(m_db->database(), 1), annInCopy);
        QCOMPARE(accountRows(m_db->database(), 2), bensBefore);
        QSqlQuery users(m_db->database());
        QVERIFY(users.exec(QStringLiteral("SELECT id, username || password_hash FROM users")));
        QMap<int, QString> usersAfter;
        while (users.next())
            usersAfter.insert(users.value(0).toInt(), users.value(1).toString());
        QCOMPARE(usersAfter, usersBefore);
        // FTS5 takes commands through a column named like the table, which is why %1 stands there
        // twice. With rank 1 the integrity check also compares the index with the content table,
        // so an index that missed restored or removed rows makes the statement fail.
        for (const QString &index :
             { QStringLiteral("tasks_fts"), QStringLiteral("customers_fts") })
            QVERIFY2(
                sql.exec(QStringLiteral("INSERT INTO %1 (%1, rank) VALUES ('integrity-check', 1)")
                             .arg(index)),
                qPrintable(sql.lastError().text()));
        // What was in use is kept.
        QVERIFY(keptFileTasks(1).contains(QStringLiteral("ann after")));
        // The kept file is a copy of the whole database, so it has Ben's rows too although only
        // Ann's were restored.
        QVERIFY(keptFileTasks(2).contains(QStringLiteral("ben's newest")));
        QString error;
        QVERIFY2(DatabaseBackup::check(m_path, &error), qPrintable(error));
    }

    // Refused with nothing changed: a copy of another file whose account 1 is someone else,
    // and a copy whose rows of the account would take ids another account now holds.
    void accountRestoreRefuses_data()
    {
        // Each row pairs a way of preparing the copy with the complete message it must lead to.
        QTest::addColumn<QString>("copy");
        QTest::addColumn<QString>("message");
        QTest::newRow("another file's copy")
            << "foreign"
            << "Could not restore: the copy holds nothing of this account.";
        QTest::newRow("ids another account holds")
            << "clash"
            << "Could not restore: the copy's rows of this account clash with another account's.";
    }

    void accountRestoreRefuses()
    {
        QFETCH(QString, copy);
        QFETCH(QString, message);
        const std::unique_ptr<OtherAccount> ben = addBen();
        QVERIFY(ben);
        QString candidate = todaysCopy();
        if (copy == QLatin1String("foreign")) {
            // Zoe is the first account of this other file and so has id 1, like Ann here.
            // Comparing ids alone would take her rows for Ann's.
            candidate = QFileInfo(m_path).absolutePath() + QStringLiteral("/foreign.db");
            DbManager other(QStringLiteral("foreign"));
            QVERIFY(other.open(candidate));
            other.createSchema();
            AuthService stranger(&other);
            QVERIFY(stranger.registerUser(QStringLiteral("zoe"), kPassword, QStringLiteral("Zoe")));
        } else {
            // The copy holds Ann's tasks 1, 2 and 3. Afterwards her task 2 is deleted and Ben's
            // only task is moved to id 2, so putting her rows back would need an id that is now
            // his.
            insertTasks(3, QStringLiteral("mine "));
            m_backups->backUpNow();
            waitForBackups();
            // As after a restore of the whole file let ids be handed out again.
            QVERIFY(ben->tasks.createTask(QStringLiteral("ben's"), QDateTime()));
            QSqlQuery sql(m_db->database());
            QVERIFY(sql.exec(QStringLiteral("DELETE FROM tasks WHERE id = 2")));
            QVERIFY(sql.exec(QStringLiteral("UPDATE tasks SET id = 2 WHERE user_id = 2")));
        }
        // Taken after the preparation, so that the comparisons at the end show what the refused
        // restore did and nothing else.
        const QList<QVariantList> anns = accountRows(m_db->database(), 1);
        const QList<QVariantList> bens = accountRows(m_db->database(), 2);
        QSignalSpy restored(m_backups.get(), &BackupService::restored);
        QVERIFY(m_backups->restore(candidate));
        waitForBackups();
        QCOMPARE(restored.count(), 0);
        QCOMPARE(m_backups->message(), message);
        QCOMPARE(accountRows(m_db->database(), 1), anns);
        QCOMPARE(accountRows(m_db->database(), 2), bens);
    }

    // Saves from the window and from another connection while a restore runs: each one told
    // success is in the restored file or in the kept one, and the other account's stay in
    // use. They wait while the restore holds the file.
    void savesRacingARestore_data()
    {
        QTest::addColumn<bool>("twoAccounts");
        QTest::newRow("one account (the whole copy)") << false;
        QTest::newRow("two accounts (the account's rows)") << true;
    }

    void savesRacingARestore()
    {
        QFETCH(bool, twoAccounts);
        insertTasks(40000, QStringLiteral("before "));
        std::unique_ptr<OtherAccount> ben;
        if (twoAccounts) {
            // Ben has to be registered before the backup, so that the copy knows both accounts.
            ben = addBen();
            QVERIFY(ben);
        }
        m_backups->backUpNow();
        waitForBackups();
        TaskService tasks(m_db.get(), m_auth.get(), nullptr);

        QStringList annSaved;
        QStringList benSaved;
        int attempts = 0;
        QSignalSpy restored(m_backups.get(), &BackupService::restored);
        QVERIFY(m_backups->restore(todaysCopy()));
        while (m_backups->busy()) {
            const QString name = QStringLiteral("during %1").arg(attempts++);
            // Only names whose save reported success are collected. A save may be refused during
            // the restore, but one that was confirmed must be found again afterwards.
            if (tasks.createTask(name, QDateTime()))
                annSaved << name;
            // `ben` is null in the run with one account; benSaved then stays empty and the last
            // loop has nothing to check.
            if (ben && ben->tasks.createTask(name, QDateTime()))
                benSaved << name;
            QCoreApplication::processEvents();
        }
        QVERIFY2(restored.count() == 1, qPrintable(m_backups->message()));
        QVERIFY2(attempts > 0, "no save went on while the restore ran");
        const QStringList inUse = taskNames(m_db->database(), 1);
        const QString kept = keptFileTasks(1);
        // A save from before the switch is in the kept file, a later one in the file in use. The
        // kept names are split because a search in the joined text would find "during 1" inside
        // "during 10".
        for (const QString &name : std::as_const(annSaved))
            QVERIFY2(inUse.contains(name) || kept.split(QLatin1Char('|')).contains(name),
                     qPrintable(name + QStringLiteral(" was told saved and is lost")));
        const QStringList bensInUse = taskNames(m_db->database(), 2);
        // The kept file is no excuse here: a restore of Ann's rows must leave Ben's saves in the
        // database in use.
        for (const QString &name : std::as_const(benSaved))
            QVERIFY2(bensInUse.contains(name),
                     qPrintable(name + QStringLiteral(" of the other account is lost")));
    }

    // The list says what each copy holds of the signed-in account, and only of his.
    void backupsListSaysWhatACopyHolds()
    {
        TaskService tasks(m_db.get(), m_auth.get(), nullptr);
        for (int i = 0; i < 3; ++i)
            QVERIFY(tasks.createTask(QStringLiteral("ann's %1").arg(i), QDateTime()));
        m_backups->backUpNow();
        waitForBackups();
        // The copy from before Ben was there becomes yesterday's.
        const QString yesterday = BackupFolder(m_path).fileFor(QDate::currentDate().addDays(-1));
        // Backups of one day share a file name, so without the rename the next backup would
        // replace this copy instead of adding a second one.
        QVERIFY(QFile::rename(todaysCopy(), yesterday));
        const std::unique_ptr<OtherAccount> ben = addBen();
        QVERIFY(ben);
        QVERIFY(ben->tasks.createTask(QStringLiteral("ben's"), QDateTime()));
        m_backups->backUpNow();
        waitForBackups();

        // Works out the expected time from the database in use. That is right for the copies as
        // well, as neither account changes its tasks after its last backup.
        const auto newestChange = [this](int userId) {
            QSqlQuery query(m_db->database());
            query.exec(
                QStringLiteral("SELECT MAX(updated_at) FROM tasks WHERE user_id = %1").arg(userId));
            return query.next()
                ? StoredTime::toLocal(query.value(0)).toString(StoredTime::minuteFormat())
                : QString();
        };
        // Drops the part of each label before the first " · " and keeps the rest. A label without
        // that separator gives an empty string.
        const auto labels = [this] {
            QStringList found;
            for (const QVariant &entry : m_backups->backups())
                found << entry.toMap()
                             .value(QStringLiteral("label"))
                             .toString()
                             .section(QStringLiteral(" · "), 1);
            return found;
        };
        // Retried because the details of a copy may be filled in after the list is first asked
        // for. Ann's tasks are the same in both copies, so both entries read alike.
        QTRY_COMPARE(labels(),
                     (QStringList{ QStringLiteral("3 tasks, newest change ") + newestChange(1),
                                   QStringLiteral("3 tasks, newest change ") + newestChange(1) }));
        QVERIFY(
            m_backups->backups().first().toMap().value(QStringLiteral("holdsAccount")).toBool());

        // The same list is now read for Ben: today's copy, listed first, has his one task, and
        // yesterday's was made before he was registered.
        QVERIFY(m_auth->login(QStringLiteral("ben"), kPassword));
        QTRY_COMPARE(labels(),
                     (QStringList{ QStringLiteral("1 task, newest change ") + newestChange(2),
                                   QStringLiteral("nothing of this account") }));
        QVERIFY(
            !m_backups->backups().last().toMap().value(QStringLiteral("holdsAccount")).toBool());
        m_auth->logout();
        // Signed out, both copies are still listed but say nothing about any account, and at once,
        // without waiting.
        QCOMPARE(labels(), (QStringList{ QString(), QString() }));
    }

    // A failed backup or restore is a message; no file is lost or changed.
    void failuresAreMessages_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");
        // The messages in this table are beginnings, compared with startsWith(), since some go on
        // with details such as a path or a reason.
        QTest::newRow("backups folder is a file")
            << "folder"
            << "Could not back up the database: cannot create";
        QTest::newRow("backups folder made read-only")
            << "read-only folder"
            << "Could not back up the database: backups cannot be written to";
        QTest::newRow("damaged copy") << "damaged"
                                      << "Could not restore: the copy is not usable";
        QTest::newRow("foreign database")
            << "foreign"
            << "Could not restore: the copy is not usable (not a Dayledger database)";
        QTest::newRow("missing copy") << "missing"
                                      << "Could not restore: ";
    }

    void failuresAreMessages()
    {
        QFETCH(QString, failure);
        QFETCH(QString, message);
        insertTasks(2, QStringLiteral("mine "));
        const QMap<int, QString> mine = tasksIn(m_db->database());
        const QString candidate = QFileInfo(m_path).absolutePath()
            + QStringLiteral("/candidate.db");
        const QString folder = BackupFolder(m_path).path();
        // Mode 0500: the owner can list and enter the folder but not create anything in it.
        constexpr QFileDevice::Permissions kReadOnly = QFileDevice::ReadOwner
            | QFileDevice::ExeOwner;
        if (failure == QLatin1String("folder")) {
            // A plain file takes the folder's name, so the folder cannot be created.
            QVERIFY(QFile(folder).open(QIODevice::WriteOnly));
            m_backups->backUpNow();
        } else if (failure == QLatin1String("read-only folder")) {
            QVERIFY(QDir().mkdir(folder, kReadOnly));
            m_backups->backUpNow();
        } else {
            // The damaged file starts with the words of an SQLite header followed by filler, and
            // the foreign one is a valid database with a single unrelated table. For "missing"
            // neither branch runs, so the candidate does not exist.
            if (failure == QLatin1String("damaged")) {
                QFile garbage(candidate);
                QVERIFY(garbage.open(QIODevice::WriteOnly));
                garbage.write(QByteArray("SQLite format 3") + QByteArray(8192, '\x7f'));
            } else if (failure == QLatin1String("foreign")) {
                DbManager other(QStringLiteral("foreign"));
                QVERIFY(other.open(candidate));
                QSqlQuery(other.database()).exec(QStringLiteral("CREATE TABLE notes (text TEXT)"));
            }
            // The return value is left out of the test; the message and the unchanged data decide.
            m_backups->restore(candidate);
        }
        waitForBackups();
        QVERIFY2(m_backups->message().startsWith(message), qPrintable(m_backups->message()));
        QCOMPARE(tasksIn(m_db->database()), mine);
        // A restore must reject its copy before it sets the current database aside, so no kept
        // file may appear.
        QVERIFY(!QFile::exists(m_backups->keptBeforeRestore()));
        if (failure == QLatin1String("read-only folder")) {
            // Also as root, who could write there all the same.
            QCOMPARE(QFile::permissions(folder)
                         & (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                            | kGroupOrOther),
                     kReadOnly);
            QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                     QStringList());
            // Gives the owner write permission again, after the mode has been compared above.
            QVERIFY(QFile::setPermissions(folder, kReadOnly | QFileDevice::WriteOwner));
        }
    }
};

DAYLEDGER_TEST_MAIN(TestBackup)
#include "tst_backup.moc"
