/*
 * Gives the sync tests whole devices to play against one server: a Device bundles a database, its
 * services and a sync account, and the free functions make the server's list and drive the second
 * client. The calls build on each other: makeList() gives the list's address, signIn() the user id
 * that useList() stores the account under, and useList() the server and user name that sync()
 * connects with. rows() then gives the text to compare between devices.
 */
#pragma once

#include "TestSupport.h"

#include "AuthService.h"
#include "CalDavClient.h"
#include "CalDavDiscovery.h"
#include "CustomerService.h"
#include "DbManager.h"
#include "RadicaleServer.h"
#include "SyncEngine.h"
#include "SyncStore.h"
#include "TaskExchangeStore.h"
#include "TaskService.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QSqlQuery>

// The sync tests' devices: Dayledger databases with a signed-in user, and the other CalDAV
// client (a Python one) on the same list.
namespace SyncTest {

// One password for makeList(), sync() and otherDevice(), which must agree for the server to let
// each of them in.
inline const QString kPassword = QStringLiteral("secret-1");
inline const QString kOtherDevice = QStringLiteral(DAYLEDGER_TEST_SOURCE "/caldav/other_device.py");
// Numbers the names given to DbManager, device-1, device-2, so that no two devices in a process
// share one.
inline int g_devices = 0;

// One Dayledger database with one signed-in user whose account points at a list.
struct Device
{
    explicit Device(const QString &path = TestSupport::freshDbPath())
        : path(path)
        , db(QStringLiteral("device-%1").arg(++g_devices))
        , auth(&db)
        , tasks(&db, &auth, nullptr)
        , customers(&db, &auth, nullptr)
    {
        db.open(path);
        db.createSchema();
    }

    void signIn(const QString &name)
    {
        // Only the login is checked. In these helpers a failed QVERIFY returns from the helper
        // alone, and the calling test runs on with the failure recorded.
        auth.registerUser(name, QStringLiteral("password-1"), name);
        QVERIFY(auth.login(name, QStringLiteral("password-1")));
    }

    void useList(const QString &server, const QString &user, const QString &list)
    {
        SyncStore store(db);
        SyncStore::Account account;
        account.userId = auth.userId();
        account.serverUrl = server;
        account.username = user;
        // Saved first, through a pointer: setCollection() needs the id that this leaves in
        // account.
        QVERIFY(store.saveAccount(&account));
        QVERIFY(store.setCollection(account.id, list, QStringLiteral("Dayledger")));
        syncUser = user;
        syncServer = server;
    }

    // The same list through another server address (a proxy), keeping the sync's state.
    void reach(const QString &server, const QString &list)
    {
        SyncStore store(db);
        QVERIFY(store.setAddresses(store.account(auth.userId()).id, server, list));
        syncServer = server;
    }

    // Each run gets a fresh network manager and client, so no connection carries over, while
    // requests adds up over the runs: 5 and then 3 leave 8.
    SyncOutcome sync(const QString &password = kPassword, int timeoutMs = 10000)
    {
        QNetworkAccessManager network;
        CalDavClient client(network);
        client.setCredentials(QUrl(syncServer), syncUser, password);
        client.setTimeout(timeoutMs);
        SyncOutcome outcome = SyncEngine(db, client).run(auth.userId());
        requests += client.requestCount();
        return outcome;
    }

    // 0 stands for no such task. Names should be unique within a test, as the first row found
    // wins.
    int idOf(const QString &name)
    {
        QSqlQuery query(db.database());
        query.prepare(QStringLiteral("SELECT id FROM tasks WHERE user_id = :u AND name = :n"));
        query.bindValue(QStringLiteral(":u"), auth.userId());
        query.bindValue(QStringLiteral(":n"), name);
        return query.exec() && query.next() ? query.value(0).toInt() : 0;
    }

