// One Dayledger per user session and one per database file: the guard of this process
// against starts of the real executable.
#include "AppHome.h"
#include "DatabaseLock.h"
#include "DbManager.h"
#include "InstanceGuard.h"
#include "PrivateBus.h"
#include "TestSupport.h"

#include <QCryptographicHash>
#include <QDBusConnectionInterface>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>

namespace {

// The guards here and the silent owner on the bus use this id; it has to be the one the executable
// looks for, or the two would never meet.
const QString kAppId = QStringLiteral("com.brisvale.Dayledger");
// Compared with the whole trimmed standard output, so one more line printed there by the
// executable fails the test.
const QString kHandedOver =
    QStringLiteral("Dayledger is already running: its window was brought forward.");

// An unreadable file gives an empty array, which no real digest equals: SHA-256 of even an empty
// file is 32 bytes.
QByteArray digest(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly)
        ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
        : QByteArray();
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

    PrivateBus m_bus;
    // Not reset between tests: Qt hands back the existing connection when a name is used twice, so
    // each name needs a new number, as in "first 1" and then "silent 2".
    int m_round = 0;
    QStringList m_connections;

    // A connection of its own to the private bus, closed after the test, names and all.
    QDBusConnection connect(const QString &what)
    {
        const QString name = QStringLiteral("%1 %2").arg(what).arg(++m_round);
        m_connections << name;
        return QDBusConnection::connectToBus(m_bus.address(), name);
    }

    // The environment has to be set before the start, as a running process no longer takes it up.
    // A failed check here ends only this helper, not the test that called it.
    static void start(QProcess &app, const QProcessEnvironment &env)
    {
        app.setProcessEnvironment(env);
        app.start(QStringLiteral(DAYLEDGER_EXECUTABLE), {});
        QVERIFY(app.waitForStarted());
    }

    // A process that has already ended keeps its own exit status. One still running is killed
    // without a chance to clean up and then reports CrashExit, which secondProcessOnTheFileRefuses
    // relies on.
    static void stop(QProcess &app)
    {
        if (app.state() == QProcess::NotRunning)
            return;
        app.kill();
        app.waitForFinished();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The bus is started once and shared by all tests; an error text here fails the whole run
        // before the first of them.
        const QString why = m_bus.start();
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }

    // Runs after each data row, also a failed one. Closing the connections gives back the service
    // names they own, so a later test finds kAppId free on the shared bus.
    void cleanup()
    {
        for (const QString &name : std::as_const(m_connections))
            QDBusConnection::disconnectFromBus(name);
        m_connections.clear();
    }

    // The first Dayledger is this process's guard; the second is the real executable.
    void secondStartHandsOver_data()
    {
        QTest::addColumn<bool>("firstOnBus");
        QTest::addColumn<bool>("secondOnBus");
        QTest::addColumn<bool>("sameRuntimeDir");
        // -1 is no exit code: it marks the row where the second start is to keep running.
        QTest::addColumn<int>("exitCode");
        QTest::newRow("over the bus") << true << true << false << 0;
        QTest::newRow("over the socket, no bus") << false << false << true << 0;
        // The second start finds no owner on its bus and must still look for the socket in the
        // common runtime directory.
        QTest::newRow("first without a bus, second with one") << false << true << true << 0;
        QTest::newRow("different runtime dirs, no bus") << false << false << false << -1;
    }

