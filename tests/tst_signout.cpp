// Nothing of one account is left for the next: at sign-out every list, count, cache and
// search empties, and the view state each user leaves comes back only to him.

#include "AuthService.h"
#include "CustomerService.h"
#include "CustomerTableModel.h"
#include "DatabaseWorker.h"
#include "DbManager.h"
#include "TaskExchange.h"
#include "TaskService.h"
#include "TaskTableModel.h"
#include "TestSupport.h"

#include <QSignalSpy>

#include <memory>

namespace {

// Shared by both accounts, so registration and the later logins cannot drift apart.
const QString kPassword = QStringLiteral("password1");

} // namespace

// Drives the services through sign-ins and sign-outs alone: after login() or logout() the tests
// read the services and models directly, so these have to follow the change of user by themselves.
// All tests share one database and one set of services. initTestCase() leaves ann with five tasks
// and five customers, ben with none, and nobody signed in; each test ends signed out again for the
// next one.
class TestSignOut : public QObject
{
    Q_OBJECT

    DbManager m_db;
    // Created in initTestCase() once the database is open. Members are destroyed in reverse order
    // of declaration, so the services go before the models, the AuthService and the database they
    // were given pointers to.
    std::unique_ptr<AuthService> m_auth;
    TaskTableModel m_taskModel;
    CustomerTableModel m_customerModel;
    std::unique_ptr<TaskService> m_tasks;
    std::unique_ptr<CustomerService> m_customers;
    // The day on which all of ann's tasks are due, as yyyy-MM-dd.
    QString m_dayKey;

    // What the pages of a signed-in user show and keep, all of it away from the defaults.
    void useEverything()
    {
        // The filters have to let all of ann's tasks through: they are named "task 0" to "task 4"
        // and created with 70, and signOutLeavesNothing() expects five rows.
        m_tasks->setFilterName(QStringLiteral("task"));
        m_tasks->setFilterLevel(51);
        m_tasks->setPageSize(7);
        m_tasks->sort(1, 1);
        // Loaded after the filter, page size and sorting are set, so that the rows reflect them.
        m_tasks->loadPage(1);
        m_tasks->loadStatistics(QStringLiteral("2000-01-01 00:00"),
                                QStringLiteral("2100-01-01 00:00"));
        // The same day at both ends gives a range of one day, so one daily label is expected.
        m_tasks->loadTasksForRange(m_dayKey, m_dayKey);
        // The customer picker searches through the customer list.
        m_customers->setFilterName(QStringLiteral("cust"));
        // Five customers at three to a page show 3 rows on two pages, so the single page expected
        // after sign-out is a real change.
        m_customers->setPageSize(3);
        m_customers->loadPage(1);
    }

    // Repeats the values of useEverything(), and the two have to change together. It looks at the
    // view state and not at rows, so it can be called straight after a login, before a page is
    // loaded.
    void verifyAnnsView()
    {
        QCOMPARE(m_tasks->filterName(), QStringLiteral("task"));
        QCOMPARE(m_tasks->filterLevel(), 51);
        QCOMPARE(m_tasks->pageSize(), 7);
        QCOMPARE(m_tasks->sortColumn(), 1);
        QCOMPARE(m_tasks->statsExpireFrom(), QStringLiteral("2000-01-01 00:00"));
        QCOMPARE(m_customers->filterName(), QStringLiteral("cust"));
        QCOMPARE(m_customers->pageSize(), 3);
    }

    void verifyNothingShown()
    {
        QCOMPARE(m_taskModel.rowCountQml(), 0);
        QCOMPARE(m_customerModel.rowCountQml(), 0);
        // Summed to check three counts at once: as counts are not negative, a sum of 0 means that
        // each is 0.
        QCOMPARE(m_tasks->totalCount() + m_tasks->activeCount() + m_tasks->inactiveCount(), 0);
        QCOMPARE(m_tasks->highLevelCount() + m_tasks->midLevelCount() + m_tasks->lowLevelCount(),
                 0);
        QCOMPARE(m_customers->totalCount(), 0);
        QVERIFY(m_tasks->dailyLabels().isEmpty());
        QVERIFY(m_tasks->dailyTotals().isEmpty());
        QVERIFY(m_tasks->dailyCompleted().isEmpty());
        QCOMPARE(m_tasks->taskCountForDate(m_dayKey), 0);
        QVERIFY(m_tasks->tasksForDate(m_dayKey).isEmpty());
        // An empty list still has one page, and the current page is 1, not 0.
        QCOMPARE(m_tasks->totalPages(), 1);
        QCOMPARE(m_tasks->currentPage(), 1);
        QCOMPARE(m_customers->totalPages(), 1);
    }

