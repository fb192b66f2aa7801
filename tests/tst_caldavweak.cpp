/*
 * Drives a device's local task store and sync against a Radicale server whose answers a proxy can
 * degrade, and judges the result by the counters in SyncOutcome, the device's rows and the files
 * the server holds. A typical test joins a device, creates tasks, syncs so that both sides agree,
 * changes the server behind the device's back and syncs again. One Radicale server runs for the
 * whole class, while init gives every run its own user and list, so no stored tasks carry over.
 * m_list keeps the direct Radicale address even when the device goes through the proxy.
 */
#include "RadicaleServer.h"
#include "SyncDevice.h"
#include "TestSupport.h"
#include "WeakServer.h"

#include "CollectionHrefs.h"

#include <QTcpServer>

namespace {

// The placeholders are numbered in the order UID, LAST-MODIFIED, SUMMARY, which is not the
// parameter order. The single arg call with three values fills them in one pass, so a percent sign
// inside a summary is not taken for another placeholder.
QByteArray todoText(const QString &uid, const QString &summary, const QString &lastModified)
{
    return QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//tests//raw writer//EN\r\n"
                          "BEGIN:VTODO\r\nUID:%1\r\nDTSTAMP:20300101T000000Z\r\n"
                          "LAST-MODIFIED:%2\r\nSUMMARY:%3\r\nEND:VTODO\r\nEND:VCALENDAR\r\n")
        .arg(uid, lastModified, summary)
        .toUtf8();
}

} // namespace

// The sync against servers weaker or stranger than Radicale: answers without ETags or
// without sync reports, resources moved or doubled by other apps, endless, stalled and
// hostile answers, and redirects elsewhere. A proxy in front of Radicale plays the server,
// and a second client writes raw iCalendar.
class TestCalDavWeak : public QObject
{
    Q_OBJECT

private:
    RadicaleServer m_server;
    QString m_user;
    QString m_list;
    // Counts up and is not reset, so the names run user1, user2 and so on over all tests and data
    // rows.
    int m_users = 0;

    // The second client: raw requests straight to Radicale.
    CalDavClient::Reply raw(const QByteArray &verb, const QString &url, const QByteArray &body = {})
    {
        // A network manager of its own keeps this client's connections and cached logins apart
        // from those of the device under test.
        QNetworkAccessManager network;
        CalDavClient client(network);
        client.setCredentials(QUrl(m_server.url()), m_user, kPassword);
        return client.send(verb, QUrl(url), body);
    }

    // Cuts the list's folder name out of its path: /user1/abc/ splits at the slashes into an empty
    // piece, user1, abc and an empty piece, and piece 2 is abc.
    QString listId() const { return QUrl(m_list).path().section(QLatin1Char('/'), 2, 2); }

    // The key is a whole path from the server's root, as the device stores it in href, and not a
    // name relative to the list. It replaces the path of m_list and keeps scheme, host and port,
    // so the request goes to Radicale directly.
    QString resourceUrl(const QString &key) const
    {
        QUrl url(m_list);
        url.setPath(key);
        return url.toString();
    }

