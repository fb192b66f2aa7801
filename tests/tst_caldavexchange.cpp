/*
 * Sends tasks written as raw iCalendar by a second client through a real Radicale server and the
 * sync engine, then checks the bytes that come back. Before each test, init() makes a new server
 * user and list; the test puts resources there over plain HTTP and joins a Device whose account
 * points at that list. The Device syncs, may change the task through TaskService and sync again,
 * and the resource is then fetched without the engine, so those checks see what the server holds
 * rather than what the local database believes.
 */
#include "RadicaleServer.h"
#include "TestSupport.h"

#include "AuthService.h"
#include "CalDavClient.h"
#include "CalDavDiscovery.h"
#include "DbManager.h"
#include "SyncEngine.h"
#include "SyncStore.h"
#include "TaskExchangeStore.h"
#include "TaskService.h"

#include <QNetworkAccessManager>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace {

// The server password, not the local login: init() gives it to the new server user, and both the
// raw client and Device::sync() send it.
const QString kPassword = QStringLiteral("secret-1");

// One Dayledger database with one signed-in user whose account points at a list.
struct Device
{
    Device()
        : db(QStringLiteral("exchange-device"))
        , auth(&db)
        , tasks(&db, &auth, nullptr)
    {
        db.open(TestSupport::freshDbPath());
        db.createSchema();
    }

    // Must run before sync() and read(), which use the login and the server fields set here. Gives
    // false if the login fails or either store call does.
    bool join(const QString &server, const QString &user, const QString &list)
    {
        auth.registerUser(QStringLiteral("ann"), QStringLiteral("password-1"),
                          QStringLiteral("Ann"));
        if (!auth.login(QStringLiteral("ann"), QStringLiteral("password-1")))
            return false;
        SyncStore store(db);
        SyncStore::Account account;
        account.userId = auth.userId();
        account.serverUrl = server;
        account.username = user;
        syncUser = user;
        syncServer = server;
        // The id is not set above, so it has to come from saveAccount(); the && keeps
        // setCollection() from running before that or after a failed save.
        return store.saveAccount(&account)
            && store.setCollection(account.id, list, QStringLiteral("Dayledger"));
    }

    // Builds the network manager, client and engine anew on each call, so what a second sync knows
    // of the first can only come from the database and the server.
    SyncOutcome sync()
    {
        QNetworkAccessManager network;
        CalDavClient client(network);
        client.setCredentials(QUrl(syncServer), syncUser, kPassword);
        client.setTimeout(20000);
        return SyncEngine(db, client).run(auth.userId());
    }

    // The task of a UID as the store reads it, with its row id.
    int read(const QString &uid, TaskVtodo *task)
    {
        QSqlQuery query(db.database());
        query.prepare(QStringLiteral("SELECT id FROM tasks WHERE uid = :uid"));
        query.bindValue(QStringLiteral(":uid"), uid);
        // 0 covers a failed query as well as an unknown UID, so a caller can test for absence by
        // comparing with 0.
        const int id = query.exec() && query.next() ? query.value(0).toInt() : 0;
        // The query object is still in scope, so the SELECT is ended by hand before the store uses
        // the same database.
        query.finish();
        return id > 0 && TaskExchangeStore(db).read(auth.userId(), id, task) ? id : 0;
    }

    // Declaration order matters: auth and tasks are given pointers to db, and tasks one to auth,
    // so db must be built first and destroyed last.
    DbManager db;
    AuthService auth;
    TaskService tasks;
    QString syncUser;
    QString syncServer;
};

// A VTODO of UID other-1 in a calendar, as another client writes one.
QByteArray resource(const QByteArrayList &todo, const QByteArray &around = {})
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//raw//second client//EN\r\n" + around
        + "BEGIN:VTODO\r\nUID:other-1\r\nDTSTAMP:20310101T080000Z\r\nSUMMARY:From the phone\r\n"
        + todo.join("\r\n") + (todo.isEmpty() ? "" : "\r\n") + "END:VTODO\r\n";
}

QByteArray closed(const QByteArray &text)
{
    return text + "END:VCALENDAR\r\n";
}

// The X-FROM line is a marker: a zone definition generated from system data would not carry it, so
// finding it later shows that the uploaded definition itself was kept.
const QByteArray kChicago =
    "BEGIN:VTIMEZONE\r\nTZID:America/Chicago\r\nX-FROM:the second client\r\n"
    "BEGIN:STANDARD\r\nDTSTART:19701101T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\r\n"
    "TZOFFSETFROM:-0500\r\nTZOFFSETTO:-0600\r\nTZNAME:CST\r\nEND:STANDARD\r\n"
    "BEGIN:DAYLIGHT\r\nDTSTART:19700308T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\r\n"
    "TZOFFSETFROM:-0600\r\nTZOFFSETTO:-0500\r\nTZNAME:CDT\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n";

