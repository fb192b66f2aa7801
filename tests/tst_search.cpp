/*
 * Searches tasks and customers through the trigram index and again through the plain scan, and
 * expects the same ids from both. A search test writes its rows, picks the way of searching with
 * withIndex(), builds fresh services on it and sets the filter. The services fill the table
 * models, and taskIds() and customerIds() read the ids back page by page. What counts as a hit
 * comes from fixed tables or from Corpus, which goes through its folded texts without SQL. The
 * full-text switch is shared by the whole process, so cleanup() turns it on again after each test.
 */
#include "CustomerService.h"
#include "CustomerTableModel.h"
#include "SearchKey.h"
#include "SearchSchema.h"
#include "tst_taskservice_fixture.h"

#include <algorithm>

using namespace TaskFixture;

namespace {

// Builds one entry of the contact list that createCustomer() and updateCustomer() take; the label
// stays empty.
QVariantMap contact(const QString &type, const QString &value)
{
    return { { QStringLiteral("type"), type },
             { QStringLiteral("value"), value },
             { QStringLiteral("label"), QString() } };
}

// (stored text, typed text, found?): one table for every place a text is searched.
void addSearchRows()
{
    // The columns come before the first row, and their names and types must match the QFETCH calls
    // of the test. QtTest turns the narrow literals into QString as UTF-8.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("found");
    QTest::newRow("German, lower case") << "Überweisung prüfen"
                                        << "überweisung" << true;
    QTest::newRow("German, capitals") << "Überweisung prüfen"
                                      << "ÜBERWEISUNG" << true;
    QTest::newRow("German, no umlaut") << "Überweisung prüfen"
                                       << "pruf" << true;
    // The fold lengthens this text: ß becomes ss, so "hauptstrasse 5" holds "strasse".
    QTest::newRow("German, ß as ss") << "Hauptstraße 5"
                                     << "STRASSE" << true;
    // Müller folds to "muller". The ü loses its dots and gains no e, so "mueller" is not in it.
    QTest::newRow("German, no transliteration") << "Müller"
                                                << "mueller" << false;
    QTest::newRow("Turkish dotted capital") << "İstanbul Şubesi"
                                            << "istanbul" << true;
    QTest::newRow("Turkish dotless in capitals") << "IŞIK"
                                                 << "ışık" << true;
    QTest::newRow("Turkish dotless, typed in capitals") << "ılık su"
                                                        << "ILIK" << true;
    QTest::newRow("Greek capitals") << "ΑΘΗΝΑ"
                                    << "αθηνα" << true;
    // The query ends in a capital sigma, the stored word in the final form ς. They meet only if
    // both sigmas fold to one letter.
    QTest::newRow("Greek tonos and final sigma") << "Αθήνα σοφός"
                                                 << "ΣΟΦΟΣ" << true;
    QTest::newRow("Greek, other word") << "ΑΘΗΝΑ"
                                       << "σοφ" << false;
    QTest::newRow("Cyrillic") << "Москва"
                              << "МОСКВА" << true;
    // Ё is Е with two dots, and the dots go like those of an umlaut.
    QTest::newRow("Cyrillic yo as ye") << "Ёлка"
                                       << "елк" << true;
    QTest::newRow("Japanese") << "東京タワー見学"
                              << "タワー" << true;
    QTest::newRow("Japanese half-width") << "東京タワー"
                                         << "ﾀﾜｰ" << true;
    // Two characters are less than one trigram, so a trigram match alone cannot find this row.
    QTest::newRow("Japanese, two characters") << "東京タワー"
                                              << "東京" << true;
    QTest::newRow("Japanese, not there") << "東京タワー"
                                         << "大阪" << false;
    QTest::newRow("Arabic with vowel marks") << "مُحَمَّد"
                                             << "محمد" << true;
    // The emoji is one character to SQLite but two UTF-16 units in a QString. A query length taken
    // from QString::size() would count it double.
    QTest::newRow("emoji, one character") << "Party 🎉 time"
                                          << "🎉" << true;
    // Exactly three characters, thus one trigram, though the QString holds four units.
    QTest::newRow("emoji in a trigram") << "Party 🎉 time"
                                        << "🎉 t" << true;
    QTest::newRow("emoji, other") << "Party 🎉 time"
                                  << "🎈" << false;
    // The stored heart is followed by an invisible variation selector. Unless the fold drops it,
    // it stands between the heart and the blank and breaks the match.
    QTest::newRow("emoji with variation selector") << "I ❤️ it"
                                                   << "❤ it" << true;
    QTest::newRow("combining mark, precomposed query") << "Cafe\u0301 noir"
                                                       << "café" << true;
    QTest::newRow("precomposed, combining query") << "Café noir"
                                                  << "CAFE\u0301" << true;
    QTest::newRow("ligature") << "ﬁnal report"
                              << "FINAL" << true;
    QTest::newRow("full-width digits") << "Room １２３"
                                       << "123" << true;
    QTest::newRow("percent is literal") << "100% sure"
                                        << "0%" << true;
    // As a LIKE pattern, %0%s% would match "100 sure". A miss shows that the percent sign was
    // taken as text.
    QTest::newRow("percent is not a wildcard") << "100 sure"
                                               << "0%s" << false;
    QTest::newRow("underscore is literal") << "a_b"
                                           << "_" << true;
    // Here an unescaped underscore would stand for the b and make a false hit.
    QTest::newRow("underscore is not a wildcard") << "ab"
                                                  << "a_" << false;
    QTest::newRow("backslash is literal") << "C:\\path"
                                          << "\\p" << true;
    QTest::newRow("backslash, longer") << "C:\\path"
                                       << ":\\pa" << true;
    // Long enough for the trigram index, where a double quote also ends a string of the FTS5 query
    // language; it has to arrive there as text.
    QTest::newRow("quote in a trigram") << "say \"hi\" now"
                                        << "\"hi\"" << true;
    QTest::newRow("search operators are text") << "x(y)z AND w*"
                                               << "(y)" << true;
    // Parentheses and OR mean something to FTS5. Read as plain text, the query is simply not in
    // "xyz", and the search must neither fail nor match.
    QTest::newRow("search operators, not there") << "xyz"
                                                 << "y) OR x" << false;
    QTest::newRow("whole text") << "Plain"
                                << "plain" << true;
    QTest::newRow("longer than the text") << "Plain"
                                          << "plainer" << false;
}

// One page holding every row, in id order.
template<typename Service>
void showAll(Service &service)
{
    // The size is far above the number of rows in these tests. taskIds() and customerIds() walk
    // all pages anyway, so the result does not hang on it.
    service.setPageSize(100000);
    service.sort(0, 0);
}

// Collects the ids in the order the pages show them, so a row repeated or lost at a page border
// fails the comparison, as does a wrong order. The model must be the one the service was built
// with.
QList<int> taskIds(TaskService &service, const TaskTableModel &model)
{
    QList<int> ids;
    // Loaded before the loop, so that totalPages() is first asked after a load under the current
    // filter.
    service.loadPage(1);
    for (int page = 1; page <= service.totalPages(); ++page) {
        service.loadPage(page);
        for (int row = 0; row < model.rowCountQml(); ++row)
            ids << model.taskIdAt(row);
    }
    return ids;
}

// The same walk as taskIds(), over the customer list.
QList<int> customerIds(CustomerService &service, const CustomerTableModel &model)
{
    QList<int> ids;
    service.loadPage(1);
    for (int page = 1; page <= service.totalPages(); ++page) {
        service.loadPage(page);
        for (int row = 0; row < model.rowCountQml(); ++row)
            ids << model.customerIdAt(row);
    }
    return ids;
}

// The reference for a hit: both sides are folded, then compared as plain substrings. A query that
// folds to nothing is held by any text.
bool holds(const QString &text, const QString &query)
{
    return SearchKey::fold(text).contains(SearchKey::fold(query));
}

} // namespace

