/*
 * Checks an in-memory customer table, both through Qt's model calls and through accessors that
 * take a row number. Tests that need data hand threeRows() to setRows and read the outcome back
 * through ids() or single cells. Signal spies pin how a change is announced: a reset for a new
 * list, one layout change for a sort. Rows outside the list have to yield empty or invalid values,
 * which verifyOutOfRange checks for each accessor in one go.
 */
#include "CustomerTableModel.h"
#include "TestSupport.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

namespace {

QVariantMap contact(const QString &type, const QString &value, const QString &label = QString())
{
    return { { QStringLiteral("type"), type },
             { QStringLiteral("value"), value },
             { QStringLiteral("label"), label } };
}

CustomerRow row(int id, const QString &name, const QDateTime &createAt)
{
    CustomerRow r;
    r.id = id;
    r.name = name;
    r.notes = name + QStringLiteral(" notes");
    r.phone = QStringLiteral("555-%1").arg(id);
    r.email = QStringLiteral("c%1@example.com").arg(id);
    r.createAt = createAt;
    r.contacts = { contact(QStringLiteral("address"), QStringLiteral("Main St %1").arg(id)),
                   contact(QStringLiteral("phone"), r.phone, QStringLiteral("desk")),
                   contact(QStringLiteral("email"), r.email) };
    return r;
}

// Noon local time in March 2024, so day(2) is displayed as "2024-03-02". d must be a day of that
// month, since QDate makes an invalid date of anything else.
QDateTime day(int d)
{
    return QDateTime(QDate(2024, 3, d), QTime(12, 0));
}

// Ids 3, 1, 2 with names and times in a different order each.
QList<CustomerRow> threeRows()
{
    // By id the order is 1, 2, 3 and by time 2, 3, 1, both different from the order given here, so
    // an ascending sort that did nothing would be noticed.
    return { row(3, QStringLiteral("beta"), day(2)), row(1, QStringLiteral("Zed"), day(3)),
             row(2, QStringLiteral("alpha"), day(1)) };
}

QList<int> ids(const CustomerTableModel &m)
{
    QList<int> result;
    for (int r = 0; r < m.rowCountQml(); ++r)
        result << m.customerIdAt(r);
    return result;
}

} // namespace

class TestCustomerModel : public QObject
{
    Q_OBJECT

    static void verifyOutOfRange(const CustomerTableModel &m, int r)
    {
        // A failed check returns from this helper only: the calling test is recorded as failed but
        // goes on with its next line.
        QCOMPARE(m.customerIdAt(r), -1);
        QCOMPARE(m.nameAt(r), QString());
        QCOMPARE(m.notesAt(r), QString());
        QCOMPARE(m.phoneAt(r), QString());
        QCOMPARE(m.emailAt(r), QString());
        QVERIFY(m.contactsAt(r).isEmpty());
        QVERIFY(!m.createAt(r).isValid());
        QVERIFY(!m.data(m.index(r, 1)).isValid());
    }

private Q_SLOTS:
    void emptyModel()
    {
        CustomerTableModel m;
        QCOMPARE(m.rowCount(), 0);
        QCOMPARE(m.columnCount(), 5);
        QCOMPARE(m.rowCountQml(), 0);
        QCOMPARE(m.rowForId(1), -1);
        verifyOutOfRange(m, 0);
        verifyOutOfRange(m, -1);
    }

    void setRowsTakesTheListInOneReset()
    {
        CustomerTableModel m;
        QSignalSpy reset(&m, &QAbstractItemModel::modelReset);
        QList<CustomerRow> rows = threeRows();
        // The list is handed over by move and is expected to be empty afterwards, which shows that
        // the model took its contents.
        m.setRows(std::move(rows));
        QVERIFY(rows.isEmpty());
        QCOMPARE(reset.count(), 1);
        QCOMPARE(ids(m), (QList<int>{ 3, 1, 2 }));

        QList<CustomerRow> none;
        // An empty list is a new list too and brings a second reset, after which row 0 is out of
        // range again.
        m.setRows(std::move(none));
        QCOMPARE(reset.count(), 2);
        QCOMPARE(m.rowCountQml(), 0);
        verifyOutOfRange(m, 0);
    }

