// The database's backups: consistent while the window writes, seven kept, restored whole.

#include "BackupFolder.h"
#include "BackupService.h"
#include "DatabaseBackup.h"
#include "DatabaseWorker.h"
#include "DbManager.h"
#include "TestSupport.h"

#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>

#include <memory>

namespace {

constexpr QFileDevice::Permissions kGroupOrOther = QFileDevice::ReadGroup | QFileDevice::WriteGroup
    | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther
    | QFileDevice::ExeOther;

// id -> name of every task in the file.
QMap<int, QString> tasksIn(const QSqlDatabase &db)
{
    QMap<int, QString> tasks;
    QSqlQuery query(db);
    if (query.exec(QStringLiteral("SELECT id, name FROM tasks"))) {
        while (query.next())
            tasks.insert(query.value(0).toInt(), query.value(1).toString());
    }
    return tasks;
}

QMap<int, QString> tasksInFile(const QString &path)
{
    DbManager file(QStringLiteral("inspect"));
    if (!file.open(path, DbManager::ReadOnly))
        return { { -1, QStringLiteral("cannot open") } };
    return tasksIn(file.database());
}

} // namespace

class TestBackup : public QObject
{
    Q_OBJECT

    QString m_path;
    std::unique_ptr<DbManager> m_db;
    std::unique_ptr<DatabaseWorker> m_worker;
    std::unique_ptr<BackupService> m_backups;

    bool insertTask(const QString &name)
    {
        QSqlQuery insert(m_db->database());
        insert.prepare(
            QStringLiteral("INSERT INTO tasks (user_id, name, notes) VALUES (1, :name, :notes)"));
        insert.bindValue(QStringLiteral(":name"), name);
        insert.bindValue(QStringLiteral(":notes"), QString(300, QLatin1Char('n')));
        return insert.exec();
    }

    void insertTasks(int count, const QString &prefix)
    {
        QVERIFY(m_db->database().transaction());
        for (int i = 0; i < count; ++i)
            QVERIFY(insertTask(prefix + QString::number(i)));
        QVERIFY(m_db->database().commit());
    }

    void waitForBackups() { QTRY_VERIFY_WITH_TIMEOUT(!m_backups->busy(), 30000); }

    QString todaysCopy() const { return BackupFolder(m_path).fileFor(QDate::currentDate()); }

private Q_SLOTS:
    void init()
    {
        QDir dir(TestSupport::isolate().path() + QStringLiteral("/backup-")
                 + QUuid::createUuid().toString(QUuid::Id128));
        QVERIFY(dir.mkpath(dir.path()));
        m_path = dir.path() + QStringLiteral("/dayledger2.db");
        m_db = std::make_unique<DbManager>();
        QVERIFY(m_db->open(m_path));
        m_db->createSchema();
        m_worker = std::make_unique<DatabaseWorker>(m_path);
        m_backups = std::make_unique<BackupService>(m_path, m_worker.get());
    }

    void cleanup()
    {
        m_backups.reset();
        m_worker.reset();
        m_db.reset();
    }

    // The copy is one state of the file: every row committed before it began, and of the rows
    // written meanwhile either all up to some point or none, each as written.
    void backupWhileWritesGoOn()
    {
        insertTasks(40000, QStringLiteral("before "));
        const QMap<int, QString> before = tasksIn(m_db->database());
        QSignalSpy done(m_backups.get(), &BackupService::backedUp);
        m_backups->backUpNow();
        QVERIFY(m_backups->busy());
        int during = 0;
        while (m_backups->busy()) {
            QVERIFY(insertTask(QStringLiteral("during %1").arg(during++)));
            QCoreApplication::processEvents();
        }
        QCOMPARE(done.count(), 1);
        QVERIFY2(during > 1, "no write went on while the copy was made");

        QString error;
        QVERIFY2(DatabaseBackup::check(todaysCopy(), &error), qPrintable(error));
        const QMap<int, QString> copy = tasksInFile(todaysCopy());
        const QMap<int, QString> now = tasksIn(m_db->database());
        QVERIFY(copy.size() >= before.size());
        QCOMPARE(copy.firstKey(), 1);
        QCOMPARE(copy.lastKey(), copy.size()); // no gap
        for (auto it = copy.constBegin(); it != copy.constEnd(); ++it)
            QCOMPARE(it.value(), now.value(it.key()));

        QCOMPARE(QFile::permissions(todaysCopy()) & kGroupOrOther, QFileDevice::Permissions());
        QCOMPARE(QFile::permissions(BackupFolder(m_path).path()) & kGroupOrOther,
                 QFileDevice::Permissions());
        QCOMPARE(m_backups->backups().size(), 1);
        QVERIFY(!m_backups->newest().isEmpty());
        QCOMPARE(m_backups->message(), QStringLiteral("Backed up at %1.").arg(m_backups->newest()));
    }

    // One copy a day is enough: the day's first start or sign-in makes it, later ones do not.
    void dailyCopyOnlyOnce()
    {
        insertTasks(1, QStringLiteral("first "));
        m_backups->backUpIfDue();
        waitForBackups();
        QCOMPARE(tasksInFile(todaysCopy()).size(), 1);
        insertTasks(1, QStringLiteral("second "));
        m_backups->backUpIfDue();
        QVERIFY(!m_backups->busy());
        QCOMPARE(tasksInFile(todaysCopy()).size(), 1);
        m_backups->backUpNow();
        waitForBackups();
        QCOMPARE(tasksInFile(todaysCopy()).size(), 2);
    }

