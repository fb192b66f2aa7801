/*
 * Runs TaskService against a real SQL database and checks its writes, single-task reads,
 * statistics, calendar cache and search for the next due task. A test seeds rows through the
 * fixture helpers or raw SQL, builds a service for one user, calls it, and compares the returned
 * values, the stored rows or both with what it expects. Where a Recorder is used, it is created
 * after the seeding and after the service, so its names list holds just the notifications of the
 * calls under test, in order. Many tests also seed rows for a second user, so that a query without
 * the user restriction gives a visibly wrong result.
 */
#include "tst_taskservice_fixture.h"

#include "UserSettings.h"

#include <QRegularExpression>
#include <QSqlRecord>

using namespace Qt::StringLiterals;
using namespace TaskFixture;

// Qt Test finds the private slots through the meta-object and pairs name_data() with name(): the
// first fills a table, the second runs once per row. QFETCH looks columns up by name and type, so
// a renamed or retyped addColumn must be changed in both methods.
class TestTaskServiceOps : public Base
{
    Q_OBJECT

    QVariantMap row(int id)
    {
        // Reads the stored row past the service, so that a write is judged by the table and not by
        // what the service says about it. The map is keyed by column name and includes columns the
        // service does not return.
        QSqlQuery q(db());
        q.prepare(QStringLiteral("SELECT * FROM tasks WHERE id = :id"));
        q.bindValue(QStringLiteral(":id"), id);
        // A failed statement and a missing row both give an empty map. The delete case of
        // writesOfOneTask takes that emptiness as the sign that the row is gone.
        if (!q.exec() || !q.next())
            return {};
        QVariantMap values;
        const QSqlRecord record = q.record();
        for (int i = 0; i < record.count(); ++i)
            values.insert(record.fieldName(i), q.value(i));
        return values;
    }

    // Counts the rows of all users, so a refused write that inserted a row under a wrong user
    // would be noticed too.
    int taskCount() { return scalar(QStringLiteral("SELECT COUNT(*) FROM tasks")).toInt(); }

    // Each calendar day's titles, in cache order.
    static QMap<QString, QStringList> calendar(const TaskService &service, QDate from, QDate to)
    {
        // A day gets a key only once a task is appended to it, so empty days are absent and the
        // expected maps need list just the filled ones.
        QMap<QString, QStringList> days;
        // The two extra days on either side expose tasks filed just outside the range. For
        // 2026-03-02 to 2026-04-12 the walk goes from 2026-02-28 to 2026-04-14, so a task wrongly
        // kept for 2026-04-13 would show up as an additional key.
        for (QDate d = from.addDays(-2); d <= to.addDays(2); d = d.addDays(1)) {
            const QString key = d.toString(QStringLiteral("yyyy-MM-dd"));
            const QVariantList tasks = service.tasksForDate(key);
            // QCOMPARE returns from the function without a value and so cannot be used in this
            // helper. A disagreement between list and count is passed on as a map with a key that
            // is no date, which makes the caller's comparison fail and show the day concerned.
            if (tasks.size() != service.taskCountForDate(key))
                return { { QStringLiteral("count differs"), { key } } };
            for (const QVariant &task : tasks)
                days[key] << task.toMap().value(QStringLiteral("title")).toString();
        }
        return days;
    }

private Q_SLOTS:
    // The template is prepared once for the whole run. init() runs before each test function and
    // again before each data row, so no row sees the tasks of the one before it and ids start
    // afresh.
    void initTestCase() { prepareTemplate(); }
    void init() { freshDatabase(); }

    // --- the common gate ---

    void gateRefusesEveryOperation_data()
    {
        // The three rows stand for different causes that must look the same to a caller: no user,
        // no open connection, and SQL that cannot run.
        QTest::addColumn<QString>("failure");
        QTest::newRow("nobody signed in") << "nobody";
        QTest::newRow("closed connection") << "closed";
        QTest::newRow("failing statements") << "statements";
    }

    void gateRefusesEveryOperation()
    {
        QFETCH(QString, failure);
        // Stored with active 1, which is the state deleteAllInactive removes, so that call would
        // have a row to delete if it were let through. The seeding has to come before the failure,
        // since it needs a working connection.
        const int own = addTask(kAnn, QStringLiteral("mine"), 10, 1,
                                QDateTime::currentDateTime().addSecs(120));
        const int customer = addCustomer(kAnn, QStringLiteral("Acme"));
        TaskTableModel model;
        // The service is built while the database still works. The connection is closed or the
        // table renamed only afterwards, so it is the operations that meet the failure and not the
        // constructor.
        TaskService service(
            m_db.get(), failure == QLatin1String("nobody") ? m_nobody.get() : m_ann.get(), &model);
        if (failure == QLatin1String("closed"))
            db().close();
        // With the table renamed, statements that name tasks fail, yet the rows survive and can be
        // inspected once the name is put back.
        if (failure == QLatin1String("statements"))
            exec(QStringLiteral("ALTER TABLE tasks RENAME TO tasks_elsewhere"));
        Recorder recorder(&service, &model);
        const QDateTime due = QDateTime::currentDateTimeUtc().addDays(1);

        // The arguments are acceptable in themselves, with a non-blank name, a valid due time and
        // the user's own customer, so a refusal can come only from the failure being tested.
        QVERIFY(!service.createTask(QStringLiteral("new"), due, false, 5, customer, QString()));
        QVERIFY(!service.updateTask(own, QStringLiteral("x"), false, due, 5));
        QVERIFY(!service.updateTaskDone(own, false));
        QVERIFY(!service.toggleDone(own));
        QVERIFY(!service.deleteTask(own));
        QVERIFY(!service.deleteAllInactive());
        // Reads have no success flag: they report the failure as an empty map or list, the same as
        // when nothing is found.
        QVERIFY(service.taskById(own).isEmpty());
        QVERIFY(service.tasksForCustomer(customer).isEmpty());
        QVERIFY(service.nextDueTask(10).isEmpty());
        service.loadStatistics();
        QVERIFY(recorder.names.isEmpty()); // no reload, no tasksChanged, no statistics
        QVERIFY(service.dailyLabels().isEmpty());

        // Back under its old name, the table must still hold one task called "mine", which shows
        // that none of the refused calls inserted, renamed or deleted a row.
        if (failure == QLatin1String("statements")) {
            exec(QStringLiteral("ALTER TABLE tasks_elsewhere RENAME TO tasks"));
            QCOMPARE(row(own).value(QStringLiteral("name")).toString(), QStringLiteral("mine"));
            QCOMPARE(taskCount(), 1);
        }
    }

    // --- writes ---

