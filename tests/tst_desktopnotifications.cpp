// The reminder bubble against a notification server of the test's own on a private bus.
#include "AuthService.h"
#include "DbManager.h"
#include "DesktopNotifications.h"
#include "FakeNotificationServer.h"
#include "NotificationService.h"
#include "PrivateBus.h"
#include "ReminderBubble.h"
#include "SettingsService.h"
#include "TaskService.h"
#include "TaskTableModel.h"
#include "TestSupport.h"

#include <QDBusPendingCallWatcher>
#include <QSignalSpy>
#include <QSqlQuery>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Expected twice in a Notify call: as the icon argument and as the desktop-entry hint.
const QString kAppId = QStringLiteral("com.brisvale.Dayledger");

} // namespace

// Reminders run the real path: checkDue() makes the notifier emit taskDueSoon, ReminderBubble
// turns it into a bubble and DesktopNotifications sends that over D-Bus to the fake server, which
// records the calls. Answers come back as signals the fake server emits. Calls are asynchronous,
// so tests wait for an expected call with QTRY macros and use roundTrip() before claiming that
// none was sent.
class TestDesktopNotifications : public QObject
{
    Q_OBJECT

    PrivateBus m_privateBus;
    // The database and account last for the whole run, while the objects below are rebuilt for
    // each test. Each is declared after those it points to, so destruction in reverse order is
    // also in order.
    std::unique_ptr<DbManager> m_db;
    std::unique_ptr<AuthService> m_auth;
    std::unique_ptr<SettingsService> m_settings;
    std::unique_ptr<TaskTableModel> m_model;
    std::unique_ptr<TaskService> m_tasks;
    std::unique_ptr<NotificationService> m_notifier;
    std::unique_ptr<FakeNotificationServer> m_server;
    // Starts as a handle to no connection, because the bus address is known only once m_privateBus
    // has started.
    QDBusConnection m_client{ QString() };
    std::unique_ptr<DesktopNotifications> m_bubbles;
    std::unique_ptr<ReminderBubble> m_reminder;
    // Read through a callback at the moment of a reminder, so a test may change it after init().
    bool m_windowActive = false;
    // The notifier's clock in seconds. It moves only when a test adds to it, which keeps due times
    // exact however slowly the test runs.
    qint64 m_now = 0;
    // Goes into the connection names. connectToBus() returns the existing connection when a name
    // is already in use, so a repeated name could carry over state from the test before.
    int m_round = 0;

    // The due time counts from m_now and not from the system clock, so it agrees with what the
    // notifier sees. Returns -1 when the task or its id cannot be had.
    int addTask(const QString &name, int minutesFromNow)
    {
        const QDateTime due = QDateTime::fromSecsSinceEpoch(m_now + minutesFromNow * 60);
        if (!m_tasks->createTask(name, due, false, 30))
            return -1;
        QSqlQuery q(m_db->database());
        q.prepare(QStringLiteral("SELECT max(id) FROM tasks"));
        return q.exec() && q.next() ? q.value(0).toInt() : -1;
    }

    // The column reads the other way round from its name: active = 1 marks a task as done. A
    // missing row also gives false.
    bool isDone(int id) const
    {
        QSqlQuery q(m_db->database());
        q.prepare(QStringLiteral("SELECT active FROM tasks WHERE id = :id"));
        q.bindValue(QStringLiteral(":id"), id);
        return q.exec() && q.next() && q.value(0).toInt() == 1;
    }

