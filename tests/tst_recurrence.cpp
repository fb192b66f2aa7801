/*
 * Checks how a repeating series turns into occurrences and how a task moves along it. The expected
 * occurrences for a table of rules come from a Python process that initTestCase runs once; the
 * comparison test looks them up by case id, so its rows depend on that run. The other tests carry
 * their expected values in their own rows. Wall times travel as short texts: startAt and instantAt
 * read them, wallOf writes them back in the same form. The last test compares no dates, it only
 * limits how many occurrences may come back.
 */
#include "Recurrence.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

using namespace Qt::StringLiterals;

namespace {

// New York changes its clocks on other dates than Berlin, Lord Howe moves them by half an hour,
// and UTC and Kolkata have no change in the years tested. Adding a zone adds two rows for each
// rule, and the size check in initTestCase follows by itself.
const QStringList kZones{ u"UTC"_s, u"Europe/Berlin"_s, u"America/New_York"_s, u"Asia/Kolkata"_s,
                          u"Australia/Lord_Howe"_s };

// "2025-03-03 09:00" (a wall time), or "2025-03-03" (a whole day), in `zone`.
SeriesStart startAt(const QString &wall, const QString &zone)
{
    SeriesStart start;
    start.zoneId = zone;
    // An ISO date has exactly 10 characters, so the length alone tells a whole day from a wall
    // time. datesOf and initTestCase rely on the same length.
    if (wall.size() == 10) {
        start.form = SeriesStart::Form::Date;
        start.date = QDate::fromString(wall, Qt::ISODate);
        return start;
    }
    const QDateTime parsed = QDateTime::fromString(wall, u"yyyy-MM-dd HH:mm"_s);
    start.date = parsed.date();
    start.time = parsed.time();
    return start;
}

// The instant of a wall time of the series' zone.
QDateTime instantAt(const Recurrence &series, const QString &wall)
{
    // The zone can stay empty because only the date and time are taken from here; the series' own
    // clock supplies the zone. A whole day stands for the start of that day, which is why the from
    // and to of a range may be given either way.
    const SeriesStart s = startAt(wall, QString());
    return s.isDate() ? series.clock().startOfDay(s.date) : series.clock().instant(s.date, s.time);
}

// Writes the form that startAt reads, so a result can be compared with the text in a row or handed
// to instantAt again. Seconds are dropped.
QString wallOf(const Occurrence &o)
{
    return o.isDay() ? o.date.toString(Qt::ISODate)
                     : o.date.toString(Qt::ISODate) + u' ' + o.time.toString(u"HH:mm"_s);
}

// Keeps the order of the list, so a comparison also checks that the occurrences come in the
// expected order.
QStringList wallsOf(const QList<Occurrence> &occurrences)
{
    QStringList walls;
    for (const Occurrence &o : occurrences)
        walls.append(wallOf(o));
    return walls;
}

// Sorts the texts of one column into whole days and instants. The series must exist first, since
// its clock turns a wall time into an instant; a whole day stays a plain date and needs no zone.
RecurrenceDates datesOf(const Recurrence &series, const QStringList &walls)
{
    RecurrenceDates dates;
    for (const QString &wall : walls) {
        if (wall.size() == 10)
            dates.days.append(QDate::fromString(wall, Qt::ISODate));
        else
            dates.instants.append(instantAt(series, wall));
    }
    return dates;
}

// Rules as the form and other clients write them, each started where it meets a clock change
// in at least one of the zones.
struct Case
{
    // Part of the case id and so unique: two equal names would share one key in m_expected, and
    // the size check would fail.
    const char *name;
    const char *rule;
    // In the form startAt reads; 10 characters make it a whole-day series.
    const char *start;
};
// The first six rules start two days before a clock change, so the second of the five compared
// occurrences falls on it: from 2025-03-28 02:15 that is 2025-03-30 02:15, a time Berlin's clocks
// skip. A start further back would need more than five occurrences to reach the change.
const Case kCases[] = {
    { "daily over the European spring gap", "FREQ=DAILY", "2025-03-28 02:15" },
    { "daily over the American spring gap", "FREQ=DAILY", "2025-03-07 02:15" },
    { "daily over Lord Howe's half-hour gap", "FREQ=DAILY", "2025-10-03 02:15" },
    { "daily through Berlin's repeated hour", "FREQ=DAILY", "2025-10-24 02:15" },
    { "daily through New York's repeated hour", "FREQ=DAILY", "2025-10-31 01:45" },
    { "daily through Lord Howe's repeated half hour", "FREQ=DAILY", "2025-04-04 01:45" },
    { "every 3 days", "FREQ=DAILY;INTERVAL=3", "2025-03-05 07:30" },
    { "every 2 weeks on Monday and Thursday", "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,TH",
      "2025-03-03 09:00" },
    { "weekly on three days over the autumn change", "FREQ=WEEKLY;BYDAY=MO,WE,SU",
      "2025-10-20 02:30" },
    { "every weekday", "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", "2025-10-23 08:00" },
    { "monthly on the 31st", "FREQ=MONTHLY;BYMONTHDAY=31", "2025-01-31 09:00" },
    { "monthly on the last day", "FREQ=MONTHLY;BYMONTHDAY=-1", "2025-01-31 18:30" },
    { "monthly on the last Friday", "FREQ=MONTHLY;BYDAY=-1FR", "2025-01-31 09:00" },
    { "the second Tuesday as Outlook writes it", "FREQ=MONTHLY;BYDAY=TU;BYSETPOS=2",
      "2025-01-14 16:00" },
    { "every 2 months on the first Monday", "FREQ=MONTHLY;INTERVAL=2;BYDAY=1MO",
      "2025-02-03 10:00" },
    { "February 29 yearly", "FREQ=YEARLY", "2024-02-29 09:00" },
    { "the last Sunday of March at 02:30", "FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU", "2025-03-30 02:30" },
    { "every 5 hours over the spring gap", "FREQ=HOURLY;INTERVAL=5", "2025-03-29 21:30" },
    { "count", "FREQ=DAILY;COUNT=3", "2025-03-08 09:00" },
    { "until an instant", "FREQ=WEEKLY;UNTIL=20250401T000000Z", "2025-03-03 09:00" },
    { "a whole day, monthly on the last", "FREQ=MONTHLY;BYMONTHDAY=-1", "2025-01-31" },
    { "a whole day, every 2 weeks", "FREQ=WEEKLY;INTERVAL=2;BYDAY=SU", "2025-03-02" },
};

// Asked long after the start, the iterator jumps instead of stepping through the years.
constexpr qint64 kLongAfter = 800 * 86400 + 5 * 3600;

// The key shared by the request to Python, the map of answers and the row names. Both places that
// loop over the cases must build it here: an id that does not match finds an empty list in the
// map, not an error.
QString caseId(const Case &c, const QString &zone, qint64 later)
{
    return QString::fromLatin1(c.name) + u" in "_s + zone + (later ? u", long after"_s : QString());
}

} // namespace

