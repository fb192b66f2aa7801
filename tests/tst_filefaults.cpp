// The file and its disk taken away under a running window: a full disk that is freed again,
// and a file that is removed or replaced while it is open.

#include "AuthService.h"
#include "CustomerService.h"
#include "CustomerTableModel.h"
#include "DatabaseBackup.h"
#include "DbManager.h"
#include "StorageFault.h"
#include "TaskService.h"
#include "TaskTableModel.h"
#include "TestSupport.h"

#include <QSignalSpy>
#include <QSqlQuery>

#include <memory>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>

namespace {

// One password for both registration and login in openServices, so the two calls cannot drift
// apart.
const QString kPassword = QStringLiteral("password1");

// A mount namespace of the test's own, so that its small disks vanish with it, however it
// ends. Made before any thread exists: a namespace is per thread at first.
QString privateMounts()
{
    // unshare gives the calling thread its own copy of the mount table, which takes administrator
    // rights. errno is turned into text at once, before another call can overwrite it.
    if (::unshare(CLONE_NEWNS) != 0)
        return QStringLiteral("unshare: %1 (the test needs root)")
            .arg(QString::fromLocal8Bit(std::strerror(errno)));
    // A new namespace can still share mount events with the one it was copied from. Marking the
    // whole tree private, from the root down, keeps the disks mounted later out of the rest of the
    // system.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return QStringLiteral("mount: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    // An empty string means success, and main stores it as such.
    return QString();
}

// Set once in main, before the test object exists. Only the full-disk test checks it, so the tests
// that remove or replace the file still run without root.
QString g_mountError;

} // namespace

// Each test builds real services over a database file of its own with openServices, then harms the
// file or its disk while they are open. The two models live as long as the test object, so cleanup
// has to empty them between tests.
class TestFileFaults : public QObject
{
    Q_OBJECT

    QString m_path;
    // The services keep raw pointers to the database, the login and the models. Members are
    // destroyed in reverse order, so declaring the services last lets them go before what they
    // point at.
    std::unique_ptr<DbManager> m_db;
    std::unique_ptr<AuthService> m_auth;
    TaskTableModel m_taskModel;
    CustomerTableModel m_customerModel;
    std::unique_ptr<TaskService> m_tasks;
    std::unique_ptr<CustomerService> m_customers;

    // Builds everything in order of dependence: the file and its schema first, then the login,
    // then the services that use both. It ends with a user registered and logged in, so a save
    // refused later is not refused for want of a login.
    void openServices(const QString &path)
    {
        m_path = path;
        m_db = std::make_unique<DbManager>();
        QVERIFY(m_db->open(m_path));
        m_db->createSchema();
        m_auth = std::make_unique<AuthService>(m_db.get());
        m_tasks = std::make_unique<TaskService>(m_db.get(), m_auth.get(), &m_taskModel);
        m_customers = std::make_unique<CustomerService>(m_db.get(), m_auth.get(), &m_customerModel);
        QVERIFY(m_auth->registerUser(QStringLiteral("ann"), kPassword, QStringLiteral("Ann")));
        QVERIFY(m_auth->login(QStringLiteral("ann"), kPassword));
    }

    // Saves one record through the matching service and returns whether it went through. Any value
    // other than "task" means a customer, here with one e-mail contact. A task is due a day from
    // now, so it is never overdue during the test.
    bool save(const QString &what, const QString &name)
    {
        return what == QLatin1String("task")
            ? m_tasks->createTask(name, QDateTime::currentDateTime().addDays(1))
            : m_customers->createCustomer(
                name, QString(),
                { QVariantMap{ { QStringLiteral("type"), QStringLiteral("email") },
                               { QStringLiteral("value"), QStringLiteral("a@b.example") } } });
    }

    QString lastError(const QString &what) const
    {
        return what == QLatin1String("task") ? m_tasks->lastError() : m_customers->lastError();
    }

    // Counts the rows the model holds for display, while total asks the service. The tests use the
    // first to see that a failure leaves the view alone and the second to count what was saved.
    int shown(const QString &what) const
    {
        return what == QLatin1String("task") ? m_taskModel.rowCountQml()
                                             : m_customerModel.rowCountQml();
    }

    int total(const QString &what) const
    {
        return what == QLatin1String("task") ? m_tasks->totalCount() : m_customers->totalCount();
    }

    // Directories with a disk mounted on them, unmounted together in cleanupTestCase.
    QStringList m_disks;

