/*
 * Runs CustomerService against real SQLite files and compares four things: return values, the rows
 * that reach the model, the signals sent and what is stored afterwards. The accounts are
 * registered once in a template database; before each test init() copies it to a new file, which
 * the service under test then uses. Tests seed that file with direct SQL, build a service with
 * service() and attach a Recorder just before the step they look at. Stored rows are read back by
 * SQL as well, so a mistake in the service's own reading cannot hide one in its writing.
 */
#include "AuthService.h"
#include "CustomerService.h"
#include "CustomerTableModel.h"
#include "DbManager.h"
#include "StatementLog.h"
#include "TestSupport.h"
#include "UserSettings.h"

#include <QSignalSpy>
#include <QSqlQuery>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Both accounts share this password, so a test can switch from one user to the other and init()
// can switch back.
const QString kPassword = QStringLiteral("secret-password");
// These ids rest on initTestCase registering anna first and bob second in a new database. Anna's
// is checked there after signing in; rows for Bob are inserted under 2 directly.
constexpr int kAnna = 1;
constexpr int kBob = 2;

// Serves as input for the service and as the expected map when contacts are read back. Map
// equality covers the keys too, so what is read back must have exactly type, value and label, with
// an empty label where none was given.
QVariantMap contact(const QString &type, const QString &value, const QString &label = QString())
{
    return { { QStringLiteral("type"), type },
             { QStringLiteral("value"), value },
             { QStringLiteral("label"), label } };
}

// Every signal of the service and the model's reset, in the order they came.
class Recorder : public QObject
{
public:
    // Attach it after the setup of a test, because it hears everything from this point on. The
    // lambdas have this object as their context, so the connections end with it and a service that
    // lives longer no longer calls into it.
    Recorder(CustomerService *s, CustomerTableModel *m)
    {
        // Returns a slot that appends one fixed name. The name is captured as a bare pointer,
        // which holds because the callers pass string literals.
        const auto record = [this](const char *name) {
            return [this, name] { names << QString::fromLatin1(name); };
        };
        connect(s, &CustomerService::pageSizeChanged, this, record("pageSize"));
        connect(s, &CustomerService::currentPageChanged, this, record("currentPage"));
        connect(s, &CustomerService::totalPagesChanged, this, record("totalPages"));
        connect(s, &CustomerService::filterNameChanged, this, record("filterName"));
        connect(s, &CustomerService::countsChanged, this, record("counts"));
        connect(s, &CustomerService::sortChanged, this, record("sort"));
        connect(s, &CustomerService::tasksChanged, this, record("tasks"));
        connect(m, &QAbstractItemModel::modelReset, this, record("reset"));
    }
    // Tests clear this between two steps to look at the second one alone.
    QStringList names;
};

// What a load sends when the page number stays the same. If the page moves, "currentPage" comes
// between "totalPages" and "reset", so those tests spell out their own list.
const QStringList kLoadSignals{ QStringLiteral("counts"), QStringLiteral("totalPages"),
                                QStringLiteral("reset") };

} // namespace

// QtTest calls initTestCase once, init before each test function and again before each of its data
// rows, and cleanupTestCase at the end. Accounts, sign-in and model are shared by the tests, while
// the database file, the settings and the service are new for each run, so a test must not count
// on rows left by another.
class TestCustomerService : public QObject
{
    Q_OBJECT

    QString m_template;
    // Stays open for the whole run: it is the source that init() copies from and the database that
    // m_auth works on.
    std::unique_ptr<DbManager> m_accounts;
    // The current test's own copy, replaced in init(). A service holds a plain pointer to it and
    // therefore must not outlive the test that made it.
    std::unique_ptr<DbManager> m_db;
    std::unique_ptr<AuthService> m_auth;
    // One model for all services; init() empties it so that no rows carry over.
    CustomerTableModel m_model;

    // The stored view state is taken over on construction, so a test that wants particular
    // settings has to write them before this call.
    std::unique_ptr<CustomerService> service()
    {
        return std::make_unique<CustomerService>(m_db.get(), m_auth.get(), &m_model);
    }

    // Goes straight to the test's database, past the service, so it causes none of the service's
    // signals. A statement that cannot run is only logged; the query returned then has no rows,
    // and the test notices through its own comparisons.
    QSqlQuery run(const QString &sql, const QVariantMap &binds = {})
    {
        QSqlQuery q(m_db->database());
        q.prepare(sql);
        for (auto it = binds.cbegin(); it != binds.cend(); ++it)
            q.bindValue(it.key(), it.value());
        if (!q.exec())
            qWarning() << "test statement failed:" << sql;
        return q;
    }

    // First column of the first row, or an invalid QVariant when there is no row; toInt() turns
    // the latter into 0.
    QVariant scalar(const QString &sql, const QVariantMap &binds = {})
    {
        QSqlQuery q = run(sql, binds);
        return q.next() ? q.value(0) : QVariant();
    }

    // With id 0 the id is bound as NULL and the database picks the next one, which is returned. A
    // test passes an id of its own when the digits matter, as filter() does. Notes are left empty,
    // and createAt goes in as given, even if it is not a time.
    int insertCustomer(int user, const QString &name, const QString &createAt, int id = 0)
    {
        QSqlQuery q =
            run(QStringLiteral("INSERT INTO customers (id, user_id, name, notes, create_at) "
                               "VALUES (:id, :u, :n, '', :c)"),
                { { QStringLiteral(":id"), id > 0 ? QVariant(id) : QVariant() },
                  { QStringLiteral(":u"), user },
                  { QStringLiteral(":n"), name },
                  { QStringLiteral(":c"), createAt } });
        return q.lastInsertId().toInt();
    }

    // The label stays empty. The order of calls matters: the phone or e-mail added last is the one
    // shown in the customer's row.
    void addContact(int customer, const QString &type, const QString &value)
    {
        run(QStringLiteral("INSERT INTO customer_contacts (customer_id, type, value, label) "
                           "VALUES (:c, :t, :v, '')"),
            { { QStringLiteral(":c"), customer },
              { QStringLiteral(":t"), type },
              { QStringLiteral(":v"), value } });
    }

    // "type=value/label" per stored contact, in stored order.
    QStringList storedContacts(int customer)
    {
        QSqlQuery q = run(QStringLiteral("SELECT type, value, label FROM customer_contacts "
                                         "WHERE customer_id = :c ORDER BY id"),
                          { { QStringLiteral(":c"), customer } });
        QStringList out;
        while (q.next())
            out << q.value(0).toString() + QLatin1Char('=') + q.value(1).toString()
                    + QLatin1Char('/') + q.value(2).toString();
        return out;
    }

    QString storedCustomer(int id)
    {
        QSqlQuery q =
            run(QStringLiteral("SELECT name, notes, create_at FROM customers WHERE id = :id"),
                { { QStringLiteral(":id"), id } });
        if (!q.next())
            return QStringLiteral("<none>");
        return q.value(0).toString() + QLatin1Char('|') + q.value(1).toString() + QLatin1Char('|')
            + q.value(2).toString();
    }

    // The customers of the loaded page in the order the model holds them, not all that match.
    QList<int> pageIds()
    {
        QList<int> result;
        for (int r = 0; r < m_model.rowCountQml(); ++r)
            result << m_model.customerIdAt(r);
        return result;
    }

