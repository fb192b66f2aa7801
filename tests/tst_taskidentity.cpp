/*
 * Checks the identity and time columns of tasks from two sides. One test builds a file with the
 * previous version's own statements, lets createSchema() upgrade it, and compares the old columns
 * before and after; it then starts once more and writes with the old statements. The others work
 * on a fresh database: one tries equal UIDs within and across users, the other runs TaskService's
 * writes and reads the raw row to see which stamps moved.
 */
#include "tst_taskservice_fixture.h"

#include "SchemaUpgrade.h"
#include "WriteTransaction.h"

#include <QRegularExpression>
#include <QSqlRecord>
#include <QThread>

using namespace TaskFixture;

namespace {

// The statements of the version before task identities, as it wrote its files.
const QString kOldTasksTable = QStringLiteral(R"(CREATE TABLE IF NOT EXISTS tasks (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    user_id INTEGER NOT NULL,
    customer_id INTEGER,
    name TEXT,
    notes TEXT,
    level INTEGER NOT NULL DEFAULT 1,
    active INTEGER DEFAULT 0,
    expire_at TEXT,
    expire_at_epoch INTEGER,
    create_at TEXT DEFAULT CURRENT_TIMESTAMP,
    FOREIGN KEY (user_id) REFERENCES users(id)
    FOREIGN KEY (customer_id) REFERENCES customers(id) ON DELETE SET NULL
    );)");
// Names neither uid nor the time columns, so it can only work on an upgraded file if those may be
// left out.
const QString kOldInsert = QStringLiteral(R"(
        INSERT INTO tasks (user_id, name, active, notes, expire_at, expire_at_epoch, level, customer_id)
        VALUES (:uid, :name, :active, :notes, :expire, :expire_at_epoch, :level, :customerId)
    )");
// Sets the done flag without touching completed_at or updated_at, as a program that does not know
// these columns would.
const QString kOldUpdateDone = QStringLiteral(R"(
        UPDATE tasks
        SET active = :active
        WHERE id = :id AND user_id = :uid
    )");

// The text form of a random (version 4) UUID: lower case, without braces, the third group starting
// with 4 and the fourth with 8, 9, a or b.
const QRegularExpression
    kUuid(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));

// Joins the ten columns that the previous version knew into one text per row, so that two states
// of a file compare as plain lists. The columns are named rather than selected with a star,
// because the upgrade adds others; the order by id keeps the rows in step. NULL and empty text
// look alike here. A failed query gives an empty list, which the caller notices by the row count.
QStringList oldColumns(const QSqlDatabase &db)
{
    QStringList rows;
    QSqlQuery q(db);
    q.exec(QStringLiteral("SELECT id, user_id, customer_id, name, notes, level, active, expire_at,"
                          " expire_at_epoch, create_at FROM tasks ORDER BY id"));
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < 10; ++i)
            values << q.value(i).toString();
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

} // namespace

// Every task has a stable UID, and every write tells when it happened and when the task was done.
class TestTaskIdentity : public Base
{
    Q_OBJECT

    QVariantMap row(int id)
    {
        // Reads the row past the service, keyed by column name, so that the tests see what was
        // really stored. A missing row gives an empty map.
        QSqlQuery q(db());
        q.prepare(QStringLiteral("SELECT * FROM tasks WHERE id = :id"));
        q.bindValue(QStringLiteral(":id"), id);
        if (!q.exec() || !q.next())
            return {};
        QVariantMap values;
        for (int i = 0; i < q.record().count(); ++i)
            values.insert(q.record().fieldName(i), q.value(i));
        return values;
    }

