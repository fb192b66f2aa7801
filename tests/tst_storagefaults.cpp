// Faults of the file and of other connections as the pages meet them: a lock held past the
// read timeout, a writer beside the window, a damaged page.

#include "AuthService.h"
#include "CustomerService.h"
#include "CustomerTableModel.h"
#include "DbManager.h"
#include "StorageFault.h"
#include "TaskService.h"
#include "TaskTableModel.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>

#include <memory>

namespace {

const QString kPassword = QStringLiteral("password1");
constexpr int kReadMsecs = 100;
constexpr int kWriteMsecs = 300;

// A second connection to the same file, as another program would hold it.
class OtherConnection
{
public:
    explicit OtherConnection(const QString &path)
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        m_db.setDatabaseName(path);
        m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        m_db.open();
    }
    ~OtherConnection()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
    }
    bool exec(const QString &sql)
    {
        QSqlQuery query(m_db);
        const bool done = query.exec(sql);
        if (!done)
            qWarning().noquote() << sql << query.lastError().text();
        return done;
    }
    // A read transaction left open: a shared lock on the file.
    bool holdRead()
    {
        m_reader = std::make_unique<QSqlQuery>(m_db);
        return exec(QStringLiteral("BEGIN"))
            && m_reader->exec(QStringLiteral("SELECT * FROM users")) && m_reader->next();
    }
    void releaseRead()
    {
        m_reader.reset();
        exec(QStringLiteral("COMMIT"));
    }

private:
    QSqlDatabase m_db;
    std::unique_ptr<QSqlQuery> m_reader;
};

QString journalMode(const QSqlDatabase &db)
{
    QSqlQuery query(db);
    return query.exec(QStringLiteral("PRAGMA journal_mode")) && query.next()
        ? query.value(0).toString()
        : QString();
}

} // namespace

class TestStorageFaults : public QObject
{
    Q_OBJECT

    QString m_template;
    QString m_path;
    std::unique_ptr<DbManager> m_db;
    std::unique_ptr<AuthService> m_auth;
    TaskTableModel m_taskModel;
    CustomerTableModel m_customerModel;
    std::unique_ptr<TaskService> m_tasks;
    std::unique_ptr<CustomerService> m_customers;

    // The services on the fresh copy, ann signed in.
    void openServices()
    {
        m_db = std::make_unique<DbManager>();
        m_db->setBusyTimeouts(kReadMsecs, kWriteMsecs);
        QVERIFY(m_db->open(m_path));
        m_auth = std::make_unique<AuthService>(m_db.get());
        m_tasks = std::make_unique<TaskService>(m_db.get(), m_auth.get(), &m_taskModel);
        m_customers = std::make_unique<CustomerService>(m_db.get(), m_auth.get(), &m_customerModel);
        QVERIFY(m_auth->login(QStringLiteral("ann"), kPassword));
    }

    void seed(int count)
    {
        for (int i = 0; i < count; ++i) {
            QVERIFY(m_tasks->createTask(QStringLiteral("task %1").arg(i),
                                        QDateTime::currentDateTime().addDays(1)));
            QVERIFY(
                m_customers->createCustomer(QStringLiteral("customer %1").arg(i), QString(), {}));
        }
    }

    void loadPage(const QString &list)
    {
        if (list == QLatin1String("tasks"))
            m_tasks->loadPage(1);
        else
            m_customers->loadPage(1);
    }

    int rows(const QString &list) const
    {
        return list == QLatin1String("tasks") ? m_taskModel.rowCountQml()
                                              : m_customerModel.rowCountQml();
    }

    QString lastError(const QString &list) const
    {
        return list == QLatin1String("tasks") ? m_tasks->lastError() : m_customers->lastError();
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_template = TestSupport::freshDbPath();
        DbManager setup(QStringLiteral("setup"));
        QVERIFY(setup.open(m_template));
        setup.createSchema();
        AuthService auth(&setup);
        QVERIFY(auth.registerUser(QStringLiteral("ann"), kPassword, QStringLiteral("Ann")));
    }

    void init()
    {
        TestSupport::clearSettings();
        m_path = TestSupport::freshDbPath();
        QVERIFY(QFile::copy(m_template, m_path)); // closed: the file is whole in itself
    }

    void cleanup()
    {
        m_customers.reset();
        m_tasks.reset();
        m_auth.reset();
        m_db.reset();
        m_taskModel.setRows({});
        m_customerModel.setRows({});
    }