    // Each call opens the settings anew. QSettings cannot be copied, so the object has to be built
    // directly in the return statement. Objects for the same organization and application within
    // one process see each other's changes at once, so a value the service has just set is found
    // here.
    QSettings store()
    {
        return QSettings(QStringLiteral("Brisvale"), QStringLiteral("OrvaneQtQml3"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Names sort in the user's locale order: one that does not depend on the machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Signing in is slow on purpose (PBKDF2), so it happens once, on the template through
        // a connection of its own; each test then gets a fresh manager on its own copy of the
        // file with both accounts.
        m_template = TestSupport::freshDbPath();
        m_accounts = std::make_unique<DbManager>(QStringLiteral("accounts"));
        QVERIFY(m_accounts->open(m_template));
        // The schema is created in the template only; the copies bring it along, which is why
        // init() just opens its file.
        m_accounts->createSchema();
        m_auth = std::make_unique<AuthService>(m_accounts.get());
        QVERIFY(m_auth->registerUser(QStringLiteral("anna"), kPassword, QStringLiteral("Anna")));
        QVERIFY(m_auth->registerUser(QStringLiteral("bob"), kPassword, QStringLiteral("Bob")));
        QVERIFY(m_auth->login(QStringLiteral("anna"), kPassword));
        // Ties kAnna to the id that was really handed out.
        QCOMPARE(m_auth->userId(), kAnna);
    }

    // Leaves each run with empty settings, a new copy of the template, Anna signed in and an empty
    // model.
    void init()
    {
        TestSupport::clearSettings();
        const QString path = TestSupport::freshDbPath();
        QVERIFY(TestSupport::copyDatabase(m_accounts->database(), path));
        // The old manager has to go first. With the assignment alone, the new one would be built
        // while the old one is still alive, and both are constructed without a name of their own.
        m_db.reset();
        m_db = std::make_unique<DbManager>();
        QVERIFY(m_db->open(path));
        // Signing in is slow, so it is repeated only after a test that signed out or switched to
        // Bob, such as notReady or otherUserSeesNothing.
        if (!m_auth->loggedIn() || m_auth->userId() != kAnna) {
            m_auth->logout();
            QVERIFY(m_auth->login(QStringLiteral("anna"), kPassword));
        }
        QList<CustomerRow> none;
        m_model.setRows(std::move(none));
    }

    void cleanupTestCase()
    {
        // m_auth was given a plain pointer to m_accounts, so it is released before that manager.
        m_auth.reset();
        m_db.reset();
        m_accounts.reset();
    }

    // The first row gives the defaults: page size 10, column 4 (creation time), order 1
    // (descending), no filter. The other rows change one stored value at a time, except "all
    // valid", whose column 0 and order 0 show that a stored zero is not mistaken for a missing
    // value.
    void storedViewState_data()
    {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<int>("sortColumn");
        QTest::addColumn<int>("sortOrder");
        QTest::addColumn<QString>("filter");
        QTest::newRow("nothing stored") << QVariantMap() << 10 << 4 << 1 << QString();
        QTest::newRow("all valid") << QVariantMap{ { u"customerPageSize"_s, 25 },
                                                   { u"customerSortColumn"_s, 0 },
                                                   { u"customerSortOrder"_s, 0 },
                                                   { u"customerFilterName"_s, u"acme"_s } }
                                   << 25 << 0 << 0 << "acme";
        // A stored page size below 1 is raised to 1 and does not fall back to the default of 10.
        QTest::newRow("page size 0")
            << QVariantMap{ { u"customerPageSize"_s, 0 } } << 1 << 4 << 1 << "";
        QTest::newRow("page size -4")
            << QVariantMap{ { u"customerPageSize"_s, -4 } } << 1 << 4 << 1 << "";
        // Text that is no number ends up as page size 1, the same as a stored 0.
        QTest::newRow("page size text")
            << QVariantMap{ { u"customerPageSize"_s, u"many"_s } } << 1 << 4 << 1 << "";
        QTest::newRow("column 9") << QVariantMap{ { u"customerSortColumn"_s, 9 } } << 10 << 4 << 1
                                  << "";
        QTest::newRow("column -1")
            << QVariantMap{ { u"customerSortColumn"_s, -1 } } << 10 << 4 << 1 << "";
        // For the column, text leads to the default 4. Reading it simply as 0 would sort by id,
        // since 0 is a valid column.
        QTest::newRow("column text")
            << QVariantMap{ { u"customerSortColumn"_s, u"x"_s } } << 10 << 4 << 1 << "";
        QTest::newRow("column 2") << QVariantMap{ { u"customerSortColumn"_s, 2 } } << 10 << 2 << 1
                                  << "";
        QTest::newRow("order 5") << QVariantMap{ { u"customerSortOrder"_s, 5 } } << 10 << 4 << 1
                                 << "";
        // Spaces in a stored filter stay, whereas setFilterName trims what it is given.
        QTest::newRow("filter kept untrimmed")
            << QVariantMap{ { u"customerFilterName"_s, u" acme "_s } } << 10 << 4 << 1 << " acme ";
    }

    void storedViewState()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(int, pageSize);
        QFETCH(int, sortColumn);
        QFETCH(int, sortOrder);
        QFETCH(QString, filter);
        {
            // The inner block closes this QSettings object, and with it writes out its values,
            // before the service is built. The keys are the plain names here, without
            // UserSettings::keyFor.
            QSettings s = store();
            for (auto it = stored.cbegin(); it != stored.cend(); ++it)
                s.setValue(it.key(), it.value());
        }
        // This customer would be counted by any load without a filter, so the total of 0 below
        // shows that construction alone reads no customers. The page count is 1 even then.
        insertCustomer(kAnna, QStringLiteral("acme"), QStringLiteral("2024-01-01 00:00:00"));
        // Attached before the service exists, so that a reset during construction would be counted
        // too.
        QSignalSpy reset(&m_model, &QAbstractItemModel::modelReset);
        auto s = service();
        QCOMPARE(s->pageSize(), pageSize);
        QCOMPARE(s->sortColumn(), sortColumn);
        QCOMPARE(s->sortOrder(), sortOrder);
        QCOMPARE(s->filterName(), filter);
        QCOMPARE(s->currentPage(), 1);
        QCOMPARE(s->totalPages(), 1);
        QCOMPARE(s->totalCount(), 0);
        QCOMPARE(reset.count(), 0); // nothing is loaded before the page asks
    }

    void notReady_data()
    {
        QTest::addColumn<bool>("closed");
        QTest::newRow("nobody signed in") << false;
        QTest::newRow("connection closed") << true;
    }

    // Each of the two conditions alone has to stop every operation: loads and writes do nothing,
    // send no signal and leave the stored rows as they were.
    void notReady()
    {
        QFETCH(bool, closed);
        const int id = insertCustomer(kAnna, QStringLiteral("Acme"),
                                      QStringLiteral("2024-01-01 00:00:00"));
        addContact(id, QStringLiteral("phone"), QStringLiteral("1"));
        const QString before = storedCustomer(id);
        // Never opened. It is declared before the service that may point to it and is therefore
        // destroyed after it.
        DbManager closedDb;
        auto s = closed ? std::make_unique<CustomerService>(&closedDb, m_auth.get(), &m_model)
                        : service();
        // Signing out comes after the service is built, so the service has to look at the sign-in
        // state at each call. In the closed case Anna stays signed in and the connection is the
        // only obstacle.
        if (!closed)
            m_auth->logout();
        Recorder rec(s.get(), &m_model);

        s->loadPage(1);
        QVERIFY(s->customerById(id).isEmpty());
        QVERIFY(!s->createCustomer(QStringLiteral("New"), QString(), {}));
        QVERIFY(!s->updateCustomer(id, QStringLiteral("Changed"), QString(), {}));
        QVERIFY(!s->deleteCustomer(id));
        QCOMPARE(rec.names, QStringList());
        QCOMPARE(s->totalCount(), 0);
        // run() and scalar() use m_db, which is open in both cases, so the stored rows can be
        // checked even when the service has no connection.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM customers")).toInt(), 1);
        QCOMPARE(storedCustomer(id), before);
        QCOMPARE(storedContacts(id), QStringList{ u"phone=1/"_s });
    }

    // startPage is loaded first, then request; page, pages and rows are what must follow. With 23
    // customers and size 10 there are 3 pages, the last with 23 - 20 = 3 rows. A request above
    // that ends on page 3, one below 1 on page 1. No customers still make one page, with no rows.
    void pagingAndClamping_data()
    {
        QTest::addColumn<int>("customers");
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<int>("startPage");
        QTest::addColumn<int>("request");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("rows");
        QTest::newRow("empty, page 5") << 0 << 10 << 1 << 5 << 1 << 1 << 0;
        QTest::newRow("23, page 2") << 23 << 10 << 1 << 2 << 2 << 3 << 10;
        QTest::newRow("23, page 7 is the last") << 23 << 10 << 1 << 7 << 3 << 3 << 3;
        QTest::newRow("23, page 0") << 23 << 10 << 3 << 0 << 1 << 3 << 10;
        QTest::newRow("23, page -2") << 23 << 10 << 3 << -2 << 1 << 3 << 10;
        QTest::newRow("23, same page") << 23 << 10 << 3 << 3 << 3 << 3 << 3;
        // Ten customers fill exactly one page, so asking for page 2 stays on 1; the eleventh
        // customer opens a second page with one row.
        QTest::newRow("10 fill one page") << 10 << 10 << 1 << 2 << 1 << 1 << 10;
        QTest::newRow("11 need two") << 11 << 10 << 1 << 2 << 2 << 2 << 1;
        // Rounding up in int arithmetic, as in (3 + INT_MAX - 1) / INT_MAX, would overflow. The
        // result has to be one page with all three rows.
        QTest::newRow("huge page size") << 3 << INT_MAX << 1 << 1 << 1 << 1 << 3;
    }

    void pagingAndClamping()
    {
        QFETCH(int, customers);
        QFETCH(int, pageSize);
        QFETCH(int, startPage);
        QFETCH(int, request);
        QFETCH(int, page);
        QFETCH(int, pages);
        QFETCH(int, rows);
        // Customer i is created at second i, so no two share a time and newest first means highest
        // number first: page 3 of 23 starts with c3. Two digits allow for at most 59 customers.
        for (int i = 1; i <= customers; ++i)
            insertCustomer(kAnna, QStringLiteral("c%1").arg(i),
                           QStringLiteral("2024-01-01 00:00:%1").arg(i, 2, 10, QLatin1Char('0')));
        // Must not turn up in any total, including the row where Anna has no customers at all.
        insertCustomer(kBob, QStringLiteral("not anna's"), QStringLiteral("2024-01-01 00:00:00"));
        auto s = service();
        s->setPageSize(pageSize);
        s->loadPage(startPage);
        // Read back and not taken from startPage, because the service may have moved the request
        // into range.
        const int before = s->currentPage();

        Recorder rec(s.get(), &m_model);
        s->loadPage(request);
        QCOMPARE(s->totalCount(), customers);
        QCOMPARE(s->totalPages(), pages);
        QCOMPARE(s->currentPage(), page);
        QCOMPARE(m_model.rowCountQml(), rows);
        // Counters and pages are announced on every load, the page only when it moves.
        QStringList expected{ QStringLiteral("counts"), QStringLiteral("totalPages") };
        if (page != before)
            expected << QStringLiteral("currentPage");
        // The reset comes last, so whoever reacts to the new rows finds the counters and page
        // number already updated.
        expected << QStringLiteral("reset");
        QCOMPARE(rec.names, expected);
        // Default order is newest first, so the page starts (page - 1) * size below the newest.
        if (rows > 0 && pageSize < customers)
            QCOMPARE(m_model.nameAt(0),
                     QStringLiteral("c%1").arg(customers - (page - 1) * pageSize));
    }

    // The count and search plan are read once per filter and state of the file: paging and
    // sorting read only rows, and a write counts again.
    void pagingReadsOnlyRows_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("matching");
        QTest::newRow("no filter") << QString() << 12;
        QTest::newRow("short search") << u"1"_s << 4; // 1, 10, 11, 12
        QTest::newRow("word search") << u"firm"_s << 12;
    }