// The occurrences of a series, where a task that repeats goes when it is done or skipped,
// and the bounds on rules that would keep the iterator busy.
class TestRecurrence : public QObject
{
    Q_OBJECT

    // Case id -> the first five occurrences after the start, by python-dateutil.
    QHash<QString, QStringList> m_expected;

private Q_SLOTS:
    // Qt Test runs this before the other tests and their data functions, and runs none of them if
    // a check here fails. All cases go to Python in one batch, so the interpreter starts once.
    void initTestCase()
    {
        QJsonArray cases;
        for (const Case &c : kCases) {
            for (const QString &zone : kZones) {
                QString start = QString::fromLatin1(c.start);
                // "2025-03-28 02:15" becomes "2025-03-28T02:15:00". A whole day such as
                // "2025-01-31" has no space to replace, stays at 10 characters and so gets no
                // seconds.
                start.replace(u' ', u'T');
                if (start.size() > 10)
                    start += u":00"_s;
                // The cast gives both elements the same type, without which the braced list would
                // not compile in a range for.
                for (const qint64 later : { qint64(0), kLongAfter })
                    cases.append(QJsonObject{ { u"id"_s, caseId(c, zone, later) },
                                              { u"rule"_s, QString::fromLatin1(c.rule) },
                                              { u"start"_s, start },
                                              { u"zone"_s, zone },
                                              { u"count"_s, 5 },
                                              { u"later"_s, later } });
            }
        }
        QProcess python;
        python.start(u"/usr/bin/python3"_s,
                     { QStringLiteral(DAYLEDGER_TEST_SOURCE "/recurrence/rrule_occurrences.py") });
        QVERIFY(python.waitForStarted());
        python.write(QJsonDocument(cases).toJson(QJsonDocument::Compact));
        // Marks the end of the input. A script that reads until the end would otherwise wait for
        // more, and the wait below would run into its limit of one minute.
        python.closeWriteChannel();
        QVERIFY(python.waitForFinished(60000));
        // The script's error output becomes the failure message, so a missing Python module shows
        // up by name.
        QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
        const QJsonObject result = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
        // The answer is one object: case id to an array of texts. An array may well be empty, as
        // for the rule with COUNT=3 when it is asked 800 days after its start.
        for (auto it = result.begin(); it != result.end(); ++it) {
            QStringList instants;
            for (const QJsonValue &value : it.value().toArray())
                instants.append(value.toString());
            m_expected.insert(it.key(), instants);
        }
        // With 22 rules, 5 zones and 2 distances this is 220. It catches both an id that occurs
        // twice and a case without an answer, which the lookup by id would turn into an empty
        // expectation.
        QCOMPARE(m_expected.size(), qsizetype(std::size(kCases) * kZones.size() * 2));
    }