    void cellsAndAccessors()
    {
        CustomerTableModel m;
        QList<CustomerRow> rows = threeRows();
        rows[2].createAt = QDateTime(); // unreadable creation time
        m.setRows(std::move(rows));

        QCOMPARE(m.data(m.index(0, 0)), QVariant(3));
        QCOMPARE(m.data(m.index(0, 1)).toString(), QStringLiteral("beta"));
        QCOMPARE(m.data(m.index(0, 2)).toString(), QStringLiteral("555-3"));
        QCOMPARE(m.data(m.index(0, 3)).toString(), QStringLiteral("c3@example.com"));
        QCOMPARE(m.data(m.index(0, 4)).toString(), QStringLiteral("2024-03-02"));
        QCOMPARE(m.data(m.index(2, 4)).toString(), QString());
        QVERIFY(!m.createAt(2).isValid());
        QCOMPARE(m.createAt(1), day(3));

        // Only the display role carries values.
        QVERIFY(!m.data(m.index(0, 1), Qt::EditRole).isValid());
        QVERIFY(!m.data(m.index(0, 1), Qt::DecorationRole).isValid());
        // The five columns are numbered 0 to 4, so 5 is the first one past the end.
        QVERIFY(!m.data(m.index(0, 5)).isValid());
        QVERIFY(!m.data(QModelIndex()).isValid());

        // A table: no cell has children.
        QCOMPARE(m.rowCount(m.index(0, 0)), 0);
        QCOMPARE(m.columnCount(m.index(0, 0)), 0);

        QCOMPARE(m.nameAt(1), QStringLiteral("Zed"));
        QCOMPARE(m.notesAt(1), QStringLiteral("Zed notes"));
        QCOMPARE(m.phoneAt(2), QStringLiteral("555-2"));
        QCOMPARE(m.emailAt(2), QStringLiteral("c2@example.com"));
        const QList<QVariantMap> contacts = m.contactsAt(0);
        QCOMPARE(contacts.size(), 3);
        QCOMPARE(contacts.at(0).value(QStringLiteral("type")).toString(),
                 QStringLiteral("address"));
        QCOMPARE(contacts.at(1).value(QStringLiteral("label")).toString(), QStringLiteral("desk"));
        QCOMPARE(contacts.at(2).value(QStringLiteral("value")).toString(),
                 QStringLiteral("c3@example.com"));
        // With three rows, 3 is the first row past the end.
        verifyOutOfRange(m, 3);
        verifyOutOfRange(m, -1);
    }

    void rowForIdTakesTheFirstMatch()
    {
        CustomerTableModel m;
        QList<CustomerRow> rows = threeRows();
        // Id 1 now stands in rows 1 and 3; the lookup has to answer 1, the lower row.
        rows.append(row(1, QStringLiteral("again"), day(4)));
        m.setRows(std::move(rows));
        QCOMPARE(m.rowForId(1), 1);
        QCOMPARE(m.rowForId(2), 2);
        QCOMPARE(m.rowForId(9), -1);
    }

    // QtTest calls this before headers() and runs that test once per row below. Orientation and
    // role travel as plain ints and are cast or passed on in the test; an invalid QVariant as the
    // expected value means that there is no header.
    void headers_data()
    {
        QTest::addColumn<int>("section");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<int>("role");
        QTest::addColumn<QVariant>("expected");
        const int h = Qt::Horizontal;
        const int d = Qt::DisplayRole;
        QTest::newRow("0") << 0 << h << d << QVariant(QStringLiteral("ID"));
        QTest::newRow("1") << 1 << h << d << QVariant(QStringLiteral("Name"));
        QTest::newRow("2") << 2 << h << d << QVariant(QStringLiteral("Phone"));
        QTest::newRow("3") << 3 << h << d << QVariant(QStringLiteral("Email"));
        QTest::newRow("4") << 4 << h << d << QVariant(QStringLiteral("Created at"));
        QTest::newRow("5") << 5 << h << d << QVariant();
        QTest::newRow("-1") << -1 << h << d << QVariant();
        QTest::newRow("vertical") << 0 << int(Qt::Vertical) << d << QVariant();
        QTest::newRow("edit role") << 1 << h << int(Qt::EditRole) << QVariant();
    }

