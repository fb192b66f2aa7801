/*
 * Checks that task and customer names sort by keys stored in the database, in the order of the
 * locale the database was opened under. The tests share one file per test: startIn() opens it
 * under a locale, addNames() fills it, and checkOrder() reads it back through new services and
 * models. Reopening the same file under another locale, or after the sqlite3 shell has written to
 * it, shows when the keys are made again.
 */
#include "CustomerService.h"
#include "CustomerTableModel.h"
#include "SearchKeyFill.h"
#include "SortKey.h"
#include "tst_taskservice_fixture.h"

#include <QProcess>

using namespace TaskFixture;

namespace {

QStringList words(const char *text)
{
    return QString::fromUtf8(text).split(QLatin1Char(' '));
}

// The names differ only in case or umlaut in places, and no two are equal, so each locale gives
// exactly one order and descending is its exact reverse.
const QStringList kNames = words("Brookfield ACME Bäckerei acme Zebra Äpfel Acme apfel Öl Ober");
const QStringList kGermanOrder =
    words("acme Acme ACME apfel Äpfel Bäckerei Brookfield Ober Öl Zebra");
const QStringList kSwedishOrder =
    words("acme Acme ACME apfel Brookfield Bäckerei Ober Zebra Äpfel Öl");
// Capitals come before small letters and umlauts after all of ASCII: "Brookfield" precedes
// "Bäckerei" because r is U+0072 and ä is U+00E4.
const QStringList kCodeUnitOrder =
    words("ACME Acme Brookfield Bäckerei Ober Zebra acme apfel Äpfel Öl");

QStringList customerNames(const CustomerTableModel &model)
{
    QStringList names;
    for (int row = 0; row < model.rowCountQml(); ++row)
        names << model.nameAt(row);
    return names;
}

QStringList reversed(QStringList list)
{
    std::reverse(list.begin(), list.end());
    return list;
}

// The sqlite3 shell on the file: a connection that knows nothing of the application.
QString shell(const QString &file, const QString &sql)
{
    // A shell that cannot start, runs over 30 seconds or exits with an error yields a text
    // beginning with "failed: ", which no caller expects, so the comparison prints the reason.
    // Trimming makes statements without output return an empty string.
    QProcess process;
    process.start(QStringLiteral("sqlite3"), { file, sql });
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QStringLiteral("failed: ") + QString::fromUtf8(process.readAllStandardError());
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace

// Names sort in the user's locale order through stored keys.
class TestNameSort : public Base
{
    Q_OBJECT

    QString m_path;

    // The file reopened as at a start, in `locale`.
    void startIn(const QLocale &locale)
    {
        // The locale must be set before the file is opened, because the start decides which keys
        // are stored. The old manager is released first, so its connection is gone before the new
        // one opens the file.
        QLocale::setDefault(locale);
        m_db.reset();
        m_db = std::make_unique<DbManager>();
        QVERIFY(m_db->open(m_path));
        m_db->createSchema();
    }

    void addNames()
    {
        // Services are built here for the current m_db, since startIn() replaces the manager and a
        // service made earlier would keep a pointer to the old one.
        TaskTableModel taskModel;
        CustomerTableModel customerModel;
        TaskService tasks(m_db.get(), m_ann.get(), &taskModel);
        CustomerService customers(m_db.get(), m_ann.get(), &customerModel);
        for (const QString &name : kNames) {
            QVERIFY(tasks.createTask(name, QDateTime()));
            QVERIFY(customers.createCustomer(name, QString(), {}));
        }
    }

    void checkOrder(const QStringList &expected)
    {
        TaskTableModel taskModel;
        CustomerTableModel customerModel;
        TaskService tasks(m_db.get(), m_ann.get(), &taskModel);
        CustomerService customers(m_db.get(), m_ann.get(), &customerModel);
        // A page of 100 holds all ten names, so the models show the complete order and not just
        // its beginning.
        tasks.setPageSize(100);
        customers.setPageSize(100);
        // The second argument is the direction: 0 ascending, 1 descending.
        tasks.sort(1, 0);
        customers.sort(1, 0);
        QCOMPARE(names(taskModel), expected);
        QCOMPARE(customerNames(customerModel), expected);
        tasks.sort(1, 1);
        customers.sort(1, 1);
        QCOMPARE(names(taskModel), reversed(expected));
        QCOMPARE(customerNames(customerModel), reversed(expected));
    }

private Q_SLOTS:
    void initTestCase() { prepareTemplate(); }
    void init()
    {
        freshDatabase();
        // Kept so that startIn() and the shell can reach the same file after the manager is gone.
        m_path = db().databaseName();
    }
    // The default locale belongs to the whole process, so it is put back after each test.
    void cleanup() { QLocale::setDefault(QLocale::system()); }

    void localeOrder_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("German: cases together, umlauts among their letters")
            << QLocale(QLocale::German, QLocale::Germany) << kGermanOrder;
        QTest::newRow("Swedish: å, ä and ö after z")
            << QLocale(QLocale::Swedish, QLocale::Sweden) << kSwedishOrder;
        QTest::newRow("C: code units") << QLocale::c() << kCodeUnitOrder;
    }

    void localeOrder()
    {
        QFETCH(QLocale, locale);
        QFETCH(QStringList, expected);
        startIn(locale);
        addNames();
        checkOrder(expected);
    }

    // A start in another locale makes the keys again, so the order follows the user.
    void keysFollowTheLocaleOfTheStart()
    {
        startIn(QLocale(QLocale::German, QLocale::Germany));
        addNames();
        const QString german = SearchKeyFill::storedCollation(db());
        QVERIFY(german.startsWith(QStringLiteral("de_DE/")));
        // No names are added after this start, so the order below can only come from keys remade
        // for the rows already there.
        startIn(QLocale::c());
        QCOMPARE(SearchKeyFill::storedCollation(db()), QStringLiteral("C"));
        checkOrder(kCodeUnitOrder);
        startIn(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(SearchKeyFill::storedCollation(db()), german);
        checkOrder(kGermanOrder);
    }

    // The keys are plain columns and the triggers plain SQL: the sqlite3 shell orders by them,
    // checks the file and writes to it; what it writes without keys gets them at the next load.
    void keysWorkWithoutTheApplication()
    {
        startIn(QLocale(QLocale::German, QLocale::Germany));
        addNames();
        // Closes the application's connection before the shell opens the file.
        m_db.reset();
        QCOMPARE(
            shell(m_path, QStringLiteral("SELECT name FROM customers ORDER BY name_sort LIMIT 3")),
            QStringLiteral("acme\nAcme\nACME"));
        QCOMPARE(shell(m_path, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
        // Neither write supplies a name_sort. The two integrity checks compare the full-text
        // indexes with their tables and report an error on a mismatch, so empty output means the
        // triggers kept up.
        QCOMPARE(
            shell(
                m_path,
                QStringLiteral(
                    "INSERT INTO tasks (user_id, name) VALUES (1, 'Brötchen');"
                    "UPDATE customers SET name = 'Adler' WHERE name = 'Zebra';"
                    "INSERT INTO tasks_fts(tasks_fts, rank) VALUES ('integrity-check', 1);"
                    "INSERT INTO customers_fts(customers_fts, rank) VALUES ('integrity-check', 1);")),
            QString());
        startIn(QLocale(QLocale::German, QLocale::Germany));
        TaskTableModel taskModel;
        CustomerTableModel customerModel;
        TaskService tasks(m_db.get(), m_ann.get(), &taskModel);
        CustomerService customers(m_db.get(), m_ann.get(), &customerModel);
        tasks.setPageSize(100);
        tasks.sort(1, 0);
        // Five names precede "Bäckerei" in German order, and "Brötchen" follows "Brookfield"
        // because ö sorts as o and t comes after o.
        QCOMPARE(names(taskModel).mid(5, 3), words("Bäckerei Brookfield Brötchen"));
        customers.sort(1, 0);
        QCOMPARE(customerNames(customerModel).at(0), QStringLiteral("acme"));
        // The renamed row moves from last place to just behind the three spellings of "acme".
        QCOMPARE(customerNames(customerModel).at(3), QStringLiteral("Adler"));
        // The search must find the shell's new name whatever its case.
        customers.setFilterName(QStringLiteral("ADLER"));
        QCOMPARE(customers.totalCount(), 1);
    }
};

DAYLEDGER_TEST_MAIN(TestNameSort)
#include "tst_namesort.moc"