    // A small disk of its own, in the test's mount namespace.
    QString mountDisk(const QString &size)
    {
        // A fresh identifier in the name gives each data row a directory of its own, so one row
        // never finds the filler or database of another. Failure to make or mount it returns an
        // empty string, which the caller checks.
        const QString dir = TestSupport::isolate().path() + QStringLiteral("/disk-")
            + QUuid::createUuid().toString(QUuid::Id128);
        if (!QDir().mkpath(dir))
            return QString();
        // The size limit is what makes the disk easy to fill: tmpfs refuses further writes once it
        // is reached.
        const QByteArray options = "size=" + size.toLatin1() + ",mode=0700";
        if (::mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", 0, options.constData())
            != 0) {
            qWarning() << "mount:" << std::strerror(errno);
            return QString();
        }
        // Noted only after the mount succeeded, so cleanup unmounts nothing that was never
        // mounted.
        m_disks << dir;
        return dir;
    }

private Q_SLOTS:
    void init() { TestSupport::clearSettings(); }

    // MNT_DETACH takes the disk out of the tree even if something still holds a file on it, where
    // a plain unmount would fail as busy.
    void cleanupTestCase()
    {
        for (const QString &disk : std::as_const(m_disks))
            ::umount2(QFile::encodeName(disk).constData(), MNT_DETACH);
    }

    void cleanup()
    {
        // Services go before the login and the database they point to. The models are then
        // emptied, because rows left from one test would spoil the counts of the next.
        m_customers.reset();
        m_tasks.reset();
        m_auth.reset();
        m_db.reset();
        m_taskModel.setRows({});
        m_customerModel.setRows({});
    }

