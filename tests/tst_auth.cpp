/*
 * Checks registration, sign-in, sign-out and key derivation of AuthService against a real SQLite
 * file. Each test function, and each row of a data-driven one, starts from the empty schema that
 * init() creates, so no account carries over. The tests judge the service from outside, by its
 * return values, signals and properties, and look past it with SQL of their own to see what was
 * stored or to create a state that registration does not offer. The timing test measures processor
 * time in place of elapsed time.
 */
#include "AuthService.h"
#include "DbManager.h"
#include "StorageFault.h"
#include "TestSupport.h"

#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <memory>
using namespace Qt::StringLiterals;

#include <time.h>

namespace {

// Processor time used by the calling thread, in nanoseconds. Waiting costs nothing here, and work
// done on another thread is not seen, so it measures a sign-in only as long as login() derives the
// key on the caller's thread. Only the difference of two readings means anything.
qint64 threadNsecs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    // The cast comes before the multiplication, so the product is computed in 64 bits whatever the
    // width of time_t: 2 s and 5 ns give 2000000005.
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

} // namespace

// Qt Test runs the private slots as tests, feeds a slot from its namesake ending in _data, and
// calls init() before each run. userColumn() stays outside the slots so that it is not taken for a
// test. Each AuthService is a local of its test and keeps a pointer to m_db, so it is gone before
// the next init() replaces the manager.
class TestAuth : public QObject
{
    Q_OBJECT

    std::unique_ptr<DbManager> m_db;

    // Reads one value of a user's row without going through AuthService. No such row, or a failed
    // query, gives an invalid QVariant, which converts to 0 or to an empty string.
    QVariant userColumn(const QString &user, const QString &column)
    {
        QSqlQuery q(m_db->database());
        // SQL cannot bind a column name, so the column goes into the text itself. This also lets a
        // test pass an expression such as COUNT(*). The user name is bound as a value.
        q.prepare(QStringLiteral("SELECT %1 FROM users WHERE username = :u").arg(column));
        q.bindValue(QStringLiteral(":u"), user);
        if (!q.exec() || !q.next())
            return {};
        return q.value(0);
    }

private Q_SLOTS:
    void init()
    {
        // The old manager has to go first: the assignment alone would build the new one while the
        // old still held its connection.
        m_db.reset();
        m_db = std::make_unique<DbManager>();
        // A failure here makes Qt Test skip the test function, so no test runs on a database that
        // did not open.
        QVERIFY(m_db->open(TestSupport::freshDbPath()));
        m_db->createSchema();
    }

