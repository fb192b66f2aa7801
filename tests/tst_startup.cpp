// Starts the real executable, as a user would, on temporary HOME and XDG directories.
#include "AppHome.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

const QStringList kTables{ "customer_contacts", "customers", "tasks", "users" };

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

class TestStartup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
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

    void showsItsWindow()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (xvfb.isEmpty() || xdotool.isEmpty())
            QSKIP("Xvfb and xdotool are needed (scripts/setup.sh installs them)");
        int display = 90;
        while (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display))
               || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(display)))
            ++display;
        const QString name = QStringLiteral(":%1").arg(display);
        QProcess server;
        server.start(xvfb, { name, QStringLiteral("-screen"), QStringLiteral("0"),
                             QStringLiteral("1400x800x24"), QStringLiteral("-nolisten"),
                             QStringLiteral("tcp") });
        QVERIFY(server.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display)), 10000);

        AppHome home;
        QProcessEnvironment env = home.environment();
        env.insert(QStringLiteral("DISPLAY"), name);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        const auto windowShown = [&] {
            QProcess search;
            search.setProcessEnvironment(env);
            search.start(xdotool, { QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                    QStringLiteral("--name"), QStringLiteral("^Dayledger$") });
            search.waitForFinished();
            return search.exitCode() == 0 && !search.readAllStandardOutput().trimmed().isEmpty();
        };
        QProcess app;
        app.setProcessEnvironment(env);
        app.start(QStringLiteral(DAYLEDGER_EXECUTABLE), {});
        QVERIFY(app.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(windowShown(), 20000);
        QCOMPARE(AppHome::tablesOf(home.defaultDb()), kTables);
        app.terminate();
        QVERIFY(app.waitForFinished(5000));
        server.terminate();
        server.waitForFinished(5000);
    }
};

DAYLEDGER_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
