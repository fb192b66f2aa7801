/*
 * Checks repeat rules as RRULE texts against the pattern that the form edits. Patterns built by
 * the small helpers go through fromPattern to a text and back through pattern(); texts of other
 * clients take the way in the other direction and must come out unchanged unless the rule itself
 * is edited. summary() turns a pattern into one line, so both directions can be compared as text.
 * The start matters throughout, because it fills in a missing weekday or day and decides how an
 * UNTIL is written. Starts are on the given day at 09:00 in Berlin.
 */
#include "RepeatRule.h"
#include "TestSupport.h"

using namespace Qt::StringLiterals;

namespace {

using Pattern = RepeatPattern;

// Only the form varies between callers. The zone and 09:00 are filled in for a whole day or a UTC
// start too.
SeriesStart berlin(int y, int m, int d, SeriesStart::Form form = SeriesStart::Form::Zoned)
{
    SeriesStart start;
    start.form = form;
    start.zoneId = u"Europe/Berlin"_s;
    start.date = QDate(y, m, d);
    start.time = QTime(9, 0);
    return start;
}

// A pattern in a line the tables can hold: "weekly/2 MO,TH; count 12".
QString summary(const std::optional<Pattern> &p)
{
    // No pattern means that the form cannot show the rule, which is not the same as a rule that
    // does not run.
    if (!p)
        return u"custom"_s;
    // Indexed by the value of the enum, so the order here must follow Frequency.
    static const char *const frequencies[] = { "daily", "weekly", "monthly", "yearly" };
    QString text = QString::fromLatin1(frequencies[int(p->frequency)]);
    if (p->interval != 1)
        text += u'/' + QString::number(p->interval);
    if (p->frequency == Pattern::Frequency::Weekly) {
        QStringList days;
        // The C locale keeps the names independent of the machine's language: "Mon" becomes "MO".
        for (Qt::DayOfWeek day : p->weekdays)
            days.append(QLocale::c().dayName(day, QLocale::ShortFormat).left(2).toUpper());
        text += u' ' + days.join(u',');
    } else if (p->frequency == Pattern::Frequency::Monthly) {
        switch (p->monthlyBy) {
        case Pattern::MonthlyBy::DayOfMonth:
            text += u" day "_s + QString::number(p->monthDay);
            break;
        case Pattern::MonthlyBy::LastDay: text += u" last day"_s; break;
        case Pattern::MonthlyBy::Weekday:
            // The position goes in front of the day, as in BYDAY: 2TU for the second Tuesday, -1FR
            // for the last Friday.
            text += u' ' + QString::number(p->weekdayPosition)
                + QLocale::c().dayName(p->weekday, QLocale::ShortFormat).left(2).toUpper();
            break;
        }
    }
    if (p->ends == Pattern::Ends::AfterCount)
        text += u"; count "_s + QString::number(p->count);
    else if (p->ends == Pattern::Ends::OnDate)
        text += u"; until "_s + p->endDate.toString(Qt::ISODate);
    return text;
}

Pattern weekly(QList<Qt::DayOfWeek> days, int interval = 1)
{
    Pattern p;
    p.frequency = Pattern::Frequency::Weekly;
    p.weekdays = days;
    p.interval = interval;
    return p;
}

// The number goes into both monthDay and weekdayPosition; `by` decides which of them has a
// meaning. For LastDay neither has.
Pattern monthly(Pattern::MonthlyBy by, int dayOrPosition = 1, Qt::DayOfWeek weekday = Qt::Monday)
{
    Pattern p;
    p.frequency = Pattern::Frequency::Monthly;
    p.monthlyBy = by;
    p.monthDay = dayOrPosition;
    p.weekdayPosition = dayOrPosition;
    p.weekday = weekday;
    return p;
}

// Works on its own copy, so a pattern can be reused. The type of the second argument picks the
// kind of end: a number of times here, a last date below.
Pattern ending(Pattern p, int count)
{
    p.ends = Pattern::Ends::AfterCount;
    p.count = count;
    return p;
}

Pattern ending(Pattern p, const QDate &date)
{
    p.ends = Pattern::Ends::OnDate;
    p.endDate = date;
    return p;
}

} // namespace

// Lets the test tables carry these types in their columns. It has to stand outside the unnamed
// namespace, as it specialises a template of Qt.
Q_DECLARE_METATYPE(RepeatPattern)
Q_DECLARE_METATYPE(SeriesStart)

