/*
 * Drives PagedListState the way a list would and compares its getters, its signals and the stored
 * settings. Each test builds a state with the prefix "list" and the defaults page size 10, column
 * 4, order 1 and 5 columns, so the valid columns are 0 to 4. Values are read when setUser() names
 * a user, so a test that wants something restored must store it before that call. The settings
 * outlive the state objects and are shared by the tests, which is why init() clears them.
 */
#include "PagedListState.h"
#include "TestSupport.h"
#include "UserSettings.h"

#include <QSignalSpy>

#include <limits>

// The view state both lists share: what it stores under its prefix and user, what it
// announces and when it asks for a reload.
class TestPagedListState : public QObject
{
    Q_OBJECT

    static constexpr int kUser = 7;

    // Each call opens the same settings anew. QSettings objects on one location share their data
    // within a process, so what the state has just written shows here at once.
    static QSettings store()
    {
        return QSettings(QStringLiteral("Brisvale"), QStringLiteral("OrvaneQtQml3"));
    }
    // The name carries the list's prefix, as in "listPageSize"; keyFor() adds the user.
    static QString key(const char *name, int user = kUser)
    {
        return UserSettings::keyFor(user, QString::fromLatin1(name));
    }

private Q_SLOTS:
    // QtTest calls this before every data row too, so no row sees what the one before it stored.
    void init() { TestSupport::clearSettings(); }

    void restoresUnderItsPrefix_data()
    {
        // The stored values are variants so that a row can leave a key out with an invalid one, or
        // store something that is no int.
        QTest::addColumn<QVariant>("pageSize");
        QTest::addColumn<QVariant>("column");
        QTest::addColumn<QVariant>("order");
        QTest::addColumn<int>("expectedPageSize");
        QTest::addColumn<int>("expectedColumn");
        QTest::addColumn<int>("expectedOrder");
        QTest::newRow("nothing stored") << QVariant() << QVariant() << QVariant() << 10 << 4 << 1;
        QTest::newRow("valid") << QVariant(30) << QVariant(2) << QVariant(0) << 30 << 2 << 0;
        QTest::newRow("page size below 1")
            << QVariant(-3) << QVariant() << QVariant() << 1 << 4 << 1;
        // A stored page size out of range moves to the nearer bound, 1 or 1000, while a bad column
        // gives way to the default.
        QTest::newRow("page size above the most") << QVariant(std::numeric_limits<int>::max())
                                                  << QVariant() << QVariant() << 1000 << 4 << 1;
        // 2^40 has only zeros in its low 32 bits: cut to an int before the bounds are applied, it
        // would end as 1 instead of 1000.
        QTest::newRow("page size past int")
            << QVariant(qint64(1) << 40) << QVariant() << QVariant() << 1000 << 4 << 1;
        QTest::newRow("column past the last")
            << QVariant() << QVariant(5) << QVariant() << 10 << 4 << 1;
        QTest::newRow("column no number")
            << QVariant() << QVariant(QStringLiteral("x")) << QVariant() << 10 << 4 << 1;
        QTest::newRow("order other than 0")
            << QVariant() << QVariant() << QVariant(7) << 10 << 4 << 1;
    }

    void restoresUnderItsPrefix()
    {
        QFETCH(QVariant, pageSize);
        QFETCH(QVariant, column);
        QFETCH(QVariant, order);
        {
            QSettings settings = store();
            if (pageSize.isValid())
                settings.setValue(key("listPageSize"), pageSize);
            if (column.isValid())
                settings.setValue(key("listSortColumn"), column);
            if (order.isValid())
                settings.setValue(key("listSortOrder"), order);
            // Another list's keys are not this one's, nor another user's.
            settings.setValue(key("otherPageSize"), 99);
            // 3 is a valid column, so reading the wrong user's key would show up as 3 instead of
            // being rejected unnoticed.
            settings.setValue(key("listSortColumn", kUser + 1), 3);
        }
        PagedListState state(QStringLiteral("list"), { 10, 4, 1, 5 });
        state.setUser(kUser);
        QTEST(state.pageSize(), "expectedPageSize");
        QTEST(state.sortColumn(), "expectedColumn");
        QTEST(state.sortOrder(), "expectedOrder");
    }