    void secondStartHandsOver()
    {
        QFETCH(bool, firstOnBus);
        QFETCH(bool, secondOnBus);
        QFETCH(bool, sameRuntimeDir);
        QFETCH(int, exitCode);
        AppHome second;
        QProcessEnvironment env = second.environment();
        QTemporaryDir firstRuntime;
        const QString runtime = sameRuntimeDir ? second.runtimeDir() : firstRuntime.path();
        // A connection name that was never opened gives a disconnected QDBusConnection, which
        // stands for a session without a bus.
        InstanceGuard first(kAppId,
                            firstOnBus ? connect(QStringLiteral("first"))
                                       : QDBusConnection(QStringLiteral("no bus")),
                            runtime);
        // Claimed before the executable starts, so that it is certain which of the two is first.
        QCOMPARE(first.claim(), InstanceGuard::Claim::First);
        QSignalSpy activated(&first, &InstanceGuard::activateRequested);
        if (secondOnBus)
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

        QProcess app;
        start(app, env);
        if (exitCode < 0) {
            // Nothing to find: this one runs on its own database.
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(second.defaultDb()), 10000);
            // The database file shows that the start got past the instance check; still running
            // shows that it did not hand over late.
            QCOMPARE(app.state(), QProcess::Running);
            stop(app);
            QCOMPARE(activated.count(), 0);
            return;
        }
        // The guard answers from this process's event loop, which this wait keeps turning. A
        // blocking waitForFinished() would leave the second start without an answer.
        QTRY_COMPARE_WITH_TIMEOUT(app.state(), QProcess::NotRunning, 10000);
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), exitCode);
        QCOMPARE(QString::fromLocal8Bit(app.readAllStandardOutput()).trimmed(), kHandedOver);
        QCOMPARE(activated.count(), 1);
        // The handover has to come before the database is opened, or the second start would leave
        // a new file behind.
        QVERIFY(!QFile::exists(second.defaultDb()));
    }

    void ownerThatDoesNotAnswer()
    {
        QDBusConnection silent = connect(QStringLiteral("silent"));
        // Only the name is taken, with no object registered behind it: the start finds an owner,
        // but nothing that could bring a window forward. It must then give up with 1 instead of
        // opening its database.
        QVERIFY(silent.registerService(kAppId));
        AppHome home;
        QProcessEnvironment env = home.environment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess app;
        start(app, env);
        QTRY_COMPARE_WITH_TIMEOUT(app.state(), QProcess::NotRunning, 10000);
        QCOMPARE(app.exitCode(), 1);
        QVERIFY(QString::fromLocal8Bit(app.readAllStandardError())
                    .contains(QStringLiteral("Dayledger is already running but does not answer.")));
        QVERIFY(!QFile::exists(home.defaultDb()));
    }

    // A process that ended without cleaning up left its socket file behind.
    void leftoverSocketIsTakenOver()
    {
        QTemporaryDir runtime;
        InstanceGuard guard(kAppId, QDBusConnection(QStringLiteral("no bus")), runtime.path());
        QFile leftover(guard.socketPath());
        // A plain empty file is enough to stand for the leftover: what matters is that the path is
        // occupied when claim() wants to listen there.
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.close();
        QCOMPARE(guard.claim(), InstanceGuard::Claim::First);
        QLocalSocket probe;
        // First alone could be claimed without listening; a connection proves that a live socket
        // has replaced the file.
        probe.connectToServer(guard.socketPath());
        QVERIFY(probe.waitForConnected(3000));
    }

    void lockStates_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<int>("state");
        QTest::newRow("free") << "free" << int(DatabaseLock::State::Held);
        QTest::newRow("held by a live process") << "held" << int(DatabaseLock::State::InUse);
        QTest::newRow("no directory for the lock")
            << "nowhere" << int(DatabaseLock::State::Unavailable);
    }

    void lockStates()
    {
        QFETCH(QString, situation);
        QFETCH(int, state);
        const QString db = situation == QLatin1String("nowhere")
            ? TestSupport::isolate().filePath(QStringLiteral("missing/dir/x.db"))
            : TestSupport::freshDbPath();
        // Built in every row but acquired only for "held". The "free" row thus also checks that
        // constructing a lock does not take it.
        DatabaseLock holder(db);
        if (situation == QLatin1String("held"))
            QCOMPARE(holder.acquire(), DatabaseLock::State::Held);
        DatabaseLock lock(db);
        QCOMPARE(int(lock.acquire()), state);
    }

    // Two processes on one file: the second, started with other settings and no way to reach
    // the first, writes nothing and says why; once the first is killed, its lock is no bar.
    void secondProcessOnTheFileRefuses()
    {
        AppHome firstHome;
        AppHome secondHome;
        const QString db = firstHome.path(QStringLiteral("shared.db"));
        firstHome.storeDbPath(db);
        secondHome.storeDbPath(db);
        QProcessEnvironment firstEnv = firstHome.environment();
        firstEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcessEnvironment secondEnv = secondHome.environment();
        secondEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

        // The file is made complete beforehand: the first then has nothing to write.
        {
            // The block closes this connection before the digest is taken and before the first
            // process opens the file.
            DbManager prepared(QStringLiteral("prepare"));
            QVERIFY(prepared.open(db));
            prepared.createSchema();
        }
        // Taken before either process starts, so the later comparison covers writes by both.
        const QByteArray before = digest(db);
        QProcess first;
        start(first, firstEnv);
        // The lock file puts the starts in order; without this wait the second process could get
        // the lock first.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(db + QStringLiteral(".lock")), 10000);

        QProcess second;
        start(second, secondEnv);
        QString refusal;
        // Each read empties the pipe, so every poll appends to what came before; a message split
        // over two reads is still found.
        QTRY_VERIFY2_WITH_TIMEOUT((refusal += QString::fromLocal8Bit(second.readAllStandardError()),
                                   refusal.contains(QStringLiteral(
                                       "This database is open in another Dayledger window."))),
                                  qPrintable(refusal), 10000);
        QCOMPARE(digest(db), before);
        // SQLite keeps a rollback journal beside the file during a write, so one found here would
        // point to a transaction begun.
        QVERIFY(!QFile::exists(db + QStringLiteral("-journal")));
        stop(second);
        // CrashExit means stop() had to kill it: after refusing, the process stayed up instead of
        // ending by itself.
        QCOMPARE(second.exitStatus(), QProcess::CrashExit);

        first.kill();
        first.waitForFinished();
        QVERIFY(QFile::exists(db + QStringLiteral(".lock")));
        QProcess third;
        third.setProcessChannelMode(QProcess::MergedChannels);
        // The same settings that were refused a moment ago; only the first process is gone.
        start(third, secondEnv);
        // The lock file names its owner's process id first.
        const auto owner = [&db] {
            QFile lock(db + QStringLiteral(".lock"));
            return lock.open(QIODevice::ReadOnly) ? lock.readLine().trimmed().toLongLong() : 0;
        };
        // The lock file was there all along, so its existence proves nothing. The process id in it
        // changes only when the third start takes the lock over; an unreadable file counts as 0
        // and is polled again.
        QTRY_COMPARE_WITH_TIMEOUT(owner(), third.processId(), 10000);
        QCOMPARE(third.state(), QProcess::Running);
        QVERIFY(!QString::fromLocal8Bit(third.readAll()).contains(DatabaseLock::inUseMessage()));
        stop(third);
    }
};

DAYLEDGER_TEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
