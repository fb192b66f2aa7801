/*
 * Runs the sync service against a real CalDAV server process on this machine, with a database
 * file, a task service and a worker built once and shared by the tests. A task write reaches the
 * service through a signal, the worker does the sync, and the tests wait on busy(),
 * completedSyncs() or the server's own task count. The tests depend on their order: the first sets
 * up ann's account and list, the second adds to her tasks, the third signs ann out and ben in, and
 * the last alters the account rows both have left.
 */
#include "RadicaleServer.h"
#include "TestSupport.h"

#include "AuthService.h"
#include "CalDavClient.h"
#include "CalDavDiscovery.h"
#include "DbManager.h"
#include "SyncPasswordStore.h"
#include "SyncService.h"
#include "SyncStore.h"
#include "SyncWorker.h"
#include "TaskService.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QSqlQuery>

namespace {

// Both server users have this password. storedAddressWithPassword() spells it out again inside its
// SQL, so the two must change together.
const QString kPassword = QStringLiteral("secret-1");

} // namespace

// The window's side of the sync: the account, the password without a Secret Service, when
// syncs start and what the status line says.
class TestSyncService : public QObject
{
    Q_OBJECT

private:
    // Members are destroyed in reverse order, so the service goes before the store, worker,
    // sign-in and database whose plain pointers it was given.
    RadicaleServer m_server;
    QString m_path;
    std::unique_ptr<DbManager> m_db;
    std::unique_ptr<AuthService> m_auth;
    std::unique_ptr<TaskService> m_tasks;
    std::unique_ptr<SyncWorker> m_worker;
    std::unique_ptr<SyncPasswordStore> m_passwords;
    std::unique_ptr<SyncService> m_sync;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_server.addUser(QStringLiteral("ann"), kPassword));
        QVERIFY(m_server.start());
        m_path = TestSupport::freshDbPath();
        m_db = std::make_unique<DbManager>();
        QVERIFY(m_db->open(m_path));
        m_db->createSchema();
        m_auth = std::make_unique<AuthService>(m_db.get());
        m_tasks = std::make_unique<TaskService>(m_db.get(), m_auth.get(), nullptr);
        m_worker = std::make_unique<SyncWorker>(m_path);
        m_passwords = std::make_unique<SyncPasswordStore>();
        m_sync = std::make_unique<SyncService>(m_db.get(), m_auth.get(), m_worker.get(),
                                               m_passwords.get());
        // This connection is what lets a task write count as a local change and start a sync. A
        // TaskService without it writes to the same file unnoticed.
        connect(m_tasks.get(), &TaskService::tasksChanged, m_sync.get(),
                &SyncService::noteLocalChange);
        // This password opens the account in the file; the server knows ann by kPassword instead.
        QVERIFY(m_auth->registerUser(QStringLiteral("ann"), QStringLiteral("password-1"),
                                     QStringLiteral("Ann")));
        QVERIFY(m_auth->login(QStringLiteral("ann"), QStringLiteral("password-1")));
    }

    void cleanupTestCase()
    {
        // The service was given a pointer to the worker, so it has to go first.
        m_sync.reset();
        m_worker.reset();
    }

    void setUpAndSyncAfterWrites()
    {
        QVERIFY(m_sync->status().isEmpty());
        // Plain http goes to this machine only; the settings say so at the address.
        QVERIFY(!m_sync->saveAccount(QStringLiteral("http://dav.example.org/"),
                                     QStringLiteral("ann"), kPassword, 5));
        QVERIFY(!m_sync->configured());
        QCOMPARE(
            m_sync->accountMessage(),
            QStringLiteral(
                "The server must be reached over https: plain http is only for this machine."));
        // A user name and password written into the address are taken out of it.
        QUrl withUser(m_server.url());
        withUser.setUserName(QStringLiteral("ann"));
        withUser.setPassword(kPassword);
        // User name and password are passed empty, so the values checked below can only have come
        // from the address.
        QVERIFY(m_sync->saveAccount(withUser.toString(), QString(), QString(), 5));
        QVERIFY(m_sync->accountMessage().isEmpty());
        QCOMPARE(m_sync->serverUrl(), m_server.url());
        QCOMPARE(m_sync->username(), QStringLiteral("ann"));
        QVERIFY(m_sync->hasPassword());
        QVERIFY(m_sync->findLists());
        QTRY_VERIFY_WITH_TIMEOUT(!m_sync->busy(), 20000);
        QCOMPARE(m_sync->listsMessage(), QStringLiteral("No task list yet: create one."));
        // No syncNow() follows: creating the list also starts the first sync, which takes the
        // count from 0 to 1.
        QVERIFY(m_sync->createList());
        QTRY_COMPARE_WITH_TIMEOUT(m_sync->completedSyncs(), 1, 20000);
        QCOMPARE(m_sync->listName(), QStringLiteral("Dayledger"));
        QVERIFY2(m_sync->status().startsWith(QLatin1String("Synced ")),
                 qPrintable(m_sync->status()));
        // No Secret Service answers in the tests: the password lives in memory only.
        QTRY_VERIFY(m_sync->passwordInMemoryOnly());

        // The pending count and status are read straight after the write, before the waiting macro
        // lets the started sync finish and bring the count back to 0.
        QVERIFY(m_tasks->createTask(QStringLiteral("Written here"), QDateTime(), false));
        QCOMPARE(m_sync->pendingChanges(), 1);
        QVERIFY2(m_sync->status().endsWith(QLatin1String("1 change waiting")),
                 qPrintable(m_sync->status()));
        QTRY_COMPARE_WITH_TIMEOUT(m_sync->completedSyncs(), 2, 20000);
        QCOMPARE(m_sync->pendingChanges(), 0);
        QCOMPARE(m_server.storedTasks(QStringLiteral("ann")), 1);
        // The password is in no row of the file.
        QSqlQuery query(m_db->database());
        // Joining text with NULL gives NULL in SQL, so without ifnull an account with no list
        // would read as empty and hide its other columns from the check.
        QVERIFY(query.exec(QStringLiteral("SELECT server_url || ' ' || username || ' ' || "
                                          "ifnull(collection_url, '') FROM sync_accounts")));
        while (query.next())
            QVERIFY2(!query.value(0).toString().contains(kPassword),
                     qPrintable(query.value(0).toString()));
    }

    void wrongPasswordAndOffline()
    {
        // The service keeps its count between tests, so the checks are relative. After the first
        // test this is 2, and the three syncs below bring it to 3, 4 and 5: refused and offline
        // ones count as completed too.
        const int before = m_sync->completedSyncs();
        m_sync->setPassword(QStringLiteral("not-it"));
        QVERIFY(m_sync->syncNow());
        QTRY_COMPARE_WITH_TIMEOUT(m_sync->completedSyncs(), before + 1, 20000);
        QCOMPARE(m_sync->status(),
                 QStringLiteral("Wrong password: the server refused the user name or password."));
        // Writes do not start syncs that would only be refused again.
        QVERIFY(m_tasks->createTask(QStringLiteral("Waits"), QDateTime(), false));
        // qWait keeps the event loop running, so a sync that the write had wrongly started would
        // get its chance to show up.
        QTest::qWait(3000);
        QCOMPARE(m_sync->completedSyncs(), before + 1);
        QCOMPARE(m_sync->pendingChanges(), 1);

        // The server stops before the right password is set, so the next failure can only come
        // from the connection.
        m_server.stop();
        m_sync->setPassword(kPassword);
        QVERIFY(m_sync->syncNow());
        QTRY_COMPARE_WITH_TIMEOUT(m_sync->completedSyncs(), before + 2, 20000);
        QCOMPARE(m_sync->status(), QStringLiteral("Offline – 1 change waiting"));
        QVERIFY(m_server.start());
        QVERIFY(m_sync->syncNow());
        QTRY_COMPARE_WITH_TIMEOUT(m_sync->completedSyncs(), before + 3, 20000);
        QVERIFY2(m_sync->status().startsWith(QLatin1String("Synced ")),
                 qPrintable(m_sync->status()));
        // One task from the first test plus "Waits", which stayed pending through the refused and
        // the offline sync.
        QCOMPARE(m_server.storedTasks(QStringLiteral("ann")), 2);
    }

    // The next account's "Sync now" runs after the sync of the one who signed out.
    void signOutWhileSyncing()
    {
        QVERIFY(m_server.addUser(QStringLiteral("ben"), kPassword));
        QVERIFY(m_auth->registerUser(QStringLiteral("ben"), QStringLiteral("password-1"),
                                     QStringLiteral("Ben")));
        // Declared outside the block because its address and name are needed later, while the
        // network objects end with the block. Ben's list is made by a client directly, as ann is
        // still signed in to the service.
        CalDavDiscovery::List list;
        {
            QNetworkAccessManager network;
            CalDavClient client(network);
            client.setCredentials(QUrl(m_server.url()), QStringLiteral("ben"), kPassword);
            CalDavDiscovery discovery(client);
            QVERIFY(discovery
                        .create(QUrl(discovery.find(QUrl(m_server.url())).home),
                                QStringLiteral("Ben's"), &list)
                        .ok());
        }
        QVERIFY(m_tasks->createTask(QStringLiteral("Ann's last"), QDateTime(), false));
        QVERIFY(m_sync->syncNow());
        // Shows that the sign-out below really falls into a running sync.
        QVERIFY(m_sync->busy());
        m_auth->logout();
        QVERIFY(m_auth->login(QStringLiteral("ben"), QStringLiteral("password-1")));
        // The account has to be saved first: setCollection() below needs the id of its row.
        QVERIFY(m_sync->saveAccount(m_server.url(), QStringLiteral("ben"), kPassword, 0));
        {
            SyncStore store(*m_db);
            QVERIFY(store.setCollection(store.account(m_auth->userId()).id, list.url, list.name));
        }
        Q_EMIT m_auth->loggedInChanged(); // the list stored behind the service's back
        m_sync->setPassword(kPassword);
        // Written where no write starts a sync: only "Sync now" sends it.
        TaskService quiet(m_db.get(), m_auth.get(), nullptr);
        QVERIFY(quiet.createTask(QStringLiteral("Ben's first"), QDateTime(), false));
        QVERIFY(m_sync->syncNow());
        // With two syncs in play the completed count would not tell whose had ended, so the wait
        // is on ben's tasks at the server.
        QTRY_COMPARE_WITH_TIMEOUT(m_server.storedTasks(QStringLiteral("ben")), 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_sync->busy(), 20000);
        QCOMPARE(m_sync->pendingChanges(), 0);
    }

    // An older version stored user info typed into the address: it goes at the next sign-in.
    void storedAddressWithPassword()
    {
        QSqlQuery query(m_db->database());
        // With no WHERE clause this changes both ann's and ben's rows. Ben is still signed in from
        // the test before, so the signal below cleans his row only and the count falls from 2 to
        // 1.
        QVERIFY(query.exec(QStringLiteral(
            "UPDATE sync_accounts SET server_url = replace(server_url, 'http://', "
            "'http://ben:secret-1@'), collection_url = replace(collection_url, 'http://', "
            "'http://ben:secret-1@')")));
        Q_EMIT m_auth->loggedInChanged();
        QCOMPARE(m_sync->serverUrl(), m_server.url());
        QCOMPARE(m_sync->listName(), QStringLiteral("Ben's"));
        QVERIFY(query.exec(QStringLiteral(
            "SELECT count(*) FROM sync_accounts WHERE server_url || collection_url LIKE '%secret%'")));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toInt(), 1); // Ann's, who has not signed in since
        QVERIFY(m_sync->syncNow());
        QTRY_VERIFY_WITH_TIMEOUT(!m_sync->busy(), 20000);
        // A failed sync also ends busy(), so the outcome is checked as well: it shows that the
        // cleaned addresses still reach the list.
        QVERIFY2(m_sync->lastOutcome().ok(), qPrintable(m_sync->lastOutcome().message));
    }
};

DAYLEDGER_TEST_MAIN(TestSyncService)

#include "tst_syncservice.moc"
