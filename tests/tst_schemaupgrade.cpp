#include "DbManager.h"
#include "SchemaUpgrade.h"
#include "SearchKey.h"
#include "SearchKeyFill.h"
#include "SortKey.h"
#include "TestSupport.h"

#include <QSqlQuery>

namespace {

QVariant scalar(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    return q.exec(sql) && q.next() ? q.value(0) : QVariant();
}

class CancelAfter : public UpgradeProgress
{
public:
    explicit CancelAfter(qint64 reports)
        : m_left(reports)
    {
    }
    void report(qint64, qint64) override { --m_left; }
    bool cancelled() const override { return m_left <= 0; }

private:
    qint64 m_left;
};

// Gives up in the middle of the filling of the search keys: at its first report, whose total is
// the rows of the three keyed tables.
class CancelInKeyFill : public UpgradeProgress
{
public:
    explicit CancelInKeyFill(qint64 rows)
        : m_rows(rows)
    {
    }
    void report(qint64, qint64 total) override { m_seen = m_seen || total == m_rows; }
    bool cancelled() const override { return m_seen; }

private:
    qint64 m_rows;
    bool m_seen = false;
};

// A step of the kind later versions add: a column, filled for the rows already there.
SchemaUpgrade::Step noteLengthStep(bool failing = false)
{
    return { QStringLiteral("note length"),
             [](const QSqlDatabase &db) {
                 return SchemaUpgrade::hasColumn(db, QStringLiteral("tasks"),
                                                 QStringLiteral("note_length"));
             },
             [failing](QSqlDatabase &db, UpgradeProgress &progress) {
                 progress.report(0, 1);
                 return SchemaUpgrade::addColumn(db, QStringLiteral("tasks"),
                                                 QStringLiteral("note_length"),
                                                 QStringLiteral("INTEGER"))
                     && SchemaUpgrade::exec(
                            db, QStringLiteral("UPDATE tasks SET note_length = LENGTH(notes)"))
                     && (!failing
                         || SchemaUpgrade::exec(db, QStringLiteral("SELECT * FROM no_such_table")));
             } };
}

} // namespace

// Files made by earlier versions are brought forward additively, in one transaction.
class TestSchemaUpgrade : public QObject
{
    Q_OBJECT

    // A file as the first version made it: the four tables, no index, a few rows.
    static QString oldFile()
    {
        const QString path = TestSupport::freshDbPath();
        DbManager db(QStringLiteral("old"));
        if (!db.open(path))
            return {};
        QSqlQuery q(db.database());
        q.exec(QStringLiteral(
            "CREATE TABLE users (id INTEGER PRIMARY KEY AUTOINCREMENT, username TEXT NOT NULL UNIQUE, password_hash BLOB NOT NULL, salt BLOB NOT NULL, name TEXT NOT NULL, role TEXT NOT NULL DEFAULT 'user', active INTEGER NOT NULL DEFAULT 1, created_at TEXT DEFAULT CURRENT_TIMESTAMP)"));
        q.exec(QStringLiteral(
            "CREATE TABLE tasks (id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL, customer_id INTEGER, name TEXT, notes TEXT, level INTEGER NOT NULL DEFAULT 1, active INTEGER DEFAULT 0, expire_at TEXT, expire_at_epoch INTEGER, create_at TEXT DEFAULT CURRENT_TIMESTAMP)"));
        q.exec(QStringLiteral(
            "CREATE TABLE customers (id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL, name TEXT, notes TEXT, create_at TEXT DEFAULT CURRENT_TIMESTAMP)"));
        q.exec(QStringLiteral(
            "CREATE TABLE customer_contacts (id INTEGER PRIMARY KEY AUTOINCREMENT, customer_id INTEGER NOT NULL, type TEXT NOT NULL, value TEXT NOT NULL, label TEXT, create_at TEXT DEFAULT CURRENT_TIMESTAMP)"));
        q.exec(QStringLiteral(
            "INSERT INTO tasks (user_id, name, notes) VALUES (1, 'a', 'four'), (1, 'b', 'sixsix'), (2, 'c', NULL)"));
        q.exec(QStringLiteral("INSERT INTO customers (user_id, name) VALUES (1, 'Acme')"));
        return path;
    }

