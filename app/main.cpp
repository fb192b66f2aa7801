#include "AuthService.h"
#include "BackgroundMode.h"
#include "BackupService.h"
#include "CustomerService.h"
#include "CustomerTableModel.h"
#include "DatabaseLock.h"
#include "DatabasePreparation.h"
#include "DatabaseWorker.h"
#include "DbManager.h"
#include "DeleteUndo.h"
#include "DesktopNotifications.h"
#include "InstanceGuard.h"
#include "Logging.h"
#include "NotificationService.h"
#include "ReminderBubble.h"
#include "SettingsService.h"
#include "SyncPasswordStore.h"
#include "SyncService.h"
#include "SyncWorker.h"
#include "TaskExchange.h"
#include "TaskService.h"
#include "TaskTableModel.h"
#include "Translations.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlExtensionPlugin>
#include <QQuickStyle>
#include <QStandardPaths>
#include <QTextStream>
#include <QTimer>

Q_IMPORT_QML_PLUGIN(OrvaneQmlPlugin)

namespace {

// A file that needs an upgrade or an index build gets a window that says so while a worker
// prepares it; closing that window gives up (false) and ends the application.
bool prepareDatabase(QApplication &app, DbManager &db)
{
    std::unique_ptr<QQmlApplicationEngine> window;
    const bool quitOnClose = app.quitOnLastWindowClosed();
    app.setQuitOnLastWindowClosed(false);
    const DatabasePreparation::Outcome outcome = DatabasePreparation::run(
        db,
        [&window](DatabaseWorker &worker) {
            window = std::make_unique<QQmlApplicationEngine>();
            window->rootContext()->setContextProperty(QStringLiteral("preparation"), &worker);
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
            window->loadFromModule(QStringLiteral("OrvaneQml"), QStringLiteral("PreparingWindow"));
#else
            window->load(QUrl(QStringLiteral("qrc:/qt/qml/OrvaneQml/PreparingWindow.qml")));
#endif
        },
        [&window] { window.reset(); });
    app.setQuitOnLastWindowClosed(quitOnClose);
    return outcome != DatabasePreparation::Outcome::Cancelled;
}

// The services, the window and what joins them, made and released in this order: the
// engine goes after the objects made after it, which its documents no longer reach then.
struct Session
{
    Session(QApplication &app, DbManager &db, SettingsService &settings, const QString &dbPath,
            const QDBusConnection &bus, const QString &appId)
        : auth(&db)
        , taskService(&db, &auth, &taskModel)
        , customerService(&db, &auth, &customerModel)
        , deleteUndo(&auth)
        , worker(dbPath)
        , taskExchange(&worker, &auth, &taskService)
        , syncWorker(dbPath)
        , syncService(&db, &auth, &syncWorker, &syncPasswords)
        , backups(dbPath, &worker, &auth)
        , notifier(&taskService, &settings)
        , desktopNotifications(bus, QStringLiteral("Dayledger"), appId)
        , reminderBubble(&desktopNotifications, &notifier, &taskService, &auth)
        , background(&settings, &auth)
    {
        taskService.setDeleteUndo(&deleteUndo);
        customerService.setDeleteUndo(&deleteUndo);
        taskService.setWorker(&worker);
        taskExchange.setSettings(&settings);
        connectChanges();
        connectBackups(app);
        QObject::connect(&auth, &AuthService::loggedOut, &notifier,
                         &NotificationService::clearNotified);
    }

    void connectChanges()
    {
        QObject::connect(&customerService, &CustomerService::tasksChanged, &taskService,
                         &TaskService::onTasksChanged);
        QObject::connect(&taskService, &TaskService::tasksChanged, &syncService,
                         &SyncService::noteLocalChange);
        QObject::connect(&taskService, &TaskService::countsChanged, &syncService,
                         &SyncService::noteLocalChange);
        QObject::connect(&customerService, &CustomerService::tasksChanged, &syncService,
                         &SyncService::noteLocalChange);
        QObject::connect(&syncService, &SyncService::tasksChanged, &taskService,
                         &TaskService::onTasksChanged);
        QObject::connect(&syncService, &SyncService::tasksChanged, &taskService,
                         &TaskService::tasksChanged);
    }

    void connectBackups(QApplication &app)
    {
        QObject::connect(&auth, &AuthService::loggedInChanged, &backups, [this] {
            if (auth.loggedIn())
                backups.backUpIfDue();
        });
        // A restored file is read afresh by a new process; this one only ends.
        QObject::connect(&backups, &BackupService::restored, &app, [this] {
            restart = true;
            QCoreApplication::quit();
        });
    }

    void expose(QQmlContext *context, DbManager &db, SettingsService &settings,
                const QString &dbPath, const QString &defaultDbPath)
    {
        const std::pair<const char *, QObject *> objects[] = {
            { "auth", &auth },
            { "taskModel", &taskModel },
            { "taskService", &taskService },
            { "customerModel", &customerModel },
            { "customerService", &customerService },
            { "taskExchange", &taskExchange },
            { "syncService", &syncService },
            { "deleteUndo", &deleteUndo },
            { "database", &db },
            { "backups", &backups },
            { "settings", &settings },
            { "notifier", &notifier },
            { "reminderBubble", &reminderBubble },
            { "backgroundMode", &background },
        };
        for (const auto &[name, object] : objects)
            context->setContextProperty(QString::fromLatin1(name), object);
        context->setContextProperty(QStringLiteral("dbPath"), dbPath);
        context->setContextProperty(QStringLiteral("defaultDbPath"), defaultDbPath);
    }