    void nextFiveAgreeWithASecondSource_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("zone");
        QTest::addColumn<qint64>("later");
        QTest::addColumn<QStringList>("expected");
        for (const Case &c : kCases) {
            for (const QString &zone : kZones) {
                for (const qint64 later : { qint64(0), kLongAfter }) {
                    const QString id = caseId(c, zone, later);
                    // The row takes the case id as its name, so a failure tells the rule, the zone
                    // and whether it was asked long after the start.
                    QTest::newRow(id.toUtf8().constData())
                        << QString::fromLatin1(c.rule) << QString::fromLatin1(c.start) << zone
                        << later << m_expected.value(id);
                }
            }
        }
    }

    void nextFiveAgreeWithASecondSource()
    {
        QFETCH(QString, rule);
        QFETCH(QString, start);
        QFETCH(QString, zone);
        QFETCH(qint64, later);
        QFETCH(QStringList, expected);
        const Recurrence series(RepeatRule::fromText(rule), startAt(start, zone));
        QVERIFY(series.runs());
        // The moment asked from is exclusive. With later at 0 the start itself is not in the
        // answer, so the daily rule with COUNT=3 from 2025-03-08 gives just two occurrences, March
        // 9 and 10.
        const QDateTime after = series.start().instant.addSecs(later);
        const Expansion next = series.next(5, after);
        // Here complete does not mean that the series has ended: an endless daily rule has more
        // than five occurrences and must still report true. In between(), stopping at the limit
        // with more to come reports false.
        QVERIFY(next.complete);
        QStringList found;
        // These texts must match the script's letter for letter: a date for a whole day, an ISO
        // instant for the rest.
        for (const Occurrence &o : next.occurrences)
            found.append(o.isDay() ? o.date.toString(Qt::ISODate)
                                   : o.instant.toString(Qt::ISODate));
        QCOMPARE(found, expected);
        // Asked one at a time, as the task moves on, the series gives the same.
        QDateTime previous = after;
        for (const Occurrence &o : next.occurrences) {
            const std::optional<Occurrence> one = series.nextAfter(previous);
            QVERIFY(one);
            QCOMPARE(*one, o);
            // A whole-day occurrence has an instant too, so the same step moves both kinds on.
            // Without it nextAfter would be asked from the same moment again and give the first
            // occurrence each time.
            previous = o.instant;
        }
    }

    // One row is one press of "done" or "skip" in Berlin time: the series with its current due
    // time as start, the moment it happens in `at`, and what must come of it.
    void advance_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<bool>("fromCompletion");
        QTest::addColumn<QString>("start");
        // How many occurrences of the COUNT were used up before the current start. The start
        // itself is not among them: passed 1 with COUNT=3 means that the start is the second of
        // three.
        QTest::addColumn<int>("passed");
        QTest::addColumn<QStringList>("exdates");
        QTest::addColumn<QStringList>("rdates");
        QTest::addColumn<QString>("at");
        QTest::addColumn<bool>("skip");
        QTest::addColumn<Advance::Outcome>("outcome");
        QTest::addColumn<QString>("due");
        QTest::addColumn<int>("passedAfter"); // only a COUNT needs them counted

        const QStringList none;
        const auto moved = Advance::Outcome::Moved;
        const auto finished = Advance::Outcome::Finished;
        const auto unknown = Advance::Outcome::Unknown;
        QTest::newRow("done on time")
            << u"FREQ=DAILY"_s << false << u"2025-03-03 09:00"_s << 0 << none << none
            << u"2025-03-03 09:10"_s << false << moved << u"2025-03-04 09:00"_s << 0;
        // The current occurrence is used up even when its time has not come: done on March 1, the
        // task due on March 3 moves to March 10 and passed goes from 4 to 5. It must not be
        // offered March 3 again.
        QTest::newRow("done early")
            << u"FREQ=WEEKLY;COUNT=20"_s << false << u"2025-03-03 09:00"_s << 4 << none << none
            << u"2025-03-01 10:00"_s << false << moved << u"2025-03-10 09:00"_s << 5;
        // March 3, 4, 5 and 6 at 09:00 all lie before the moment of completion, so 4 are passed
        // and March 7 is next.
        QTest::newRow("done late: the missed ones are passed over, not piled up")
            << u"FREQ=DAILY;COUNT=100"_s << false << u"2025-03-03 09:00"_s << 0 << none << none
            << u"2025-03-06 12:00"_s << false << moved << u"2025-03-07 09:00"_s << 4;
        QTest::newRow("done late, before the next one is due")
            << u"FREQ=DAILY"_s << false << u"2025-03-03 09:00"_s << 0 << none << none
            << u"2025-03-05 08:00"_s << false << moved << u"2025-03-05 09:00"_s << 0;
        // The two times are 23 hours apart, 08:00 and 07:00 in UTC. Adding 24 hours to the instant
        // would give 10:00.
        QTest::newRow("09:00 stays 09:00 over the clock change")
            << u"FREQ=WEEKLY;BYDAY=SA,SU"_s << false << u"2025-03-29 09:00"_s << 0 << none << none
            << u"2025-03-29 09:30"_s << false << moved << u"2025-03-30 09:00"_s << 0;
        // Berlin has no 02:30 on March 30. The due time keeps the text 02:30 all the same, so that
        // the following days are not shifted to 03:30; just its instant moves, as the rows of
        // wallTimesOfAClockChange show.
        QTest::newRow("02:30 in the gap keeps its wall time")
            << u"FREQ=DAILY"_s << false << u"2025-03-29 02:30"_s << 0 << none << none
            << u"2025-03-29 03:00"_s << false << moved << u"2025-03-30 02:30"_s << 0;
        QTest::newRow("skip this time")
            << u"FREQ=WEEKLY;BYDAY=MO,TH"_s << false << u"2025-03-03 09:00"_s << 0 << none << none
            << u"2025-03-03 08:00"_s << true << moved << u"2025-03-06 09:00"_s << 0;
        // Skipping late passes over the missed ones just as completing late does: March 3, 6 and
        // 10 make 3, and March 13 is next.
        QTest::newRow("skip, late")
            << u"FREQ=WEEKLY;BYDAY=MO,TH;COUNT=30"_s << false << u"2025-03-03 09:00"_s << 0 << none
            << none << u"2025-03-11 08:00"_s << true << moved << u"2025-03-13 09:00"_s << 3;
        // Three days from the due date March 3 give March 6. Counting from the moment of the skip
        // would give March 7.
        QTest::newRow("skip counts from the due date, whatever the rule counts from")
            << u"FREQ=DAILY;INTERVAL=3"_s << true << u"2025-03-03 09:00"_s << 0 << none << none
            << u"2025-03-04 10:00"_s << true << moved << u"2025-03-06 09:00"_s << 0;
        // The day comes from the completion, March 5 plus 3, and the time from the due time, 09:00
        // and not 18:00. March 6 is no missed occurrence here: a completion counts as one, so
        // passed becomes 1.
        QTest::newRow("3 days after completion")
            << u"FREQ=DAILY;INTERVAL=3;COUNT=10"_s << true << u"2025-03-03 09:00"_s << 0 << none
            << none << u"2025-03-05 18:00"_s << false << moved << u"2025-03-08 09:00"_s << 1;
        QTest::newRow("3 days after an early completion")
            << u"FREQ=DAILY;INTERVAL=3"_s << true << u"2025-03-03 09:00"_s << 0 << none << none
            << u"2025-03-01 18:00"_s << false << moved << u"2025-03-04 09:00"_s << 0;
        // January 31 plus a month has no such day in February, so the date is held at the month's
        // last day and does not run over into March. The next row does the same for February 29.
        QTest::newRow("a month after January 31 is the end of February")
            << u"FREQ=MONTHLY"_s << true << u"2025-01-20 09:00"_s << 0 << none << none
            << u"2025-01-31 12:00"_s << false << moved << u"2025-02-28 09:00"_s << 0;
        QTest::newRow("a year after February 29")
            << u"FREQ=YEARLY"_s << true << u"2024-02-10 09:00"_s << 0 << none << none
            << u"2024-02-29 10:00"_s << false << moved << u"2025-02-28 09:00"_s << 0;
        // An hourly rule adds to the clock time of the completion, 10:17 plus 4 hours, and does
        // not return to the minutes of the due time.
        QTest::newRow("4 hours after completion")
            << u"FREQ=HOURLY;INTERVAL=4"_s << true << u"2025-03-03 09:00"_s << 0 << none << none
            << u"2025-03-03 10:17"_s << false << moved << u"2025-03-03 14:17"_s << 0;
        QTest::newRow("count: the one before the last")
            << u"FREQ=DAILY;COUNT=3"_s << false << u"2025-03-04 09:00"_s << 1 << none << none
            << u"2025-03-04 09:30"_s << false << moved << u"2025-03-05 09:00"_s << 2;
        // With 2 passed, the start is the third of 3 and nothing follows. The empty due and the 0
        // in the last column are fillers: advance() returns before it looks at them unless the
        // task moved.
        QTest::newRow("count: the last ends the series")
            << u"FREQ=DAILY;COUNT=3"_s << false << u"2025-03-05 09:00"_s << 2 << none << none
            << u"2025-03-05 09:30"_s << false << finished << QString() << 0;
        // Five occurrences from March 3 end on March 7, so on March 10 the whole count is gone
        // although the task was done only once.
        QTest::newRow("count: missed occurrences use it up")
            << u"FREQ=DAILY;COUNT=5"_s << false << u"2025-03-03 09:00"_s << 0 << none << none
            << u"2025-03-10 09:00"_s << false << finished << QString() << 0;
        QTest::newRow("count, from completion")
            << u"FREQ=DAILY;COUNT=2"_s << true << u"2025-03-03 09:00"_s << 1 << none << none
            << u"2025-03-03 09:30"_s << false << finished << QString() << 0;
        QTest::newRow("until reached")
            << u"FREQ=WEEKLY;UNTIL=20250315T000000Z"_s << false << u"2025-03-10 09:00"_s << 0
            << none << none << u"2025-03-10 09:30"_s << false << finished << QString() << 0;
        // The limit is inclusive: 08:00 UTC on March 17 is 09:00 in Berlin, exactly the next
        // occurrence.
        QTest::newRow("until lets its own instant in")
            << u"FREQ=WEEKLY;UNTIL=20250317T080000Z"_s << false << u"2025-03-10 09:00"_s << 0
            << none << none << u"2025-03-10 09:30"_s << false << moved << u"2025-03-17 09:00"_s
            << 0;
        // A day as the limit covers that whole day. Read as its midnight, it would shut out 21:00
        // on March 11.
        QTest::newRow("until a day lets that day in")
            << u"FREQ=DAILY;UNTIL=20250311"_s << false << u"2025-03-10 21:00"_s << 0 << none << none
            << u"2025-03-10 21:30"_s << false << moved << u"2025-03-11 21:00"_s << 0;
        // An excluded occurrence still uses up one of the COUNT: March 3 and the excluded March 4
        // make 2.
        QTest::newRow("an EXDATE is skipped, and counted")
            << u"FREQ=DAILY;COUNT=10"_s << false << u"2025-03-03 09:00"_s << 0
            << QStringList{ u"2025-03-04 09:00"_s } << none << u"2025-03-03 09:10"_s << false
            << moved << u"2025-03-05 09:00"_s << 2;
        // A day without a time excludes the timed occurrence on it. March 3, 4 and 5 are passed,
        // which makes 3.
        QTest::newRow("an EXDATE of a whole day")
            << u"FREQ=DAILY;COUNT=10"_s << false << u"2025-03-03 09:00"_s << 0
            << QStringList{ u"2025-03-04"_s, u"2025-03-05"_s } << none << u"2025-03-03 09:10"_s
            << false << moved << u"2025-03-06 09:00"_s << 3;
        // The extra date on March 5 comes before the rule's own next one on March 10. The one in
        // February lies before the start and is ignored. Passed rises to 1 for the start alone.
        QTest::newRow("an RDATE comes in between, and is not counted")
            << u"FREQ=WEEKLY;COUNT=4"_s << false << u"2025-03-03 09:00"_s << 0 << none
            << QStringList{ u"2025-03-05 14:00"_s, u"2025-02-01 14:00"_s } << u"2025-03-03 10:00"_s
            << false << moved << u"2025-03-05 14:00"_s << 1;
        // The count is used up by the start, yet the series is not finished while an extra date is
        // still ahead.
        QTest::newRow("an RDATE after the last of the rule")
            << u"FREQ=DAILY;COUNT=2"_s << false << u"2025-03-04 09:00"_s << 1 << none
            << QStringList{ u"2025-03-20 09:00"_s } << u"2025-03-04 10:00"_s << false << moved
            << u"2025-03-20 09:00"_s << 2;
        // A day is not missed until it is over: at noon on March 5 only March 3 and 4 are passed,
        // and March 5 is due. A due time of 09:00 would have been passed over.
        QTest::newRow("a whole day done late gives today")
            << u"FREQ=DAILY;COUNT=10"_s << false << u"2025-03-03"_s << 0 << none << none
            << u"2025-03-05 12:00"_s << false << moved << u"2025-03-05"_s << 2;
        QTest::newRow("a whole day, 2 days after completion")
            << u"FREQ=DAILY;INTERVAL=2"_s << true << u"2025-03-03"_s << 0 << none << none
            << u"2025-03-05 12:00"_s << false << moved << u"2025-03-07"_s << 0;
        QTest::newRow("does not repeat: done for good")
            << QString() << false << u"2025-03-03 09:00"_s << 0 << none << none
            << u"2025-03-03 10:00"_s << false << finished << QString() << 0;
        // Unknown is kept apart from Finished: a rule that cannot be read or is not run tells
        // nothing about whether the task is over, while an empty rule above does.
        QTest::newRow("a rule libical cannot read")
            << u"FREQ=DAILY;FOO=1"_s << false << u"2025-03-03 09:00"_s << 0 << none << none
            << u"2025-03-03 10:00"_s << false << unknown << QString() << 0;
        QTest::newRow("a rule that is kept but not run")
            << u"FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30"_s << false << u"2025-03-03 09:00"_s << 0
            << none << none << u"2025-03-03 10:00"_s << false << unknown << QString() << 0;
    }

    void advance()
    {
        QFETCH(QString, rule);
        QFETCH(bool, fromCompletion);
        QFETCH(QString, start);
        QFETCH(int, passed);
        QFETCH(QStringList, exdates);
        QFETCH(QStringList, rdates);
        QFETCH(QString, at);
        QFETCH(bool, skip);
        const auto basis = fromCompletion ? RepeatRule::Basis::Completion
                                          : RepeatRule::Basis::DueDate;
        Recurrence series(RepeatRule::fromText(rule, basis), startAt(start, u"Europe/Berlin"_s));
        series.setPassed(passed);
        // The series is built before its exceptions and extra dates are set because datesOf needs
        // its clock to place their wall times.
        series.setExceptions(datesOf(series, exdates));
        series.setExtraDates(datesOf(series, rdates));
        const Advance result = series.advance(
            instantAt(series, at), skip ? Recurrence::Step::Skip : Recurrence::Step::Done);
        QTEST(result.outcome, "outcome");
        if (result.outcome != Advance::Outcome::Moved)
            return;
        QTEST(wallOf(result.due), "due");
        QTEST(result.passed, "passedAfter");
        // The instant must be the one that the wall time stands for in the series' zone. For 02:30
        // in the gap this is 01:30 UTC, so a due time with the right text but a wrong instant
        // fails here.
        QCOMPARE(result.due.instant, instantAt(series, wallOf(result.due)));
    }

    // The instants behind the wall times of the clock change, in Berlin.
    void wallTimesOfAClockChange_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("wall");
        QTest::addColumn<QString>("instant");
        QTest::addColumn<QString>("wallOfInstant");
        const QString berlin = u"Europe/Berlin"_s;
        QTest::newRow("before the gap")
            << berlin << u"2025-03-30 01:59"_s << u"2025-03-30T00:59:00Z"_s << u"01:59"_s;
        // 02:30 is read with the offset from before the gap, UTC+1, which gives 01:30 UTC and
        // shows as 03:30 on the summer clock. That instant is later than the one of 03:00 in the
        // next row, so the order of wall times is not the order of instants around a gap.
        QTest::newRow("in the gap: moved on by its length")
            << berlin << u"2025-03-30 02:30"_s << u"2025-03-30T01:30:00Z"_s << u"03:30"_s;
        QTest::newRow("after the gap")
            << berlin << u"2025-03-30 03:00"_s << u"2025-03-30T01:00:00Z"_s << u"03:00"_s;
        // 02:30 happens at 00:30 and again at 01:30 UTC; the earlier one, still on summer time, is
        // taken.
        QTest::newRow("repeated: the first")
            << berlin << u"2025-10-26 02:30"_s << u"2025-10-26T00:30:00Z"_s << u"02:30"_s;
        QTest::newRow("after the repeat")
            << berlin << u"2025-10-26 03:00"_s << u"2025-10-26T02:00:00Z"_s << u"03:00"_s;
        QTest::newRow("a Windows name") << u"W. Europe Standard Time"_s << u"2025-03-30 02:30"_s
                                        << u"2025-03-30T01:30:00Z"_s << u"03:30"_s;
        // The offset in 1890 is 53 minutes and 28 seconds, local mean time, so the seconds of the
        // instant matter here.
        QTest::newRow("before the clock tables")
            << berlin << u"1890-06-01 12:00"_s << u"1890-06-01T11:06:32Z"_s << u"12:00"_s;
        // Summer time still applies in 2250: 12:00 is 10:00 UTC, two hours and not one.
        QTest::newRow("after the clock tables")
            << berlin << u"2250-07-01 12:00"_s << u"2250-07-01T10:00:00Z"_s << u"12:00"_s;
    }

    void wallTimesOfAClockChange()
    {
        QFETCH(QString, zone);
        QFETCH(QString, wall);
        const ZoneClock clock = ZoneClock::named(zone);
        QVERIFY(clock.isValid());
        const SeriesStart s = startAt(wall, QString());
        const QDateTime instant = clock.instant(s.date, s.time);
        QTEST(instant.toString(Qt::ISODate), "instant");
        // The way back is checked apart from the way in, because in the gap the two do not cancel
        // out: 02:30 goes in and 03:30 comes out.
        QTEST(clock.wall(instant).time.toString(u"HH:mm"_s), "wallOfInstant");
    }

    void between_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("passed");
        QTest::addColumn<QStringList>("exdates");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("complete");

        const QStringList none;
        // The series starts in January, but only what lies in the range is listed. The clocks
        // change on March 30, and March 31 is still at 09:00.
        QTest::newRow("a month of the calendar")
            << u"FREQ=WEEKLY;BYDAY=MO,TH"_s << u"2025-01-06 09:00"_s << 0 << none
            << u"2025-03-01 00:00"_s << u"2025-04-01 00:00"_s << 100
            << QStringList{ u"2025-03-03 09:00"_s, u"2025-03-06 09:00"_s, u"2025-03-10 09:00"_s,
                            u"2025-03-13 09:00"_s, u"2025-03-17 09:00"_s, u"2025-03-20 09:00"_s,
                            u"2025-03-24 09:00"_s, u"2025-03-27 09:00"_s, u"2025-03-31 09:00"_s }
            << true;
        QTest::newRow("without the exceptions")
            << u"FREQ=DAILY"_s << u"2025-03-01 09:00"_s << 0
            << QStringList{ u"2025-03-02 09:00"_s, u"2025-03-03"_s } << u"2025-03-01 00:00"_s
            << u"2025-03-05 00:00"_s << 100
            << QStringList{ u"2025-03-01 09:00"_s, u"2025-03-04 09:00"_s } << true;
        // The beginning of the range is in it: March 2 at 09:00 is listed, March 4 at 09:00 is
        // not. Two ranges that meet therefore never list an occurrence twice.
        QTest::newRow("the end of the range is not in it")
            << u"FREQ=DAILY"_s << u"2025-03-01 09:00"_s << 0 << none << u"2025-03-02 09:00"_s
            << u"2025-03-04 09:00"_s << 100
            << QStringList{ u"2025-03-02 09:00"_s, u"2025-03-03 09:00"_s } << true;
        // Together with the next row this fixes what complete tells: both return three occurrences
        // at a limit of 3, but here March 4 is left out, while there the COUNT has ended.
        QTest::newRow("no more than the limit")
            << u"FREQ=DAILY"_s << u"2025-03-01 09:00"_s << 0 << none << u"2025-03-01 00:00"_s
            << u"2025-04-01 00:00"_s << 3
            << QStringList{ u"2025-03-01 09:00"_s, u"2025-03-02 09:00"_s, u"2025-03-03 09:00"_s }
            << false;
        QTest::newRow("the limit, and nothing after it")
            << u"FREQ=DAILY;COUNT=3"_s << u"2025-03-01 09:00"_s << 0 << none
            << u"2025-03-01 00:00"_s << u"2025-04-01 00:00"_s << 3
            << QStringList{ u"2025-03-01 09:00"_s, u"2025-03-02 09:00"_s, u"2025-03-03 09:00"_s }
            << true;
        // With 7 of 10 passed, three are left, and the start on March 8 is the first of them.
        QTest::newRow("what is left of a count")
            << u"FREQ=DAILY;COUNT=10"_s << u"2025-03-08 09:00"_s << 7 << none
            << u"2025-03-01 00:00"_s << u"2025-04-01 00:00"_s << 100
            << QStringList{ u"2025-03-08 09:00"_s, u"2025-03-09 09:00"_s, u"2025-03-10 09:00"_s }
            << true;
        QTest::newRow("a range before the start")
            << u"FREQ=DAILY"_s << u"2025-03-01 09:00"_s << 0 << none << u"2025-02-01 00:00"_s
            << u"2025-03-01 00:00"_s << 100 << QStringList() << true;
        QTest::newRow("a range past the until")
            << u"FREQ=DAILY;UNTIL=20250310T235959Z"_s << u"2025-03-01 09:00"_s << 0 << none
            << u"2025-04-01 00:00"_s << u"2025-05-01 00:00"_s << 100 << QStringList() << true;
        QTest::newRow("a whole-day series")
            << u"FREQ=MONTHLY;BYMONTHDAY=-1"_s << u"2025-01-31"_s << 0 << none
            << u"2025-01-31 00:00"_s << u"2025-04-01 00:00"_s << 100
            << QStringList{ u"2025-01-31"_s, u"2025-02-28"_s, u"2025-03-31"_s } << true;
    }

    void between()
    {
        QFETCH(QString, rule);
        QFETCH(QString, start);
        QFETCH(int, passed);
        QFETCH(QStringList, exdates);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, limit);
        Recurrence series(RepeatRule::fromText(rule), startAt(start, u"Europe/Berlin"_s));
        series.setPassed(passed);
        series.setExceptions(datesOf(series, exdates));
        const Expansion range = series.between(instantAt(series, from), instantAt(series, to),
                                               limit);
        QTEST(wallsOf(range.occurrences), "expected");
        QTEST(range.complete, "complete");
    }

    // The preview and the reminders ask for the next few from the current due time on; the
    // form puts a due time on the rule when the rule changes.
    void startCountsAsTheFirst()
    {
        // With 10 of 12 passed, two are left. One is the start, a Tuesday off the rule, and the
        // other is the last Friday of March, so asking for three gives two and is still complete.
        Recurrence series(RepeatRule::fromText(u"FREQ=MONTHLY;BYDAY=-1FR;COUNT=12"_s),
                          startAt(u"2025-03-04 09:00"_s, u"Asia/Kolkata"_s));
        series.setPassed(10);
        // The due time is the series' first occurrence, on the rule or not, and counts.
        const Expansion next = series.next(3);
        QCOMPARE(wallsOf(next.occurrences),
                 (QStringList{ u"2025-03-04 09:00"_s, u"2025-03-28 09:00"_s }));
        QVERIFY(next.complete);
        // aligned() gives the first date on the rule: it moves the Tuesday to March 28, and
        // further down leaves a start that is already on the rule where it is.
        QCOMPARE(wallOf(*series.aligned()), u"2025-03-28 09:00"_s);
        // On the rule, it is not there twice.
        const Recurrence onRule(RepeatRule::fromText(u"FREQ=MONTHLY;BYDAY=-1FR;COUNT=2"_s),
                                startAt(u"2025-03-28 09:00"_s, u"Asia/Kolkata"_s));
        QCOMPARE(wallsOf(onRule.next(5).occurrences),
                 (QStringList{ u"2025-03-28 09:00"_s, u"2025-04-25 09:00"_s }));
        QCOMPARE(wallOf(*onRule.aligned()), u"2025-03-28 09:00"_s);
    }

    // Each of these would keep libical busy for seconds or without end; every question about
    // them returns, bounded, and none makes up an occurrence.
    void hostileRulesAreBounded_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("start");
        // An upper bound and not an expected number, so fewer pass as well. With 0 an occurrence
        // of any kind is an error, also for BYHOUR=3, where matching seconds do exist.
        QTest::addColumn<int>("most"); // occurrences a year may have, at most
        const QString recent = u"2025-03-03 09:00"_s;
        QTest::newRow("every second") << u"FREQ=SECONDLY"_s << recent << Recurrence::kMaxListed;
        QTest::newRow("every second, from years back")
            << u"FREQ=SECONDLY"_s << u"2019-03-03 09:00"_s << 0;
        QTest::newRow("every minute of a day that never comes")
            << u"FREQ=MINUTELY;BYMONTH=2;BYMONTHDAY=30"_s << recent << 0;
        QTest::newRow("every second of an hour, filtered")
            << u"FREQ=SECONDLY;BYHOUR=3"_s << recent << 0;
        QTest::newRow("daily on a day that never comes")
            << u"FREQ=DAILY;BYMONTH=2;BYMONTHDAY=30"_s << recent << 0;
        QTest::newRow("monthly on a day April lacks")
            << u"FREQ=MONTHLY;BYMONTH=4;BYMONTHDAY=31"_s << recent << 0;
        QTest::newRow("the sixth Monday") << u"FREQ=MONTHLY;BYDAY=6MO"_s << recent << 0;
        QTest::newRow("a set position with no set") << u"FREQ=MONTHLY;BYSETPOS=2"_s << recent << 0;
        // From December, steps of two months land on even months only and never meet 9 or 11.
        QTest::newRow("months that the interval never meets")
            << u"FREQ=MONTHLY;INTERVAL=2;BYMONTH=9,11"_s << u"2022-12-16 09:00"_s << 0;
        // A fifth Monday falls on the 29th at the earliest.
        QTest::newRow("the fifth Monday on the 17th")
            << u"FREQ=MONTHLY;BYDAY=5MO;BYMONTHDAY=17"_s << recent << 0;
        QTest::newRow("a huge count") << u"FREQ=DAILY;COUNT=2000000000"_s << recent << 366;
        QTest::newRow("a huge interval") << u"FREQ=YEARLY;INTERVAL=32000"_s << recent << 1;
        // The list of hours holds 3001 numbers, which makes a rule text of about 6000 characters.
        QTest::newRow("a long text")
            << u"FREQ=DAILY;BYHOUR="_s + QString(u"1,"_s).repeated(3000) + u"2"_s << recent << 0;
    }

    void hostileRulesAreBounded()
    {
        QFETCH(QString, rule);
        QFETCH(QString, start);
        QFETCH(int, most);
        const Recurrence series(RepeatRule::fromText(rule), startAt(start, u"UTC"_s));
        // Twice: the second time meets what the first learnt about the rule.
        for (int round = 0; round < 2; ++round) {
            // After the start, which is the series' first occurrence whatever its rule.
            const QDateTime from = QDateTime(QDate(2025, 3, 3), QTime(9, 0), Qt::UTC).addSecs(1);
            // Nothing measures the time: a question that does not end shows as a test that hangs.
            // The answer of advance() is dropped for the same reason, it only has to return.
            const Expansion year = series.between(from, from.addYears(1));
            QVERIFY(year.occurrences.size() <= most);
            QVERIFY(series.next(5, from).occurrences.size() <= std::min(most, 5));
            series.advance(from.addDays(1));
        }
    }
};

DAYLEDGER_TEST_MAIN(TestRecurrence)
#include "tst_recurrence.moc"
