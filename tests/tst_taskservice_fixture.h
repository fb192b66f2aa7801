#pragma once

// Shared set-up of the task service suites: a template database with two signed-up users,
// copied into a fresh file for every test, and helpers that write rows directly.

#include "AuthService.h"
#include "DbManager.h"
#include "StoredTime.h"
#include "TaskService.h"
#include "TaskTableModel.h"
#include "TestSupport.h"

#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>

#include <memory>

namespace TaskFixture {

constexpr int kAnn = 1;
constexpr int kBen = 2;

inline QString storedText(const QDateTime &dateTime)
{
    return StoredTime::text(dateTime);
}

inline QDateTime localTime(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute));
}

inline QDateTime utcTime(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC);
}

// Every signal of the service and the model's reset, in the order they came.
class Recorder : public QObject
{
public:
    Recorder(TaskService *s, TaskTableModel *m)
    {
        const auto record = [this](const char *name) {
            return [this, name] { names << QString::fromLatin1(name); };
        };
        connect(s, &TaskService::pageSizeChanged, this, record("pageSize"));
        connect(s, &TaskService::currentPageChanged, this, record("currentPage"));
        connect(s, &TaskService::totalPagesChanged, this, record("totalPages"));
        connect(s, &TaskService::filterNameChanged, this, record("filterName"));
        connect(s, &TaskService::filterActiveChanged, this, record("filterActive"));
        connect(s, &TaskService::filterExpireFromChanged, this, record("filterExpireFrom"));
        connect(s, &TaskService::filterExpireToChanged, this, record("filterExpireTo"));
        connect(s, &TaskService::filterLevelChanged, this, record("filterLevel"));
        connect(s, &TaskService::statisticsChanged, this, record("statistics"));
        connect(s, &TaskService::countsChanged, this, record("counts"));
        connect(s, &TaskService::countsLevelChanged, this, record("countsLevel"));
        connect(s, &TaskService::sortChanged, this, record("sort"));
        connect(s, &TaskService::tasksChanged, this, record("tasks"));
        connect(s, &TaskService::rangeLoaded, this, record("range"));
        if (m)
            connect(m, &QAbstractItemModel::modelReset, this, record("reset"));
    }
    QStringList names;
};

// Base of the suites: init() gives each test its own database file and settings; ann is
// signed in, ben has an account of his own, and nobody is a service that no one signed in to.
// Signing in is slow on purpose (PBKDF2), so the accounts sign in once, on the template file
// through a connection of their own; every copy holds the same users.
class Base : public QObject
{
protected:
    QString m_template;
    std::unique_ptr<DbManager> m_accounts;
    std::unique_ptr<DbManager> m_db;
    std::unique_ptr<AuthService> m_ann;
    std::unique_ptr<AuthService> m_ben;
    std::unique_ptr<AuthService> m_nobody;

    void prepareTemplate()
    {
        m_template = TestSupport::freshDbPath();
        m_accounts = std::make_unique<DbManager>(QStringLiteral("accounts"));
        QVERIFY(m_accounts->open(m_template));
        m_accounts->createSchema();
        m_ann = std::make_unique<AuthService>(m_accounts.get());
        m_ben = std::make_unique<AuthService>(m_accounts.get());
        m_nobody = std::make_unique<AuthService>(m_accounts.get());
        const QString password = QStringLiteral("password1");
        QVERIFY(m_ann->registerUser(QStringLiteral("ann"), password, QStringLiteral("Ann")));
        QVERIFY(m_ann->registerUser(QStringLiteral("ben"), password, QStringLiteral("Ben")));
        QVERIFY(m_ann->login(QStringLiteral("ann"), password));
        QVERIFY(m_ben->login(QStringLiteral("ben"), password));
        QCOMPARE(m_ann->userId(), kAnn);
        QCOMPARE(m_ben->userId(), kBen);
    }

    // A fresh copy of the template on a fresh manager; the sign-ins stay, as they live in
    // the authentication services.
    void freshDatabase()
    {
        TestSupport::clearSettings();
        const QString path = TestSupport::freshDbPath();
        QVERIFY(TestSupport::copyDatabase(m_accounts->database(), path));
        m_db.reset();
        m_db = std::make_unique<DbManager>();
        QVERIFY(m_db->open(path));
    }

    QSqlDatabase db() const { return m_db->database(); }

    void exec(const QString &sql)
    {
        QSqlQuery q(db());
        QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
    }

    QVariant scalar(const QString &sql)
    {
        QSqlQuery q(db());
        if (!q.exec(sql) || !q.next())
            return QVariant();
        return q.value(0);
    }

    int addCustomer(int user, const QString &name)
    {
        QSqlQuery q(db());
        q.prepare(QStringLiteral("INSERT INTO customers (user_id, name) VALUES (:u, :n)"));
        q.bindValue(QStringLiteral(":u"), user);
        q.bindValue(QStringLiteral(":n"), name);
        if (!q.exec())
            return -1;
        return q.lastInsertId().toInt();
    }

    // Writes a task as the task dialog would store it (due time as UTC text plus seconds).
    int addTask(int user, const QString &name, int level = 1, const QVariant &active = 0,
                const QDateTime &due = QDateTime(), int customer = 0,
                const QString &createAt = QString())
    {
        QSqlQuery q(db());
        q.prepare(QStringLiteral(
            "INSERT INTO tasks (user_id, name, level, active, expire_at, expire_at_epoch, customer_id,"
            " create_at) VALUES (:u, :n, :l, :a, :e, :s, :c, COALESCE(:t, CURRENT_TIMESTAMP))"));
        q.bindValue(QStringLiteral(":u"), user);
        q.bindValue(QStringLiteral(":n"), name);
        q.bindValue(QStringLiteral(":l"), level);
        q.bindValue(QStringLiteral(":a"), active);
        q.bindValue(QStringLiteral(":e"), due.isValid() ? QVariant(storedText(due)) : QVariant());
        q.bindValue(QStringLiteral(":s"),
                    due.isValid() ? QVariant(due.toSecsSinceEpoch()) : QVariant());
        q.bindValue(QStringLiteral(":c"), customer);
        q.bindValue(QStringLiteral(":t"), createAt.isEmpty() ? QVariant() : QVariant(createAt));
        if (!q.exec())
            return -1;
        return q.lastInsertId().toInt();
    }

    static QList<int> ids(const TaskTableModel &model)
    {
        QList<int> result;
        for (int row = 0; row < model.rowCountQml(); ++row)
            result << model.taskIdAt(row);
        return result;
    }

    static QStringList names(const TaskTableModel &model)
    {
        QStringList result;
        for (int row = 0; row < model.rowCountQml(); ++row)
            result << model.nameAt(row);
        return result;
    }

    // The names on every page, first to last.
    static QStringList allPages(TaskService &service, const TaskTableModel &model)
    {
        QStringList result;
        service.loadPage(1);
        const int pages = service.totalPages();
        for (int page = 1; page <= pages; ++page) {
            service.loadPage(page);
            result << names(model);
        }
        return result;
    }
};

} // namespace TaskFixture