    void createTask_data()
    {
        // storedName and storedDue matter for accepted rows only. A refused row ends the test
        // before they are compared.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QDateTime>("due");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("storedName");
        QTest::addColumn<QVariant>("storedDue");
        // Blanks and the line break around name and notes must go, and the due time is kept as UTC
        // text with milliseconds and a Z suffix.
        QTest::newRow("trimmed") << "  Call  "
                                 << "  note \n"
                                 << utcTime(2026, 3, 22, 9, 0) << true << "Call"
                                 << QVariant(u"2026-03-22T09:00:00.000Z"_s);
        // A local date-time is stored as its UTC text, so that it reads back as the same
        // instant (the epoch column always was).
        QTest::newRow("local due time, stored in UTC")
            << "Local"
            << "" << localTime(2026, 3, 22, 9, 0) << true << "Local"
            << QVariant(StoredTime::text(localTime(2026, 3, 22, 9, 0)));
        // An invalid QDateTime means "no due time" and must end up as NULL in both due columns,
        // not as an empty text or a zero.
        QTest::newRow("no due time") << "Someday"
                                     << "" << QDateTime() << true << "Someday" << QVariant();
        // A name of blanks is empty after trimming and is refused on creation. updateTask differs
        // here: shortFormsFromQml shows that it accepts such a name.
        QTest::newRow("blank name")
            << "   "
            << "n" << utcTime(2026, 3, 22, 9, 0) << false << "" << QVariant();
    }

    void createTask()
    {
        QFETCH(QString, name);
        QFETCH(QString, notes);
        QFETCH(QDateTime, due);
        QFETCH(bool, accepted);
        QFETCH(QString, storedName);
        QFETCH(QVariant, storedDue);
        const int customer = addCustomer(kAnn, QStringLiteral("Acme"));
        TaskTableModel model;
        TaskService service(m_db.get(), m_ann.get(), &model);
        Recorder recorder(&service, &model);
        QCOMPARE(service.createTask(name, due, false, 42, customer, notes), accepted);
        // A refusal leaves no trace: no row in the table, and no reload or change notification
        // that would make listeners refresh for nothing.
        if (!accepted) {
            QCOMPARE(taskCount(), 0);
            QVERIFY(recorder.names.isEmpty());
            return;
        }
        // Only the last two names are fixed: the model is reset first and tasksChanged follows, so
        // a listener that reads the model on tasksChanged already sees the new task. The count
        // below makes sure that it is told once.
        QCOMPARE(recorder.names.mid(recorder.names.size() - 2),
                 (QStringList{ u"reset"_s, u"tasks"_s }));
        QCOMPARE(recorder.names.count(QStringLiteral("tasks")), 1);
        QCOMPARE(model.rowCountQml(), 1);
        // createTask returns just a bool, so the new id is taken from the model. That works
        // because createTask has reloaded the model and the table holds this single task.
        const QVariantMap stored = row(model.taskIdAt(0));
        QCOMPARE(stored.value(QStringLiteral("user_id")).toInt(), kAnn);
        QCOMPARE(stored.value(QStringLiteral("name")).toString(), storedName);
        QCOMPARE(stored.value(QStringLiteral("notes")).toString(), notes.trimmed());
        QCOMPARE(stored.value(QStringLiteral("active")).toInt(), 0);
        QCOMPARE(stored.value(QStringLiteral("level")).toInt(), 42);
        QCOMPARE(stored.value(QStringLiteral("customer_id")).toInt(), customer);
        // toString() and toInt() turn NULL into an empty text and 0, so they cannot tell a missing
        // due time from a wrongly stored one. SQLite's typeof names the storage class itself:
        // "text integer" with a due time, "null null" without.
        const QString types =
            scalar(QStringLiteral("SELECT typeof(expire_at) || ' ' || typeof(expire_at_epoch)"
                                  " FROM tasks"))
                .toString();
        if (due.isValid()) {
            QCOMPARE(stored.value(QStringLiteral("expire_at")).toString(), storedDue.toString());
            // Seconds since the epoch do not depend on the time zone a QDateTime is expressed in,
            // so one expectation serves both the UTC and the local row.
            QCOMPARE(stored.value(QStringLiteral("expire_at_epoch")).toLongLong(),
                     due.toSecsSinceEpoch());
            QCOMPARE(types, QStringLiteral("text integer"));
        } else {
            QCOMPARE(types, QStringLiteral("null null"));
        }
        // No creation time is passed to createTask, so a filled column shows that it is set on the
        // way into the database.
        QVERIFY(!stored.value(QStringLiteral("create_at")).toString().isEmpty());
    }

    // Only the user's own customer is stored with a task: any other id is stored as none.
    void customerMustBeTheUsers_data()
    {
        // The columns customer and stored hold keys into the table of ids that the test builds,
        // since the real ids exist only after the customers have been inserted.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("customer");
        QTest::addColumn<QString>("stored");
        // Both write paths go through the same five cases, ten rows in all. Note that -1 is kept
        // as -1, while a customer that is refused becomes 0.
        for (const char *op : { "create", "update" }) {
            QTest::addRow("%s, own", op) << op << "own"
                                         << "own";
            QTest::addRow("%s, another user's", op) << op << "his"
                                                    << "0";
            QTest::addRow("%s, no such customer", op) << op << "missing"
                                                      << "0";
            QTest::addRow("%s, none", op) << op << "-1"
                                          << "-1";
            QTest::addRow("%s, zero", op) << op << "0"
                                          << "0";
        }
    }

    void customerMustBeTheUsers()
    {
        QFETCH(QString, operation);
        QFETCH(QString, customer);
        QFETCH(QString, stored);
        // Ben's customer does exist, so a check for mere existence would accept it. Only a check
        // that also looks at the owner gives the expected 0.
        const QHash<QString, int> customers{
            { QStringLiteral("own"), addCustomer(kAnn, QStringLiteral("Acme")) },
            { QStringLiteral("his"), addCustomer(kBen, QStringLiteral("Bolt")) },
            { QStringLiteral("missing"), 99 },
            { QStringLiteral("-1"), -1 },
            { QStringLiteral("0"), 0 }
        };
        TaskService service(m_db.get(), m_ann.get(), nullptr);
        int id = 0;
        if (operation == QLatin1String("create")) {
            QVERIFY(service.createTask(QStringLiteral("t"), QDateTime(), false, 1,
                                       customers.value(customer)));
            // The id is not returned by createTask. The highest id is the new task's, as the
            // database was fresh before this row.
            id = scalar(QStringLiteral("SELECT MAX(id) FROM tasks")).toInt();
        } else {
            // The task starts out with Ann's own customer. A stored 0 or -1 afterwards therefore
            // proves that the update wrote the column and did not just leave it alone.
            id = addTask(kAnn, QStringLiteral("t"), 1, 0, QDateTime(),
                         customers.value(QStringLiteral("own")));
            QVERIFY(service.updateTask(id, QStringLiteral("t"), false, QDateTime(), 1,
                                       customers.value(customer)));
        }
        // The expected word goes through the same table as the input: "own" gives Acme's id, and
        // "0" gives 0. A number that is no key would be taken at face value.
        QCOMPARE(row(id).value(QStringLiteral("customer_id")).toInt(),
                 customers.value(stored, stored.toInt()));
    }