// Repeat rules as RRULE texts: what the form writes, what it reads back, and the rules of
// other clients, kept as they were written.
class TestRecurrenceRule : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void formsRulesAsText_data()
    {
        QTest::addColumn<RepeatPattern>("pattern");
        QTest::addColumn<SeriesStart>("start");
        QTest::addColumn<bool>("fromCompletion");
        QTest::addColumn<QString>("text");

        const SeriesStart monday = berlin(2025, 3, 3);
        const QDate first = monday.date;
        using P = Pattern::Preset;
        QTest::newRow("daily") << Pattern::forPreset(P::Daily, first) << monday << false
                               << u"FREQ=DAILY"_s;
        QTest::newRow("every weekday") << Pattern::forPreset(P::EveryWeekday, first) << monday
                                       << false << u"FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR"_s;
        QTest::newRow("weekly on its day")
            << Pattern::forPreset(P::Weekly, first) << monday << false << u"FREQ=WEEKLY;BYDAY=MO"_s;
        // The texts are compared byte for byte, so the order of the parts counts as well: COUNT or
        // UNTIL comes right after FREQ, before INTERVAL and BYDAY.
        QTest::newRow("every 2 weeks on two days, 12 times")
            << ending(weekly({ Qt::Monday, Qt::Thursday }, 2), 12) << monday << false
            << u"FREQ=WEEKLY;COUNT=12;INTERVAL=2;BYDAY=MO,TH"_s;
        QTest::newRow("monthly on the 31st") << monthly(Pattern::MonthlyBy::DayOfMonth, 31)
                                             << monday << false << u"FREQ=MONTHLY;BYMONTHDAY=31"_s;
        QTest::newRow("monthly on the last day") << monthly(Pattern::MonthlyBy::LastDay) << monday
                                                 << false << u"FREQ=MONTHLY;BYMONTHDAY=-1"_s;
        QTest::newRow("monthly on the last Friday")
            << monthly(Pattern::MonthlyBy::Weekday, -1, Qt::Friday) << monday << false
            << u"FREQ=MONTHLY;BYDAY=-1FR"_s;
        QTest::newRow("yearly") << Pattern::forPreset(P::Yearly, first) << monday << false
                                << u"FREQ=YEARLY"_s;
        // The end of the last day, in the value type of the start.
        const Pattern custom = ending(Pattern::forPreset(P::Custom, first), QDate(2025, 12, 31));
        // The last day ends at 23:59:59 in Berlin, which in December is 22:59:59 UTC. The next
        // rows have the same end without a conversion: with a Z for a UTC start, without one for a
        // floating start, and as a bare date for a whole day.
        QTest::newRow("until, zoned: in UTC")
            << custom << monday << false << u"FREQ=DAILY;UNTIL=20251231T225959Z;INTERVAL=2"_s;
        QTest::newRow("until, UTC") << custom << berlin(2025, 3, 3, SeriesStart::Form::Utc) << false
                                    << u"FREQ=DAILY;UNTIL=20251231T235959Z;INTERVAL=2"_s;
        QTest::newRow("until, floating")
            << custom << berlin(2025, 3, 3, SeriesStart::Form::Floating) << false
            << u"FREQ=DAILY;UNTIL=20251231T235959;INTERVAL=2"_s;
        QTest::newRow("until, a whole day") << custom << berlin(2025, 3, 3, SeriesStart::Form::Date)
                                            << false << u"FREQ=DAILY;UNTIL=20251231;INTERVAL=2"_s;
        // Counting from a completion, the weekday is left out of the text. Reading it back still
        // shows Monday, but only because the start is a Monday.
        QTest::newRow("from completion: no days")
            << weekly({ Qt::Monday }, 2) << monday << true << u"FREQ=WEEKLY;INTERVAL=2"_s;
    }

    void formsRulesAsText()
    {
        QFETCH(RepeatPattern, pattern);
        QFETCH(SeriesStart, start);
        QFETCH(bool, fromCompletion);
        const auto basis = fromCompletion ? RepeatRule::Basis::Completion
                                          : RepeatRule::Basis::DueDate;
        const RepeatRule rule = RepeatRule::fromPattern(pattern, start, basis);
        QTEST(rule.text(), "text");
        QVERIFY(rule.runs());
        QCOMPARE(rule.basis(), basis);
        // The form shows what it wrote, and the text read again is the same rule.
        QCOMPARE(summary(rule.pattern(start)), summary(pattern));
        // The text does not say what the rule counts from, so the basis has to be given again for
        // the two to be equal.
        QCOMPARE(RepeatRule::fromText(rule.text(), basis), rule);
    }

    void invalidPatternsDoNotRepeat_data()
    {
        QTest::addColumn<RepeatPattern>("pattern");
        QTest::newRow("no weekday") << weekly({});
        // The weekdays must be in ascending order, Monday first. fromPattern does not sort them;
        // it gives a rule that does not repeat.
        QTest::newRow("weekdays out of order") << weekly({ Qt::Friday, Qt::Monday });
        QTest::newRow("day 32") << monthly(Pattern::MonthlyBy::DayOfMonth, 32);
        QTest::newRow("the sixth Monday") << monthly(Pattern::MonthlyBy::Weekday, 6);
        QTest::newRow("interval 0") << weekly({ Qt::Monday }, 0);
        QTest::newRow("no times") << ending(weekly({ Qt::Monday }), 0);
        QTest::newRow("no end date") << ending(weekly({ Qt::Monday }), QDate());
    }

    void invalidPatternsDoNotRepeat()
    {
        QFETCH(RepeatPattern, pattern);
        // An invalid pattern gives the empty rule and not the nearest one that would work, so no
        // part of it can reach the text.
        const RepeatRule rule = RepeatRule::fromPattern(pattern, berlin(2025, 3, 3));
        QVERIFY(!rule.repeats());
        QVERIFY(rule.text().isEmpty());
    }

    // Rules as other clients write them: what the form can show, and those it shows as
    // "Custom", kept as written and still run.
    void rulesOfOtherClients_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("runs");

        QTest::newRow("bare weekly: the start's weekday")
            << u"FREQ=WEEKLY"_s << u"weekly MO"_s << true;
        QTest::newRow("bare monthly: the start's day")
            << u"FREQ=MONTHLY"_s << u"monthly day 3"_s << true;
        // The days are shown in the order of the week, whatever their order in the text, and the
        // text itself stays as written but for the property name.
        QTest::newRow("with its property name and in lower case")
            << u"RRULE:freq=weekly;interval=2;byday=th,mo"_s << u"weekly/2 MO,TH"_s << true;
        QTest::newRow("the second Tuesday, as Outlook writes it")
            << u"FREQ=MONTHLY;BYDAY=TU;BYSETPOS=2"_s << u"monthly 2TU"_s << true;
        QTest::newRow("daily on work days")
            << u"FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR"_s << u"weekly MO,TU,WE,TH,FR"_s << true;
        QTest::newRow("yearly on the start's date")
            << u"FREQ=YEARLY;BYMONTH=3;BYMONTHDAY=3"_s << u"yearly"_s << true;
        // 21:59:59 UTC is 23:59:59 in Berlin on summer time, the end of March 31.
        QTest::newRow("until the end of a day, in UTC")
            << u"FREQ=DAILY;UNTIL=20250331T215959Z"_s << u"daily; until 2025-03-31"_s << true;
        // 06:00 UTC is 08:00 in Berlin, before the series' 09:00, so March 31 has no occurrence
        // any more and March 30 is the last day.
        QTest::newRow("until before the time of day: the day before")
            << u"FREQ=DAILY;UNTIL=20250331T060000Z"_s << u"daily; until 2025-03-30"_s << true;
        QTest::newRow("until a day")
            << u"FREQ=WEEKLY;UNTIL=20250401"_s << u"weekly MO; until 2025-04-01"_s << true;
        QTest::newRow("a count beyond the form's")
            << u"FREQ=DAILY;COUNT=100000"_s << u"custom"_s << true;
        QTest::newRow("the last work day of a month")
            << u"FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1"_s << u"custom"_s << true;
        QTest::newRow("twice a day") << u"FREQ=DAILY;BYHOUR=9,17"_s << u"custom"_s << true;
        QTest::newRow("two months of the year")
            << u"FREQ=YEARLY;BYMONTH=1,7"_s << u"custom"_s << true;
        QTest::newRow("yearly on another date")
            << u"FREQ=YEARLY;BYMONTH=4"_s << u"custom"_s << true;
        // With an interval of 2 the start of the week decides which days share a week, and so
        // which dates are met. The form cannot show that. In a plain weekly rule no week is left
        // out, and the next row drops the WKST.
        QTest::newRow("alternate weeks from Sunday")
            << u"FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,TH;WKST=SU"_s << u"custom"_s << true;
        QTest::newRow("the week start of a plain weekly rule does not matter")
            << u"FREQ=WEEKLY;BYDAY=MO,TH;WKST=SU"_s << u"weekly MO,TH"_s << true;
        QTest::newRow("hourly") << u"FREQ=HOURLY;INTERVAL=4"_s << u"custom"_s << true;
        QTest::newRow("every second of a day that never comes")
            << u"FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30"_s << u"custom"_s << false;
        // These last rules are kept and shown as custom too, but are not run.
        QTest::newRow("count and until both")
            << u"FREQ=DAILY;COUNT=5;UNTIL=20250101T000000Z"_s << u"custom"_s << false;
        QTest::newRow("a part libical does not know")
            << u"FREQ=DAILY;X-FOO=1"_s << u"custom"_s << false;
        QTest::newRow("no frequency") << u"INTERVAL=2"_s << u"custom"_s << false;
    }

    void rulesOfOtherClients()
    {
        QFETCH(QString, text);
        const SeriesStart start = berlin(2025, 3, 3);
        const RepeatRule rule = RepeatRule::fromText(text);
        QTEST(summary(rule.pattern(start)), "shown");
        QTEST(rule.runs(), "runs");
        // The 6 is the length of "RRULE:". Apart from this name the text comes back as it was,
        // also when the rule does not run.
        QCOMPARE(rule.text(), text.startsWith(u"RRULE:"_s) ? text.mid(6) : text);
        // An edit that changes nothing keeps every byte; one that changes the rule writes it anew.
        if (const auto pattern = rule.pattern(start)) {
            // "freq=weekly;interval=2;byday=th,mo" must stay in lower case and in its order when
            // the form hands back the pattern it was given. Only a pattern that differs leads to a
            // new text.
            QCOMPARE(rule.withPattern(*pattern, start, rule.basis()).text(), rule.text());
            Pattern other = *pattern;
            other.interval += 1;
            QCOMPARE(rule.withPattern(other, start, rule.basis()).pattern(start)->interval,
                     other.interval);
            // A change of basis alone must take effect as well, although the pattern is the same.
            QCOMPARE_NE(rule.withPattern(*pattern, start, RepeatRule::Basis::Completion).basis(),
                        rule.basis());
        }
    }

    // The text written beside a DTSTART that has moved on, and beside one of another type.
    void textToWrite_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<SeriesStart>("start");
        QTest::addColumn<int>("passed");
        QTest::addColumn<QString>("written");

        using Form = SeriesStart::Form;
        const SeriesStart zoned = berlin(2025, 3, 3);
        // The start has moved on by 3 occurrences, so 12 minus 3 are written. In the next row 20
        // are passed and the count is held at 1, because the start itself is still an occurrence.
        QTest::newRow("what is left") << u"FREQ=WEEKLY;COUNT=12;BYDAY=MO"_s << zoned << 3
                                      << u"FREQ=WEEKLY;COUNT=9;BYDAY=MO"_s;
        QTest::newRow("at least the start") << u"FREQ=WEEKLY;COUNT=12;BYDAY=MO"_s << zoned << 20
                                            << u"FREQ=WEEKLY;COUNT=1;BYDAY=MO"_s;
        // Just the number is replaced; the odd capitals, the order and the needless interval=1
        // stay.
        QTest::newRow("their spelling kept") << u"freq=daily;Count=5;interval=1"_s << zoned << 1
                                             << u"freq=daily;Count=4;interval=1"_s;
        QTest::newRow("none passed")
            << u"FREQ=DAILY;COUNT=5"_s << zoned << 0 << u"FREQ=DAILY;COUNT=5"_s;
        // passed changes a COUNT only. An UNTIL is an absolute end and does not move with the
        // start.
        QTest::newRow("an until of the right type")
            << u"FREQ=DAILY;UNTIL=20250101T000000Z"_s << zoned << 4
            << u"FREQ=DAILY;UNTIL=20250101T000000Z"_s;
        // The end of March 31 in Berlin is 21:59:59 UTC. The new value takes the place of the old
        // one, and the BYHOUR behind it is untouched.
        QTest::newRow("a day beside a zoned time: the end of that day, in UTC")
            << u"FREQ=DAILY;UNTIL=20250331;BYHOUR=9"_s << zoned << 0
            << u"FREQ=DAILY;UNTIL=20250331T215959Z;BYHOUR=9"_s;
        QTest::newRow("a floating time beside a zoned one")
            << u"FREQ=DAILY;UNTIL=20250331T100000"_s << zoned << 0
            << u"FREQ=DAILY;UNTIL=20250331T080000Z"_s;
        // The way back: 21:59:59 UTC is still March 31 in Berlin, so the date alone is left.
        QTest::newRow("a time beside a day: its day")
            << u"FREQ=DAILY;UNTIL=20250331T215959Z"_s << berlin(2025, 3, 3, Form::Date) << 0
            << u"FREQ=DAILY;UNTIL=20250331"_s;
        QTest::newRow("UTC beside a floating time: the wall time here")
            << u"FREQ=DAILY;UNTIL=20250331T080000Z"_s << berlin(2025, 3, 3, Form::Floating) << 0
            << u"FREQ=DAILY;UNTIL=20250331T100000"_s;
    }

    void textToWrite()
    {
        QFETCH(QString, text);
        QFETCH(SeriesStart, start);
        QFETCH(int, passed);
        const RepeatRule rule = RepeatRule::fromText(text);
        // The zone handed in stands for "here": it turns 08:00 UTC into the 10:00 of a floating
        // series.
        QTEST(rule.textFor(start, passed, QTimeZone("Europe/Berlin")), "written");
    }
};

DAYLEDGER_TEST_MAIN(TestRecurrenceRule)
#include "tst_recurrence_rule.moc"