// The rows of the check against the folded texts, and the reference it is checked against.
struct Corpus
{
    QStringList texts; // task i + 1 is named texts[i]; every third one is done
    // Runs parallel to texts: entry i is the customer id of task i + 1, or 0 for a task without
    // one.
    QList<int> taskCustomer;
    // Keyed by the id that addCustomer returned. A hash has no order, which is why
    // customersHolding() sorts.
    QHash<int, QString> customerName;
    // Has entries only for customers with a contact; value() gives an empty list for the others.
    QHash<int, QStringList> customerValues;
    // Frequent words, three-letter pieces from inside them, terms too short for a trigram, and
    // digits that can hit a name as well as an id. fill() appends the queries of its own rows.
    QStringList queries{ QStringLiteral("common"),   QStringLiteral("mmo"),
                         QStringLiteral("frequent"), QStringLiteral("equ"),
                         QStringLiteral("o"),        QStringLiteral("1"),
                         QStringLiteral("12"),       QStringLiteral("123"),
                         QStringLiteral("4711") };

    // Rows written as other programs write them, without keys: the lists make them.
    template<typename AddTask, typename AddCustomer, typename Exec>
    void fill(AddTask addTask, AddCustomer addCustomer, Exec exec)
    {
        const struct Row
        {
            const char *stored;
            const char *query;
        } rows[] = {
            { "Überweisung prüfen", "überweisung" },
            { "IŞIK", "ışık" },
            { "ΑΘΗΝΑ", "αθηνα" },
            { "Москва", "МОСКВА" },
            { "東京タワー", "ﾀﾜｰ" },
            { "مُحَمَّد", "محمد" },
            { "Party 🎉 time", "🎉 t" },
            { "Cafe\u0301 noir", "café" },
            { "ﬁnal report", "FINAL" },
            { "100% sure", "0%" },
            { "a_b", "_" },
            { "C:\\path", "\\p" },
            { "say \"hi\" now", "\"hi\"" },
            { "Room 4711", "4711" },
        };
        // The sources are UTF-8 literals, so they are converted explicitly. The text and its query
        // go in together, which gives each of these rows at least one query that hits it.
        for (const Row &row : rows) {
            texts << QString::fromUtf8(row.stored);
            queries << QString::fromUtf8(row.query);
        }
        // Enough rows with a common word that its hits pass what the index reads first.
        // Customers named and reached like the first rows only, so that the common word is
        // common among tasks alone.
        const int named = int(texts.size());
        // With the 14 rows above this makes 314 tasks, with ids 1 to 314; "common word 0" is task
        // 15.
        for (int i = 0; i < 300; ++i)
            texts << QStringLiteral("common word %1").arg(i);
        for (int i = 0; i < texts.size(); ++i) {
            int customer = 0;
            // Tasks 2 and 3 are named "IŞIK" and "ΑΘΗΝΑ", so "common" reaches them only through
            // the customer. Neither index is a multiple of 7, so the branch below takes nothing
            // from them.
            if (i == 1 || i == 2) {
                // Found by their customer's name alone, among the tasks that a common term
                // finds by name.
                const QString name = QStringLiteral("Common Word Client %1").arg(i);
                customer = addCustomer(name);
                customerName.insert(customer, name);
            } else if (i % 7 == 0) {
                customer = addCustomer(texts.at((i * 5) % named));
                const QString value = texts.at((i * 3) % named);
                // The value is filled in last, so a percent sign followed by a digit inside it is
                // not taken for a placeholder. Single quotes are doubled, as an SQL literal needs.
                exec(
                    QStringLiteral(
                        "INSERT INTO customer_contacts (customer_id, type, value) VALUES (%1, 'email', '%2')")
                        .arg(customer)
                        .arg(QString(value).replace(QLatin1Char('\''), QLatin1String("''"))));
                customerName.insert(customer, texts.at((i * 5) % named));
                customerValues[customer] << value;
            }
            // Appended for tasks without a customer too, otherwise the list would no longer line
            // up with texts.
            taskCustomer << customer;
            // The reference takes i + 1 as the task's id. This holds only while the table starts
            // empty and no other task is inserted before or between these.
            addTask(texts.at(i), i % 3 == 0 ? 1 : 0, customer);
        }
        // And customers enough for a common term of their own.
        for (int i = 0; i < 300; ++i) {
            // The word "frequent" is in 300 customer names and in no task name; no task is given
            // one of these customers.
            const QString name = QStringLiteral("Frequent Co %1").arg(i);
            customerName.insert(addCustomer(name), name);
        }
    }