    // What one account leaves is not shown to another; a value an earlier version kept for
    // everyone becomes the first signed-in user's, and only his.
    void eachUserHasHisOwn()
    {
        store().setValue(QStringLiteral("listPageSize"), 30);
        PagedListState state(QStringLiteral("list"), { 10, 4, 1, 5 });
        // Only real changes are counted: the first sign-in takes the page size from 10 to 30 but
        // leaves the sort at its defaults, so it adds nothing to the second spy.
        QSignalSpy sized(&state, &PagedListState::pageSizeChanged);
        QSignalSpy sorted(&state, &PagedListState::sortChanged);
        QCOMPARE(state.pageSize(), 10); // nobody yet

        state.setUser(kUser);
        QCOMPARE(state.pageSize(), 30);
        QCOMPARE(sized.count(), 1);
        // The shared value is moved, not copied; left in place, it would also be handed to the
        // next user.
        QVERIFY(!store().contains(QStringLiteral("listPageSize")));
        state.sort(2, 0);
        QString filter;
        state.setFilter(filter, QStringLiteral("acme"), QStringLiteral("FilterName"), [] {});

        state.setUser(kUser + 1);
        QCOMPARE(state.pageSize(), 10);
        QCOMPARE(state.sortColumn(), 4);
        QCOMPARE(state.sortOrder(), 1);
        QCOMPARE(state.stored(QStringLiteral("FilterName"), QString()).toString(), QString());

        // -1 means that nobody is signed in.
        state.setUser(-1);
        state.setPageSize(50); // nobody's change is kept nowhere
        state.setUser(kUser);
        QCOMPARE(state.pageSize(), 30);
        QCOMPARE(state.sortColumn(), 2);
        QCOMPARE(state.stored(QStringLiteral("FilterName"), QString()).toString(),
                 QStringLiteral("acme"));
        QCOMPARE(sorted.count(), 3); // own sort, the defaults, own again (nobody changes nothing)
        // Had the 50 been written without a user, the next account to sign in would have inherited
        // it.
        QVERIFY(!store().contains(QStringLiteral("listPageSize")));
    }

    // setFilter() gets the caller's own field by reference and compares it first, so the second,
    // equal call stops there: one notification and one reload, of page 1.
    void filterSetterComparesStoresAnnouncesAndReloadsPageOne()
    {
        PagedListState state(QStringLiteral("list"), { 10, 4, 1, 5 });
        state.setUser(kUser);
        QList<int> reloads;
        state.setReload([&reloads](int page) { reloads << page; });
        QString filter;
        int notified = 0;
        const auto notify = [&notified] { ++notified; };
        state.setFilter(filter, QStringLiteral("acme"), QStringLiteral("FilterName"), notify);
        state.setFilter(filter, QStringLiteral("acme"), QStringLiteral("FilterName"), notify);
        QCOMPARE(filter, QStringLiteral("acme"));
        QCOMPARE(notified, 1);
        QCOMPARE(reloads, QList<int>{ 1 });
        QCOMPARE(store().value(key("listFilterName")).toString(), QStringLiteral("acme"));
    }

