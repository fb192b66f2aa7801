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
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

namespace {

// Also the service name on the bus, as ownerThatDoesNotAnswer() shows by registering it. The
// guards built here use it to meet the real executable, so it has to match the id the program
// uses.
const QString kAppId = QStringLiteral("com.brisvale.Dayledger");
const QString kHandedOver =
    QStringLiteral("Dayledger is already running: its window was brought forward.");

// The lock file names its owner's process id first.
qint64 lockOwner(const QString &db)
{
    // Gives 0 when the file is missing, unreadable or does not begin with a number. No started
    // process has the id 0, so a caller polling for a certain owner simply goes on waiting.
    QFile lock(db + QStringLiteral(".lock"));
    return lock.open(QIODevice::ReadOnly) ? lock.readLine().trimmed().toLongLong() : 0;
}

// SHA-256 over the whole content, used to show that a database file stayed the same byte for byte.
// A file that cannot be opened gives an empty array.
QByteArray digest(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly)
        ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
        : QByteArray();
}

} // namespace

// Plays the first Dayledger either with an InstanceGuard inside this process or with a second copy
// of the executable. AppHome supplies the environment and directories for each start, so what two
// starts share is chosen by the test: the bus, the runtime directory or the database path. The
// outcome is read from outside, through exit codes, printed text, lock owners and the files that
// exist or do not.
class TestSingleInstance : public QObject
{
    Q_OBJECT

    PrivateBus m_bus;
    // Counts up over the whole run to keep connection names unique, as in "first 1" and "silent
    // 2". connectToBus() with a name already in use would return the existing connection instead
    // of a new one.
    int m_round = 0;
    // The names opened by connect() since the last cleanup().
    QStringList m_connections;

    // A connection of its own to the private bus, closed after the test, names and all.
    QDBusConnection connect(const QString &what)
    {
        const QString name = QStringLiteral("%1 %2").arg(what).arg(++m_round);
        m_connections << name;
        return QDBusConnection::connectToBus(m_bus.address(), name);
    }

    // The given environment replaces that of the test process and is not added to it, so it has to
    // hold whatever the program needs. Returns once the process has started, which says nothing
    // about how far its own startup has got.
    static void start(QProcess &app, const QProcessEnvironment &env)
    {
        app.setProcessEnvironment(env);
        app.start(QStringLiteral(DAYLEDGER_EXECUTABLE), {});
        QVERIFY(app.waitForStarted());
    }

    static void stop(QProcess &app)
    {
        if (app.state() == QProcess::NotRunning)
            return;
        // On Unix this is SIGKILL: the program gets no chance to tidy up, so its socket and lock
        // files can remain. The wait lets the process end before its QProcess and directories go
        // away.
        app.kill();
        app.waitForFinished();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // An empty string means that the bus is running; otherwise it holds the reason, which
        // becomes the failure text.
        const QString why = m_bus.start();
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }

    void cleanup()
    {
        // Runs after each test function or data row, failed ones too. Closing the connections
        // gives up names such as kAppId, which would otherwise still be owned when the next row
        // tries to claim them.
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
        // An exit code of -1 marks the case in which the second start finds nobody and keeps
        // running.
        QTest::addColumn<int>("exitCode");
        QTest::newRow("over the bus") << true << true << false << 0;
        QTest::newRow("over the socket, no bus") << false << false << true << 0;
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
        // The runtime directory decides whether the two can meet over the socket: the same one for
        // both, or a separate one that the second start knows nothing of.
        const QString runtime = sameRuntimeDir ? second.runtimeDir() : firstRuntime.path();
        InstanceGuard first(kAppId,
                            firstOnBus ? connect(QStringLiteral("first"))
                                       : QDBusConnection(QStringLiteral("no bus")),
                            runtime);
        // Claimed before the executable starts, which settles who is first.
        QCOMPARE(first.claim(), InstanceGuard::Claim::First);
        QSignalSpy activated(&first, &InstanceGuard::activateRequested);
        // Added only for rows with a bus; the first guard's connection is chosen separately, which
        // allows the mix of one with a bus and one without.
        if (secondOnBus)
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

        QProcess app;
        start(app, env);
        if (exitCode < 0) {
            // Nothing to find: this one runs on its own database.
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(second.defaultDb()), 10000);
            QCOMPARE(app.state(), QProcess::Running);
            stop(app);
            QCOMPARE(activated.count(), 0);
            return;
        }
        // Polls instead of blocking in waitForFinished(): the guard lives in this process, and its
        // events have to be handled while the second start is waiting for its answer.
        QTRY_COMPARE_WITH_TIMEOUT(app.state(), QProcess::NotRunning, 10000);
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), exitCode);
        QCOMPARE(QString::fromLocal8Bit(app.readAllStandardOutput()).trimmed(), kHandedOver);
        // Exactly one request: handing over by both bus and socket would count twice.
        QCOMPARE(activated.count(), 1);
        // The start that hands over ends before it creates a database of its own.
        QVERIFY(!QFile::exists(second.defaultDb()));
    }

    void ownerThatDoesNotAnswer()
    {
        QDBusConnection silent = connect(QStringLiteral("silent"));
        // Owns the name but registers no object behind it, so the program sees an owner and gets
        // no useful answer.
        QVERIFY(silent.registerService(kAppId));
        AppHome home;
        QProcessEnvironment env = home.environment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess app;
        start(app, env);
        QTRY_COMPARE_WITH_TIMEOUT(app.state(), QProcess::NotRunning, 10000);
        // Differs from the 0 of a successful handover, and no database is created: an owner that
        // fails to answer is not taken as leave to start.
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
        // The path is known before claim(), so an ordinary file can be put there first. Nothing
        // listens behind it, which is how claim() can tell it from a living owner.
        QFile leftover(guard.socketPath());
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.close();
        QCOMPARE(guard.claim(), InstanceGuard::Claim::First);
        QLocalSocket probe;
        probe.connectToServer(guard.socketPath());
        // Connecting works only if a listening socket has taken the place of the plain file.
        QVERIFY(probe.waitForConnected(3000));
    }

    void lockStates_data()
    {
        // States travel as int, in the column, the rows and the comparison alike.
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
        // For "nowhere" the parent directories do not exist, so no lock file can be created beside
        // the database.
        const QString db = situation == QLatin1String("nowhere")
            ? TestSupport::isolate().filePath(QStringLiteral("missing/dir/x.db"))
            : TestSupport::freshDbPath();
        // Made for each row but acquired only for "held". It lives until the end of the function,
        // so its lock is still in force when the second object tries. Both belong to this process,
        // so the lock has to hold between two objects of one process as well.
        DatabaseLock holder(db);
        if (situation == QLatin1String("held"))
            QCOMPARE(holder.acquire(), DatabaseLock::State::Held);
        DatabaseLock lock(db);
        QCOMPARE(int(lock.acquire()), state);
    }

    // Two starts at once without a bus, over the socket of a Dayledger that was killed: exactly
    // one goes on, and the other hands over to it, round after round.
    void twoStartsOverAStaleSocket()
    {
        AppHome home;
        QProcessEnvironment env = home.environment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // A temporary guard that never claims anything; it serves to work out the path that the
        // started programs use in the same runtime directory.
        const QString socket = InstanceGuard(kAppId, QDBusConnection(QStringLiteral("no bus")),
                                             home.runtimeDir())
                                   .socketPath();
        QProcess crashed;
        start(crashed, env);
        // The database's lock comes after the socket.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(home.defaultDb() + QStringLiteral(".lock")), 10000);
        // Killed with both files in place, so the first round begins with a stale socket and a
        // stale lock.
        crashed.kill();
        crashed.waitForFinished();

        for (int round = 0; round < 5; ++round) {
            // Each round needs a stale socket to start from. The first has it from the crashed
            // process, later ones from the winner killed at the end of the round before.
            QVERIFY2(QFileInfo(socket).exists(), "the killed one left its socket");
            QProcess one;
            QProcess other;
            // Both are started before either is waited for, so that their claims can overlap.
            start(one, env);
            start(other, env);
            QTRY_VERIFY_WITH_TIMEOUT(one.state() == QProcess::NotRunning
                                         || other.state() == QProcess::NotRunning,
                                     15000);
            // Which of the two wins is open. If other has ended while one still runs, ended refers
            // to other and running to one; the checks below then hold for either outcome.
            QProcess &ended = one.state() == QProcess::NotRunning ? one : other;
            QProcess &running = &ended == &one ? other : one;
            QCOMPARE(ended.exitCode(), 0);
            QCOMPARE(QString::fromLocal8Bit(ended.readAllStandardOutput()).trimmed(), kHandedOver);
            QVERIFY2(!running.waitForFinished(500),
                     qPrintable(QStringLiteral("round %1").arg(round)));
            running.kill(); // leaves its socket to the next round
            running.waitForFinished();
        }
    }

    // Two processes on one file: the second, started with other settings and no way to reach
    // the first, writes nothing, says why and who has the file, in its own words only, and
    // ends. While it says so it holds nothing: a start in its session is not handed to it.
    // Once the first is killed, its lock is no bar.
    void secondProcessOnTheFileRefuses()
    {
        AppHome firstHome;
        AppHome secondHome;
        // Both homes store the same database path but have different runtime directories, so the
        // processes meet at the database lock and not at the socket.
        const QString db = firstHome.path(QStringLiteral("shared.db"));
        firstHome.storeDbPath(db);
        secondHome.storeDbPath(db);
        QProcessEnvironment firstEnv = firstHome.environment();
        firstEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcessEnvironment secondEnv = secondHome.environment();
        secondEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

        // The file is made complete beforehand: the first then has nothing to write.
        {
            // In a scope of its own, so that this DbManager is gone before the file is hashed and
            // the first process starts.
            DbManager prepared(QStringLiteral("prepare"));
            QVERIFY(prepared.open(db));
            prepared.createSchema();
        }
        const QByteArray before = digest(db);
        QProcess first;
        start(first, firstEnv);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(db + QStringLiteral(".lock")), 10000);

        // The full text expected on standard error. User and host are worked out here from the
        // effective user id and the machine name, which the started programs share with this
        // process.
        const QString refusal = DatabaseLock::inUseMessage() + QLatin1Char('\n')
            + QStringLiteral("It is open for user %1 on host %2.")
                  .arg(QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name),
                       QSysInfo::machineHostName());
        QProcessEnvironment slowAnswer = secondEnv;
        // Keeps the second process at its message for 4 seconds, long enough to look at its state
        // and start a third one beside it.
        slowAnswer.insert(QStringLiteral("DAYLEDGER_TEST_MESSAGE_ANSWER_MS"),
                          QStringLiteral("4000"));
        QProcess second;
        start(second, slowAnswer);
        QString said;
        // Reading takes the output out of the process, so each poll appends to what came before; a
        // message arriving in pieces is still found whole.
        QTRY_VERIFY2_WITH_TIMEOUT(
            (said += QString::fromLocal8Bit(second.readAllStandardError()), said.contains(refusal)),
            qPrintable(said), 10000);
        QVERIFY(second.state() == QProcess::Running); // its message is up
        QVERIFY(!QFile::exists(InstanceGuard(kAppId, QDBusConnection(QStringLiteral("no bus")),
                                             secondHome.runtimeDir())
                                   .socketPath()));

        QProcessEnvironment quickAnswer = secondEnv;
        quickAnswer.insert(QStringLiteral("DAYLEDGER_TEST_MESSAGE_ANSWER_MS"), QStringLiteral("0"));
        // Shares home and runtime directory with the second, which is still showing its message.
        // Were the second holding the session, this one would hand over to it and end with 0;
        // instead it has to reach the database lock and be refused itself.
        QProcess third;
        start(third, quickAnswer);
        QString thirdSaid;
        QTRY_VERIFY2_WITH_TIMEOUT(
            (thirdSaid += QString::fromLocal8Bit(third.readAllStandardError()),
             thirdSaid.contains(refusal)),
            qPrintable(thirdSaid + QString::fromLocal8Bit(third.readAllStandardOutput())), 10000);
        // Gone within a second of its message.
        QTRY_COMPARE_WITH_TIMEOUT(third.state(), QProcess::NotRunning, 1000);
        QCOMPARE(third.exitStatus(), QProcess::NormalExit);
        QCOMPARE(third.exitCode(), 1);

        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 1);
        // Adds what arrived after the last poll, so that the comparison below covers the whole
        // output.
        said += QString::fromLocal8Bit(second.readAllStandardError());
        QStringList ours = said.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Lines of our logging categories aside, only the refusal.
        ours.removeIf(
            [](const QString &line) { return line.startsWith(QLatin1String("dayledger.")); });
        // Equality, not contains(): any further line outside the logging categories fails the
        // test.
        QCOMPARE(ours.join(QLatin1Char('\n')), refusal);
        // Holds for the first process too, which is why the schema was completed before the hash
        // was taken.
        QCOMPARE(digest(db), before);
        // SQLite keeps its rollback journal under this name, so a file here would be the trace of
        // a write.
        QVERIFY(!QFile::exists(db + QStringLiteral("-journal")));

        first.kill();
        first.waitForFinished();
        // The lock file outlives its killed owner, so the fourth start has to take over an
        // existing file rather than find none.
        QVERIFY(QFile::exists(db + QStringLiteral(".lock")));
        QProcess fourth;
        fourth.setProcessChannelMode(QProcess::MergedChannels);
        start(fourth, secondEnv);
        // The id in the file changes from that of the dead first process to that of the fourth,
        // which shows the takeover itself and not just that the program runs.
        QTRY_COMPARE_WITH_TIMEOUT(lockOwner(db), fourth.processId(), 10000);
        QCOMPARE(fourth.state(), QProcess::Running);
        QVERIFY(!QString::fromLocal8Bit(fourth.readAll()).contains(DatabaseLock::inUseMessage()));
        stop(fourth);
    }

    // Another user's Dayledger on a shared file was killed: its lock file, which the next user
    // may read but not write, is no bar to him.
    void deadHolderOfAnotherUser()
    {
        if (::geteuid() != 0)
            QSKIP("starting Dayledger as another user takes root");
        QTemporaryDir shared;
        // QFileDevice::Permissions uses one hex digit each for owner, user, group and other, hence
        // 0x and not an octal 0. Here all may read, write and enter; write access to the directory
        // is what lets the next user remove or replace a file he may not write.
        QVERIFY(QFile::setPermissions(shared.path(), QFileDevice::Permissions(0x7777)));
        const QString db = shared.filePath(QStringLiteral("shared.db"));
        {
            DbManager prepared(QStringLiteral("prepare"));
            QVERIFY(prepared.open(db));
            prepared.createSchema();
        }
        // Reading and writing for all: the database itself must not be what stops the other user.
        QVERIFY(QFile::setPermissions(db, QFileDevice::Permissions(0x6666)));
        AppHome rootHome;
        rootHome.storeDbPath(db);
        QProcessEnvironment rootEnv = rootHome.environment();
        rootEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess holder;
        start(holder, rootEnv);
        // Waits for the process id and not just for the file, so the lock is known to name this
        // holder when it is killed.
        QTRY_VERIFY_WITH_TIMEOUT(lockOwner(db) == holder.processId(), 10000);
        holder.kill();
        holder.waitForFinished();
        const QString lock = db + QStringLiteral(".lock");
        // Set explicitly, so the case does not depend on the umask: the other user can read whose
        // lock it is but cannot write to the file.
        QVERIFY(QFile::setPermissions(lock,
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                          | QFileDevice::ReadGroup | QFileDevice::ReadOther));

        // The executable where that user reaches it, and a home of his own.
        QTemporaryDir programDir;
        const QString program = programDir.filePath(QStringLiteral("dayledger"));
        QVERIFY(QFile::copy(QStringLiteral(DAYLEDGER_EXECUTABLE), program));
        // QTemporaryDir makes a directory that its owner alone may enter; without this the other
        // user could not reach the copy inside.
        QVERIFY(QFile::setPermissions(programDir.path(), QFileDevice::Permissions(0x7755)));
        QVERIFY(QFile::setPermissions(program, QFileDevice::Permissions(0x7755)));
        AppHome userHome;
        userHome.storeDbPath(db);
        QProcessEnvironment userEnv = userHome.environment();
        userEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        userEnv.insert(QStringLiteral("DAYLEDGER_TEST_MESSAGE_ANSWER_MS"), QStringLiteral("0"));
        // Comes after storeDbPath(), so that the stored settings change hands together with the
        // rest of the home.
        QCOMPARE(QProcess::execute(QStringLiteral("chown"),
                                   { QStringLiteral("-R"), QStringLiteral("nobody:nogroup"),
                                     userHome.dir.path() }),
                 0);
        QProcess other;
        other.setProcessEnvironment(userEnv);
        other.setProcessChannelMode(QProcess::MergedChannels);
        // setpriv replaces itself with the program instead of starting a child, so processId() is
        // the id that Dayledger writes into the lock. The options change user and group and drop
        // root's supplementary groups, which could otherwise still grant access.
        other.start(QStringLiteral("setpriv"),
                    { QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                      QStringLiteral("--clear-groups"), QStringLiteral("--"), program });
        QVERIFY(other.waitForStarted());
        // The lock has to pass from the id of root's dead process to that of the new user's.
        QTRY_VERIFY2_WITH_TIMEOUT(lockOwner(db) == other.processId(),
                                  qPrintable(QString::fromLocal8Bit(other.readAll())), 10000);
        QCOMPARE(other.state(), QProcess::Running);
        QVERIFY(!QString::fromLocal8Bit(other.readAll()).contains(DatabaseLock::inUseMessage()));
        stop(other);
    }
};

DAYLEDGER_TEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
