/*
 * Builds task and customer services over a fresh database, deletes rows through them and checks
 * what a shared DeleteUndo can put back. Both services are handed the same DeleteUndo, so a delete
 * through either one makes the offer that undo() then takes. The main test compares raw table
 * dumps from before the delete and after the undo, which covers columns no service names.
 * services() has to run before the create helpers, and the services must be destroyed before the
 * DeleteUndo, models and AuthService they were given as plain pointers.
 */
#include "CustomerService.h"
#include "CustomerTableModel.h"
#include "DeleteUndo.h"
#include "tst_taskservice_fixture.h"

#include <QSqlRecord>

using namespace TaskFixture;

// Deletes of tasks and customers, taken back: the rows as they were, to the last column,
// and the sync state a restored task needs.
class TestDeleteUndo : public Base
{
    Q_OBJECT

    std::unique_ptr<DeleteUndo> m_undo;
    // Members are destroyed in reverse order, so each service, declared after its model and after
    // m_undo, goes before the objects it was given pointers to.
    std::unique_ptr<TaskTableModel> m_taskModel;
    std::unique_ptr<TaskService> m_tasks;
    std::unique_ptr<CustomerTableModel> m_customerModel;
    std::unique_ptr<CustomerService> m_customers;

    // Can be called again in the middle of a test to move everything to another account. The old
    // services are dropped first, because the assignments below destroy the DeleteUndo and the
    // models they were built on.
    void services(AuthService *auth)
    {
        m_customers.reset();
        m_tasks.reset();
        m_undo = std::make_unique<DeleteUndo>(auth);
        m_taskModel = std::make_unique<TaskTableModel>();
        m_tasks = std::make_unique<TaskService>(m_db.get(), auth, m_taskModel.get());
        m_tasks->setDeleteUndo(m_undo.get());
        m_customerModel = std::make_unique<CustomerTableModel>();
        m_customers = std::make_unique<CustomerService>(m_db.get(), auth, m_customerModel.get());
        m_customers->setDeleteUndo(m_undo.get());
    }

    // Every row of a table with every column, in row order.
    QList<QVariantMap> dump(const QString &table)
    {
        // Values are keyed by the column names the query reports, so a column added with ALTER
        // TABLE is compared without a change here. A query that fails gives an empty list, the
        // same as an empty table.
        QList<QVariantMap> rows;
        QSqlQuery q(db());
        if (!q.exec(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(table)))
            return rows;
        while (q.next()) {
            QVariantMap values;
            const QSqlRecord record = q.record();
            for (int i = 0; i < record.count(); ++i)
                values.insert(record.fieldName(i), q.value(i));
            rows.append(values);
        }
        return rows;
    }

    // Gives the id of the row just inserted only when called straight after the insert, as
    // createTask() does.
    int newestTask() { return scalar(QStringLiteral("SELECT MAX(id) FROM tasks")).toInt(); }

    // Returns the new id, or -1 when the service refuses the task. The default customer of -1 goes
    // to the service as it is and makes a task without a customer.
    int createTask(const QString &name, bool done, int customer = -1)
    {
        const QDateTime due = QDateTime::currentDateTimeUtc().addDays(2);
        if (!m_tasks->createTask(name, due, done, 42, customer, QStringLiteral("notes of ") + name))
            return -1;
        return newestTask();
    }

    // Gives the customer two contacts, so that a delete has dependent rows to take along and an
    // undo has more than one to bring back. Returns -1 when the service refuses.
    int createCustomer(const QString &name)
    {
        const QList<QVariantMap> contacts{
            { { QStringLiteral("type"), QStringLiteral("phone") },
              { QStringLiteral("value"), QStringLiteral("+1 555 0100") },
              { QStringLiteral("label"), QStringLiteral("desk") } },
            { { QStringLiteral("type"), QStringLiteral("email") },
              { QStringLiteral("value"), QStringLiteral("office@example.com") },
              { QStringLiteral("label"), QString() } },
        };
        if (!m_customers->createCustomer(name, QStringLiteral("notes of ") + name, contacts))
            return -1;
        return scalar(QStringLiteral("SELECT MAX(id) FROM customers")).toInt();
    }

