#include "PrivateBus.h"
#include "TestSupport.h"

#include "AuthService.h"
#include "DbManager.h"
#include "SecretMemory.h"
#include "SyncPasswordStore.h"
#include "SyncService.h"
#include "SyncWorker.h"

#include <QProcess>
#include <QSignalSpy>

namespace {

const QString kServer = QStringLiteral("http://127.0.0.1:9/");

} // namespace

// Sync passwords in a keyring (a stand-in on the test's own bus): each account of a shared
// file finds its own entry and never another's, whatever the names say; and no core dump is
// made while a password is held.
class TestSyncPasswords : public QObject
{
    Q_OBJECT

private:
    PrivateBus m_bus;
    QProcess m_keyring;
    QStringList m_keyringSaid;
    QString m_path;
    std::unique_ptr<DbManager> m_db;
    std::unique_ptr<AuthService> m_auth;
    std::unique_ptr<SyncWorker> m_worker;

    void listen()
    {
        while (m_keyring.canReadLine())
            m_keyringSaid << QString::fromUtf8(m_keyring.readLine().trimmed());
    }

    bool keyringSaid(const QString &prefix)
    {
        listen();
        for (const QString &line : std::as_const(m_keyringSaid)) {
            if (line.startsWith(prefix))
                return true;
        }
        return false;
    }

    // Signs a user in with a service and a password store made new, so that nothing is
    // remembered from before, and waits until the keyring has answered.
    std::unique_ptr<SyncService> signIn(const QString &login, SyncPasswordStore &passwords)
    {
        auto sync = std::make_unique<SyncService>(m_db.get(), m_auth.get(), m_worker.get(),
                                                  &passwords);
        QSignalSpy answered(sync.get(), &SyncService::passwordChanged);
        m_keyringSaid.clear();
        if (!m_auth->login(login, QStringLiteral("password-1")))
            return nullptr;
        if (sync->configured() && !answered.wait(10000))
            return nullptr;
        return sync;
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString bus = m_bus.start();
        QVERIFY2(bus.isEmpty(), qPrintable(bus));
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.address().toUtf8());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address());
        m_keyring.setProcessEnvironment(environment);
        m_keyring.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_keyring.start(QStringLiteral("/usr/bin/python3"),
                        { QStringLiteral(DAYLEDGER_TEST_SOURCE "/caldav/keyring_stand_in.py") });
        QTRY_VERIFY_WITH_TIMEOUT(keyringSaid(QStringLiteral("ready")), 10000);

        m_path = TestSupport::freshDbPath();
        m_db = std::make_unique<DbManager>();
        QVERIFY(m_db->open(m_path));
        m_db->createSchema();
        m_auth = std::make_unique<AuthService>(m_db.get());
        m_worker = std::make_unique<SyncWorker>(m_path);
        // Two accounts of the file with one full name, and the same server user name.
        QVERIFY(m_auth->registerUser(QStringLiteral("alice"), QStringLiteral("password-1"),
                                     QStringLiteral("Alice Smith")));
        QVERIFY(m_auth->registerUser(QStringLiteral("carol"), QStringLiteral("password-1"),
                                     QStringLiteral("Alice Smith")));
    }

    void cleanupTestCase()
    {
        m_worker.reset();
        m_keyring.kill();
        m_keyring.waitForFinished();
    }

    void eachAccountItsOwnEntry()
    {
        {
            SyncPasswordStore passwords;
            auto alice = signIn(QStringLiteral("alice"), passwords);
            QVERIFY(alice);
            QVERIFY(
                alice->saveAccount(kServer, QStringLiteral("smith"), QStringLiteral("pw-a"), 0));
            QTRY_VERIFY_WITH_TIMEOUT(keyringSaid(QStringLiteral("stored ")), 10000);
            QVERIFY(!passwords.memoryOnly());
            m_auth->logout();
        }
        {
            SyncPasswordStore passwords;
            auto carol = signIn(QStringLiteral("carol"), passwords);
            QVERIFY(carol);
            QVERIFY(carol->saveAccount(kServer, QStringLiteral("smith"), QString(), 0));
            m_auth->logout();
        }
        {
            SyncPasswordStore passwords;
            auto carol = signIn(QStringLiteral("carol"), passwords);
            QVERIFY(carol);
            QVERIFY(keyringSaid(QStringLiteral("read ")));
            QVERIFY(!carol->hasPassword());
            m_auth->logout();
        }
        {
            SyncPasswordStore passwords;
            auto alice = signIn(QStringLiteral("alice"), passwords);
            QVERIFY(alice);
            QVERIFY(alice->hasPassword());
            // Held while signed in; the process then makes no core dump.
            QVERIFY(!SecretMemory::dumpable());
            alice->removeAccount();
            QTRY_VERIFY_WITH_TIMEOUT(keyringSaid(QStringLiteral("removed ")), 10000);
            QVERIFY(SecretMemory::dumpable());
            m_auth->logout();
        }
    }
};

DAYLEDGER_TEST_MAIN(TestSyncPasswords)

#include "tst_syncpasswords.moc"
