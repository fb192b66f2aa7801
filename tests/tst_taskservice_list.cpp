/*
 * Checks how TaskService filters, sorts, counts and pages one user's tasks into a TaskTableModel,
 * working on a real database file. A test starts from a fresh copy of the template, usually adds
 * rows through the fixture's direct inserts, then builds a service from the database, an account
 * and a model, and looks at the model's rows, the service's properties, its signals and the saved
 * settings. For sorting and filtering, the wanted result is worked out a second time in plain C++
 * from the same seed list that is inserted, so the service's queries are held against a separate
 * calculation. Saved settings live outside the database file, so tests clear them again wherever a
 * leftover value could pass for a result.
 */
#include "tst_taskservice_fixture.h"

#include "InputText.h"
#include "UserSettings.h"

#include <QCollator>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace TaskFixture;

namespace {

// One of ann's tasks as the sorting and filtering checks see it.
struct Seed
{
    // Doubles as the expected row id: the list has to stay in insertion order, numbered from 1
    // without gaps, because seed() compares it with the id the database hands out.
    int id;
    QString name;
    // The values sit on the edges of the three level ranges: 20 and 21, 50 and 51, so a filter
    // that is off by one picks a wrong row.
    int level;
    // 0 is pending, 1 is done.
    int active;
    QDateTime due; // local; invalid: none
    bool acme;     // linked to ann's customer
    bool bolt;     // linked to ben's customer: reads as no customer
    QString createAt;
};

// Built once, on the first call, and shared by reference. The sort and filter tests insert this
// list and also compute their expectations from it, so a changed row changes the hand-counted
// numbers in filters_data() and counters() too.
const QList<Seed> &seeds()
{
    // Several rows share a key on purpose: ids 1, 2, 8 and 13 have the same due time, and 1, 2 and
    // 8 the same creation time, which brings the tie rule into play. Ids 3, 6 and 14 have no due
    // time. The names are all different, though "alpha" and "Alpha" differ only in case, so a list
    // of names is enough to tell which rows came back.
    static const QList<Seed> list{
        { 1, u"alpha"_s, 20, 0, localTime(2026, 3, 10, 9, 0), true, false,
          u"2026-01-01 10:00:00"_s },
        { 2, u"Alpha"_s, 20, 1, localTime(2026, 3, 10, 9, 0), false, false,
          u"2026-01-01 10:00:00"_s },
        { 3, u"beta"_s, 21, 0, QDateTime(), false, false, u"2026-01-02 10:00:00"_s },
        { 4, u"Gamma"_s, 50, 0, localTime(2026, 3, 11, 18, 50), true, false,
          u"2026-01-03 10:00:00"_s },
        { 5, u"delta"_s, 51, 1, localTime(2026, 3, 12, 0, 10), false, false,
          u"2026-01-03 10:00:00"_s },
        { 6, u"epsilon"_s, 15, 0, QDateTime(), false, false, u"2026-01-04 10:00:00"_s },
        { 7, u"zeta"_s, 1, 0, localTime(2026, 3, 9, 23, 50), false, true,
          u"2026-01-05 10:00:00"_s },
        { 8, u"eta"_s, 50, 1, localTime(2026, 3, 10, 9, 0), false, false,
          u"2026-01-01 10:00:00"_s },
        { 9, u"theta"_s, 51, 0, localTime(2026, 3, 15, 12, 0), false, false,
          u"2026-01-06 10:00:00"_s },
        { 10, u"iota"_s, 20, 0, localTime(2026, 3, 1, 8, 0), true, false,
          u"2026-01-07 10:00:00"_s },
        { 11, u"kappa"_s, 45, 1, localTime(2026, 2, 28, 23, 59), false, false,
          u"2026-01-02 10:00:00"_s },
        { 12, u"lambda"_s, 21, 0, localTime(2026, 3, 20, 7, 30), false, false,
          u"2026-01-08 10:00:00"_s },
        { 13, u"mu"_s, 99, 0, localTime(2026, 3, 10, 9, 0), false, false,
          u"2026-01-09 10:00:00"_s },
        { 14, u"nu"_s, 2, 1, QDateTime(), false, false, u"2026-01-09 10:00:00"_s },
        { 15, u"xi"_s, 30, 0, localTime(2026, 4, 1, 10, 0), false, false,
          u"2026-01-10 10:00:00"_s },
        { 16, u"omicron"_s, 20, 0, localTime(2026, 3, 12, 0, 0), false, false,
          u"2026-01-11 10:00:00"_s },
    };
    return list;
}

// The order the list promises: the column's key, then ids ascending in both directions;
// names in the locale's order, a missing due time sorts lowest.
QStringList expectedOrder(QList<Seed> rows, int column, int order)
{
    // Names need the collator's comparison rather than plain QString order, so this column is
    // handled apart from the keys below.
    if (column == 1) {
        const QCollator collator;
        std::sort(rows.begin(), rows.end(), [&](const Seed &a, const Seed &b) {
            // Descending swaps the operands instead of reversing the finished list; reversing
            // would also turn the ids of equal names around, and those must stay ascending.
            const int c = order == 1 ? collator.compare(b.name, a.name)
                                     : collator.compare(a.name, b.name);
            return c != 0 ? c < 0 : a.id < b.id;
        });
        QStringList names;
        for (const Seed &s : rows)
            names << s.name;
        return names;
    }
    // Gives each column one comparable value. A task without a due time yields a null variant,
    // which the comparison below treats as lower than any real time.
    const auto key = [column](const Seed &s) -> QVariant {
        switch (column) {
        case 0: return s.id;
        case 2: return s.level;
        case 3: return s.active;
        case 4: return s.due.isValid() ? QVariant(s.due.toSecsSinceEpoch()) : QVariant();
        default: return s.createAt;
        }
    };
    // Two nulls are not less than each other in either direction, so they count as equal and fall
    // through to the id. Creation times compare as text, which matches time order because the
    // seeds write them all in one fixed-width form.
    const auto less = [](const QVariant &a, const QVariant &b) {
        if (a.isNull() || b.isNull())
            return a.isNull() && !b.isNull();
        if (a.typeId() == QMetaType::QString)
            return a.toString() < b.toString();
        return a.toLongLong() < b.toLongLong();
    };
    std::sort(rows.begin(), rows.end(), [&](const Seed &a, const Seed &b) {
        const QVariant ka = key(a);
        const QVariant kb = key(b);
        // Only differing keys look at the direction. Due time descending therefore ends with beta,
        // epsilon, nu (ids 3, 6, 14), and ascending starts with the same three in the same order.
        if (less(ka, kb) || less(kb, ka))
            return order == 1 ? less(kb, ka) : less(ka, kb);
        return a.id < b.id;
    });
    QStringList names;
    for (const Seed &s : rows)
        names << s.name;
    return names;
}

// A bound written as a local minute compares as that instant; other texts compare as text.
QString boundText(const QString &bound)
{
    // The pattern must match the whole text. "2026-03-11 18:50" parses and becomes the stored form
    // of that instant, while "2026-03-12" has no time part, fails to parse and is returned
    // unchanged for a plain text comparison.
    const QDateTime local = QDateTime::fromString(bound, QStringLiteral("yyyy-MM-dd HH:mm"));
    return local.isValid() ? storedText(local) : bound;
}

// Restates the filter rules for one seed row; the conditions are joined with "and". -1 for the
// done flag and an empty text switch that condition off. Only ann's seeds are passed in, so
// ownership of the task itself is not tested here.
bool matches(const Seed &s, int level, int active, const QString &name, const QString &from,
             const QString &to)
{
    // 20, 50 and 51 stand for the ranges up to 20, 21 to 50, and above 50. Another value, such as
    // -1, matches none of the three cases and lets each row through.
    if ((level == 20 && s.level > 20) || (level == 50 && (s.level <= 20 || s.level > 50))
        || (level == 51 && s.level <= 50))
        return false;
    if (active != -1 && s.active != active)
        return false;
    // One hit is enough: the task's name, the name of ann's own customer, or the digits of the id,
    // so "5" finds ids 5 and 15. The bolt flag is deliberately not consulted, since that customer
    // belongs to ben and its name must not be found.
    if (!name.isEmpty() && !s.name.contains(name, Qt::CaseInsensitive)
        && !(s.acme && QStringLiteral("Acme").contains(name, Qt::CaseInsensitive))
        && !QString::number(s.id).contains(name))
        return false;
    // A row without a due time fails as soon as either bound is set. Both bounds are inclusive, so
    // a task due exactly at the bound stays in.
    if (!from.isEmpty() && (!s.due.isValid() || storedText(s.due) < boundText(from)))
        return false;
    if (!to.isEmpty() && (!s.due.isValid() || storedText(s.due) > boundText(to)))
        return false;
    return true;
}

} // namespace