    // The same with texts to fold, and contacts.
    static QString oldFileWithTexts()
    {
        const QString path = oldFile();
        DbManager db(QStringLiteral("old"));
        if (!db.open(path))
            return {};
        QSqlQuery q(db.database());
        q.exec(QStringLiteral(
            "INSERT INTO tasks (user_id, name) VALUES (1, 'Überweisung prüfen'), (1, NULL)"));
        q.exec(QStringLiteral(
            "INSERT INTO customers (user_id, name) VALUES (1, 'Bäckerei MÜLLER'), (1, NULL)"));
        q.exec(QStringLiteral(
            "INSERT INTO customer_contacts (customer_id, type, value) VALUES "
            "(2, 'phone', '+49 1'), (2, 'email', 'Old@Example.DE'), (2, 'email', 'Neu@Example.DE'), "
            "(2, 'phone', '')"));
        return path;
    }

private Q_SLOTS:
    void oldFileGainsEverythingAndKeepsItsRows()
    {
        const QString path = oldFile();
        QVERIFY(!path.isEmpty());
        DbManager db;
        QVERIFY(db.open(path));
        QVERIFY(db.upgradeNeeded());
        db.createSchema();
        QVERIFY(!db.upgradeNeeded());
        QCOMPARE(scalar(db.database(), QStringLiteral("SELECT COUNT(*) FROM tasks")).toInt(), 3);
        QCOMPARE(scalar(db.database(), QStringLiteral("SELECT COUNT(*) FROM customers")).toInt(),
                 1);
        QVERIFY(SchemaUpgrade::hasObject(db.database(), QStringLiteral("index"),
                                         QStringLiteral("idx_tasks_user")));
        // Every release's additions are there: task identities, the sync tables.
        QVERIFY(SchemaUpgrade::hasColumn(db.database(), QStringLiteral("tasks"),
                                         QStringLiteral("uid")));
        QCOMPARE(
            scalar(db.database(), QStringLiteral("SELECT COUNT(*) FROM tasks WHERE uid IS NULL"))
                .toInt(),
            0);
        QVERIFY(SchemaUpgrade::hasObject(db.database(), QStringLiteral("table"),
                                         QStringLiteral("sync_items")));

        // The first version's own statements keep working on the upgraded file.
        QSqlQuery q(db.database());
        QVERIFY(q.exec(QStringLiteral(
            "INSERT INTO tasks (user_id, name, active, notes, expire_at, expire_at_epoch, level, customer_id) "
            "VALUES (1, 'old insert', 0, '', NULL, NULL, 5, 0)")));
        QVERIFY(
            q.exec(QStringLiteral("UPDATE tasks SET active = 1 WHERE name = 'a' AND user_id = 1")));
        QVERIFY(q.exec(QStringLiteral("DELETE FROM tasks WHERE user_id = 1 AND active = 1")));
        QVERIFY(q.exec(QStringLiteral("UPDATE customers SET name = 'Acme Ltd' WHERE id = 1")));
        QVERIFY(q.exec(QStringLiteral("DELETE FROM customers WHERE id = 1")));
        QCOMPARE(scalar(db.database(), QStringLiteral("SELECT COUNT(*) FROM tasks")).toInt(), 3);

        // A second start finds nothing to do.
        db.createSchema();
        QVERIFY(!db.upgradeNeeded());
    }

    // A file of the version before the search keys: every row gets its keys, the customers
    // their gathered contact keys, and the trigram indexes hold the rows.
    void oldFileGetsSearchKeysForEveryRow()
    {
        const QString path = oldFileWithTexts();
        QVERIFY(!path.isEmpty());
        DbManager db;
        QVERIFY(db.open(path));
        QVERIFY(db.upgradeNeeded());
        db.createSchema();
        QVERIFY(!db.upgradeNeeded());
        const QSqlDatabase d = db.database();
        QCOMPARE(scalar(d, QStringLiteral("SELECT COUNT(*) FROM tasks")).toInt(), 5);
        QCOMPARE(
            scalar(d,
                   QStringLiteral(
                       "SELECT COUNT(*) FROM tasks WHERE name_key IS NULL OR name_sort IS NULL"))
                .toInt(),
            0);
        QCOMPARE(
            scalar(
                d,
                QStringLiteral(
                    "SELECT COUNT(*) FROM customers WHERE name_key IS NULL OR name_sort IS NULL"))
                .toInt(),
            0);
        QCOMPARE(
            scalar(d,
                   QStringLiteral("SELECT COUNT(*) FROM customer_contacts WHERE value_key IS NULL"))
                .toInt(),
            0);
        QCOMPARE(scalar(d, QStringLiteral("SELECT name_key FROM tasks WHERE id = 4")).toString(),
                 QStringLiteral("uberweisung prufen"));
        QCOMPARE(scalar(d, QStringLiteral("SELECT name_key FROM tasks WHERE id = 5")).toString(),
                 QString());
        QCOMPARE(
            scalar(d, QStringLiteral("SELECT name_sort FROM customers WHERE id = 2")).toByteArray(),
            SortKey::of(QStringLiteral("Bäckerei MÜLLER")));
        // The phone shown is the latest one, which is empty; the e-mail the latest of two.
        QCOMPARE(scalar(d, QStringLiteral("SELECT phone_key IS NULL FROM customers WHERE id = 2"))
                     .toBool(),
                 true);
        QCOMPARE(
            scalar(d, QStringLiteral("SELECT email_key FROM customers WHERE id = 2")).toString(),
            QStringLiteral("neu@example.de"));
        QCOMPARE(scalar(d, QStringLiteral("SELECT contacts_key FROM customers WHERE id = 2"))
                     .toString()
                     .split(SearchKey::separator())
                     .size(),
                 4);
        QCOMPARE(SearchKeyFill::storedCollation(d), SortKey::collation());
        QCOMPARE(scalar(d,
                        QStringLiteral(
                            "SELECT rowid FROM tasks_fts WHERE tasks_fts MATCH '\"uberweisung\"'"))
                     .toInt(),
                 4);
        QCOMPARE(
            scalar(d,
                   QStringLiteral(
                       "SELECT rowid FROM customers_fts WHERE customers_fts MATCH '\"neu@ex\"'"))
                .toInt(),
            2);
        QSqlQuery check(d);
        QVERIFY(check.exec(QStringLiteral(
            "INSERT INTO tasks_fts(tasks_fts, rank) VALUES ('integrity-check', 1)")));
        QVERIFY(check.exec(QStringLiteral(
            "INSERT INTO customers_fts(customers_fts, rank) VALUES ('integrity-check', 1)")));
    }

