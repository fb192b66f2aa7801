// Files the user may not write or read, as the application meets them at start. Run as an
// ordinary user (see run-unprivileged.sh): root would write them all the same.

#include "AuthService.h"
#include "DbManager.h"
#include "SettingsService.h"
#include "SoundFile.h"
#include "StorageFault.h"
#include "TaskService.h"
#include "TestSupport.h"

#include <QCryptographicHash>
#include <QSqlQuery>

#include <unistd.h>

namespace {

const QString kPassword = QStringLiteral("password1");
constexpr QFileDevice::Permissions kReadOnlyFile = QFileDevice::ReadOwner | QFileDevice::ReadUser;
// The execute bits must stay: without them nothing inside the folder could be opened, not even for
// reading.
constexpr QFileDevice::Permissions kReadOnlyFolder = QFileDevice::ReadOwner | QFileDevice::ExeOwner
    | QFileDevice::ReadUser | QFileDevice::ExeUser;
constexpr QFileDevice::Permissions kOpenFolder = kReadOnlyFolder | QFileDevice::WriteOwner
    | QFileDevice::WriteUser;

// Gives an empty array when the file cannot be opened. The read-only modes above keep the read
// bits, so the database can still be hashed under them.
QByteArray digest(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly)
        ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
        : QByteArray();
}

} // namespace

class TestPermissions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void runsUnprivileged() { QVERIFY2(getuid() != 0, "run through run-unprivileged.sh"); }

    // Detected at open, not at the first lost change: registration says so, a write says
    // why, and signing in and reading go on.
    void readOnlyDatabaseAtStart_data()
    {
        QTest::addColumn<bool>("folder"); // the folder rather than the file may not be written
        // SQLite creates its journal beside the database, so a folder closed to writing stops
        // changes even when the file itself is writable.
        QTest::newRow("file not writable") << false;
        QTest::newRow("folder not writable") << true;
    }

    void readOnlyDatabaseAtStart()
    {
        QFETCH(bool, folder);
        // Each row gets its own folder, ro-0 or ro-1, because the first leaves its database file
        // read-only.
        const QString dir = TestSupport::isolate().path()
            + QStringLiteral("/ro-%1").arg(int(folder));
        QVERIFY(QDir().mkpath(dir));
        const QString path = dir + QStringLiteral("/dayledger2.db");
        {
            // Schema and user must exist before the permissions go. The block also closes this
            // connection, since permissions are checked at open and a handle already open could go
            // on writing.
            DbManager setup(QStringLiteral("setup"));
            QVERIFY(setup.open(path));
            setup.createSchema();
            AuthService auth(&setup);
            QVERIFY(auth.registerUser(QStringLiteral("ann"), kPassword, QStringLiteral("Ann")));
        }
        QVERIFY(
            QFile::setPermissions(folder ? dir : path, folder ? kReadOnlyFolder : kReadOnlyFile));
        const QByteArray before = digest(path);

        {
            DbManager db;
            QVERIFY(db.open(path));
            QVERIFY(db.isReadOnly());
            // The same answer by property name, the way QML would read it.
            QVERIFY(db.property("readOnly").toBool());
            AuthService auth(&db);
            QVERIFY(!auth.registerUser(QStringLiteral("ben"), kPassword, QStringLiteral("Ben")));
            QCOMPARE(auth.lastError(),
                     QStringLiteral("This database is read-only: changes cannot be saved."));
            QVERIFY(auth.login(QStringLiteral("ann"), kPassword));
            TaskService tasks(&db, &auth, nullptr);
            QVERIFY(!tasks.createTask(QStringLiteral("lost"), QDateTime()));
            QCOMPARE(tasks.lastError(),
                     QStringLiteral("Could not save the task: the database is read-only."));
            // A successful load clears the error createTask() left, and the total of 0 shows that
            // the refused task was not counted.
            tasks.loadPage(1);
            QCOMPARE(tasks.totalCount(), 0);
            QVERIFY(tasks.lastError().isEmpty());
        }
        // Compared after the block has closed the connection, so a write made on closing would
        // count as well.
        QCOMPARE(digest(path), before);
        QVERIFY(!QFile::exists(path + QStringLiteral("-journal")));
        // Removing a file takes write permission on its folder, not on the file, so this is enough
        // for the folder to be cleaned up.
        QVERIFY(QFile::setPermissions(dir, kOpenFolder));
    }

    void unreadableSoundIsNotPlayable()
    {
        const QString path = TestSupport::isolate().path() + QStringLiteral("/secret.wav");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("RIFF");
        }
        // Checked while still readable, so that the later refusal can only come from the
        // permissions.
        QVERIFY(SoundFile::isPlayable(path));
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        QVERIFY(!SoundFile::isPlayable(path));
        SettingsService settings;
        // The path is set although the file cannot be read; soundPlayable() is what reports the
        // problem.
        settings.setSoundFile(path);
        QVERIFY(!settings.soundPlayable());
    }
};

DAYLEDGER_TEST_MAIN(TestPermissions)
#include "tst_permissions.moc"
