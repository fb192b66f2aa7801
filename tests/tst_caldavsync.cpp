/*
 * Drives the sync engine from both sides of one real server and compares local rows, pending
 * counts and stored tasks. Each test starts with a new server user and an empty list; a typical
 * one syncs once to give both sides a common state, changes one or both of them, syncs again and
 * checks where they ended up. Device is the local side, and otherDevice() edits the server as a
 * foreign client. The program has two roles: normally it runs the tests, but with --sync-child it
 * performs one sync on a given database, so that a test can kill a real process halfway.
 */
#include "RadicaleServer.h"
#include "SyncDevice.h"
#include "TestSupport.h"

#include "CalDavDiscovery.h"
#include "WriteTransaction.h"

#include <csignal>
#include <memory>

// Two-way sync against a real Radicale, with a second Dayledger and a Python CalDAV client
// as the other devices.
class TestCalDavSync : public QObject
{
    Q_OBJECT

private:
    RadicaleServer m_server;
    QString m_user;
    QString m_list;
    // Not reset between tests, so server user names do not repeat within a run; accountsNeverMix()
    // uses up two of them.
    int m_users = 0;

    // A new server user with an empty list of his own, for each test.
    void freshList()
    {
        m_user = QStringLiteral("user%1").arg(++m_users);
        makeList(m_server, m_user, &m_list);
    }