// A zone whose single rule recurs each minute from 1970 with no end. Expanding it up to a due date
// in July 2031 would mean roughly 32 million onsets (about 61.5 years of 525,960 minutes).
QByteArray minutelyZone(const QByteArray &tzid)
{
    return "BEGIN:VTIMEZONE\r\nTZID:" + tzid
        + "\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\nRRULE:FREQ=MINUTELY\r\n"
          "TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
}

} // namespace

// What other apps write into a task travels through a sync with Radicale and back exactly:
// a second client writes raw iCalendar, Dayledger changes the task, and the resource is read
// back raw. (Radicale orders the properties its own way; their lines stay as written.)
class TestCalDavExchange : public QObject
{
    Q_OBJECT

    RadicaleServer m_server;
    QString m_user;
    QString m_list;
    int m_users = 0;
    QNetworkAccessManager m_network;

    // Acts as the current test's server user and bypasses the sync engine. It is built per call,
    // so it follows m_user when init() moves on.
    CalDavClient client()
    {
        CalDavClient second(m_network);
        second.setCredentials(QUrl(m_server.url()), m_user, kPassword);
        return second;
    }

    // Sends no If-Match or If-None-Match header, so the write does not depend on an earlier
    // version. The reply is logged because a failed QVERIFY in the caller would show no more than
    // false.
    bool put(const QString &name, const QByteArray &text)
    {
        const CalDavClient::Reply reply =
            client().send("PUT", QUrl(m_list + name), text,
                          { { "Content-Type", "text/calendar; charset=utf-8" } });
        if (!reply.succeeded())
            qWarning() << "PUT refused:" << reply.status << reply.body;
        return reply.succeeded();
    }