    // Counts the statements the service runs by matching pieces of their SQL: "COUNT(" marks a
    // count, "AS email" a read of page rows. Rewording those queries in the service means
    // adjusting the texts here.
    void pagingReadsOnlyRows()
    {
        QFETCH(QString, filter);
        QFETCH(int, matching);
        // In a new database customer i also gets id i. The filter looks at ids too, but for "1"
        // both the names and the ids give 1, 10, 11 and 12, so the expected number is 4 either
        // way.
        for (int i = 1; i <= 12; ++i)
            insertCustomer(kAnna, QStringLiteral("firm %1").arg(i),
                           QStringLiteral("2024-01-01 00:00:%1").arg(i, 2, 10, QLatin1Char('0')));
        auto s = service();
        // One row per page makes the page count equal to the number of matches, so
        // loadPage(matching) below really is the last page.
        s->setPageSize(1);
        s->setFilterName(filter);
        s->loadPage(1);
        QCOMPARE(s->totalCount(), matching);

        // The log starts after the first load, whose count is therefore left out.
        StatementLog log(m_db->database());
        QVERIFY(log.tracing());
        s->loadPage(2);
        s->sort(1, 0);
        s->loadPage(matching);
        QCOMPARE(s->currentPage(), matching);
        // Two page loads and one sort make three reads of rows and no count.
        QCOMPARE(log.count(u"COUNT("_s), 0);
        QCOMPARE(log.count(u"AS email"_s), 3);

        // This row is written past the service, which hears nothing of it and has to find out from
        // the database that its count is out of date. "firm 100" matches each of the three
        // filters, so the total grows by one.
        insertCustomer(kAnna, QStringLiteral("firm 100"), QStringLiteral("2024-01-02 00:00:00"));
        s->loadPage(1);
        QVERIFY(log.count(u"COUNT("_s) > 0);
        QCOMPARE(s->totalCount(), matching + 1);
    }