    TaskTableModel taskModel;
    CustomerTableModel customerModel;
    AuthService auth;
    TaskService taskService;
    CustomerService customerService;
    DeleteUndo deleteUndo;
    // Long jobs (Delete Done, imports, exports, backups) on a thread and connection of their own.
    DatabaseWorker worker;
    TaskExchange taskExchange;
    // CalDAV sync on a thread, connection and network access of its own.
    SyncWorker syncWorker;
    SyncPasswordStore syncPasswords;
    SyncService syncService;
    QQmlApplicationEngine engine;
    BackupService backups;
    NotificationService notifier;
    DesktopNotifications desktopNotifications;
    ReminderBubble reminderBubble;
    BackgroundMode background;
    bool restart = false;
};

// The reason a start goes no further, on stderr and in a box. Tests, which run offscreen with
// nobody to press OK, have the box answered after DAYLEDGER_TEST_MESSAGE_ANSWER_MS.
void showRefusal(const QString &text)
{
    QTextStream(stderr) << text << '\n';
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Dayledger"), text, QMessageBox::Ok);
    bool answered = false;
    const int answerAfter = qEnvironmentVariableIntValue("DAYLEDGER_TEST_MESSAGE_ANSWER_MS",
                                                         &answered);
    if (answered)
        QTimer::singleShot(answerAfter, &box, &QMessageBox::accept);
    // Platform plugins tell of what they lack (the offscreen one of size hints) in Qt's
    // unnamed category: only our own text goes out beside the box.
    QLoggingCategory::setFilterRules(QStringLiteral("default.warning=false"));
    box.exec();
}

// False, with the exit status, when another Dayledger of this session takes over.
bool claimInstance(InstanceGuard &instance, int *status)
{
    switch (instance.claim()) {
    case InstanceGuard::Claim::First: return true;
    case InstanceGuard::Claim::HandedOver:
        QTextStream(stdout) << QCoreApplication::translate(
            "main", "Dayledger is already running: its window was brought forward.")
                            << '\n';
        *status = 0;
        return false;
    case InstanceGuard::Claim::NoAnswer:
        QTextStream(stderr) << QCoreApplication::translate(
            "main", "Dayledger is already running but does not answer.")
                            << '\n';
        *status = 1;
        return false;
    }
    return true;
}

// The whole application; `restart` tells whether it asked to be started again.
int run(QApplication &app, const QString &appId, bool &restart)
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    InstanceGuard instance(appId, bus,
                           QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
    int status = 0;
    if (!claimInstance(instance, &status))
        return status;

    SettingsService settings;
    const QString defaultDbPath = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
        + QStringLiteral("/dayledger2.db");
    const QString dbPath = settings.dbPath().isEmpty() ? defaultDbPath : settings.dbPath();
    qCDebug(lcApp) << "DBPATH:" << dbPath;

    QDir().mkpath(QFileInfo(dbPath).absolutePath());
    DatabaseLock dbLock(dbPath);
    if (dbLock.acquire() == DatabaseLock::State::InUse) {
        // Nothing of this process may stand in the way while the user reads why it ends.
        instance.release();
        showRefusal(dbLock.refusal());
        return 1;
    }
    // The one connection of the process: made before every object that queries it, so it
    // goes after them and still before the application object, while Qt SQL's registry of
    // connections and drivers exists (a static one would be released after it is gone).
    DbManager dbManager;
    if (!dbManager.open(dbPath))
        qFatal("Cannot open SQLite database");
    if (!prepareDatabase(app, dbManager))
        return 0;

    Session session(app, dbManager, settings, dbPath, bus, appId);
    session.expose(session.engine.rootContext(), dbManager, settings, dbPath, defaultDbPath);
    session.backups.backUpIfDue();
    session.notifier.start();
    QObject::connect(&instance, &InstanceGuard::activateRequested, &session.background,
                     &BackgroundMode::showWindow);

#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    session.engine.loadFromModule(QStringLiteral("OrvaneQml"), QStringLiteral("Main"));
#else
    session.engine.load(QUrl(QStringLiteral("qrc:/qt/qml/OrvaneQml/Main.qml")));
#endif
    if (session.engine.rootObjects().isEmpty())
        return -1;
    status = app.exec();
    restart = session.restart;
    return status;
}

} // namespace

int main(int argc, char *argv[])
{
    // A widgets application because the chart page's Qt Charts needs one; no widget is shown.
    QApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Universal"));
    Translations::install(&app);
    // The desktop entry's id: docks and notification servers match the window to it.
    const QString appId = QStringLiteral("com.brisvale.Dayledger");
    QGuiApplication::setDesktopFileName(appId);
    QApplication::setWindowIcon(
        QIcon::fromTheme(appId, QIcon(QStringLiteral(":/icons/com.brisvale.Dayledger.svg"))));

    bool restart = false;
    const int status = run(app, appId, restart);
    // Only once the instance guard, the database lock, the window, the workers and the
    // connection are gone, so that the new process finds nothing of this one in its way.
    if (restart
        && !QProcess::startDetached(QCoreApplication::applicationFilePath(),
                                    QCoreApplication::arguments().mid(1)))
        qCWarning(lcApp) << "Cannot start Dayledger again after the restore";
    return status;
}