    // Expected task ids, ascending. A task is hit by its name, its customer's name or the digits
    // of its id, but not by a contact value. For "123" that is task 123 by its id and task 138,
    // named "common word 123"; both are pending, as 122 and 137 are not multiples of 3.
    QList<int> tasksHolding(const QString &query, bool pendingOnly) const
    {
        QList<int> ids;
        for (int i = 0; i < texts.size(); ++i) {
            const int customer = taskCustomer.at(i);
            // The query is folded for the id as well, so full-width digits would match. The check
            // for customer > 0 keeps tasks without a customer from being compared with an empty
            // name.
            const bool found = holds(texts.at(i), query)
                || (customer > 0 && holds(customerName.value(customer), query))
                || QString::number(i + 1).contains(SearchKey::fold(query));
            // Repeats the rule of fill(), where every third task, starting with the first, is
            // done. The two must change together.
            if (found && (!pendingOnly || i % 3 != 0))
                ids << i + 1;
        }
        return ids;
    }

    // Expected customer ids. Unlike for tasks, one matching contact value is enough; a customer
    // hit in several ways is still listed once.
    QList<int> customersHolding(const QString &query) const
    {
        QList<int> ids;
        for (auto it = customerName.cbegin(); it != customerName.cend(); ++it) {
            const QStringList values = customerValues.value(it.key());
            if (holds(it.value(), query)
                || QString::number(it.key()).contains(SearchKey::fold(query))
                || std::any_of(values.begin(), values.end(),
                               [&](const QString &v) { return holds(v, query); }))
                ids << it.key();
        }
        // The lists are sorted by id and QCOMPARE heeds the order.
        std::sort(ids.begin(), ids.end());
        return ids;
    }
};

