/*
 * Checks the iCalendar reader and the VTODO mapping on byte arrays held in memory. Small builders
 * put together calendar text whose line numbers are known in advance. The reader hands each
 * component to a callback, the callback passes VTODOs to the mapper, and a problem it returns ends
 * up in the reader's error text and line. Other tests go straight to the mapper, in both
 * directions, for levels, status and text escaping. Due times take a second step: they are
 * resolved only once the reader is through, because the zone they name may come later in the text.
 */
#include "IcalTimezones.h"
#include "IcsReader.h"
#include "TaskVtodoMapper.h"
#include "TestSupport.h"

#include <QBuffer>

namespace {

// Entry n of the list becomes physical line n of the text, which is what lets the tests below name
// exact line numbers. The last line gets its CRLF too, so a text counts as cut off only because of
// the lines it lacks.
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

struct Read
{
    bool ok = false;
    QString error;
    // 0 stands for an error that belongs to no line, such as that of an empty input.
    qint64 line = 0;
    QList<TaskVtodo> tasks;
};

Read readAll(const QByteArray &bytes)
{
    Read result;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    IcsReader reader;
    // The callback runs once for each component the reader hands over. Returning an empty Problem
    // accepts the component, while the mapper's own problem goes back to the reader, which puts
    // the line to it.
    result.ok = reader.read(buffer, [&result](IcalComponent component) -> IcsReader::Problem {
        if (component.kind() != ICAL_VTODO_COMPONENT)
            return {};
        TaskVtodo task;
        // Only a customer named exactly Acme counts as known here.
        const auto problem = TaskVtodoMapper::fromVtodo(
            component, [](const QString &name) { return name == QLatin1String("Acme"); }, &task);
        // Appended even when the mapper found a problem, so `tasks` says nothing about success;
        // `ok` does.
        result.tasks.append(task);
        return { problem.property, problem.message };
    });
    result.error = reader.errorString();
    result.line = reader.errorLine();
    return result;
}

// The text of one property of a VTODO, or "" when it has none.
QByteArray propertyText(const IcalComponent &vtodo, icalproperty_kind kind)
{
    // libical keeps ownership of the string it returns and reuses its buffers, so the text is
    // copied into a QByteArray at once. It ends in a line break, which trimmed() takes off so that
    // callers can compare with the bare property.
    icalproperty *p = icalcomponent_get_first_property(vtodo.get(), kind);
    return p ? QByteArray(icalproperty_as_ical_string(p)).trimmed() : QByteArray();
}

} // namespace

