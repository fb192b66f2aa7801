/*
 * Installs the translators for one locale per table row and looks up sample texts through
 * QCoreApplication::translate(). The samples cover a column title, a message with singular and
 * plural, and a button text from Qt's own catalogue. Translators belong to the application and
 * outlive a row, so init() deletes them before the next one.
 */
#include "TestSupport.h"
#include "Translations.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

using namespace Qt::StringLiterals;

// Which texts a locale gets: German where Dayledger has it (with Qt's own German), English with
// its plural forms everywhere else.
class TestTranslations : public QObject
{
    Q_OBJECT

    static QString text(const char *context, const char *source, int n = -1)
    {
        // Context and source have to match the catalogue entry exactly, otherwise translate()
        // returns the source text. With n at -1 no plural form is chosen.
        return QCoreApplication::translate(context, source, nullptr, n);
    }

private Q_SLOTS:
    // Each row starts from an application without translators.
    void init() { qDeleteAll(QCoreApplication::instance()->findChildren<QTranslator *>()); }

    void textsOfTheLocale_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("one");
        QTest::addColumn<QString>("many");
        QTest::addColumn<QString>("yes");
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << u"de"_s
                                << u"Fällig am"_s << u"1 erledigte Aufgabe gelöscht"_s
                                << u"15 erledigte Aufgaben gelöscht"_s << u"&Ja"_s;
        // Austria gets the same texts as Germany, so the language decides and not the territory.
        QTest::newRow("Austrian German: the language's file")
            << QLocale(QLocale::German, QLocale::Austria) << u"de"_s << u"Fällig am"_s
            << u"1 erledigte Aufgabe gelöscht"_s << u"15 erledigte Aufgaben gelöscht"_s << u"&Ja"_s;
        // An empty language means no Dayledger translation was found, yet the plural forms still
        // need a translator: without one the text would read "Deleted 1 done task(s)".
        QTest::newRow("C") << QLocale::c() << QString() << u"Expire at"_s
                           << u"Deleted 1 done task"_s << u"Deleted 15 done tasks"_s << u"&Yes"_s;
        QTest::newRow("British English")
            << QLocale(QLocale::English, QLocale::UnitedKingdom) << QString() << u"Expire at"_s
            << u"Deleted 1 done task"_s << u"Deleted 15 done tasks"_s << u"&Yes"_s;
        // No Dayledger texts in French: English ones, still with their plural forms.
        QTest::newRow("French") << QLocale(QLocale::French, QLocale::France) << QString()
                                << u"Expire at"_s << u"Deleted 1 done task"_s
                                << u"Deleted 15 done tasks"_s << u"&Oui"_s;
    }

    void textsOfTheLocale()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, language);
        // Has to run before the lookups, which see only translators already installed.
        QCOMPARE(Translations::install(QCoreApplication::instance(), locale), language);
        QFETCH(QString, column);
        QCOMPARE(text("TaskTableModel", "Expire at"), column);
        QFETCH(QString, one);
        // The count selects the form and also replaces %n, so 1 and 15 check singular and plural
        // of the same source text.
        QCOMPARE(text("DeleteUndo", "Deleted %n done task(s)", 1), one);
        QFETCH(QString, many);
        QCOMPARE(text("DeleteUndo", "Deleted %n done task(s)", 15), many);
        QFETCH(QString, yes);
        // Comes from Qt's catalogue, independently of Dayledger's: French gives "&Oui" here while
        // the texts above stay English.
        QCOMPARE(text("QPlatformTheme", "&Yes"), yes);
    }
};

DAYLEDGER_TEST_MAIN(TestTranslations)
#include "tst_translations.moc"
