/*
 * Checks what the quick entry parser reads out of one typed line: the due moment, level, customer,
 * tags and repeat, and the name left once those words are cut. A case builds a parser from a zone,
 * a locale and options, hands it a text and a fixed "now", and compares the fields of the result,
 * often flattened to a string by the describe helpers. Results can also go back in through
 * takeBack, which turns chosen parts into plain words again and remembers the stretches it kept.
 * No parser or result is shared between cases, so their order does not matter; they share the
 * fixed moments, one option set and one title sentence.
 */
#include "QuickEntryParser.h"
#include "TestSupport.h"

#include <QFile>

// The phrase tables (tests/data/quickentry/*.tsv) hold what each language must understand; the
// tables here hold what no language may take from a name, and the rules around the phrases:
// the order of numeric dates, taking a part back, the options, the zone and its clock changes.
namespace {

// The zone most cases run in. It has a summer and a winter offset, so a mix-up between local time
// and UTC shows as a shift of one or two hours.
QTimeZone berlin()
{
    return QTimeZone(QByteArrayLiteral("Europe/Berlin"));
}

// Given in UTC, so that the parser has to bring "now" into the user's zone itself.
QDateTime nowCalled(const QString &name)
{
    // The keys are the words the first column of the phrase tables may use. The times are wall
    // clock times in Berlin, each picked for what lies next to it: "dst" is half an hour before
    // the day on which the clocks go forward, "sunday" is late on the last day of a week,
    // "newyear" is the last afternoon of a year.
    static const QHash<QString, QDateTime> nows{
        { QStringLiteral("monday"), QDateTime(QDate(2026, 1, 12), QTime(9, 30), berlin()) },
        { QStringLiteral("sunday"), QDateTime(QDate(2026, 6, 14), QTime(22, 30), berlin()) },
        { QStringLiteral("dst"), QDateTime(QDate(2026, 3, 28), QTime(23, 30), berlin()) },
        { QStringLiteral("newyear"), QDateTime(QDate(2026, 12, 31), QTime(16, 0), berlin()) },
    };
    // An unknown name gives an invalid QDateTime and no error, which is why phrases() checks
    // validity first. For a known one the offset is taken off: "monday" 09:30 becomes 08:30 UTC,
    // "sunday" 22:30 becomes 20:30 UTC.
    return nows.value(name).toUTC();
}

// The set the phrase tables are written against, so a changed time or customer here changes
// expected values there and in the cases below. The end of the day and the top level are not set:
// cases that expect 23:59 rest on the parser's own default.
QuickEntryOptions tableOptions()
{
    QuickEntryOptions options;
    options.tags = true;
    options.repeats = true;
    options.morning = QTime(8, 30);
    options.noon = QTime(12, 0);
    options.evening = QTime(19, 0);
    // One name is the beginning of another, so that the longest match can be tested, and the third
    // has an umlaut, spaces and a sign in it.
    options.customers = { QStringLiteral("Acme"), QStringLiteral("Acme Corp"),
                          QStringLiteral("Müller & Söhne") };
    return options;
}

// The parts in the form of the phrase tables: kind{covered text}value | ...
QString describeParts(const QuickEntryResult &result)
{
    // The parts are written in the order the result holds them, so a comparison with this string
    // checks their order too. No parts give an empty string.
    QStringList described;
    for (const QuickEntryPart &part : result.parts) {
        // Stays empty for a kind the switch has no case for, which would show as a part beginning
        // with the bare brace. A new kind needs its case here before the tables can name it.
        QString kind;
        QString value = part.value;
        switch (part.kind) {
        case QuickEntryPart::Due:
            // The question mark is how a table row asks for a date that can be read two ways, as
            // 5/6 can.
            kind = part.ambiguous ? QStringLiteral("due?") : QStringLiteral("due");
            break;
        case QuickEntryPart::Level:
            kind = QStringLiteral("level");
            // The level is kept as a number in a field of its own, so the text value is replaced:
            // !80 is described as level{!80}80.
            value = QString::number(part.level);
            break;
        case QuickEntryPart::Customer:
            // The plus marks a customer that is not among those in the options.
            kind = part.known ? QStringLiteral("customer") : QStringLiteral("customer+");
            break;
        case QuickEntryPart::Tag: kind = QStringLiteral("tag"); break;
        case QuickEntryPart::Repeat: kind = QStringLiteral("repeat"); break;
        }
        // Ranges count from the start of result.text, the text with its parts still in it. Cutting
        // from result.name would give other words, since the parts are gone from there.
        described.append(kind + QLatin1Char('{')
                         + result.text.mid(part.range.start, part.range.length) + QLatin1Char('}')
                         + value);
    }
    return described.join(QLatin1String(" | "));
}

// Converts to the given zone before formatting, so it proves the moment but not the zone the
// result carries; theUsersZone() compares that separately.
QString describeDue(const QuickEntryResult &result, const QTimeZone &zone)
{
    if (!result.due.isValid())
        return QString();
    // Without a time of its own a due still has a clock time, the end of the day. Leaving it out
    // here keeps "tomorrow" apart from a typed "tomorrow 23:59".
    return result.due.toTimeZone(zone).toString(
        result.dueHasTime ? QStringLiteral("yyyy-MM-dd HH:mm") : QStringLiteral("yyyy-MM-dd"));
}

// Indices are positions in this very result. After a takeBack the list is a new one, so they have
// to be asked for again.
QList<int> allParts(const QuickEntryResult &result)
{
    QList<int> all;
    for (int i = 0; i < result.parts.size(); ++i)
        all.append(i);
    return all;
}

// Has a part of every kind, and two weekday traps: "tomorrow" is a Tuesday when now is "monday",
// while the repeat names a Monday. A due on the 13th therefore shows that the repeat did not set
// the day.
const QString kTitle = QStringLiteral("Call Anna tomorrow 15:00 !80 @Acme #billing every Monday");

} // namespace