    // A call of the client's own to the server and back: what the client sent before it,
    // and what the bus sent the client before the answer, has been dealt with.
    void roundTrip()
    {
        QDBusMessage ping =
            QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                                           QStringLiteral("/org/freedesktop/Notifications"),
                                           QStringLiteral("org.freedesktop.Notifications"),
                                           QStringLiteral("GetServerInformation"));
        // Sent on the client's own connection, because D-Bus keeps the order of messages between
        // two peers. The wait runs the event loop, and processEvents() then delivers what was
        // queued in the meantime.
        QDBusPendingCallWatcher watcher(m_client.asyncCall(ping));
        QTRY_VERIFY(watcher.isFinished());
        QCoreApplication::processEvents();
    }

    // The last Notify the server received, after waiting for `count` of them.
    QVariantList awaitNotify(int count)
    {
        // On failure QTRY_COMPARE leaves with a bare return, which a function with a result cannot
        // contain, hence the lambda. The caller goes on after a failure, and value() then gives it
        // an empty argument list instead of reading out of range.
        [&] { QTRY_COMPARE(m_server->callsOf(QStringLiteral("Notify")).size(), count); }();
        return m_server->callsOf(QStringLiteral("Notify")).value(count - 1).arguments;
    }

    QList<uint> closedIds() const
    {
        QList<uint> ids;
        for (const auto &call : m_server->callsOf(QStringLiteral("CloseNotification")))
            ids << call.arguments.value(0).toUInt();
        return ids;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // start() returns the reason for a failure, and an empty string means the bus is running.
        const QString why = m_privateBus.start();
        QVERIFY2(why.isEmpty(), qPrintable(why));
        m_db = std::make_unique<DbManager>();
        QVERIFY(m_db->open(TestSupport::freshDbPath()));
        m_db->createSchema();
        m_auth = std::make_unique<AuthService>(m_db.get());
        QVERIFY(m_auth->registerUser(QStringLiteral("anna"), QStringLiteral("password1"),
                                     QStringLiteral("Anna")));
    }

    void init()
    {
        TestSupport::clearSettings();
        // Clears leftovers of the previous test directly in the table, before the services of this
        // test exist.
        QSqlQuery(m_db->database()).exec(QStringLiteral("DELETE FROM tasks"));
        // The sign-out case leaves the shared account signed out, so it is signed in again when
        // needed.
        if (!m_auth->loggedIn())
            QVERIFY(m_auth->login(QStringLiteral("anna"), QStringLiteral("password1")));
        m_now = QDateTime::currentSecsSinceEpoch();
        m_windowActive = false;
        m_settings = std::make_unique<SettingsService>();
        m_model = std::make_unique<TaskTableModel>();
        m_tasks = std::make_unique<TaskService>(m_db.get(), m_auth.get(), m_model.get());
        m_notifier = std::make_unique<NotificationService>(m_tasks.get(), m_settings.get());
        m_notifier->setClock([this] { return m_now; });

        ++m_round;
        // Only constructed here. Each test sets capabilities or the kind of answer first and then
        // calls start(), or leaves the server off the bus on purpose.
        m_server = std::make_unique<FakeNotificationServer>(
            m_privateBus.address(), QStringLiteral("server %1").arg(m_round));
        m_client = QDBusConnection::connectToBus(m_privateBus.address(),
                                                 QStringLiteral("client %1").arg(m_round));
        QVERIFY(m_client.isConnected());
        m_bubbles = std::make_unique<DesktopNotifications>(m_client, QStringLiteral("Dayledger"),
                                                           kAppId);
        // Works on plain pointers to the bubbles, notifier, tasks and account, so it is created
        // last and destroyed first.
        m_reminder = std::make_unique<ReminderBubble>(m_bubbles.get(), m_notifier.get(),
                                                      m_tasks.get(), m_auth.get());
        m_reminder->setWindowActiveCheck([this] { return m_windowActive; });
    }

    void cleanup()
    {
        m_reminder.reset();
        m_bubbles.reset();
        // The name is read while the handle still has it. A connection closes only when no handle
        // refers to it any more, so the bubbles and m_client let go before it is disconnected.
        const QString name = m_client.name();
        m_client = QDBusConnection(QString());
        QDBusConnection::disconnectFromBus(name);
        m_server.reset();
        m_notifier.reset();
        m_tasks.reset();
        m_model.reset();
        m_settings.reset();
    }

    void cleanupTestCase()
    {
        // The account service works on the database and therefore goes first.
        m_auth.reset();
        m_db.reset();
    }

    void bubbleOnlyForAnInactiveWindow_data()
    {
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("sound");
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<int>("actionCount");
        const QStringList full{ QStringLiteral("actions"), QStringLiteral("body"),
                                QStringLiteral("body-markup") };
        // The action count of this row is never compared, as the test returns once it knows that
        // no bubble was sent.
        QTest::newRow("window active") << true << false << full << 0;
        // Actions travel as a flat list of key and label, so four actions make 8 strings.
        QTest::newRow("inactive, silent") << false << false << full << 8;
        QTest::newRow("inactive, own sound") << false << true << full << 8;
        QTest::newRow("server without actions")
            << false << false << QStringList{ QStringLiteral("body") } << 0;
    }

    void bubbleOnlyForAnInactiveWindow()
    {
        QFETCH(bool, active);
        QFETCH(bool, sound);
        QFETCH(QStringList, capabilities);
        QFETCH(int, actionCount);
        m_server->capabilities = capabilities;
        QVERIFY(m_server->start());
        m_windowActive = active;
        // With a sound file of its own the app plays the sound itself, and the bubble must ask the
        // server to keep quiet. The suppress-sound check below expects just that.
        if (sound)
            m_settings->setSoundFile(TestSupport::isolate().filePath(QStringLiteral("bell.wav")));
        const QString name = QStringLiteral("<b>Call</b> & <img src=x>");
        const int id = addTask(name, 5);
        QSignalSpy toast(m_notifier.get(), &NotificationService::taskDueSoon);

        m_notifier->checkDue();
        QCOMPARE(toast.count(), 1);
        // The toast inside the app appears in both cases; only the bubble depends on the window. A
        // Notify sent by mistake would reach the server before the round trip is answered, so the
        // count of 0 is final.
        if (active) {
            roundTrip();
            QCOMPARE(m_server->callsOf(QStringLiteral("Notify")).size(), 0);
            return;
        }
        const QVariantList args = awaitNotify(1);
        QCOMPARE(args.value(0).toString(), QStringLiteral("Dayledger"));
        // A replaces id of 0 asks the server for a new bubble.
        QCOMPARE(args.value(1).toUInt(), 0u);
        QCOMPARE(args.value(2).toString(), kAppId);
        // The summary is plain text by the protocol: the name goes as typed.
        QCOMPARE(args.value(3).toString(), QStringLiteral("Task expiring soon: ") + name);
        // The due text is taken from the toast's signal, so both must show the same time.
        QCOMPARE(args.value(4).toString(),
                 QStringLiteral("Expire at: ") + toast.at(0).at(2).toString());
        const QStringList actions = args.value(5).toStringList();
        QCOMPARE(actions.size(), actionCount);
        if (actionCount) {
            QCOMPARE(actions,
                     (QStringList{ u"default"_s, u"Show"_s, u"show"_s, u"Show"_s, u"done"_s,
                                   u"Mark done"_s, u"snooze"_s, u"Snooze 10 min"_s }));
        }
        const QVariantMap hints = args.value(6).toMap();
        QCOMPARE(hints.value(QStringLiteral("desktop-entry")).toString(), kAppId);
        // The protocol wants urgency as a byte. A plain int would travel as another D-Bus type, so
        // the type is checked as well as the value.
        QCOMPARE(hints.value(QStringLiteral("urgency")).typeId(), int(QMetaType::UChar));
        QCOMPARE(hints.value(QStringLiteral("urgency")).toInt(), 1);
        QCOMPARE(hints.value(QStringLiteral("suppress-sound")).toBool(), sound);
        // An expiry of -1 leaves it to the server how long the bubble stays.
        QCOMPARE(args.value(7).toInt(), -1);
        QCOMPARE(m_bubbles->taskId(), id);
    }

    // The same text is sent to both servers. With body-markup "<b>" must arrive as "&lt;b&gt;" and
    // "&" as "&amp;", while a plain server would show such escapes literally and gets the text as
    // typed.
    void bodyMarkupIsEscaped_data()
    {
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<QString>("body");
        const QString typed = QStringLiteral("a <b>b</b> & <img src=x>");
        QTest::newRow("server reads markup")
            << QStringList{ QStringLiteral("body"), QStringLiteral("body-markup") }
            << QStringLiteral("a &lt;b&gt;b&lt;/b&gt; &amp; &lt;img src=x&gt;");
        QTest::newRow("plain server") << QStringList{ QStringLiteral("body") } << typed;
    }

    void bodyMarkupIsEscaped()
    {
        QFETCH(QStringList, capabilities);
        QFETCH(QString, body);
        m_server->capabilities = capabilities;
        QVERIFY(m_server->start());
        // Goes to DesktopNotifications directly, without a task or a reminder, so only its own
        // escaping is tested.
        DesktopNotifications::Bubble bubble;
        bubble.taskId = 3;
        bubble.summary = QStringLiteral("<i>s</i>");
        bubble.body = QStringLiteral("a <b>b</b> & <img src=x>");
        m_bubbles->show(bubble);
        const QVariantList args = awaitNotify(1);
        // The summary stays unescaped even when the server reads markup in the body.
        QCOMPARE(args.value(3).toString(), QStringLiteral("<i>s</i>"));
        QCOMPARE(args.value(4).toString(), body);
    }

    void actions_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("click on the bubble") << "default";
        QTest::newRow("Show") << "show";
        QTest::newRow("Mark done") << "done";
        QTest::newRow("Snooze 10 min") << "snooze";
    }

    void actions()
    {
        QFETCH(QString, action);
        QVERIFY(m_server->start());
        const int id = addTask(QStringLiteral("call Bob"), 5);
        QSignalSpy show(m_reminder.get(), &ReminderBubble::showRequested);
        QSignalSpy answered(m_reminder.get(), &ReminderBubble::answered);
        QSignalSpy toast(m_notifier.get(), &NotificationService::taskDueSoon);
        m_notifier->checkDue();
        awaitNotify(1);
        QSignalSpy settled(m_bubbles.get(), &DesktopNotifications::settled);

        // The fake server is new for each test, so its first bubble has id 1.
        m_server->emitActionInvoked(1, action);
        QTRY_COMPARE(closedIds(), QList<uint>{ 1 });
        // A click on the bubble itself arrives as "default" and has to act like the Show button.
        const bool shows = action == QLatin1String("default") || action == QLatin1String("show");
        QCOMPARE(show.count(), shows ? 1 : 0);
        if (shows)
            QCOMPARE(show.at(0).at(0).toInt(), id);
        // Done and snooze settle the reminder without the window, so they count as answers, while
        // the other two only ask for the task to be shown.
        QCOMPARE(answered.count(), shows ? 0 : 1);
        QCOMPARE(isDone(id), action == QLatin1String("done"));

        // A snoozed task comes back at its due time, five minutes on, here sooner than ten.
        m_now += 5 * 60 - 1;
        // At 299 seconds the task is not yet due and no action brings a second toast. One second
        // later it is due, and only the snoozed one is announced again.
        m_notifier->checkDue();
        QCOMPARE(toast.count(), 1);
        m_now += 1;
        m_notifier->checkDue();
        QCOMPARE(toast.count(), action == QLatin1String("snooze") ? 2 : 1);
    }

    void nextReminderReplacesTheBubble()
    {
        QVERIFY(m_server->start());
        addTask(QStringLiteral("first"), 3);
        const int second = addTask(QStringLiteral("second"), 3);
        // One check announces one task even though both are due in three minutes, so the second
        // call is what brings up the second task.
        m_notifier->checkDue();
        QCOMPARE(awaitNotify(1).value(1).toUInt(), 0u);
        m_notifier->checkDue();
        const QVariantList args = awaitNotify(2);
        // Passing the id of the old bubble makes the server swap its content in place. That is why
        // no CloseNotification is expected afterwards.
        QCOMPARE(args.value(1).toUInt(), 1u);
        QCOMPARE(args.value(3).toString(), QStringLiteral("Task expiring soon: second"));
        QCOMPARE(m_bubbles->taskId(), second);
        QVERIFY(closedIds().isEmpty());
    }

    void closedWhenAnswered_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("closeSent");
        QTest::newRow("toast answered") << "toast" << true;
        QTest::newRow("task done elsewhere") << "done" << true;
        QTest::newRow("task deleted") << "deleted" << true;
        QTest::newRow("sign-out") << "sign-out" << true;
        QTest::newRow("closed by the user first") << "user" << false;
        QTest::newRow("another task done") << "other" << false;
    }

    void closedWhenAnswered()
    {
        QFETCH(QString, how);
        QFETCH(bool, closeSent);
        QVERIFY(m_server->start());
        const int id = addTask(QStringLiteral("call Bob"), 5);
        // Has no bubble of its own. It is there for the last case, where finishing it must leave
        // the bubble of the first task alone.
        const int other = addTask(QStringLiteral("later"), 60);
        m_notifier->checkDue();
        awaitNotify(1);

        if (how == QLatin1String("toast")) {
            m_reminder->close();
        } else if (how == QLatin1String("done")) {
            QVERIFY(m_tasks->updateTaskDone(id, true));
        } else if (how == QLatin1String("deleted")) {
            QVERIFY(m_tasks->deleteTask(id));
        } else if (how == QLatin1String("sign-out")) {
            m_auth->logout();
        } else if (how == QLatin1String("user")) {
            // Reason 2 is the protocol's code for a bubble dismissed by the user. The round trip
            // lets the client take the signal in first; otherwise close() would still send a
            // request for id 1.
            m_server->emitNotificationClosed(1, 2);
            roundTrip();
            m_reminder->close();
        } else {
            QVERIFY(m_tasks->updateTaskDone(other, true));
        }
        if (closeSent) {
            QTRY_COMPARE(closedIds(), QList<uint>{ 1 });
            QCOMPARE(m_bubbles->taskId(), -1);
        } else {
            // No event marks a call that is not made, so the round trip flushes what the client
            // may have sent before the list is read.
            roundTrip();
            QVERIFY(closedIds().isEmpty());
        }
    }

    void signalsForOthersAreIgnored_data()
    {
        QTest::addColumn<bool>("fromServer");
        QTest::addColumn<uint>("id");
        // Each row gets one thing wrong: here the sender is right but the id is not ours, in the
        // next row the id is ours but the sender is not the server.
        QTest::newRow("another client's bubble") << true << 7u;
        QTest::newRow("our id from another sender") << false << 1u;
    }

    void signalsForOthersAreIgnored()
    {
        QFETCH(bool, fromServer);
        QFETCH(uint, id);
        QVERIFY(m_server->start());
        const int task = addTask(QStringLiteral("call Bob"), 5);
        m_notifier->checkDue();
        awaitNotify(1);
        QSignalSpy show(m_reminder.get(), &ReminderBubble::showRequested);

        // Connected to the bus but never started, so it can emit the same signals without being
        // the notification server.
        FakeNotificationServer impostor(m_privateBus.address(),
                                        QStringLiteral("impostor %1").arg(m_round));
        FakeNotificationServer &sender = fromServer ? *m_server : impostor;
        sender.emitActionInvoked(id, QStringLiteral("done"));
        sender.emitActionInvoked(id, QStringLiteral("show"));
        sender.emitNotificationClosed(id, 2);
        // roundTrip() orders only the traffic between client and server. Signals from a third
        // connection need their own blocking call to the bus before it.
        if (!fromServer) {
            // The bus has passed the impostor's signals on once it answers it.
            QVERIFY(QDBusConnection(QStringLiteral("impostor %1").arg(m_round))
                        .interface()
                        ->isServiceRegistered(QStringLiteral("org.freedesktop.DBus")));
        }
        roundTrip();
        QCOMPARE(show.count(), 0);
        QVERIFY(!isDone(task));
        QCOMPARE(m_bubbles->taskId(), task);
        // The bubble must still be under control after the stray signals: closing it sends the
        // request for id 1 as usual.
        m_reminder->close();
        QTRY_COMPARE(closedIds(), QList<uint>{ 1 });
    }

    // No bus: each change settles at once, and the toast's signal still goes out.
    void withoutABusNothingWaits()
    {
        // No connection has this name, so the handle is a disconnected one.
        DesktopNotifications offline(QDBusConnection(QStringLiteral("no bus")),
                                     QStringLiteral("Dayledger"), kAppId);
        ReminderBubble reminder(&offline, m_notifier.get(), m_tasks.get(), m_auth.get());
        reminder.setWindowActiveCheck([] { return false; });
        QSignalSpy settled(&offline, &DesktopNotifications::settled);
        QSignalSpy toast(m_notifier.get(), &NotificationService::taskDueSoon);
        addTask(QStringLiteral("call Bob"), 5);
        m_notifier->checkDue();
        QCOMPARE(toast.count(), 1);
        // Compared without waiting, since settled has to be emitted within checkDue() itself when
        // there is no bus. The close adds the second one in the same way.
        QCOMPARE(settled.count(), 1);
        reminder.close();
        QCOMPARE(settled.count(), 2);
    }

    void serverMissingOrRefusing_data()
    {
        QTest::addColumn<bool>("serverRuns");
        QTest::newRow("no server on the bus") << false;
        QTest::newRow("error reply") << true;
    }

    void serverMissingOrRefusing()
    {
        QFETCH(bool, serverRuns);
        if (serverRuns) {
            // The server takes each Notify call but replies with an error, so no bubble id ever
            // reaches the client.
            m_server->answer = FakeNotificationServer::Answer::WithError;
            QVERIFY(m_server->start());
        }
        QSignalSpy settled(m_bubbles.get(), &DesktopNotifications::settled);
        QSignalSpy toast(m_notifier.get(), &NotificationService::taskDueSoon);
        addTask(QStringLiteral("first"), 3);
        addTask(QStringLiteral("second"), 4);
        m_notifier->checkDue();
        QCOMPARE(toast.count(), 1);
        // Settled means the attempt is over, not that it worked; both kinds of failure must emit
        // it.
        QTRY_COMPARE(settled.count(), 1);
        // Nothing is stuck: the next reminder goes to the bus again.
        m_notifier->checkDue();
        QCOMPARE(toast.count(), 2);
        QTRY_COMPARE(settled.count(), 2);
        // Both calls reach the refusing server. With no server on the bus nothing can be recorded,
        // yet the signals are the same.
        QCOMPARE(m_server->callsOf(QStringLiteral("Notify")).size(), serverRuns ? 2 : 0);
    }

    // A close while the bubble is on its way closes it once the server has named it.
    void closeWhileTheServerIsSlow()
    {
        // Replies to Notify are held back until release(), which keeps the bubble without a known
        // id in the meantime.
        m_server->answer = FakeNotificationServer::Answer::Later;
        QVERIFY(m_server->start());
        addTask(QStringLiteral("call Bob"), 5);
        m_notifier->checkDue();
        awaitNotify(1);
        m_reminder->close();
        roundTrip();
        // The server has the bubble, but the client has no id to close it by. The request must be
        // remembered and sent when the held reply delivers id 1.
        QVERIFY(closedIds().isEmpty());
        m_server->release();
        QTRY_COMPARE(closedIds(), QList<uint>{ 1 });
    }
};

DAYLEDGER_TEST_MAIN(TestDesktopNotifications)
#include "tst_desktopnotifications.moc"