// Runs the list checks as Qt Test slots, with the databases and accounts coming from Base. The
// class carries Q_OBJECT inside a .cpp file, which is why the generated .moc has to be included
// after it; without that the slots' meta-object code would be missing at link time.
class TestTaskServiceList : public Base
{
    Q_OBJECT

    int m_acme = 0;
    // Like m_acme, filled by seed() and meaningful only in a test that called it: one suite object
    // serves all tests, so an older value survives into the next one.
    int m_bolt = 0;

    // Inserts ann's 16 seeds and two rows of ben's that must never show up in ann's lists or
    // counters. The customers come first because the tasks store their ids. It expects a database
    // without tasks, so it has to run before other inserts and once per test.
    void seed()
    {
        m_acme = addCustomer(kAnn, QStringLiteral("Acme"));
        m_bolt = addCustomer(kBen, QStringLiteral("Bolt"));
        for (const Seed &s : seeds()) {
            const int customer = s.acme ? m_acme : s.bolt ? m_bolt : 0;
            // Comparing with the seed's id also catches a failed insert, which returns -1. A
            // failing check leaves only this helper; the calling test goes on, but is already
            // marked as failed.
            QCOMPARE(addTask(kAnn, s.name, s.level, s.active, s.due, customer, s.createAt), s.id);
        }
        // ben's rows, one of them named like ann's and one on ann's customer id
        addTask(kBen, QStringLiteral("alpha of ben"), 20, 0, localTime(2026, 3, 10, 9, 0), m_bolt);
        // Ben's task points at ann's customer, the mirror image of zeta, which is ann's task
        // pointing at ben's customer.
        addTask(kBen, QStringLiteral("ben 5"), 60, 1, localTime(2026, 3, 11, 9, 0), m_acme);
    }

