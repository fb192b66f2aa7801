/*
 * Builds a database with the first version's tables and rows, upgrades it and checks what was
 * added and what survived. One test goes through DbManager, where open() only detects that an
 * upgrade is due and createSchema() carries it out. The others hand SchemaUpgrade a single step
 * made by noteLengthStep(), so that running it, repeating it, failing and cancelling can each be
 * tried apart from the real steps. oldFile() supplies a new file each time, and CancelAfter plays
 * the user who gives up.
 */
#include "DbManager.h"
#include "SchemaUpgrade.h"
#include "TestSupport.h"

#include <QSqlQuery>

namespace {

// Returns the first column of the first row, or an invalid variant when the statement fails or
// finds no row.
QVariant scalar(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    return q.exec(sql) && q.next() ? q.value(0) : QVariant();
}

// Turns cancelled() true once the given number of reports has come in: with 1 the first report is
// enough, with 100 the single report of noteLengthStep() is far too few.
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

// A step of the kind later versions add: a column, filled for the rows already there.
SchemaUpgrade::Step noteLengthStep(bool failing = false)
{
    // A step is a name, a check whether it is already done and the work itself. The check looks
    // for the column in the file, which is what lets a second run skip the step.
    return { QStringLiteral("note length"),
             [](const QSqlDatabase &db) {
                 return SchemaUpgrade::hasColumn(db, QStringLiteral("tasks"),
                                                 QStringLiteral("note_length"));
             },
             [failing](QSqlDatabase &db, UpgradeProgress &progress) {
                 // Reported before anything is changed. The step does not ask cancelled() itself,
                 // so heeding it is up to whoever runs the step.
                 progress.report(0, 1);
                 // The && chain stops at the first failure. The statement meant to fail comes
                 // last, when the column is already added and filled and there is something to
                 // undo.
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
        // Returns an empty path if the file cannot be opened. The query is declared after the
        // connection and so is destroyed before it; both are gone on return, leaving the file free
        // for the test to open.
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
        // The notes are 4 and 6 characters long and one is NULL; stepsRunOnceAndFillExistingRows()
        // counts on these lengths.
        q.exec(QStringLiteral(
            "INSERT INTO tasks (user_id, name, notes) VALUES (1, 'a', 'four'), (1, 'b', 'sixsix'), (2, 'c', NULL)"));
        q.exec(QStringLiteral("INSERT INTO customers (user_id, name) VALUES (1, 'Acme')"));
        return path;
    }

private Q_SLOTS:
    void oldFileGainsEverythingAndKeepsItsRows()
    {
        const QString path = oldFile();
        QVERIFY(!path.isEmpty());
        DbManager db;
        QVERIFY(db.open(path));
        // Opening alone changes no tables: the upgrade is still due until createSchema() runs.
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
        // The three rows are older than the column, so the upgrade has to give them their values
        // itself.
        QCOMPARE(
            scalar(db.database(), QStringLiteral("SELECT COUNT(*) FROM tasks WHERE uid IS NULL"))
                .toInt(),
            0);
        QVERIFY(SchemaUpgrade::hasObject(db.database(), QStringLiteral("table"),
                                         QStringLiteral("sync_items")));

        // The first version's own statements keep working on the upgraded file.
        QSqlQuery q(db.database());
        // The insert names its columns and knows nothing of uid, so whatever an upgrade adds must
        // tolerate being left out.
        QVERIFY(q.exec(QStringLiteral(
            "INSERT INTO tasks (user_id, name, active, notes, expire_at, expire_at_epoch, level, customer_id) "
            "VALUES (1, 'old insert', 0, '', NULL, NULL, 5, 0)")));
        QVERIFY(
            q.exec(QStringLiteral("UPDATE tasks SET active = 1 WHERE name = 'a' AND user_id = 1")));
        // Only 'a' goes: it was just made active, while 'b' and the new row still have 0.
        QVERIFY(q.exec(QStringLiteral("DELETE FROM tasks WHERE user_id = 1 AND active = 1")));
        QVERIFY(q.exec(QStringLiteral("UPDATE customers SET name = 'Acme Ltd' WHERE id = 1")));
        QVERIFY(q.exec(QStringLiteral("DELETE FROM customers WHERE id = 1")));
        // Three rows, plus one inserted, less one deleted.
        QCOMPARE(scalar(db.database(), QStringLiteral("SELECT COUNT(*) FROM tasks")).toInt(), 3);

        // A second start finds nothing to do.
        db.createSchema();
        QVERIFY(!db.upgradeNeeded());
    }

    void stepsRunOnceAndFillExistingRows()
    {
        DbManager db;
        QVERIFY(db.open(oldFile()));
        // Holds just this one step, so isNeeded() answers for the new column alone, whatever else
        // the old file lacks.
        const SchemaUpgrade upgrade({ noteLengthStep() });
        QVERIFY(upgrade.isNeeded(db.database()));
        QVERIFY(upgrade.apply(db.database()));
        QVERIFY(!upgrade.isNeeded(db.database()));
        // 4 + 6; the length of NULL is NULL, which SUM passes over.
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
        // Each row has one way to fail: 100 reports are never reached, so the first is not
        // cancelled, and the second has no bad statement.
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
        // Messages must be announced before they appear, and QtTest fails a test whose announced
        // message never comes. The SQL warning is therefore expected only in the row with the bad
        // statement, the one about the upgrade in both.
        if (failing)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("SQL failed:")));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^Upgrade of the database failed")));
        QVERIFY(!upgrade.apply(db.database(), &progress, &error));
        // Cancelling has to give a reason too, not only a failed statement.
        QVERIFY(!error.isEmpty());
        // SQLite's ALTER TABLE takes part in the transaction, so rolling back removes the added
        // column along with its values.
        QVERIFY(!SchemaUpgrade::hasColumn(db.database(), QStringLiteral("tasks"),
                                          QStringLiteral("note_length")));
        QCOMPARE(scalar(db.database(), QStringLiteral("SELECT COUNT(*) FROM tasks")).toInt(), 3);
    }
};

DAYLEDGER_TEST_MAIN(TestSchemaUpgrade)
#include "tst_schemaupgrade.moc"
