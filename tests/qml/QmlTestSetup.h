/*
 * Builds the application's service objects once around a single open database and publishes them
 * to QML tests as context properties. The constructor opens the database first, then creates
 * settings, models, services and workers in dependency order, joining them with raw pointers and
 * signal connections. Qt Quick Test then hands over an engine, and the slot puts the same objects
 * into its root context. State such as the logged-in account therefore lives in this object, not
 * in an engine. The destructor takes the objects down before the database they use.
 */
#pragma once

#include "AuthService.h"
#include "BackgroundMode.h"
#include "BackupService.h"
#include "CustomerService.h"
#include "CustomerTableModel.h"
#include "DatabaseWorker.h"
#include "DbManager.h"
#include "DeleteUndo.h"
#include "DesktopNotifications.h"
#include "NotificationService.h"
#include "ReminderBubble.h"
#include "SettingsService.h"
#include "SyncPasswordStore.h"
#include "SyncService.h"
#include "SyncWorker.h"
#include "TableRows.h"
#include "TaskExchange.h"
#include "TaskService.h"
#include "TaskTableModel.h"

#include <QDBusConnection>
#include <QObject>
#include <QQmlContext>
#include <QQmlEngine>
#include <QString>
#include <QtGlobal>

#include <memory>

// The application's real backend on a fresh database in the test's temporary
// directories, handed to each QML engine under the application's names. The
// reminder timer is not started, so that no toast turns up in the middle of a
// test; a test that needs a reminder emits notifier.taskDueSoon itself. The desktop
// notifications have no bus (the C++ tests bring a private one), so a test emits
// reminderBubble's signals itself too.
// With DAYLEDGER_TEST_READ_ONLY_DATABASE set, the database holds the account
// "reader" (password "password1") with one task and one customer, and is opened
// as one that cannot be written.
class QmlTestSetup : public QObject
{
    Q_OBJECT
public:
    QmlTestSetup(const QString &dbPath, const QString &defaultDbPath)
        : m_dbPath(dbPath)
        , m_defaultDbPath(defaultDbPath)
    {
        // Only the presence of the variable counts, not its value: setting it to 0 also selects
        // the read-only run.
        const bool readOnly = qEnvironmentVariableIsSet("DAYLEDGER_TEST_READ_ONLY_DATABASE");
        // The fixture has to be written before the open below, because a read-only connection
        // could create neither the schema nor the rows.
        if (readOnly)
            writeReadOnlyFixture();
        // qFatal ends the process, so everything after this line can count on an open database.
        if (!m_db.open(m_dbPath, readOnly ? DbManager::ReadOnly : DbManager::ReadWrite))
            qFatal("Cannot open SQLite database");
        // In a read-only run the fixture has already created the schema through its own
        // connection.
        if (!readOnly)
            m_db.createSchema();
        m_settings = std::make_unique<SettingsService>();
        m_taskModel = std::make_unique<TaskTableModel>();
        m_customerModel = std::make_unique<CustomerTableModel>();
        m_auth = std::make_unique<AuthService>(&m_db);
        m_taskService = std::make_unique<TaskService>(&m_db, m_auth.get(), m_taskModel.get());
        m_customerService = std::make_unique<CustomerService>(&m_db, m_auth.get(),
                                                              m_customerModel.get());
        // The two services do not know each other; this connection is how the task service learns
        // that a customer action touched tasks.
        QObject::connect(m_customerService.get(), &CustomerService::tasksChanged,
                         m_taskService.get(), &TaskService::onTasksChanged);
        // Both services share this one object, and QML sees the same one as deleteUndo.
        m_deleteUndo = std::make_unique<DeleteUndo>(m_auth.get());
        m_taskService->setDeleteUndo(m_deleteUndo.get());
        m_customerService->setDeleteUndo(m_deleteUndo.get());
        // The worker is given the path, not m_db, so it is tied to the file and not to this
        // connection. The sync worker below is built the same way.
        m_worker = std::make_unique<DatabaseWorker>(m_dbPath);
        m_taskService->setWorker(m_worker.get());
        m_taskExchange = std::make_unique<TaskExchange>(m_worker.get(), m_auth.get(),
                                                        m_taskService.get());
        m_syncWorker = std::make_unique<SyncWorker>(m_dbPath);
        m_syncPasswords = std::make_unique<SyncPasswordStore>();
        m_syncService = std::make_unique<SyncService>(&m_db, m_auth.get(), m_syncWorker.get(),
                                                      m_syncPasswords.get());
        QObject::connect(m_syncService.get(), &SyncService::tasksChanged, m_taskService.get(),
                         &TaskService::onTasksChanged);
        m_notifier = std::make_unique<NotificationService>(m_taskService.get(), m_settings.get());
        // The notifier outlives a login, so a logout has to tell it to clear what it holds before
        // another account logs in.
        QObject::connect(m_auth.get(), &AuthService::loggedOut, m_notifier.get(),
                         &NotificationService::clearNotified);
        // Naming a connection that was never registered gives a QDBusConnection that is not
        // connected. No code in the process may register one called "no bus", or this would attach
        // to it.
        m_bubbles = std::make_unique<DesktopNotifications>(
            QDBusConnection(QStringLiteral("no bus")), QStringLiteral("Dayledger"),
            QStringLiteral("com.brisvale.Dayledger"));
        m_reminderBubble = std::make_unique<ReminderBubble>(m_bubbles.get(), m_notifier.get(),
                                                            m_taskService.get(), m_auth.get());
        m_background = std::make_unique<BackgroundMode>(m_settings.get(), m_auth.get());
        m_backups = std::make_unique<BackupService>(m_dbPath, m_worker.get(), m_auth.get());
        // Uses the connection of m_db itself, so it has to come after the open.
        m_tableRows = std::make_unique<TableRows>(m_db.database());
    }

