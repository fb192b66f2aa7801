#include "AuthService.h"
#include "DbManager.h"
#include "TestSupport.h"

#include <QSignalSpy>
#include <QSqlQuery>

#include <memory>
using namespace Qt::StringLiterals;

class TestAuth : public QObject
{
    Q_OBJECT

    std::unique_ptr<DbManager> m_db;

    QVariant userColumn(const QString &user, const QString &column)
    {
        QSqlQuery q(m_db->database());
        q.prepare(QStringLiteral("SELECT %1 FROM users WHERE username = :u").arg(column));
        q.bindValue(QStringLiteral(":u"), user);
        if (!q.exec() || !q.next())
            return {};
        return q.value(0);
    }

private Q_SLOTS:
    void init()
    {
        m_db.reset();
        m_db = std::make_unique<DbManager>();
        QVERIFY(m_db->open(TestSupport::freshDbPath()));
        m_db->createSchema();
    }

    void registerRules_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("fullName");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("ok") << "anna"
                            << "12345678"
                            << "Anna Berg" << true;
        QTest::newRow("7 characters") << "anna"
                                      << "1234567"
                                      << "Anna Berg" << false;
        QTest::newRow("8 spaces") << "anna"
                                  << "        "
                                  << "Anna Berg" << true;
        QTest::newRow("blank user") << "   "
                                    << "12345678"
                                    << "Anna Berg" << false;
        QTest::newRow("blank full name") << "anna"
                                         << "12345678"
                                         << "  \t " << false;
    }

    void registerRules()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, fullName);
        QFETCH(bool, accepted);
        AuthService auth(m_db.get());
        QSignalSpy anySignal(&auth, &AuthService::loggedInChanged);
        QCOMPARE(auth.registerUser(user, password, fullName), accepted);
        QCOMPARE(anySignal.count(), 0);
        QVERIFY(!auth.loggedIn());
        QCOMPARE(userColumn(user.trimmed(), QStringLiteral("COUNT(*)")).toInt(), accepted ? 1 : 0);
    }

    void namesAreTrimmedOnlyAtRegistration()
    {
        AuthService auth(m_db.get());
        QVERIFY(auth.registerUser(QStringLiteral("  bob  "), QStringLiteral(" secret 12 "),
                                  QStringLiteral("  Bob Stone ")));
        QCOMPARE(userColumn(QStringLiteral("bob"), QStringLiteral("name")).toString(),
                 QStringLiteral("Bob Stone"));
        QCOMPARE(userColumn(QStringLiteral("bob"), QStringLiteral("role")).toString(),
                 QStringLiteral("user"));
        QVERIFY(!auth.login(QStringLiteral("  bob  "), QStringLiteral(" secret 12 ")));
        QVERIFY(!auth.login(QStringLiteral("bob"), QStringLiteral("secret 12")));
        QVERIFY(auth.login(QStringLiteral("bob"), QStringLiteral(" secret 12 ")));
        QCOMPARE(auth.userName(), QStringLiteral("Bob Stone"));
    }

    void duplicatesAndCase()
    {
        AuthService auth(m_db.get());
        QVERIFY(auth.registerUser(QStringLiteral("carl"), QStringLiteral("password1"),
                                  QStringLiteral("Carl")));
        QVERIFY(!auth.registerUser(QStringLiteral(" carl"), QStringLiteral("password2"),
                                   QStringLiteral("Other")));
        QVERIFY(auth.registerUser(QStringLiteral("Carl"), QStringLiteral("password3"),
                                  QStringLiteral("Big Carl")));
        QVERIFY(auth.login(QStringLiteral("carl"), QStringLiteral("password1")));
        QCOMPARE(auth.userName(), QStringLiteral("Carl"));
    }

    void samePasswordGetsTwoSalts()
    {
        AuthService auth(m_db.get());
        QVERIFY(auth.registerUser(QStringLiteral("u1"), QStringLiteral("same pass"),
                                  QStringLiteral("One")));
        QVERIFY(auth.registerUser(QStringLiteral("u2"), QStringLiteral("same pass"),
                                  QStringLiteral("Two")));
        const QByteArray salt1 =
            userColumn(QStringLiteral("u1"), QStringLiteral("salt")).toByteArray();
        const QByteArray salt2 =
            userColumn(QStringLiteral("u2"), QStringLiteral("salt")).toByteArray();
        const QByteArray hash1 =
            userColumn(QStringLiteral("u1"), QStringLiteral("password_hash")).toByteArray();
        const QByteArray hash2 =
            userColumn(QStringLiteral("u2"), QStringLiteral("password_hash")).toByteArray();
        QCOMPARE(salt1.size(), 32);
        QCOMPARE(hash1.size(), 32);
        QVERIFY(salt1 != salt2);
        QVERIFY(hash1 != hash2);
        QCOMPARE(hash1, AuthService::deriveKey(QStringLiteral("same pass"), salt1));
    }

    void inactiveAccountCannotSignIn()
    {
        AuthService auth(m_db.get());
        QVERIFY(auth.registerUser(QStringLiteral("dora"), QStringLiteral("password"),
                                  QStringLiteral("Dora")));
        QSqlQuery q(m_db->database());
        QVERIFY(q.exec(QStringLiteral("UPDATE users SET active = 0")));
        QVERIFY(!auth.login(QStringLiteral("dora"), QStringLiteral("password")));
        QVERIFY(!auth.loggedIn());
    }

    void signalOrder()
    {
        AuthService auth(m_db.get());
        QVERIFY(auth.registerUser(QStringLiteral("eve"), QStringLiteral("password"),
                                  QStringLiteral("Eve")));
        QStringList order;
        connect(&auth, &AuthService::loggedInChanged, this, [&] { order << u"loggedIn"_s; });
        connect(&auth, &AuthService::userIdChanged, this, [&] { order << u"userId"_s; });
        connect(&auth, &AuthService::userNameChanged, this, [&] { order << u"userName"_s; });
        connect(&auth, &AuthService::loggedOut, this, [&] { order << u"loggedOut"_s; });

        QVERIFY(!auth.login(QStringLiteral("eve"), QStringLiteral("wrong pass")));
        QVERIFY(order.isEmpty());
        QVERIFY(auth.login(QStringLiteral("eve"), QStringLiteral("password")));
        QCOMPARE(order, (QStringList{ u"loggedIn"_s, u"userId"_s, u"userName"_s }));
        QVERIFY(auth.loggedIn());
        QVERIFY(auth.userId() > 0);

        // A failed attempt leaves the signed-in user in place.
        QVERIFY(!auth.login(QStringLiteral("eve"), QStringLiteral("nope nope")));
        QVERIFY(auth.loggedIn());

        order.clear();
        auth.logout();
        auth.logout();
        QCOMPARE(order,
                 (QStringList{ u"loggedIn"_s, u"userId"_s, u"userName"_s, u"loggedOut"_s,
                               u"loggedIn"_s, u"userId"_s, u"userName"_s, u"loggedOut"_s }));
        QVERIFY(!auth.loggedIn());
        QCOMPARE(auth.userId(), -1);
        QCOMPARE(auth.userName(), QString());
    }

    void closedDatabaseRefusesEverything()
    {
        DbManager closed;
        AuthService auth(&closed);
        QVERIFY(!auth.registerUser(QStringLiteral("fred"), QStringLiteral("password"),
                                   QStringLiteral("Fred")));
        QVERIFY(!auth.login(QStringLiteral("fred"), QStringLiteral("password")));
        AuthService none(nullptr);
        QVERIFY(!none.login(QStringLiteral("fred"), QStringLiteral("password")));
    }
};

DAYLEDGER_TEST_MAIN(TestAuth)
#include "tst_auth.moc"
