// Starts the real executable, as a user would, on temporary HOME and XDG directories.
#include "TestSupport.h"
#include "XvfbServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

struct Home
{
    QTemporaryDir dir;
    QString path(const QString &rel) const { return dir.path() + QLatin1Char('/') + rel; }
    QString defaultDb() const { return path(QStringLiteral("data/dayledger/dayledger2.db")); }

    void storeDbPath(const QString &dbPath) const
    {
        QDir().mkpath(path(QStringLiteral("config/Brisvale")));
        QFile conf(path(QStringLiteral("config/Brisvale/OrvaneQtQml3.conf")));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write("[General]\ndbPath=" + dbPath.toUtf8() + "\n");
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), path(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("runtime")));
        QDir().mkpath(path(QStringLiteral("runtime")));
        QFile::setPermissions(path(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                  | QFileDevice::ExeOwner);
        return env;
    }
};

QStringList tables(const QString &file)
{
    QStringList names;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                    QStringLiteral("probe"));
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                  "AND name NOT LIKE 'sqlite_%' ORDER BY name"));
            while (q.next())
                names << q.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("probe"));
    return names;
}

const QStringList kTables{ u"customer_contacts"_s, u"customers"_s, u"tasks"_s, u"users"_s };

// Runs the app until `done` holds (then stops it) or until it ends by itself.
QString runUntil(QProcess &app, const Home &home, const std::function<bool()> &done)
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

class TestStartup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstStartCreatesDefaultDatabase()
    {
        Home home;
        QProcess app;
        const QString db = home.defaultDb();
        const QString out = runUntil(app, home, [&] { return tables(db) == kTables; });
        QCOMPARE(tables(db), kTables);
        QVERIFY2(out.contains(QStringLiteral("DBPATH: \"%1\"").arg(db)), qPrintable(out));
        QVERIFY2(!out.contains(QStringLiteral("Cannot open SQLite database")), qPrintable(out));
    }

    void storedPathInMissingDirectoryIsCreated()
    {
        Home home;
        const QString db = home.path(QStringLiteral("elsewhere/deeper/mine.db"));
        home.storeDbPath(db);
        QProcess app;
        const QString out = runUntil(app, home, [&] { return tables(db) == kTables; });
        QCOMPARE(tables(db), kTables);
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
        Home home;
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

    void showsItsWindow()
    {
        const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (xdotool.isEmpty())
            QFAIL("xdotool is missing (scripts/setup.sh installs it)");
        XvfbServer server;
        const QString error = server.start();
        if (!error.isEmpty())
            QFAIL(qPrintable(error));

        Home home;
        QProcessEnvironment env = home.environment();
        env.insert(QStringLiteral("DISPLAY"), server.display());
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
        QCOMPARE(tables(home.defaultDb()), kTables);
        app.terminate();
        QVERIFY(app.waitForFinished(5000));
    }
};

DAYLEDGER_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
