// Starts the real executable, as a user would, on temporary HOME and XDG directories.
#include "AppHome.h"
#include "AuthService.h"
#include "DbManager.h"
#include "TestSupport.h"
#include "XvfbDisplay.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

const QStringList kTables{
    u"customer_contacts"_s, u"customers"_s,       u"search_meta"_s, u"sync_accounts"_s,
    u"sync_items"_s,        u"sync_tombstones"_s, u"tasks"_s,       u"users"_s
};

// Runs the app until `done` holds (then stops it) or until it ends by itself.
QString runUntil(QProcess &app, const AppHome &home, const std::function<bool()> &done)
{
    app.setProcessEnvironment(home.environment());
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(QStringLiteral(DAYLEDGER_EXECUTABLE), {});
    if (!app.waitForStarted())
        return {};
    QString output;
    for (int i = 0; i < 300 && app.state() == QProcess::Running; ++i) {
        app.waitForReadyRead(100);
        output += QString::fromLocal8Bit(app.readAll());
        if (done && done())
            break;
    }
    if (app.state() == QProcess::Running) {
        app.terminate();
        if (!app.waitForFinished(5000)) {
            app.kill();
            app.waitForFinished();
        }
    }
    return output + QString::fromLocal8Bit(app.readAll());
}

} // namespace

namespace {

// How far a session has got when the user closes the window.
enum class Stage { LoginPage, SignedIn, Reminded };

const QString kUser = QStringLiteral("ada");
const QString kPassword = QStringLiteral("correct horse battery");

const QString kInsertDueTaskSql = QStringLiteral(R"(
    INSERT INTO tasks (user_id, name, notes, level, active, expire_at, expire_at_epoch)
    SELECT id, :name, '', 5, 0, :text, :epoch FROM users WHERE username = :user
)");

// The account, and for a reminder a task due within the default lead time of 10 minutes
// with a sound chosen, put in place before the app starts: the app reads them as a
// returning user's.
void prepareSession(const QString &dbFile, const QString &confDir, Stage stage)
{
    QDir().mkpath(QFileInfo(dbFile).absolutePath());
    DbManager db;
    QVERIFY(db.open(dbFile));
    db.createSchema();
    AuthService auth(&db);
    QVERIFY(auth.registerUser(kUser, kPassword, QStringLiteral("Ada Lovelace")));
    if (stage != Stage::Reminded)
        return;
    const QDateTime due = QDateTime::currentDateTimeUtc().addSecs(5 * 60);
    QSqlQuery insert(db.database());
    QVERIFY(insert.prepare(kInsertDueTaskSql));
    insert.bindValue(QStringLiteral(":name"), QStringLiteral("Call the printer"));
    insert.bindValue(QStringLiteral(":text"), due.toString(Qt::ISODateWithMs));
    insert.bindValue(QStringLiteral(":epoch"), due.toSecsSinceEpoch());
    insert.bindValue(QStringLiteral(":user"), kUser);
    QVERIFY(insert.exec());
    QCOMPARE(insert.numRowsAffected(), 1);

    QDir().mkpath(confDir);
    QFile conf(confDir + QStringLiteral("/OrvaneQtQml3.conf"));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.write("[General]\nsoundFile=" + QByteArray(DAYLEDGER_CHIME) + "\n");
}

// The indexes of the file's own (not SQLite's): how many, and with `drop` they go, as in a file
// of a version from before them. Some thousands of tasks give them something to build.
qint64 dropIndexes(const QString &dbFile, bool drop = true)
{
    qint64 count = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                    QStringLiteral("indexes"));
        db.setDatabaseName(dbFile);
        if (db.open()) {
            QSqlQuery q(db);
            if (drop)
                q.exec(QStringLiteral(R"(WITH RECURSIVE n(i) AS (
                    SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000)
                    INSERT INTO tasks (user_id, name, notes, level, active)
                    SELECT 1, 'task ' || i, '', i % 10, i % 2 FROM n)"));
            QStringList names;
            q.exec(QStringLiteral(
                "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"));
            while (q.next())
                names << q.value(0).toString();
            count = names.size();
            for (const QString &name : std::as_const(names)) {
                if (drop)
                    q.exec(QStringLiteral("DROP INDEX \"%1\"").arg(name));
            }
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("indexes"));
    return count;
}