// Qt Test pairs a function with the one of the same name ending in _data, runs that first to fill
// the table, and then calls the test once for each row. QFETCH finds a column by its name, so the
// variable names in a test must equal the names given to addColumn, and the types must agree.
class TestQuickEntryParser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Turns the phrase files into rows, one for each line that is neither empty nor a comment. The
    // locale comes from the file, the five other columns from the line.
    void phrases_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("now");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("due");
        QTest::addColumn<QString>("parts");
        for (const auto &[language, locale] :
             { std::pair("en", "en_US"), std::pair("de", "de_DE") }) {
            // The path is joined by the compiler, so DAYLEDGER_TEST_DATA has to be a string
            // literal.
            QFile file(QStringLiteral(DAYLEDGER_TEST_DATA "/quickentry/") + QLatin1String(language)
                       + QLatin1String(".tsv"));
            // A file that cannot be opened counts as a failure; skipping it would drop a whole
            // language without a word.
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
            const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
            for (int n = 0; n < lines.size(); ++n) {
                // Also covers the empty string that split() leaves after the last line break. Only
                // \n is cut off, so the files need plain \n line ends: a \r would stay in the last
                // column and break its comparison.
                if (lines.at(n).isEmpty() || lines.at(n).startsWith(QLatin1Char('#')))
                    continue;
                // Empty fields are kept by split(), so a row that expects no due and no parts
                // still needs its four tabs.
                const QStringList c = lines.at(n).split(QLatin1Char('\t'));
                // The message names the file and the line, counted from 1 as an editor does.
                QVERIFY2(c.size() == 5, qPrintable(file.fileName() + QString::number(n + 1)));
                // Language and line number make the row name unique even if two lines test the
                // same text with another now.
                QTest::addRow("%s %d: %s", language, n + 1, qPrintable(c.at(1)))
                    << QString::fromLatin1(locale) << c.at(0) << c.at(1) << c.at(2) << c.at(3)
                    << c.at(4);
            }
        }
    }

    void phrases()
    {
        QFETCH(QString, locale);
        QFETCH(QString, now);
        QFETCH(QString, text);
        QFETCH(QString, name);
        QFETCH(QString, due);
        QFETCH(QString, parts);
        // Catches a misspelt now in a table before it can look like a fault in the parser.
        QVERIFY(nowCalled(now).isValid());
        const QuickEntryParser parser(berlin(), QLocale(locale), tableOptions());
        const QuickEntryResult result = parser.parse(text, nowCalled(now));
        QCOMPARE(result.name, name);
        QCOMPARE(describeDue(result, berlin()), due);
        QCOMPARE(describeParts(result), parts);
        // End of the part before. Parts must come in text order, must not overlap and must cover
        // at least one character; they may touch, as a start equal to the last end passes.
        int end = 0;
        for (const QuickEntryPart &part : result.parts) {
            QVERIFY(part.range.start >= end && part.range.length > 0);
            end = part.range.end();
        }
        QVERIFY(end <= text.size());
        // Every part taken back (and then those a first one had kept out: "!80 !50"): its
        // words are in the name again, and nothing is read.
        QuickEntryResult back = parser.takeBack(result, allParts(result));
        // With "!80 !50" the first call frees !80 and the level then comes from !50, which the
        // next round takes back. At most four calls are made in all, so a text that keeps yielding
        // new parts fails below and does not hang the test.
        for (int round = 0; round < 3 && !back.parts.isEmpty(); ++round)
            back = parser.takeBack(back, allParts(back));
        QVERIFY(back.parts.isEmpty());
        QVERIFY(!back.due.isValid());
        // Looks for the parts of the first result, not those met in later rounds. The name is
        // searched for each stretch by itself, so this does not check the spaces between them.
        for (const QuickEntryPart &part : result.parts)
            QVERIFY(back.name.contains(text.mid(part.range.start, part.range.length)));
    }

    void falseMatches_data()
    {
        QTest::addColumn<QString>("text");
        // First the reason the text is tempting, then the text. The reason only goes into the row
        // name.
        const char *const rows[][2] = {
            { "month in a word", "Renovation" },
            { "month in a word", "Paprika" },
            { "month in a word", "Mayday party" },
            { "month in a word", "Janitor call" },
            { "month in a word", "Decorate the hall" },
            { "month in a word", "Octopus salad" },
            { "month in a word", "Augment the list" },
            { "month in a word", "Junebug photos" },
            { "month in a word", "Marchioness visit" },
            { "month in a word", "Maibaum aufstellen" },
            { "month in a word", "Aprilscherz planen" },
            { "month in a word", "Novemberblues" },
            { "month without a day", "Call August" },
            { "month without a day", "May the force be with you" },
            { "weekday in a word", "Fridaysforfuture demo" },
            { "weekday in a word", "Montagsmaler spielen" },
            { "weekday in a word", "Sonntagsbraten kochen" },
            { "weekday in a word", "Monday's report" },
            { "weekday short form alone", "Sun cream" },
            { "weekday short form alone", "Sat nav update" },
            { "weekday short form alone", "Do 5 pushups" },
            { "day word in a word", "Tomorrowland tickets" },
            { "day word in a word", "Heutejournal schauen" },
            { "day word in a word", "Morgenroutine ändern" },
            { "day word in a word", "Todayshow" },
            { "time of day as a noun", "Evening walk" },
            { "time of day as a noun", "Morning pages" },
            { "time of day as a noun", "Abend der Musik" },
            { "ordinal in a title", "The 5th Wave" },
            { "ordinal in a title", "Read The 3rd Policeman" },
            { "ordinal in a title", "Meeting on the 5th floor" },
            { "ordinal in a title", "Beethoven's 9th symphony" },
            { "ordinal in a title", "Im 3. Stock anrufen" },
            { "ordinal in a title", "Der 7. Sinn" },
            { "number not a time", "Buy 3 apples" },
            { "number not a time", "Room 101" },
            { "number not a time", "Look at 5 proposals" },
            { "number not a time", "Top 10 list" },
            { "number not a time", "Catch 22" },
            { "number not a time", "Score 3:2" },
            { "number not a time", "Pay 15.00 EUR" },
            { "number not a time", "Call 0171 2345678" },
            { "number not a time", "Workshop 2 hours" },
            { "number not a time", "Add 3 weeks buffer" },
            { "number not a time", "2 Stunden Film" },
            { "number not a time", "Seite 15 lesen" },
            { "number not a date", "Version 2.0" },
            { "number not a date", "Update to 14.1" },
            { "number not a date", "Tabelle 1.5 prüfen" },
            { "number not a date", "Buy 1/2 kg butter" },
            { "number not a date", "Add 3/4 cup sugar" },
            { "number not a date", "24/7 support" },
            { "number not a date", "Mix 13/13" },
            { "fixed name", "Black Friday deals" },
            { "fixed name", "Good Friday service" },
            { "fixed name", "Cyber Monday sale" },
            { "fixed name", "Guten Morgen sagen" },
            { "fixed name", "Blauer Montag" },
            { "sign inside a word", "Fix bug #123" },
            { "sign inside a word", "Issue #42 schließen" },
            { "sign inside a word", "Email bob@example.com" },
            { "sign inside a word", "C# course" },
            { "sign inside a word", "Wow!!!" },
            { "sign inside a word", "Mail an anna@acme.de" },
            { "sign inside a word", "Level !0 and !101" },
            { "word of a phrase alone", "Every cloud" },
            { "word of a phrase alone", "Each of them" },
            { "word of a phrase alone", "alle Rechnungen prüfen" },
            { "word of a phrase alone", "jeden fragen" },
            { "word of a phrase alone", "I am late" },
            { "word of a phrase alone", "Invite 3 days" },
            { "word of a phrase alone", "in 3 Akten" },
        };
        // Reasons repeat, so the text is added to keep row names apart. The rows are UTF-8 because
        // of the umlauts, hence fromUtf8.
        for (const auto &row : rows)
            QTest::addRow("%s: %s", row[0], row[1]) << QString::fromUtf8(row[1]);
    }

    // Under either locale: neither the name loses a word nor is anything recognised.
    void falseMatches()
    {
        QFETCH(QString, text);
        for (const char *locale : { "en_US", "de_DE" }) {
            const QuickEntryParser parser(berlin(), QLocale(QLatin1String(locale)), tableOptions());
            const QuickEntryResult result = parser.parse(text, nowCalled(QStringLiteral("monday")));
            // Compared as text and not as a count, so that a failure prints which words were taken
            // and as what.
            QCOMPARE(describeParts(result), QString());
            QCOMPARE(result.name, text);
            QVERIFY(!result.due.isValid());
        }
    }

    void numericDateOrder_data()
    {
        // Now is Monday, 12 January 2026, in these rows. The last column is the second reading of
        // an ambiguous date and stays invalid where there is only one.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<bool>("ambiguous");
        QTest::addColumn<QDate>("otherDate");
        const QDate may6(2026, 5, 6);
        const QDate june5(2026, 6, 5);
        QTest::newRow("US month first") << "en_US"
                                        << "5/6" << may6 << true << june5;
        QTest::newRow("UK day first") << "en_GB"
                                      << "5/6" << june5 << true << may6;
        QTest::newRow("German day first") << "de_DE"
                                          << "5/6" << june5 << true << may6;
        QTest::newRow("C day first") << "C"
                                     << "5/6" << june5 << true << may6;
        // 14 cannot be a month, so the other order is used in spite of the locale and nothing is
        // ambiguous. The date is two days ahead of now and stays in 2026.
        QTest::newRow("US, only a day first") << "en_US"
                                              << "14/1" << QDate(2026, 1, 14) << false << QDate();
        QTest::newRow("UK, only a month first") << "en_GB"
                                                << "1/14" << QDate(2026, 1, 14) << false << QDate();
        // Both orders give the same day, so there is nothing to ask the user.
        QTest::newRow("same both ways") << "en_US"
                                        << "5/5" << QDate(2026, 5, 5) << false << QDate();
        QTest::newRow("with year") << "en_US"
                                   << "5/6/2027" << QDate(2027, 5, 6) << true << QDate(2027, 6, 5);
        QTest::newRow("with short year")
            << "en_GB"
            << "5/6/27" << QDate(2027, 6, 5) << true << QDate(2027, 5, 6);
        // Without a year the date moves on to the next year that has it: 2026 and 2027 have no 29
        // February, 2028 has.
        QTest::newRow("29 February waits for a leap year")
            << "en_GB"
            << "29/2" << QDate(2028, 2, 29) << false << QDate();
        QTest::newRow("dots are day first in the US too")
            << "en_US"
            << "6.5." << QDate(2026, 5, 6) << false << QDate();
        QTest::newRow("neither reading") << "en_US"
                                         << "13/13" << QDate() << false << QDate();
        QTest::newRow("no such day") << "en_US"
                                     << "2/30" << QDate() << false << QDate();
        // A typed year is binding. The date does not move on to 2028 as it does in the row without
        // a year.
        QTest::newRow("no such day in that year") << "en_GB"
                                                  << "29/2/2027" << QDate() << false << QDate();
    }

    void numericDateOrder()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(QDate, date);
        QFETCH(bool, ambiguous);
        QFETCH(QDate, otherDate);
        const QuickEntryParser parser(berlin(), QLocale(locale), tableOptions());
        const QuickEntryResult result = parser.parse(QStringLiteral("Flight ") + text,
                                                     nowCalled(QStringLiteral("monday")));
        // For the rows that expect nothing, the due is invalid and its date() is a null QDate,
        // equal to the empty one in the table.
        QCOMPARE(result.due.date(), date);
        QCOMPARE(result.ambiguous, ambiguous);
        // A date that does not exist must not leave a part behind either, or its words would
        // vanish from the name with no due to show for them.
        QCOMPARE(result.parts.isEmpty(), !date.isValid());
        // constFirst() needs a list that is not empty.
        if (date.isValid()) {
            QCOMPARE(result.parts.constFirst().date, date);
            QCOMPARE(result.parts.constFirst().otherDate, otherDate);
        }
    }

    void takingBackAPart()
    {
        // Apart from the customer step, each takeBack starts from the untouched full result, so
        // the blocks do not build on each other.
        const QuickEntryParser parser(berlin(), QLocale(QStringLiteral("en_US")), tableOptions());
        const QuickEntryResult full = parser.parse(kTitle, nowCalled(QStringLiteral("monday")));
        const QDateTime tomorrow15(QDate(2026, 1, 13), QTime(15, 0), berlin());
        QCOMPARE(full.due, tomorrow15);

        const QuickEntryResult noLevel =
            parser.takeBack(full, full.partsOf(QuickEntryPart::Level).constFirst());
        // Only the words of the level return, and to their old place in the text; 0 stands for no
        // level.
        QCOMPARE(noLevel.name, QStringLiteral("Call Anna !80"));
        QCOMPARE(noLevel.level, 0);
        QCOMPARE(noLevel.due, tomorrow15);
        QCOMPARE(noLevel.customer, QStringLiteral("Acme"));
        QCOMPARE(noLevel.kept.size(), 1);

        // Taken back one after the other, the earlier stays taken back.
        const QuickEntryResult noCustomer =
            parser.takeBack(noLevel, noLevel.partsOf(QuickEntryPart::Customer).constFirst());
        // The name follows the order of the text, not the order of taking back. The level stays
        // out because noLevel brought its kept stretch along.
        QCOMPARE(noCustomer.name, QStringLiteral("Call Anna !80 @Acme"));
        QCOMPARE(noCustomer.level, 0);
        QCOMPARE(noCustomer.customer, QString());
        QCOMPARE(noCustomer.tags, QStringList{ QStringLiteral("billing") });

        // The due chip stands for both due parts; the repeat's Monday then gives the day.
        const QuickEntryResult noDue = parser.takeBack(full, full.partsOf(QuickEntryPart::Due));
        QCOMPARE(noDue.name, QStringLiteral("Call Anna tomorrow 15:00"));
        // Now is itself a Monday, so "every Monday" gives the same day, the 12th, and with no time
        // left the due falls at 23:59.
        QCOMPARE(noDue.due, QDateTime(QDate(2026, 1, 12), QTime(23, 59), berlin()));
        QVERIFY(!noDue.dueHasTime);

        // The time alone is its next coming.
        const QuickEntryResult noDay = parser.takeBack(full,
                                                       full.partsOf(QuickEntryPart::Due).at(0));
        // Index 0 is "tomorrow", the first of the two due parts in the text. At 09:30 today's
        // 15:00 is still to come, so the due is on the 12th.
        QCOMPARE(noDay.name, QStringLiteral("Call Anna tomorrow"));
        QCOMPARE(noDay.due, QDateTime(QDate(2026, 1, 12), QTime(15, 0), berlin()));

        // The repeat goes back whole: its Monday does not become the due day.
        const QuickEntryResult noRepeat =
            parser.takeBack(full, full.partsOf(QuickEntryPart::Repeat).constFirst());
        QCOMPARE(noRepeat.name, QStringLiteral("Call Anna every Monday"));
        QCOMPARE(noRepeat.repeat, QString());
        QCOMPARE(noRepeat.due, tomorrow15);

        // The kept stretches carry over into a parse of the same text.
        const QuickEntryResult again = parser.parse(kTitle, full.now, noCustomer.kept);
        QCOMPARE(again.name, noCustomer.name);

        // One index just below the list and one just past it: both are ignored and the parts stay
        // as they were. The cast is there because size() can be wider than int and a braced list
        // refuses to narrow.
        const QuickEntryResult nothing = parser.takeBack(full, { -1, int(full.parts.size()) });
        QCOMPARE(describeParts(nothing), describeParts(full));
    }

    void titleSentence()
    {
        const QuickEntryParser parser(berlin(), QLocale(QStringLiteral("en_US")), tableOptions());
        const QuickEntryResult result = parser.parse(kTitle, nowCalled(QStringLiteral("monday")));
        QCOMPARE(result.name, QStringLiteral("Call Anna"));
        QCOMPARE(result.due, QDateTime(QDate(2026, 1, 13), QTime(15, 0), berlin()));
        QVERIFY(result.dueHasTime);
        QCOMPARE(result.level, 80);
        QCOMPARE(result.customer, QStringLiteral("Acme"));
        QVERIFY(result.customerKnown);
        QCOMPARE(result.tags, QStringList{ QStringLiteral("billing") });
        // The repeat is handed on as an iCalendar recurrence rule.
        QCOMPARE(result.repeat, QStringLiteral("FREQ=WEEKLY;BYDAY=MO"));
        QVERIFY(!result.ambiguous);
    }

    void recognitionOff()
    {
        QuickEntryOptions options = tableOptions();
        options.enabled = false;
        const QuickEntryParser parser(berlin(), QLocale(QStringLiteral("en_US")), options);
        const QuickEntryResult result = parser.parse(QStringLiteral("  ") + kTitle,
                                                     nowCalled(QStringLiteral("monday")));
        // The two spaces in front are gone although recognition is off: the name is trimmed in
        // either case.
        QCOMPARE(result.name, kTitle);
        QVERIFY(result.parts.isEmpty());
        QVERIFY(!result.due.isValid());
        QCOMPARE(result.level, 0);
    }

    // Until tags and repeating tasks exist their text stays in the name, all of it.
    void tagsAndRepeatsOff()
    {
        QuickEntryOptions options = tableOptions();
        options.tags = false;
        options.repeats = false;
        const QuickEntryParser parser(berlin(), QLocale(QStringLiteral("en_US")), options);
        const QuickEntryResult result = parser.parse(kTitle, nowCalled(QStringLiteral("monday")));
        QCOMPARE(result.name, QStringLiteral("Call Anna #billing every Monday"));
        QCOMPARE(describeParts(result),
                 QStringLiteral("due{tomorrow} | due{15:00} | level{!80}80 | customer{@Acme}Acme"));
        // With repeats off, "Montag" must not be picked up as a due day by itself; that would cut
        // the phrase in half and leave "jeden" in the name.
        const QuickEntryResult alone = parser.parse(QStringLiteral("Gym jeden Montag"),
                                                    nowCalled(QStringLiteral("monday")));
        QCOMPARE(alone.name, QStringLiteral("Gym jeden Montag"));
        QVERIFY(!alone.due.isValid());
    }

    void timesFromTheOptions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QTime>("time");
        QTest::newRow("evening") << "Dinner tonight" << QTime(20, 15);
        QTest::newRow("abends") << "Essen morgen abends" << QTime(20, 15);
        QTest::newRow("noon") << "Lunch tomorrow at noon" << QTime(12, 45);
        QTest::newRow("mittags") << "Essen morgen mittags" << QTime(12, 45);
        QTest::newRow("morning") << "Gym tomorrow morning" << QTime(6, 10);
        QTest::newRow("früh") << "Joggen morgen früh" << QTime(6, 10);
        // With no time of day in the text, the due takes the end of the day from the options.
        QTest::newRow("a day alone ends at its end") << "Report tomorrow" << QTime(22, 0);
    }

    void timesFromTheOptions()
    {
        QFETCH(QString, text);
        QFETCH(QTime, time);
        // Built anew, with times that differ from those in tableOptions() and from the default end
        // of day, so a fixed time inside the parser could not pass. The German rows run under
        // en_US too: the locale does not limit which language is understood.
        QuickEntryOptions options;
        options.morning = QTime(6, 10);
        options.noon = QTime(12, 45);
        options.evening = QTime(20, 15);
        options.dayEnd = QTime(22, 0);
        const QuickEntryParser parser(berlin(), QLocale(QStringLiteral("en_US")), options);
        const QuickEntryResult result = parser.parse(text, nowCalled(QStringLiteral("monday")));
        QCOMPARE(result.due.toTimeZone(berlin()).time(), time);
    }

    void topLevel()
    {
        QuickEntryOptions options;
        // The highest level allowed, and what "!!!" stands for. A number above it is not lowered
        // to 90: "!95" is no level at all and stays in the name.
        options.topLevel = 90;
        const QuickEntryParser parser(berlin(), QLocale(QStringLiteral("en_US")), options);
        const QDateTime now = nowCalled(QStringLiteral("monday"));
        QCOMPARE(parser.parse(QStringLiteral("Taxes !!!"), now).level, 90);
        QCOMPARE(parser.parse(QStringLiteral("Taxes !90"), now).level, 90);
        const QuickEntryResult over = parser.parse(QStringLiteral("Taxes !95"), now);
        QCOMPARE(over.level, 0);
        QCOMPARE(over.name, QStringLiteral("Taxes !95"));
    }

    void customers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("customer");
        QTest::addColumn<bool>("known");
        QTest::addColumn<QStringList>("completions");
        QTest::addColumn<QString>("name");
        const QString acme = QStringLiteral("Acme");
        const QString acmeCorp = QStringLiteral("Acme Corp");
        // Case does not count, so "ac" begins both Acme names. The customer is still the text as
        // typed, and not a known one.
        QTest::newRow("begun") << "Invoice @ac"
                               << "ac" << false << QStringList{ acme, acmeCorp } << "Invoice";
        // A full match takes the spelling from the options, "Acme" for "acme", while the longer
        // name is still offered.
        QTest::newRow("known, and a longer one")
            << "Invoice @acme" << acme << true << QStringList{ acme, acmeCorp } << "Invoice";
        QTest::newRow("the longest known wins")
            << "@acme corp invoice" << acmeCorp << true << QStringList{ acmeCorp } << "invoice";
        // The comma keeps "Corp" out of the customer, and is itself dropped from the name.
        QTest::newRow("a name of several words stops at a comma")
            << "@Acme, Corp invoice" << acme << true << QStringList{ acme, acmeCorp }
            << "Corp invoice";
        // For a customer not in the options only the first word is taken, since nothing tells
        // where a longer name would end.
        QTest::newRow("new") << "Invoice @Zeta Ltd"
                             << "Zeta" << false << QStringList() << "Invoice Ltd";
        QTest::newRow("a sign alone") << "Invoice @"
                                      << "" << false << QStringList() << "Invoice @";
    }

    void customers()
    {
        QFETCH(QString, text);
        QFETCH(QString, customer);
        QFETCH(bool, known);
        QFETCH(QStringList, completions);
        QFETCH(QString, name);
        const QuickEntryParser parser(berlin(), QLocale(QStringLiteral("en_US")), tableOptions());
        const QuickEntryResult result = parser.parse(text, nowCalled(QStringLiteral("monday")));
        QCOMPARE(result.customer, customer);
        QCOMPARE(result.customerKnown, known);
        QCOMPARE(result.name, name);
        const QList<int> parts = result.partsOf(QuickEntryPart::Customer);
        // A customer and its part come together or not at all. The lone sign gives no part, so its
        // completions column is not compared.
        QCOMPARE(parts.isEmpty(), customer.isEmpty());
        if (!parts.isEmpty())
            QCOMPARE(result.parts.at(parts.constFirst()).completions, completions);
    }

    // The days are those of the user's zone, whatever zone "now" or the process is in.
    void theUsersZone_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("due");
        // 2026-01-12 23:30 UTC: 08:30 on the 13th in Tokyo, 18:30 on the 12th in New York.
        QTest::newRow("Tokyo today") << QByteArray("Asia/Tokyo") << "today"
                                     << "2026-01-13";
        QTest::newRow("Tokyo 9:00") << QByteArray("Asia/Tokyo") << "9:00"
                                    << "2026-01-13 09:00";
        // At 08:30 in Tokyo 8:00 has passed, so it means the next day, while 9:00 above is still
        // ahead.
        QTest::newRow("Tokyo 8:00") << QByteArray("Asia/Tokyo") << "8:00"
                                    << "2026-01-14 08:00";
        QTest::newRow("New York today") << QByteArray("America/New_York") << "today"
                                        << "2026-01-12";
        QTest::newRow("New York 9:00") << QByteArray("America/New_York") << "9:00"
                                       << "2026-01-13 09:00";
        // 19:00 is the evening of tableOptions(), still to come at 18:30.
        QTest::newRow("New York tonight") << QByteArray("America/New_York") << "tonight"
                                          << "2026-01-12 19:00";
        // Kolkata is five and a half hours ahead of UTC, so now is 05:00 on the 13th there.
        QTest::newRow("Kolkata in 1 hour") << QByteArray("Asia/Kolkata") << "in 1 hour"
                                           << "2026-01-13 06:00";
    }

    void theUsersZone()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, text);
        QFETCH(QString, due);
        const QTimeZone userZone(zone);
        const QuickEntryParser parser(userZone, QLocale(QStringLiteral("en_US")), tableOptions());
        const QDateTime now(QDate(2026, 1, 12), QTime(23, 30), QTimeZone::utc());
        const QuickEntryResult result = parser.parse(text, now);
        QCOMPARE(describeDue(result, userZone), due);
        // The due must carry the user's zone and not that of now, which is UTC here.
        QCOMPARE(result.due.timeZone(), userZone);
    }

    // A time the clock skips moves forward by the gap; one it shows twice is the first.
    void clockChanges_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("due");
        // The evenings before the two changes in Berlin. On 29 March the clock goes from 2:00 to
        // 3:00, on 25 October from 3:00 back to 2:00.
        const QDateTime springEve(QDate(2026, 3, 28), QTime(20, 0), berlin());
        const QDateTime autumnEve(QDate(2026, 10, 24), QTime(20, 0), berlin());
        QTest::newRow("in the gap") << springEve << "tomorrow 2:30"
                                    << "2026-03-29T03:30:00+02:00";
        QTest::newRow("at its start") << springEve << "tomorrow 2:00"
                                      << "2026-03-29T03:00:00+02:00";
        QTest::newRow("before it") << springEve << "tomorrow 1:30"
                                   << "2026-03-29T01:30:00+01:00";
        QTest::newRow("a day without a time") << springEve << "tomorrow"
                                              << "2026-03-29T23:59:00+02:00";
        // Hours are counted as time that really passes: 20:00 at +01:00 is 19:00 UTC, seven hours
        // on is 02:00 UTC, which the clock then shows as 04:00.
        QTest::newRow("hours across it") << springEve << "in 7 hours"
                                         << "2026-03-29T04:00:00+02:00";
        // A day is a step in the calendar, not 24 hours, and brings no time of its own: the due is
        // the end of the next day.
        QTest::newRow("days across it") << springEve << "in 1 day"
                                        << "2026-03-29T23:59:00+02:00";
        QTest::newRow("twice, the first") << autumnEve << "morgen 2:30 Uhr"
                                          << "2026-10-25T02:30:00+02:00";
        QTest::newRow("after it") << autumnEve << "tomorrow 3:00"
                                  << "2026-10-25T03:00:00+01:00";
        // 20:00 at +02:00 is 18:00 UTC, and seven hours later it is 01:00 UTC. That is the second
        // 2:00 of the night, so the offset is already +01:00.
        QTest::newRow("hours across it, back") << autumnEve << "in 7 hours"
                                               << "2026-10-25T02:00:00+01:00";
    }

    void clockChanges()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, text);
        QFETCH(QString, due);
        const QuickEntryParser parser(berlin(), QLocale(QStringLiteral("en_US")), tableOptions());
        const QuickEntryResult result = parser.parse(text, now);
        // Equality of two QDateTime values compares the moment only, whatever their offsets. The
        // offset is therefore checked as well; a due given in UTC would pass the first comparison
        // and fail the second.
        QCOMPARE(result.due, QDateTime::fromString(due, Qt::ISODate));
        QCOMPARE(result.due.offsetFromUtc(),
                 QDateTime::fromString(due, Qt::ISODate).offsetFromUtc());
    }
};

// The include below brings in the moc output, needed because the Q_OBJECT class is declared in a
// .cpp file. It has to come after the class.
DAYLEDGER_TEST_MAIN(TestQuickEntryParser)
#include "tst_quickentryparser.moc"