    // Each row but the first changes a single field of "ok", so a wrong verdict points at one
    // rule.
    void registerRules_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("fullName");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("ok") << "anna"
                            << "12345678"
                            << "Anna Berg" << true;
        // Together with the eight characters of "ok" this pins the limit: 7 is refused, 8 is
        // accepted.
        QTest::newRow("7 characters") << "anna"
                                      << "1234567"
                                      << "Anna Berg" << false;
        // Passwords are counted as typed. Trimming them first would leave 0 characters and refuse
        // this row.
        QTest::newRow("8 spaces") << "anna"
                                  << "        "
                                  << "Anna Berg" << true;
        QTest::newRow("blank user") << "   "
                                    << "12345678"
                                    << "Anna Berg" << false;
        // A tab is blank too: the full name is empty once trimmed.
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
        // Creating an account must not sign it in, so the spy has to stay at zero for accepted
        // rows as well.
        QSignalSpy anySignal(&auth, &AuthService::loggedInChanged);
        QCOMPARE(auth.registerUser(user, password, fullName), accepted);
        QCOMPARE(anySignal.count(), 0);
        QVERIFY(!auth.loggedIn());
        // The name is stored trimmed, so it is looked up trimmed. A refused registration must
        // leave no row behind.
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
        // Sign-in takes the name as typed: the account is stored as "bob", and the padded form
        // that registered it does not open it.
        QVERIFY(!auth.login(QStringLiteral("  bob  "), QStringLiteral(" secret 12 ")));
        // The spaces around the password are part of it, so the version without them is a
        // different password.
        QVERIFY(!auth.login(QStringLiteral("bob"), QStringLiteral("secret 12")));
        QVERIFY(auth.login(QStringLiteral("bob"), QStringLiteral(" secret 12 ")));
        QCOMPARE(auth.userName(), QStringLiteral("Bob Stone"));
    }

    void duplicatesAndCase()
    {
        AuthService auth(m_db.get());
        QVERIFY(auth.registerUser(QStringLiteral("carl"), QStringLiteral("password1"),
                                  QStringLiteral("Carl")));
        // Trimmed, " carl" is the existing "carl" and is refused. "Carl" below differs in case and
        // becomes a second account.
        QVERIFY(!auth.registerUser(QStringLiteral(" carl"), QStringLiteral("password2"),
                                   QStringLiteral("Other")));
        QVERIFY(auth.registerUser(QStringLiteral("Carl"), QStringLiteral("password3"),
                                  QStringLiteral("Big Carl")));
        // The first password still works, so the refused registration did not overwrite the
        // account. userName() returns the full name, and "Carl" belongs to the lower-case account;
        // the other one would give "Big Carl".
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
        // Deriving again from the stored salt must give the stored hash, since sign-in has nothing
        // else to compare with.
        QCOMPARE(hash1, AuthService::deriveKey(QStringLiteral("same pass"), salt1));
    }

    // Salts and keys made by the earlier derivation (Qt's QPasswordDigestor, PBKDF2-HMAC-SHA256,
    // 100,000 rounds): accounts stored by it must still sign in. The long password is hashed
    // down to the digest's size first, a branch of its own in HMAC.
    void accountsStoredEarlierStillSignIn_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QByteArray>("salt");
        QTest::addColumn<QByteArray>("hash");
        QTest::newRow("ascii") << u"correct horse battery staple"_s
                               << QByteArray::fromHex("00112233445566778899aabbccddeeff"
                                                      "00112233445566778899aabbccddeeff")
                               << QByteArray::fromHex("a84a436d2f7a1ff7592ae836476ca884"
                                                      "fd063e70dd075e6487faf03be074b1ce");
        // Registration wants eight characters, but sign-in must not repeat that rule, or stored
        // accounts with shorter passwords such as this one and "p" would be locked out.
        QTest::newRow("empty") << QString()
                               << QByteArray::fromHex("ffeeddccbbaa99887766554433221100"
                                                      "ffeeddccbbaa99887766554433221100")
                               << QByteArray::fromHex("22a6280f19c457e0d2a5009f5c556254"
                                                      "b83297109cdc767d91771c89eaff88b0");
        // Covers how the text becomes bytes before hashing. The last character is a valid
        // surrogate pair in UTF-16, unlike the lone halves refused further down.
        QTest::newRow("non-ascii") << QString::fromUtf8("Grüße, 東京 🔑")
                                   << QByteArray::fromHex("00000000000000000000000000000000"
                                                          "00000000000000000000000000000001")
                                   << QByteArray::fromHex("5d215ef2847c85fd8c79ea379afdc647"
                                                          "64512dafa9c84bd3f9a9f9cc251a1319");
        QTest::newRow("text salt")
            << u"p"_s << QByteArrayLiteral("dayledger: no such account here!")
            << QByteArray::fromHex("f5f73f0ccc0b7208741fea027824240"
                                   "275db58bf04b0c2136262e04d45e2db17");
        // 200 characters make 200 bytes, above the 64-byte block of SHA-256. The other passwords
        // here fit into one block.
        QTest::newRow("longer than a block")
            << QString(200, u'x')
            << QByteArray::fromHex(
                   "5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a")
            << QByteArray::fromHex(
                   "bf38e4b868f04f3b7390efaf05c189b0e939ceee9d947f0ca07d44ee59db0f09");
    }

    void accountsStoredEarlierStillSignIn()
    {
        QFETCH(QString, password);
        QFETCH(QByteArray, salt);
        QFETCH(QByteArray, hash);
        // The derivation is checked by itself first, so a changed key shows up here and not merely
        // as a failed sign-in. Hex keeps the failure message readable.
        QCOMPARE(AuthService::deriveKey(password, salt).toHex(), hash.toHex());

        // The row is written by SQL because registerUser() would choose its own salt and refuse
        // the short passwords.
        QSqlQuery insert(m_db->database());
        QVERIFY(insert.prepare(u"INSERT INTO users (username, password_hash, salt, name, role, "
                               u"active) VALUES ('old', :ph, :s, 'Old', 'user', 1)"_s));
        insert.bindValue(u":ph"_s, hash);
        insert.bindValue(u":s"_s, salt);
        QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
        AuthService auth(m_db.get());
        // One added character must fail, which shows that login() compares the key and does not
        // merely find the name. For the empty password the attempt is "!".
        QVERIFY(!auth.login(u"old"_s, password + u'!'));
        QVERIFY(auth.login(u"old"_s, password));
    }

    void inactiveAccountCannotSignIn()
    {
        AuthService auth(m_db.get());
        QVERIFY(auth.registerUser(QStringLiteral("dora"), QStringLiteral("password"),
                                  QStringLiteral("Dora")));
        QSqlQuery q(m_db->database());
        // No WHERE is needed: the database is fresh and holds only this account. The password
        // below is the right one, so the refusal comes from the active flag alone.
        QVERIFY(q.exec(QStringLiteral("UPDATE users SET active = 0")));
        QVERIFY(!auth.login(QStringLiteral("dora"), QStringLiteral("password")));
        QVERIFY(!auth.loggedIn());
    }

    void signalOrder()
    {
        AuthService auth(m_db.get());
        QVERIFY(auth.registerUser(QStringLiteral("eve"), QStringLiteral("password"),
                                  QStringLiteral("Eve")));
        // All four signals write into one list, because a spy for each would give counts but not
        // the order between them.
        QStringList order;
        connect(&auth, &AuthService::loggedInChanged, this, [&] { order << u"loggedIn"_s; });
        connect(&auth, &AuthService::userIdChanged, this, [&] { order << u"userId"_s; });
        connect(&auth, &AuthService::userNameChanged, this, [&] { order << u"userName"_s; });
        connect(&auth, &AuthService::loggedOut, this, [&] { order << u"loggedOut"_s; });

        QVERIFY(!auth.login(QStringLiteral("eve"), QStringLiteral("wrong pass")));
        QVERIFY(order.isEmpty());
        QVERIFY(auth.login(QStringLiteral("eve"), QStringLiteral("password")));
        // A sign-in announces all three properties, in this order, and the failed attempt before
        // it announced nothing.
        QCOMPARE(order, (QStringList{ u"loggedIn"_s, u"userId"_s, u"userName"_s }));
        QVERIFY(auth.loggedIn());
        QVERIFY(auth.userId() > 0);

        // A failed attempt leaves the signed-in user in place.
        QVERIFY(!auth.login(QStringLiteral("eve"), QStringLiteral("nope nope")));
        QVERIFY(auth.loggedIn());

        order.clear();
        auth.logout();
        auth.logout();
        // The second logout() finds nobody signed in and still emits the full set, hence eight
        // entries. loggedOut comes last in each set, after the property changes have been
        // announced.
        QCOMPARE(order,
                 (QStringList{ u"loggedIn"_s, u"userId"_s, u"userName"_s, u"loggedOut"_s,
                               u"loggedIn"_s, u"userId"_s, u"userName"_s, u"loggedOut"_s }));
        QVERIFY(!auth.loggedIn());
        // -1 stands for nobody; the id of a signed-in user is above 0.
        QCOMPARE(auth.userId(), -1);
        QCOMPARE(auth.userName(), QString());
    }

    // No name can be found by timing: a name without an account, or without an active one,
    // costs a sign-in as much as a wrong password. Each is timed by the work it makes this
    // thread do, so that other processes on a busy machine change little.
    void unknownNamesTakeAsLongAsWrongPasswords()
    {
        AuthService auth(m_db.get());
        QVERIFY(auth.registerUser(QStringLiteral("gina"), QStringLiteral("password"),
                                  QStringLiteral("Gina")));
        QVERIFY(auth.registerUser(QStringLiteral("hank"), QStringLiteral("password"),
                                  QStringLiteral("Hank")));
        QSqlQuery q(m_db->database());
        QVERIFY(q.exec(QStringLiteral("UPDATE users SET active = 0 WHERE username = 'hank'")));
        // Position 0 is the yardstick: an active account tried with a wrong password. Positions 1
        // and 2, the missing name and the inactive account, are measured against it, so the order
        // of this list matters.
        const QStringList names{ QStringLiteral("gina"), QStringLiteral("nobody-by-this-name"),
                                 QStringLiteral("hank") };
        // Each round times the three kinds back to back, in turns that start elsewhere each
        // time; a kind's ratio to the wrong password is taken per round, and its median kept.
        constexpr int kRounds = 11;
        QList<QList<double>> ratios(names.size());
        QList<qint64> took(names.size());
        for (int round = 0; round < kRounds; ++round) {
            for (int step = 0; step < names.size(); ++step) {
                // Round 0 times kinds 0, 1, 2, round 1 times 1, 2, 0 and round 2 times 2, 0, 1, so
                // no kind keeps the first place.
                const int kind = (round + step) % int(names.size());
                const qint64 start = threadNsecs();
                QVERIFY(!auth.login(names.at(kind), QStringLiteral("not the password")));
                took[kind] = threadNsecs() - start;
            }
            // The ratios wait until the round is over, because kind 0 may have been the last one
            // timed.
            for (int kind = 1; kind < names.size(); ++kind)
                ratios[kind].append(double(took.at(kind)) / double(took.at(0)));
        }
        for (int kind = 1; kind < names.size(); ++kind) {
            QList<double> &kindRatios = ratios[kind];
            std::sort(kindRatios.begin(), kindRatios.end());
            // With 11 sorted ratios this is index 5, with five on either side, so a few disturbed
            // rounds do not move it. kRounds should stay odd to have one middle value.
            const double median = kindRatios.at(kRounds / 2);
            qInfo("sign-in work of %s against a wrong password: median ratio %.3f over %d rounds",
                  qPrintable(names.at(kind)), median, kRounds);
            // Both sides are bounded, since a sign-in that is clearly slower gives a name away as
            // well as a faster one. Skipping the key derivation for a missing name would push its
            // ratio far below 0.8.
            QVERIFY2(median > 0.8 && median < 1.2, qPrintable(QString::number(median)));
        }
    }

    // A lone surrogate would be stored as another character: refused, and said so.
    void loneSurrogateIsRefused_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("fullName");
        // The first half of a surrogate pair without its second half: a QString can hold it, but
        // UTF-8 has no form for it.
        const QString lone = QString(QChar(0xD800));
        // The outer QString() matters where + builds a temporary of another type: the value
        // streamed in has to match the column's type exactly.
        QTest::newRow("in the user name") << QString(QStringLiteral("ivy") + lone) << "password"
                                          << "Ivy";
        QTest::newRow("in the password")
            << "ivy" << QString(QStringLiteral("password") + lone) << "Ivy";
        QTest::newRow("in the full name") << "ivy"
                                          << "password" << QString(lone + QStringLiteral("Ivy"));
    }

    void loneSurrogateIsRefused()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, fullName);
        AuthService auth(m_db.get());
        QSignalSpy said(&auth, &AuthService::lastErrorChanged);
        QVERIFY(!auth.registerUser(user, password, fullName));
        // Exactly one change, from no error to the message; a second signal would mean the error
        // was set twice or cleared in between.
        QCOMPARE(said.count(), 1);
        QCOMPARE(
            auth.lastError(),
            QStringLiteral(
                "Could not create the account: the text contains an invalid character (a lone surrogate)."));
        QCOMPARE(userColumn(QStringLiteral("ivy"), QStringLiteral("COUNT(*)")).toInt(), 0);
        // The same service object goes on working, and a successful registration clears the
        // earlier error.
        QVERIFY(auth.registerUser(QStringLiteral("ivy"), QStringLiteral("password"),
                                  QStringLiteral("Ivy")));
        QVERIFY(auth.lastError().isEmpty());
        // Two passwords that differ in their lone surrogate would derive the same key.
        QVERIFY(!auth.login(QStringLiteral("ivy"), QStringLiteral("password") + QChar(0xDC00)));
    }

    void readOnlyDatabaseRefusesRegistrationAndSaysSo()
    {
        const QString path = m_db->database().databaseName();
        AuthService writer(m_db.get());
        QVERIFY(writer.registerUser(QStringLiteral("jack"), QStringLiteral("password"),
                                    QStringLiteral("Jack")));
        // A second manager with its own name, because m_db stays open on the same file.
        DbManager readOnly(QStringLiteral("read-only"));
        QVERIFY(readOnly.open(path, DbManager::ReadOnly));
        QVERIFY(readOnly.isReadOnly());
        AuthService auth(&readOnly);
        QVERIFY(!auth.registerUser(QStringLiteral("kate"), QStringLiteral("password"),
                                   QStringLiteral("Kate")));
        // The first comparison ties the service to the shared message, the second fixes its
        // wording.
        QCOMPARE(auth.lastError(), StorageFault::readOnlyDatabase());
        QCOMPARE(auth.lastError(),
                 QStringLiteral("This database is read-only: changes cannot be saved."));
        // Signing in has to work without writing anything to the database.
        QVERIFY(auth.login(QStringLiteral("jack"), QStringLiteral("password")));
    }

    void closedDatabaseRefusesEverything()
    {
        // Never opened, so each query has to fail. The service must answer false here, and login()
        // must do so even without any manager, as the last check shows.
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