    // A lone surrogate would be stored as another character: the write is refused with a reason.
    void loneSurrogateIsRefused_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("notes");
        // UTF-16 uses surrogates in pairs, a high one (D800 to DBFF) followed by a low one (DC00
        // to DFFF). A half on its own has no UTF-8 form, and a conversion would put a replacement
        // character in its place.
        const QString lone(QChar(0xDBFF));
        QTest::newRow("create, name") << "create" << QString(QStringLiteral("a") + lone) << "";
        QTest::newRow("create, notes") << "create"
                                       << "a" << QString(lone + QStringLiteral("b"));
        QTest::newRow("update, name") << "update" << QString(lone) << "";
        // This row uses the low half, where the others use the high one, so both kinds are
        // covered.
        QTest::newRow("search") << "search" << QString(QStringLiteral("x") + QChar(0xDC00)) << "";
    }

    void loneSurrogateIsRefused()
    {
        QFETCH(QString, operation);
        QFETCH(QString, name);
        QFETCH(QString, notes);
        const int id = addTask(kAnn, QStringLiteral("mine"));
        TaskService service(m_db.get(), m_ann.get(), nullptr);
        // Stays false in the search case, where setFilterName reports nothing back here. For that
        // case the proof lies in lastError and filterName further down.
        bool done = false;
        if (operation == QLatin1String("create"))
            done = service.createTask(name, QDateTime(), false, 1, -1, notes);
        else if (operation == QLatin1String("update"))
            done = service.updateTask(id, name, false, QDateTime(), 1, -1, notes);
        else
            service.setFilterName(name);
        QVERIFY(!done);
        // The beginning of the message names the operation that was refused, and the reason after
        // the colon is the same for all of them.
        const QString couldNot = operation == QLatin1String("search")
            ? QStringLiteral("Could not search")
            : QStringLiteral("Could not save the task");
        QCOMPARE(
            service.lastError(),
            couldNot
                + QStringLiteral(": the text contains an invalid character (a lone surrogate)."));
        // The refused search text must not be taken over as the filter. The two checks after it
        // show that no task was added and that the existing one kept its name.
        QCOMPARE(service.filterName(), QString());
        QCOMPARE(taskCount(), 1);
        QCOMPARE(row(id).value(QStringLiteral("name")).toString(), QStringLiteral("mine"));
    }

    // Calls the service by method name through the meta-object, as QML does. The short argument
    // lists have to be known to moc as signatures of their own. A plain C++ call would compile
    // through the default arguments and prove nothing about that.
    void shortFormsFromQml()
    {
        TaskTableModel model;
        TaskService service(m_db.get(), m_ann.get(), &model);
        bool created = false;
        // invokeMethod returns false when no signature fits the name and argument types. What the
        // method itself returned arrives in created, so both must be checked.
        QVERIFY(QMetaObject::invokeMethod(&service, "createTask", Q_RETURN_ARG(bool, created),
                                          Q_ARG(QString, QStringLiteral("two")),
                                          Q_ARG(QDateTime, utcTime(2026, 1, 1, 8, 0))));
        QVERIFY(created);
        // The first insert into a fresh database gets id 1. The arguments left out are stored as
        // active 1, level 1, customer -1 and empty notes.
        const QVariantMap stored = row(1);
        QCOMPARE(stored.value(QStringLiteral("active")).toInt(), 1);
        QCOMPARE(stored.value(QStringLiteral("level")).toInt(), 1);
        QCOMPARE(stored.value(QStringLiteral("customer_id")).toInt(), -1);
        QCOMPARE(stored.value(QStringLiteral("notes")).toString(), QString());
        bool updated = false;
        // Customer and notes are left out. The invalid QDateTime is given on purpose: the task was
        // created with a due time, so the update has something to clear.
        QVERIFY(QMetaObject::invokeMethod(&service, "updateTask", Q_RETURN_ARG(bool, updated),
                                          Q_ARG(int, 1), Q_ARG(QString, QStringLiteral("   ")),
                                          Q_ARG(bool, false), Q_ARG(QDateTime, QDateTime()),
                                          Q_ARG(int, 7)));
        QVERIFY(updated); // an empty name is stored on update
        const QVariantMap after = row(1);
        QCOMPARE(after.value(QStringLiteral("name")).toString(), QString());
        QCOMPARE(after.value(QStringLiteral("customer_id")).toInt(), -1);
        // Text and epoch must be cleared together. If one stayed behind, a reader of one column
        // would see a due time that a reader of the other does not.
        QVERIFY(after.value(QStringLiteral("expire_at")).isNull());
        QVERIFY(after.value(QStringLiteral("expire_at_epoch")).isNull());
        QVERIFY(QMetaObject::invokeMethod(&service, "loadStatistics"));
        // Only the column is passed, so the order comes from the default argument; 0 is the value
        // of Qt::AscendingOrder.
        QVERIFY(QMetaObject::invokeMethod(&service, "sort", Q_ARG(int, 2)));
        QCOMPARE(service.sortOrder(), 0);
    }

    void writesOfOneTask_data()
    {
        // result is the return value, and changes says whether Ann's row may differ afterwards.
        // Ben's row must stay as it was in all rows of this table.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("whose"); // own, other, none (id 0), negative
        QTest::addColumn<bool>("result");
        QTest::addColumn<bool>("changes");
        // Four operations with five targets each give twenty rows. The operation names are also
        // what the test compares to choose its call.
        const QStringList operations{ u"update"_s, u"done"_s, u"toggle"_s, u"delete"_s };
        for (const QString &op : operations) {
            QTest::addRow("%s own", qPrintable(op)) << op << "own" << true << true;
            // nothing written: false, so that the form does not close as if saved
            QTest::addRow("%s of another user", qPrintable(op)) << op << "other" << false << false;
            QTest::addRow("%s of a task deleted meanwhile", qPrintable(op))
                << op << "vanished" << false << false;
            QTest::addRow("%s id 0", qPrintable(op)) << op << "none" << false << false;
            QTest::addRow("%s id -1", qPrintable(op)) << op << "negative" << false << false;
        }
    }

    void writesOfOneTask()
    {
        QFETCH(QString, operation);
        QFETCH(QString, whose);
        QFETCH(bool, result);
        QFETCH(bool, changes);
        const int own = addTask(kAnn, QStringLiteral("mine"), 10, 0);
        const int other = addTask(kBen, QStringLiteral("his"), 10, 0);
        // Inserted and then deleted, so the id is a plausible one that a form could still be
        // holding. It is unlike 0 and -1, for which the test demands a false result but no
        // particular error text.
        const int vanished = addTask(kAnn, QStringLiteral("gone"), 10, 0);
        exec(QStringLiteral("DELETE FROM tasks WHERE name = 'gone'"));
        const int id = whose == QLatin1String("own") ? own
            : whose == QLatin1String("other")        ? other
            : whose == QLatin1String("vanished")     ? vanished
            : whose == QLatin1String("none")         ? 0
                                                     : -1;
        TaskTableModel model;
        TaskService service(m_db.get(), m_ann.get(), &model);
        Recorder recorder(&service, &model);
        bool done = false;
        // All values differ from the seeded ones, so a column the update forgot would show. Name
        // and notes carry blanks to test the trimming, and 3 is the id of no customer here, as
        // none is seeded.
        if (operation == QLatin1String("update"))
            done = service.updateTask(id, QStringLiteral(" renamed "), true,
                                      utcTime(2026, 5, 1, 12, 0), 77, 3, QStringLiteral(" n "));
        else if (operation == QLatin1String("done"))
            done = service.updateTaskDone(id, true);
        else if (operation == QLatin1String("toggle"))
            done = service.toggleDone(id);
        else
            done = service.deleteTask(id);
        QCOMPARE(done, result);
        // the form shows why it could not save, and stays open
        if (!done && id > 0)
            QVERIFY2(service.lastError().endsWith(QLatin1String(": the task no longer exists.")),
                     qPrintable(service.lastError()));
        // a write that ran reloads the page, then tells the listeners
        QCOMPARE(recorder.names,
                 result ? (QStringList{ u"counts"_s, u"totalPages"_s, u"countsLevel"_s, u"reset"_s,
                                        u"tasks"_s })
                        : QStringList());
        // Both rows are read whatever the target was. This catches a statement that reaches the
        // right task but others as well, for instance one without its id condition.
        const QVariantMap mine = row(own);
        const QVariantMap his = row(other);
        QCOMPARE(his.value(QStringLiteral("name")).toString(), QStringLiteral("his"));
        QCOMPARE(his.value(QStringLiteral("active")).toInt(), 0);
        if (!changes) {
            QCOMPARE(mine.value(QStringLiteral("name")).toString(), QStringLiteral("mine"));
            QCOMPARE(mine.value(QStringLiteral("active")).toInt(), 0);
            return;
        }
        if (operation == QLatin1String("delete")) {
            QVERIFY(mine.isEmpty());
        } else if (operation == QLatin1String("done")) {
            QCOMPARE(mine.value(QStringLiteral("active")).toInt(), 1);
            QCOMPARE(mine.value(QStringLiteral("name")).toString(), QStringLiteral("mine"));
        } else if (operation == QLatin1String("toggle")) {
            // The seeded 0 becomes 1 with the first call, and the second must bring it back to 0.
            // A service that always wrote 1, or that toggled a remembered value, would fail here.
            QCOMPARE(mine.value(QStringLiteral("active")).toInt(), 1);
            QVERIFY(service.toggleDone(id)); // and back, from what is stored
            QCOMPARE(row(own).value(QStringLiteral("active")).toInt(), 0);
        } else {
            QCOMPARE(mine.value(QStringLiteral("name")).toString(), QStringLiteral("renamed"));
            QCOMPARE(mine.value(QStringLiteral("notes")).toString(), QStringLiteral("n"));
            QCOMPARE(mine.value(QStringLiteral("active")).toInt(), 1);
            QCOMPARE(mine.value(QStringLiteral("level")).toInt(), 77);
            QCOMPARE(mine.value(QStringLiteral("customer_id")).toInt(), 0); // no customer 3 of hers
            QCOMPARE(mine.value(QStringLiteral("expire_at")).toString(),
                     QStringLiteral("2026-05-01T12:00:00.000Z"));
            QCOMPARE(mine.value(QStringLiteral("expire_at_epoch")).toLongLong(),
                     utcTime(2026, 5, 1, 12, 0).toSecsSinceEpoch());
        }
    }

    // The rows removed are those with active 1, which is how a done task is stored. Of the three
    // seeded tasks only Ann's "done" may go: "pending" has active 0, and the other done task is
    // Ben's.
    void deleteAllInactiveRemovesOwnDoneTasks()
    {
        addTask(kAnn, QStringLiteral("done"), 1, 1);
        addTask(kAnn, QStringLiteral("pending"), 1, 0);
        addTask(kBen, QStringLiteral("his done"), 1, 1);
        TaskTableModel model;
        TaskService service(m_db.get(), m_ann.get(), &model);
        Recorder recorder(&service, &model);
        QVERIFY(service.deleteAllInactive());
        // Unlike the writes of one task, this list ends with the model reset: "tasks" is not among
        // the notifications.
        QCOMPARE(recorder.names,
                 (QStringList{ u"counts"_s, u"totalPages"_s, u"countsLevel"_s, u"reset"_s }));
        QCOMPARE(names(model), QStringList{ u"pending"_s });
        // The model shows Ann's tasks only, so Ben's surviving row has to be looked up in the
        // table. The inner ORDER BY hands the names to group_concat in id order, which makes the
        // joined text predictable.
        QCOMPARE(scalar(QStringLiteral(
                            "SELECT group_concat(name) FROM (SELECT name FROM tasks ORDER BY id)"))
                     .toString(),
                 QStringLiteral("pending,his done"));
    }

    // --- single reads ---

    void taskById_data()
    {
        // which is a key for the ids the test collects. Not found means an empty map, whether the
        // task belongs to someone else or the id is 0.
        QTest::addColumn<QString>("which");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("customerName");
        QTest::newRow("with own customer") << "acme" << true << "Acme";
        QTest::newRow("without customer") << "plain" << true << "";
        // The task is Ann's and must be found, but it points to Ben's customer. The name has to
        // stay empty, so that his customer is not revealed through her task.
        QTest::newRow("on another user's customer") << "bolt" << true << "";
        QTest::newRow("another user's task") << "his" << false << "";
        QTest::newRow("id 0") << "zero" << false << "";
    }

    void taskById()
    {
        QFETCH(QString, which);
        QFETCH(bool, found);
        QFETCH(QString, customerName);
        const int acme = addCustomer(kAnn, QStringLiteral("Acme"));
        const int bolt = addCustomer(kBen, QStringLiteral("Bolt"));
        const QDateTime due = utcTime(2026, 3, 21, 20, 15);
        QHash<QString, int> ids;
        ids.insert(QStringLiteral("acme"), addTask(kAnn, QStringLiteral("Call"), 33, 1, due, acme));
        ids.insert(QStringLiteral("plain"), addTask(kAnn, QStringLiteral("Plain")));
        ids.insert(QStringLiteral("bolt"),
                   addTask(kAnn, QStringLiteral("Crossed"), 2, 0, due, bolt));
        ids.insert(QStringLiteral("his"), addTask(kBen, QStringLiteral("His"), 2, 0, due, bolt));
        ids.insert(QStringLiteral("zero"), 0);
        // Makes the column a real NULL, so that the read is tested with a missing value too.
        // taskById has to report it as customerId 0 with an empty name.
        exec(QStringLiteral("UPDATE tasks SET customer_id = NULL WHERE name = 'Plain'"));

        TaskService service(m_db.get(), m_ann.get(), nullptr);
        const QVariantMap task = service.taskById(ids.value(which));
        QCOMPARE(!task.isEmpty(), found);
        if (!found)
            return;
        QCOMPARE(task.value(QStringLiteral("taskId")).toInt(), ids.value(which));
        QCOMPARE(task.value(QStringLiteral("customerName")).toString(), customerName);
        if (which == QLatin1String("plain")) {
            QCOMPARE(task.value(QStringLiteral("customerId")).toInt(), 0);
            QVERIFY(!task.value(QStringLiteral("expireAt")).toDateTime().isValid());
            return;
        }
        const QDateTime expireAt = task.value(QStringLiteral("expireAt")).toDateTime();
        // QDateTime compares instants, so this passes whatever time zone the value is expressed
        // in. The next two checks are therefore needed to show that the caller gets local clock
        // time: 20:15 UTC must read 01:45 in a zone at +05:30.
        QCOMPARE(expireAt, due);
        QCOMPARE(expireAt.timeSpec(), Qt::LocalTime);
        QCOMPARE(expireAt.time(), due.toLocalTime().time());
        if (which == QLatin1String("acme")) {
            QCOMPARE(task.value(QStringLiteral("name")).toString(), QStringLiteral("Call"));
            QCOMPARE(task.value(QStringLiteral("level")).toInt(), 33);
            QCOMPARE(task.value(QStringLiteral("active")), QVariant(true));
            QCOMPARE(task.value(QStringLiteral("customerId")).toInt(), acme);
        }
    }

    void tasksForCustomer()
    {
        const int acme = addCustomer(kAnn, QStringLiteral("Acme"));
        // Inserted out of due order, so the sorted result cannot come from insertion order alone.
        // The last two rows must be left out, one for its customer and one for its user, although
        // Ben's carries the same customer id.
        addTask(kAnn, QStringLiteral("late"), 1, 0, utcTime(2026, 4, 1, 8, 0), acme);
        addTask(kAnn, QStringLiteral("undated"), 1, 1, QDateTime(), acme);
        addTask(kAnn, QStringLiteral("early"), 1, 0, utcTime(2026, 3, 1, 8, 0), acme);
        addTask(kAnn, QStringLiteral("early too"), 1, 0, utcTime(2026, 3, 1, 8, 0), acme);
        addTask(kAnn, QStringLiteral("elsewhere"), 1, 0, utcTime(2026, 3, 1, 8, 0), 0);
        addTask(kBen, QStringLiteral("his"), 1, 0, utcTime(2026, 3, 1, 8, 0), acme);
        TaskService service(m_db.get(), m_ann.get(), nullptr);
        QStringList titles;
        const QVariantList tasks = service.tasksForCustomer(acme);
        for (const QVariant &task : tasks)
            titles << task.toMap().value(QStringLiteral("name")).toString();
        // The undated task comes first, as NULL does in an ascending SQLite sort. The two tasks
        // due at the same time keep the order in which they were added.
        QCOMPARE(titles, (QStringList{ u"undated"_s, u"early"_s, u"early too"_s, u"late"_s }));
        const QVariantMap undated = tasks.first().toMap();
        QCOMPARE(undated.value(QStringLiteral("active")), QVariant(true));
        QVERIFY(!undated.value(QStringLiteral("expireAt")).toDateTime().isValid());
        QCOMPARE(tasks.last().toMap().value(QStringLiteral("expireAt")).toDateTime(),
                 utcTime(2026, 4, 1, 8, 0));
        // -1 and 0 stand for "no customer" and must not be treated as ids to search for.
        // "elsewhere" is stored with 0 and would otherwise be listed by the second call.
        QVERIFY(service.tasksForCustomer(-1).isEmpty());
        QVERIFY(service.tasksForCustomer(0).isEmpty());
    }

    // --- statistics ---

    void statisticsGroupByLocalDay()
    {
        // 20:00 UTC is the next morning in Kolkata: the bar goes to the local day
        const QDateTime late = utcTime(2026, 3, 21, 20, 0);
        // Three of Ann's tasks lie within two minutes, one of them done, so their day counts 3 in
        // total and 1 completed. The undated task has no day to go to, and Ben's must not be
        // counted.
        addTask(kAnn, QStringLiteral("a"), 1, 0, late);
        addTask(kAnn, QStringLiteral("b"), 1, 1, late.addSecs(60));
        addTask(kAnn, QStringLiteral("c"), 1, 0, late.addSecs(120));
        addTask(kAnn, QStringLiteral("d"), 1, 1, utcTime(2026, 3, 24, 6, 0));
        addTask(kAnn, QStringLiteral("undated"), 1, 1);
        addTask(kBen, QStringLiteral("his"), 1, 1, late);
        TaskService service(m_db.get(), m_ann.get(), nullptr);
        Recorder recorder(&service, nullptr);
        service.loadStatistics(QStringLiteral("2026-03-01 00:00"),
                               QStringLiteral("2026-03-31 00:00"));
        QCOMPARE(recorder.names, QStringList{ u"statistics"_s });
        // The expected days are worked out by conversion to local time and not written down,
        // because the date of 20:00 UTC depends on the zone of the machine.
        const QString lateDay = late.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
        const QString otherDay =
            utcTime(2026, 3, 24, 6, 0).toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
        // Every day from the first bar to the last, the ones between at zero.
        QStringList days;
        QVariantList totals;
        QVariantList completed;
        // In UTC the days run from 21 to 24 March, with totals 3, 0, 0, 1 and completed 1, 0, 0,
        // 1. At +05:30 the late tasks fall on the 22nd, so there are three days with totals 3, 0,
        // 1.
        for (QDate d = late.toLocalTime().date();
             d <= utcTime(2026, 3, 24, 6, 0).toLocalTime().date(); d = d.addDays(1)) {
            const QString key = d.toString(QStringLiteral("yyyy-MM-dd"));
            days << key;
            totals << (key == lateDay ? 3 : key == otherDay ? 1 : 0);
            completed << (key == lateDay || key == otherDay ? 1 : 0);
        }
        QCOMPARE(service.dailyLabels(), days);
        QCOMPARE(service.dailyTotals(), totals);
        QCOMPARE(service.dailyCompleted(), completed);
        // every bar's day lists exactly its tasks
        service.loadTasksForRange(QStringLiteral("2026-03-01"), QStringLiteral("2026-03-31"));
        // The statistics and the calendar have to use the same rule for the local day. If one of
        // them grouped by UTC day, a bar of 3 could belong to a calendar day showing none.
        QCOMPARE(service.taskCountForDate(lateDay), 3);
        QCOMPARE(service.taskCountForDate(otherDay), 1);
    }

    void statisticsBounds_data()
    {
        // storedFrom and storedTo are the bounds the service reports afterwards: the given text
        // without surrounding blanks, and still empty if it was empty.
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QString>("storedFrom");
        QTest::addColumn<QString>("storedTo");
        // tasks (local): 03-10 09:00, 03-11 18:50, 03-11 18:51, 03-12 00:10
        QTest::newRow("from a local minute")
            << " 2026-03-11 18:50 "
            << "" << QStringList{ u"2026-03-11"_s, u"2026-03-12"_s } << "2026-03-11 18:50"
            << "";
        // Shows that the upper bound is inclusive. The task at 18:50 is the only one of 11 March
        // that can fall in this window, so with an exclusive bound the label 2026-03-11 would be
        // missing.
        QTest::newRow("to a local minute")
            << "2026-03-01 00:00"
            << "2026-03-11 18:50" << QStringList{ u"2026-03-10"_s, u"2026-03-11"_s }
            << "2026-03-01 00:00"
            << "2026-03-11 18:50";
        // Shows the same for the lower bound: the single match is due at 18:51 exactly, and an
        // exclusive bound would leave no label at all.
        QTest::newRow("day of one task only")
            << "2026-03-11 18:51"
            << "2026-03-11 23:59" << QStringList{ u"2026-03-11"_s } << "2026-03-11 18:51"
            << "2026-03-11 23:59";
    }

    void statisticsBounds()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, labels);
        QFETCH(QString, storedFrom);
        QFETCH(QString, storedTo);
        // Two tasks are a minute apart on the same day and one lies ten minutes past the next
        // midnight, so both a bound off by a minute and a wrong day change can be seen in the
        // labels.
        addTask(kAnn, QStringLiteral("a"), 1, 0, localTime(2026, 3, 10, 9, 0));
        addTask(kAnn, QStringLiteral("b"), 1, 0, localTime(2026, 3, 11, 18, 50));
        addTask(kAnn, QStringLiteral("c"), 1, 1, localTime(2026, 3, 11, 18, 51));
        addTask(kAnn, QStringLiteral("d"), 1, 0, localTime(2026, 3, 12, 0, 10));
        TaskService service(m_db.get(), m_ann.get(), nullptr);
        service.loadStatistics(from, to);
        QCOMPARE(service.dailyLabels(), labels);
        QCOMPARE(service.statsExpireFrom(), storedFrom);
        QCOMPARE(service.statsExpireTo(), storedTo);
    }

    // Blank bounds must select a window around the present. It has to include tasks due in 1 and 7
    // days and exclude those due in 40 days or 20 days ago.
    void statisticsDefaultWindow()
    {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        addTask(kAnn, QStringLiteral("soon"), 1, 0, now.addDays(1));
        addTask(kAnn, QStringLiteral("next week"), 1, 1, now.addDays(7));
        addTask(kAnn, QStringLiteral("too late"), 1, 0, now.addDays(40));
        addTask(kAnn, QStringLiteral("too early"), 1, 0, now.addDays(-20));
        TaskService service(m_db.get(), m_ann.get(), nullptr);
        service.loadStatistics(QStringLiteral("2000-01-01 00:00"),
                               QStringLiteral("2100-01-01 00:00"));
        // First a window wide enough for everything: four bars of 1 prove that all four tasks can
        // be counted, so a bar missing later is due to the default window.
        QCOMPARE(service.dailyTotals().count(QVariant(1)), 4);
        service.loadStatistics(QStringLiteral("   "));
        // The list runs from the first bar to the last, with zeros between them: with the bars six
        // days apart it reads 1, 0, 0, 0, 0, 0, 1. Being first and last, the two bars also prove
        // that the earlier and later tasks are outside.
        QCOMPARE(service.dailyTotals().first(), QVariant(1));
        QCOMPARE(service.dailyTotals().last(), QVariant(1));
        QCOMPARE(service.dailyTotals().count(QVariant(0)), service.dailyTotals().size() - 2);
        QCOMPARE(service.dailyCompleted().last(), QVariant(1));
        // The default window is not reported as if the user had entered it. Both bounds read as
        // empty, so fields bound to them stay blank.
        QCOMPARE(service.statsExpireFrom(), QString());
        QCOMPARE(service.statsExpireTo(), QString());
        const QSettings settings(QStringLiteral("Brisvale"), QStringLiteral("OrvaneQtQml3"));
        // contains() asks whether the key was written at all, which a comparison with an empty
        // value could not show. The key is built from the user id, so each user's bounds are kept
        // apart.
        QVERIFY(settings.contains(UserSettings::keyFor(kAnn, QStringLiteral("statsExpireFrom"))));
        QVERIFY(settings.contains(UserSettings::keyFor(kAnn, QStringLiteral("statsExpireTo"))));
    }

    void failedStatisticsKeepTheLists()
    {
        addTask(kAnn, QStringLiteral("a"), 1, 0, utcTime(2026, 3, 10, 9, 0));
        TaskService service(m_db.get(), m_ann.get(), nullptr);
        service.loadStatistics(QStringLiteral("2026-03-01 00:00"));
        QCOMPARE(service.dailyTotals(), QVariantList{ 1 });
        exec(QStringLiteral("ALTER TABLE tasks RENAME TO tasks_elsewhere"));
        Recorder recorder(&service, nullptr);
        // No task is due in this range. Had the query run, the totals would have become empty, so
        // the 1 still there afterwards proves that a failure leaves the old lists alone.
        service.loadStatistics(QStringLiteral("2026-02-01 00:00"),
                               QStringLiteral("2026-02-02 00:00"));
        // Without new lists there is nothing to redraw, so listeners must not be told.
        QVERIFY(recorder.names.isEmpty());
        QCOMPARE(service.dailyTotals(), QVariantList{ 1 });
        QCOMPARE(service.statsExpireFrom(),
                 QStringLiteral("2026-02-01 00:00")); // written before running
        QCOMPARE(service.statsExpireTo(), QStringLiteral("2026-02-02 00:00"));
    }

    // --- calendar ---

    void rangeHoldsExactlyTheLocalDays()
    {
        // These 42 days include the spring clock change of many time zones, so the first and last
        // midnight can have different UTC offsets and each bound must be converted by itself.
        const QDate first(2026, 3, 2);
        const QDate last(2026, 4, 12);
        // The tasks sit on both sides of each bound: 23:59 and 00:00 at the start, 23:59 and 00:00
        // at the end. An error of a single minute would let one in or drop one.
        addTask(kAnn, QStringLiteral("before"), 1, 0, localTime(2026, 3, 1, 23, 59));
        addTask(kAnn, QStringLiteral("first minute"), 1, 0, localTime(2026, 3, 2, 0, 0));
        // Far enough east this is still the day before in UTC: at +05:30, 03:00 is 21:30 UTC on 1
        // March. The evening task below tests the opposite: 22:30 at -05:00 is 03:30 UTC on 13
        // April. Cutting the range at UTC midnights would lose one or the other.
        addTask(kAnn, QStringLiteral("early morning"), 1, 0, localTime(2026, 3, 2, 3, 0));
        addTask(kAnn, QStringLiteral("evening"), 1, 0, localTime(2026, 4, 12, 22, 30));
        addTask(kAnn, QStringLiteral("last minute"), 1, 0, localTime(2026, 4, 12, 23, 59));
        addTask(kAnn, QStringLiteral("after"), 1, 0, localTime(2026, 4, 13, 0, 0));
        addTask(kAnn, QStringLiteral("undated"), 1, 0);
        addTask(kBen, QStringLiteral("his"), 1, 0, localTime(2026, 3, 2, 12, 0));
        TaskService service(m_db.get(), m_ann.get(), nullptr);
        Recorder recorder(&service, nullptr);
        service.loadTasksForRange(first.toString(Qt::ISODate), last.toString(Qt::ISODate));
        // Loading a range announces itself once, through the same notification that a write uses.
        QCOMPARE(recorder.names, QStringList{ u"tasks"_s });
        const QMap<QString, QStringList> expected{
            { u"2026-03-02"_s, { u"first minute"_s, u"early morning"_s } },
            { u"2026-04-12"_s, { u"evening"_s, u"last minute"_s } },
        };
        QCOMPARE(calendar(service, first, last), expected);

        // a new range replaces the cache
        service.loadTasksForRange(QStringLiteral("2026-04-13"), QStringLiteral("2026-04-13"));
        // The helper still walks the old range, and its two-day margin reaches 13 April. The
        // result therefore shows both that the new day is there and that the earlier days are
        // gone.
        QCOMPARE(calendar(service, first, last),
                 (QMap<QString, QStringList>{ { u"2026-04-13"_s, { u"after"_s } } }));
    }

    void calendarEntries()
    {
        const int acme = addCustomer(kAnn, QStringLiteral("Acme"));
        const int bolt = addCustomer(kBen, QStringLiteral("Bolt"));
        // Added in the order Review, Call, Crossed, while the earliest due time belongs to
        // Crossed. The expected list cannot arise from insertion order, and Review before Call at
        // 09:05 can only come from the tie rule.
        const int later = addTask(kAnn, QStringLiteral("Review"), 60, 1,
                                  localTime(2026, 3, 5, 9, 5), 0);
        const int call = addTask(kAnn, QStringLiteral("Call"), 5, 0, localTime(2026, 3, 5, 9, 5),
                                 acme);
        const int crossed = addTask(kAnn, QStringLiteral("Crossed"), 5, 0,
                                    localTime(2026, 3, 5, 7, 45), bolt);
        TaskService service(m_db.get(), m_ann.get(), nullptr);
        service.loadTasksForRange(QStringLiteral("2026-03-05"), QStringLiteral("2026-03-05"));
        const QVariantList day = service.tasksForDate(QStringLiteral("2026-03-05"));
        QCOMPARE(day.size(), 3);
        const QVariantMap first = day.at(0).toMap();
        QCOMPARE(first.value(QStringLiteral("id")).toInt(), crossed);
        // U+2068 and U+2069 are Unicode's first strong isolate and its closing mark. They keep a
        // right-to-left title from reordering the time and dash beside it. Ben's customer is left
        // out of the label altogether, brackets included.
        QCOMPARE(first.value(QStringLiteral("label")).toString(),
                 QStringLiteral(u"07:45 - \u2068Crossed\u2069"));
        QCOMPARE(first.value(QStringLiteral("customerName")).toString(), QString());
        // same due time: by id
        const QVariantMap second = day.at(1).toMap();
        QCOMPARE(second.value(QStringLiteral("id")).toInt(), later);
        QCOMPARE(second.value(QStringLiteral("label")).toString(),
                 QStringLiteral(u"09:05 - \u2068Review\u2069"));
        QCOMPARE(second.value(QStringLiteral("active")), QVariant(1));
        QCOMPARE(second.value(QStringLiteral("level")), QVariant(60));
        const QVariantMap third = day.at(2).toMap();
        QCOMPARE(third.value(QStringLiteral("id")).toInt(), call);
        // Comparing the whole map fixes the set of keys as well as their values, so a key added to
        // or dropped from the entries fails here. The customer name is isolated separately from
        // the title inside the label.
        QCOMPARE(third,
                 (QVariantMap{ { u"title"_s, u"Call"_s },
                               { u"time"_s, u"09:05"_s },
                               { u"label"_s, u"09:05 - [\u2068Acme\u2069] \u2068Call\u2069"_s },
                               { u"dueDate"_s, u"2026-03-05"_s },
                               { u"id"_s, call },
                               { u"active"_s, 0 },
                               { u"customerName"_s, u"Acme"_s },
                               { u"level"_s, 5 },
                               { u"overdue"_s, true } }));
        QCOMPARE(service.taskCountForDate(QStringLiteral("2026-3-5")), 0); // exact keys only
    }

    void storedTextsOfOtherForms()
    {
        // read as UTC whatever the form; filed under the local day
        exec(QStringLiteral("INSERT INTO tasks (user_id, name, expire_at) VALUES"
                            " (1, 'no suffix', '2026-03-05T21:00:00.000'),"
                            " (1, 'offset', '2026-03-05T21:30:00+05:30'),"
                            " (1, 'no seconds', '2026-03-05T22:00Z')"));
        TaskService service(m_db.get(), m_ann.get(), nullptr);
        service.loadTasksForRange(QStringLiteral("2026-03-01"), QStringLiteral("2026-03-31"));
        QStringList labels;
        const QString day =
            utcTime(2026, 3, 5, 21, 0).toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
        for (const QVariant &task : service.tasksForDate(day))
            labels << task.toMap().value(QStringLiteral("label")).toString();
        // Labels show the local clock, so the expected times are converted as well. The offset row
        // is expected at 21:30 UTC: its +05:30 is not applied, which would give 16:00 UTC.
        const auto local = [](int h, int m) {
            return utcTime(2026, 3, 5, h, m).toLocalTime().toString(QStringLiteral("HH:mm"));
        };
        QCOMPARE(labels,
                 (QStringList{ local(21, 0) + u" - \u2068no suffix\u2069"_s,
                               local(21, 30) + u" - \u2068offset\u2069"_s,
                               local(22, 0) + u" - \u2068no seconds\u2069"_s }));
    }

    // The calendar's last month: the day after its last day has no stored form.
    void lastMonthOfTheCalendar()
    {
        addTask(kAnn, QStringLiteral("first"), 1, 0, localTime(9999, 12, 1, 9, 0));
        addTask(kAnn, QStringLiteral("last"), 1, 0, localTime(9999, 12, 31, 18, 0));
        TaskService service(m_db.get(), m_ann.get(), nullptr);
        // A day after 9999-12-31 would be written with a five-digit year, and as text "10000"
        // sorts before "9999". An upper bound made that way would exclude every task of the range.
        service.loadTasksForRange(QStringLiteral("9999-11-29"), QStringLiteral("9999-12-31"));
        QCOMPARE(calendar(service, QDate(9999, 11, 29), QDate(9999, 12, 31)),
                 (QMap<QString, QStringList>{
                     { QStringLiteral("9999-12-01"), { QStringLiteral("first") } },
                     { QStringLiteral("9999-12-31"), { QStringLiteral("last") } } }));
        // Reaching the end of the calendar is an ordinary request and must not leave an error
        // message behind.
        QVERIFY(service.lastError().isEmpty());
    }

    void rangeFailures_data()
    {
        // The rows differ in what has to happen to the days already loaded: only the closed
        // connection keeps them.
        QTest::addColumn<QString>("failure");
        QTest::newRow("nobody signed in") << "nobody";
        QTest::newRow("closed connection") << "closed";
        QTest::newRow("not a date") << "text";
    }

    void rangeFailures()
    {
        QFETCH(QString, failure);
        addTask(kAnn, QStringLiteral("a"), 1, 0, localTime(2026, 3, 5, 9, 0));
        TaskService service(
            m_db.get(), failure == QLatin1String("nobody") ? m_nobody.get() : m_ann.get(), nullptr);
        // A first load fills the cache while the connection works, so that the second one has
        // something to keep or to clear. With nobody signed in, even this load finds nothing.
        service.loadTasksForRange(QStringLiteral("2026-03-01"), QStringLiteral("2026-03-31"));
        QCOMPARE(service.taskCountForDate(QStringLiteral("2026-03-05")),
                 failure == QLatin1String("nobody") ? 0 : 1);
        if (failure == QLatin1String("closed")) {
            db().close();
            // Announces the warning the failed read will print, whatever its text. Qt Test also
            // fails the test if an announced message never arrives, so the warning is required and
            // not just tolerated.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(".+")));
        }
        Recorder recorder(&service, nullptr);
        if (failure == QLatin1String("text"))
            service.loadTasksForRange(QStringLiteral("March"), QStringLiteral("2026-03-31"));
        else
            service.loadTasksForRange(QStringLiteral("2026-03-01"), QStringLiteral("2026-03-31"));
        // tasksChanged is sent in all three cases, so a view refreshes even when the load selected
        // nothing or failed.
        QCOMPARE(recorder.names, QStringList{ u"tasks"_s });
        // a range that names no day selects nothing; a failed read keeps the days shown
        const bool kept = failure == QLatin1String("closed");
        QCOMPARE(service.taskCountForDate(QStringLiteral("2026-03-05")), kept ? 1 : 0);
        QCOMPARE(service.tasksForDate(QStringLiteral("2026-03-05")).size(), kept ? 1 : 0);
        // Only the failed read is an error to show. An unusable date and a missing user clear the
        // days quietly.
        QCOMPARE(service.lastError().isEmpty(), !kept);
    }

    // --- due task ---

    void nextDueTask_data()
    {
        // Due times are in seconds from now, while within is in minutes: a lead time of 10 reaches
        // 600 seconds ahead, so 300 is found and 660 is not.
        QTest::addColumn<QList<int>>("dueInSeconds"); // one pending task each
        QTest::addColumn<int>("doneInSeconds");       // one done task; 0: none
        QTest::addColumn<int>("within");
        QTest::addColumn<int>("expected"); // index into dueInSeconds; -1: none
        QTest::newRow("due in 5 minutes") << QList<int>{ 300 } << 0 << 10 << 0;
        // A task whose time has passed is no longer a next due one, so the window begins at the
        // present and not earlier.
        QTest::newRow("due 5 minutes ago") << QList<int>{ -300 } << 0 << 10 << -1;
        QTest::newRow("due in 11 minutes") << QList<int>{ 660 } << 0 << 10 << -1;
        QTest::newRow("done") << QList<int>{} << 120 << 10 << -1;
        // The done task at 60 seconds is the earliest but must be skipped. Of the pending ones 180
        // comes before 420, although it was added later, hence index 1.
        QTest::newRow("the earlier of two") << QList<int>{ 420, 180 } << 60 << 10 << 1;
        QTest::newRow("negative lead time") << QList<int>{ 300 } << 0 << -5 << -1;
    }

    void nextDueTask()
    {
        QFETCH(QList<int>, dueInSeconds);
        QFETCH(int, doneInSeconds);
        QFETCH(int, within);
        QFETCH(int, expected);
        // Taken once, so that seeding and expectation use the same instant. The service reads the
        // clock a little later, and the case nearest to the window's edge leaves 60 seconds for
        // that.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QList<int> ids;
        for (int seconds : dueInSeconds)
            ids << addTask(kAnn, QStringLiteral("in %1").arg(seconds), 1, 0, now.addSecs(seconds));
        if (doneInSeconds)
            addTask(kAnn, QStringLiteral("done"), 1, 1, now.addSecs(doneInSeconds));
        // Both tasks are present in every row of the table. Ben's is due in 30 seconds, sooner
        // than any of Ann's, and would be returned each time if the user were not taken into
        // account.
        addTask(kAnn, QStringLiteral("undated"), 1, 0);
        addTask(kBen, QStringLiteral("his"), 1, 0, now.addSecs(30));
        TaskService service(m_db.get(), m_ann.get(), nullptr);
        const QVariantMap due = service.nextDueTask(within);
        if (expected < 0) {
            QVERIFY(due.isEmpty());
            return;
        }
        const QDateTime at = now.addSecs(dueInSeconds.at(expected));
        QCOMPARE(due.value(QStringLiteral("id")).toInt(), ids.at(expected));
        QCOMPARE(due.value(QStringLiteral("name")).toString(),
                 QStringLiteral("in %1").arg(dueInSeconds.at(expected)));
        QCOMPARE(due.value(QStringLiteral("expire_at_epoch")).toLongLong(), at.toSecsSinceEpoch());
        // The text is local time cut to the minute, while the epoch above keeps the seconds, so
        // the two are checked against the same instant in different precision.
        QCOMPARE(due.value(QStringLiteral("expire_at_text")).toString(),
                 at.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    }
};

// The moc output has to be included after this because the Q_OBJECT class is defined in a source
// file and not in a header.
DAYLEDGER_TEST_MAIN(TestTaskServiceOps)
#include "tst_taskservice_ops.moc"