    void sortAndPageSize()
    {
        PagedListState state(QStringLiteral("list"), { 10, 4, 1, 5 });
        state.setUser(kUser);
        QList<int> reloads;
        state.setReload([&reloads](int page) { reloads << page; });
        QSignalSpy sorted(&state, &PagedListState::sortChanged);
        QSignalSpy sized(&state, &PagedListState::pageSizeChanged);

        // Columns count from 0, so 5 is one past the last; the call is dropped whole, without
        // signal or reload.
        state.sort(5, 0); // no such column
        QCOMPARE(sorted.count(), 0);
        QVERIFY(reloads.isEmpty());
        state.sort(1, 0);
        state.sort(1, 0); // same sort: reloads, announces nothing
        QCOMPARE(sorted.count(), 1);
        // The extra parentheses keep the macro from splitting its arguments at the comma inside
        // the braces.
        QCOMPARE(reloads, (QList<int>{ 1, 1 }));
        QCOMPARE(store().value(key("listSortColumn")).toInt(), 1);

        // A size below 1 is raised to 1, whereas one above 1000 is refused, see
        // hugePageSizeIsRefused().
        state.setPageSize(0);
        QCOMPARE(state.pageSize(), 1);
        QCOMPARE(sized.count(), 1);
        QCOMPARE(reloads.size(), 2); // a page size alone reloads nothing
    }

    void paginateClampsAndAnnouncesInOrder_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("current");
        // The underscore avoids Qt's signals macro.
        QTest::addColumn<QStringList>("signals_");
        const QStringList pagesOnly{ QStringLiteral("totalPages") };
        const QStringList both{ QStringLiteral("totalPages"), QStringLiteral("currentPage") };
        QTest::newRow("empty") << qint64(0) << 1 << 1 << 1 << pagesOnly;
        // 30 rows at 10 a page fill 3 pages with no empty fourth; one row more makes 4, and page 9
        // is then pulled back to 4.
        QTest::newRow("exactly full") << qint64(30) << 3 << 3 << 3 << both;
        QTest::newRow("past the end") << qint64(31) << 9 << 4 << 4 << both;
        QTest::newRow("before the start") << qint64(31) << -2 << 4 << 1 << pagesOnly;
    }

    void paginateClampsAndAnnouncesInOrder()
    {
        QFETCH(qint64, count);
        QFETCH(int, page);
        PagedListState state(QStringLiteral("list"), { 10, 4, 1, 5 });
        QStringList seen;
        // Both signals write into one list because two spies would give the counts but not the
        // order.
        connect(&state, &PagedListState::totalPagesChanged, this,
                [&seen] { seen << QStringLiteral("totalPages"); });
        connect(&state, &PagedListState::currentPageChanged, this,
                [&seen] { seen << QStringLiteral("currentPage"); });
        state.paginate(count, page);
        QTEST(state.totalPages(), "pages");
        QTEST(state.currentPage(), "current");
        QTEST(seen, "signals_");
        // The offset is the number of rows before the page, 30 for page 4; widening before the
        // multiplication keeps a large page number from overflowing int.
        QCOMPARE(state.offset(), qint64(state.currentPage() - 1) * 10);
    }

    // A page that large would build every row of a big list at once.
    void hugePageSizeIsRefused_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("expected");
        QTest::newRow("the most") << 1000 << 1000;
        // Unlike a stored value, which is cut to 1000, a size set too large leaves the current 10
        // in place.
        QTest::newRow("one more") << 1001 << 10;
        QTest::newRow("int max") << std::numeric_limits<int>::max() << 10;
    }

    void hugePageSizeIsRefused()
    {
        QFETCH(int, size);
        PagedListState state(QStringLiteral("list"), { 10, 4, 1, 5 });
        state.setUser(kUser);
        QSignalSpy sized(&state, &PagedListState::pageSizeChanged);
        state.setPageSize(size);
        QTEST(state.pageSize(), "expected");
        QCOMPARE(sized.count(), state.pageSize() != 10 ? 1 : 0);
        // A refused size may leave no key behind, so the fallback of 10 stands for the unchanged
        // size.
        QCOMPARE(store().value(key("listPageSize"), 10).toInt(), state.pageSize());
        // Five rows fit on one page at either size, so the page asked for, 3, is out of range.
        state.paginate(qint64(5), 3);
        QCOMPARE(state.totalPages(), 1);
    }
};

DAYLEDGER_TEST_MAIN(TestPagedListState)
#include "tst_pagedliststate.moc"
