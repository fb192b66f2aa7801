/*
 * Drives DbManager inside the test process, on a new database path for each test, and checks what
 * it leaves in the file. Most tests open a path, let createSchema() fill it and then look at the
 * result with plain SQL over the same connection. The tests about logging put a message handler in
 * place around createSchema() alone and read what it recorded in file-level variables, which they
 * have to reset first. The others cover files and paths that must be refused, connections side by
 * side, and the reuse of prepared statements.
 */
#include "DbManager.h"
#include "StatementCache.h"
#include "TestSupport.h"

#include <QFile>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace {

// Leaves out SQLite's internal tables, such as sqlite_sequence, and sorts by name so that the
// result can be compared with a fixed list.
QStringList tableNames(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                          "AND name NOT LIKE 'sqlite_%' ORDER BY name"));
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    return names;
}

// A Qt message handler is a plain function without a context, so its results go into these two
// variables. Both grow with each warning; a test resets the one it reads.
int warningCount = 0;
QStringList warnings;
void countWarnings(QtMsgType type, const QMessageLogContext &, const QString &msg)
{
    if (type == QtWarningMsg) {
        ++warningCount;
        warnings << msg;
    }
}

} // namespace

class TestStorage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newFileGetsTheFourTables()
    {
        const QString path = TestSupport::freshDbPath();
        DbManager db;
        QVERIFY(db.open(path));
        db.createSchema();
        // The comparison is exact, so a new table has to be added here too. search_meta, which the
        // startup test expects after a real start, does not come from createSchema().
        QCOMPARE(tableNames(db.database()),
                 (QStringList{ u"customer_contacts"_s, u"customers"_s, u"sync_accounts"_s,
                               u"sync_items"_s, u"sync_tombstones"_s, u"tasks"_s, u"users"_s }));
        QVERIFY(QFile::exists(path));
        // Password hashes live in this file.
        QCOMPARE(QFile::permissions(path)
                     & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                        | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
    }

    void secondRunKeepsRowsAndLogsNothing()
    {
        const QString path = TestSupport::freshDbPath();
        {
            // This manager and its query are gone before the next one opens the file, as both use
            // the default connection name.
            DbManager db;
            QVERIFY(db.open(path));
            db.createSchema();
            QSqlQuery q(db.database());
            QVERIFY(q.exec(QStringLiteral(
                "INSERT INTO tasks (user_id, name, expire_at, expire_at_epoch) VALUES (1, 'a', NULL, NULL)")));
        }
        DbManager db;
        QVERIFY(db.open(path));
        warningCount = 0;
        const auto old = qInstallMessageHandler(countWarnings);
        db.createSchema();
        qInstallMessageHandler(old);
        QCOMPARE(warningCount, 0);
        QSqlQuery q(db.database());
        // NULL is tested in SQL, because toString() or toInt() would not tell it from an empty
        // text or 0 written by the second run.
        QVERIFY(q.exec(
            QStringLiteral("SELECT name, expire_at IS NULL, expire_at_epoch IS NULL FROM tasks")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("a"));
        QVERIFY(q.value(1).toBool());
        QVERIFY(q.value(2).toBool());
    }

    void failingStatementWarnsAndOthersRun()
    {
        const QString path = TestSupport::freshDbPath();
        DbManager db;
        QVERIFY(db.open(path));
        // An index named like a table makes its CREATE TABLE fail, IF NOT EXISTS or not.
        QSqlQuery q(db.database());
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE other (x)")));
        QVERIFY(q.exec(QStringLiteral("CREATE INDEX tasks ON other (x)")));
        warnings.clear();
        const auto old = qInstallMessageHandler(countWarnings);
        db.createSchema();
        qInstallMessageHandler(old);
        // The indexes on the missing table fail after it; only the tables matter here.
        QStringList tableWarnings;
        // Every warning has to carry the prefix, also those of the indexes; the count below is for
        // tables only.
        for (const QString &w : qAsConst(warnings)) {
            QVERIFY(w.startsWith(QStringLiteral("SQL failed:")));
            if (w.contains(QStringLiteral("CREATE TABLE")))
                tableWarnings << w;
        }
        QCOMPARE(tableWarnings.size(), 1);
        QVERIFY(
            tableWarnings.first().contains(QStringLiteral("CREATE TABLE IF NOT EXISTS tasks (")));
        // The six other tables exist next to the test's own "other", so one failed statement does
        // not stop createSchema().
        QCOMPARE(
            tableNames(db.database()),
            (QStringList{ u"customer_contacts"_s, u"customers"_s, u"other"_s, u"sync_accounts"_s,
                          u"sync_items"_s, u"sync_tombstones"_s, u"users"_s }));
    }

    void foreignKeysAreNotEnforced()
    {
        DbManager db;
        QVERIFY(db.open(TestSupport::freshDbPath()));
        db.createSchema();
        QSqlQuery q(db.database());
        QVERIFY(
            q.exec(QStringLiteral("INSERT INTO customers (id, user_id, name) VALUES (7, 1, 'c')")));
        QVERIFY(q.exec(QStringLiteral(
            "INSERT INTO customer_contacts (customer_id, type, value) VALUES (7, 'phone', '1')")));
        QVERIFY(q.exec(
            QStringLiteral("INSERT INTO tasks (user_id, customer_id, name) VALUES (1, 7, 't')")));
        // The contact and the task still point to customer 7 afterwards: one contact is counted
        // and the task's customer_id stays 7. Code that deletes customers therefore has to deal
        // with dependent rows itself.
        QVERIFY(q.exec(QStringLiteral("DELETE FROM customers WHERE id = 7")));
        QVERIFY(q.exec(QStringLiteral(
            "SELECT (SELECT COUNT(*) FROM customer_contacts), (SELECT customer_id FROM tasks)")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        QCOMPARE(q.value(1).toInt(), 7);
    }

    void foreignFileIsRefusedAndLeftAlone_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("text") << QByteArray("just some notes\nnot a database\n");
        QByteArray noise;
        // A formula instead of a random generator keeps the bytes the same in every run: 13, then
        // 7932 & 0xff = 252, and so on.
        for (int i = 0; i < 8192; ++i)
            noise.append(char((i * 7919 + 13) & 0xff));
        QTest::newRow("random bytes") << noise;
    }

    void foreignFileIsRefusedAndLeftAlone()
    {
        QFETCH(QByteArray, content);
        const QString path = TestSupport::freshDbPath();
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        DbManager db;
        // SQLite itself opens a file without reading it, so the refusal needs a real access within
        // open(), before any schema statement runs.
        QVERIFY(!db.open(path));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), content);
    }

    void secondOpenIsRefused()
    {
        DbManager db;
        QVERIFY(db.open(TestSupport::freshDbPath()));
        const QString first = db.database().databaseName();
        // Refused even though the path is a good one: a manager keeps the connection it has, and
        // the failed call must not disturb it.
        QVERIFY(!db.open(TestSupport::freshDbPath()));
        QCOMPARE(db.database().databaseName(), first);
        QVERIFY(db.isOpen());
    }

    void namedConnectionsLiveBesideTheDefaultOne()
    {
        DbManager main;
        // Qt keeps connections by name for the whole process; a second one under the default name
        // would replace the first.
        DbManager other(QStringLiteral("other"));
        QVERIFY(main.open(TestSupport::freshDbPath()));
        QVERIFY(other.open(TestSupport::freshDbPath()));
        QVERIFY(main.isOpen() && other.isOpen());
        QVERIFY(main.database().databaseName() != other.database().databaseName());
    }

    // One prepared query per text: the second request is the same object, rebound.
    void statementsArePreparedOnce()
    {
        DbManager db;
        QVERIFY(db.open(TestSupport::freshDbPath()));
        db.createSchema();
        StatementCache &cache = db.statements();
        const QString sql = QStringLiteral("SELECT COUNT(*) FROM tasks WHERE user_id = :uid");
        const std::shared_ptr<QSqlQuery> first = cache.prepared(sql);
        first->bindValue(QStringLiteral(":uid"), 1);
        QVERIFY(first->exec() && first->next());
        // Ends the active result, so the shared statement holds no read open on the database until
        // it is bound again.
        first->finish();
        QCOMPARE(cache.prepared(sql).get(), first.get());

        // A text that does not prepare is not kept; its query tells why when run.
        const std::shared_ptr<QSqlQuery> broken =
            cache.prepared(QStringLiteral("SELECT FROM nowhere"));
        // The first broken query is still held here, so the new one cannot happen to get the same
        // address.
        QVERIFY(broken.get() != cache.prepared(QStringLiteral("SELECT FROM nowhere")).get());
        QVERIFY(!broken->exec());

        // A handle in use outlives the cache making room.
        cache.clear();
        first->bindValue(QStringLiteral(":uid"), 2);
        QVERIFY(first->exec() && first->next());
        QCOMPARE(first->value(0).toInt(), 0);
        first->finish();
        // Held across clear(), the old query is no longer the cache's, so the same text is
        // prepared anew.
        QVERIFY(cache.prepared(sql).get() != first.get());
    }

    void unopenablePathFails()
    {
        DbManager db;
        // SQLite creates a missing file but not missing directories, and open() does not make them
        // either.
        QVERIFY(!db.open(TestSupport::isolate().path() + QStringLiteral("/no/such/dir/x.db")));
    }
};

DAYLEDGER_TEST_MAIN(TestStorage)
#include "tst_storage.moc"