    // Once there is room again, the next save goes through in the same process; meanwhile
    // the rows shown stay.
    void writesComeBackAfterAFullDisk_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("a task (one statement)") << "task";
        QTest::newRow("a customer (a transaction)") << "customer";
    }

    void writesComeBackAfterAFullDisk()
    {
        QFETCH(QString, what);
        QVERIFY2(g_mountError.isEmpty(), qPrintable(g_mountError));
        // Three megabytes hold the schema and the first five saves, yet fill up in moments.
        const QString disk = mountDisk(QStringLiteral("3m"));
        QVERIFY(!disk.isEmpty());
        openServices(disk + QStringLiteral("/dayledger2.db"));
        for (int i = 0; i < 5; ++i)
            QVERIFY(save(what, QStringLiteral("before %1").arg(i)));
        QCOMPARE(shown(what), 5);

        QFile filler(disk + QStringLiteral("/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'f');
        // Stops at the first short write or failed flush. The flush matters: QFile buffers, so
        // write alone could report success for bytes the disk never took.
        while (filler.write(block) == block.size() && filler.flush()) {}
        filler.close();
        QString refused;
        // The database files may still have room inside them after the disk is full, so a few
        // saves can succeed. Names of more than 2000 characters use that room up quickly. If 200
        // saves bring no refusal, the text stays empty and the next check fails.
        for (int i = 0; i < 200 && refused.isEmpty(); ++i) {
            if (!save(what, QStringLiteral("%1 %2").arg(QString(2000, QLatin1Char('x'))).arg(i)))
                refused = lastError(what);
        }
        QVERIFY2(refused.endsWith(QLatin1String(": the disk is full.")), qPrintable(refused));
        // Even a short name is refused now, so the failure lasts as long as the disk is full.
        QVERIFY(!save(what, QStringLiteral("refused again")));
        // At least five, not exactly five, since some of the long names may have been saved before
        // the first refusal.
        QVERIFY(shown(what) >= 5);
        // Counted after the refusals. The later check for one more row then shows that only the
        // new save was added and no refused one turned up late.
        const int saved = total(what);

        QVERIFY(filler.remove());
        QVERIFY2(save(what, QStringLiteral("after")), qPrintable(lastError(what)));
        // A save that succeeds must also clear the message left by the refused one.
        QCOMPARE(lastError(what), QString());
        QCOMPARE(total(what), saved + 1);
        QVERIFY2(save(what, QStringLiteral("after again")), qPrintable(lastError(what)));
    }

    // SQLite would go on writing to the file that lost its name, and all of it would be gone
    // at exit: the next save is refused and says why, nothing is made at the path, and what
    // is open is saved elsewhere whole.
    void fileRemovedUnderARunningService_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("removed") << "removed";
        QTest::newRow("removed with its log") << "removed with its log";
        QTest::newRow("moved away") << "moved";
        QTest::newRow("replaced by another file") << "replaced";
    }

    void fileRemovedUnderARunningService()
    {
        QFETCH(QString, change);
        const QString dir = TestSupport::isolate().path() + QStringLiteral("/removed-")
            + QUuid::createUuid().toString(QUuid::Id128);
        QVERIFY(QDir().mkpath(dir));
        const QString other = dir + QStringLiteral("/other.db");
        // The replacement is a valid database with the same schema, so its contents alone would
        // not give it away. The inner scope closes its connection before the file is renamed.
        if (change == QLatin1String("replaced")) {
            DbManager made(QStringLiteral("other"));
            QVERIFY(made.open(other));
            made.createSchema();
        }
        openServices(dir + QStringLiteral("/dayledger2.db"));
        for (int i = 0; i < 3; ++i)
            QVERIFY(save(QStringLiteral("task"), QStringLiteral("kept %1").arg(i)));
        QVERIFY(save(QStringLiteral("customer"), QStringLiteral("kept")));
        QVERIFY(!m_db->fileRemoved());
        // Watches from before the change, so that the notice is counted wherever it is raised.
        QSignalSpy noticed(m_db.get(), &DbManager::fileRemovedChanged);

        if (change == QLatin1String("moved")) {
            QVERIFY(QFile::rename(m_path, dir + QStringLiteral("/moved.db")));
        } else if (change == QLatin1String("replaced")) {
            // std::rename puts the new file over the existing one in a single step. QFile::rename
            // would refuse, since the target exists.
            QCOMPARE(std::rename(QFile::encodeName(other).constData(),
                                 QFile::encodeName(m_path).constData()),
                     0);
        } else {
            QVERIFY(QFile::remove(m_path));
            if (change == QLatin1String("removed with its log")) {
                // Both removals must succeed, so the test also relies on SQLite's log and
                // shared-memory files being there while the database is open.
                QVERIFY(QFile::remove(m_path + QStringLiteral("-wal")));
                QVERIFY(QFile::remove(m_path + QStringLiteral("-shm")));
            }
        }
        // Taken after the change and compared again after the refused saves and the second open,
        // to show that nothing was created or altered at the path.
        const QByteArray atPath = TestSupport::digest(m_path);

        QVERIFY(!save(QStringLiteral("task"), QStringLiteral("lost")));
        QCOMPARE(m_tasks->lastError(), StorageFault::removedFile());
        // Pins the exact wording, which the comparisons with removedFile alone would not notice
        // changing.
        QCOMPARE(StorageFault::removedFile(),
                 QStringLiteral(
                     "The database file was removed or replaced while Dayledger was running"));
        QVERIFY(!save(QStringLiteral("customer"), QStringLiteral("lost")));
        QCOMPARE(m_customers->lastError(), StorageFault::removedFile());
        QVERIFY(m_db->fileRemoved());
        // Waits for the signal in case it arrives through the event loop. One is expected although
        // two saves were refused.
        QTRY_COMPARE(noticed.count(), 1);
        // Another connection of the process, as a worker makes its own, finds no new file there.
        DbManager worker(QStringLiteral("worker"));
        QVERIFY(!worker.open(m_path));
        QCOMPARE(TestSupport::digest(m_path), atPath);
        // The rows shown stay.
        m_tasks->loadPage(1);
        // Loading a page still works, because the open connection reaches the file even without
        // its name. Three tasks were kept, and the refused one is not among them.
        QCOMPARE(m_taskModel.rowCountQml(), 3);

        const QString copy = dir + QStringLiteral("/saved.db");
        QCOMPARE(m_db->saveCopy(QUrl::fromLocalFile(copy)),
                 QStringLiteral("A copy of what is open was saved to %1.").arg(copy));
        QString error;
        QVERIFY2(DatabaseBackup::check(copy, &error), qPrintable(error));
        DbManager saved(QStringLiteral("saved"));
        // Opened read-only under its own connection name, so looking at the copy cannot change it
        // or disturb the connection still in use.
        QVERIFY(saved.open(copy, DbManager::ReadOnly));
        QSqlQuery names(saved.database());
        QVERIFY(names.exec(QStringLiteral("SELECT name FROM tasks ORDER BY name")));
        QStringList tasks;
        while (names.next())
            tasks << names.value(0).toString();
        // Sorted by name so the comparison does not depend on row order. The refused task "lost"
        // must be missing as well.
        QCOMPARE(tasks,
                 (QStringList{ QStringLiteral("kept 0"), QStringLiteral("kept 1"),
                               QStringLiteral("kept 2") }));
    }
};

int main(int argc, char *argv[])
{
    g_mountError = privateMounts();
    TestSupport::isolate();
    QCoreApplication app(argc, argv);
    Translations::install(&app);
    TestFileFaults tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_filefaults.moc"
