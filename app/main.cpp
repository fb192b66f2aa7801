#include "AuthService.h"
#include "CustomerService.h"
#include "CustomerTableModel.h"
#include "DatabaseWorker.h"
#include "DbManager.h"
#include "Logging.h"
#include "NotificationService.h"
#include "SettingsService.h"
#include "SyncPasswordStore.h"
#include "SyncService.h"
#include "SyncWorker.h"
#include "TaskExchange.h"
#include "TaskService.h"
#include "TaskTableModel.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlExtensionPlugin>
#include <QQuickStyle>
#include <QStandardPaths>

Q_IMPORT_QML_PLUGIN(OrvaneQmlPlugin)

int main(int argc, char *argv[])
{
    // A widgets application because the chart page's Qt Charts needs one; no widget is shown.
    QApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Universal"));

    SettingsService settings;
    const QString defaultDbPath = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
        + QStringLiteral("/dayledger2.db");
    const QString dbPath = settings.dbPath().isEmpty() ? defaultDbPath : settings.dbPath();
    qCDebug(lcApp) << "DBPATH:" << dbPath;

    QDir().mkpath(QFileInfo(dbPath).absolutePath());
    // The one connection of the process: made before every object that queries it, so it
    // goes after them and still before the application object, while Qt SQL's registry of
    // connections and drivers exists (a static one would be released after it is gone).
    DbManager dbManager;
    if (!dbManager.open(dbPath))
        qFatal("Cannot open SQLite database");
    dbManager.createSchema();

    TaskTableModel taskModel;
    CustomerTableModel customerModel;
    AuthService auth(&dbManager);
    TaskService taskService(&dbManager, &auth, &taskModel);
    CustomerService customerService(&dbManager, &auth, &customerModel);
    QObject::connect(&customerService, &CustomerService::tasksChanged, &taskService,
                     &TaskService::onTasksChanged);
    // Long jobs (imports, exports) on a thread and connection of their own.
    DatabaseWorker worker(dbPath);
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
    context->setContextProperty(QStringLiteral("dbPath"), dbPath);
    context->setContextProperty(QStringLiteral("defaultDbPath"), defaultDbPath);

    NotificationService notifier(&taskService, &settings);
    context->setContextProperty(QStringLiteral("settings"), &settings);
    context->setContextProperty(QStringLiteral("notifier"), &notifier);
    notifier.start();
    QObject::connect(&auth, &AuthService::loggedOut, &notifier,
                     &NotificationService::clearNotified);

#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    engine.loadFromModule(QStringLiteral("OrvaneQml"), QStringLiteral("Main"));
#else
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/OrvaneQml/Main.qml")));
#endif
    if (engine.rootObjects().isEmpty())
        return -1;
    return app.exec();
}