    void cancelledSearchUpgradeLeavesTheFileAsItWas()
    {
        DbManager db;
        QVERIFY(db.open(oldFileWithTexts()));
        CancelInKeyFill progress(5 + 3 + 4);
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^Upgrade of the database failed")));
        QVERIFY(!SchemaUpgrade::application().apply(db.database(), &progress));
        QVERIFY(progress.cancelled());
        QVERIFY(!SchemaUpgrade::hasColumn(db.database(), QStringLiteral("tasks"),
                                          QStringLiteral("name_key")));
        QVERIFY(!SchemaUpgrade::hasObject(db.database(), QStringLiteral("index"),
                                          QStringLiteral("idx_tasks_user")));
        QCOMPARE(
            scalar(db.database(), QStringLiteral("SELECT COUNT(*) FROM customer_contacts")).toInt(),
            4);
    }

    // The search keys are no part of a task: writing them (the upgrade's fill, a heal, new
    // sort keys for another locale) leaves the task's sync state as it was; a change of the
    // task still counts.
    void keyWritesAreNoChangeToSync()
    {
        DbManager db;
        QVERIFY(db.open(TestSupport::freshDbPath()));
        db.createSchema();
        QSqlQuery q(db.database());
        QVERIFY(q.exec(QStringLiteral("INSERT INTO sync_accounts (user_id, server_url, username) "
                                      "VALUES (1, 'https://example.org/', 'ann')")));
        QVERIFY(
            q.exec(QStringLiteral("INSERT INTO tasks (user_id, name) VALUES (1, 'Überweisung')")));
        const auto rev = [&db] {
            return scalar(db.database(), QStringLiteral("SELECT rev FROM sync_items")).toInt();
        };
        const int first = rev();
        QVERIFY(SearchKeyFill::heal(db));
        QVERIFY(q.exec(QStringLiteral("UPDATE tasks SET name_key = NULL, name_sort = NULL")));
        QVERIFY(SearchKeyFill::heal(db));
        QVERIFY(SearchKeyFill::remakeSortKeys(db.database()));
        QCOMPARE(rev(), first);
        QVERIFY(q.exec(QStringLiteral("UPDATE tasks SET notes = 'changed'")));
        QCOMPARE(rev(), first + 1);
        QCOMPARE(scalar(db.database(), QStringLiteral("SELECT name_key FROM tasks")).toString(),
                 QStringLiteral("uberweisung"));
    }

    void stepsRunOnceAndFillExistingRows()
    {
        DbManager db;
        QVERIFY(db.open(oldFile()));
        const SchemaUpgrade upgrade({ noteLengthStep() });
        QVERIFY(upgrade.isNeeded(db.database()));
        QVERIFY(upgrade.apply(db.database()));
        QVERIFY(!upgrade.isNeeded(db.database()));
        QCOMPARE(
            scalar(db.database(), QStringLiteral("SELECT SUM(note_length) FROM tasks")).toInt(),
            10);
        QVERIFY(upgrade.apply(db.database())); // again: nothing to do
        QCOMPARE(scalar(db.database(), QStringLiteral("SELECT COUNT(*) FROM tasks")).toInt(), 3);
    }

    void failureOrCancelLeavesTheFileAsItWas_data()
    {
        QTest::addColumn<bool>("failing");
        QTest::addColumn<int>("cancelAfterReports");
        QTest::newRow("a step fails") << true << 100;
        QTest::newRow("cancelled") << false << 1;
    }

    void failureOrCancelLeavesTheFileAsItWas()
    {
        QFETCH(bool, failing);
        QFETCH(int, cancelAfterReports);
        DbManager db;
        QVERIFY(db.open(oldFile()));
        const SchemaUpgrade upgrade({ noteLengthStep(failing) });
        CancelAfter progress(cancelAfterReports);
        QString error;
        if (failing)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("SQL failed:")));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^Upgrade of the database failed")));
        QVERIFY(!upgrade.apply(db.database(), &progress, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!SchemaUpgrade::hasColumn(db.database(), QStringLiteral("tasks"),
                                          QStringLiteral("note_length")));
        QCOMPARE(scalar(db.database(), QStringLiteral("SELECT COUNT(*) FROM tasks")).toInt(), 3);
    }
};

DAYLEDGER_TEST_MAIN(TestSchemaUpgrade)
#include "tst_schemaupgrade.moc"