    // What a user without a stored view gets, and what is left when nobody is signed in. The
    // values differ from those of useEverything(), otherwise a view carried over would go
    // unnoticed.
    void verifyDefaultView()
    {
        QCOMPARE(m_tasks->filterName(), QString());
        QCOMPARE(m_tasks->filterLevel(), -1);
        QCOMPARE(m_tasks->pageSize(), 25);
        QCOMPARE(m_tasks->sortColumn(), 5);
        QCOMPARE(m_tasks->statsExpireFrom(), QString());
        QCOMPARE(m_customers->filterName(), QString());
        QCOMPARE(m_customers->pageSize(), 10);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Done before the services exist, so that nothing stored earlier can pass for a default.
        TestSupport::clearSettings();
        QVERIFY(m_db.open(TestSupport::freshDbPath()));
        m_db.createSchema();
        m_auth = std::make_unique<AuthService>(&m_db);
        // Built before anyone signs in, as at start.
        m_tasks = std::make_unique<TaskService>(&m_db, m_auth.get(), &m_taskModel);
        m_customers = std::make_unique<CustomerService>(&m_db, m_auth.get(), &m_customerModel);
        QVERIFY(m_auth->registerUser(QStringLiteral("ann"), kPassword, QStringLiteral("Ann")));
        QVERIFY(m_auth->registerUser(QStringLiteral("ben"), kPassword, QStringLiteral("Ben")));
        const QDateTime due = QDateTime::currentDateTime().addDays(1);
        // Taken from the due time itself and not from a second look at the clock, so key and tasks
        // agree even when midnight passes during the setup.
        m_dayKey = due.date().toString(QStringLiteral("yyyy-MM-dd"));
        QVERIFY(m_auth->login(QStringLiteral("ann"), kPassword));
        for (int i = 0; i < 5; ++i) {
            // The third argument alternates, true for tasks 0, 2 and 4, so both kinds are present.
            QVERIFY(m_tasks->createTask(QStringLiteral("task %1").arg(i), due, i % 2 == 0, 70));
            QVERIFY(
                m_customers->createCustomer(QStringLiteral("customer %1").arg(i), QString(), {}));
        }
        m_auth->logout();
    }

    void signOutLeavesNothing()
    {
        QVERIFY(m_auth->login(QStringLiteral("ann"), kPassword));
        useEverything();
        // The lists must be filled first: finding them empty after logout() would prove nothing if
        // they had been empty before.
        QCOMPARE(m_taskModel.rowCountQml(), 5);
        QCOMPARE(m_customerModel.rowCountQml(), 3);
        QCOMPARE(m_tasks->dailyLabels().size(), 1);
        QCOMPARE(m_tasks->taskCountForDate(m_dayKey), 5);
        verifyAnnsView();

        m_auth->logout();
        verifyNothingShown();
        verifyDefaultView();
    }

    void viewStateIsEachUsersOwn()
    {
        QVERIFY(m_auth->login(QStringLiteral("ann"), kPassword));
        useEverything();
        m_auth->logout();

        QVERIFY(m_auth->login(QStringLiteral("ben"), kPassword));
        verifyDefaultView();
        // Loads explicitly, so the zero rows below are the answer to ben's own request and not
        // just what the last sign-out left.
        m_tasks->loadPage(1);
        m_customers->loadPage(1);
        QCOMPARE(m_taskModel.rowCountQml(), 0); // none of ann's rows
        QCOMPARE(m_customerModel.rowCountQml(), 0);
        // Set just before ann signs in over ben. The last check of this test finds it again, so it
        // has to be kept at that switch, without a logout() of his.
        m_tasks->setFilterName(QStringLiteral("his"));

        // A sign-in over another without a sign-out between changes the view as well.
        QVERIFY(m_auth->login(QStringLiteral("ann"), kPassword));
        verifyAnnsView();
        m_auth->logout();
        QVERIFY(m_auth->login(QStringLiteral("ben"), kPassword));
        QCOMPARE(m_tasks->filterName(), QStringLiteral("his"));
        m_auth->logout();
    }

    // The report of an import tells of one account's tasks.
    void importReportIsLeftBehind()
    {
        const QString file = TestSupport::isolate().filePath(QStringLiteral("one.ics"));
        {
            // The inner scope closes the file, which writes out its buffer before the import reads
            // it.
            QFile ics(file);
            QVERIFY(ics.open(QIODevice::WriteOnly));
            // iCalendar lines end in CRLF. The single VTODO is what makes the report begin with
            // "Imported 1".
            ics.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n"
                      "BEGIN:VTODO\r\nUID:left-behind\r\nSUMMARY:ann's import\r\n"
                      "END:VTODO\r\nEND:VCALENDAR\r\n");
        }
        // Gets the file name of the database rather than the connection of m_db. Declared before
        // the exchange that uses it, so it is destroyed after it.
        DatabaseWorker worker(m_db.database().databaseName());
        TaskExchange exchange(&worker, m_auth.get(), m_tasks.get());
        // Listens before the import starts, so the signal cannot be missed.
        QSignalSpy finished(&exchange, &TaskExchange::finished);
        QVERIFY(m_auth->login(QStringLiteral("ann"), kPassword));
        QVERIFY(exchange.importTasks(QUrl::fromLocalFile(file)));
        QVERIFY(finished.wait(20000));
        // Makes sure that there is a report to leave behind before the user changes.
        QVERIFY2(exchange.report().startsWith(QStringLiteral("Imported 1")),
                 qPrintable(exchange.report()));

        m_auth->logout();
        QVERIFY(m_auth->login(QStringLiteral("ben"), kPassword));
        // Text, imported entries and outcome are checked separately, as clearing one does not
        // clear the others.
        QCOMPARE(exchange.report(), QString());
        QVERIFY(exchange.lastImport().isEmpty());
        QVERIFY(!exchange.succeeded());
        m_auth->logout();
    }
};

DAYLEDGER_TEST_MAIN(TestSignOut)
#include "tst_signout.moc"