    void sevenCopiesKept()
    {
        const BackupFolder folder(m_path);
        QString error;
        QVERIFY(folder.make(&error));
        const QDate today = QDate::currentDate();
        for (int daysAgo = 1; daysAgo <= 9; ++daysAgo) {
            QFile old(folder.fileFor(today.addDays(-daysAgo)));
            QVERIFY(old.open(QIODevice::WriteOnly));
        }
        const QString usersOwn = folder.path() + QStringLiteral("/keep me.db");
        QVERIFY(QFile(usersOwn).open(QIODevice::WriteOnly));

        m_backups->backUpNow();
        waitForBackups();
        QStringList expected;
        for (int daysAgo = 0; daysAgo < 7; ++daysAgo)
            expected << folder.fileFor(today.addDays(-daysAgo));
        QCOMPARE(folder.files(), expected);
        QCOMPARE(m_backups->backups().size(), 7);
        QVERIFY(QFile::exists(usersOwn));
    }

    void restoreRoundTrip()
    {
        insertTasks(3, QStringLiteral("kept "));
        m_backups->backUpNow();
        waitForBackups();
        const QMap<int, QString> backedUp = tasksIn(m_db->database());
        QVERIFY(insertTask(QStringLiteral("after the backup")));
        QSqlQuery remove(m_db->database());
        QVERIFY(remove.exec(QStringLiteral("DELETE FROM tasks WHERE id = 1")));
        const QMap<int, QString> replaced = tasksIn(m_db->database());

        QSignalSpy restored(m_backups.get(), &BackupService::restored);
        QVERIFY(m_backups->restore(todaysCopy()));
        waitForBackups();
        QCOMPARE(restored.count(), 1);
        // The window's own connection reads the restored content at once.
        QCOMPARE(tasksIn(m_db->database()), backedUp);
        QCOMPARE(m_backups->keptBeforeRestore(), m_path + QStringLiteral(".before-restore"));
        QCOMPARE(tasksInFile(m_backups->keptBeforeRestore()), replaced);
        QCOMPARE(QFile::permissions(m_backups->keptBeforeRestore()) & kGroupOrOther,
                 QFileDevice::Permissions());
        QString error;
        QVERIFY2(DatabaseBackup::check(m_path, &error), qPrintable(error));
    }

    // A failed backup or restore is a message; no file is lost or changed.
    void failuresAreMessages_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");
        QTest::newRow("backups folder is a file")
            << "folder"
            << "Could not back up the database: cannot create";
        QTest::newRow("backups folder made read-only")
            << "read-only folder"
            << "Could not back up the database: backups cannot be written to";
        QTest::newRow("damaged copy") << "damaged"
                                      << "Could not restore: the copy is not usable";
        QTest::newRow("foreign database")
            << "foreign"
            << "Could not restore: the copy is not usable (not a Dayledger database)";
        QTest::newRow("missing copy") << "missing"
                                      << "Could not restore: ";
    }

    void failuresAreMessages()
    {
        QFETCH(QString, failure);
        QFETCH(QString, message);
        insertTasks(2, QStringLiteral("mine "));
        const QMap<int, QString> mine = tasksIn(m_db->database());
        const QString candidate = QFileInfo(m_path).absolutePath()
            + QStringLiteral("/candidate.db");
        const QString folder = BackupFolder(m_path).path();
        constexpr QFileDevice::Permissions kReadOnly = QFileDevice::ReadOwner
            | QFileDevice::ExeOwner;
        if (failure == QLatin1String("folder")) {
            QVERIFY(QFile(folder).open(QIODevice::WriteOnly));
            m_backups->backUpNow();
        } else if (failure == QLatin1String("read-only folder")) {
            QVERIFY(QDir().mkdir(folder, kReadOnly));
            m_backups->backUpNow();
        } else {
            if (failure == QLatin1String("damaged")) {
                QFile garbage(candidate);
                QVERIFY(garbage.open(QIODevice::WriteOnly));
                garbage.write(QByteArray("SQLite format 3") + QByteArray(8192, '\x7f'));
            } else if (failure == QLatin1String("foreign")) {
                DbManager other(QStringLiteral("foreign"));
                QVERIFY(other.open(candidate));
                QSqlQuery(other.database()).exec(QStringLiteral("CREATE TABLE notes (text TEXT)"));
            }
            m_backups->restore(candidate);
        }
        waitForBackups();
        QVERIFY2(m_backups->message().startsWith(message), qPrintable(m_backups->message()));
        QCOMPARE(tasksIn(m_db->database()), mine);
        QVERIFY(!QFile::exists(m_backups->keptBeforeRestore()));
        if (failure == QLatin1String("read-only folder")) {
            // Also as root, who could write there all the same.
            QCOMPARE(QFile::permissions(folder)
                         & (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                            | kGroupOrOther),
                     kReadOnly);
            QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                     QStringList());
            QVERIFY(QFile::setPermissions(folder, kReadOnly | QFileDevice::WriteOwner));
        }
    }
};

DAYLEDGER_TEST_MAIN(TestBackup)
#include "tst_backup.moc"