    QByteArray get(const QString &name) { return client().send("GET", QUrl(m_list + name)).body; }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_server.start()); }

    // Qt Test runs this before each test function and each data row, so no row sees resources left
    // by another.
    void init()
    {
        m_user = QStringLiteral("user%1").arg(++m_users);
        QVERIFY(m_server.addUser(m_user, kPassword));
        CalDavClient discoverer = client();
        CalDavDiscovery discovery(discoverer);
        const CalDavDiscovery::Found found = discovery.find(QUrl(m_server.url()));
        QVERIFY2(found.outcome.ok(), qPrintable(found.outcome.message));
        CalDavDiscovery::List made;
        QVERIFY(discovery.create(QUrl(found.home), QStringLiteral("Dayledger"), &made).ok());
        // put() and get() append the file name directly, so the address has to end in a slash.
        m_list = made.url.endsWith(QLatin1Char('/')) ? made.url : made.url + QLatin1Char('/');
    }

    void otherAppsDataSurvivesAChangeHere_data()
    {
        QTest::addColumn<QByteArray>("uploaded");
        QTest::addColumn<int>("level"); // 0: only renamed here
        QTest::addColumn<QByteArrayList>("present");
        QTest::addColumn<QByteArrayList>("absent");

        QTest::newRow("escaped commas and semicolons")
            << closed(resource({ "X-FOO:first\\, second\\; third", "CATEGORIES:Smith\\, John",
                                 "RESOURCES:Room 1\\, east wing" }))
            << 0
            << QByteArrayList{ "X-FOO:first\\, second\\; third", "CATEGORIES:Smith\\, John",
                               "RESOURCES:Room 1\\, east wing" }
            << QByteArrayList();
        QTest::newRow("the zone the resource defines")
            << closed(resource({ "DTSTART;TZID=America/Chicago:20310501T090000" }, kChicago)) << 0
            << QByteArrayList{ "DTSTART;TZID=America/Chicago:20310501T090000",
                               "TZID:America/Chicago", "X-FROM:the second client" }
            << QByteArrayList();
        // The upload has no VTIMEZONE, so the one expected here must have been added during the
        // sync.
        QTest::newRow("a zone the resource names without defining it")
            << closed(resource({ "DTSTART;TZID=America/Chicago:20310501T090000" })) << 0
            << QByteArrayList{ "DTSTART;TZID=America/Chicago:20310501T090000", "BEGIN:VTIMEZONE",
                               "TZID:America/Chicago" }
            << QByteArrayList();
        // Both VTODOs share one UID and one resource. The weekly rule from 1 May gives 8 May as
        // its second occurrence, which the second VTODO moves to 9 May; it must keep its own
        // summary when the task is renamed.
        QTest::newRow("a moved occurrence of a repeating task")
            << closed(resource({ "DTSTART:20310501T090000Z", "RRULE:FREQ=WEEKLY;COUNT=4" })
                      + "BEGIN:VTODO\r\nUID:other-1\r\nDTSTAMP:20310101T080000Z\r\n"
                        "RECURRENCE-ID:20310508T090000Z\r\nDTSTART:20310509T090000Z\r\n"
                        "SUMMARY:Moved one\r\nEND:VTODO\r\n")
            << 0
            << QByteArrayList{ "RECURRENCE-ID:20310508T090000Z", "SUMMARY:Moved one",
                               "RRULE:FREQ=WEEKLY;COUNT=4" }
            << QByteArrayList();
        // The absent text catches a due turned into a date-time, such as DUE:20310510T000000Z. It
        // cannot match the expected line, where a parameter follows DUE.
        QTest::newRow("a date-only due")
            << closed(resource({ "DTSTART;VALUE=DATE:20310501", "DUE;VALUE=DATE:20310510" })) << 0
            << QByteArrayList{ "DUE;VALUE=DATE:20310510", "DTSTART;VALUE=DATE:20310501" }
            << QByteArrayList{ "DUE:2031" };
        // The level goes back as it was read, so the 3 must survive rather than be worked out
        // again from the level.
        QTest::newRow("another app's priority")
            << closed(resource({ "PRIORITY:3" })) << 0 << QByteArrayList{ "PRIORITY:3" }
            << QByteArrayList();
        QTest::newRow("a priority the user changed here")
            << closed(resource({ "PRIORITY:3" })) << 40 << QByteArrayList{ "PRIORITY:5" }
            << QByteArrayList{ "PRIORITY:3" };
    }

    void otherAppsDataSurvivesAChangeHere()
    {
        QFETCH(QByteArray, uploaded);
        QFETCH(int, level);
        QFETCH(QByteArrayList, present);
        QFETCH(QByteArrayList, absent);
        QVERIFY(put(QStringLiteral("other-1.ics"), uploaded));
        Device here;
        QVERIFY(here.join(m_server.url(), m_user, m_list));
        const SyncOutcome first = here.sync();
        QVERIFY2(first.ok(), qPrintable(first.message));
        QCOMPARE(first.downloaded, 1);

        TaskVtodo task;
        const int id = here.read(u"other-1"_s, &task);
        QVERIFY(id > 0);
        // Done and due are passed back as read, and so is the level when the row gives 0, so the
        // name is then the one value given anew.
        QVERIFY(here.tasks.updateTask(id, QStringLiteral("Renamed here"), task.done, task.due,
                                      level > 0 ? level : task.level));
        const SyncOutcome second = here.sync();
        QVERIFY2(second.ok(), qPrintable(second.message));
        QCOMPARE(second.uploaded, 1);

        const QByteArray stored = get(QStringLiteral("other-1.ics"));
        QVERIFY2(stored.contains("SUMMARY:Renamed here\r\n"), stored.constData());
        // The added CRLF ties the match to the end of a line, so a value with something appended
        // fails. Absent texts are matched without it, so a prefix is enough there.
        for (const QByteArray &line : present)
            QVERIFY2(stored.contains(QByteArray(line + "\r\n")), stored.constData());
        for (const QByteArray &line : absent)
            QVERIFY2(!stored.contains(line), stored.constData());
        // Every zone the resource names, it defines.
        const qsizetype named = stored.count(";TZID=");
        // The rows use a single zone, so one definition is right however many properties name it.
        // Counting ";TZID=" finds property parameters and passes over the zone's own TZID line.
        QCOMPARE(stored.count("BEGIN:VTIMEZONE"), named > 0 ? 1 : 0);

        // And nothing moves at the next sync.
        const SyncOutcome third = here.sync();
        QCOMPARE(third.uploaded + third.downloaded, 0);
    }

    // Rules that would keep a sync expanding them for minutes are refused at once: a zone of a
    // name the system knows is read by the system's rules, any other task is left out and named.
    void zoneRulesBeyondAnyZoneAreRefused()
    {
        QVERIFY(put(QStringLiteral("berlin.ics"),
                    closed(resource({ "DUE;TZID=Europe/Berlin:20310710T090000" },
                                    minutelyZone("Europe/Berlin")))));
        // resource() fixes the UID as other-1, and two resources in one list must not share a UID,
        // so this one is renamed before the upload.
        QByteArray madeUp =
            closed(resource({ "DUE;TZID=Made/Up:20310710T090000" }, minutelyZone("Made/Up")));
        madeUp.replace("UID:other-1", "UID:other-2");
        QVERIFY(put(QStringLiteral("made-up.ics"), madeUp));
        Device here;
        QVERIFY(here.join(m_server.url(), m_user, m_list));
        const SyncOutcome outcome = here.sync();
        QVERIFY2(outcome.ok(), qPrintable(outcome.message));
        // Leaving out a task still counts as a successful sync: the outcome is ok, one task
        // arrives, and the message names the zone of the other.
        QCOMPARE(outcome.downloaded, 1);
        QVERIFY2(outcome.message.contains(u"Made/Up"_s), qPrintable(outcome.message));
        TaskVtodo berlin;
        QVERIFY(here.read(u"other-1"_s, &berlin) > 0);
        // Berlin is on summer time in July, two hours ahead of UTC, so 09:00 there is 07:00 UTC.
        QCOMPARE(berlin.due, QDateTime(QDate(2031, 7, 10), QTime(7, 0), Qt::UTC));
        TaskVtodo none;
        QCOMPARE(here.read(u"other-2"_s, &none), 0);
    }
};

DAYLEDGER_TEST_MAIN(TestCalDavExchange)
#include "tst_caldavexchange.moc"
