/*
 * Qt Test suite that moves a user's tasks out to iCalendar files and back in, then compares what
 * the database and the files hold. A test usually fills the database through the task service, a
 * fixture helper or an import, runs an export or import as one of two users, and checks the
 * report, the stored rows or the written text. Tests with a _data partner run once per row of that
 * table. The two users share one database, so several tests also check that one user's import
 * neither uses nor changes the other's data. Imports that fail or are cancelled are judged by
 * comparing a snapshot taken before with one taken after. The last test drives the same work
 * through the asynchronous service on a worker.
 */
#include "tst_icsexchange_fixture.h"

// Export and import of the tasks of a signed-in user through the database.
class TestIcsExchange : public ExchangeBase
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { prepareTemplate(); }

    // Qt Test calls this before every test function and again before every data row. Tests
    // therefore count on user ids, totals and "imported" numbers that start from the same state
    // each time.
    void init() { freshDatabase(); }

    void roundTripKeepsEveryField()
    {
        // The comma, semicolon and quotes are characters that mean something in iCalendar text, so
        // the customer's name has to be escaped and unescaped correctly for the link to survive.
        const int acme = addCustomer(kAnn, QStringLiteral("Acme, Ltd; \"North\""));
        // An import links customers by exact name among the importing user's own, so Ben needs a
        // customer of the same name for his tasks to match Ann's.
        addCustomer(kBen, QStringLiteral("Acme, Ltd; \"North\""));
        TaskService ann(m_db.get(), m_ann.get(), nullptr);
        const QDateTime due(QDate(2026, 4, 1), QTime(9, 30), Qt::UTC);
        // 131072 letters make 16384 groups of eight, and each group becomes a seven-character
        // piece that takes eight bytes in UTF-8. The note is thus 114688 characters but 131072
        // bytes, spread over a great many folded lines in the file, where a fold must not split
        // the two-byte letter.
        const QString bigNote = QString(1024 * 1024 / 8, QLatin1Char('x'))
                                    .replace(QStringLiteral("xxxxxxxx"),
                                             QStringLiteral("note \u00e9 "));
        struct Task
        {
            QString name;
            QString notes;
            int level;
            bool done;
            int customer;
            QDateTime due;
        };
        // The levels include the neighbours 20 and 21, and 50 and 51. iCalendar's PRIORITY only
        // runs from 0 to 9, so it cannot tell such values apart by itself and the exact level must
        // travel some other way. The rows also mix done and pending, with and without a due time,
        // customer and notes; the literal backslash followed by n must not come back as a line
        // break.
        const Task tasks[] = {
            { QStringLiteral("Unicode \u00fc\u00df\u4e2d\u6587 and emoji \U0001F600\U0001F680"),
              QString(), 1, false, acme, due },
            { QStringLiteral(
                  "\u05e9\u05dc\u05d5\u05dd \u0645\u0631\u062d\u0628\u0627 right to left"),
              QStringLiteral("line one\nline two\n\nline four"), 20, true, 0, due },
            { QStringLiteral("commas, semicolons; and \\ backslashes \\n"),
              QStringLiteral("a,b;c\\d"), 21, false, acme, QDateTime() },
            { QStringLiteral("big note"), bigNote, 50, true, acme, due.addDays(3) },
            { QStringLiteral("fifty-one"), QStringLiteral("n"), 51, false, 0,
              due.addSecs(-86400 * 400) },
            { QStringLiteral("hundred"), QString(), 100, true, 0, due },
        };
        // A customer of 0 in the table stands for none and is passed to the service as -1.
        for (const Task &t : tasks)
            QVERIFY(ann.createTask(t.name, t.due, t.done, t.level, t.customer > 0 ? t.customer : -1,
                                   t.notes));

        const QString path = filePath(QStringLiteral("round.ics"));
        const IcsExporter::Result written = exportTo(kAnn, path);
        QVERIFY2(written.ok, qPrintable(written.error));
        QCOMPARE(written.exported, qint64(std::size(tasks)));

        const IcsImportReport first = importFile(kBen, path);
        QVERIFY2(first.ok, qPrintable(first.error));
        QCOMPARE(first.imported, int(std::size(tasks)));
        // The map is keyed by UID, so equality with Ben's tasks also shows that the import kept
        // the UIDs of the file. The size check after it rules out two maps that are equal only
        // because both are empty or short.
        const QMap<QString, QStringList> annTasks = tasksOf(kAnn);
        QCOMPARE(tasksOf(kBen), annTasks);
        QCOMPARE(annTasks.size(), int(std::size(tasks)));

        // Again: every task is there already, as new as in the file.
        const IcsImportReport second = importFile(kBen, path);
        // The tasks are matched by UID and carry the same modification time as the file. Equal is
        // not newer, so all six count as unchanged and none is added twice or rewritten.
        QVERIFY(second.ok);
        QCOMPARE(second.imported, 0);
        QCOMPARE(second.updated, 0);
        QCOMPARE(second.unchanged, int(std::size(tasks)));
        QCOMPARE(tasksOf(kBen), annTasks);
    }

    void exportIsReadByTwoOtherReaders()
    {
        TaskService ann(m_db.get(), m_ann.get(), nullptr);
        const int acme = addCustomer(kAnn, QStringLiteral("Acme"));
        // Twenty emoji of four bytes each come to 80 octets, more than the 75 that iCalendar
        // allows on one line. The summary must be folded, and the other readers can only decode it
        // if no fold corrupts a character.
        QVERIFY(ann.createTask(
            QStringLiteral(
                "Emoji \U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600"
                "\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600"
                "\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600"),
            QDateTime::currentDateTime(), false, 60, acme, QStringLiteral("a\nb, c; d \\ e")));
        QVERIFY(ann.createTask(QStringLiteral("done"), QDateTime(), true, 5));
        // Tasks from another app bring properties that have no field here, so the readers also see
        // those written back out.
        QVERIFY(importFile(kAnn, dataFile(QStringLiteral("other-apps.ics"))).ok);
        const QString path = filePath(QStringLiteral("readers.ics"));
        QVERIFY(exportTo(kAnn, path).ok);
        const int tasks =
            scalar(QStringLiteral("SELECT COUNT(*) FROM tasks WHERE user_id = 1")).toInt();

        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     { QStringLiteral(DAYLEDGER_TEST_DATA "/../ical/check_readers.py"), path });
        // The output and the exit code are only final once the process has ended. This also fails
        // when the interpreter cannot be started or runs for more than a minute.
        QVERIFY(python.waitForFinished(60000));
        const QByteArray out = python.readAllStandardOutput().trimmed();
        QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
        // The script prints one count for each reader, and both must equal the number of rows in
        // the database: with 12 tasks the output has to be "12 12".
        QCOMPARE(out, QByteArray::number(tasks) + ' ' + QByteArray::number(tasks));
    }

    void handWrittenFilesImport_data()
    {
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("done");
        QTest::addColumn<QDateTime>("due");
        QTest::addColumn<QStringList>("kept");

        // Without a time spec QDateTime takes local time, which is what floating and date-only
        // values mean. The expected instant then follows the zone of the machine running the test.
        const auto local = [](int y, int m, int d, int h, int min) {
            return QDateTime(QDate(y, m, d), QTime(h, min));
        };
        const auto utc = [](int y, int m, int d, int h, int min) {
            return QDateTime(QDate(y, m, d), QTime(h, min), Qt::UTC);
        };
        // A date without a time is stored as 23:59 local time, the end of that day. The original
        // DUE line is kept as well, because the stored time alone cannot tell a whole day from a
        // due time of 23:59.
        QTest::newRow("date-only due")
            << "20070313T123432Z-456553@example.com"
            << "Submit Quebec Income Tax Return for 2006" << 1 << false << local(2007, 5, 1, 23, 59)
            << QStringList{ u"CLASS:CONFIDENTIAL"_s, u"CATEGORIES:FAMILY,FINANCE"_s,
                            u"DUE;VALUE=DATE:20070501"_s };
        QTest::newRow("completed")
            << "20070514T103211Z-123404@example.com"
            << "Submit Revised Internet-Draft" << 90 << true << utc(2007, 7, 9, 13, 0)
            << QStringList{ u"DTSTART:20070514T110000Z"_s };
        // An alarm that another app wrote is kept with its own lines, and so are the organizer and
        // the attendee with its parameter.
        QTest::newRow("with an alarm")
            << "19980130T134500Z-375@example.com"
            << "Pay the tax" << 1 << false << local(1998, 4, 15, 0, 0)
            << QStringList{ u"ORGANIZER:mailto:unclesam@example.com"_s,
                            u"SEQUENCE:2"_s,
                            u"ATTENDEE;PARTSTAT=ACCEPTED:mailto:jqpublic@example.com"_s,
                            u"BEGIN:VALARM"_s,
                            u"REPEAT:4"_s,
                            u"TRIGGER;VALUE=DATE-TIME:19980403T120000Z"_s };
        // The expected value is an exact UTC instant, so the due time can only be worked out once
        // the zone's description further down the file has been read.
        QTest::newRow("zone given after the task")
            << "zoned-before-its-zone"
            << "Due in a zone described later in the file" << 1 << false << utc(2025, 3, 10, 4, 0)
            << QStringList();
        QTest::newRow("zone known by name") << "zoned-by-name"
                                            << "Due in a zone the system knows by name" << 1
                                            << false << utc(2025, 7, 10, 21, 0) << QStringList();
        QTest::newRow("floating") << "floating"
                                  << "Floating due time" << 35 << false << local(2025, 4, 2, 14, 0)
                                  << QStringList();
        QTest::newRow("whole day") << "whole-day"
                                   << "Due some day" << 15 << false << local(2025, 4, 3, 23, 59)
                                   << QStringList{ u"DUE;VALUE=DATE:20250403"_s };
        QTest::newRow("no due") << "no-due"
                                << "Whenever" << 1 << false << QDateTime() << QStringList();
        // There is no field for a cancelled task: it is stored as not done, and the status
        // survives only among the kept properties.
        QTest::newRow("cancelled")
            << "cancelled"
            << "Called off" << 80 << false << QDateTime() << QStringList{ u"STATUS:CANCELLED"_s };
        QTest::newRow("in process")
            << "in-process"
            << "Half way" << 1 << false << QDateTime()
            << QStringList{ u"STATUS:IN-PROCESS"_s, u"PERCENT-COMPLETE:40"_s };
        QTest::newRow("repeating, unknown properties")
            << "repeating@tasks.example"
            << "Weekly report" << 1 << false << utc(2025, 1, 6, 10, 0)
            << QStringList{ u"RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=10"_s, u"X-APPLE-SORT-ORDER:12345"_s,
                            u"X-TASKS-COLOR;X-SHADE=dark:#ff8800"_s, u"CATEGORIES:Work"_s,
                            u"CONTACT:Nobody Known"_s };
        // A VTODO may give a start and a duration instead of a due time. The due time is then
        // their sum: 08:00 UTC plus two and a half hours is 10:30 UTC.
        QTest::newRow("start and duration")
            << "start-and-duration"
            << "Two and a half hours from the start" << 1 << false << utc(2025, 5, 1, 10, 30)
            << QStringList{ u"DTSTART:20250501T080000Z"_s };
    }

    void handWrittenFilesImport()
    {
        QFETCH(QString, uid);
        QFETCH(QString, name);
        QFETCH(int, level);
        QFETCH(bool, done);
        QFETCH(QDateTime, due);
        QFETCH(QStringList, kept);

        // Both files are imported again for each row. The totals of 3 and 10 hold because the
        // database is new each time; in a reused one the same tasks would count as unchanged
        // instead of imported.
        const IcsImportReport rfc = importFile(kAnn,
                                               dataFile(QStringLiteral("rfc5545-examples.ics")));
        QVERIFY2(rfc.ok, qPrintable(rfc.error));
        QCOMPARE(rfc.imported, 3);
        QCOMPARE(rfc.skippedCount(), 2);
        QCOMPARE(rfc.skipped.value(QStringLiteral("VEVENT (not a to-do)")), 1);
        QCOMPARE(rfc.skipped.value(QStringLiteral("VJOURNAL (not a to-do)")), 1);
        const IcsImportReport apps = importFile(kAnn, dataFile(QStringLiteral("other-apps.ics")));
        QVERIFY2(apps.ok, qPrintable(apps.error));
        QCOMPARE(apps.imported, 10); // the one without a UID included
        QCOMPARE(apps.skippedCount(), 3);
        QCOMPARE(apps.skipped.value(QStringLiteral("VFREEBUSY (not a to-do)")), 1);

        QSqlQuery q(db());
        q.prepare(
            QStringLiteral("SELECT name, level, active, expire_at, ical_extra, expire_at_epoch"
                           " FROM tasks WHERE user_id = 1 AND uid = :uid"));
        q.bindValue(QStringLiteral(":uid"), uid);
        // The statement only positions on a row after next(), which also fails the test if no task
        // was stored under this UID.
        QVERIFY(q.exec() && q.next());
        QCOMPARE(q.value(0).toString(), name);
        QCOMPARE(q.value(1).toInt(), level);
        // The column named active holds 1 for a task that is done and 0 for one that is pending.
        QCOMPARE(q.value(2).toInt() == 1, done);
        // Expected values come as local or UTC times, so both sides are brought to local time
        // before comparing. A task without a due time must read back as an invalid QDateTime.
        QCOMPARE(StoredTime::toLocal(q.value(3)), due.isValid() ? due.toLocalTime() : QDateTime());
        if (due.isValid())
            QCOMPARE(q.value(5).toLongLong(), due.toSecsSinceEpoch());
        const QString extra = q.value(4).toString();
        for (const QString &property : kept)
            QVERIFY2(extra.contains(property), qPrintable(extra));

        // The properties without a field come back on export, in the task's VTODO.
        const QByteArray text = exportText(kAnn);
        // The line end is part of the search so that a UID which is only the beginning of another
        // cannot match. From there the nearest BEGIN:VTODO before it and the next END:VTODO after
        // it bound this one task, so a property found in a neighbouring task does not count.
        const qsizetype at = text.indexOf(QByteArray("UID:" + uid.toUtf8() + "\r\n"));
        QVERIFY(at >= 0);
        const qsizetype begin = text.lastIndexOf("BEGIN:VTODO", at);
        const QByteArray vtodo = text.mid(begin, text.indexOf("END:VTODO\r\n", at) - begin);
        for (const QString &property : kept)
            QVERIFY2(vtodo.contains(property.toUtf8()), vtodo.constData());
        // A status kept from the file, such as CANCELLED, must replace the one the exporter would
        // write from the done flag, not stand beside it.
        QCOMPARE(vtodo.count("STATUS:"), 1);
    }

    void badInputLeavesTheDatabaseAsItWas_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("says");
        const QByteArray good = generated(3);
        QByteArray garbage(100000, 'x');
        // The unsigned product wraps modulo 2^32 and its top byte is used, so the bytes look
        // random but are the same on every run: 0x00, 0x9E, 0x3C and so on.
        for (int i = 0; i < garbage.size(); ++i)
            garbage[i] = char((i * 2654435761u) >> 24);
        // This works because the generated text ends with exactly this line and its line end, 15
        // bytes. What remains is a calendar whose tasks are complete but which is never closed.
        QByteArray noEnd = good;
        noEnd.chop(int(qstrlen("END:VCALENDAR\r\n")));
        QTest::newRow("empty") << QByteArray() << "empty";
        QTest::newRow("binary garbage") << garbage << "Line 1";
        QTest::newRow("cut off in a VTODO") << generated(3, true) << "cut off";
        QTest::newRow("no END:VCALENDAR") << noEnd << "END:VCALENDAR";
    }

    void badInputLeavesTheDatabaseAsItWas()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, says);
        addTask(kAnn, QStringLiteral("kept"), 30, 0, QDateTime::currentDateTime());
        // The database first gets one task of the user's own and two imported ones, so the
        // snapshot would show a failed import that changed, removed or added rows.
        QVERIFY(importBytes(kAnn, generated(2)).ok);
        const QStringList before = snapshot();
        const IcsImportReport report = importBytes(kAnn, bytes);
        QVERIFY(!report.ok);
        QVERIFY2(report.error.contains(says), qPrintable(report.error));
        QVERIFY(report.summary().startsWith(QStringLiteral("Nothing was imported.")));
        QCOMPARE(snapshot(), before);
    }

    // Other apps' properties and components come back byte for byte, escapes and all, and
    // twice imported they stay the same.
    void keptAsWrittenThroughImportAndExport_data()
    {
        QTest::addColumn<QByteArray>("kept");
        QTest::newRow("escaped X- value") << QByteArray("X-FOO:text with\\, escapes\\; kept");
        QTest::newRow("every escape and a colon") << QByteArray("X-NOTE:a\\,b\\;c\\\\d\\ne: f");
        QTest::newRow("category holding a comma") << QByteArray("CATEGORIES:Smith\\, John,Other");
        QTest::newRow("misspelt property") << QByteArray("LAST-MOD:20250101T000000Z");
        QTest::newRow("empty value") << QByteArray("LOCATION:");
        QTest::newRow("unknown parameter")
            << QByteArray("DTSTART;X-FOO=bar;FOO=baz:20250101T100000Z");
        // The line is broken after 66 octets, sooner than the limit of 75 requires. The first
        // space after the break marks the fold and the second belongs to the text. Unfolding the
        // value and folding it afresh would not give these bytes back, so the original form has to
        // be stored.
        QTest::newRow("folded line")
            << QByteArray("X-LONG:a value that goes on and on past the seventy-five octets of\r\n"
                          "  one line");
        QTest::newRow("VLOCATION")
            << QByteArray("BEGIN:VLOCATION\r\nUID:loc-1\r\nNAME:Office\\, 2nd floor\r\n"
                          "END:VLOCATION");
        // A nested component must be kept to its own matching END line; stopping at the first END
        // would lose the rest of the outer one.
        QTest::newRow("X- component")
            << QByteArray("BEGIN:X-CHECKLIST\r\nX-ITEM:one\r\nBEGIN:X-DEEPER\r\nX-ITEM:two\r\n"
                          "END:X-DEEPER\r\nEND:X-CHECKLIST");
        QTest::newRow("another app's alarm")
            << QByteArray("BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT5M\r\nDESCRIPTION:Soon\r\n"
                          "END:VALARM");
    }

    void keptAsWrittenThroughImportAndExport()
    {
        QFETCH(QByteArray, kept);
        const IcsImportReport report =
            importBytes(kAnn, calendarOf({ "UID:k1\r\nSUMMARY:kept\r\n" + kept }));
        QVERIFY2(report.ok, qPrintable(report.error));
        QCOMPARE(report.imported, 1);
        const QByteArray vtodo = exportedVtodo(kAnn, u"k1"_s);
        // The added line end makes the match run to the end of the line. Without it the row with
        // an empty LOCATION would also accept a LOCATION that had gained a value.
        QVERIFY2(vtodo.contains(QByteArray(kept + "\r\n")), vtodo.constData());

        // Ann's exported task is wrapped in a new calendar and given to Ben, so his stored extras
        // come from a second pass. If escapes were doubled or a property written twice, his copy
        // would differ from hers or the count would exceed one.
        const QByteArray again = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + vtodo + "END:VCALENDAR\r\n";
        QVERIFY(importBytes(kBen, again).ok);
        QCOMPARE(scalar(u"SELECT ical_extra FROM tasks WHERE user_id = 2"_s),
                 scalar(u"SELECT ical_extra FROM tasks WHERE user_id = 1"_s));
        QCOMPARE(exportedVtodo(kBen, u"k1"_s).count(kept), 1);
    }

    // Every zone the export names is defined in it, once: the file's own definition where it
    // gave one, else libical's; a due time in a zone nobody can define is written in UTC.
    void exportDefinesEveryZoneItNames()
    {
        // The X-FROM line is not part of any standard zone definition. Finding this whole block in
        // the export therefore proves that the file's own definition was written and not one made
        // up from the offset.
        const QByteArray custom = "BEGIN:VTIMEZONE\r\nTZID:Custom Zone\r\nX-FROM:the phone\r\n"
                                  "BEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
                                  "TZOFFSETFROM:+0300\r\nTZOFFSETTO:+0300\r\nEND:STANDARD\r\n"
                                  "END:VTIMEZONE\r\n";
        QByteArray text = calendarOf(
            { "UID:z1\r\nSUMMARY:Chicago start\r\nDTSTART;TZID=America/Chicago:20310501T090000",
              "UID:z2\r\nSUMMARY:Custom due\r\nDUE;TZID=Custom Zone:20310501T090000",
              "UID:z3\r\nSUMMARY:Also custom\r\nDUE;TZID=Custom Zone:20310502T090000",
              "UID:z4\r\nSUMMARY:Nobody's zone\r\nDUE;TZID=Nowhere/Else:20310501T090000" });
        // The zone is put behind the tasks that name it, so their due times depend on a definition
        // that comes later in the text.
        text.replace("END:VCALENDAR", QByteArray(custom + "END:VCALENDAR"));
        QVERIFY(importBytes(kAnn, text).ok);
        // The custom zone is three hours ahead of UTC, so 09:00 there is 06:00 UTC.
        QCOMPARE(StoredTime::toUtc(scalar(u"SELECT expire_at FROM tasks WHERE uid = 'z2'"_s)),
                 utcTime(2031, 5, 1, 6, 0));

        const QByteArray exported = exportText(kAnn);
        // Two definitions cover the four tasks: Chicago, needed only by a DTSTART that is kept as
        // a property, and the custom zone, which two tasks share. The unknown zone gets none, so
        // its name must not appear either.
        QCOMPARE(exported.count("BEGIN:VTIMEZONE"), 2);
        QCOMPARE(exported.count(custom), 1);
        QCOMPARE(exported.count("TZID:America/Chicago\r\n"), 1);
        QVERIFY(!exported.contains("Nowhere/Else"));
        QVERIFY2(exportedVtodo(kAnn, u"z2"_s).contains("DUE;TZID=Custom Zone:20310501T090000\r\n"),
                 exported.constData());

        const QString path = filePath(QStringLiteral("zones.ics"));
        QVERIFY(exportTo(kAnn, path).ok);
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     { QStringLiteral(DAYLEDGER_TEST_DATA "/../ical/check_readers.py"), path });
        QVERIFY(python.waitForFinished(60000));
        QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
    }

    // A whole-day due date is written back as one, until the user gives the task a time.
    void dateOnlyDueStaysDateOnly()
    {
        QVERIFY(importBytes(kAnn,
                            calendarOf({ "UID:d1\r\nSUMMARY:Some day\r\n"
                                         "DTSTART;VALUE=DATE:20310501\r\n"
                                         "DUE;VALUE=DATE:20310510" }))
                    .ok);
        QVERIFY(exportedVtodo(kAnn, u"d1"_s).contains("DUE;VALUE=DATE:20310510\r\n"));
        TaskService ann(m_db.get(), m_ann.get(), nullptr);
        const int id = taskId(kAnn, u"d1"_s);
        // The stored due time is read back and passed on unchanged, as happens when a user edits
        // only the name. An unchanged time must leave the task a whole-day one.
        const QDateTime due = StoredTime::toLocal(scalar(u"SELECT expire_at FROM tasks"_s));
        QVERIFY(ann.updateTask(id, QStringLiteral("Renamed"), false, due, 1));
        const QByteArray renamed = exportedVtodo(kAnn, u"d1"_s);
        QVERIFY2(renamed.contains("DUE;VALUE=DATE:20310510\r\n"), renamed.constData());
        // The day is the same and only the time of day differs, which is enough to make the due
        // time an exact one.
        QVERIFY(
            ann.updateTask(id, QStringLiteral("Renamed"), false, localTime(2031, 5, 10, 14, 0), 1));
        const QByteArray timed = exportedVtodo(kAnn, u"d1"_s);
        QVERIFY2(timed.contains(QByteArray("DUE:"
                                           + localTime(2031, 5, 10, 14, 0)
                                                 .toUTC()
                                                 .toString(u"yyyyMMdd'T'HHmmss'Z'"_s)
                                                 .toLatin1()
                                           + "\r\n")),
                 timed.constData());
        // The date-only line kept from the import has to go once a time is set, or the task would
        // carry two DUE lines. The start date was not edited and stays as it was.
        QCOMPARE(timed.count("DUE"), 1);
        QVERIFY(timed.contains("DTSTART;VALUE=DATE:20310501\r\n"));
    }

    // A pending task reminds in other apps too; Dayledger knows its own alarm when the file
    // comes back.
    void remindersGoWithTheExport()
    {
        TaskService ann(m_db.get(), m_ann.get(), nullptr);
        // Of these three only the first is both pending and has a due time, so it alone can have a
        // reminder and the file must hold a single alarm.
        QVERIFY(ann.createTask(QStringLiteral("Due soon"), localTime(2031, 5, 1, 9, 0), false, 1));
        QVERIFY(ann.createTask(QStringLiteral("Done"), localTime(2031, 5, 1, 9, 0), true, 1));
        QVERIFY(ann.createTask(QStringLiteral("Whenever"), QDateTime(), false, 1));
        const QString path = filePath(QStringLiteral("reminders.ics"));
        Control control;
        IcsExporter exporter(*m_db);
        exporter.setReminderMinutes(25);
        QVERIFY(exporter.write(kAnn, nullptr, path, control).ok);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QCOMPARE(text.count("BEGIN:VALARM"), 1);
        // In a VTODO, RELATED=END counts from the due time, so 25 minutes become a trigger of
        // -PT25M.
        QVERIFY(text.contains("TRIGGER;RELATED=END:-PT25M\r\n"));
        QVERIFY(text.contains("DESCRIPTION:Due soon\r\n"));
        QVERIFY(importFile(kBen, path).ok);
        // An alarm written by the export must not be stored among the extras of the imported task.
        // If it were, the next export would write it again beside a newly made one.
        QCOMPARE(
            scalar(u"SELECT COUNT(*) FROM tasks WHERE user_id = 2 AND ical_extra IS NOT NULL"_s)
                .toInt(),
            0);
    }

    void hundredMegabyteFileCutOffAtItsEnd()
    {
        // Read through before anything is written: the fault in its last line keeps all out.
        const QString path = filePath(QStringLiteral("big.ics"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            const QByteArray block = generated(2000);
            // Only the tasks are repeated: the slice runs from the first BEGIN:VTODO up to the
            // closing END:VCALENDAR. The calendar header is written once, and the loop adds whole
            // slices until the file reaches 104857600 bytes.
            const QByteArray body =
                block.mid(block.indexOf("BEGIN:VTODO"),
                          block.lastIndexOf("END:VCALENDAR") - block.indexOf("BEGIN:VTODO"));
            file.write(block.left(block.indexOf("BEGIN:VTODO")));
            while (file.size() < 100 * 1024 * 1024)
                file.write(body);
            file.write("BEGIN:VTODO\r\nUID:last\r\nSUMMARY:cut");
        }
        const QStringList before = snapshot();
        const IcsImportReport report = importFile(kAnn, path);
        QVERIFY(!report.ok);
        QVERIFY2(report.error.contains(QStringLiteral("cut off")), qPrintable(report.error));
        QCOMPARE(snapshot(), before);
    }

    void updatesOnlyFromNewerVtodos_data()
    {
        QTest::addColumn<QByteArray>("lastModified");
        QTest::addColumn<bool>("updated");
        // The task was modified just now, so 2099 is newer and 2000 is older. A VTODO that does
        // not say when it was modified gives no proof of being newer and leaves the task alone.
        QTest::newRow("newer") << QByteArray("LAST-MODIFIED:20990101T000000Z") << true;
        QTest::newRow("older") << QByteArray("LAST-MODIFIED:20000101T000000Z") << false;
        QTest::newRow("no LAST-MODIFIED") << QByteArray() << false;
    }

    void updatesOnlyFromNewerVtodos()
    {
        QFETCH(QByteArray, lastModified);
        QFETCH(bool, updated);
        TaskService ann(m_db.get(), m_ann.get(), nullptr);
        TaskService ben(m_db.get(), m_ben.get(), nullptr);
        QVERIFY(ann.createTask(QStringLiteral("old name"), QDateTime(), false, 10));
        const QString uid =
            scalar(QStringLiteral("SELECT uid FROM tasks WHERE user_id = 1")).toString();
        QVERIFY(ben.createTask(QStringLiteral("ben's"), QDateTime(), false, 10));
        // Ben's task gets the same UID as Ann's. An update that looked for the UID without also
        // looking at the user would change his task too, which the last comparison would show.
        exec(QStringLiteral("UPDATE tasks SET uid = '%1' WHERE user_id = 2").arg(uid));
        const QStringList bensBefore = tasksOf(kBen).values().first();

        QByteArrayList lines{ "BEGIN:VCALENDAR",           "VERSION:2.0",      "BEGIN:VTODO",
                              "UID:" + uid.toUtf8(),       "SUMMARY:new name", "STATUS:COMPLETED",
                              "COMPLETED:20250101T000000Z" };
        if (!lastModified.isEmpty())
            lines << lastModified;
        lines << "END:VTODO"
              << "END:VCALENDAR";
        // Joining leaves the last line without a line end, and the import still has to accept it.
        const IcsImportReport report = importBytes(kAnn, lines.join("\r\n"));
        QVERIFY2(report.ok, qPrintable(report.error));
        QCOMPARE(report.updated, updated ? 1 : 0);
        QCOMPARE(report.unchanged, updated ? 0 : 1);
        QCOMPARE(report.imported, 0);
        const QStringList anns = tasksOf(kAnn).value(uid);
        // In the list for a task, entry 0 is the name, 3 the done flag and 7 the time of
        // completion. When the file is not newer, all three must stay as they were, even though
        // the file says completed.
        QCOMPARE(anns.at(0), updated ? QStringLiteral("new name") : QStringLiteral("old name"));
        QCOMPARE(anns.at(3), updated ? QStringLiteral("1") : QStringLiteral("0"));
        QCOMPARE(anns.at(7), updated ? QStringLiteral("2025-01-01T00:00:00Z") : QString());
        QCOMPARE(tasksOf(kBen).value(uid), bensBefore);
    }

    void customersLinkByExactName()
    {
        const int acme = addCustomer(kAnn, QStringLiteral("Acme"));
        addCustomer(kBen, QStringLiteral("Zeta"));
        // A CONTACT that names the linked customer is used up, while the others stay in the
        // extras. So x1 keeps none, x2 keeps only "Someone", and x3 and x4 keep theirs unlinked,
        // because the name belongs to another user's customer or differs in case.
        const QByteArray text =
            calendarOf({ "UID:x1\r\nSUMMARY:ours\r\nX-DAYLEDGER-CUSTOMER:Acme\r\nCONTACT:Acme",
                         "UID:x2\r\nSUMMARY:theirs\r\nCONTACT:Someone\r\nCONTACT:Acme",
                         "UID:x3\r\nSUMMARY:other user's customer\r\nCONTACT:Zeta",
                         "UID:x4\r\nSUMMARY:case differs\r\nCONTACT:acme" });
        QVERIFY(importBytes(kAnn, text).ok);
        QSqlQuery q(db());
        QVERIFY(q.exec(QStringLiteral(
            "SELECT uid, customer_id, COALESCE(ical_extra, '') FROM tasks ORDER BY uid")));
        QStringList seen;
        // An unlinked task has a null customer_id, which reads as 0 and so shows as "none".
        while (q.next())
            seen << q.value(0).toString() + QLatin1Char(' ')
                    + (q.value(1).toInt() == acme ? QStringLiteral("acme") : QStringLiteral("none"))
                    + QLatin1Char(' ')
                    + QString::number(q.value(2).toString().count(QStringLiteral("CONTACT:")));
        QCOMPARE(seen,
                 (QStringList{ u"x1 acme 0"_s, u"x2 acme 1"_s, u"x3 none 1"_s, u"x4 none 1"_s }));
    }

    void cancelLeavesTheDatabaseAsItWas_data()
    {
        QTest::addColumn<double>("cancelAt");
        // Progress runs over reading first and writing after it, so the two fractions stop the
        // import in different phases. The second one cancels after writing has begun, where rows
        // already written have to be undone.
        QTest::newRow("while reading") << 0.2;
        QTest::newRow("while writing") << 0.75;
    }

    void cancelLeavesTheDatabaseAsItWas()
    {
        QFETCH(double, cancelAt);
        addTask(kAnn, QStringLiteral("kept"));
        const QStringList before = snapshot();
        // With 5000 tasks there is enough work for the import to report progress and be stopped on
        // the way.
        const IcsImportReport report = importBytes(kAnn, generated(5000), cancelAt);
        QVERIFY(!report.ok);
        QVERIFY(report.cancelled);
        QCOMPARE(snapshot(), before);
    }

    void exportReplacesTheFileOnlyWhole()
    {
        TaskService ann(m_db.get(), m_ann.get(), nullptr);
        for (int i = 0; i < 50; ++i)
            QVERIFY(ann.createTask(QStringLiteral("t%1").arg(i), QDateTime(), false, 1));
        const QString folder = filePath(QStringLiteral("whole"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/kept.ics");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("the user's own file");
        }
        // The export is stopped halfway, with a file of the user's already at the target path. Its
        // content must be untouched, so the new text cannot be written straight into it.
        const IcsExporter::Result cancelled = exportTo(kAnn, path, nullptr, 0.5);
        QVERIFY(!cancelled.ok && cancelled.cancelled);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("the user's own file"));
        // Hidden files are listed too, so a temporary file left behind by the cancelled export
        // would be noticed.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                 QStringList{ QStringLiteral("kept.ics") });

        const IcsExporter::Result nowhere = exportTo(kAnn,
                                                     filePath(QStringLiteral("no/such/dir/x.ics")));
        QVERIFY(!nowhere.ok);
        QVERIFY(!nowhere.error.isEmpty());
    }

    void exportOfTheMatchingTasksOnly()
    {
        TaskService ann(m_db.get(), m_ann.get(), nullptr);
        // Each of the other tasks fails one condition: "call mum" is done, "write" has another
        // name, and the last belongs to Ben. If any one condition were ignored, the count would be
        // more than one.
        QVERIFY(ann.createTask(QStringLiteral("call the bank"), QDateTime(), false, 80));
        QVERIFY(ann.createTask(QStringLiteral("call mum"), QDateTime(), true, 80));
        QVERIFY(ann.createTask(QStringLiteral("write"), QDateTime(), false, 80));
        addTask(kBen, QStringLiteral("call ben"));
        TaskFilter filter;
        filter.name = QStringLiteral("call");
        filter.active = 0;
        const QString path = filePath(QStringLiteral("matching.ics"));
        const IcsExporter::Result result = exportTo(kAnn, path, &filter);
        QVERIFY(result.ok);
        QCOMPARE(result.exported, qint64(1));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QCOMPARE(text.count("BEGIN:VTODO"), 1);
        QVERIFY(text.contains("SUMMARY:call the bank"));
    }

    // The page's service: the job runs on the worker, the list reloads, the report is there.
    void serviceImportsOnTheWorker()
    {
        const QString path = filePath(QStringLiteral("service.ics"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(generated(30));
        }
        // A database connection in Qt is tied to a thread, so the worker is given the database's
        // name and not the fixture's connection. The objects below are destroyed in reverse order,
        // which ends the exchange before the service, model and worker it points to.
        DatabaseWorker worker(m_db->database().databaseName());
        TaskTableModel model;
        TaskService tasks(m_db.get(), m_ann.get(), &model);
        TaskExchange exchange(&worker, m_ann.get(), &tasks);
        // The spies are connected before the job starts, so no signal can be missed.
        QSignalSpy finished(&exchange, &TaskExchange::finished);
        QSignalSpy changed(&tasks, &TaskService::tasksChanged);
        QVERIFY(exchange.importTasks(QUrl::fromLocalFile(path)));
        // The first call returns at once with the job under way. Its end is only seen when the
        // event loop runs in wait() below, so the second call reliably finds the exchange busy.
        QVERIFY(exchange.busy());
        QVERIFY(!exchange.importTasks(QUrl::fromLocalFile(path))); // one at a time
        QVERIFY(finished.wait(20000));
        QVERIFY(exchange.succeeded());
        QVERIFY(!exchange.busy());
        QCOMPARE(exchange.lastImport().value(QStringLiteral("imported")).toInt(), 30);
        QVERIFY(exchange.report().startsWith(QStringLiteral("Imported 30")));
        // Nothing here asks for a reload: the total of 30 shows that the service refreshed itself
        // after the worker had written the tasks.
        QCOMPARE(tasks.totalCount(), 30);
        QVERIFY(changed.count() >= 1);

        QVERIFY(
            exchange.exportTasks(QUrl::fromLocalFile(filePath(QStringLiteral("out.ics"))), false));
        // wait() returns true only for a signal emitted after it was called, so the one left over
        // from the import does not satisfy it.
        QVERIFY(finished.wait(20000));
        QVERIFY2(exchange.succeeded(), qPrintable(exchange.report()));
        QVERIFY(exchange.report().startsWith(QStringLiteral("Exported 30 tasks")));

        // A session with nobody signed in has no user to import for, so the request is refused at
        // once instead of being started and reported as failed.
        TaskExchange signedOut(&worker, m_nobody.get(), &tasks);
        QVERIFY(!signedOut.importTasks(QUrl::fromLocalFile(path)));
    }
};

// The class is declared with Q_OBJECT in a .cpp file, so the moc output has to be included here,
// after the class, for its slots to be found and run.
DAYLEDGER_TEST_MAIN(TestIcsExchange)
#include "tst_icsexchange.moc"