    QString uidOf(const QString &name)
    {
        QSqlQuery query(db.database());
        query.prepare(QStringLiteral("SELECT uid FROM tasks WHERE id = :id"));
        query.bindValue(QStringLiteral(":id"), idOf(name));
        return query.exec() && query.next() ? query.value(0).toString() : QString();
    }

    // Every task as the user sees it, sorted: what two devices must agree on.
    QStringList rows()
    {
        QStringList rows;
        // The local id is left out, as it may differ between devices. An open task "Call" with uid
        // u1, level 2 and no notes, due or customer gives u1|Call||2|open||.
        TaskExchangeStore(db).forEach(auth.userId(), [&rows](int, const TaskVtodo &t) {
            rows << QStringList{ t.uid,
                                 t.name,
                                 t.notes,
                                 QString::number(t.level),
                                 t.done ? QStringLiteral("done") : QStringLiteral("open"),
                                 t.due.isValid() ? QString::number(t.due.toSecsSinceEpoch())
                                                 : QString(),
                                 t.customerName }
                        .join(QLatin1Char('|'));
            return true;
        });
        rows.sort();
        return rows;
    }

    SyncStore::Item item(const QString &name) { return SyncStore(db).item(idOf(name)); }
    int accountId() { return SyncStore(db).account(auth.userId()).id; }

    int pending() { return SyncStore(db).pendingCount(SyncStore(db).account(auth.userId()).id); }

    QString path;
    DbManager db;
    AuthService auth;
    TaskService tasks;
    CustomerService customers;
    QString syncUser;
    QString syncServer;
    qint64 requests = 0;
};

// The other CalDAV client, in the system Python.
inline QList<QJsonObject> otherDevice(const QString &list, const QString &user,
                                      const QStringList &command)
{
    QProcess process;
    // Python's errors go to the test's own error output, apart from the standard output that is
    // parsed as JSON below.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral("/usr/bin/python3"),
                  QStringList{ kOtherDevice, list, user, kPassword } + command);
    // Also taken when Python did not start or ran past 60 seconds. The caller then gets an empty
    // list, as for one with no tasks, and the warning tells them apart.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        qWarning() << "other device failed:" << command;
        return {};
    }
    QList<QJsonObject> todos;
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        if (!line.trimmed().isEmpty())
            todos.append(QJsonDocument::fromJson(line).object());
    }
    return todos;
}

inline QJsonObject todoNamed(const QList<QJsonObject> &todos, const QString &summary)
{
    for (const QJsonObject &todo : todos) {
        if (todo.value(QStringLiteral("SUMMARY")).toString() == summary)
            return todo;
    }
    return {};
}

// A new server user with a new, empty list that takes tasks (and is found again as one).
inline void makeList(RadicaleServer &server, const QString &user, QString *list)
{
    QVERIFY(server.addUser(user, kPassword));
    QNetworkAccessManager network;
    CalDavClient client(network);
    client.setCredentials(QUrl(server.url()), user, kPassword);
    CalDavDiscovery discovery(client);
    const CalDavDiscovery::Found found = discovery.find(QUrl(server.url()));
    QVERIFY2(found.outcome.ok(), qPrintable(found.outcome.message));
    CalDavDiscovery::List made;
    QVERIFY(discovery.create(QUrl(found.home), QStringLiteral("Dayledger"), &made).ok());
    // Creating is not enough: a second discovery must find a list with both the new address and
    // the name.
    bool listed = false;
    for (const CalDavDiscovery::List &each : discovery.find(QUrl(server.url())).lists)
        listed = listed || (each.url == made.url && each.name == QLatin1String("Dayledger"));
    QVERIFY(listed);
    *list = made.url;
}

// Only days 1 to 31 make a valid time: due(3) is 2031-05-03 09:30 UTC. Whole minutes, so that
// cutting to seconds in rows() loses nothing.
inline QDateTime due(int day)
{
    return QDateTime(QDate(2031, 5, day), QTime(9, 30), Qt::UTC);
}

} // namespace SyncTest

using namespace SyncTest;