    // A file as the previous version left it: its tables, its indexes, rows of two users.
    static QString previousVersionFile()
    {
        // Returns an empty path when the file cannot be opened, an insert fails or the commit does
        // not go through; the caller checks for that.
        const QString path = TestSupport::freshDbPath();
        DbManager old(QStringLiteral("previous"));
        if (!old.open(path))
            return {};
        QSqlQuery q(old.database());
        q.exec(QStringLiteral(
            "CREATE TABLE users (id INTEGER PRIMARY KEY AUTOINCREMENT, username TEXT NOT NULL UNIQUE, password_hash BLOB NOT NULL, salt BLOB NOT NULL, name TEXT NOT NULL, role TEXT NOT NULL DEFAULT 'user', active INTEGER NOT NULL DEFAULT 1, created_at TEXT DEFAULT CURRENT_TIMESTAMP)"));
        q.exec(kOldTasksTable);
        q.exec(QStringLiteral(
            "CREATE TABLE customers (id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL, name TEXT, notes TEXT, create_at TEXT DEFAULT CURRENT_TIMESTAMP)"));
        q.exec(QStringLiteral(
            "CREATE TABLE customer_contacts (id INTEGER PRIMARY KEY AUTOINCREMENT, customer_id INTEGER NOT NULL, type TEXT NOT NULL, value TEXT NOT NULL, label TEXT, create_at TEXT DEFAULT CURRENT_TIMESTAMP)"));
        q.exec(QStringLiteral("CREATE INDEX idx_tasks_user ON tasks (user_id)"));
        // One transaction around all the inserts; without it SQLite would commit 2500 times.
        WriteTransaction rows(old.database());
        QSqlQuery insert(old.database());
        insert.prepare(kOldInsert);
        // Rows alternate between users 1 and 2, and every third one is done: i = 0 becomes id 1,
        // user 1, done; i = 1 becomes id 2, user 2, pending. No users row stands behind these ids,
        // nor a customer behind -1, so the inserts rely on foreign keys not being enforced on this
        // connection.
        for (int i = 0; i < 2500; ++i) {
            insert.bindValue(QStringLiteral(":uid"), 1 + i % 2);
            insert.bindValue(QStringLiteral(":name"), QStringLiteral("task %1").arg(i));
            insert.bindValue(QStringLiteral(":active"), i % 3 == 0 ? 1 : 0);
            insert.bindValue(QStringLiteral(":notes"), QStringLiteral("n"));
            insert.bindValue(QStringLiteral(":expire"), QStringLiteral("2026-01-01T10:00:00.000Z"));
            // The same instant as the text above, 10:00 UTC on 1 January 2026, in seconds.
            insert.bindValue(QStringLiteral(":expire_at_epoch"), 1767261600);
            insert.bindValue(QStringLiteral(":level"), 1 + i % 100);
            insert.bindValue(QStringLiteral(":customerId"), -1);
            if (!insert.exec())
                return {};
        }
        // Gives one row a known creation time, so that the time the upgrade derives from it can be
        // compared exactly. It runs on the same connection and so is committed with the inserts.
        q.exec(QStringLiteral("UPDATE tasks SET create_at = '2024-05-06 07:08:09' WHERE id = 1"));
        return rows.commit() ? path : QString();
    }

private Q_SLOTS:
    void initTestCase() { prepareTemplate(); }
    // Each test starts on a fresh database, which is why the first task created can be addressed
    // as id 1.
    void init() { freshDatabase(); }

