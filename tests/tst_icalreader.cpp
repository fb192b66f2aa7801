/*
 * Feeds iCalendar text built in memory through IcsReader, turns its to-dos into tasks with
 * TaskVtodoMapper, and checks what comes out, including messages and line numbers. The reader
 * hands over one child component at a time, and a callback maps the to-dos and collects the time
 * zones. Due times are resolved only after the whole text is read, because a zone may follow the
 * task that uses it. Writing is checked by reading the result back, so a field or foreign property
 * lost on the way shows up. Nesting far too deep is read in a separate process.
 */
#include "IcalTimezones.h"
#include "IcsReader.h"
#include "TaskVtodoMapper.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QProcess>

using namespace Qt::StringLiterals;

namespace {

// Joins the lines with CRLF and ends the last one too, so a row that needs a text cut off in
// mid-line has to be written out by hand.
QByteArray calendar(const QByteArrayList &lines)
{
    return lines.join("\r\n") + "\r\n";
}

QByteArray vtodo(const QByteArrayList &properties)
{
    return calendar(QByteArrayList{ "BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//test//EN",
                                    "BEGIN:VTODO", "UID:a", "SUMMARY:A" }
                    + properties + QByteArrayList{ "END:VTODO", "END:VCALENDAR" });
}

// What one read gave. The lists tasks and problems run in parallel: index 1 in both belongs to the
// second VTODO, even if the first could not be read.
struct Read
{
    bool ok = false;
    QString error;
    qint64 line = 0;
    QList<TaskVtodo> tasks;
    QList<TaskVtodoMapper::Problem> problems; // one per VTODO, empty when it was read
};

// Reads the bytes as a file would be read and maps each VTODO as the reader delivers it. What was
// collected before an error stays in the result, beside the error text and its line.
Read readAll(const QByteArray &bytes)
{
    Read result;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    IcsReader reader;
    result.ok = reader.read(buffer, [&result](IcsReader::Child &child) {
        // Zones and other components pass through here too and are left out, which keeps the two
        // lists at one entry per to-do.
        if (child.component.name != "VTODO")
            return;
        TaskVtodo task;
        // The problem is recorded even when it is empty, and the task is appended whether or not
        // it could be read. That keeps the indexes of both lists in step.
        result.problems.append(TaskVtodoMapper::fromVtodo(
            child, [](const QString &name) { return name == QLatin1String("Acme"); }, &task));
        result.tasks.append(task);
    });
    result.error = reader.errorString();
    result.line = reader.errorLine();
    return result;
}

// A VTODO's text as the reader hands it on.
IcsReader::Child childOf(const QByteArray &vtodoText)
{
    // The text must end with a line break, as the writer's output does here, because END:VCALENDAR
    // is put directly behind it. If the calendar held several children, the last one would be
    // returned.
    IcsReader::Child found;
    QBuffer buffer;
    buffer.setData("BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + vtodoText + "END:VCALENDAR\r\n");
    buffer.open(QIODevice::ReadOnly);
    IcsReader().read(buffer, [&found](IcsReader::Child &child) { found = child; });
    return found;
}

// The text of one property of a VTODO text, or "" when it has none.
QByteArray propertyText(const QByteArray &vtodoText, icalproperty_kind kind)
{
    const IcalComponent parsed = IcalComponent::parse(vtodoText);
    icalproperty *p = icalcomponent_get_first_property(parsed.get(), kind);
    // libical returns a pointer into memory it manages and reuses, so the text is copied at once.
    // Trimming removes the line end, and the data rows can then give the bare property.
    return p ? QByteArray(icalproperty_as_ical_string(p)).trimmed() : QByteArray();
}

// A zone as Outlook describes Central Europe: rules from 1601, under a Windows name.
const QByteArray kOutlookZone =
    "BEGIN:VTIMEZONE\r\nTZID:W. Europe Standard Time\r\n"
    "BEGIN:STANDARD\r\nDTSTART:16010101T030000\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\n"
    "RRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10\r\nEND:STANDARD\r\n"
    "BEGIN:DAYLIGHT\r\nDTSTART:16010101T020000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
    "RRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE";

// A zone whose rule changes the offset every minute, which no zone does.
QByteArray minutelyZone(const QByteArray &tzid)
{
    // The text ends without a line break, as kOutlookZone does, and the caller adds one where it
    // puts the zone into a calendar.
    return "BEGIN:VTIMEZONE\r\nTZID:" + tzid
        + "\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\nRRULE:FREQ=MINUTELY\r\n"
          "TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nEND:STANDARD\r\nEND:VTIMEZONE";
}

// Short form for an exact instant, so expected results do not depend on the zone of the machine
// running the tests.
QDateTime utc(int y, int m, int d, int h, int min)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::UTC);
}

} // namespace