    void headers()
    {
        QFETCH(int, section);
        QFETCH(int, orientation);
        QFETCH(int, role);
        QFETCH(QVariant, expected);
        CustomerTableModel m;
        QCOMPARE(m.headerData(section, Qt::Orientation(orientation), role), expected);
    }

    void inMemorySort_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("order");
        QTest::addColumn<QList<int>>("expected");
        // Names by code units: lower-case after upper-case.
        QTest::newRow("id asc") << 0 << int(Qt::AscendingOrder) << QList<int>{ 1, 2, 3 };
        QTest::newRow("id desc") << 0 << int(Qt::DescendingOrder) << QList<int>{ 3, 2, 1 };
        // 'Z' is 0x5A and 'a' is 0x61, so "Zed" (id 1) comes before "alpha" (id 2) and "beta" (id
        // 3).
        QTest::newRow("name asc") << 1 << int(Qt::AscendingOrder) << QList<int>{ 1, 2, 3 };
        QTest::newRow("name desc") << 1 << int(Qt::DescendingOrder) << QList<int>{ 3, 2, 1 };
        QTest::newRow("created asc") << 4 << int(Qt::AscendingOrder) << QList<int>{ 2, 3, 1 };
        // An order value that is neither 0 nor 1 sorts like descending: day 3, day 2, day 1, hence
        // ids 1, 3, 2.
        QTest::newRow("created, other order value") << 4 << 7 << QList<int>{ 1, 3, 2 };
    }

    void inMemorySort()
    {
        QFETCH(int, column);
        QFETCH(int, order);
        QFETCH(QList<int>, expected);
        CustomerTableModel m;
        m.setRows(threeRows());
        // The spies start after setRows, so they count only what sort emits.
        QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
        QSignalSpy layout(&m, &QAbstractItemModel::layoutChanged);
        m.sort(column, Qt::SortOrder(order));
        QCOMPARE(ids(m), expected);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(layout.count(), 1);
        // Rows move whole: every field stays with its id.
        for (int r = 0; r < 3; ++r)
            QCOMPARE(m.phoneAt(r), QStringLiteral("555-%1").arg(m.customerIdAt(r)));
    }

    // Qt's model checker watches every change; a persistent index (a view's current cell)
    // stays on its customer through a sort.
    void passesTheModelTesterAndKeepsPersistentIndexes()
    {
        CustomerTableModel m;
        // Attached while the model is still empty, so that the tester also sees the rows arrive.
        // In QtTest mode a broken model rule counts as a test failure.
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        m.setRows(threeRows());
        const QPersistentModelIndex current(m.index(0, 2));
        const int id = m.customerIdAt(0);
        m.sort(0, Qt::DescendingOrder);
        QCOMPARE(m.customerIdAt(current.row()), id);
        QCOMPARE(current.column(), 2);
        // A reset drops persistent indexes even when the new list holds the same customers as the
        // old one.
        m.setRows(threeRows());
        QVERIFY(!current.isValid());
    }

    void sortByPhoneOrEmailKeepsTheRows()
    {
        CustomerTableModel m;
        m.setRows(threeRows());
        m.sort(2, Qt::AscendingOrder);
        // Sorting the ids first leaves the resulting row order open and demands only that no row
        // is lost or doubled.
        QList<int> got = ids(m);
        std::sort(got.begin(), got.end());
        QCOMPARE(got, (QList<int>{ 1, 2, 3 }));
    }
};

// A Q_OBJECT class declared in a .cpp file needs its generated moc file included there, after the
// class.
DAYLEDGER_TEST_MAIN(TestCustomerModel)
#include "tst_customer_model.moc"