    void previousVersionFileGainsIdentitiesAndKeepsEveryRow()
    {
        const QString path = previousVersionFile();
        QVERIFY(!path.isEmpty());
        QStringList before;
        {
            // Opening alone does not upgrade: the old state is read here, and the file still needs
            // the upgrade when it is opened again below.
            DbManager old(QStringLiteral("before"));
            QVERIFY(old.open(path));
            before = oldColumns(old.database());
        }
        QCOMPARE(before.size(), 2500);

        DbManager upgraded(QStringLiteral("upgraded"));
        QVERIFY(upgraded.open(path));
        QVERIFY(upgraded.upgradeNeeded());
        upgraded.createSchema();
        QVERIFY(!upgraded.upgradeNeeded());
        const QSqlDatabase file = upgraded.database();
        QCOMPARE(oldColumns(file), before);

        QSqlQuery q(file);
        QVERIFY(q.exec(QStringLiteral(
            "SELECT uid, updated_at, completed_at, active, ical_extra, id FROM tasks")));
        // A set drops duplicates, so 2500 entries after 2500 rows mean that no UID was given
        // twice, not even across the two users.
        QSet<QString> uids;
        while (q.next()) {
            QVERIFY2(kUuid.match(q.value(0).toString()).hasMatch(),
                     qPrintable(q.value(0).toString()));
            uids.insert(q.value(0).toString());
            QVERIFY(StoredTime::toLocal(q.value(1)).isValid());
            // A completion time is there exactly when the task is done: active 0 goes with NULL,
            // active 1 with a value.
            QCOMPARE(q.value(2).isNull(), q.value(3).toInt() != 1);
            QVERIFY(q.value(4).isNull());
            // The upgrade takes updated_at from create_at and rewrites it from SQLite's form,
            // 2024-05-06 07:08:09, into the stored one.
            if (q.value(5).toInt() == 1)
                QCOMPARE(q.value(1).toString(), QStringLiteral("2024-05-06T07:08:09.000Z"));
        }
        QCOMPARE(uids.size(), 2500);
        QVERIFY(SchemaUpgrade::hasObject(file, QStringLiteral("index"),
                                         QStringLiteral("idx_tasks_user_uid")));

        // A second start changes nothing; the earlier version's statements still work.
        QStringList identities;
        // UID and time are compared as one text per row. A start that gave out new UIDs or stamped
        // the rows again would cut tasks loose from the identity they already had.
        QVERIFY(q.exec(QStringLiteral("SELECT uid || updated_at FROM tasks ORDER BY id")));
        while (q.next())
            identities << q.value(0).toString();
        upgraded.createSchema();
        QStringList again;
        QVERIFY(q.exec(QStringLiteral("SELECT uid || updated_at FROM tasks ORDER BY id")));
        while (q.next())
            again << q.value(0).toString();
        QCOMPARE(again, identities);
        QSqlQuery old(file);
        QVERIFY(old.prepare(kOldInsert));
        old.bindValue(QStringLiteral(":uid"), 1);
        old.bindValue(QStringLiteral(":name"), QStringLiteral("written the old way"));
        old.bindValue(QStringLiteral(":active"), 0);
        old.bindValue(QStringLiteral(":notes"), QString());
        old.bindValue(QStringLiteral(":expire"), QVariant());
        old.bindValue(QStringLiteral(":expire_at_epoch"), QVariant());
        old.bindValue(QStringLiteral(":level"), 5);
        old.bindValue(QStringLiteral(":customerId"), -1);
        QVERIFY(old.exec());
        // The bound values stay in place, so this adds the same row under the next id. SQLite
        // treats NULLs in a unique index as different from each other.
        QVERIFY(old.exec()); // two rows without a UID do not collide
        QVERIFY(old.prepare(kOldUpdateDone));
        old.bindValue(QStringLiteral(":active"), 1);
        // Row 2 came from i = 1 above: it belongs to user 2 and was pending, so both conditions of
        // the statement match.
        old.bindValue(QStringLiteral(":id"), 2);
        old.bindValue(QStringLiteral(":uid"), 2);
        QVERIFY(old.exec());
    }

    void uidIsUniquePerUser()
    {
        // The same UID under two users is accepted; only its second use for user 1, below, must
        // fail.
        exec(QStringLiteral(
            "INSERT INTO tasks (user_id, name, uid) VALUES (1, 'a', 'same'), (2, 'b', 'same')"));
        QSqlQuery q(db());
        QVERIFY(!q.exec(
            QStringLiteral("INSERT INTO tasks (user_id, name, uid) VALUES (1, 'c', 'same')")));
    }

