#include "AuthService.h"
#include "BackupService.h"
#include "CustomerService.h"
#include "CustomerTableModel.h"
#include "DatabaseWorker.h"
#include "DbManager.h"
#include "Logging.h"
#include "NotificationService.h"
#include "SettingsService.h"
#include "TaskService.h"
#include "TaskTableModel.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlExtensionPlugin>
#include <QQuickStyle>
#include <QStandardPaths>

Q_IMPORT_QML_PLUGIN(OrvaneQmlPlugin)

// The one connection of the process: it outlives every object that queries it.
static DbManager g_dbManager;

int main(int argc, char *argv[])
{
    // A widgets application because the chart page's Qt Charts needs one; no widget is shown.
    QApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Universal"));

    SettingsService settings;
    const QString defaultDbPath =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
        + QStringLiteral("/dayledger2.db");
    const QString dbPath = settings.dbPath().isEmpty() ? defaultDbPath : settings.dbPath();
    qCDebug(lcApp) << "DBPATH:" << dbPath;

    QDir().mkpath(QFileInfo(dbPath).absolutePath());
    if (!g_dbManager.open(dbPath))
        qFatal("Cannot open SQLite database");
    g_dbManager.createSchema();

    TaskTableModel taskModel;
    CustomerTableModel customerModel;
    AuthService auth(&g_dbManager);
    TaskService taskService(&g_dbManager, &auth, &taskModel);
    CustomerService customerService(&g_dbManager, &auth, &customerModel);
    QObject::connect(&customerService, &CustomerService::tasksChanged,
                     &taskService, &TaskService::onTasksChanged);

    QQmlApplicationEngine engine;
    QQmlContext *context = engine.rootContext();
    context->setContextProperty(QStringLiteral("auth"), &auth);
    context->setContextProperty(QStringLiteral("taskModel"), &taskModel);
    context->setContextProperty(QStringLiteral("taskService"), &taskService);
    context->setContextProperty(QStringLiteral("customerModel"), &customerModel);
    context->setContextProperty(QStringLiteral("customerService"), &customerService);
    context->setContextProperty(QStringLiteral("dbPath"), dbPath);
    context->setContextProperty(QStringLiteral("defaultDbPath"), defaultDbPath);
    context->setContextProperty(QStringLiteral("database"), &g_dbManager);

    // Long work (backups among it) runs on a connection and thread of its own.
    DatabaseWorker worker(dbPath);
    BackupService backups(dbPath, &worker);
    context->setContextProperty(QStringLiteral("backups"), &backups);
    backups.backUpIfDue();
    QObject::connect(&auth, &AuthService::loggedInChanged, &backups, [&auth, &backups] {
        if (auth.loggedIn())
            backups.backUpIfDue();
    });
    // A restored file is read afresh by a new process; this one only ends.
    bool restart = false;
    QObject::connect(&backups, &BackupService::restored, &app, [&restart] {
        restart = true;
        QCoreApplication::quit();
    });

    NotificationService notifier(&taskService, &settings);
    context->setContextProperty(QStringLiteral("settings"), &settings);
    context->setContextProperty(QStringLiteral("notifier"), &notifier);
    notifier.start();
    QObject::connect(&auth, &AuthService::loggedOut, &notifier, &NotificationService::clearNotified);

#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    engine.loadFromModule(QStringLiteral("OrvaneQml"), QStringLiteral("Main"));
#else
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/OrvaneQml/Main.qml")));
#endif
    if (engine.rootObjects().isEmpty())
        return -1;
    const int status = app.exec();
    if (restart && !QProcess::startDetached(QCoreApplication::applicationFilePath(),
                                            QCoreApplication::arguments().mid(1)))
        qCWarning(lcApp) << "Cannot start Dayledger again after the restore";
    return status;
}
