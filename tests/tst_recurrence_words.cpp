/*
 * Checks the sentences that RepeatWords::describe() makes from repeat rules. words_data() holds a
 * table of rule texts with their expected English and German sentences and turns each entry into
 * two test rows; words() runs once per row, installs the translators for the row's locale, parses
 * the rule text and compares the result. init() runs before each row and deletes the application's
 * translators, so no language carries over from the row before. The series start is the same for
 * all rows, and rules that name no day of their own take their words from it.
 */
#include "RepeatWords.h"
#include "TestSupport.h"

#include <QTranslator>

using namespace Qt::StringLiterals;

// Repeat rules in words, in English and German, with their plural forms.
class TestRecurrenceWords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row installs the translators of its own language.
    void init() { qDeleteAll(QCoreApplication::instance()->findChildren<QTranslator *>()); }

    // The column names and types are a contract with words(): QFETCH and QTEST look each value up
    // by name, so a renamed or retyped column has to change in both places.
    void words_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("rule");
        QTest::addColumn<bool>("fromCompletion");
        QTest::addColumn<bool>("extraDates");
        QTest::addColumn<QString>("words");

        const QLocale en(QLocale::English, QLocale::UnitedStates);
        const QLocale de(QLocale::German, QLocale::Germany);
        const struct
        {
            // A plain C string, because addRow() below formats it with "%s".
            const char *name;
            QString rule;
            // Chooses the basis in words(), which changes the sentence: FREQ=DAILY;INTERVAL=3
            // gives "Every 3 days" with false and "3 days after completion" with true.
            bool fromCompletion;
            QString english;
            QString german;
        } rows[] = {
            { "does not repeat", QString(), false, u"Does not repeat"_s,
              u"Wiederholt sich nicht"_s },
            { "daily", u"FREQ=DAILY"_s, false, u"Daily"_s, u"Täglich"_s },
            { "every 3 days", u"FREQ=DAILY;INTERVAL=3"_s, false, u"Every 3 days"_s,
              u"Alle 3 Tage"_s },
            { "every weekday", u"FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR"_s, false, u"Every weekday"_s,
              u"Jeden Wochentag (Montag bis Freitag)"_s },
            { "weekly on three days", u"FREQ=WEEKLY;BYDAY=MO,WE,FR"_s, false,
              u"Weekly on Monday, Wednesday, and Friday"_s,
              u"Wöchentlich am Montag, Mittwoch und Freitag"_s },
            { "every 2 weeks, 12 times", u"FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,TH;COUNT=12"_s, false,
              u"Every 2 weeks on Monday and Thursday, 12 times"_s,
              u"Alle 2 Wochen am Montag und Donnerstag, 12-mal"_s },
            { "once", u"FREQ=WEEKLY;COUNT=1"_s, false, u"Weekly on Monday, 1 time"_s,
              u"Wöchentlich am Montag, 1-mal"_s },
            { "monthly on a day", u"FREQ=MONTHLY;BYMONTHDAY=31"_s, false, u"Monthly on day 31"_s,
              u"Monatlich am 31."_s },
            { "every 3 months on the last day", u"FREQ=MONTHLY;INTERVAL=3;BYMONTHDAY=-1"_s, false,
              u"Every 3 months on the last day"_s, u"Alle 3 Monate am letzten Tag"_s },
            { "monthly on the last Friday", u"FREQ=MONTHLY;BYDAY=-1FR"_s, false,
              u"Monthly on the last Friday"_s, u"Monatlich am letzten Freitag"_s },
            { "every 2 months on the second Tuesday", u"FREQ=MONTHLY;INTERVAL=2;BYDAY=2TU"_s, false,
              u"Every 2 months on the second Tuesday"_s, u"Alle 2 Monate am zweiten Dienstag"_s },
            { "yearly", u"FREQ=YEARLY"_s, false, u"Yearly on March 3"_s, u"Jährlich am 3. März"_s },
            { "every 4 years, until", u"FREQ=YEARLY;INTERVAL=4;UNTIL=20401231T225959Z"_s, false,
              u"Every 4 years on March 3, until 2040-12-31"_s,
              u"Alle 4 Jahre am 3. März, bis 2040-12-31"_s },
            { "1 day after completion", u"FREQ=DAILY"_s, true, u"1 day after completion"_s,
              u"1 Tag nach Erledigung"_s },
            { "3 days after completion", u"FREQ=DAILY;INTERVAL=3"_s, true,
              u"3 days after completion"_s, u"3 Tage nach Erledigung"_s },
            { "2 weeks after completion", u"FREQ=WEEKLY;INTERVAL=2"_s, true,
              u"2 weeks after completion"_s, u"2 Wochen nach Erledigung"_s },
            { "a month after completion, 5 times", u"FREQ=MONTHLY;COUNT=5"_s, true,
              u"1 month after completion, 5 times"_s, u"1 Monat nach Erledigung, 5-mal"_s },
            { "2 years after completion", u"FREQ=YEARLY;INTERVAL=2"_s, true,
              u"2 years after completion"_s, u"2 Jahre nach Erledigung"_s },
            { "a rule the form cannot show", u"FREQ=MONTHLY;BYDAY=MO,TU;BYSETPOS=-1"_s, false,
              u"Custom: FREQ=MONTHLY;BYDAY=MO,TU;BYSETPOS=-1"_s,
              u"Benutzerdefiniert: FREQ=MONTHLY;BYDAY=MO,TU;BYSETPOS=-1"_s },
        };
        // One table entry becomes two rows, so "daily" is run as "daily, English" and "daily,
        // German". Extra dates are off in all of them; the two rows after the loop cover that
        // flag.
        for (const auto &row : rows) {
            QTest::addRow("%s, English", row.name)
                << en << row.rule << row.fromCompletion << false << row.english;
            QTest::addRow("%s, German", row.name)
                << de << row.rule << row.fromCompletion << false << row.german;
        }
        // More than the form can show, with a rule it could.
        QTest::newRow("with extra dates")
            << en << u"FREQ=DAILY"_s << false << true << u"Custom: FREQ=DAILY"_s;
        // An empty rule would otherwise read "Does not repeat"; with extra dates it has to be
        // shown as custom, and RDATE takes the place of the missing rule text.
        QTest::newRow("extra dates alone")
            << de << QString() << false << true << u"Benutzerdefiniert: RDATE"_s;
    }

    void words()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, rule);
        QFETCH(bool, fromCompletion);
        QFETCH(bool, extraDates);
        // Has to come before describe(), as the German rows depend on the translators being in
        // place when the sentence is built.
        Translations::install(QCoreApplication::instance(), locale);
        SeriesStart start;
        // In Berlin's winter time the UNTIL=20401231T225959Z of one row is 23:59:59 on 31 December
        // 2040, hence "until 2040-12-31".
        start.zoneId = u"Europe/Berlin"_s;
        // This is a Monday, and expected words rest on it: FREQ=WEEKLY;COUNT=1 names no day and
        // becomes "Weekly on Monday, 1 time", and FREQ=YEARLY becomes "Yearly on March 3". Another
        // date here means other sentences in the table.
        start.date = QDate(2025, 3, 3);
        start.time = QTime(9, 0);
        const auto basis = fromCompletion ? RepeatRule::Basis::Completion
                                          : RepeatRule::Basis::DueDate;
        // QTEST compares with the "words" column of the current row, which is why that column is
        // not fetched above.
        QTEST(RepeatWords::describe(RepeatRule::fromText(rule, basis), start, locale, extraDates),
              "words");
    }
};

DAYLEDGER_TEST_MAIN(TestRecurrenceWords)
#include "tst_recurrence_words.moc"