    void writesStampTheirTime_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("doneBefore");
        QTest::addColumn<bool>("doneAfter");
        // Only read where the task ends up done: true means that completed_at keeps its first
        // value, false that it takes the time of the write.
        QTest::addColumn<bool>("completionKept");
        QTest::newRow("edit, pending") << "update" << false << false << false;
        QTest::newRow("edit turns done on") << "update" << false << true << false;
        QTest::newRow("edit of a done task") << "update" << true << true << true;
        QTest::newRow("edit turns done off") << "update" << true << false << false;
        QTest::newRow("set done") << "done" << false << true << false;
        // Marking a done task done again is still a write, so updated_at moves, but the task was
        // completed when it was first marked.
        QTest::newRow("set done again") << "done" << true << true << true;
        QTest::newRow("set pending") << "pending" << true << false << false;
        QTest::newRow("toggle on") << "toggle" << false << true << false;
        QTest::newRow("toggle off") << "toggle" << true << false << false;
    }

    void writesStampTheirTime()
    {
        QFETCH(QString, operation);
        QFETCH(bool, doneBefore);
        QFETCH(bool, doneAfter);
        QFETCH(bool, completionKept);
        TaskService service(m_db.get(), m_ann.get(), nullptr);
        const QDateTime started = QDateTime::currentDateTimeUtc();
        QVERIFY(service.createTask(QStringLiteral("task"), QDateTime(), doneBefore, 30));
        const QVariantMap created = row(1);
        QVERIFY(kUuid.match(created.value(QStringLiteral("uid")).toString()).hasMatch());
        const QDateTime createdAt =
            StoredTime::toLocal(created.value(QStringLiteral("updated_at")));
        // Both sides compare as instants, so local against UTC does not matter; one millisecond of
        // slack is allowed.
        QVERIFY(createdAt >= started.addMSecs(-1));
        // A task created as done gets one stamp for both columns, down to the same text. For a
        // pending one the expected value is a null string.
        QCOMPARE(created.value(QStringLiteral("completed_at")),
                 doneBefore ? created.value(QStringLiteral("updated_at")) : QVariant(QString()));
        // The stamps are kept to the millisecond. Without the pause both writes could fall into
        // the same one, and the check below that updated_at has grown would fail.
        QThread::msleep(5);

        bool written = false;
        // The operations "done" and "pending" share the last branch, which passes true or false
        // for them; toggleDone() takes no target and turns over what is stored.
        if (operation == QLatin1String("update"))
            written = service.updateTask(1, QStringLiteral("edited"), doneAfter, QDateTime(), 40);
        else if (operation == QLatin1String("toggle"))
            written = service.toggleDone(1);
        else
            written = service.updateTaskDone(1, operation == QLatin1String("done"));
        QVERIFY(written);
        const QVariantMap after = row(1);
        QCOMPARE(after.value(QStringLiteral("uid")), created.value(QStringLiteral("uid")));
        QCOMPARE(after.value(QStringLiteral("active")).toInt(), doneAfter ? 1 : 0);
        const QDateTime updatedAt = StoredTime::toLocal(after.value(QStringLiteral("updated_at")));
        QVERIFY(updatedAt > createdAt);
        // Three outcomes: pending clears the time, done before and after keeps the one from
        // creation, and newly done takes the stamp of this write. In "edit turns done on", for
        // example, completed_at must equal the new updated_at.
        const QVariant completion = after.value(QStringLiteral("completed_at"));
        if (!doneAfter)
            QVERIFY(completion.isNull());
        else if (completionKept)
            QCOMPARE(completion, created.value(QStringLiteral("completed_at")));
        else
            QCOMPARE(completion, after.value(QStringLiteral("updated_at")));
    }
};

DAYLEDGER_TEST_MAIN(TestTaskIdentity)
#include "tst_taskidentity.moc"