    // The objects hold raw pointers to each other, so a user goes before what it uses. m_db is a
    // plain member and is destroyed only after this body has run.
    ~QmlTestSetup() override
    {
        // Reverse order of construction, as at the end of the application.
        m_backups.reset();
        m_tableRows.reset();
        m_background.reset();
        m_reminderBubble.reset();
        m_bubbles.reset();
        m_notifier.reset();
        m_syncService.reset();
        m_syncPasswords.reset();
        m_syncWorker.reset();
        m_taskExchange.reset();
        m_worker.reset();
        m_deleteUndo.reset();
        m_customerService.reset();
        m_taskService.reset();
        m_auth.reset();
        m_customerModel.reset();
        m_taskModel.reset();
        m_settings.reset();
    }

public Q_SLOTS:
    // Qt Quick Test finds this slot by its name and signature, so neither may change. It runs
    // before the engine loads the test's QML, so the names already resolve there. The context does
    // not own the objects: they must outlive the engine, and changes one test makes to them are
    // still there for the next engine.
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        QQmlContext *context = engine->rootContext();
        context->setContextProperty(QStringLiteral("auth"), m_auth.get());
        context->setContextProperty(QStringLiteral("taskModel"), m_taskModel.get());
        context->setContextProperty(QStringLiteral("taskService"), m_taskService.get());
        context->setContextProperty(QStringLiteral("customerModel"), m_customerModel.get());
        context->setContextProperty(QStringLiteral("customerService"), m_customerService.get());
        context->setContextProperty(QStringLiteral("taskExchange"), m_taskExchange.get());
        context->setContextProperty(QStringLiteral("syncService"), m_syncService.get());
        context->setContextProperty(QStringLiteral("deleteUndo"), m_deleteUndo.get());
        // The two paths are passed as string values, unlike the live objects around them.
        context->setContextProperty(QStringLiteral("dbPath"), m_dbPath);
        context->setContextProperty(QStringLiteral("defaultDbPath"), m_defaultDbPath);
        context->setContextProperty(QStringLiteral("settings"), m_settings.get());
        context->setContextProperty(QStringLiteral("notifier"), m_notifier.get());
        context->setContextProperty(QStringLiteral("reminderBubble"), m_reminderBubble.get());
        context->setContextProperty(QStringLiteral("backgroundMode"), m_background.get());
        context->setContextProperty(QStringLiteral("database"), &m_db);
        context->setContextProperty(QStringLiteral("backups"), m_backups.get());
        context->setContextProperty(QStringLiteral("testDatabase"), m_tableRows.get());
    }

private:
    void writeReadOnlyFixture() const
    {
        // This manager lives only in this function, so the writing is over before the constructor
        // opens m_db on the same file.
        DbManager writer(QStringLiteral("fixture"));
        if (!writer.open(m_dbPath))
            qFatal("Cannot write the read-only fixture");
        writer.createSchema();
        AuthService auth(&writer);
        const QString password = QStringLiteral("password1");
        auth.registerUser(QStringLiteral("reader"), password, QStringLiteral("Reader"));
        // Both services below work through this auth object, so the login comes before anything is
        // created.
        auth.login(QStringLiteral("reader"), password);
        // No view shows the fixture's rows, so both services get a null model.
        TaskService tasks(&writer, &auth, nullptr);
        // The date is relative to the run: written on Monday at 10:00, it is Tuesday at 10:00.
        // Tests cannot expect a fixed date here.
        tasks.createTask(QStringLiteral("Kept as it is"), QDateTime::currentDateTime().addDays(1));
        CustomerService customers(&writer, &auth, nullptr);
        customers.createCustomer(QStringLiteral("Kept Ltd"), QString(), {});
    }

    // Declared first, so it is destroyed last. It is also constructed before m_dbPath is set,
    // which is why the path is passed to open() instead.
    DbManager m_db;
    QString m_dbPath;
    QString m_defaultDbPath;
    std::unique_ptr<SettingsService> m_settings;
    std::unique_ptr<TaskTableModel> m_taskModel;
    std::unique_ptr<CustomerTableModel> m_customerModel;
    std::unique_ptr<AuthService> m_auth;
    std::unique_ptr<TaskService> m_taskService;
    std::unique_ptr<CustomerService> m_customerService;
    std::unique_ptr<DeleteUndo> m_deleteUndo;
    std::unique_ptr<DatabaseWorker> m_worker;
    std::unique_ptr<TaskExchange> m_taskExchange;
    std::unique_ptr<SyncWorker> m_syncWorker;
    std::unique_ptr<SyncPasswordStore> m_syncPasswords;
    std::unique_ptr<SyncService> m_syncService;
    std::unique_ptr<NotificationService> m_notifier;
    std::unique_ptr<DesktopNotifications> m_bubbles;
    std::unique_ptr<ReminderBubble> m_reminderBubble;
    std::unique_ptr<BackgroundMode> m_background;
    std::unique_ptr<BackupService> m_backups;
    std::unique_ptr<TableRows> m_tableRows;
};