    // For tests that want the account in place from the start. firstSyncAndSecondDevice() does the
    // two steps apart, because it needs tasks written in between.
    void join(Device &device, const QString &name)
    {
        device.signIn(name);
        device.useList(m_server.url(), m_user, m_list);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_server.start()); }

    void init() { freshList(); }

    void firstSyncAndSecondDevice()
    {
        Device a;
        a.signIn(QStringLiteral("ann"));
        QVERIFY(a.customers.createCustomer(QStringLiteral("Acme"), QString(), {}));
        QVERIFY(a.tasks.createTask(QStringLiteral("Plain"), QDateTime(), false));
        QVERIFY(a.tasks.createTask(QStringLiteral("Due and done"), due(3), true, 80, -1,
                                   QStringLiteral("Notes\nwith lines")));
        // The last argument is the customer's id: Acme is taken to be row 1, as the first customer
        // of a new database.
        QVERIFY(a.tasks.createTask(QStringLiteral("For Acme"), due(4), false, 30, 1));
        // Tasks written before the account existed go up too.
        a.useList(m_server.url(), m_user, m_list);
        // Three tasks and one customer exist by now, so the count of 3 shows that the customer is
        // not an upload of its own.
        QCOMPARE(a.pending(), 3);
        const SyncOutcome first = a.sync();
        QVERIFY2(first.ok(), qPrintable(first.message));
        QCOMPARE(first.uploaded, 3);
        QCOMPARE(a.pending(), 0);
        QCOMPARE(m_server.storedTasks(m_user), 3);

        Device b;
        join(b, QStringLiteral("ann"));
        // Since the customer is not uploaded by itself, this device gets one of the same name
        // before it syncs, so that the task for Acme can compare equal in rows().
        QVERIFY(b.customers.createCustomer(QStringLiteral("Acme"), QString(), {}));
        QVERIFY(b.sync().ok());
        QCOMPARE(b.rows(), a.rows());

        // Nothing changed: nothing moves either way.
        const SyncOutcome again = a.sync();
        QCOMPARE(again.uploaded + again.downloaded, 0);
        QCOMPARE(b.sync().downloaded, 0);
    }

    // The expected column reads name|state|level. The task starts as Task|open|10, so each row
    // differs from that in one part; a PRIORITY of 1 set by the other device is to arrive as level
    // 90.
    void changesBothWays_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("summary") << QStringLiteral("SUMMARY") << QStringLiteral("Renamed there")
                                 << QStringLiteral("Renamed there|open|10");
        QTest::newRow("done") << QStringLiteral("STATUS") << QStringLiteral("COMPLETED")
                              << QStringLiteral("Task|done|10");
        QTest::newRow("priority") << QStringLiteral("PRIORITY") << QStringLiteral("1")
                                  << QStringLiteral("Task|open|90");
    }

    void changesBothWays()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        Device a;
        join(a, QStringLiteral("ann"));
        QVERIFY(a.tasks.createTask(QStringLiteral("Task"), QDateTime(), false, 10));
        QVERIFY(a.sync().ok());
        const QString uid = a.uidOf(QStringLiteral("Task"));
        otherDevice(m_list, m_user,
                    { QStringLiteral("edit"), uid, field + QLatin1Char('=') + value,
                      QStringLiteral("X-DAYLEDGER-LEVEL=") });
        const SyncOutcome outcome = a.sync();
        QVERIFY2(outcome.ok(), qPrintable(outcome.message));
        QCOMPARE(outcome.downloaded, 1);
        TaskVtodo task;
        // The summary row renames the task, so it is looked up by the first part of expected:
        // "Renamed there|open|10" gives "Renamed there".
        QVERIFY(TaskExchangeStore(a.db).read(
            a.auth.userId(), a.idOf(expected.section(QLatin1Char('|'), 0, 0)), &task));
        // Joined into one string so that a failure prints name, state and level together.
        QCOMPARE(
            QStringList({ task.name, task.done ? QStringLiteral("done") : QStringLiteral("open"),
                          QString::number(task.level) })
                .join(QLatin1Char('|')),
            expected);
        QCOMPARE(a.pending(), 0);

        // And back: a local change reaches the other device.
        QVERIFY(a.tasks.updateTask(a.idOf(task.name), task.name, task.done, due(9), task.level, -1,
                                   QStringLiteral("Local notes")));
        QVERIFY(a.sync().ok());
        const QJsonObject there = todoNamed(otherDevice(m_list, m_user, { QStringLiteral("list") }),
                                            task.name);
        QCOMPARE(there.value(QStringLiteral("DESCRIPTION")).toString(),
                 QStringLiteral("Local notes"));
        // due(9) stands for 9 May 2031 at 09:30 UTC, as the expected text shows; the argument is
        // the day of the month.
        QCOMPARE(there.value(QStringLiteral("DUE")).toString(), QStringLiteral("20310509T093000Z"));
    }

    // Both sides change the same task after a common sync, but in different fields: the
    // description on the server, the due date here, from 1 to 2 May. The engine has to merge field
    // by field, so neither side's whole task may simply replace the other's.
    void differentFieldsMerge()
    {
        Device a;
        join(a, QStringLiteral("ann"));
        QVERIFY(a.tasks.createTask(QStringLiteral("Shared"), due(1), false, 10));
        QVERIFY(a.sync().ok());
        const QString uid = a.uidOf(QStringLiteral("Shared"));
        otherDevice(m_list, m_user,
                    { QStringLiteral("edit"), uid, QStringLiteral("DESCRIPTION=From the phone") });
        QVERIFY(a.tasks.updateTask(a.idOf(QStringLiteral("Shared")), QStringLiteral("Shared"),
                                   false, due(2), 10));

        const SyncOutcome outcome = a.sync();
        QVERIFY2(outcome.ok(), qPrintable(outcome.message));
        // Two changes to one task are no conflict as long as the fields differ;
        // sameFieldServerWinsWithCopy() covers the other case.
        QCOMPARE(outcome.conflicts, 0);
        TaskVtodo task;
        QVERIFY(
            TaskExchangeStore(a.db).read(a.auth.userId(), a.idOf(QStringLiteral("Shared")), &task));
        QCOMPARE(task.notes, QStringLiteral("From the phone"));
        QCOMPARE(task.due, due(2));
        const QJsonObject there = todoNamed(otherDevice(m_list, m_user, { QStringLiteral("list") }),
                                            QStringLiteral("Shared"));
        QCOMPARE(there.value(QStringLiteral("DESCRIPTION")).toString(),
                 QStringLiteral("From the phone"));
        QCOMPARE(there.value(QStringLiteral("DUE")).toString(), QStringLiteral("20310502T093000Z"));
        // A single row means the merge left no conflict copy behind.
        QCOMPARE(a.rows().size(), 1);
    }

    // Both sides rename the same task after a common sync, which no merge can settle. The server's
    // name stays on the original UID, and the local name lives on in a separate task, so neither
    // text is lost.
    void sameFieldServerWinsWithCopy()
    {
        Device a;
        join(a, QStringLiteral("ann"));
        QVERIFY(a.tasks.createTask(QStringLiteral("Call"), QDateTime(), false, 10));
        QVERIFY(a.sync().ok());
        const QString uid = a.uidOf(QStringLiteral("Call"));
        otherDevice(m_list, m_user,
                    { QStringLiteral("edit"), uid, QStringLiteral("SUMMARY=Call Bob") });
        QVERIFY(a.tasks.updateTask(a.idOf(QStringLiteral("Call")), QStringLiteral("Call Alice"),
                                   false, QDateTime(), 10));

        const SyncOutcome outcome = a.sync();
        QVERIFY2(outcome.ok(), qPrintable(outcome.message));
        QCOMPARE(outcome.conflicts, 1);
        // The UID must stay with the server's version. Were it to move to the copy, other devices
        // would see their task take on the local name.
        QCOMPARE(a.uidOf(QStringLiteral("Call Bob")), uid);
        QVERIFY(a.idOf(QStringLiteral("Call Alice (conflict copy)")) != 0);
        // The copy is uploaded within the same sync: nothing is left pending, and the server lists
        // two tasks below.
        QCOMPARE(a.pending(), 0);
        const QList<QJsonObject> there = otherDevice(m_list, m_user, { QStringLiteral("list") });
        QCOMPARE(there.size(), 2);
        QVERIFY(!todoNamed(there, QStringLiteral("Call Alice (conflict copy)")).isEmpty());
    }

    // Covers four cases in one sync: a delete on either side of an untouched task, and a delete on
    // either side against a change on the other. A plain delete goes through, while a change
    // outweighs a delete in both directions, so two of the four tasks remain.
    void deletesBothWays()
    {
        Device a;
        join(a, QStringLiteral("ann"));
        QVERIFY(a.tasks.createTask(QStringLiteral("Gone here"), QDateTime(), false));
        QVERIFY(a.tasks.createTask(QStringLiteral("Gone there"), QDateTime(), false));
        QVERIFY(
            a.tasks.createTask(QStringLiteral("Deleted here, changed there"), QDateTime(), false));
        QVERIFY(
            a.tasks.createTask(QStringLiteral("Changed here, deleted there"), QDateTime(), false));
        QVERIFY(a.sync().ok());
        // The server's side is changed first because the UIDs are looked up by local task name,
        // which has to happen before the deletes below remove those rows.
        otherDevice(m_list, m_user,
                    { QStringLiteral("delete"), a.uidOf(QStringLiteral("Gone there")) });
        otherDevice(m_list, m_user,
                    { QStringLiteral("edit"),
                      a.uidOf(QStringLiteral("Deleted here, changed there")),
                      QStringLiteral("DESCRIPTION=still wanted") });
        otherDevice(
            m_list, m_user,
            { QStringLiteral("delete"), a.uidOf(QStringLiteral("Changed here, deleted there")) });
        QVERIFY(a.tasks.deleteTask(a.idOf(QStringLiteral("Gone here"))));
        QVERIFY(a.tasks.deleteTask(a.idOf(QStringLiteral("Deleted here, changed there"))));
        const int changed = a.idOf(QStringLiteral("Changed here, deleted there"));
        // Marking the task done makes this a real change, which is what has to outweigh the delete
        // on the server.
        QVERIFY(a.tasks.updateTask(changed, QStringLiteral("Changed here, deleted there"), true,
                                   QDateTime(), 1));

        const SyncOutcome outcome = a.sync();
        QVERIFY2(outcome.ok(), qPrintable(outcome.message));
        // The checks that follow describe the state after two runs, so a follow-up that needs a
        // second sync is covered too.
        QVERIFY(a.sync().ok());
        QStringList names;
        for (const QJsonObject &todo : otherDevice(m_list, m_user, { QStringLiteral("list") }))
            names << todo.value(QStringLiteral("SUMMARY")).toString();
        // The order of the server's listing is not part of what is tested, so the names are sorted
        // before the comparison.
        names.sort();
        QCOMPARE(names,
                 QStringList({ QStringLiteral("Changed here, deleted there"),
                               QStringLiteral("Deleted here, changed there") }));
        // idOf() gives 0 for a name with no task, so this confirms that the server's delete
        // reached the local rows.
        QCOMPARE(a.idOf(QStringLiteral("Gone there")), 0);
        QVERIFY(a.idOf(QStringLiteral("Deleted here, changed there")) != 0);
        QCOMPARE(a.rows().size(), 2);
        QCOMPARE(a.pending(), 0);
    }

    void offlineEditsGoOutLater()
    {
        Device a;
        join(a, QStringLiteral("ann"));
        QVERIFY(a.tasks.createTask(QStringLiteral("Before"), QDateTime(), false));
        QVERIFY(a.sync().ok());
        // The server is shared by the whole class, so it has to be running again before the next
        // test. Its stored tasks must outlast the stop, since the listing at the end expects both.
        m_server.stop();
        QVERIFY(a.tasks.createTask(QStringLiteral("While offline"), QDateTime(), false));
        QVERIFY(a.tasks.toggleDone(a.idOf(QStringLiteral("Before"))));
        const SyncOutcome offline = a.sync();
        QCOMPARE(offline.kind, SyncOutcome::Offline);
        // One new task and one toggled task: the failed sync must not mark either as sent.
        QCOMPARE(a.pending(), 2);
        QVERIFY(m_server.start());
        QVERIFY(a.sync().ok());
        QCOMPARE(a.pending(), 0);
        const QList<QJsonObject> there = otherDevice(m_list, m_user, { QStringLiteral("list") });
        QCOMPARE(there.size(), 2);
        QCOMPARE(
            todoNamed(there, QStringLiteral("Before")).value(QStringLiteral("STATUS")).toString(),
            QStringLiteral("COMPLETED"));
    }

    void wrongPasswordLosesNothing()
    {
        Device a;
        join(a, QStringLiteral("ann"));
        QVERIFY(a.tasks.createTask(QStringLiteral("Kept"), QDateTime(), false));
        const SyncOutcome refused = a.sync(QStringLiteral("wrong"));
        QCOMPARE(refused.kind, SyncOutcome::AuthFailed);
        QVERIFY(refused.message.contains(QLatin1String("Wrong password")));
        // The comparison is case-sensitive: "Wrong password" is wanted in the message, while
        // "wrong", the password that was sent, must not be repeated in it.
        QVERIFY(!refused.message.contains(QLatin1String("wrong")));
        // One refused request, not one per task.
        QCOMPARE(a.requests, 1);
        QCOMPARE(a.pending(), 1);
        // sync() without an argument uses the right password, and the task kept as pending goes up
        // now.
        QVERIFY(a.sync().ok());
        QCOMPARE(m_server.storedTasks(m_user), 1);
    }

    // Replaces the saved sync token with one the server did not issue, so the engine cannot ask
    // for changes since the last run and has to work out the difference some other way.
    void bogusTokenResyncsWithoutDuplicates()
    {
        Device a;
        join(a, QStringLiteral("ann"));
        QVERIFY(a.tasks.createTask(QStringLiteral("One"), QDateTime(), false));
        QVERIFY(a.tasks.createTask(QStringLiteral("Two"), QDateTime(), false));
        QVERIFY(a.sync().ok());
        otherDevice(
            m_list, m_user,
            { QStringLiteral("add"), QStringLiteral("from-phone-1"), QStringLiteral("Three") });
        SyncStore store(a.db);
        QVERIFY(store.setSyncToken(store.account(a.auth.userId()).id,
                                   QStringLiteral("http://radicale.org/ns/sync/bogus")));
        const SyncOutcome outcome = a.sync();
        QVERIFY2(outcome.ok(), qPrintable(outcome.message));
        // Just the task added by the phone counts as downloaded. The other two must be matched to
        // the rows already here, or the totals below would exceed 3.
        QCOMPARE(outcome.downloaded, 1);
        QCOMPARE(a.rows().size(), 3);
        QCOMPARE(m_server.storedTasks(m_user), 3);
        // The account is read afresh from the database, so this shows that a new token was saved;
        // otherwise the next sync would stumble over the bogus one again.
        QVERIFY(!store.account(a.auth.userId()).syncToken.contains(QLatin1String("bogus")));
    }

    void accountsNeverMix()
    {
        // freshList() overwrites m_user and m_list, so Ann's are copied first. From there on the
        // members mean Ben's account.
        const QString annUser = m_user;
        const QString annList = m_list;
        freshList();
        Device device;
        device.signIn(QStringLiteral("ann"));
        device.useList(m_server.url(), annUser, annList);
        QVERIFY(device.tasks.createTask(QStringLiteral("Ann's"), QDateTime(), false));
        // A second Dayledger user of the same file, on his own server account and list.
        AuthService ben(&device.db);
        QVERIFY(ben.registerUser(QStringLiteral("ben"), QStringLiteral("password-1"),
                                 QStringLiteral("Ben")));
        QVERIFY(ben.login(QStringLiteral("ben"), QStringLiteral("password-1")));
        TaskService benTasks(&device.db, &ben, nullptr);
        QVERIFY(benTasks.createTask(QStringLiteral("Ben's"), QDateTime(), false));
        SyncStore store(device.db);
        SyncStore::Account account;
        account.userId = ben.userId();
        account.serverUrl = m_server.url();
        account.username = m_user;
        QVERIFY(store.saveAccount(&account));
        QVERIFY(store.setCollection(account.id, m_list, QStringLiteral("Dayledger")));

        QVERIFY(device.sync().ok());
        // Device::sync() runs for the device's own user, so Ben's sync is put together by hand
        // with his credentials and his user id.
        QNetworkAccessManager network;
        CalDavClient client(network);
        client.setCredentials(QUrl(m_server.url()), m_user, kPassword);
        QVERIFY(SyncEngine(device.db, client).run(ben.userId()).ok());
        QCOMPARE(m_server.storedTasks(annUser), 1);
        QCOMPARE(m_server.storedTasks(m_user), 1);
        QCOMPARE(todoNamed(otherDevice(annList, annUser, { QStringLiteral("list") }),
                           QStringLiteral("Ann's"))
                     .isEmpty(),
                 false);
        QCOMPARE(todoNamed(otherDevice(m_list, m_user, { QStringLiteral("list") }),
                           QStringLiteral("Ben's"))
                     .isEmpty(),
                 false);
        // The file now holds two tasks, but the device lists just Ann's.
        QCOMPARE(device.rows().size(), 1);
    }

    // Builds the case where the server's copy changes between the engine's listing and its PUT.
    // Rather than race a real client, it changes the task on the server and then moves the saved
    // token past that change, so the next listing does not report it.
    void preconditionFailedOnPut()
    {
        Device a;
        join(a, QStringLiteral("ann"));
        QVERIFY(a.tasks.createTask(QStringLiteral("Raced"), QDateTime(), false, 10));
        QVERIFY(a.sync().ok());
        const QString uid = a.uidOf(QStringLiteral("Raced"));
        // The other device's change lands after our listing: our ETag is stale at the PUT.
        otherDevice(m_list, m_user,
                    { QStringLiteral("edit"), uid, QStringLiteral("DESCRIPTION=Raced in") });
        QVERIFY(a.tasks.updateTask(a.idOf(QStringLiteral("Raced")), QStringLiteral("Raced"), true,
                                   QDateTime(), 10));
        {
            // Pretend the listing saw nothing: the etag we hold is the old one, and the token is fresh.
            QNetworkAccessManager network;
            CalDavClient client(network);
            client.setCredentials(QUrl(m_server.url()), m_user, kPassword);
            // Depth 0 asks about the list itself and not its members, so the first item of the
            // answer carries the list's current token.
            const CalDavClient::Reply token = client.propfind(QUrl(m_list), 0,
                                                              CalDavXml::syncTokenQuery());
            const QString fresh = CalDavXml::parse(token.body).items.value(0).syncToken;
            SyncStore store(a.db);
            // Now the token says up to date while the stored ETag is still the old one. The PUT is
            // therefore refused, and the engine has to fetch the new version and merge before it
            // tries again.
            QVERIFY(store.setSyncToken(store.account(a.auth.userId()).id, fresh));
        }
        const SyncOutcome outcome = a.sync();
        QVERIFY2(outcome.ok(), qPrintable(outcome.message));
        // The refusal itself is no conflict: the description changed there and the state here, so
        // both have to be present in the result.
        QCOMPARE(outcome.conflicts, 0);
        const QJsonObject there = todoNamed(otherDevice(m_list, m_user, { QStringLiteral("list") }),
                                            QStringLiteral("Raced"));
        QCOMPARE(there.value(QStringLiteral("DESCRIPTION")).toString(), QStringLiteral("Raced in"));
        QCOMPARE(there.value(QStringLiteral("STATUS")).toString(), QStringLiteral("COMPLETED"));
        QCOMPARE(a.pending(), 0);
    }

    // Kills a separate process with SIGKILL during its upload, so no destructor or handler can
    // tidy up. The database then may not know of uploads that did reach the server, and the next
    // sync has to finish the work without losing or doubling a task.
    void killedMidSyncConverges()
    {
        Device a;
        join(a, QStringLiteral("ann"));
        {
            // One transaction spares a commit for each of the 300 inserts. It has to be committed
            // before the child starts, since another process sees only committed rows.
            WriteTransaction transaction(a.db.database());
            for (int i = 0; i < 300; ++i)
                QVERIFY(a.tasks.createTask(QStringLiteral("Bulk %1").arg(i), QDateTime(), false));
            QVERIFY(transaction.commit());
        }
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // syncChild() reads the password from this variable; its other inputs travel as arguments.
        environment.insert(QStringLiteral("DAYLEDGER_SYNC_PASSWORD"), kPassword);
        child.setProcessEnvironment(environment);
        // Starts this same program again. The order of the arguments must match what syncChild()
        // reads: database path, user id, server user.
        child.start(
            QCoreApplication::applicationFilePath(),
            { QStringLiteral("--sync-child"), a.path, QString::number(a.auth.userId()), m_user });
        QVERIFY(child.waitForStarted());
        QDeadlineTimer deadline(60000);
        // Polls every 10 ms until 40 tasks are stored. It also stops after 60 seconds or when the
        // child ends by itself, and then the range check below decides.
        while (m_server.storedTasks(m_user) < 40 && !deadline.hasExpired()
               && child.state() == QProcess::Running)
            QThread::msleep(10);
        ::kill(pid_t(child.processId()), SIGKILL);
        // Waits until the child is really gone, so that it neither uploads during the count nor
        // holds the database when this process writes to it.
        QVERIFY(child.waitForFinished(10000));
        const int uploaded = m_server.storedTasks(m_user);
        // Below 40 the child got too little done, and at 300 it had already finished; in both
        // cases the kill did not land in the middle and the test would prove nothing.
        QVERIFY2(uploaded >= 40 && uploaded < 300, qPrintable(QString::number(uploaded)));

        // Edits the first and the last task created, so that the recovery has to cope with local
        // changes as well, whether or not the child had already uploaded those tasks.
        QVERIFY(a.tasks.updateTask(a.idOf(QStringLiteral("Bulk 0")),
                                   QStringLiteral("Bulk 0 edited"), false, QDateTime(), 1));
        QVERIFY(a.tasks.updateTask(a.idOf(QStringLiteral("Bulk 299")),
                                   QStringLiteral("Bulk 299 edited"), false, QDateTime(), 1));
        const SyncOutcome outcome = a.sync();
        QVERIFY2(outcome.ok(), qPrintable(outcome.message));
        // A task the dead child uploaded must be recognised as our own, not taken for a foreign
        // change that clashes with the edit.
        QCOMPARE(outcome.conflicts, 0);
        QCOMPARE(a.pending(), 0);
        // More than 300 would mean that tasks already uploaded went up again under new names;
        // fewer would mean that some were lost.
        QCOMPARE(m_server.storedTasks(m_user), 300);
        QCOMPARE(a.rows().size(), 300);
        // A device with no history downloads the whole list, which compares the contents of the
        // tasks and not just their number.
        Device b;
        join(b, QStringLiteral("ann"));
        QVERIFY(b.sync().ok());
        QCOMPARE(b.rows(), a.rows());
        QVERIFY(b.idOf(QStringLiteral("Bulk 0 edited")) != 0);
        QVERIFY(b.idOf(QStringLiteral("Bulk 299 edited")) != 0);
    }
};

// The child the kill test stops in the middle of its sync.
static int syncChild(const QStringList &args)
{
    // Needs no login: the user id comes as an argument, and the server address from that user's
    // account row. The exit code is 2 if the database does not open, 1 if the sync fails and 0 if
    // it succeeds.
    DbManager db(QStringLiteral("child"));
    if (!db.open(args.at(2)))
        return 2;
    QNetworkAccessManager network;
    CalDavClient client(network);
    const int userId = args.at(3).toInt();
    client.setCredentials(QUrl(SyncStore(db).account(userId).serverUrl), args.at(4),
                          qEnvironmentVariable("DAYLEDGER_SYNC_PASSWORD"));
    return SyncEngine(db, client).run(userId).ok() ? 0 : 1;
}

int main(int argc, char *argv[])
{
    // Runs before the two roles part, so the child goes through the same setup as the tests.
    TestSupport::isolate();
    // The child needs the application object as well, since Qt's network classes depend on it.
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Five arguments are the program path, the flag and the three values for syncChild(). Any
    // other command line, such as Qt Test's own options, goes on to qExec().
    if (args.size() == 5 && args.at(1) == QLatin1String("--sync-child"))
        return syncChild(args);
    TestCalDavSync tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_caldavsync.moc"