bool sameColour(const QColor &seen, const char *expected)
{
    return seen.isValid() && seen == QColor(QLatin1String(expected));
}

// The home page's header.
bool violet(const QColor &seen)
{
    return seen.isValid() && seen.red() > 128 && seen.blue() > 200;
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The window closed as a window manager closes it ends the process with status 0,
    // wherever the session is: teardown touches the database connection last.
    void closingTheWindowExitsCleanly_data()
    {
        QTest::addColumn<Stage>("stage");
        QTest::newRow("at the login page") << Stage::LoginPage;
        QTest::newRow("after sign-in") << Stage::SignedIn;
        QTest::newRow("after a reminder") << Stage::Reminded;
    }

    void closingTheWindowExitsCleanly()
    {
        QFETCH(Stage, stage);
        XvfbDisplay x;
        const QString error = x.start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        AppHome home;
        if (stage != Stage::LoginPage) {
            prepareSession(home.defaultDb(), home.path(QStringLiteral("config/Brisvale")), stage);
            if (QTest::currentTestFailed())
                return;
        }

        QProcessEnvironment env = home.environment();
        env.insert(QStringLiteral("DISPLAY"), x.name());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        QProcess app;
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.start(QStringLiteral(DAYLEDGER_EXECUTABLE), {});
        QVERIFY(app.waitForStarted());
        xcb_window_t window = 0;
        // Latched: a second look while Qt maps the window again must not undo the first.
        QTRY_VERIFY_WITH_TIMEOUT(window != 0 || (window = x.findWindow("Dayledger")) != 0, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(AppHome::tablesOf(home.defaultDb()), kTables, 10000);

        if (stage != Stage::LoginPage) {
            const QString id = QString::number(window);
            // The login page is black where the home page's violet header will be.
            QTRY_VERIFY_WITH_TIMEOUT(sameColour(x.pixel(window, 650, 3), "#000000"), 10000);
            // No window manager gives the window the keyboard; then the keys go in as typed.
            QVERIFY(x.xdotool({ QStringLiteral("windowfocus"), QStringLiteral("--sync"), id }));
            QVERIFY(x.xdotool({ QStringLiteral("type"), kUser }));
            QVERIFY(x.xdotool({ QStringLiteral("key"), QStringLiteral("Tab") }));
            QVERIFY(x.xdotool({ QStringLiteral("type"), kPassword }));
            QVERIFY(x.xdotool({ QStringLiteral("key"), QStringLiteral("Return") }));
            QTRY_VERIFY_WITH_TIMEOUT(violet(x.pixel(window, 650, 3)), 10000);
        }
        if (stage == Stage::Reminded) {
            // The first reminder check runs a minute after start; the toast's panel then
            // fills the window's bottom right corner, above the pager row.
            QTRY_VERIFY_WITH_TIMEOUT(sameColour(x.pixel(window, 926, 620), "#202020"), 90000);
        }

        QVERIFY(x.requestClose(window));
        QVERIFY(app.waitForFinished(15000));
        const QString out = QString::fromLocal8Bit(app.readAll());
        QVERIFY2(
            app.exitStatus() == QProcess::NormalExit,
            qPrintable(QStringLiteral("ended by a signal %1\n%2").arg(app.exitCode()).arg(out)));
        QVERIFY2(app.exitCode() == 0, qPrintable(out));
        // A statement outliving the connection would be cut off at teardown.
        QVERIFY2(!out.contains(QLatin1String("still in use")), qPrintable(out));
    }

    void firstStartCreatesDefaultDatabase()
    {
        AppHome home;
        QProcess app;
        const QString db = home.defaultDb();
        const QString out = runUntil(app, home, [&] { return AppHome::tablesOf(db) == kTables; });
        QCOMPARE(AppHome::tablesOf(db), kTables);
        QVERIFY2(out.contains(QStringLiteral("DBPATH: \"%1\"").arg(db)), qPrintable(out));
        QVERIFY2(!out.contains(QStringLiteral("Cannot open SQLite database")), qPrintable(out));
    }

    void storedPathInMissingDirectoryIsCreated()
    {
        AppHome home;
        const QString db = home.path(QStringLiteral("elsewhere/deeper/mine.db"));
        home.storeDbPath(db);
        QProcess app;
        const QString out = runUntil(app, home, [&] { return AppHome::tablesOf(db) == kTables; });
        QCOMPARE(AppHome::tablesOf(db), kTables);
        QVERIFY2(out.contains(QStringLiteral("DBPATH: \"%1\"").arg(db)), qPrintable(out));
        QVERIFY(!QFile::exists(home.defaultDb()));
    }

    void unusableDatabaseEndsAbnormally_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a directory") << "directory";
        QTest::newRow("not a database") << "text";
    }

    void unusableDatabaseEndsAbnormally()
    {
        QFETCH(QString, kind);
        AppHome home;
        QString db = home.path(QStringLiteral("stored.db"));
        const QByteArray notes("shopping list: milk, bread\n");
        if (kind == QLatin1String("directory")) {
            QDir().mkpath(db);
        } else {
            QFile f(db);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(notes);
        }
        home.storeDbPath(db);
        QProcess app;
        const QString out = runUntil(app, home, {});
        QCOMPARE(app.exitStatus(), QProcess::CrashExit);
        QVERIFY2(out.contains(QStringLiteral("Cannot open SQLite database")), qPrintable(out));
        if (kind == QLatin1String("text")) {
            QFile f(db);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), notes);
        }
    }

    // A file of an earlier version (here: without its indexes) is prepared before the main
    // window, which then comes as for any file.
    void showsItsWindow_data()
    {
        QTest::addColumn<bool>("older");
        QTest::newRow("a new file") << false;
        QTest::newRow("an older file") << true;
    }

    void showsItsWindow()
    {
        QFETCH(bool, older);
        const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (xdotool.isEmpty())
            QFAIL("xdotool is missing (scripts/setup.sh installs it)");
        XvfbDisplay server;
        const QString error = server.start();
        if (!error.isEmpty())
            QFAIL(qPrintable(error));

        AppHome home;
        qint64 indexes = 0;
        if (older) {
            prepareSession(home.defaultDb(), home.path(QStringLiteral("config/Brisvale")),
                           Stage::LoginPage);
            if (QTest::currentTestFailed())
                return;
            indexes = dropIndexes(home.defaultDb());
            QVERIFY(indexes > 0);
        }
        QProcessEnvironment env = home.environment();
        env.insert(QStringLiteral("DISPLAY"), server.name());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // Once seen, the window counts as shown: Qt may unmap and map it again while it
        // settles, and a second look must not undo the first.
        bool seen = false;
        const auto windowShown = [&] {
            if (seen)
                return true;
            QProcess search;
            search.setProcessEnvironment(env);
            search.start(xdotool,
                         { QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                           QStringLiteral("--name"), QStringLiteral("^Dayledger$") });
            search.waitForFinished();
            seen = search.exitCode() == 0 && !search.readAllStandardOutput().trimmed().isEmpty();
            return seen;
        };
        QProcess app;
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.start(QStringLiteral(DAYLEDGER_EXECUTABLE), {});
        QVERIFY(app.waitForStarted());
        // On failure, what the app said tells a crash at start from a slow window.
        QTRY_VERIFY2_WITH_TIMEOUT(windowShown(), qPrintable(QString::fromLocal8Bit(app.readAll())),
                                  20000);
        QCOMPARE(AppHome::tablesOf(home.defaultDb()), kTables);
        if (older)
            QCOMPARE(dropIndexes(home.defaultDb(), false), indexes);
        app.terminate();
        QVERIFY(app.waitForFinished(5000));
    }
};

DAYLEDGER_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