    // A device of the list, through the weaker server when it has options.
    void join(Device &device, WeakServer &weak, const QStringList &options)
    {
        // The local account comes first, since the list is attached to the signed-in user. With no
        // options the proxy is not started and the device talks to Radicale itself.
        device.signIn(QStringLiteral("ann"));
        if (options.isEmpty()) {
            device.useList(m_server.url(), m_user, m_list);
            return;
        }
        QVERIFY(weak.start(m_server.port(), options));
        // Both the server address and the list address must lead through the proxy; with the plain
        // m_list the requests would bypass the weakened answers.
        device.useList(weak.url(), m_user, weak.through(m_list));
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_server.start()); }

    // Qt Test calls this before each test function and again before each data row, so
    // storedTasks(m_user) counts only what the current run has stored.
    void init()
    {
        m_user = QStringLiteral("user%1").arg(++m_users);
        makeList(m_server, m_user, &m_list);
    }

    void withoutEtags_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("no sync report")
            << QStringList{ QStringLiteral("--no-etags"), QStringLiteral("--no-sync") };
        QTest::newRow("sync report") << QStringList{ QStringLiteral("--no-etags") };
    }

    // Without ETags the sync has to tell unchanged, changed and deleted members apart by other
    // means. The test goes through an idle sync, a sync with one edit on each side, and a final
    // idle one.
    void withoutEtags()
    {
        QFETCH(QStringList, options);
        WeakServer weak;
        Device a;
        join(a, weak, options);
        for (const char *name : { "Kept", "Edited there", "Edited here" })
            QVERIFY(a.tasks.createTask(QString::fromLatin1(name), QDateTime(), false));
        const SyncOutcome first = a.sync();
        QVERIFY2(first.ok(), qPrintable(first.message));
        QCOMPARE(first.uploaded, 3);
        // Members without an ETag are there all the same.

        const SyncOutcome listed = a.sync();
        QVERIFY2(listed.ok(), qPrintable(listed.message));
        // The counters are summed because each must be zero: a missing ETag may count neither as a
        // vanished member nor as a changed one, and must not cause a new upload.
        QCOMPARE(listed.deletedHere + listed.downloaded + listed.uploaded, 0);
        QCOMPARE(a.rows().size(), 3);

        // The edit goes to m_list directly, so the device can learn of it only through its next
        // sync. The local edit below is made before that sync, which therefore has to carry one
        // change each way.
        otherDevice(m_list, m_user,
                    { QStringLiteral("edit"), a.uidOf(QStringLiteral("Edited there")),
                      QStringLiteral("SUMMARY=Edited on the phone") });
        QVERIFY(a.tasks.updateTask(a.idOf(QStringLiteral("Edited here")),
                                   QStringLiteral("Edited here"), true, QDateTime(), 1));
        const SyncOutcome both = a.sync();
        QVERIFY2(both.ok(), qPrintable(both.message));
        QCOMPARE(both.deletedHere, 0);
        QCOMPARE(both.downloaded, 1);
        QCOMPARE(both.uploaded, 1);
        QCOMPARE(both.unsent, 0);
        QCOMPARE(a.pending(), 0);
        QVERIFY(a.idOf(QStringLiteral("Edited on the phone")) != 0);
        // Reads the task back from the server with another client, which shows that the completed
        // flag really arrived and was not merely counted as uploaded.
        QCOMPARE(todoNamed(otherDevice(m_list, m_user, { QStringLiteral("list") }),
                           QStringLiteral("Edited here"))
                     .value(QStringLiteral("STATUS"))
                     .toString(),
                 QStringLiteral("COMPLETED"));
        // A sync that failed to note the new state of either edited task would transfer it again
        // here.
        const SyncOutcome still = a.sync();
        QCOMPARE(still.deletedHere + still.downloaded + still.uploaded, 0);
        QCOMPARE(a.rows().size(), 3);
    }

    void recreatedUnderAnotherName_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("sync report") << QStringList();
        QTest::newRow("full listing") << QStringList{ QStringLiteral("--no-sync") };
    }

    // Deleting a resource and storing its UID under another name looks like one removal plus one
    // new member. The device must join the two by UID and follow the move, without dropping its
    // task or storing a second copy.
    void recreatedUnderAnotherName()
    {
        QFETCH(QStringList, options);
        WeakServer weak;
        Device a;
        join(a, weak, options);
        QVERIFY(a.tasks.createTask(QStringLiteral("Moved"), QDateTime(), false));
        QVERIFY(a.sync().ok());
        // UID and href are read now because the lookup goes by task name, and the name changes
        // with the next sync.
        const QString uid = a.uidOf(QStringLiteral("Moved"));
        const QString old = a.item(QStringLiteral("Moved")).href;
        QVERIFY(raw("DELETE", resourceUrl(old)).succeeded());
        // Plain concatenation works because the list's path ends in a slash.
        const QString moved = QUrl(m_list).path() + QStringLiteral("elsewhere.ics");
        QVERIFY(raw("PUT", resourceUrl(moved),
                    todoText(uid, QStringLiteral("Moved and renamed"),
                             QStringLiteral("20300102T000000Z")))
                    .succeeded());

        const SyncOutcome outcome = a.sync();
        QVERIFY2(outcome.ok(), qPrintable(outcome.message));
        QCOMPARE(outcome.deletedHere, 0);
        QCOMPARE(outcome.deletedThere, 0);
        QCOMPARE(a.uidOf(QStringLiteral("Moved and renamed")), uid);
        QCOMPARE(a.item(QStringLiteral("Moved and renamed")).href, moved);
        // One stored file shows that the device did not upload its task again under the old name.
        QCOMPARE(m_server.storedTasks(m_user), 1);
        const SyncOutcome again = a.sync();
        QCOMPARE(again.deletedHere + again.deletedThere + again.downloaded + again.uploaded, 0);
        QCOMPARE(m_server.storedTasks(m_user), 1);
    }

    // A server may leave a resource made and deleted after a token out of its changes.
    void uploadedThenDeletedElsewhere()
    {
        WeakServer weak;
        Device a;
        join(a, weak, { QStringLiteral("--omit-new-removals") });
        QVERIFY(a.tasks.createTask(QStringLiteral("Short-lived"), QDateTime(), false));
        QVERIFY(a.sync().ok());
        otherDevice(m_list, m_user,
                    { QStringLiteral("delete"), a.uidOf(QStringLiteral("Short-lived")) });
        const SyncOutcome outcome = a.sync();
        QVERIFY2(outcome.ok(), qPrintable(outcome.message));
        // The server's change report is silent about this removal, so the device must find the
        // loss of its own upload in another way.
        QCOMPARE(outcome.deletedHere, 1);
        QCOMPARE(a.rows().size(), 0);
    }

    // The column kept is the summary that must win, and twinLeft says which file is reported as
    // the duplicate. The original is stamped with the current time, so the 2020 twin loses to it
    // and the 2035 twin wins.
    void twoResourcesOfOneUid_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("lastModified");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<bool>("twinLeft");
        const QStringList full{ QStringLiteral("--no-sync") };
        QTest::newRow("older copy, full listing")
            << full << QStringLiteral("20200101T000000Z") << QStringLiteral("Original") << true;
        QTest::newRow("newer copy, full listing")
            << full << QStringLiteral("20350101T000000Z") << QStringLiteral("Twin") << false;
        QTest::newRow("newer copy, sync report")
            << QStringList() << QStringLiteral("20350101T000000Z") << QStringLiteral("Twin")
            << false;
    }

    void twoResourcesOfOneUid()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, lastModified);
        QFETCH(QString, kept);
        QFETCH(bool, twinLeft);
        WeakServer weak;
        Device a;
        join(a, weak, options);
        QVERIFY(a.tasks.createTask(QStringLiteral("Original"), QDateTime(), false));
        QVERIFY(a.sync().ok());
        const QString uid = a.uidOf(QStringLiteral("Original"));
        // Duplicates are reported by bare file name, so the stored href is cut down to its last
        // part for the comparison.
        const QString original = CollectionHrefs::nameOf(a.item(QStringLiteral("Original")).href);
        // Puts the second file straight into the server's storage instead of sending it as a
        // request.
        QVERIFY(m_server.writeStored(m_user, listId(), QStringLiteral("twin.ics"),
                                     todoText(uid, QStringLiteral("Twin"), lastModified)));

        const SyncOutcome outcome = a.sync();
        QVERIFY2(outcome.ok(), qPrintable(outcome.message));
        // The reported file is the one that lost: the 2020 twin gives twin.ics, the 2035 twin
        // gives the name of the original upload.
        QCOMPARE(outcome.duplicates,
                 QStringList{ twinLeft ? QStringLiteral("twin.ics") : original });
        QCOMPARE(a.uidOf(kept), uid);
        QCOMPARE(a.rows().size(), 1);
        // Settled: the syncs after it change nothing, here or there.
        const QStringList rows = a.rows();
        // Two rounds, because a device that switched between the two files on each sync could look
        // right after a single one.
        for (int round = 0; round < 2; ++round) {
            const SyncOutcome again = a.sync();
            QVERIFY2(again.ok(), qPrintable(again.message));
            QCOMPARE(again.downloaded + again.uploaded + again.deletedHere + again.deletedThere, 0);
            QCOMPARE(a.rows(), rows);
        }
        // Both files must still be there: the sync reports a duplicate but does not delete it.
        QCOMPARE(m_server.storedTasks(m_user), 2);
    }

    // The first form gives its size up front, while the second has no announced length, so there
    // the limit can only take effect while the body is being read.
    void oversizedAnswers_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("2 GiB announced") << QStringLiteral("length");
        QTest::newRow("endless chunks") << QStringLiteral("chunked");
    }

    void oversizedAnswers()
    {
        QFETCH(QString, form);
        WeakServer weak;
        Device a;
        join(a, weak, { QStringLiteral("--huge=") + form });
        QVERIFY(a.tasks.createTask(QStringLiteral("Stays"), QDateTime(), false));
        const SyncOutcome outcome = a.sync();
        QCOMPARE(outcome.kind, SyncOutcome::Failed);
        QCOMPARE(outcome.message, QStringLiteral("The server's answer was too large"));
        QVERIFY(a.idOf(QStringLiteral("Stays")) != 0);
        // The refused answer must not mark the task as sent; it stays queued for a later sync.
        QCOMPARE(a.pending(), 1);
    }

    // A list of changes whose answer stops after its status line is not a list of changes.
    void stalledChangeList()
    {
        // The proxy is started by hand instead of through join, because the first sync has to
        // reach Radicale directly and leave a real sync token behind.
        WeakServer weak;
        QVERIFY(weak.start(m_server.port(), { QStringLiteral("--stall") }));
        Device a;
        a.signIn(QStringLiteral("ann"));
        a.useList(m_server.url(), m_user, m_list);
        QVERIFY(a.tasks.createTask(QStringLiteral("Gone there"), QDateTime(), false));
        QVERIFY(a.sync().ok());
        otherDevice(m_list, m_user,
                    { QStringLiteral("delete"), a.uidOf(QStringLiteral("Gone there")) });
        const QString token = SyncStore(a.db).account(a.auth.userId()).syncToken;
        QVERIFY(!token.isEmpty());

        a.reach(weak.url(), weak.through(m_list));
        const SyncOutcome cut = a.sync(kPassword, 1500);
        QCOMPARE(cut.kind, SyncOutcome::Offline);
        QVERIFY(a.idOf(QStringLiteral("Gone there")) != 0);
        // The token must not move on after a cut answer. If it did, the next sync would ask only
        // for later changes and would not hear of the deletion.
        QCOMPARE(SyncStore(a.db).account(a.auth.userId()).syncToken, token);

        // The same device with the same token goes back to the full server, which can now report
        // the deletion.
        a.reach(m_server.url(), m_list);
        const SyncOutcome whole = a.sync();
        QVERIFY2(whole.ok(), qPrintable(whole.message));
        QCOMPARE(whole.deletedHere, 1);
    }

    void nothingOutsideTheList()
    {
        WeakServer weak;
        Device a;
        join(a, weak, { QStringLiteral("--outside") });
        QVERIFY(a.tasks.createTask(QStringLiteral("Inside"), QDateTime(), false));
        QVERIFY(a.tasks.createTask(QStringLiteral("Stored elsewhere"), QDateTime(), false));
        // State an older version took from such answers: a task and a delete outside.
        const QString elsewhere = QStringLiteral("/%1/other/").arg(m_user);
        {
            // Plants one item and one pending delete whose hrefs lie outside the list. The block
            // ends the query before the syncs work on the same database.
            QSqlQuery query(a.db.database());
            QVERIFY(query.exec(QStringLiteral("UPDATE sync_items SET href = '%1planted.ics', "
                                              "etag = 'x' WHERE task_id = %2")
                                   .arg(elsewhere)
                                   .arg(a.idOf(QStringLiteral("Stored elsewhere")))));
            QVERIFY(query.exec(QStringLiteral("INSERT INTO sync_tombstones (account_id, href) "
                                              "VALUES (%1, '%2evil.ics')")
                                   .arg(a.accountId())
                                   .arg(elsewhere)));
        }
        for (int round = 0; round < 2; ++round) {
            const SyncOutcome outcome = a.sync();
            QVERIFY2(outcome.ok(), qPrintable(outcome.message));
        }
        // A row is text with fields split by bars, and field 1 is the name. Sorting makes the
        // comparison independent of the row order.
        QStringList names;
        for (const QString &row : a.rows())
            names << row.section(QLatin1Char('|'), 1, 1);
        names.sort();
        QCOMPARE(names,
                 QStringList({ QStringLiteral("Inside"), QStringLiteral("Stored elsewhere") }));
        QCOMPARE(m_server.storedTasks(m_user), 2);
        QCOMPARE(a.pending(), 0);
        const QString inside = QUrl(m_list).path();
        // A logged request is the verb, a space and the path, so section 1 onward of "PUT
        // /user1/abc/x.ics" is the path. Each one must begin with the list's own path, which rules
        // out both planted hrefs.
        for (const QString &request : weak.requests())
            QVERIFY2(request.section(QLatin1Char(' '), 1).startsWith(inside), qPrintable(request));
    }

    void redirectToAnotherPort_data()
    {
        QTest::addColumn<bool>("discovery");
        QTest::newRow("sync") << false;
        QTest::newRow("finding lists") << true;
    }

    // The redirect must be refused both in a sync and in the search for lists, since each starts
    // its own requests with the password at hand.
    void redirectToAnotherPort()
    {
        QFETCH(bool, discovery);
        // A bare listener on a free local port stands for the other host; it only has to show
        // whether somebody connects.
        QTcpServer elsewhere;
        QVERIFY(elsewhere.listen(QHostAddress::LocalHost));
        const QString host = QStringLiteral("127.0.0.1:%1").arg(elsewhere.serverPort());
        WeakServer weak;
        Device a;
        join(a, weak, { QStringLiteral("--redirect=%1").arg(elsewhere.serverPort()) });
        QVERIFY(a.tasks.createTask(QStringLiteral("Stays"), QDateTime(), false));
        SyncOutcome outcome;
        if (discovery) {
            QNetworkAccessManager network;
            CalDavClient client(network);
            client.setCredentials(QUrl(weak.url()), m_user, kPassword);
            outcome = CalDavDiscovery(client).find(QUrl(weak.url())).outcome;
        } else {
            outcome = a.sync();
        }
        QCOMPARE(outcome.kind, SyncOutcome::Refused);
        // The message has to name the target with its port, so the user can see where the server
        // wanted to send them.
        QVERIFY2(outcome.message.contains(host), qPrintable(outcome.message));
        // The other host got no request at all, so no password either.
        QVERIFY(!elsewhere.waitForNewConnection(200));
        QCOMPARE(a.pending(), 1);
    }
};

DAYLEDGER_TEST_MAIN(TestCalDavWeak)

#include "tst_caldavweak.moc"