    // Another program that held the file at start kept it in rollback-journal mode (as the
    // first version made it), where an exclusive lock shuts readers out: the page stays, and
    // says why, within half a second.
    void lockedFileKeepsThePageAndSaysSo_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("busy");
        QTest::newRow("tasks") << "tasks"
                               << "Could not read the tasks: the database is busy.";
        QTest::newRow("customers") << "customers"
                                   << "Could not read the customers: the database is busy.";
    }

    void lockedFileKeepsThePageAndSaysSo()
    {
        QFETCH(QString, list);
        OtherConnection other(m_path);
        // As the first version left it, in rollback-journal mode.
        QVERIFY(other.exec(QStringLiteral("PRAGMA journal_mode = DELETE")));
        QVERIFY(other.holdRead());
        openServices();
        other.releaseRead();
        QCOMPARE(journalMode(m_db->database()), QStringLiteral("delete"));
        seed(3);
        loadPage(list);
        QCOMPARE(rows(list), 3);
        QVERIFY(lastError(list).isEmpty());

        QVERIFY(other.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        QElapsedTimer timer;
        timer.start();
        loadPage(list);
        QVERIFY2(timer.elapsed() < 500, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(rows(list), 3);
        QTEST(lastError(list), "busy");
        QCOMPARE(m_tasks->totalCount(), 3);

        QVERIFY(other.exec(QStringLiteral("ROLLBACK")));
        loadPage(list);
        QVERIFY(lastError(list).isEmpty());
    }

    // In the write-ahead log a writer never holds a reader up; a write waits its longer time
    // for the lock and then says why it could not be saved.
    void writerBesideTheWindow()
    {
        openServices();
        QCOMPARE(journalMode(m_db->database()), QStringLiteral("wal"));
        seed(2);
        OtherConnection other(m_path);
        QVERIFY(other.exec(QStringLiteral("BEGIN IMMEDIATE")));
        QVERIFY(other.exec(
            QStringLiteral("INSERT INTO tasks (user_id, name) VALUES (1, 'uncommitted')")));

        m_tasks->loadPage(1); // a read kept waiting would end in the busy message
        QCOMPARE(m_taskModel.rowCountQml(), 2);
        QVERIFY(m_tasks->lastError().isEmpty());

        QElapsedTimer timer;
        timer.start();
        QVERIFY(!m_tasks->createTask(QStringLiteral("mine"), QDateTime()));
        QVERIFY(timer.elapsed() >= kWriteMsecs - 20);
        QCOMPARE(m_tasks->lastError(),
                 QStringLiteral("Could not save the task: the database is busy."));
        QVERIFY(!m_customers->createCustomer(QStringLiteral("mine"), QString(), {}));
        QCOMPARE(m_customers->lastError(),
                 QStringLiteral("Could not save the customer: the database is busy."));

        QVERIFY(other.exec(QStringLiteral("COMMIT")));
        QVERIFY(m_tasks->createTask(QStringLiteral("mine"), QDateTime()));
        QVERIFY(m_tasks->lastError().isEmpty());
        QCOMPARE(m_taskModel.rowCountQml(), 4);
    }

    // A damaged page in the middle of the rows ends the reading with an error, not early.
    void damagedPageIsReported_data()
    {
        QTest::addColumn<QString>("view");
        QTest::newRow("task list") << "list";
        QTest::newRow("calendar") << "calendar";
    }

    void damagedPageIsReported()
    {
        QFETCH(QString, view);
        const QDate day = QDate::currentDate();
        {
            DbManager filler(QStringLiteral("filler"));
            QVERIFY(filler.open(m_path));
            QSqlDatabase db = filler.database();
            QVERIFY(db.transaction());
            QSqlQuery insert(db);
            insert.prepare(QStringLiteral(
                "INSERT INTO tasks (user_id, name, notes, expire_at, expire_at_epoch, create_at)"
                " VALUES (1, :name, :notes, :due, :epoch, '2026-01-01 00:00:00')"));
            const QDateTime due = day.startOfDay().addSecs(12 * 3600);
            for (int i = 0; i < 3000; ++i) {
                insert.bindValue(QStringLiteral(":name"), QStringLiteral("task %1").arg(i));
                insert.bindValue(QStringLiteral(":notes"), QString(200, QLatin1Char('n')));
                insert.bindValue(QStringLiteral(":due"), due.toUTC().toString(Qt::ISODateWithMs));
                insert.bindValue(QStringLiteral(":epoch"), due.toSecsSinceEpoch());
                QVERIFY(insert.exec());
            }
            QVERIFY(db.commit());
        }
        int page = 0;
        int pageSize = 0;
        {
            DbManager reader(QStringLiteral("reader"));
            QVERIFY(reader.open(m_path, DbManager::ReadOnly));
            QSqlQuery query(reader.database());
            QVERIFY(query.exec(QStringLiteral(
                "SELECT pageno FROM dbstat WHERE name = 'tasks' AND pagetype = 'leaf'"
                " ORDER BY pageno")));
            QList<int> leaves;
            while (query.next())
                leaves << query.value(0).toInt();
            QVERIFY(leaves.size() > 10);
            page = leaves.at(leaves.size() / 2);
            QVERIFY(query.exec(QStringLiteral("PRAGMA page_size")) && query.next());
            pageSize = query.value(0).toInt();
        }
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek(qint64(page - 1) * pageSize));
        QCOMPARE(file.write(QByteArray(64, '\xee')), qint64(64));
        file.close();

        openServices();
        // One creation time: the list's order is the ids', and its second page holds the
        // middle of the rows.
        m_tasks->setPageSize(1000);
        if (view == QLatin1String("list")) {
            m_tasks->loadPage(2);
            QCOMPARE(m_taskModel.rowCountQml(), 0);
            QCOMPARE(m_tasks->totalCount(), 0); // nothing of the short read is shown
        } else {
            const QString key = day.toString(QStringLiteral("yyyy-MM-dd"));
            m_tasks->loadTasksForRange(key, key);
            QCOMPARE(m_tasks->taskCountForDate(key), 0);
        }
        QCOMPARE(m_tasks->lastError(), StorageFault::damagedFile());
        QVERIFY(m_tasks->lastError().startsWith(QLatin1String("The database file is damaged")));
    }
};

DAYLEDGER_TEST_MAIN(TestStorageFaults)
#include "tst_storagefaults.moc"