// The iCalendar reader and the task mapping, without a database.
class TestIcalReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // `line` 0 means that no line is to be named. `says` is a part of the message; an empty one
    // matches any text and leaves only the line to be checked.
    void refusesWhatIsNoCalendarNamingTheLine_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("line");
        QTest::addColumn<QString>("says");

        QTest::newRow("empty file") << QByteArray() << qint64(0) << "empty";
        QTest::newRow("blank lines only") << QByteArray("\r\n\r\n") << qint64(0) << "empty";
        // The bytes are the same on every run. 7919 is odd, so i * 7919 + 13 goes through all 256
        // byte values before it repeats: i = 0 gives 13, i = 1 gives 7932 % 256 = 252. The 4096
        // bytes hold each value 16 times, zero bytes and line breaks included.
        QByteArray garbage(4096, '\0');
        for (int i = 0; i < garbage.size(); ++i)
            garbage[i] = char((i * 7919 + 13) % 256);
        QTest::newRow("binary garbage") << garbage << qint64(1) << "";
        QTest::newRow("plain text")
            << QByteArray("Dear diary,\r\ntoday\r\n") << qint64(1) << "BEGIN:VCALENDAR";
        QTest::newRow("cut off inside a VTODO") << calendar(
            { "BEGIN:VCALENDAR", "VERSION:2.0", "BEGIN:VTODO", "UID:a", "SUMMARY:half" })
                                                << qint64(5) << "inside the VTODO begun at line 3";
        QTest::newRow("no END:VCALENDAR")
            << calendar({ "BEGIN:VCALENDAR", "VERSION:2.0", "BEGIN:VTODO", "UID:a", "END:VTODO" })
            << qint64(5) << "END:VCALENDAR";
        QTest::newRow("PRIORITY of high")
            << vtodo({ "PRIORITY:high" }) << qint64(7) << "PRIORITY \"high\"";
        QTest::newRow("DUE of 2025-02-30")
            << vtodo({ "DUE:20250230T100000Z" }) << qint64(7) << "DUE \"20250230T100000Z\"";
        // A value that cannot be parsed as a date at all is expected to fail as bad iCalendar,
        // unlike 30 February above, which has the right form and is quoted back as a wrong value.
        QTest::newRow("DUE that is no date")
            << vtodo({ "DUE:soon" }) << qint64(7) << "not valid iCalendar";
        QTest::newRow("PRIORITY out of range") << vtodo({ "PRIORITY:12" }) << qint64(7) << "0 to 9";
        // The line numbers count physical lines: a folded line takes two.
        QTest::newRow("after a folded line")
            << vtodo({ "DESCRIPTION:first half", " and the second", "DUE;VALUE=DATE:20250231" })
            << qint64(9) << "DUE";
        QTest::newRow("a line without a name")
            << vtodo({ "just words" }) << qint64(7) << "not valid iCalendar";
        QTest::newRow("END of another component")
            << vtodo({ "BEGIN:VALARM", "ACTION:DISPLAY", "END:VTODO" }) << qint64(9)
            << "does not close the VALARM begun at line 7";
        // A lone 0xE9 is "é" in Latin-1. In UTF-8 it opens a three-byte sequence, and the line
        // break that follows cannot continue one.
        QTest::newRow("not UTF-8") << vtodo({ "DESCRIPTION:caf\xe9" }) << qint64(7) << "UTF-8";
        QTest::newRow("vCalendar 1.0")
            << calendar({ "BEGIN:VCALENDAR", "VERSION:1.0", "BEGIN:VTODO", "SUMMARY:a", "END:VTODO",
                          "END:VCALENDAR" })
            << qint64(1) << "version 1.0";
        QTest::newRow("text after the calendar") << vtodo({}) + "trailing words\r\n"
                                                 << qint64(9) << "outside";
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
        if (line > 0)
            QVERIFY2(read.error.contains(QStringLiteral("line %1").arg(line), Qt::CaseInsensitive),
                     qPrintable(read.error));
    }

    // An own level of 0 means none was given. Priorities 1 and 4 read as 75, 5 as 35, 6 and 9 as
    // 10, and 0 as 1. An own level wins only while it fits the band of the priority: 51 stays with
    // priority 1, but 20 is a low level, so with priority 1 the result is 75. 101 is above the
    // range and is passed over.
    void levelFromPriorityAndOwnLevel_data()
    {
        QTest::addColumn<int>("priority");
        QTest::addColumn<int>("ownLevel");
        QTest::addColumn<int>("level");
        QTest::newRow("none") << 0 << 0 << 1;
        QTest::newRow("1") << 1 << 0 << 75;
        QTest::newRow("4") << 4 << 0 << 75;
        QTest::newRow("5") << 5 << 0 << 35;
        QTest::newRow("6") << 6 << 0 << 10;
        QTest::newRow("9") << 9 << 0 << 10;
        QTest::newRow("own level in the band") << 1 << 51 << 51;
        QTest::newRow("own level, medium") << 5 << 21 << 21;
        QTest::newRow("own level, low") << 9 << 20 << 20;
        QTest::newRow("own level with no priority") << 0 << 7 << 7;
        QTest::newRow("priority changed elsewhere") << 1 << 20 << 75;
        QTest::newRow("own level out of range") << 1 << 101 << 75;
    }

    // The second comparison feeds each result through priorityOfLevel() and back with itself as
    // own level. That holds only while both functions draw the band limits at the same levels, so
    // they have to be changed together.
    void levelFromPriorityAndOwnLevel()
    {
        QFETCH(int, priority);
        QFETCH(int, ownLevel);
        QFETCH(int, level);
        QCOMPARE(TaskVtodoMapper::importedLevel(priority, ownLevel), level);
        // What an export writes reads back as the same level.
        QCOMPARE(TaskVtodoMapper::importedLevel(TaskVtodoMapper::priorityOfLevel(level), level),
                 level);
    }

    void writtenVtodo_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("done");
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QByteArray>("priority");
        QTest::addColumn<QByteArray>("percent");
        // `extra` is a whole VTODO component in text form, holding what another app had set.
        const QByteArray cancelled =
            "BEGIN:VTODO\r\nSTATUS:CANCELLED\r\nPERCENT-COMPLETE:40\r\nEND:VTODO\r\n";
        // Levels 20, 21 and 51 sit at the edges of the bands: 20 is the last with priority 9, 21
        // the first with 5, 51 the first with 1.
        QTest::newRow("low, pending")
            << 20 << false << QByteArray() << QByteArray("STATUS:NEEDS-ACTION")
            << QByteArray("PRIORITY:9") << QByteArray();
        QTest::newRow("medium, done")
            << 21 << true << QByteArray() << QByteArray("STATUS:COMPLETED")
            << QByteArray("PRIORITY:5") << QByteArray("PERCENT-COMPLETE:100");
        QTest::newRow("high, cancelled elsewhere")
            << 51 << false << cancelled << QByteArray("STATUS:CANCELLED")
            << QByteArray("PRIORITY:1") << QByteArray("PERCENT-COMPLETE:40");
        // Done here outranks the other app's state: both CANCELLED and the 40 percent have to give
        // way.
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
        // Holds each character that iCalendar text must escape: comma, semicolon, backslash and
        // line break. The backslash has to be escaped without doubling those added for the others.
        task.name = QStringLiteral("Name, with; all \\ kinds\nof text");
        task.level = level;
        task.done = done;
        task.extra = extra;
        task.customerName = QStringLiteral("Acme");
        const IcalComponent written = TaskVtodoMapper::toVtodo(task,
                                                               QDateTime::currentDateTimeUtc());
        // Counted as well as compared, because propertyText() sees only the first STATUS; one left
        // over from `extra` behind it would otherwise go unnoticed.
        QCOMPARE(icalcomponent_count_properties(written.get(), ICAL_STATUS_PROPERTY), 1);
        QCOMPARE(propertyText(written, ICAL_STATUS_PROPERTY), status);
        QCOMPARE(propertyText(written, ICAL_PRIORITY_PROPERTY), priority);
        QCOMPARE(propertyText(written, ICAL_PERCENTCOMPLETE_PROPERTY), percent);
        QCOMPARE(icalcomponent_count_properties(written.get(), ICAL_COMPLETED_PROPERTY),
                 done ? 1 : 0);
        QCOMPARE(propertyText(written, ICAL_SUMMARY_PROPERTY),
                 QByteArray("SUMMARY:Name\\, with\\; all \\\\ kinds\\nof text"));

        // Read back: the same fields, the other app's state kept only while pending.
        IcalComponent copy(icalcomponent_new_clone(written.get()));
        TaskVtodo back;
        // The lambda knows every customer, so the name must come back as a link. An empty problem
        // means the mapper accepted its own output.
        QVERIFY(TaskVtodoMapper::fromVtodo(
                    copy, [](const QString &) { return true; }, &back)
                    .isEmpty());
        QCOMPARE(back.name, task.name);
        QCOMPARE(back.level, level);
        QCOMPARE(back.done, done);
        QCOMPARE(back.customerName, task.customerName);
        QCOMPARE(back.extra.contains("CANCELLED"), !done && !extra.isEmpty());
    }

    void dueTimes_data()
    {
        QTest::addColumn<QByteArray>("due");
        QTest::addColumn<QDateTime>("instant");
        // No line break at the end: dueTimes() adds it when it puts the zone into the calendar.
        const QByteArray zone =
            "BEGIN:VTIMEZONE\r\nTZID:Plus Two\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
            "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0200\r\nEND:STANDARD\r\nEND:VTIMEZONE";
        QTest::newRow("UTC") << QByteArray("DUE:20250301T101500Z")
                             << QDateTime(QDate(2025, 3, 1), QTime(10, 15), Qt::UTC);
        // 10:15 at two hours ahead of UTC is 08:15 UTC. The offset can come only from the
        // VTIMEZONE text, as the zone's name is made up.
        QTest::newRow("described zone") << QByteArray("DUE;TZID=Plus Two:20250301T101500\r\n")
                + zone << QDateTime(QDate(2025, 3, 1), QTime(8, 15), Qt::UTC);
        QTest::newRow("system zone") << QByteArray("DUE;TZID=Asia/Tokyo:20250301T090000")
                                     << QDateTime(QDate(2025, 3, 1), QTime(0, 0), Qt::UTC);
        QTest::newRow("unknown zone reads as local")
            << QByteArray("DUE;TZID=Nowhere/Else:20250301T090000")
            << QDateTime(QDate(2025, 3, 1), QTime(9, 0)).toUTC();
        QTest::newRow("floating") << QByteArray("DUE:20250301T090000")
                                  << QDateTime(QDate(2025, 3, 1), QTime(9, 0)).toUTC();
        // A date without a time is due at the end of that day, 23:59 local time.
        QTest::newRow("whole day") << QByteArray("DUE;VALUE=DATE:20250301")
                                   << QDateTime(QDate(2025, 3, 1), QTime(23, 59)).toUTC();
        QTest::newRow("none") << QByteArray() << QDateTime();
    }

    void dueTimes()
    {
        QFETCH(QByteArray, due);
        QFETCH(QDateTime, instant);
        // The zone comes after the task that uses it, as the standard allows.
        QByteArray text = vtodo({});
        if (!due.isEmpty()) {
            // A row may carry the property and its zone in one value. What stands before the break
            // goes into the VTODO after SUMMARY; the rest, from split + 2 to skip the CRLF itself,
            // goes in front of END:VCALENDAR.
            const qsizetype split = due.indexOf("\r\nBEGIN:VTIMEZONE");
            const QByteArray property = split < 0 ? due : due.left(split);
            text.replace("SUMMARY:A\r\n", QByteArray("SUMMARY:A\r\n" + property + "\r\n"));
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
                             [&](IcalComponent component) -> IcsReader::Problem {
                                 if (component.kind() == ICAL_VTIMEZONE_COMPONENT) {
                                     // The zone is moved out of the callback's argument, because
                                     // it has to outlive the callback and still be there when the
                                     // due time is resolved.
                                     zones.add(std::move(component));
                                     return {};
                                 }
                                 TaskVtodo task;
                                 const auto problem = TaskVtodoMapper::fromVtodo(
                                     component, [](const QString &) { return false; }, &task);
                                 tasks.append(task);
                                 return { problem.property, problem.message };
                             }),
                 qPrintable(reader.errorString()));
        QCOMPARE(tasks.size(), 1);
        // Resolving has to wait until read() has returned, when `zones` is complete. QDateTime
        // compares instants, so local and UTC values may meet here, and two invalid ones are
        // equal, which covers the row without a due time.
        QCOMPARE(TaskVtodoMapper::resolveDue(tasks.first().writtenDue, zones), instant);
    }
};

// The class with Q_OBJECT is defined in a source file and not in a header, so moc's output has to
// be included below it.
DAYLEDGER_TEST_MAIN(TestIcalReader)
#include "tst_icalreader.moc"