// QtTest calls init() before each test and each data row, so the database is fresh every time and
// the first task or customer gets id 1. Many expected ids here rest on that.
class TestSearch : public Base
{
    Q_OBJECT

    // The trigram index, or the scan that serves where SQLite has no FTS5 (which is said once).
    void withIndex(bool indexed)
    {
        // Comes before the services that are to search this way are built.
        SearchSchema::setFullTextAllowed(indexed);
        if (!indexed) {
            // An announced message that never comes fails the test. So the question to
            // fullTextAvailable() directly below must draw the warning here, each time the switch
            // goes from on to off.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no FTS5")));
            QVERIFY(!SearchSchema::fullTextAvailable(db()));
        }
    }

    // Runs the integrity check built into FTS5, which is written as an insert into a column named
    // like the table. The rank of 1 makes it compare the index with the content table as well, not
    // just with itself. A mismatch shows as a failed statement.
    bool ftsConsistent(const QString &table)
    {
        QSqlQuery q(db());
        const bool ok = q.exec(
            QStringLiteral("INSERT INTO %1(%1, rank) VALUES ('integrity-check', 1)").arg(table));
        if (!ok)
            qWarning() << table << q.lastError().text();
        return ok;
    }

private Q_SLOTS:
    void initTestCase() { prepareTemplate(); }
    void init() { freshDatabase(); }
    // Also runs after a failed comparison, which leaves a test early, so a run that ended in the
    // scan does not take the index from the next test.
    void cleanup() { SearchSchema::setFullTextAllowed(true); }