// The iCalendar reader and the task mapping, without a database.
class TestIcalReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A line of 0 means that the message points at no line, and an empty "says" accepts any
    // wording.
    void refusesWhatIsNoCalendarNamingTheLine_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("line");
        QTest::addColumn<QString>("says");

        QTest::newRow("empty file") << QByteArray() << qint64(0) << "empty";
        QTest::newRow("blank lines only") << QByteArray("\r\n\r\n") << qint64(0) << "empty";
        QByteArray garbage(4096, '\0');
        // Fixed arithmetic gives the same bytes at each run. The factor is odd, so 256 bytes in a
        // row take every value once. The first two are 13 and 252, and 252 never occurs in valid
        // UTF-8.
        for (int i = 0; i < garbage.size(); ++i)
            garbage[i] = char((i * 7919 + 13) % 256);
        QTest::newRow("binary garbage") << garbage << qint64(1) << "";
        QTest::newRow("plain text")
            << QByteArray("Dear diary,\r\ntoday\r\n") << qint64(1) << "BEGIN:VCALENDAR";
        QTest::newRow("cut off inside a VTODO") << calendar(
            { "BEGIN:VCALENDAR", "VERSION:2.0", "BEGIN:VTODO", "UID:a", "SUMMARY:half" })
                                                << qint64(5) << "inside the VTODO begun at line 3";
        // The last line has no line end. It must be refused as cut off rather than taken for a
        // complete summary of "ha".
        QTest::newRow("cut off in the middle of a line")
            << QByteArray("BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nUID:a\r\nSUMMARY:ha") << qint64(4)
            << "in the middle of line 4";
        QTest::newRow("no END:VCALENDAR")
            << calendar({ "BEGIN:VCALENDAR", "VERSION:2.0", "BEGIN:VTODO", "UID:a", "END:VTODO" })
            << qint64(5) << "END:VCALENDAR";
        QTest::newRow("END of another component")
            << vtodo({ "BEGIN:VALARM", "ACTION:DISPLAY", "END:VTODO" }) << qint64(9)
            << "does not close the VALARM begun at line 7";
        // The byte E9 is an accented e in Latin-1, but in UTF-8 it starts a longer sequence that
        // does not follow here.
        QTest::newRow("not UTF-8") << vtodo({ "DESCRIPTION:caf\xe9" }) << qint64(7) << "UTF-8";
        QTest::newRow("vCalendar 1.0")
            << calendar({ "BEGIN:VCALENDAR", "VERSION:1.0", "BEGIN:VTODO", "SUMMARY:a", "END:VTODO",
                          "END:VCALENDAR" })
            << qint64(1) << "version 1.0";
        QTest::newRow("text after the calendar") << vtodo({}) + "trailing words\r\n"
                                                 << qint64(9) << "outside";
        // Refused while the text is read, before any recursive walk of libical meets it.
        QByteArrayList nested{ "BEGIN:VCALENDAR", "BEGIN:VTODO", "UID:deep" };
        // 70 levels are enough to pass the limit of 64.
        for (int i = 0; i < 70; ++i)
            nested << "BEGIN:X-NESTED";
        QTest::newRow("nested past all sense")
            << calendar(nested) << qint64(IcsReader::kMaxDepth + 2) << "nested more than 64";
    }

    void refusesWhatIsNoCalendarNamingTheLine()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, line);
        QFETCH(QString, says);
        const Read read = readAll(bytes);
        QVERIFY(!read.ok);
        QCOMPARE(read.line, line);
        QVERIFY2(read.error.contains(says), qPrintable(read.error));
        // The number must also appear in the message a user sees, not just in errorLine. Case is
        // ignored because "line" may begin the sentence.
        if (line > 0)
            QVERIFY2(read.error.contains(QStringLiteral("line %1").arg(line), Qt::CaseInsensitive),
                     qPrintable(read.error));
    }

    // A value a task cannot take costs that to-do alone: the next one in the file is read.
    void skipsAToDoThatCannotBeReadNamingTheLine_data()
    {
        // The line is that of the offending property, counted in the whole file, and starts at 7
        // for the first property given to vtodo.
        QTest::addColumn<QByteArrayList>("properties");
        QTest::addColumn<qint64>("line");
        QTest::addColumn<QString>("says");
        QTest::newRow("PRIORITY of high")
            << QByteArrayList{ "PRIORITY:high" } << qint64(7) << "PRIORITY \"high\"";
        QTest::newRow("PRIORITY out of range")
            << QByteArrayList{ "PRIORITY:12" } << qint64(7) << "0 to 9";
        // Well formed, but February has no 30th. It has to be refused, not moved on into March.
        QTest::newRow("DUE of 2025-02-30")
            << QByteArrayList{ "DUE:20250230T100000Z" } << qint64(7) << "DUE \"20250230T100000Z\"";
        QTest::newRow("DUE that is no date")
            << QByteArrayList{ "DUE:soon" } << qint64(7) << "DUE \"soon\"";
        QTest::newRow("CREATED that is no date")
            << QByteArrayList{ "CREATED:yesterday" } << qint64(7) << "CREATED \"yesterday\"";
        // The line numbers count physical lines: a folded line takes two.
        QTest::newRow("after a folded line")
            << QByteArrayList{ "DESCRIPTION:first half", " and the second",
                               "DUE;VALUE=DATE:20250231" }
            << qint64(9) << "DUE";
        QTest::newRow("a line without a name")
            << QByteArrayList{ "just words" } << qint64(7) << "\"just words\"";
        QTest::newRow("a broken line in an alarm")
            << QByteArrayList{ "BEGIN:VALARM", "ACTION:DISPLAY", "no colon here", "END:VALARM" }
            << qint64(9) << "\"no colon here\"";
        QTest::newRow("DURATION that is no length")
            << QByteArrayList{ "DTSTART:20250101T100000Z", "DURATION:long" } << qint64(8)
            << "DURATION \"long\"";
    }

    void skipsAToDoThatCannotBeReadNamingTheLine()
    {
        QFETCH(QByteArrayList, properties);
        QFETCH(qint64, line);
        QFETCH(QString, says);
        QByteArray text = vtodo(properties);
        // Puts a second, sound to-do behind the broken one. END:VCALENDAR occurs once in the text,
        // so only one is added.
        text.replace("END:VCALENDAR",
                     "BEGIN:VTODO\r\nUID:b\r\nSUMMARY:B\r\nEND:VTODO\r\nEND:VCALENDAR");
        const Read read = readAll(text);
        // The read as a whole succeeds: a bad value is reported through the problem list, not
        // through the reader's own error.
        QVERIFY2(read.ok, qPrintable(read.error));
        QCOMPARE(read.problems.size(), 2);
        QCOMPARE(read.problems.at(0).line, line);
        QVERIFY2(read.problems.at(0).message.contains(says),
                 qPrintable(read.problems.at(0).message));
        QVERIFY(read.problems.at(1).isEmpty());
        // Index 1 is the second to-do, since the broken one still takes index 0.
        QCOMPARE(read.tasks.at(1).name, QStringLiteral("B"));
    }

    // Empty values are no values; what Dayledger has no field for stays as it was written.
    void readsWhatOtherWritersWrite_data()
    {
        // The entries of "kept" are the exact bytes expected in the task's extra text. An empty
        // list means that extra must be empty too.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("notes");
        QTest::addColumn<int>("level");
        QTest::addColumn<QByteArrayList>("kept");

        // An empty DESCRIPTION becomes empty notes and leaves nothing behind. LOCATION has no
        // field in a task, so it is kept even without a value.
        QTest::newRow("empty DESCRIPTION, as a phone app writes")
            << vtodo({ "DESCRIPTION:", "LOCATION:" }) << "A"
            << "" << 1 << QByteArrayList{ "LOCATION:\r\n" };
        QTest::newRow("empty SUMMARY") << vtodo({ "SUMMARY:" }) << ""
                                       << "" << 1 << QByteArrayList();
        QTest::newRow("empty DUE and PRIORITY") << vtodo({ "DUE:", "PRIORITY:" }) << "A"
                                                << "" << 1 << QByteArrayList();
        QTest::newRow("misspelt property, as a NAS app writes")
            << vtodo({ "LAST-MOD:20250101T000000Z" }) << "A"
            << "" << 1 << QByteArrayList{ "LAST-MOD:20250101T000000Z\r\n" };
        QTest::newRow("unknown parameter")
            << vtodo({ "DTSTART;FOO=bar:20250101T100000Z" }) << "A"
            << "" << 1 << QByteArrayList{ "DTSTART;FOO=bar:20250101T100000Z\r\n" };
        // Kept values hold their backslashes as written. Unescaping and escaping them again could
        // turn the comma inside "Smith, John" into a separator between two categories.
        QTest::newRow("escapes in kept values")
            << vtodo({ "X-FOO:text with\\, escapes\\; kept", "CATEGORIES:Smith\\, John,Other",
                       "RESOURCES:first\\, second\\; third" })
            << "A"
            << "" << 1
            << QByteArrayList{ "X-FOO:text with\\, escapes\\; kept\r\n",
                               "CATEGORIES:Smith\\, John,Other\r\n",
                               "RESOURCES:first\\, second\\; third\r\n" };
        // Unknown components are kept whole, from BEGIN to END, and even the fold in X-ITEM stays
        // where it was.
        QTest::newRow("components libical does not know")
            << vtodo({ "BEGIN:VLOCATION", "UID:loc", "NAME:Office\\, 2nd floor", "END:VLOCATION",
                       "BEGIN:X-CHECKLIST", "X-ITEM:one", " folded", "END:X-CHECKLIST" })
            << "A"
            << "" << 1
            << QByteArrayList{
                   "BEGIN:VLOCATION\r\nUID:loc\r\nNAME:Office\\, 2nd floor\r\n"
                   "END:VLOCATION\r\n",
                   "BEGIN:X-CHECKLIST\r\nX-ITEM:one\r\n folded\r\nEND:X-CHECKLIST\r\n"
               };
        // The three bytes of the mark come before BEGIN:VCALENDAR and must not count as part of
        // it. The level of 70 shows that PRIORITY:3 was still read.
        QTest::newRow("byte-order mark")
            << QByteArray("\xEF\xBB\xBF") + vtodo({ "PRIORITY:3" }) << "A"
            << "" << 70 << QByteArrayList();
        // Unfolding removes the line break and one space. The continuation starts with two, so one
        // is left and the notes read "two lines". The kept property comes back with CRLF although
        // the input had LF alone.
        QTest::newRow("lines ending in LF alone")
            << vtodo({ "DESCRIPTION:two", "  lines", "X-KEPT:yes" }).replace("\r\n", "\n") << "A"
            << "two lines" << 1 << QByteArrayList{ "X-KEPT:yes\r\n" };
    }

    void readsWhatOtherWritersWrite()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, name);
        QFETCH(QString, notes);
        QFETCH(int, level);
        QFETCH(QByteArrayList, kept);
        const Read read = readAll(text);
        QVERIFY2(read.ok, qPrintable(read.error));
        QCOMPARE(read.tasks.size(), 1);
        QVERIFY2(read.problems.first().isEmpty(), qPrintable(read.problems.first().message));
        const TaskVtodo &task = read.tasks.first();
        QCOMPARE(task.name, name);
        QCOMPARE(task.notes, notes);
        QCOMPARE(task.level, level);
        // None of the rows gives a usable due date: an empty DUE counts as none, and a DTSTART
        // must not be taken for one.
        QCOMPARE(task.due, QDateTime());
        for (const QByteArray &line : kept)
            QVERIFY2(task.extra.contains(line), task.extra.constData());
        // With nothing to keep, extra has to be empty. A property the task already has as a field
        // would otherwise be written twice at the next export.
        if (kept.isEmpty())
            QVERIFY2(task.extra.isEmpty(), task.extra.constData());

        // Written back as they were read, beside the task's own properties.
        const QByteArray written =
            TaskVtodoMapper::write(task, QDateTime::currentDateTimeUtc()).vtodo;
        // The same bytes must survive the writing, so a file passed through the program loses
        // nothing that another app stored in it.
        for (const QByteArray &line : kept)
            QVERIFY2(written.contains(line), written.constData());
    }

    // An own level of 0 means that none was written. The level then comes from the priority alone,
    // for example 5 gives 35.
    void levelFromPriorityAndOwnLevel_data()
    {
        QTest::addColumn<int>("priority");
        QTest::addColumn<int>("ownLevel");
        QTest::addColumn<int>("level");
        QTest::newRow("none") << 0 << 0 << 1;
        QTest::newRow("1") << 1 << 0 << 90;
        QTest::newRow("3") << 3 << 0 << 70;
        QTest::newRow("4") << 4 << 0 << 60;
        QTest::newRow("5") << 5 << 0 << 35;
        QTest::newRow("6") << 6 << 0 << 20;
        QTest::newRow("9") << 9 << 0 << 5;
        // The finer own level wins while it still fits the priority beside it: 65 is kept for
        // priority 3, which alone would give 70.
        QTest::newRow("own level of this priority") << 3 << 65 << 65;
        QTest::newRow("own level in the band, as earlier versions wrote") << 1 << 51 << 51;
        QTest::newRow("own level, medium") << 5 << 21 << 21;
        QTest::newRow("own level, low") << 9 << 20 << 20;
        // The own level of 7 does not count once the priority is gone, so the result is the lowest
        // level, 1.
        QTest::newRow("priority taken away elsewhere") << 0 << 7 << 1;
        // Level 20 is written as priority 6, so a priority of 1 beside it was set by someone else
        // and decides: 90.
        QTest::newRow("priority changed elsewhere") << 1 << 20 << 90;
        // 60 is the level priority 4 stands for. With priority 3 beside it, the level follows the
        // newer priority to 70.
        QTest::newRow("priority moved within the band elsewhere") << 3 << 60 << 70;
        // 101 is outside the range, so it is ignored and priority 1 gives 90.
        QTest::newRow("own level out of range") << 1 << 101 << 90;
    }

    void levelFromPriorityAndOwnLevel()
    {
        QFETCH(int, priority);
        QFETCH(int, ownLevel);
        QFETCH(int, level);
        // The row itself is checked first, then both directions of the round trip. Level 51 is
        // written as priority 4 and has to read back as 51, not as the 60 that priority 4 alone
        // would give.
        QCOMPARE(TaskVtodoMapper::importedLevel(priority, ownLevel), level);
        // What an export writes reads back as the same level, and the priority as the same
        // priority.
        QCOMPARE(TaskVtodoMapper::importedLevel(TaskVtodoMapper::priorityOfLevel(level), level),
                 level);
        // An imported priority must come out unchanged at the next export: 9 becomes level 5, and
        // that has to be written as 9 again.
        QCOMPARE(TaskVtodoMapper::priorityOfLevel(TaskVtodoMapper::levelOfPriority(priority)),
                 priority);
    }

    // An empty expected value means that the property must not be written at all. The levels 20
    // and 21 lie on either side of a border: the first is written as priority 6, the second as 5.
    void writtenVtodo_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("done");
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QByteArray>("priority");
        QTest::addColumn<QByteArray>("percent");
        // What another app left behind: a state and a percentage that a task has no field for,
        // wrapped in a VTODO as extra text is stored.
        const QByteArray cancelled =
            "BEGIN:VTODO\r\nSTATUS:CANCELLED\r\nPERCENT-COMPLETE:40\r\nEND:VTODO\r\n";
        QTest::newRow("lowest, pending: no priority")
            << 1 << false << QByteArray() << QByteArray("STATUS:NEEDS-ACTION") << QByteArray()
            << QByteArray();
        QTest::newRow("low, pending")
            << 20 << false << QByteArray() << QByteArray("STATUS:NEEDS-ACTION")
            << QByteArray("PRIORITY:6") << QByteArray();
        QTest::newRow("medium, done")
            << 21 << true << QByteArray() << QByteArray("STATUS:COMPLETED")
            << QByteArray("PRIORITY:5") << QByteArray("PERCENT-COMPLETE:100");
        // A task still pending here keeps the other app's state, so CANCELLED and 40 percent are
        // written in place of NEEDS-ACTION.
        QTest::newRow("high, cancelled elsewhere")
            << 51 << false << cancelled << QByteArray("STATUS:CANCELLED")
            << QByteArray("PRIORITY:4") << QByteArray("PERCENT-COMPLETE:40");
        // Finishing the task here outranks the kept state. COMPLETED and 100 percent replace
        // CANCELLED and 40.
        QTest::newRow("cancelled elsewhere, done here")
            << 100 << true << cancelled << QByteArray("STATUS:COMPLETED")
            << QByteArray("PRIORITY:1") << QByteArray("PERCENT-COMPLETE:100");
    }

    void writtenVtodo()
    {
        QFETCH(int, level);
        QFETCH(bool, done);
        QFETCH(QByteArray, extra);
        QFETCH(QByteArray, status);
        QFETCH(QByteArray, priority);
        QFETCH(QByteArray, percent);
        TaskVtodo task;
        task.uid = QStringLiteral("u-1");
        // A comma, a semicolon, a backslash and a line break: each has an escape in a TEXT value,
        // and the summary check below looks for all four.
        task.name = QStringLiteral("Name, with; all \\ kinds\nof text");
        task.level = level;
        task.done = done;
        task.extra = extra;
        // Every character a TEXT value escapes, and a colon, which it does not.
        task.customerName = QStringLiteral("Acme, Ltd; \\ North\nWest: HQ");
        const QByteArray written =
            TaskVtodoMapper::write(task, QDateTime::currentDateTimeUtc()).vtodo;
        // The state from extra has to replace the task's own or give way to it. Both lines side by
        // side would leave the reader to choose.
        QCOMPARE(written.count("STATUS:"), 1);
        QCOMPARE(propertyText(written, ICAL_STATUS_PROPERTY), status);
        QCOMPARE(propertyText(written, ICAL_PRIORITY_PROPERTY), priority);
        QCOMPARE(propertyText(written, ICAL_PERCENTCOMPLETE_PROPERTY), percent);
        // The colon makes this count the COMPLETED property alone. STATUS:COMPLETED is followed by
        // a line end, and PERCENT-COMPLETE: lacks the D.
        QCOMPARE(written.count("COMPLETED:"), done ? 1 : 0);
        QCOMPARE(propertyText(written, ICAL_SUMMARY_PROPERTY),
                 QByteArray("SUMMARY:Name\\, with\\; all \\\\ kinds\\nof text"));
        // The customer is written twice, under the program's own name and as CONTACT, which other
        // apps know. The value is short enough to stay on one unfolded line, so it can be searched
        // for whole.
        QVERIFY2(written.contains("X-DAYLEDGER-CUSTOMER:Acme\\, Ltd\\; \\\\ North\\nWest: HQ\r\n"),
                 written.constData());
        QVERIFY2(written.contains("CONTACT:Acme\\, Ltd\\; \\\\ North\\nWest: HQ\r\n"),
                 written.constData());

        // Read back: the same fields, the other app's state kept only while pending.
        TaskVtodo back;
        // The lookup answers yes to any name, so the customer is kept whatever it is called.
        QVERIFY(TaskVtodoMapper::fromVtodo(
                    childOf(written), [](const QString &) { return true; }, &back)
                    .isEmpty());
        QCOMPARE(back.name, task.name);
        QCOMPARE(back.level, level);
        QCOMPARE(back.done, done);
        QCOMPARE(back.customerName, task.customerName);
        // CANCELLED is expected back only for a pending task that had it. Once done, the state was
        // overwritten in the export and must not return from there.
        QCOMPARE(back.extra.contains("CANCELLED"), !done && !extra.isEmpty());
    }

    // Dayledger's own reminder is made again at every export; another app's alarm is kept.
    void ownRemindersAreKnownAgain()
    {
        TaskVtodo task;
        task.uid = QStringLiteral("r-1");
        task.name = QStringLiteral("Call, then write");
        task.due = utc(2031, 5, 1, 9, 30);
        // An alarm from another app, told apart by its AUDIO action and its trigger of one hour.
        task.extra = "BEGIN:VTODO\r\nBEGIN:VALARM\r\nACTION:AUDIO\r\nTRIGGER:-PT1H\r\n"
                     "END:VALARM\r\nEND:VTODO\r\n";
        const QByteArray written = TaskVtodoMapper::write(task, task.due, 15).vtodo;
        // One alarm is the kept one, the other the reminder of 15 minutes asked for in the last
        // argument.
        QCOMPARE(written.count("BEGIN:VALARM"), 2);
        // RELATED=END counts from the due time of a to-do. Without it the trigger would count from
        // the start, which this task does not have.
        QVERIFY2(written.contains("TRIGGER;RELATED=END:-PT15M\r\n"), written.constData());
        QVERIFY2(written.contains("DESCRIPTION:Call\\, then write\r\n"), written.constData());
        QVERIFY2(written.contains("ACTION:DISPLAY\r\n"), written.constData());

        TaskVtodo back;
        QVERIFY(TaskVtodoMapper::fromVtodo(
                    childOf(written), [](const QString &) { return false; }, &back)
                    .isEmpty());
        // On reading, the program's own alarm is recognised and left out. If it went into extra,
        // each export and import would add one more reminder.
        QCOMPARE(back.extra.count("BEGIN:VALARM"), 1);
        QVERIFY(back.extra.contains("ACTION:AUDIO"));
        // Again, with no reminder asked for: only the other app's alarm.
        QCOMPARE(TaskVtodoMapper::write(back, task.due).vtodo.count("BEGIN:VALARM"), 1);
        // A task that is done gets no reminder even when 15 minutes are asked for, so the one
        // alarm left is the other app's.
        task.done = true;
        QCOMPARE(TaskVtodoMapper::write(task, task.due, 15).vtodo.count("BEGIN:VALARM"), 1);
    }

    // Each row gives the DUE line, in some rows followed by a CRLF and the zone it names. dueTimes
    // takes the two apart again and puts each in its place.
    void dueTimes_data()
    {
        QTest::addColumn<QByteArray>("due");
        QTest::addColumn<QDateTime>("instant");
        // A zone with one fixed offset and a name no system knows, so the answer can come only
        // from this description: 10:15 at two hours ahead is 08:15 UTC.
        const QByteArray zone =
            "BEGIN:VTIMEZONE\r\nTZID:Plus Two\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
            "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0200\r\nEND:STANDARD\r\nEND:VTIMEZONE";
        QTest::newRow("UTC") << QByteArray("DUE:20250301T101500Z") << utc(2025, 3, 1, 10, 15);
        QTest::newRow("described zone")
            << QByteArray("DUE;TZID=Plus Two:20250301T101500\r\n") + zone << utc(2025, 3, 1, 8, 15);
        QTest::newRow("system zone")
            << QByteArray("DUE;TZID=Asia/Tokyo:20250301T090000") << utc(2025, 3, 1, 0, 0);
        // Eastern time is four hours behind UTC in July, so 09:00 is 13:00 UTC.
        QTest::newRow("Windows zone name, as Outlook writes")
            << QByteArray("DUE;TZID=Eastern Standard Time:20250710T090000")
            << utc(2025, 7, 10, 13, 0);
        // Only the end of the path, Asia/Tokyo, names a zone. Tokyo is nine hours ahead, so 09:00
        // is midnight UTC.
        QTest::newRow("zone as a path")
            << QByteArray("DUE;TZID=/mozilla.org/20050126_1/Asia/Tokyo:20250301T090000")
            << utc(2025, 3, 1, 0, 0);
        // A time the zone skips moves forward by the gap; a repeated one is the first.
        QTest::newRow("Berlin's spring-forward gap")
            << QByteArray("DUE;TZID=Europe/Berlin:20250330T023000") << utc(2025, 3, 30, 1, 30);
        // 02:30 does not exist that night. Read with the offset from before the change, five hours
        // behind, it is 07:30 UTC, which clocks there show as 03:30.
        QTest::newRow("New York's spring-forward gap")
            << QByteArray("DUE;TZID=America/New_York:20250309T023000") << utc(2025, 3, 9, 7, 30);
        // 02:30 comes twice that night. The first is still summer time, two hours ahead, and gives
        // 00:30 UTC; the second would give 01:30.
        QTest::newRow("Berlin's repeated hour")
            << QByteArray("DUE;TZID=Europe/Berlin:20251026T023000") << utc(2025, 10, 26, 0, 30);
        // The same instants as for Berlin above, now worked out from the rules in the file, which
        // start in 1601.
        QTest::newRow("gap of a described zone")
            << QByteArray("DUE;TZID=W. Europe Standard Time:20250330T023000\r\n") + kOutlookZone
            << utc(2025, 3, 30, 1, 30);
        QTest::newRow("repeated hour of a described zone")
            << QByteArray("DUE;TZID=W. Europe Standard Time:20251026T023000\r\n") + kOutlookZone
            << utc(2025, 10, 26, 0, 30);
        // Its rules are refused; the system's zone of its name serves.
        QTest::newRow("minutely rules under a known name")
            << QByteArray("DUE;TZID=Europe/Berlin:20250301T101500\r\n")
                + minutelyZone("Europe/Berlin")
            << utc(2025, 3, 1, 9, 15);
        // The expected instant is built in the zone of the machine, so the row holds wherever the
        // tests run.
        QTest::newRow("unknown zone reads as local")
            << QByteArray("DUE;TZID=Nowhere/Else:20250301T090000")
            << QDateTime(QDate(2025, 3, 1), QTime(9, 0)).toUTC();
        QTest::newRow("floating") << QByteArray("DUE:20250301T090000")
                                  << QDateTime(QDate(2025, 3, 1), QTime(9, 0)).toUTC();
        // The tests run in New York too, where this time is skipped.
        QTest::newRow("floating on New York's spring-forward night")
            << QByteArray("DUE:20250309T023000")
            << (QTimeZone::systemTimeZoneId() == "America/New_York"
                    ? utc(2025, 3, 9, 7, 30)
                    : QDateTime(QDate(2025, 3, 9), QTime(2, 30)).toUTC());
        // A date without a time is due at the last minute of that day in local time, so the task
        // is not overdue while the day lasts.
        QTest::newRow("whole day") << QByteArray("DUE;VALUE=DATE:20250301")
                                   << QDateTime(QDate(2025, 3, 1), QTime(23, 59)).toUTC();
        // Without a DUE line the result has to be an invalid time, not some default.
        QTest::newRow("none") << QByteArray() << QDateTime();
    }

    void dueTimes()
    {
        QFETCH(QByteArray, due);
        QFETCH(QDateTime, instant);
        // The zone comes after the task that uses it, as the standard allows.
        QByteArray text = vtodo({});
        if (!due.isEmpty()) {
            // Finds the line break in front of the zone. A result of -1 means that the row has
            // only the property.
            const qsizetype split = due.indexOf("\r\nBEGIN:VTIMEZONE");
            const QByteArray property = split < 0 ? due : due.left(split);
            text.replace("SUMMARY:A\r\n", QByteArray("SUMMARY:A\r\n" + property + "\r\n"));
            // Skips the two characters of the line break and puts the zone last in the calendar,
            // behind the to-do.
            if (split >= 0)
                text.replace("END:VCALENDAR", QByteArray(due.mid(split + 2) + "\r\nEND:VCALENDAR"));
        }
        IcalTimezones zones;
        QList<TaskVtodo> tasks;
        QBuffer buffer;
        buffer.setData(text);
        buffer.open(QIODevice::ReadOnly);
        IcsReader reader;
        QVERIFY2(reader.read(buffer,
                             [&](IcsReader::Child &child) {
                                 // Zones are collected while the to-dos are mapped. Mapping leaves
                                 // the due time as written, since its zone may not have been seen
                                 // yet.
                                 if (child.component.name == "VTIMEZONE") {
                                     zones.add(child.component.text());
                                     return;
                                 }
                                 TaskVtodo task;
                                 // On failure QVERIFY leaves only this callback. No task is added
                                 // then, so the size check after the read ends the test.
                                 QVERIFY(TaskVtodoMapper::fromVtodo(
                                             child, [](const QString &) { return false; }, &task)
                                             .isEmpty());
                                 tasks.append(task);
                             }),
                 qPrintable(reader.errorString()));
        QCOMPARE(tasks.size(), 1);
        // Only now are all zones known, so the written time can be turned into an instant.
        QCOMPARE(TaskVtodoMapper::resolveDue(tasks.first().writtenDue, zones), instant);
    }

    // Rules that would have libical expand millions of changes are refused before it starts;
    // a zone of another name has nothing to fall back on.
    void zonesBeyondAllRulesAreRefused()
    {
        IcalTimezones zones;
        // Refusing is told by the return value. The reason is kept under the zone's name and can
        // be asked for later.
        QVERIFY(!zones.add(minutelyZone("Made/Up")));
        QVERIFY2(zones.refusal(u"Made/Up"_s).contains(u"Made/Up"_s),
                 qPrintable(zones.refusal(u"Made/Up"_s)));
        // Starts with a value the call must change, so the comparison cannot pass by accident.
        IcalTimezones::Source source = IcalTimezones::Source::System;
        QVERIFY(!zones.toUtc(QDate(2025, 3, 1), QTime(9, 0), u"Made/Up"_s, &source).isValid());
        QCOMPARE(source, IcalTimezones::Source::Refused);
        // A refused zone does not spoil the collection: a sound one can still be added and used.
        QVERIFY(zones.add(kOutlookZone));
        QCOMPARE(
            zones.toUtc(QDate(2025, 7, 1), QTime(12, 0), u"W. Europe Standard Time"_s, &source),
            utc(2025, 7, 1, 10, 0));
        // The time came from the description in the file: noon at two hours ahead in July is 10:00
        // UTC.
        QCOMPARE(source, IcalTimezones::Source::Calendar);
    }

    // Each zone's definition as libical's data gives it, under the name the task uses.
    void zonesAreDefinedUnderTheirNames_data()
    {
        QTest::addColumn<QString>("tzid");
        QTest::addColumn<bool>("known");
        QTest::newRow("IANA name") << u"America/Chicago"_s << true;
        QTest::newRow("Windows name") << u"Eastern Standard Time"_s << true;
        QTest::newRow("UTC") << u"UTC"_s << true;
        QTest::newRow("unknown") << u"Nowhere/Else"_s << false;
    }

    void zonesAreDefinedUnderTheirNames()
    {
        QFETCH(QString, tzid);
        QFETCH(bool, known);
        // An unknown name gives an empty definition rather than a guess, and the rest of the test
        // is then skipped.
        const QByteArray definition = IcalTimezones::definition(tzid);
        QCOMPARE(!definition.isEmpty(), known);
        if (!known)
            return;
        // The definition has to carry the name the task uses, even a Windows name, or a TZID in
        // the file would point at nothing.
        QVERIFY2(definition.contains(QByteArray("TZID:" + tzid.toUtf8() + "\r\n")),
                 definition.constData());
        IcalTimezones zones;
        // The definition must also pass the program's own checks, or its exports could not be read
        // back in.
        QVERIFY(zones.add(definition));
        const QTimeZone system = IcalTimezones::systemZone(tzid);
        // One instant in each half of the year, so that both the standard and the daylight rules
        // are used, in a year the rules must still reach.
        const QDateTime summer = utc(2030, 7, 1, 12, 0);
        const QDateTime winter = utc(2030, 1, 15, 12, 0);
        // Goes from UTC to local time with Qt's zone and back with the written definition. For
        // Chicago, 12:00 UTC in July is 07:00 there, and the way back has to give 12:00 again.
        for (const QDateTime &at : { summer, winter }) {
            const QDateTime local = at.toTimeZone(system);
            QCOMPARE(zones.toUtc(local.date(), local.time(), tzid), at);
        }
    }

    // Read in a process of its own: a crash there would end it with a signal.
    void deepNestingGivesAMessageNotACrash()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("nested.ics"));
        {
            // The inner scope closes the file before the other process opens it, so all of the
            // text is on disk by then.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nUID:deep\r\n");
            // Far beyond the limit of 64, and deep enough to exhaust the stack of a reader that
            // calls itself once per level. All levels are closed again, so depth is the only
            // reason to refuse the text.
            const int depth = 400000;
            for (int i = 0; i < depth; ++i)
                file.write("BEGIN:X-NESTED\r\n");
            for (int i = 0; i < depth; ++i)
                file.write("END:X-NESTED\r\n");
            file.write("END:VTODO\r\nEND:VCALENDAR\r\n");
        }
        QProcess probe;
        probe.start(QStringLiteral(DAYLEDGER_ICS_PROBE), { path });
        // Two minutes at most, so a reader that hangs fails the test instead of stopping the run.
        QVERIFY(probe.waitForFinished(120000));
        // A process ended by a signal reports CrashExit here. The exit code means something only
        // after this check.
        QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
        const QString said = QString::fromUtf8(probe.readAllStandardOutput());
        QCOMPARE(probe.exitCode(), 1);
        QVERIFY2(said.contains(u"Line 67:"_s) && said.contains(u"nested more than 64"_s),
                 qPrintable(said));
    }
};

DAYLEDGER_TEST_MAIN(TestIcalReader)
#include "tst_icalreader.moc"