    // The tasks take addTask()'s defaults: level 1, pending, no due time, no customer. Tests rely
    // on this: a filter for low level, for pending or for "task" keeps all of them, while an
    // expiry bound drops them.
    void addPlainTasks(int count)
    {
        for (int i = 0; i < count; ++i)
            QVERIFY(addTask(kAnn, QStringLiteral("task %1").arg(i)) > 0);
    }

private Q_SLOTS:
    // Runs once for the suite, so the slow sign-ins happen a single time.
    void initTestCase() { prepareTemplate(); }
    // Qt Test calls this before each data row as well as each test, so rows of one table do not
    // see each other's tasks or settings.
    void init() { freshDatabase(); }

    // Pairs a stored setting with the property value a new service shows. A page size below 1
    // becomes 1, a sort column outside 0 to 5 becomes 5 and a sort order of 2 becomes 1, while
    // filter values are taken over as they are. An empty key means that nothing is stored and the
    // default is expected.
    void settingsReadAtConstruction_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("page size absent")
            << QString() << QVariant() << QByteArray("pageSize") << QVariant(25);
        QTest::newRow("page size 40")
            << "taskPageSize" << QVariant(40) << QByteArray("pageSize") << QVariant(40);
        QTest::newRow("page size 0")
            << "taskPageSize" << QVariant(0) << QByteArray("pageSize") << QVariant(1);
        QTest::newRow("page size -5")
            << "taskPageSize" << QVariant(-5) << QByteArray("pageSize") << QVariant(1);
        QTest::newRow("sort column absent")
            << QString() << QVariant() << QByteArray("sortColumn") << QVariant(5);
        QTest::newRow("sort column 3")
            << "taskSortColumn" << QVariant(3) << QByteArray("sortColumn") << QVariant(3);
        QTest::newRow("sort column 9")
            << "taskSortColumn" << QVariant(9) << QByteArray("sortColumn") << QVariant(5);
        QTest::newRow("sort column -1")
            << "taskSortColumn" << QVariant(-1) << QByteArray("sortColumn") << QVariant(5);
        QTest::newRow("sort order absent")
            << QString() << QVariant() << QByteArray("sortOrder") << QVariant(1);
        QTest::newRow("sort order 0")
            << "taskSortOrder" << QVariant(0) << QByteArray("sortOrder") << QVariant(0);
        QTest::newRow("sort order 2")
            << "taskSortOrder" << QVariant(2) << QByteArray("sortOrder") << QVariant(1);
        QTest::newRow("name as stored") << "taskFilterName" << QVariant(u"  abc "_s)
                                        << QByteArray("filterName") << QVariant(u"  abc "_s);
        QTest::newRow("active as stored")
            << "taskFilterActive" << QVariant(7) << QByteArray("filterActive") << QVariant(7);
        QTest::newRow("level as stored")
            << "taskFilterLevel" << QVariant(30) << QByteArray("filterLevel") << QVariant(30);
        QTest::newRow("level absent")
            << QString() << QVariant() << QByteArray("filterLevel") << QVariant(-1);
        QTest::newRow("from as stored") << "taskFilterExpireFrom" << QVariant(u"x"_s)
                                        << QByteArray("filterExpireFrom") << QVariant(u"x"_s);
        QTest::newRow("to as stored")
            << "taskFilterExpireTo" << QVariant(u"2026-03-01 10:00"_s)
            << QByteArray("filterExpireTo") << QVariant(u"2026-03-01 10:00"_s);
    }

    void settingsReadAtConstruction()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(QByteArray, property);
        QFETCH(QVariant, expected);
        if (!key.isEmpty()) {
            // The value is stored under the plain key, not under the per-user key that the setter
            // tests look up, and the service is still expected to pick it up.
            QSettings settings(QStringLiteral("Brisvale"), QStringLiteral("OrvaneQtQml3"));
            settings.setValue(key, stored);
        }
        // With tasks in the table, the zero counts at the end show that no query ran; with an
        // empty table they would prove nothing.
        addPlainTasks(3);
        TaskTableModel model;
        TaskService service(m_db.get(), m_ann.get(), &model);
        // The property is read by name through the meta-object system. A misspelt name gives an
        // invalid variant and so fails the comparison.
        QCOMPARE(service.property(property.constData()), expected);
        // construction runs no query
        QCOMPARE(model.rowCountQml(), 0);
        QCOMPARE(service.totalCount(), 0);
    }

    // Follows the odd stored filter values into a real load. No task has done flag 7, so nothing
    // matches; level 30 names none of the known ranges, so all four tasks remain.
    void storedFiltersOutsideTheSetterValues_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("rows");
        QTest::newRow("done flag 7 matches nothing") << "taskFilterActive" << 7 << 0;
        QTest::newRow("level 30 filters nothing") << "taskFilterLevel" << 30 << 4;
    }

    void storedFiltersOutsideTheSetterValues()
    {
        QFETCH(QString, key);
        QFETCH(int, value);
        QFETCH(int, rows);
        QSettings(QStringLiteral("Brisvale"), QStringLiteral("OrvaneQtQml3")).setValue(key, value);
        addPlainTasks(4);
        TaskTableModel model;
        TaskService service(m_db.get(), m_ann.get(), &model);
        service.loadPage(1);
        QCOMPARE(model.rowCountQml(), rows);
        // Holds for the empty result too: no rows still make one page.
        QCOMPARE(service.totalPages(), 1);
        QCOMPARE(service.totalCount(), 4); // the counters ignore every filter
    }

    // Each row sets one property on a service that stands on page 3 and states what must follow. A
    // changed page size is saved and announced but does not reload; a changed filter does all
    // three; a value that ends up equal to the current one does none of them.
    void setters_data()
    {
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QVariant>("before"); // set first, unobserved; invalid: leave as is
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("expected");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("changes");
        QTest::addColumn<bool>("reloads");
        QTest::newRow("page size 0") << QByteArray("pageSize") << QVariant() << QVariant(0)
                                     << QVariant(1) << "taskPageSize" << true << false;
        QTest::newRow("page size -5") << QByteArray("pageSize") << QVariant() << QVariant(-5)
                                      << QVariant(1) << "taskPageSize" << true << false;
        // Unchanged because the test itself sets the page size to 10 beforehand.
        QTest::newRow("page size unchanged") << QByteArray("pageSize") << QVariant() << QVariant(10)
                                             << QVariant(10) << "taskPageSize" << false << false;
        QTest::newRow("name trimmed")
            << QByteArray("filterName") << QVariant() << QVariant(u"  abc "_s) << QVariant(u"abc"_s)
            << "taskFilterName" << true << true;
        // The earlier value "task" matches all the plain tasks, so three pages remain and the test
        // can still reach page 3. The earlier values 0 for the done flag and 20 for the level are
        // chosen for the same reason.
        QTest::newRow("name same once trimmed")
            << QByteArray("filterName") << QVariant(u"task"_s) << QVariant(u" task"_s)
            << QVariant(u"task"_s) << "taskFilterName" << false << false;
        QTest::newRow("done flag 1") << QByteArray("filterActive") << QVariant() << QVariant(1)
                                     << QVariant(1) << "taskFilterActive" << true << true;
        QTest::newRow("done flag 7 is all")
            << QByteArray("filterActive") << QVariant(0) << QVariant(7) << QVariant(-1)
            << "taskFilterActive" << true << true;
        // 7 is turned into -1 before the comparison with the current value, which is already -1,
        // so nothing is announced, saved or reloaded.
        QTest::newRow("done flag 7 when all")
            << QByteArray("filterActive") << QVariant() << QVariant(7) << QVariant(-1)
            << "taskFilterActive" << false << false;
        QTest::newRow("level 51") << QByteArray("filterLevel") << QVariant() << QVariant(51)
                                  << QVariant(51) << "taskFilterLevel" << true << true;
        QTest::newRow("level 30 is all")
            << QByteArray("filterLevel") << QVariant(20) << QVariant(30) << QVariant(-1)
            << "taskFilterLevel" << true << true;
        QTest::newRow("from kept as written")
            << QByteArray("filterExpireFrom") << QVariant() << QVariant(u" 2026-03-01 10:00"_s)
            << QVariant(u" 2026-03-01 10:00"_s) << "taskFilterExpireFrom" << true << true;
        QTest::newRow("to") << QByteArray("filterExpireTo") << QVariant()
                            << QVariant(u"2026-03-01 10:00"_s) << QVariant(u"2026-03-01 10:00"_s)
                            << "taskFilterExpireTo" << true << true;
        QTest::newRow("to unchanged")
            << QByteArray("filterExpireTo") << QVariant(u""_s) << QVariant(u""_s) << QVariant(u""_s)
            << "taskFilterExpireTo" << false << false;
    }

    void setters()
    {
        QFETCH(QByteArray, property);
        QFETCH(QVariant, before);
        QFETCH(QVariant, value);
        QFETCH(QVariant, expected);
        QFETCH(QString, key);
        QFETCH(bool, changes);
        QFETCH(bool, reloads);
        addPlainTasks(25);
        TaskTableModel model;
        TaskService service(m_db.get(), m_ann.get(), &model);
        // 25 tasks at 10 a page make three pages, the last with five rows.
        service.setPageSize(10);
        if (before.isValid())
            QVERIFY(service.setProperty(property.constData(), before));
        service.loadPage(3);
        QCOMPARE(service.currentPage(), 3);
        // The preparation above may have saved settings of its own. Clearing them here means a key
        // found later was written by the one setter call under test.
        TestSupport::clearSettings();

        // Attached only now, so signals from the preparation are not recorded.
        Recorder recorder(&service, &model);
        QVERIFY(service.setProperty(property.constData(), value));
        QCOMPARE(service.property(property.constData()), expected);
        // Works because the recorder's labels for these signals are spelled exactly like the
        // property names; a new row for a property with another label would fail here.
        const QString notify = QString::fromLatin1(property);
        QCOMPARE(recorder.names.contains(notify), changes);
        QCOMPARE(recorder.names.contains(QStringLiteral("reset")), reloads);
        // A new filter goes back to the first page, since page 3 may not exist in the filtered
        // list. Without a reload the page stays where it was.
        QCOMPARE(service.currentPage(), reloads ? 1 : 3);
        const QSettings settings(QStringLiteral("Brisvale"), QStringLiteral("OrvaneQtQml3"));
        QCOMPARE(settings.contains(UserSettings::keyFor(kAnn, key)), changes);
        // Compared as text, because a settings backend may hand a stored number back as a string.
        if (changes)
            QCOMPARE(settings.value(UserSettings::keyFor(kAnn, key)).toString(),
                     expected.toString());
    }

    // With nobody signed in there is nobody to keep the view state for.
    void settersWithNobodySignedInKeepAndLoadNothing()
    {
        TaskTableModel model;
        TaskService service(m_db.get(), m_nobody.get(), &model);
        Recorder recorder(&service, &model);
        service.setFilterName(QStringLiteral("x"));
        service.sort(2, 1);
        // The values change and are announced, but there is no "reset" and no "counts", so no load
        // took place.
        QCOMPARE(recorder.names, (QStringList{ u"filterName"_s, u"sort"_s }));
        const QSettings settings(QStringLiteral("Brisvale"), QStringLiteral("OrvaneQtQml3"));
        QVERIFY(settings.allKeys().isEmpty());
    }

    // SQLite's LIKE refuses a pattern past 50,000 bytes, which read as no match at all: the
    // search is cut to 1,000 characters, never inside a surrogate pair.
    void longSearchIsCut()
    {
        // The name is longer than the cut search text, so the 1,000 remaining characters still
        // match it and the other task drops out.
        const QString longName(1200, QLatin1Char('a'));
        addTask(kAnn, longName);
        addTask(kAnn, QStringLiteral("other"));
        TaskTableModel model;
        TaskService service(m_db.get(), m_ann.get(), &model);
        service.setFilterName(QString(50000, QLatin1Char('a')));
        QCOMPARE(service.filterName().size(), InputText::kMaxSearchLength);
        QCOMPARE(names(model), QStringList{ longName });
        QVERIFY(service.lastError().isEmpty());

        // The emoji takes two UTF-16 units. After 999 letters, a cut at 1,000 would keep only its
        // first half, so the expected text stops at 999.
        const QString smile = QStringLiteral("\U0001F600");
        service.setFilterName(QString(999, QLatin1Char('a')) + smile + QStringLiteral("tail"));
        QCOMPARE(service.filterName(), QString(999, QLatin1Char('a')));
    }

    // Pages outside the range are moved to the nearest valid one: 0 and -3 give page 1, and 999
    // gives page 3 of 25 tasks at 10 a page, with the five rows left over.
    void paging_data()
    {
        QTest::addColumn<int>("tasks");
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("currentPage");
        QTest::addColumn<int>("totalPages");
        QTest::addColumn<int>("rows");
        QTest::newRow("no tasks") << 0 << 25 << 1 << 1 << 1 << 0;
        QTest::newRow("25 of 25") << 25 << 25 << 1 << 1 << 1 << 25;
        QTest::newRow("26: second page") << 26 << 25 << 2 << 2 << 2 << 1;
        QTest::newRow("page 0") << 25 << 10 << 0 << 1 << 3 << 10;
        QTest::newRow("page -3") << 25 << 10 << -3 << 1 << 3 << 10;
        QTest::newRow("page 999") << 25 << 10 << 999 << 3 << 3 << 5;
        QTest::newRow("middle page") << 25 << 10 << 2 << 2 << 3 << 10;
        // The page size is the largest 32-bit int. Rounding up with 3 + 2147483647 - 1 in int
        // arithmetic would overflow, so this row pins down that the page count still comes out as
        // 1.
        QTest::newRow("huge page size") << 3 << 2147483647 << 1 << 1 << 1 << 3;
    }

    void paging()
    {
        QFETCH(int, tasks);
        QFETCH(int, pageSize);
        QFETCH(int, page);
        QFETCH(int, currentPage);
        QFETCH(int, totalPages);
        QFETCH(int, rows);
        addPlainTasks(tasks);
        TaskTableModel model;
        TaskService service(m_db.get(), m_ann.get(), &model);
        service.setPageSize(pageSize);
        service.loadPage(page);
        QCOMPARE(service.currentPage(), currentPage);
        QCOMPARE(service.totalPages(), totalPages);
        QCOMPARE(model.rowCountQml(), rows);
        QCOMPARE(service.totalCount(), tasks);
    }

    // Fixes the exact order of signals, so a listener can count on the totals being announced
    // before the model is reset. 30 tasks at the default page size of 25 give the second page that
    // is loaded here.
    void signalsOfAPageLoad()
    {
        addPlainTasks(30);
        TaskTableModel model;
        TaskService service(m_db.get(), m_ann.get(), &model);
        Recorder recorder(&service, &model);
        service.loadPage(2);
        QCOMPARE(recorder.names,
                 (QStringList{ u"counts"_s, u"totalPages"_s, u"currentPage"_s, u"countsLevel"_s,
                               u"reset"_s }));
        // Loading the same page again leaves out only "currentPage"; the counters and the page
        // total are announced even though their values are the same.
        recorder.names.clear();
        service.loadPage(2);
        QCOMPARE(recorder.names,
                 (QStringList{ u"counts"_s, u"totalPages"_s, u"countsLevel"_s, u"reset"_s }));
        recorder.names.clear();
        // A change notice reloads the page being shown rather than the first one.
        service.onTasksChanged();
        QCOMPARE(recorder.names,
                 (QStringList{ u"counts"_s, u"totalPages"_s, u"countsLevel"_s, u"reset"_s }));
        QCOMPARE(service.currentPage(), 2);
    }

    // The counters are kept between loads while nothing changed the file; a write on this
    // connection, one on another connection and a schema change each count again.
    void countersFollowEveryWrite()
    {
        seed();
        TaskTableModel model;
        TaskService service(m_db.get(), m_ann.get(), &model);
        service.loadPage(1);
        QCOMPARE(service.totalCount(), 16);
        // The filter triggers a load with nothing written in between, and the total must still
        // cover all 16 tasks, not just the two that match.
        service.setFilterName(QStringLiteral("alp"));
        QCOMPARE(service.totalCount(), 16);
        // Written straight to the table without telling the service, so the next load has to
        // notice the write by itself.
        addTask(kAnn, QStringLiteral("here"));
        service.loadPage(1);
        QCOMPARE(service.totalCount(), 17);
        {
            // A second connection to the same file. Its handles go out of scope with the block,
            // before the service reads again.
            DbManager other(QStringLiteral("other"));
            QVERIFY(other.open(db().databaseName()));
            QSqlQuery q(other.database());
            QVERIFY(q.exec(QStringLiteral("UPDATE tasks SET active = 1 WHERE user_id = 1")));
        }
        service.loadPage(1);
        QCOMPARE(service.activeCount(), 17);
        QCOMPARE(service.inactiveCount(), 0);
        // With the table gone a recount must fail. If the service trusted its kept counters
        // instead, it would announce "counts" as before, and the check below would catch that.
        exec(QStringLiteral("ALTER TABLE tasks RENAME TO tasks_elsewhere"));
        const QStringList counted = [&] {
            Recorder recorder(&service, &model);
            service.loadPage(1);
            return recorder.names;
        }();
        QVERIFY(!counted.contains(QStringLiteral("counts")));
    }

    void counters()
    {
        seed();
        // an odd stored flag counts among all tasks only, as SUM(active = 1) does
        addTask(kAnn, QStringLiteral("odd"), 5, QVariant(QMetaType::fromType<int>()));
        // The extra row's flag is a null variant and is stored as NULL, so it is neither done nor
        // pending: 17 in all is 5 done, 11 pending and this one.
        TaskTableModel model;
        TaskService service(m_db.get(), m_ann.get(), &model);
        service.setFilterName(QStringLiteral("no such task")); // counters ignore filters
        QCOMPARE(model.rowCountQml(), 0);
        QCOMPARE(service.totalCount(), 17);
        QCOMPARE(service.activeCount(), 5);
        QCOMPARE(service.inactiveCount(), 11);
        // pending only: low <= 20 < mid <= 50 < high
        QCOMPARE(service.lowLevelCount(), 5);
        // The four are ids 3, 4, 12 and 15; ids 8 and 11 lie in the same range but are done. The
        // extra row has level 5 and is missing from the low count because its flag is NULL.
        QCOMPARE(service.midLevelCount(), 4);
        QCOMPARE(service.highLevelCount(), 2);

        // Removes the name filter saved above, so that the next service is built from settings
        // without one.
        TestSupport::clearSettings();
        TaskService forBen(m_db.get(), m_ben.get(), &model);
        // Both services share one model; this load replaces the empty result with ben's rows.
        forBen.sort(0, 0);
        QCOMPARE(forBen.totalCount(), 2);
        QCOMPARE(names(model), (QStringList{ u"alpha of ben"_s, u"ben 5"_s }));
    }

    void sortOrderAcrossPages_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("order");
        const char *columns[] = { "id", "name", "level", "done", "due", "created" };
        // Twelve rows: six columns in both directions. The names array must have an entry for each
        // column number.
        for (int column = 0; column <= 5; ++column) {
            QTest::addRow("%s ascending", columns[column]) << column << 0;
            QTest::addRow("%s descending", columns[column]) << column << 1;
        }
    }

    // Every page of every order, the back pages too, joins up to the whole ordered list.
    void sortOrderAcrossPages()
    {
        QFETCH(int, column);
        QFETCH(int, order);
        seed();
        TaskTableModel model;
        TaskService service(m_db.get(), m_ann.get(), &model);
        // Three rows a page split the 16 seeds into six pages with a single row on the last, so
        // tied rows also fall across page borders, where an unstable order would repeat or lose
        // one.
        service.setPageSize(3);
        service.sort(column, order);
        QCOMPARE(allPages(service, model), expectedOrder(seeds(), column, order));
        QCOMPARE(service.totalPages(), 6);
    }

    // The numbers at the end of the rows are counted by hand from the seeds and keep matches()
    // itself honest. -1 skips that check.
    void filters_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("active");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("expectedCount"); // -1: whatever the stored texts give
        QTest::newRow("none") << -1 << -1 << ""
                              << ""
                              << "" << 16;
        QTest::newRow("low") << 20 << -1 << ""
                             << ""
                             << "" << 7;
        QTest::newRow("medium") << 50 << -1 << ""
                                << ""
                                << "" << 6;
        QTest::newRow("high") << 51 << -1 << ""
                              << ""
                              << "" << 3;
        QTest::newRow("pending") << -1 << 0 << ""
                                 << ""
                                 << "" << 11;
        QTest::newRow("done") << -1 << 1 << ""
                              << ""
                              << "" << 5;
        QTest::newRow("high and pending") << 51 << 0 << ""
                                          << ""
                                          << "" << 2;
        // Finds "alpha" and "Alpha"; ben's "alpha of ben" must stay out.
        QTest::newRow("name, any case") << -1 << -1 << "ALP"
                                        << ""
                                        << "" << 2;
        QTest::newRow("own customer's name") << -1 << -1 << "acme"
                                             << ""
                                             << "" << 3;
        // Zeta is linked to Bolt, but that customer is ben's, so ann's search must not reach its
        // name.
        QTest::newRow("another user's customer") << -1 << -1 << "Bolt"
                                                 << ""
                                                 << "" << 0;
        QTest::newRow("digit in the id") << -1 << -1 << "5"
                                         << ""
                                         << "" << 2;
        QTest::newRow("name and done") << -1 << 1 << "a"
                                       << ""
                                       << "" << 4;
        // The four tasks due exactly at 09:00 count, as the bound is inclusive.
        QTest::newRow("from a local minute") << -1 << -1 << ""
                                             << "2026-03-10 09:00"
                                             << "" << 10;
        QTest::newRow("to a local minute") << -1 << -1 << ""
                                           << ""
                                           << "2026-03-11 18:50" << 8;
        // One minute earlier than the row above loses exactly one task, Gamma, due at 18:50.
        QTest::newRow("to the minute before") << -1 << -1 << ""
                                              << ""
                                              << "2026-03-11 18:49" << 7;
        QTest::newRow("between local minutes") << -1 << -1 << ""
                                               << "2026-03-10 09:00"
                                               << "2026-03-11 18:50" << 5;
        // No fixed count: stored times are UTC text, so whether the tasks due at 00:00 and 00:10
        // local time on 12 March still carry that date depends on the time zone the test runs in.
        QTest::newRow("from a bare date, as text") << -1 << -1 << ""
                                                   << "2026-03-12"
                                                   << "" << -1;
        QTest::newRow("to another text") << -1 << -1 << ""
                                         << ""
                                         << "2026-03-11T23" << -1;
        // Leaves ids 1, 7, 10 and 16. Id 6 is low and pending too, but has no due time and fails
        // the bound.
        QTest::newRow("bound and level") << 20 << 0 << ""
                                         << "2026-03-01 08:00"
                                         << "" << 4;
    }

    void filters()
    {
        QFETCH(int, level);
        QFETCH(int, active);
        QFETCH(QString, name);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, expectedCount);
        seed();
        QList<Seed> expected;
        for (const Seed &s : seeds()) {
            if (matches(s, level, active, name, from, to))
                expected << s;
        }
        // Checks the expectation before it is used, so an error shared by matches() and the query
        // cannot go unnoticed where a count is known.
        if (expectedCount >= 0)
            QCOMPARE(expected.size(), expectedCount);

        TaskTableModel model;
        TaskService service(m_db.get(), m_ann.get(), &model);
        service.setPageSize(3);
        service.setFilterLevel(level);
        service.setFilterActive(active);
        service.setFilterName(name);
        service.setFilterExpireFrom(from);
        service.setFilterExpireTo(to);
        // Column 5 with order 1 is the default sort, newest first, since no test step changes it.
        QCOMPARE(allPages(service, model), expectedOrder(expected, 5, 1));
        // Rounds up to whole pages: 16 rows give (16 + 2) / 3 = 6, and no rows give 0, raised to
        // 1.
        QCOMPARE(service.totalPages(), std::max<int>(1, (expected.size() + 2) / 3));
        QCOMPARE(service.filterExpireFrom(), from);
        QCOMPARE(service.filterExpireTo(), to);
    }

    void customerOfTheRowsOwnerOnly()
    {
        seed();
        TaskTableModel model;
        TaskService service(m_db.get(), m_ann.get(), &model);
        service.sort(0, 0);
        const int alpha = model.rowForId(1);
        QCOMPARE(model.customerNameAt(alpha), QStringLiteral("Acme"));
        // U+2068 and U+2069 are Unicode's directional isolates. They keep a right-to-left customer
        // or task name from rearranging the brackets and the dash around it.
        QCOMPARE(model.data(model.index(alpha, 1)).toString(),
                 QStringLiteral(u"[\u2068Acme\u2069] - \u2068alpha\u2069"));
        const int zeta = model.rowForId(7);
        // The link is still reported by id, but the name stays empty and the display text is the
        // bare task name, so nothing of ben's customer is shown.
        QCOMPARE(model.customerIdAt(zeta), m_bolt);
        QCOMPARE(model.customerNameAt(zeta), QString());
        QCOMPARE(model.data(model.index(zeta, 1)).toString(), QStringLiteral("zeta"));
    }

    void rowsReadBack()
    {
        // Given in UTC so that the text and the seconds in the insert below describe the same
        // instant.
        const QDateTime due = utcTime(2026, 3, 22, 9, 0);
        exec(QStringLiteral(
                 "INSERT INTO tasks (user_id, name, notes, level, active, expire_at,"
                 " expire_at_epoch, customer_id, create_at) VALUES (1, 'Call', 'n', 42, 1,"
                 " '2026-03-22T09:00:00.000Z', %1, NULL, '2026-03-01 08:30:00')")
                 .arg(due.toSecsSinceEpoch()));
        // Neither time text can be parsed. The row must still load, with invalid dates in the
        // model and an empty due cell.
        exec(QStringLiteral(
            "INSERT INTO tasks (user_id, name, expire_at, create_at) VALUES (1, 'bad', 'soon', 'never')"));
        TaskTableModel model;
        TaskService service(m_db.get(), m_ann.get(), &model);
        service.sort(0, 0);
        QCOMPARE(model.nameAt(0), QStringLiteral("Call"));
        QCOMPARE(model.notesAt(0), QStringLiteral("n"));
        QCOMPARE(model.levelAt(0), 42);
        QCOMPARE(model.activeAt(0), true);
        QCOMPARE(model.customerIdAt(0), 0); // NULL
        QCOMPARE(model.expireAt(0), due.toLocalTime());
        // QDateTime's equality compares instants, so the comparison above would also pass for a
        // UTC value; the time zone form needs this separate check.
        QCOMPARE(model.expireAt(0).timeSpec(), Qt::LocalTime);
        // The creation text carries no zone and is read as UTC, which is what SQLite's
        // CURRENT_TIMESTAMP writes.
        QCOMPARE(model.createAt(0), utcTime(2026, 3, 1, 8, 30).toLocalTime());
        QVERIFY(!model.expireAt(1).isValid());
        QVERIFY(!model.createAt(1).isValid());
        QCOMPARE(model.data(model.index(1, 4)).toString(), QString());
    }

    // A column outside 0 to 5 is refused, and the last field is then not looked at. An order other
    // than 1 is taken as ascending here, so 7 is stored as 0, whereas an odd order found in the
    // settings at construction becomes 1.
    void sortMethod_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("order");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("storedOrder");
        QTest::newRow("column 6") << 6 << 0 << false << 0;
        QTest::newRow("column -1") << -1 << 1 << false << 0;
        QTest::newRow("level descending") << 2 << 1 << true << 1;
        QTest::newRow("order 7 is ascending") << 2 << 7 << true << 0;
    }

    void sortMethod()
    {
        QFETCH(int, column);
        QFETCH(int, order);
        QFETCH(bool, accepted);
        QFETCH(int, storedOrder);
        addPlainTasks(12);
        TaskTableModel model;
        TaskService service(m_db.get(), m_ann.get(), &model);
        service.setPageSize(5);
        // 12 tasks at five a page make three pages; starting on the second shows whether sorting
        // moves the user.
        service.loadPage(2);
        TestSupport::clearSettings();
        Recorder recorder(&service, &model);
        service.sort(column, order);
        const QSettings settings(QStringLiteral("Brisvale"), QStringLiteral("OrvaneQtQml3"));
        if (!accepted) {
            // A refused column leaves no trace: no signal, no reload, no saved key, and the
            // default column 5 stays.
            QVERIFY(recorder.names.isEmpty());
            QVERIFY(
                !settings.contains(UserSettings::keyFor(kAnn, QStringLiteral("taskSortColumn"))));
            QCOMPARE(service.sortColumn(), 5);
            return;
        }
        QCOMPARE(recorder.names.count(QStringLiteral("sort")), 1);
        QCOMPARE(recorder.names.count(QStringLiteral("reset")), 1);
        QCOMPARE(service.currentPage(), 2); // the current page, not the first
        QCOMPARE(service.sortOrder(), storedOrder);
        QCOMPARE(
            settings.value(UserSettings::keyFor(kAnn, QStringLiteral("taskSortOrder"))).toInt(),
            storedOrder);

        // the same call again: written and reloaded, but nothing changed
        recorder.names.clear();
        // Emptied so that the key found afterwards can only come from the repeated call.
        TestSupport::clearSettings();
        service.sort(column, order);
        QCOMPARE(recorder.names.count(QStringLiteral("sort")), 0);
        QCOMPARE(recorder.names.count(QStringLiteral("reset")), 1);
        const QSettings again(QStringLiteral("Brisvale"), QStringLiteral("OrvaneQtQml3"));
        QCOMPARE(again.value(UserSettings::keyFor(kAnn, QStringLiteral("taskSortColumn"))).toInt(),
                 column);
    }

    // Three ways a load can fail, all expected to leave what the user sees untouched.
    void failures_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("nobody signed in") << "nobody";
        QTest::newRow("closed connection") << "closed";
        QTest::newRow("failing statements") << "statements";
    }

    void failures()
    {
        QFETCH(QString, failure);
        seed();
        TaskTableModel model;
        TaskService loaded(m_db.get(), m_ann.get(), &model);
        loaded.setPageSize(5);
        loaded.loadPage(2);
        // Construction runs no query, so the shared model keeps the page that the other service
        // loaded.
        TaskService nobody(m_db.get(), m_nobody.get(), &model);
        TaskService &service = failure == QLatin1String("nobody") ? nobody : loaded;
        // db() returns a handle to the shared connection, so closing it closes the connection for
        // the service as well.
        if (failure == QLatin1String("closed"))
            db().close();
        if (failure == QLatin1String("statements"))
            exec(QStringLiteral("ALTER TABLE tasks RENAME TO tasks_elsewhere"));
        const QList<int> before = ids(model);
        // Makes sure there is a full page to preserve; two empty lists would compare equal and
        // prove nothing.
        QCOMPARE(before.size(), 5);
        const int total = service.totalCount();
        const int low = service.lowLevelCount();

        Recorder recorder(&service, &model);
        // Asks for a page other than the current one, so a page number moved before the failure
        // would show up.
        service.loadPage(3);
        // the page, its number and the counters shown before all stay
        QCOMPARE(service.totalCount(), total);
        QCOMPARE(service.lowLevelCount(), low);
        QVERIFY(recorder.names.isEmpty());
        QCOMPARE(ids(model), before);
        // The signed-out service never loaded a page and still stands on its initial 1, while the
        // other stays on 2.
        QCOMPARE(service.currentPage(), failure == QLatin1String("nobody") ? 1 : 2);
        // a failing statement says so; a closed connection or nobody signed in runs none
        QCOMPARE(service.lastError(),
                 failure == QLatin1String("statements")
                     ? QStringLiteral("Could not read the tasks: the database reported an error.")
                     : QString());
    }
};

DAYLEDGER_TEST_MAIN(TestTaskServiceList)
#include "tst_taskservice_list.moc"