    // The customers and contacts that these rows refer to are inserted in filter(). The expected
    // ids are in ascending order because the test sorts what it got.
    void filter_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("name") << "acme" << QList<int>{ 5 };
        QTest::newRow("ASCII case folded") << "ACME" << QList<int>{ 5 };
        // Upper and lower case count as equal beyond ASCII, and "E" finds "É", so all three
        // spellings lead to customer 7.
        QTest::newRow("non-ASCII case folded") << "école" << QList<int>{ 7 };
        QTest::newRow("accent folded") << "ECOLE" << QList<int>{ 7 };
        QTest::newRow("non-ASCII exact") << "École" << QList<int>{ 7 };
        // An id matches when the digits occur anywhere in it: 12 itself, 112 at its end and 120 at
        // its start.
        QTest::newRow("id as text") << "12" << QList<int>{ 12, 112, 120 };
        QTest::newRow("contact value") << "555" << QList<int>{ 7 };
        QTest::newRow("older contact value") << "old@" << QList<int>{ 120 };
        QTest::newRow("label is not searched") << "desk" << QList<int>{};
        // As a wildcard pattern "a%e" would find "Acme Corp" and "_" any text of at least one
        // character. Both must be looked up as typed and find nothing.
        QTest::newRow("percent is literal") << "a%e" << QList<int>{};
        QTest::newRow("underscore is literal") << "_" << QList<int>{};
        QTest::newRow("no match") << "zzz" << QList<int>{};
    }

    void filter()
    {
        QFETCH(QString, filter);
        QFETCH(QList<int>, expected);
        const QString t = QStringLiteral("2024-01-01 00:00:00");
        // Explicit ids, since the search for "12" depends on their digits.
        insertCustomer(kAnna, QStringLiteral("Acme Corp"), t, 5);
        insertCustomer(kAnna, QStringLiteral("École"), t, 7);
        insertCustomer(kAnna, QStringLiteral("Bolt"), t, 12);
        insertCustomer(kAnna, QStringLiteral("Crane"), t, 112);
        insertCustomer(kAnna, QStringLiteral("Dune"), t, 120);
        addContact(7, QStringLiteral("phone"), QStringLiteral("555-0100"));
        addContact(120, QStringLiteral("email"), QStringLiteral("old@dune.io"));
        addContact(120, QStringLiteral("email"), QStringLiteral("new@dune.io"));
        // Gives each contact so far the label "desk", without which the row that expects no match
        // for that word would prove nothing.
        run(QStringLiteral("UPDATE customer_contacts SET label = 'desk'"));
        // Another user's customers match every alternative and must never show.
        insertCustomer(kBob, QStringLiteral("Acme École 555 old@"), t, 1200);
        addContact(1200, QStringLiteral("phone"), QStringLiteral("555 acme"));

        auto s = service();
        // Big enough for all matches, so pageIds() returns the full result. The size is set before
        // the filter because only setFilterName loads.
        s->setPageSize(50);
        s->setFilterName(filter);
        QList<int> got = pageIds();
        // The customers share one creation time, so their order is no part of this test.
        std::sort(got.begin(), got.end());
        QCOMPARE(got, expected);
        QCOMPARE(s->totalCount(), int(expected.size()));
    }

    // Sixteen customers make two pages of ten and six. The filter is set from page 2, so its
    // signals include the move back to page 1.
    void filterSetter()
    {
        for (int i = 0; i < 15; ++i)
            insertCustomer(kAnna, QStringLiteral("acme %1").arg(i),
                           QStringLiteral("2024-01-01 00:00:00"));
        insertCustomer(kAnna, QStringLiteral("other"), QStringLiteral("2024-01-01 00:00:00"));
        auto s = service();
        s->loadPage(2);
        QCOMPARE(s->currentPage(), 2);

        Recorder rec(s.get(), &m_model);
        // The value is trimmed before it is kept, stored and announced. "filterName" goes out
        // first, then the load runs within the same call.
        s->setFilterName(QStringLiteral("  acme "));
        QCOMPARE(s->filterName(), QStringLiteral("acme"));
        QCOMPARE(store()
                     .value(UserSettings::keyFor(kAnna, QStringLiteral("customerFilterName")))
                     .toString(),
                 QStringLiteral("acme"));
        QCOMPARE(rec.names,
                 QStringList({ u"filterName"_s, u"counts"_s, u"totalPages"_s, u"currentPage"_s,
                               u"reset"_s }));
        QCOMPARE(s->currentPage(), 1);
        QCOMPARE(s->totalCount(), 15);

        rec.names.clear();
        // Equal to the trimmed value in effect, so there is no signal and no load.
        s->setFilterName(QStringLiteral("acme"));
        QCOMPARE(rec.names, QStringList());

        // Case makes no difference to the matches but does to the filter text: a new spelling is
        // announced although the total stays 15.
        s->setFilterName(QStringLiteral("ACME"));
        QCOMPARE(rec.names.first(), QStringLiteral("filterName"));
        QCOMPARE(s->totalCount(), 15);

        // An empty filter lifts the restriction and brings back "other", the sixteenth customer.
        s->setFilterName(QString());
        QCOMPARE(s->totalCount(), 16);
    }

    // Values below 1 become 1. The size already in effect, 10, is a call without consequences,
    // which the test sees in both the signals and the settings.
    void pageSizeSetter_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("changes");
        QTest::newRow("25") << 25 << 25 << true;
        QTest::newRow("0") << 0 << 1 << true;
        QTest::newRow("-5") << -5 << 1 << true;
        QTest::newRow("current") << 10 << 10 << false;
    }

    void pageSizeSetter()
    {
        QFETCH(int, value);
        QFETCH(int, stored);
        QFETCH(bool, changes);
        auto s = service();
        Recorder rec(s.get(), &m_model);
        s->setPageSize(value);
        QCOMPARE(s->pageSize(), stored);
        // The setter never reloads: the page calls loadPage(1) itself.
        QCOMPARE(rec.names, changes ? QStringList{ u"pageSize"_s } : QStringList());
        // For an unchanged size the key must not exist, so an invalid QVariant is expected in
        // place of 10.
        QCOMPARE(store().value(UserSettings::keyFor(kAnna, QStringLiteral("customerPageSize"))),
                 changes ? QVariant(stored) : QVariant());
    }

    // QtTest passes order as an int because values outside Qt::SortOrder are tried too;
    // storedOrder is what the service makes of it, 0 or 1.
    void sortOrders_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("order");
        QTest::addColumn<QList<int>>("expected");
        QTest::addColumn<int>("storedOrder");
        // Ids 1..4: names "beta", "Alpha", "alpha", "Beta"; created 3rd, 1st, 4th, 2nd; phones
        // "4", "3", "2" and an empty one; e-mails only on 1 ("b@x") and 3 ("A@x").
        QTest::newRow("id asc") << 0 << 0 << QList<int>{ 1, 2, 3, 4 } << 0;
        QTest::newRow("id desc") << 0 << 1 << QList<int>{ 4, 3, 2, 1 } << 1;
        QTest::newRow("name asc, cases together") << 1 << 0 << QList<int>{ 3, 2, 1, 4 } << 0;
        // The exact reverse of the ascending row: 3, 2, 1, 4 turns into 4, 1, 2, 3. Names that
        // differ only in case stay next to each other and change places as well.
        QTest::newRow("name desc") << 1 << 1 << QList<int>{ 4, 1, 2, 3 } << 1;
        QTest::newRow("phone asc, empty last") << 2 << 0 << QList<int>{ 3, 2, 1, 4 } << 0;
        // Turning the order round affects the filled phones only, 4, 3, 2 for customers 1, 2, 3;
        // the empty one of customer 4 stays at the end both ways.
        QTest::newRow("phone desc, empty last") << 2 << 1 << QList<int>{ 1, 2, 3, 4 } << 1;
        QTest::newRow("email asc, no e-mail last") << 3 << 0 << QList<int>{ 3, 1, 2, 4 } << 0;
        // Customers 2 and 4 have no e-mail and stay behind the others, but among themselves they
        // do turn: 2, 4 ascending and 4, 2 descending.
        QTest::newRow("email desc, no e-mail last") << 3 << 1 << QList<int>{ 1, 3, 4, 2 } << 1;
        QTest::newRow("created desc") << 4 << 1 << QList<int>{ 3, 1, 4, 2 } << 1;
        // The service takes 2 as ascending and stores it as 0, so the odd value does not reach the
        // settings.
        QTest::newRow("order 2 is ascending") << 1 << 2 << QList<int>{ 3, 2, 1, 4 } << 0;
    }

    void sortOrders()
    {
        QFETCH(int, column);
        QFETCH(int, order);
        QFETCH(QList<int>, expected);
        QFETCH(int, storedOrder);
        // The order of these four inserts gives the ids 1 to 4 that the contacts below and the
        // expected lists refer to.
        insertCustomer(kAnna, QStringLiteral("beta"), QStringLiteral("2024-01-03 00:00:00"));
        insertCustomer(kAnna, QStringLiteral("Alpha"), QStringLiteral("2024-01-01 00:00:00"));
        insertCustomer(kAnna, QStringLiteral("alpha"), QStringLiteral("2024-01-04 00:00:00"));
        insertCustomer(kAnna, QStringLiteral("Beta"), QStringLiteral("2024-01-02 00:00:00"));
        // Phone values that sort differently from creation time; 4's shown phone, the latest,
        // is empty.
        addContact(1, QStringLiteral("phone"), QStringLiteral("4"));
        addContact(2, QStringLiteral("phone"), QStringLiteral("3"));
        addContact(3, QStringLiteral("phone"), QStringLiteral("2"));
        addContact(4, QStringLiteral("phone"), QStringLiteral("1"));
        // An empty string that is not null, since Qt's SQL drivers bind a null QString as NULL. It
        // is added after "1" and so becomes the phone shown; with "1" customer 4 would come first
        // in ascending order.
        addContact(4, QStringLiteral("phone"), QString(QLatin1String("")));
        addContact(1, QStringLiteral("email"), QStringLiteral("b@x"));
        addContact(3, QStringLiteral("email"), QStringLiteral("A@x"));
        auto s = service();
        // sort() loads the page itself, so no loadPage is needed before the ids are read.
        s->sort(column, order);
        QCOMPARE(pageIds(), expected);
        QCOMPARE(s->sortColumn(), column);
        QCOMPARE(s->sortOrder(), storedOrder);
        QCOMPARE(store()
                     .value(UserSettings::keyFor(kAnna, QStringLiteral("customerSortColumn")))
                     .toInt(),
                 column);
        QCOMPARE(
            store().value(UserSettings::keyFor(kAnna, QStringLiteral("customerSortOrder"))).toInt(),
            storedOrder);
    }

    // Three kinds of call: a column that does not exist, the sort already in effect and a new one.
    void sortSignals()
    {
        insertCustomer(kAnna, QStringLiteral("a"), QStringLiteral("2024-01-01 00:00:00"));
        auto s = service();
        Recorder rec(s.get(), &m_model);

        // Columns run from 0 to 4. Anything else is ignored as a whole: no load, no signal and
        // nothing written to the settings.
        s->sort(7, 1);
        s->sort(-1, 0);
        QCOMPARE(rec.names, QStringList());
        QVERIFY(
            !store().contains(UserSettings::keyFor(kAnna, QStringLiteral("customerSortColumn"))));

        // The current sort again: reloaded and written, but not announced.
        s->sort(4, 1);
        QCOMPARE(rec.names, kLoadSignals);
        QCOMPARE(store()
                     .value(UserSettings::keyFor(kAnna, QStringLiteral("customerSortColumn")))
                     .toInt(),
                 4);
        QCOMPARE(
            store().value(UserSettings::keyFor(kAnna, QStringLiteral("customerSortOrder"))).toInt(),
            1);

        rec.names.clear();
        // Without a second argument the order is ascending, 0. The change is announced before the
        // load that follows from it.
        s->sort(1);
        QCOMPARE(s->sortOrder(), 0);
        QCOMPARE(rec.names, QStringList{ u"sort"_s } + kLoadSignals);
    }

    // Unlike a new filter, a new sort stays on the page. The numbers are padded to two digits so
    // that the order of names is the order of numbers: c00 to c09 fill page 1, and page 2 starts
    // with c10.
    void sortReloadsTheCurrentPage()
    {
        for (int i = 0; i < 25; ++i)
            insertCustomer(kAnna, QStringLiteral("c%1").arg(i, 2, 10, QLatin1Char('0')),
                           QStringLiteral("2024-01-01 00:00:00"));
        auto s = service();
        s->loadPage(2);
        s->sort(1, 0);
        QCOMPARE(s->currentPage(), 2);
        QCOMPARE(m_model.nameAt(0), QStringLiteral("c10"));
    }

    void rowsCarryContactsAndLatestPhoneAndEmail()
    {
        // Two phones and one e-mail with a website in between: the row has to show 222, the later
        // phone, while the contact list keeps all four in stored order.
        const int id = insertCustomer(kAnna, QStringLiteral("Acme"),
                                      QStringLiteral("2024-01-01 20:30:00"));
        addContact(id, QStringLiteral("phone"), QStringLiteral("111"));
        addContact(id, QStringLiteral("email"), QStringLiteral("a@acme.io"));
        addContact(id, QStringLiteral("website"), QStringLiteral("acme.io"));
        addContact(id, QStringLiteral("phone"), QStringLiteral("222"));
        // A customer without contacts and with an unreadable time must still get a row, with empty
        // texts and an invalid date.
        insertCustomer(kAnna, QStringLiteral("Bare"), QStringLiteral("not a time"));
        auto s = service();
        // Ascending by id puts Acme in row 0 and Bare in row 1, and the order stays in effect for
        // the reload after the update below.
        s->sort(0, 0);

        QCOMPARE(m_model.phoneAt(0), QStringLiteral("222"));
        QCOMPARE(m_model.emailAt(0), QStringLiteral("a@acme.io"));
        const QList<QVariantMap> contacts = m_model.contactsAt(0);
        QCOMPARE(contacts.size(), 4);
        QCOMPARE(contacts.at(2), contact(QStringLiteral("website"), QStringLiteral("acme.io")));
        // Stored in UTC, shown in local time.
        const QDateTime created = m_model.createAt(0);
        QCOMPARE(created.timeSpec(), Qt::LocalTime);
        // Compared in UTC, so the check holds in whatever time zone the machine runs.
        QCOMPARE(created.toUTC(), QDateTime(QDate(2024, 1, 1), QTime(20, 30), Qt::UTC));

        QCOMPARE(m_model.phoneAt(1), QString());
        QCOMPARE(m_model.emailAt(1), QString());
        QVERIFY(m_model.contactsAt(1).isEmpty());
        QVERIFY(!m_model.createAt(1).isValid());

        // Contacts in a new order: the phone given last is the one shown.
        QVERIFY(s->updateCustomer(id, QStringLiteral("Acme"), QString(),
                                  { contact(QStringLiteral("phone"), QStringLiteral("222")),
                                    contact(QStringLiteral("phone"), QStringLiteral("111")) }));
        QCOMPARE(m_model.phoneAt(0), QStringLiteral("111"));
        // The new list has no e-mail, so the old one is gone from the row.
        QCOMPARE(m_model.emailAt(0), QString());
    }

    // A page reads the contacts of all its rows in one statement, and each row still gets
    // only its own, in stored order, though the contacts of its neighbours and of another
    // user's customer were stored between them.
    void pageContactsInOneStatement_data()
    {
        // Page sizes and searches are varied because the contacts must be matched to their rows
        // whichever way the page was chosen. With ids counted from 1, the search for "1" finds
        // customers 1, 4 and 6: the first by its id, the others through contact values like
        // "c4-1".
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<QString>("filter");
        QTest::newRow("one per page") << 1 << QString();
        QTest::newRow("pages of two") << 2 << QString();
        QTest::newRow("all on one page") << 10 << QString();
        QTest::newRow("short search") << 2 << u"1"_s;
        QTest::newRow("word search") << 2 << u"firm"_s;
    }

    void pageContactsInOneStatement()
    {
        QFETCH(int, pageSize);
        QFETCH(QString, filter);
        // Contacts per customer. The 0 matters: a customer without any must get an empty list and
        // not those of a neighbour.
        const QList<int> contactCounts{ 2, 0, 3, 1, 2 };
        QList<int> ids;
        for (int i = 0; i < contactCounts.size(); ++i) {
            ids << insertCustomer(kAnna, QStringLiteral("firm %1").arg(i + 1),
                                  QStringLiteral("2024-01-01 00:00:0%1").arg(i));
            // Bob's customer is inserted right after Anna's second one, so his id lies in the
            // middle of hers. It stands at index 2 of ids and is taken out again after the loop,
            // which leaves only Anna's.
            if (i == 1)
                ids << insertCustomer(kBob, QStringLiteral("firm of bob"),
                                      QStringLiteral("2024-01-01 00:00:00"));
        }
        const int bobs = ids.takeAt(2);
        QHash<int, QList<QVariantMap>> expected;
        const QStringList types{ u"phone"_s, u"email"_s, u"website"_s };
        // Round by round each customer gets one contact until its number is reached, and Bob's
        // gets one at the end of each round. So no customer has two contacts stored side by side,
        // and code that relied on such runs would mix them up.
        for (int round = 0; round < 3; ++round) {
            for (int i = 0; i < ids.size(); ++i) {
                if (round >= contactCounts.at(i))
                    continue;
                // Shifts the type by customer and round; the third customer (i = 2) gets website,
                // phone, e-mail.
                const QString type = types.at((i + round) % types.size());
                const QString value = QStringLiteral("c%1-%2").arg(ids.at(i)).arg(round);
                addContact(ids.at(i), type, value);
                expected[ids.at(i)] << contact(type, value);
            }
            addContact(bobs, types.at(round), QStringLiteral("bob-%1").arg(round));
        }

        auto s = service();
        s->setPageSize(pageSize);
        s->setFilterName(filter);
        // Needed for the rows without a filter: setting the empty filter again changes nothing and
        // so loads nothing.
        s->loadPage(1);
        QVERIFY(s->totalCount() > 0);
        StatementLog log(m_db->database());
        QVERIFY(log.tracing());
        int seen = 0;
        for (int page = 1; page <= s->totalPages(); ++page) {
            // Cleared for each page, so the count below belongs to a single load.
            log.clear();
            s->loadPage(page);
            QVERIFY(m_model.rowCountQml() > 0);
            QCOMPARE(log.count(u"label"_s), 1); // only the contact list reads labels
            for (int row = 0; row < m_model.rowCountQml(); ++row) {
                const int id = m_model.customerIdAt(row);
                QVERIFY(ids.contains(id));
                // For the customer without contacts, value() gives an empty list, which is just
                // what is expected.
                QCOMPARE(m_model.contactsAt(row), expected.value(id));
            }
            seen += m_model.rowCountQml();
        }
        // All pages together show as many rows as the total says, so none is left out at a page
        // border.
        QCOMPARE(seen, s->totalCount());
    }

    // The ids are known only once the test has inserted its rows, so the cases carry a word that
    // the test looks up in a map.
    void customerById_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<bool>("found");
        QTest::newRow("own") << "own" << true;
        QTest::newRow("another user's") << "bob" << false;
        QTest::newRow("missing") << "missing" << false;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("-1") << "-1" << false;
    }

    void customerById()
    {
        QFETCH(QString, which);
        QFETCH(bool, found);
        const int own = insertCustomer(kAnna, QStringLiteral("Acme"),
                                       QStringLiteral("2024-01-01 00:00:00"));
        // insertCustomer leaves the notes empty, so they are set here to have something to read
        // back.
        run(QStringLiteral("UPDATE customers SET notes = 'n' WHERE id = :id"),
            { { u":id"_s, own } });
        addContact(own, QStringLiteral("email"), QStringLiteral("x@y"));
        addContact(own, QStringLiteral("phone"), QStringLiteral("1"));
        const int bobs = insertCustomer(kBob, QStringLiteral("Bob's"),
                                        QStringLiteral("2024-01-01 00:00:00"));
        const QMap<QString, int> ids{ { u"own"_s, own },
                                      { u"bob"_s, bobs },
                                      { u"missing"_s, 99 },
                                      { u"0"_s, 0 },
                                      { u"-1"_s, -1 } };
        auto s = service();
        const QVariantMap m = s->customerById(ids.value(which));
        // An empty map is the one answer for all that is not found, so another user's customer
        // looks the same as one that does not exist.
        QCOMPARE(m.isEmpty(), !found);
        if (!found)
            return;
        QCOMPARE(m.value(QStringLiteral("id")), QVariant(own));
        QCOMPARE(m.value(QStringLiteral("name")).toString(), QStringLiteral("Acme"));
        QCOMPARE(m.value(QStringLiteral("notes")).toString(), QStringLiteral("n"));
        const auto contacts = m.value(QStringLiteral("contacts")).value<QList<QVariantMap>>();
        // The e-mail was stored first and has to come first: the list follows the stored order,
        // not the type.
        QCOMPARE(contacts,
                 (QList<QVariantMap>{ contact(QStringLiteral("email"), QStringLiteral("x@y")),
                                      contact(QStringLiteral("phone"), QStringLiteral("1")) }));
    }

    // Name and notes are trimmed at both ends, tabs included. A name with nothing left after
    // trimming is refused, whereas empty notes are fine. stored is the beginning of what
    // storedCustomer() returns, without the time.
    void createCustomer_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("notes");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("stored");
        QTest::newRow("plain") << "Acme"
                               << "" << true << "Acme|";
        QTest::newRow("trimmed") << "  Acme \t"
                                 << " some notes  " << true << "Acme|some notes";
        QTest::newRow("blank name") << "   "
                                    << "notes" << false << "";
        QTest::newRow("empty name") << ""
                                    << "" << false << "";
    }

    void createCustomer()
    {
        QFETCH(QString, name);
        QFETCH(QString, notes);
        QFETCH(bool, ok);
        QFETCH(QString, stored);
        auto s = service();
        Recorder rec(s.get(), &m_model);
        // Values go in as given: no trimming, empty ones kept, any type accepted.
        const QList<QVariantMap> contacts{ contact(QStringLiteral("phone"), QStringLiteral(" 1 "),
                                                   QStringLiteral("desk")),
                                           contact(QStringLiteral("pager"), QString()),
                                           contact(QStringLiteral("phone"), QStringLiteral("2")) };
        QCOMPARE(s->createCustomer(name, notes, contacts), ok);
        // The copied database starts without customers, so the total is 1 after success and 0
        // after a refusal.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM customers")).toInt(), ok ? 1 : 0);
        if (!ok) {
            QCOMPARE(rec.names, QStringList());
            QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM customer_contacts")).toInt(), 0);
            return;
        }
        const int id = scalar(QStringLiteral("SELECT id FROM customers")).toInt();
        QCOMPARE(scalar(QStringLiteral("SELECT user_id FROM customers")).toInt(), kAnna);
        // The time of creation cannot be foreseen, so it only has to be there, and the comparison
        // after this one stops at the separator before it.
        QVERIFY(!scalar(QStringLiteral("SELECT create_at FROM customers")).toString().isEmpty());
        QVERIFY(storedCustomer(id).startsWith(stored + QLatin1Char('|')));
        QCOMPARE(storedContacts(id),
                 QStringList({ u"phone= 1 /desk"_s, u"pager=/"_s, u"phone=2/"_s }));
        // A successful create loads the page without being asked; until then this model held no
        // rows.
        QCOMPARE(rec.names, kLoadSignals);
        QCOMPARE(m_model.customerIdAt(0), id);
        // Of the two phones given, " 1 " and "2", the row shows the last.
        QCOMPARE(m_model.phoneAt(0), QStringLiteral("2"));
    }

    // The name " Renamed " in the first row also shows that an update trims like a create does.
    // The other rows must be refused, either for the name or for the id.
    void updateCustomer_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("ok");
        QTest::newRow("own") << "own"
                             << " Renamed " << true;
        QTest::newRow("blank name") << "own"
                                    << "  " << false;
        QTest::newRow("another user's") << "bob"
                                        << "Renamed" << false;
        QTest::newRow("missing") << "missing"
                                 << "Renamed" << false;
        QTest::newRow("0") << "0"
                           << "Renamed" << false;
    }

    void updateCustomer()
    {
        QFETCH(QString, which);
        QFETCH(QString, name);
        QFETCH(bool, ok);
        const int own = insertCustomer(kAnna, QStringLiteral("Acme"),
                                       QStringLiteral("2024-01-01 00:00:00"));
        addContact(own, QStringLiteral("phone"), QStringLiteral("1"));
        addContact(own, QStringLiteral("email"), QStringLiteral("a@b"));
        const int bobs = insertCustomer(kBob, QStringLiteral("Bob's"),
                                        QStringLiteral("2024-01-01 00:00:00"));
        addContact(bobs, QStringLiteral("phone"), QStringLiteral("9"));
        const QMap<QString, int> ids{
            { u"own"_s, own }, { u"bob"_s, bobs }, { u"missing"_s, 99 }, { u"0"_s, 0 }
        };
        const int id = ids.value(which);
        const QString before = storedCustomer(id);
        const QStringList contactsBefore = storedContacts(id);

        auto s = service();
        Recorder rec(s.get(), &m_model);
        const QList<QVariantMap> contacts{ contact(QStringLiteral("email"),
                                                   QStringLiteral("new@b")),
                                           contact(QStringLiteral("phone"), QStringLiteral("1")) };
        QCOMPARE(s->updateCustomer(id, name, QStringLiteral(" n "), contacts), ok);
        if (!ok) {
            QCOMPARE(rec.names, QStringList());
            QCOMPARE(storedCustomer(id), before);
            QCOMPARE(storedContacts(id), contactsBefore);
            // Checked on its own as well, because in some cases id is not Bob's and the lines
            // above say nothing about his contacts.
            QCOMPARE(storedContacts(bobs), QStringList{ u"phone=9/"_s });
            return;
        }
        QCOMPARE(rec.names, kLoadSignals);
        // The creation time stays; the contacts are exactly the new list, in its order.
        QCOMPARE(storedCustomer(id), QStringLiteral("Renamed|n|2024-01-01 00:00:00"));
        QCOMPARE(storedContacts(id), QStringList({ u"email=new@b/"_s, u"phone=1/"_s }));

        // An empty list is taken literally: it removes all of this customer's contacts, and nobody
        // else's.
        QVERIFY(s->updateCustomer(id, QStringLiteral("Renamed"), QString(), {}));
        QCOMPARE(storedContacts(id), QStringList());
        QCOMPARE(storedContacts(bobs), QStringList{ u"phone=9/"_s });
    }

    void deleteCustomer_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<bool>("ok");
        QTest::newRow("own") << "own" << true;
        QTest::newRow("another user's") << "bob" << false;
        QTest::newRow("missing") << "missing" << false;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("-1") << "-1" << false;
    }

    // Deleting a customer removes its contacts but keeps its tasks, which are set to customer 0.
    // Both outcomes are checked in full, including the rows that must stay as they are.
    void deleteCustomer()
    {
        QFETCH(QString, which);
        QFETCH(bool, ok);
        const int own = insertCustomer(kAnna, QStringLiteral("Acme"),
                                       QStringLiteral("2024-01-01 00:00:00"));
        const int other = insertCustomer(kAnna, QStringLiteral("Other"),
                                         QStringLiteral("2024-01-01 00:00:00"));
        const int bobs = insertCustomer(kBob, QStringLiteral("Bob's"),
                                        QStringLiteral("2024-01-01 00:00:00"));
        // The phone is the customer's own id, so a surviving contact can be told by its value.
        for (int c : { own, other, bobs })
            addContact(c, QStringLiteral("phone"), QString::number(c));
        // Own appears twice, so there are four tasks here and five with Bob's below: three linked
        // to own, one to other, one to Bob's customer.
        for (int c : { own, own, other, bobs })
            run(QStringLiteral(
                    "INSERT INTO tasks (user_id, customer_id, name) VALUES (:u, :c, 't')"),
                { { u":u"_s, c == bobs ? kBob : kAnna }, { u":c"_s, c } });
        // Bob's task that names Anna's customer is not hers to detach.
        run(QStringLiteral("INSERT INTO tasks (user_id, customer_id, name) VALUES (:u, :c, 'his')"),
            { { u":u"_s, kBob }, { u":c"_s, own } });
        const QMap<QString, int> ids{ { u"own"_s, own },
                                      { u"bob"_s, bobs },
                                      { u"missing"_s, 99 },
                                      { u"0"_s, 0 },
                                      { u"-1"_s, -1 } };
        const int id = ids.value(which);

        auto s = service();
        s->loadPage(1);
        Recorder rec(s.get(), &m_model);
        QCOMPARE(s->deleteCustomer(id), ok);
        // Counts the tasks of all users on purpose, so that Bob's task on Anna's customer is
        // included.
        const auto linked = [this](int c) {
            return scalar(QStringLiteral("SELECT COUNT(*) FROM tasks WHERE customer_id = :c"),
                          { { u":c"_s, c } })
                .toInt();
        };
        QCOMPARE(linked(other), 1);
        QCOMPARE(linked(bobs), 1);
        QCOMPARE(storedContacts(other), QStringList{ QStringLiteral("phone=%1/").arg(other) });
        // The five tasks outlive the call in every case.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM tasks")).toInt(), 5);
        if (!ok) {
            QCOMPARE(rec.names, QStringList());
            QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM customers")).toInt(), 3);
            QCOMPARE(linked(own), 3);
            // The message is compared for positive ids only, that is for Bob's customer and the
            // missing one. Both get the same text, so it does not tell whether the customer exists
            // for someone else.
            if (id > 0)
                QCOMPARE(s->lastError(),
                         QStringLiteral(
                             "Could not delete the customer: the customer no longer exists."));
            return;
        }
        QCOMPARE(storedCustomer(own), QStringLiteral("<none>"));
        QCOMPARE(storedContacts(own), QStringList());
        QCOMPARE(linked(own), 1); // bob's
        QCOMPARE(linked(0), 2);   // detached, not NULL
        // The tasks are announced before the page reloads, since the delete has changed them too.
        QCOMPARE(rec.names, QStringList{ u"tasks"_s } + kLoadSignals);
        QCOMPARE(pageIds(), QList<int>{ other });
    }

    // Eleven customers at ten per page leave one on page 2. Once it is deleted, ten remain, which
    // is one page, so the reload has to move to page 1 and announce that between "totalPages" and
    // "reset".
    void deletingTheLastRowOfTheLastPage()
    {
        for (int i = 0; i < 11; ++i)
            insertCustomer(kAnna, QStringLiteral("c%1").arg(i),
                           QStringLiteral("2024-01-01 00:00:00"));
        auto s = service();
        // Sorting by id gives the customers, which share one creation time, a definite order.
        s->sort(0, 0);
        s->loadPage(2);
        QCOMPARE(m_model.rowCountQml(), 1);
        Recorder rec(s.get(), &m_model);
        QVERIFY(s->deleteCustomer(m_model.customerIdAt(0)));
        QCOMPARE(s->currentPage(), 1);
        QCOMPARE(s->totalPages(), 1);
        QCOMPARE(m_model.rowCountQml(), 10);
        QCOMPARE(rec.names,
                 QStringList(
                     { u"tasks"_s, u"counts"_s, u"totalPages"_s, u"currentPage"_s, u"reset"_s }));
    }

    // Cut to 1,000 characters: SQLite's LIKE would refuse the whole pattern and find nothing.
    void longSearchIsCut()
    {
        // Longer than the cut of 1,000 but far shorter than the 50,000 typed below. So the
        // customer is found only if the shortened text is what is searched for.
        const QString longName(1500, QLatin1Char('b'));
        insertCustomer(kAnna, longName, QStringLiteral("2024-01-01 00:00:00"));
        insertCustomer(kAnna, QStringLiteral("other"), QStringLiteral("2024-01-01 00:00:00"));
        auto s = service();
        s->setFilterName(QString(50000, QLatin1Char('b')));
        QCOMPARE(s->filterName().size(), 1000);
        QCOMPARE(s->totalCount(), 1);
        QCOMPARE(m_model.nameAt(0), longName);
        QVERIFY(s->lastError().isEmpty());
    }

    void loneSurrogateIsRefused()
    {
        auto s = service();
        // The first half of a surrogate pair without its second half, which is not valid UTF-16
        // and has no UTF-8 form.
        const QString lone(QChar(0xD83D));
        const QString refused = QStringLiteral(
            "Could not save the customer: the text contains an invalid character (a lone surrogate).");
        QVERIFY(!s->createCustomer(QStringLiteral("Acme") + lone, QString(), {}));
        QCOMPARE(s->lastError(), refused);
        // The name is fine this time and the bad character sits in a contact value, so the
        // contacts have to be examined as well before anything is written.
        QVERIFY(!s->createCustomer(
            QStringLiteral("Acme"), QString(),
            { { { u"type"_s, u"phone"_s }, { u"value"_s, lone }, { u"label"_s, QString() } } }));
        QCOMPARE(s->lastError(), refused);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM customers")).toInt(), 0);
        // The search refuses the text too, with a message of its own, and the filter stays as it
        // was, here empty.
        s->setFilterName(lone);
        QCOMPARE(s->filterName(), QString());
        QCOMPARE(
            s->lastError(),
            QStringLiteral(
                "Could not search: the text contains an invalid character (a lone surrogate)."));
    }

    void otherUserSeesNothing()
    {
        // One service is used for both users, so it has to ask who is signed in at each call and
        // must not go on serving what it read for Anna.
        auto s = service();
        QVERIFY(s->createCustomer(QStringLiteral("Anna's"), QString(), {}));
        // Creating the customer has loaded the page, so the new id can be taken from the model.
        const int id = m_model.customerIdAt(0);
        m_auth->logout();
        QVERIFY(m_auth->login(QStringLiteral("bob"), kPassword));
        s->loadPage(1);
        QCOMPARE(s->totalCount(), 0);
        QCOMPARE(m_model.rowCountQml(), 0);
        QVERIFY(s->customerById(id).isEmpty());
        QVERIFY(!s->updateCustomer(id, QStringLiteral("Bob's now"), QString(), {}));
        QVERIFY(!s->deleteCustomer(id));
        // Read by SQL, since the service would not show Bob this customer in any case. The next
        // init() signs Anna in again.
        QVERIFY(storedCustomer(id).startsWith(QStringLiteral("Anna's|")));
    }

    // A write that fails half-way leaves everything as it was and is not reported as done.
    void failedWriteLeavesEarlierStateWhole_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QList<QVariantMap>>("contacts");
        // In SQLite, RAISE(ABORT) undoes only the statement that set it off; what was written
        // before it in the same transaction stays until that is rolled back. So the service itself
        // has to take the earlier steps back.
        const QString refuseValue = QStringLiteral(
            "CREATE TRIGGER refuse BEFORE INSERT ON customer_contacts WHEN NEW.value = 'refused' "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END");
        // The refused contact is the second one. By the time it fails, the contact before it has
        // gone in, and that has to be undone.
        const QList<QVariantMap> refused{ contact(QStringLiteral("phone"), QStringLiteral("3")),
                                          contact(QStringLiteral("email"),
                                                  QStringLiteral("refused")) };
        // The second map has no value key at all, unlike the empty value that createCustomer
        // accepts. This must fail without the help of a trigger.
        const QList<QVariantMap> noValue{ contact(QStringLiteral("phone"), QStringLiteral("3")),
                                          QVariantMap{ { QStringLiteral("type"),
                                                         QStringLiteral("email") } } };
        const QList<QVariantMap> none;
        QTest::newRow("create, refused contact") << "create" << refuseValue << refused;
        QTest::newRow("create, contact without value") << "create" << QString() << noValue;
        QTest::newRow("update, refused contact") << "update" << refuseValue << refused;
        QTest::newRow("update, contact without value") << "update" << QString() << noValue;
        QTest::newRow("update, contacts cannot be removed")
            << "update"
            << "CREATE TRIGGER refuse BEFORE DELETE ON customer_contacts BEGIN SELECT RAISE(ABORT, 'no'); END"
            << none;
        QTest::newRow("delete, contacts cannot be removed")
            << "delete"
            << "CREATE TRIGGER refuse BEFORE DELETE ON customer_contacts BEGIN SELECT RAISE(ABORT, 'no'); END"
            << none;
        // Here the delete is stopped at the tasks; customer and contacts must still be there
        // afterwards, whatever was removed before that.
        QTest::newRow("delete, tasks cannot be detached")
            << "delete"
            << "CREATE TRIGGER refuse BEFORE UPDATE ON tasks BEGIN SELECT RAISE(ABORT, 'no'); END"
            << none;
    }

    void failedWriteLeavesEarlierStateWhole()
    {
        QFETCH(QString, operation);
        QFETCH(QString, trigger);
        QFETCH(QList<QVariantMap>, contacts);
        const int id = insertCustomer(kAnna, QStringLiteral("Acme"),
                                      QStringLiteral("2024-01-01 00:00:00"));
        addContact(id, QStringLiteral("phone"), QStringLiteral("1"));
        addContact(id, QStringLiteral("email"), QStringLiteral("a@b"));
        // The literal 1 is Anna's user id, so this task is one that deleting her customer would
        // detach.
        run(QStringLiteral("INSERT INTO tasks (user_id, customer_id, name) VALUES (1, :c, 't')"),
            { { u":c"_s, id } });
        // Created after the rows above are in place, and only for the cases that have one.
        if (!trigger.isEmpty())
            run(trigger);
        auto s = service();
        // The page is loaded before the recorder starts, so any name in its list comes from the
        // failing call.
        s->loadPage(1);
        const int page = s->currentPage();
        const QString customersBefore = storedCustomer(id);
        const QStringList contactsBefore = storedContacts(id);
        Recorder rec(s.get(), &m_model);

        bool result = true;
        if (operation == QLatin1String("create"))
            result = s->createCustomer(QStringLiteral("New"), QString(), contacts);
        else if (operation == QLatin1String("update"))
            result = s->updateCustomer(id, QStringLiteral("Renamed"), QStringLiteral("n"),
                                       contacts);
        else
            result = s->deleteCustomer(id);

        QVERIFY(!result);
        QCOMPARE(rec.names, QStringList()); // no reload, no signal
        // A create that left its customer behind would give 2 here, and a contact left behind
        // would give 3 on the next line.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM customers")).toInt(), 1);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM customer_contacts")).toInt(), 2);
        QCOMPARE(storedCustomer(id), customersBefore);
        QCOMPARE(storedContacts(id), contactsBefore);
        // The task must still point to the customer and not to 0, even if detaching it had already
        // been done.
        QCOMPARE(scalar(QStringLiteral("SELECT customer_id FROM tasks")).toInt(), id);
        QCOMPARE(s->currentPage(), page);

        // Nothing is left open: the next write goes through on its own.
        run(QStringLiteral("DROP TRIGGER IF EXISTS refuse"));
        QVERIFY(s->updateCustomer(id, QStringLiteral("Later"), QString(),
                                  { contact(QStringLiteral("phone"), QStringLiteral("2")) }));
        QCOMPARE(storedContacts(id), QStringList{ u"phone=2/"_s });
    }
};

// As in the other test program, the moc file has to follow the class because Q_OBJECT is used in a
// .cpp file.
DAYLEDGER_TEST_MAIN(TestCustomerService)
#include "tst_customer_service.moc"
