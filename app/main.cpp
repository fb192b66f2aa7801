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
#include <QMessageBox>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlExtensionPlugin>
#include <QQuickStyle>
#include <QStandardPaths>
#include <QTextStream>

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

// The whole application; `restart` tells whether it asked to be started again.
int run(QApplication &app, const QString &appId, bool &restart)
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    InstanceGuard instance(appId, bus,
                           QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
    switch (instance.claim()) {
    case InstanceGuard::Claim::First: break;
    case InstanceGuard::Claim::HandedOver:
        QTextStream(stdout) << QCoreApplication::translate(
            "main", "Dayledger is already running: its window was brought forward.")
                            << '\n';
        return 0;
    case InstanceGuard::Claim::NoAnswer:
        QTextStream(stderr) << QCoreApplication::translate(
            "main", "Dayledger is already running but does not answer.")
                            << '\n';
        return 1;
    }

    SettingsService settings;
    const QString defaultDbPath = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
        + QStringLiteral("/dayledger2.db");
    const QString dbPath = settings.dbPath().isEmpty() ? defaultDbPath : settings.dbPath();
    qCDebug(lcApp) << "DBPATH:" << dbPath;

    QDir().mkpath(QFileInfo(dbPath).absolutePath());
    DatabaseLock dbLock(dbPath);
    if (dbLock.acquire() == DatabaseLock::State::InUse) {
        QTextStream(stderr) << DatabaseLock::inUseMessage() << '\n';
        QMessageBox::warning(nullptr, QStringLiteral("Dayledger"), DatabaseLock::inUseMessage());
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

    TaskTableModel taskModel;
    CustomerTableModel customerModel;
    AuthService auth(&dbManager);
    TaskService taskService(&dbManager, &auth, &taskModel);
    CustomerService customerService(&dbManager, &auth, &customerModel);
    QObject::connect(&customerService, &CustomerService::tasksChanged, &taskService,
                     &TaskService::onTasksChanged);
    DeleteUndo deleteUndo(&auth);
    taskService.setDeleteUndo(&deleteUndo);
    customerService.setDeleteUndo(&deleteUndo);
    // Long jobs (Delete Done, imports, exports, backups) on a thread and connection of their own.
    DatabaseWorker worker(dbPath);
    taskService.setWorker(&worker);
    TaskExchange taskExchange(&worker, &auth, &taskService);
    // CalDAV sync on a thread, connection and network access of its own.
    SyncWorker syncWorker(dbPath);
    SyncPasswordStore syncPasswords;
    SyncService syncService(&dbManager, &auth, &syncWorker, &syncPasswords);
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

    QQmlApplicationEngine engine;
    QQmlContext *context = engine.rootContext();
    context->setContextProperty(QStringLiteral("auth"), &auth);
    context->setContextProperty(QStringLiteral("taskModel"), &taskModel);
    context->setContextProperty(QStringLiteral("taskService"), &taskService);
    context->setContextProperty(QStringLiteral("customerModel"), &customerModel);
    context->setContextProperty(QStringLiteral("customerService"), &customerService);
    context->setContextProperty(QStringLiteral("taskExchange"), &taskExchange);
    context->setContextProperty(QStringLiteral("syncService"), &syncService);
    context->setContextProperty(QStringLiteral("deleteUndo"), &deleteUndo);
    context->setContextProperty(QStringLiteral("dbPath"), dbPath);
    context->setContextProperty(QStringLiteral("defaultDbPath"), defaultDbPath);
    context->setContextProperty(QStringLiteral("database"), &dbManager);

    BackupService backups(dbPath, &worker);
    context->setContextProperty(QStringLiteral("backups"), &backups);
    backups.backUpIfDue();
    QObject::connect(&auth, &AuthService::loggedInChanged, &backups, [&auth, &backups] {
        if (auth.loggedIn())
            backups.backUpIfDue();
    });
    // A restored file is read afresh by a new process; this one only ends.
    QObject::connect(&backups, &BackupService::restored, &app, [&restart] {
        restart = true;
        QCoreApplication::quit();
    });

    NotificationService notifier(&taskService, &settings);
    context->setContextProperty(QStringLiteral("settings"), &settings);
    context->setContextProperty(QStringLiteral("notifier"), &notifier);
    notifier.start();
    QObject::connect(&auth, &AuthService::loggedOut, &notifier,
                     &NotificationService::clearNotified);

    DesktopNotifications desktopNotifications(bus, QStringLiteral("Dayledger"), appId);
    ReminderBubble reminderBubble(&desktopNotifications, &notifier, &taskService, &auth);
    BackgroundMode background(&settings, &auth);
    QObject::connect(&instance, &InstanceGuard::activateRequested, &background,
                     &BackgroundMode::showWindow);
    context->setContextProperty(QStringLiteral("reminderBubble"), &reminderBubble);
    context->setContextProperty(QStringLiteral("backgroundMode"), &background);

#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    engine.loadFromModule(QStringLiteral("OrvaneQml"), QStringLiteral("Main"));
#else
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/OrvaneQml/Main.qml")));
#endif
    if (engine.rootObjects().isEmpty())
        return -1;
    return app.exec();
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