    // Written straight into the table, so no server is contacted. The sync test calls it before
    // creating its tasks, since it later updates their sync_items rows and never inserts any
    // itself.
    void addSyncAccount(int user)
    {
        exec(QStringLiteral("INSERT INTO sync_accounts (user_id, server_url, username) "
                            "VALUES (%1, 'https://dav.example/', 'someone')")
                 .arg(user));
    }

private Q_SLOTS:
    void initTestCase() { prepareTemplate(); }

    void init()
    {
        freshDatabase();
        services(m_ann.get());
    }

    void cleanup()
    {
        // The services go before m_undo, which they hold as a plain pointer. The models can stay,
        // as services() replaces them before the next test.
        m_customers.reset();
        m_tasks.reset();
        m_undo.reset();
    }

    void undoPutsBackWhatWasDeleted_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("a task") << "task"
                                << "Deleted \"Call Anna\"";
        // Ann has two done tasks, "Send offer" and "File taxes". Ben's done task must not count,
        // or the message would say 3.
        QTest::newRow("the done tasks") << "done"
                                        << "Deleted 2 done tasks";
        // "Call Anna" and "Send offer" belong to Acme. They survive its delete but lose the link,
        // hence 2 in the message.
        QTest::newRow("a customer with contacts and tasks")
            << "customer"
            << "Deleted \"Acme\" (2 tasks unlinked)";
        QTest::newRow("a customer without tasks") << "lone customer"
                                                  << "Deleted \"Solo Ltd\"";
    }

    void undoPutsBackWhatWasDeleted()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        // Columns of a later version come back too, without anyone naming them.
        exec(QStringLiteral("ALTER TABLE tasks ADD COLUMN later_field TEXT"));
        exec(QStringLiteral("ALTER TABLE customers ADD COLUMN later_field TEXT"));
        exec(QStringLiteral("ALTER TABLE customer_contacts ADD COLUMN later_field TEXT"));
        const int acme = createCustomer(QStringLiteral("Acme"));
        const int solo = createCustomer(QStringLiteral("Solo Ltd"));
        const int call = createTask(QStringLiteral("Call Anna"), false, acme);
        createTask(QStringLiteral("Send offer"), true, acme);
        createTask(QStringLiteral("File taxes"), true);
        // A done task of another user: deleting all done tasks as Ann has to pass it by, and the
        // dumps include it.
        addTask(kBen, QStringLiteral("Ben's done one"), 1, 1);
        // Each row gets its own text, for example 'kept 3' for id 3, so values restored to the
        // wrong row would show up in the comparison.
        exec(QStringLiteral("UPDATE tasks SET later_field = 'kept ' || id, ical_extra = 'X-A:1'"));
        exec(QStringLiteral("UPDATE customers SET later_field = 'kept ' || id"));
        exec(QStringLiteral("UPDATE customer_contacts SET later_field = 'kept ' || id"));
        // The first load fills the search keys that rows written without them lack; filled
        // before the picture is taken, they are no change of the delete's.
        m_tasks->loadPage(1);
        const QStringList tables{ QStringLiteral("tasks"), QStringLiteral("customers"),
                                  QStringLiteral("customer_contacts") };
        QMap<QString, QList<QVariantMap>> before;
        for (const QString &table : tables)
            before.insert(table, dump(table));

        if (kind == QLatin1String("task"))
            QVERIFY(m_tasks->deleteTask(call));
        else if (kind == QLatin1String("done"))
            QVERIFY(m_tasks->deleteAllInactive());
        else
            QVERIFY(m_customers->deleteCustomer(kind == QLatin1String("customer") ? acme : solo));
        QVERIFY(m_undo->shown());
        QVERIFY(m_undo->canUndo());
        QCOMPARE(m_undo->message(), message);
        // Without this check a delete that did nothing would pass the comparison after the undo,
        // as the tables would equal the dumps all along.
        bool changed = false;
        for (const QString &table : tables)
            changed = changed || dump(table) != before.value(table);
        QVERIFY(changed);

        // The spies start after the delete, so they count only what the undo emits. The sum is
        // compared because either service may be the one that reports, but not both.
        QSignalSpy tasksChanged(m_tasks.get(), &TaskService::tasksChanged);
        QSignalSpy customerTasksChanged(m_customers.get(), &CustomerService::tasksChanged);
        QVERIFY(m_undo->undo());
        QVERIFY(!m_undo->shown());
        for (const QString &table : tables)
            QCOMPARE(dump(table), before.value(table));
        // The views read the rows again: the pages list them, the calendar and chart follow.
        QCOMPARE(tasksChanged.count() + customerTasksChanged.count(), 1);
        // Also matches "lone customer". The customer page is loaded here before its rows are
        // counted, while the task model must already hold Ann's three tasks without a load by the
        // test.
        if (kind.contains(QLatin1String("customer"))) {
            m_customers->loadPage(1);
            QCOMPARE(m_customerModel->rowCountQml(), 2);
        } else {
            QCOMPARE(m_taskModel->rowCountQml(), 3);
        }
        // An offer can be used once; a second undo finds nothing and returns false.
        QVERIFY(!m_undo->undo());
    }

    // The sync state of a task that comes back, by how far its delete had gone.
    void undoRestoresTheSyncState_data()
    {
        // In each row rev ends above syncedRev (4 over 3, or 2 over 0), which leaves the restored
        // task with a change still to be uploaded.
        QTest::addColumn<bool>("uploaded");
        QTest::addColumn<bool>("deleteSent");
        QTest::addColumn<QVariant>("href");
        QTest::addColumn<qint64>("rev");
        QTest::addColumn<qint64>("syncedRev");
        // The server still holds it: the task is that copy again (one write more, which an
        // upload with the same ETag settles).
        QTest::newRow("delete waiting")
            << true << false << QVariant(QStringLiteral("/cal/a.ics")) << qint64(4) << qint64(3);
        // The server deleted it: the task goes up again as new, under its own UID.
        QTest::newRow("delete sent") << true << true << QVariant() << qint64(2) << qint64(0);
        // The delete of such a task leaves no tombstone, and it ends in the same state as one
        // whose delete was already sent.
        QTest::newRow("never uploaded") << false << false << QVariant() << qint64(2) << qint64(0);
    }

    void undoRestoresTheSyncState()
    {
        QFETCH(bool, uploaded);
        QFETCH(bool, deleteSent);
        QFETCH(QVariant, href);
        QFETCH(qint64, rev);
        QFETCH(qint64, syncedRev);
        addSyncAccount(kAnn);
        const int id = createTask(QStringLiteral("Synced"), false);
        const int other = createTask(QStringLiteral("Untouched"), false);
        // Makes the task look fully synced: it has an address and an ETag, and rev equals
        // synced_rev.
        if (uploaded)
            exec(QStringLiteral("UPDATE sync_items SET href = '/cal/a.ics', etag = 'e1', "
                                "synced_ical = 'BEGIN:VCALENDAR', rev = 3, synced_rev = 3 "
                                "WHERE task_id = %1")
                     .arg(id));
        // mid(1) drops the first row, that of the task about to be deleted, and keeps the other
        // task's row. The same cut after the undo works only if the restored row sorts first
        // again.
        const QList<QVariantMap> otherItem = dump(QStringLiteral("sync_items")).mid(1);

        QVERIFY(m_tasks->deleteTask(id));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM sync_tombstones")).toInt(),
                 uploaded ? 1 : 0);
        // An emptied tombstone table stands for a delete that has already gone out to the server.
        if (deleteSent)
            exec(QStringLiteral("DELETE FROM sync_tombstones"));
        QVERIFY(m_undo->undo());

        QSqlQuery q(db());
        QVERIFY(q.exec(QStringLiteral("SELECT href, etag, synced_ical, rev, synced_rev "
                                      "FROM sync_items WHERE task_id = %1")
                           .arg(id)));
        QVERIFY(q.next());
        // An invalid QVariant in the data row stands for SQL NULL. The query returns NULL as a
        // null QString variant, so the expected value is given that type before comparing.
        QCOMPARE(q.value(0), href.isNull() ? QVariant(QMetaType::fromType<QString>()) : href);
        QCOMPARE(q.value(1).toString(), href.isNull() ? QString() : QStringLiteral("e1"));
        QCOMPARE(q.value(3).toLongLong(), rev);
        QCOMPARE(q.value(4).toLongLong(), syncedRev);
        // A tombstone left behind would have the next sync delete the restored task on the server.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM sync_tombstones")).toInt(), 0);
        // One row per task: the undo may not add a second row for the task it restores.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM sync_items")).toInt(), 2);
        QCOMPARE(dump(QStringLiteral("sync_items")).mid(1), otherItem);
        QCOMPARE(other, id + 1);
    }

    // The offer ends, and with it the rows kept: nothing of it can be taken back afterwards.
    void offerEnds_data()
    {
        QTest::addColumn<QString>("event");
        QTest::newRow("the time runs out") << "time";
        QTest::newRow("the bar is dismissed") << "dismiss";
        QTest::newRow("the user signs out") << "sign-out";
        QTest::newRow("the next delete") << "next delete";
    }

    void offerEnds()
    {
        QFETCH(QString, event);
        // An account of its own, so that signing out leaves the shared ones signed in.
        AuthService auth(m_db.get());
        QVERIFY(auth.login(QStringLiteral("ann"), QStringLiteral("password1")));
        services(&auth);
        const int first = createTask(QStringLiteral("First"), false);
        const int second = createTask(QStringLiteral("Second"), false);
        QVERIFY(m_tasks->deleteTask(first));
        QVERIFY(m_undo->canUndo());

        if (event == QLatin1String("time")) {
            // The wait of 60 ms is three times the lifetime of 20 ms, so an offer that ignored the
            // hold would be gone by the check. After the release QTRY_VERIFY polls until the time
            // has run out.
            m_undo->setLifetime(20);
            // Held (the pointer on the bar), the time stands still.
            m_undo->setHeld(true);
            QTest::qWait(60);
            QVERIFY(m_undo->canUndo());
            m_undo->setHeld(false);
            QTRY_VERIFY(!m_undo->shown());
        } else if (event == QLatin1String("dismiss")) {
            m_undo->dismiss();
        } else if (event == QLatin1String("sign-out")) {
            auth.logout();
        } else {
            // The second delete replaces the first offer. Undoing it brings back "Second" alone,
            // and the checks below then find "First" still deleted.
            QVERIFY(m_tasks->deleteTask(second));
            QCOMPARE(m_undo->message(), QStringLiteral("Deleted \"Second\""));
            QVERIFY(m_undo->undo());
            QVERIFY(!m_tasks->taskById(second).isEmpty());
        }
        QVERIFY(!m_undo->canUndo());
        QVERIFY(!m_undo->undo());
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM tasks WHERE id = %1").arg(first)),
                 QVariant(0));
        // Nothing of the kept rows outlives the offer.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_temp_master")), QVariant(0));
        // These objects point to the local AuthService, so they must go before it leaves scope.
        // cleanup() then resets empty pointers, which does nothing.
        m_customers.reset();
        m_tasks.reset();
        m_undo.reset();
    }

    // A delete that removed nothing has nothing to take back and leaves the offer standing.
    void deleteOfNothingKeepsTheOffer()
    {
        // Ben's task is refused to Ann, and once her only task is gone there are no done ones to
        // delete either. That second call still returns true, so success alone does not mean rows
        // were removed.
        const int mine = createTask(QStringLiteral("Mine"), false);
        const int bens = addTask(kBen, QStringLiteral("Ben's"));
        QVERIFY(m_tasks->deleteTask(mine));
        QVERIFY(!m_tasks->deleteTask(bens));
        QVERIFY(m_tasks->deleteAllInactive());
        QCOMPARE(m_undo->message(), QStringLiteral("Deleted \"Mine\""));
        QVERIFY(m_undo->undo());
        QCOMPARE(m_tasks->taskById(mine).value(QStringLiteral("name")).toString(),
                 QStringLiteral("Mine"));
    }

    // Putting back runs whole or not at all, and the bar says when it could not.
    void failedUndoChangesNothing()
    {
        const int acme = createCustomer(QStringLiteral("Acme"));
        const int linked = createTask(QStringLiteral("Linked"), false, acme);
        QVERIFY(m_customers->deleteCustomer(acme));
        // The customer's id is taken meanwhile (as a copy made elsewhere might).
        exec(QStringLiteral("INSERT INTO customers (id, user_id, name) VALUES (%1, 1, 'Taken')")
                 .arg(acme));
        // The customer row collides with the id now in use. The bar stays up to show the failure
        // but offers no retry, and the two contacts and the task's link stay as the delete left
        // them.
        QVERIFY(!m_undo->undo());
        QVERIFY(m_undo->shown());
        QVERIFY(!m_undo->canUndo());
        QCOMPARE(m_undo->message(), QStringLiteral("The delete could not be undone."));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM customer_contacts")), QVariant(0));
        QCOMPARE(m_tasks->taskById(linked).value(QStringLiteral("customerId")).toInt(), 0);
    }
};

DAYLEDGER_TEST_MAIN(TestDeleteUndo)
#include "tst_deleteundo.moc"