    // Pins the folded form itself. The other tests use SearchKey::fold() for their reference or
    // compare two folded texts, so they would not notice a change that alters both sides alike.
    void foldedForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::newRow("umlaut") << "Müller"
                                << "muller";
        QTest::newRow("capitals") << "MÜLLER"
                                  << "muller";
        QTest::newRow("plain") << "Muller"
                               << "muller";
        QTest::newRow("Greek") << "ΑΘΗΝΑ"
                               << "αθηνα";
        QTest::newRow("accent and ligature") << "Café ﬁnal"
                                             << "cafe final";
        QTest::newRow("sharp s") << "Straße"
                                 << "strasse";
        // The capital with a dot and the small letter without one both become a plain i.
        QTest::newRow("dotted and dotless i") << "İı"
                                              << "ii";
        QTest::newRow("control characters") << "a\tb\nc\u001fd"
                                            << "a b c d";
        // Nothing but combining marks leaves an empty key.
        QTest::newRow("marks only") << "\u0301\u0308"
                                    << "";
    }

    void foldedForms()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QCOMPARE(SearchKey::fold(text), key);
    }

    void tableAgainstEveryList_data() { addSearchRows(); }

    // Each row of the table in the four places a text is searched, through the index and
    // through the scan: a task's name, its customer's name, a customer's name, a contact value.
    void tableAgainstEveryList()
    {
        QFETCH(QString, stored);
        QFETCH(QString, query);
        QFETCH(bool, found);
        TaskTableModel taskModel;
        CustomerTableModel customerModel;
        // Declared after the models, so the services are destroyed before the models they point
        // to.
        TaskService tasks(m_db.get(), m_ann.get(), &taskModel);
        CustomerService customers(m_db.get(), m_ann.get(), &customerModel);
        QVERIFY(tasks.createTask(stored, QDateTime()));
        // The decoy: "zzz" holds none of the queries, and no query is a number that occurs in ids
        // 1 to 3.
        QVERIFY(tasks.createTask(QStringLiteral("zzz"), QDateTime()));
        QVERIFY(customers.createCustomer(stored, QString(), {}));
        // Customer 2 can be found only by its contact value.
        QVERIFY(customers.createCustomer(QStringLiteral("zzz"), QString(),
                                         { contact(QStringLiteral("email"), stored) }));
        // Belongs to customer 1, whose name is the stored text, so a hit can come only from there.
        const int ofCustomer = addTask(kAnn, QStringLiteral("zzz"), 1, 0, QDateTime(), 1);
        // Either all places find the text or none does. Customer 2 brings no task into the result,
        // as contact values do not count for tasks.
        const QList<int> taskHits = found ? QList<int>{ 1, ofCustomer } : QList<int>{};
        const QList<int> customerHits = found ? QList<int>{ 1, 2 } : QList<int>{};

        // The rows were written while the index was allowed; the second round scans those same
        // rows.
        for (const bool indexed : { true, false }) {
            withIndex(indexed);
            TaskService t(m_db.get(), m_ann.get(), &taskModel);
            CustomerService c(m_db.get(), m_ann.get(), &customerModel);
            showAll(t);
            showAll(c);
            t.setFilterName(query);
            c.setFilterName(query);
            QCOMPARE(taskIds(t, taskModel), taskHits);
            QCOMPARE(customerIds(c, customerModel), customerHits);
            QCOMPARE(t.filterName(), query.trimmed());
        }
    }

    // Every query of the table, and terms common enough to be scanned, against every row of
    // the table at once, checked against the folded texts; with a filter, across small pages;
    // while Ann shares the file with Ben and once she has it to herself (where the index
    // alone counts a common term).
    void resultsMatchTheFoldedTexts()
    {
        Corpus corpus;
        // Over a thousand statements would otherwise be committed one by one.
        QVERIFY(db().transaction());
        corpus.fill([this](const QString &name, int done,
                           int customer) { addTask(kAnn, name, 1, done, QDateTime(), customer); },
                    [this](const QString &name) { return addCustomer(kAnn, name); },
                    [this](const QString &sql) { exec(sql); });
        // Holds the commonest words but must never show up for Ann. Being added last, it does not
        // shift the ids of her tasks.
        addTask(kBen, QStringLiteral("common word of ben"));
        QVERIFY(db().commit());
        // The shared round has to come first, since the delete below cannot be taken back.
        for (const bool shared : { true, false }) {
            if (!shared)
                exec(QStringLiteral("DELETE FROM tasks WHERE user_id = %1").arg(kBen));
            for (const bool indexed : { true, false }) {
                withIndex(indexed);
                TaskTableModel taskModel;
                CustomerTableModel customerModel;
                TaskService tasks(m_db.get(), m_ann.get(), &taskModel);
                CustomerService customers(m_db.get(), m_ann.get(), &customerModel);
                // Small pages put many borders into a result. "common" hits 300 tasks by name and
                // 2 by customer, so 302 rows fill 43 pages of 7 and leave one row for page 44.
                tasks.setPageSize(7);
                tasks.sort(0, 0);
                customers.setPageSize(7);
                customers.sort(0, 0);
                // The services live through all queries, so each search starts from the page and
                // filter that the one before left.
                for (const QString &query : qAsConst(corpus.queries)) {
                    // -1 takes done and pending tasks, 0 the pending ones. For "common" that is
                    // 302 and then 202 hits.
                    for (const int active : { -1, 0 }) {
                        tasks.setFilterActive(active);
                        tasks.setFilterName(query);
                        QCOMPARE(taskIds(tasks, taskModel),
                                 corpus.tasksHolding(query, active == 0));
                    }
                    customers.setFilterName(query);
                    const QList<int> expected = corpus.customersHolding(query);
                    QCOMPARE(customerIds(customers, customerModel), expected);
                    // The total is compared apart from the rows, because it can be wrong while the
                    // pages are right.
                    QCOMPARE(customers.totalCount(), int(expected.size()));
                }
            }
        }
    }

    void idsAreSearchedAsDigits_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<int>>("expected");
        // All tasks are named "task", so a hit can come only from the id. A 5 may stand at any
        // place: 5, 15, 50 and 105 all count.
        QTest::newRow("one digit") << "5" << QList<int>{ 5,  15, 25, 35, 45, 50, 51, 52, 53, 54,
                                                         55, 56, 57, 58, 59, 65, 75, 85, 95, 105 };
        QTest::newRow("two digits") << "10" << QList<int>{ 10, 100, 101, 102, 103, 104, 105 };
        QTest::newRow("three digits") << "105" << QList<int>{ 105 };
        QTest::newRow("full-width") << "１０５" << QList<int>{ 105 };
        QTest::newRow("no such id") << "999" << QList<int>{};
        // Ids are matched as text, not as numbers: "05" is inside 105 but not in 5.
        QTest::newRow("leading zero") << "05" << QList<int>{ 105 };
    }

    void idsAreSearchedAsDigits()
    {
        QFETCH(QString, query);
        QFETCH(QList<int>, expected);
        QVERIFY(db().transaction());
        // Gives ids 1 to 105 in the fresh database, the range that the expected lists assume.
        for (int i = 1; i <= 105; ++i)
            addTask(kAnn, QStringLiteral("task"));
        QVERIFY(db().commit());
        for (const bool indexed : { true, false }) {
            withIndex(indexed);
            TaskTableModel model;
            TaskService service(m_db.get(), m_ann.get(), &model);
            showAll(service);
            service.setFilterName(query);
            QCOMPARE(taskIds(service, model), expected);
        }
    }

    // Every write path of the lists leaves the trigram indexes as their tables say, and the
    // keys current: a write from outside that changes a text without its key is searched by
    // its new text.
    void writesKeepTheIndexConsistent()
    {
        TaskTableModel taskModel;
        CustomerTableModel customerModel;
        TaskService tasks(m_db.get(), m_ann.get(), &taskModel);
        CustomerService customers(m_db.get(), m_ann.get(), &customerModel);
        // Stops at the first index that is wrong; ftsConsistent() logs which one it was.
        const auto consistent = [this] {
            return ftsConsistent(QStringLiteral("tasks_fts"))
                && ftsConsistent(QStringLiteral("customers_fts"));
        };

        QVERIFY(customers.createCustomer(
            QStringLiteral("Bäckerei Huber"), QString(),
            { contact(QStringLiteral("phone"), QStringLiteral("+49 89 1")),
              contact(QStringLiteral("email"), QStringLiteral("Info@Huber.de")) }));
        QVERIFY(tasks.createTask(QStringLiteral("Überweisung prüfen"), QDateTime(), false, 1, 1));
        QVERIFY(tasks.createTask(QStringLiteral("Done one"), QDateTime(), true));
        QVERIFY(consistent());
        // A renamed task must lose its old trigrams as well as gain new ones.
        QVERIFY(
            tasks.updateTask(1, QStringLiteral("Rechnung schreiben"), false, QDateTime(), 1, 1));
        // The new list replaces the contacts, so the phone number and the old address have to go.
        // The search for "info@" below relies on it.
        QVERIFY(customers.updateCustomer(
            1, QStringLiteral("Konditorei Huber"), QString(),
            { contact(QStringLiteral("email"), QStringLiteral("neu@huber.de")) }));
        QVERIFY(tasks.toggleDone(1));
        QVERIFY(consistent());
        QVERIFY(tasks.deleteAllInactive());
        QVERIFY(consistent());

        customers.setFilterName(QStringLiteral("neu@hub"));
        QCOMPARE(customers.totalCount(), 1);
        customers.setFilterName(QStringLiteral("info@"));
        QCOMPARE(customers.totalCount(), 0);

        // From outside: a new name without its key, a contact without its key.
        exec(QStringLiteral("INSERT INTO tasks (user_id, name) VALUES (1, 'Zählerstand')"));
        // Until its key is renewed, the customer would still be searched as "Konditorei Huber".
        exec(QStringLiteral("UPDATE customers SET name = 'Metzgerei Öztürk' WHERE id = 1"));
        exec(QStringLiteral(
            "INSERT INTO customer_contacts (customer_id, type, value) VALUES (1, 'phone', 'Fax 089 ÄÖ')"));
        // The typed text has no umlaut, so it matches only once the new row has a folded key.
        tasks.setFilterName(QStringLiteral("zahler"));
        QCOMPARE(taskModel.rowCountQml(), 1);
        QCOMPARE(taskModel.nameAt(0), QStringLiteral("Zählerstand"));
        customers.setFilterName(QStringLiteral("ozturk"));
        QCOMPARE(customers.totalCount(), 1);
        customers.setFilterName(QStringLiteral("fax 089 ao"));
        QCOMPARE(customers.totalCount(), 1);
        // Bringing the keys up to date writes to the indexed tables too, so the indexes are
        // checked once more.
        QVERIFY(consistent());

        QVERIFY(tasks.createTask(QStringLiteral("another"), QDateTime(), false, 1, 1));
        QVERIFY(customers.deleteCustomer(1));
        QVERIFY(tasks.deleteTask(3));
        // The contacts must go with their customer.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM customer_contacts")).toInt(), 0);
        QVERIFY(consistent());
        // The task created for this customer just before must no longer be found by the deleted
        // customer's name.
        tasks.setFilterName(QStringLiteral("metzgerei"));
        QCOMPARE(taskModel.rowCountQml(), 0);
    }

    // Without FTS5 the file gets no trigram index, and the lack is said once, not at every
    // file or search.
    void missingFullTextWarnsOnce()
    {
        // A message handler is a plain function pointer, so the lambda cannot capture a local
        // counter. A static one is reachable without capture.
        static int warnings = 0;
        // Draws the single warning, so the count expected afterwards is 0 and not 1.
        withIndex(false);
        warnings = 0;
        const auto previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext &, const QString &message) {
                if (type == QtWarningMsg && message.contains(QStringLiteral("FTS5")))
                    ++warnings;
            });
        for (int i = 0; i < 2; ++i) {
            DbManager other(QStringLiteral("other%1").arg(i));
            QVERIFY(other.open(TestSupport::freshDbPath()));
            other.createSchema();
            QVERIFY(!SchemaUpgrade::hasObject(other.database(), QStringLiteral("table"),
                                              QStringLiteral("tasks_fts")));
        }
        // Restored before the comparison, so that QtTest has its own handler back when it reports.
        qInstallMessageHandler(previous);
        QCOMPARE(warnings, 0);
    }
};

DAYLEDGER_TEST_MAIN(TestSearch)
#include "tst_search.moc"
