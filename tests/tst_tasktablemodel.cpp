/*
 * Feeds lists of TaskRow to a TaskTableModel through setRows() and reads the results back through
 * the row accessors, data(), headerData() and the model's signals. The helpers at the top build
 * the input and turn the current row order into a list of ids. Since row() derives several fields
 * from the id, many expected values follow from the id alone. Test functions build their own model
 * and share no rows, while the functions ending in _data supply the table that the function of the
 * same name fetches.
 */
#include "TaskTableModel.h"
#include "TestSupport.h"

#include <QAbstractItemModelTester>
#include <QLocale>
#include <QSignalSpy>

using namespace Qt::StringLiterals;

namespace {

// The id fixes level, done flag and customer id: id 7 with a customer gives level 70, not done,
// customer 107, and id 4 without one gives level 40, done, customer 0. A date left out stays an
// invalid QDateTime, which stands for "no due time" or "no creation time".
TaskRow row(int id, const QString &name, const QString &customerName = QString(),
            const QDateTime &expireAt = QDateTime(), const QDateTime &createAt = QDateTime())
{
    TaskRow r;
    r.id = id;
    r.name = name;
    r.notes = QStringLiteral("notes of ") + name;
    r.level = id * 10;
    r.active = id % 2 == 0;
    r.customerId = customerName.isEmpty() ? 0 : 100 + id;
    r.customerName = customerName;
    r.expireAt = expireAt;
    r.createAt = createAt;
    return r;
}

// Reads the ids from top to bottom through taskIdAt(), so the list shows the order the model holds
// after setRows() or sort().
QList<int> ids(const TaskTableModel &model)
{
    QList<int> result;
    for (int i = 0; i < model.rowCountQml(); ++i)
        result << model.taskIdAt(i);
    return result;
}

// A fixed local time in March 2026, which keeps formatted text predictable: at(5, 14) is shown as
// "2026-03-05 14:00".
QDateTime at(int day, int hour)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, 0));
}

} // namespace

class TestTaskTableModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Two rows occupy indexes 0 and 1, so -1 and 2 are the nearest misses on either side; in an
    // empty model even 0 is outside.
    void neutralValuesOutsideTheRows_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("row");
        QTest::newRow("empty model") << 0 << 0;
        QTest::newRow("before the first row") << 2 << -1;
        QTest::newRow("after the last row") << 2 << 2;
    }

    void neutralValuesOutsideTheRows()
    {
        QFETCH(int, rows);
        QFETCH(int, row);
        TaskTableModel model;
        QList<TaskRow> list;
        // The leading :: is needed because the fetched int named row hides the helper. The rows
        // have a customer and both dates, so a neutral answer below cannot come from a row that
        // merely lacks the value.
        for (int i = 1; i <= rows; ++i)
            list << ::row(i, QStringLiteral("t%1").arg(i), QStringLiteral("C"), at(20, 9),
                          at(1, 9));
        model.setRows(std::move(list));

        QCOMPARE(model.rowCountQml(), rows);
        QCOMPARE(model.rowCount(), rows);
        QCOMPARE(model.columnCount(), 6);
        // For ids and level, -1 means that there is no such row. That differs from customer id 0,
        // which an existing row without a customer returns.
        QCOMPARE(model.taskIdAt(row), -1);
        QCOMPARE(model.nameAt(row), QString());
        QCOMPARE(model.notesAt(row), QString());
        QCOMPARE(model.levelAt(row), -1);
        QCOMPARE(model.activeAt(row), false);
        QVERIFY(!model.expireAt(row).isValid());
        QVERIFY(!model.createAt(row).isValid());
        QCOMPARE(model.customerIdAt(row), -1);
        QCOMPARE(model.customerNameAt(row), QString());
        // The ids run from 1 to rows, so 1 + rows is the first unused one: 1 for the empty model,
        // 3 for two rows.
        QCOMPARE(model.rowForId(1 + rows), -1);
        QVERIFY(!model.data(model.index(row, 0)).isValid());
        // Column 6 is one past the last of the six columns.
        QVERIFY(!model.data(model.index(0, 6)).isValid());
    }

    void accessorsAndRowForId()
    {
        TaskTableModel model;
        // Shares id 7 with the first row and is placed last, so a lookup in which later rows
        // replace earlier ones would return 2 instead of 0.
        TaskRow duplicate = row(7, QStringLiteral("again"));
        model.setRows(
            { row(7, QStringLiteral("first"), QStringLiteral("Acme"), at(20, 9), at(1, 8)),
              row(4, QStringLiteral("plain")), duplicate });
        QCOMPARE(model.taskIdAt(0), 7);
        QCOMPARE(model.nameAt(0), QStringLiteral("first"));
        QCOMPARE(model.notesAt(0), QStringLiteral("notes of first"));
        QCOMPARE(model.levelAt(0), 70);
        QCOMPARE(model.activeAt(1), true);
        QCOMPARE(model.expireAt(0), at(20, 9));
        QCOMPARE(model.createAt(0), at(1, 8));
        QCOMPARE(model.customerIdAt(0), 107);
        QCOMPARE(model.customerNameAt(0), QStringLiteral("Acme"));
        QCOMPARE(model.customerIdAt(1), 0);
        QCOMPARE(model.customerNameAt(1), QString());
        QCOMPARE(model.rowForId(4), 1);
        QCOMPARE(model.rowForId(7), 0); // two rows with id 7: the first
    }

    // Enum values travel as int and headers() casts the orientation back. The int() casts matter
    // because QTest requires the streamed type to match the column type exactly.
    void headers_data()
    {
        QTest::addColumn<int>("section");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<int>("role");
        QTest::addColumn<QVariant>("expected");
        const int h = Qt::Horizontal;
        const int d = Qt::DisplayRole;
        const QStringList titles{ u"ID"_s,   u"Name"_s,      u"Level"_s,
                                  u"Done"_s, u"Expire at"_s, u"Created at"_s };
        // Row n of the table expects title n, so this list also pins the column order that the
        // cell and sort tests address by number.
        for (int section = 0; section < titles.size(); ++section)
            QTest::addRow("%d", section) << section << h << d << QVariant(titles.at(section));
        // From here on no title applies, and headerData() has to answer with an invalid QVariant.
        QTest::newRow("past the last column") << 6 << h << d << QVariant();
        QTest::newRow("vertical") << 0 << int(Qt::Vertical) << d << QVariant();
        QTest::newRow("edit role") << 0 << h << int(Qt::EditRole) << QVariant();
        QTest::newRow("tool tip role") << 1 << h << int(Qt::ToolTipRole) << QVariant();
    }

    void headers()
    {
        QFETCH(int, section);
        QFETCH(int, orientation);
        QFETCH(int, role);
        QFETCH(QVariant, expected);
        TaskTableModel model;
        QCOMPARE(model.headerData(section, Qt::Orientation(orientation), role), expected);
    }

    void cells()
    {
        TaskTableModel model;
        // The two rows complement each other: id 3 is not done and has a customer and a creation
        // time, while id 4 is done and has neither.
        model.setRows(
            { row(3, QStringLiteral("Call"), QStringLiteral("Acme"), QDateTime(), at(5, 14)),
              row(4, QStringLiteral("Mail")) });
        const auto cell = [&model](int r, int c, int role = Qt::DisplayRole) {
            return model.data(model.index(r, c), role);
        };
        QCOMPARE(cell(0, 0), QVariant(3));
        // U+2068 and U+2069 isolate the text between them, so a right-to-left customer or task
        // name cannot reorder the brackets and the dash. Without a customer the cell is the bare
        // name.
        QCOMPARE(cell(0, 1), QVariant(QStringLiteral(u"[\u2068Acme\u2069] - \u2068Call\u2069")));
        QCOMPARE(cell(1, 1), QVariant(QStringLiteral("Mail")));
        QCOMPARE(cell(0, 2), QVariant(30));
        QCOMPARE(cell(0, 3), QVariant(false));
        QCOMPARE(cell(1, 3), QVariant(true));
        QCOMPARE(cell(0, 4), QVariant(QString())); // no due time
        QCOMPARE(cell(0, 5), QVariant(QStringLiteral("2026-03-05 14:00")));
        QCOMPARE(cell(1, 5), QVariant(QString())); // invalid creation time
        QVERIFY(!cell(0, 1, Qt::EditRole).isValid());
        // UserRole itself goes unanswered, so the custom roles used in rowRoles() have to lie at
        // other values.
        QVERIFY(!cell(0, 0, Qt::UserRole).isValid());
    }

    // The remaining time counts whole days and whole hours, both rounded down: 107940 seconds are
    // 1 day and 21540 seconds, which gives "1d 5h". The spare minutes absorb the time that passes
    // before the model reads the clock; exactly 12 days could already show as "11d 23h".
    void expireCell_data()
    {
        QTest::addColumn<qint64>("secondsFromNow");
        QTest::addColumn<QString>("remaining");
        QTest::newRow("overdue") << qint64(-3600) << QString();
        QTest::newRow("59 minutes") << qint64(59 * 60) << QStringLiteral("0d 0h");
        QTest::newRow("1 day 5 h 59 min")
            << qint64(86400 + 5 * 3600 + 59 * 60) << QStringLiteral("1d 5h");
        QTest::newRow("12 days 30 min") << qint64(12 * 86400 + 30 * 60) << QStringLiteral("12d 0h");
    }

    void expireCell()
    {
        QFETCH(qint64, secondsFromNow);
        QFETCH(QString, remaining);
        // The weekday stays English under another locale.
        const QLocale previous;
        // Has to be in force while data() formats the cell, and previous has to be taken first
        // because it copies the default locale.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const QDateTime due = QDateTime::currentDateTime().addSecs(secondsFromNow);
        TaskTableModel model;
        model.setRows({ row(1, QStringLiteral("t"), QString(), due) });
        const QString text = model.data(model.index(0, 4)).toString();
        // Restored before the comparison, because a failing QCOMPARE returns at once and would
        // leave later tests running in German.
        QLocale::setDefault(previous);
        // The separating space is added even when remaining is empty, so the text of an overdue
        // task ends in a space.
        const QString expected = QLocale::c().toString(due, QStringLiteral("yyyy-MM-dd HH:mm ddd"))
            + QLatin1Char(' ') + remaining;
        QCOMPARE(text, expected);
    }

    // The rows start in ascending id order, so the cases expect other orders; one that matched the
    // start would pass even if sort() did nothing.
    void sortReordersTheRowsHeld_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("order");
        QTest::addColumn<QList<int>>("expected");
        // rows: 1 "cherry" due 20th, 2 "Banana" no due, 3 "apple" due 10th, 4 "Date" due 15th
        QTest::newRow("id descending") << 0 << int(Qt::DescendingOrder) << QList<int>{ 4, 3, 2, 1 };
        // Names compare by character code, not alphabetically by locale: B (66) and D (68) come
        // before a (97) and c (99), giving ids 2, 4, 3, 1.
        QTest::newRow("name: upper case first")
            << 1 << int(Qt::AscendingOrder) << QList<int>{ 2, 4, 3, 1 };
        QTest::newRow("level descending")
            << 2 << int(Qt::DescendingOrder) << QList<int>{ 4, 3, 2, 1 };
        // A missing due time counts as earlier than a real one: none, 10th, 15th, 20th gives ids
        // 2, 3, 4, 1.
        QTest::newRow("due: invalid first")
            << 4 << int(Qt::AscendingOrder) << QList<int>{ 2, 3, 4, 1 };
        QTest::newRow("due descending: invalid last")
            << 4 << int(Qt::DescendingOrder) << QList<int>{ 1, 4, 3, 2 };
        // Creation days run against the ids, from the 4th for id 1 down to the 1st for id 4, so
        // ascending order reverses the list.
        QTest::newRow("created") << 5 << int(Qt::AscendingOrder) << QList<int>{ 4, 3, 2, 1 };
    }

    void sortReordersTheRowsHeld()
    {
        QFETCH(int, column);
        QFETCH(int, order);
        QFETCH(QList<int>, expected);
        TaskTableModel model;
        model.setRows({ row(1, QStringLiteral("cherry"), QString(), at(20, 9), at(4, 9)),
                        row(2, QStringLiteral("Banana"), QString(), QDateTime(), at(3, 9)),
                        row(3, QStringLiteral("apple"), QString(), at(10, 9), at(2, 9)),
                        row(4, QStringLiteral("Date"), QString(), at(15, 9), at(1, 9)) });
        // The spies are attached after setRows(), so the reset it causes is not counted.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy layout(&model, &QAbstractItemModel::layoutChanged);
        // Has to be registered before sort() runs. It also acts as a check: the test fails if this
        // exact message never arrives.
        QTest::ignoreMessage(QtDebugMsg,
                             qPrintable(QStringLiteral("Sorting by column %1 order %2")
                                            .arg(column)
                                            .arg(order == Qt::AscendingOrder
                                                     ? QStringLiteral("Qt::AscendingOrder")
                                                     : QStringLiteral("Qt::DescendingOrder"))));
        model.sort(column, Qt::SortOrder(order));
        QCOMPARE(ids(model), expected);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(reset.count(), 0);
        // Sorting has to announce itself as one layout change. A reset would make views drop their
        // selection and current cell.
        QCOMPARE(layout.count(), 1);
        // Sorted by descending id, task 2 lands in row 2, which first held task 3 (not done), so
        // moving the ids alone would give false here.
        QCOMPARE(model.activeAt(model.rowForId(2)), true); // rows move whole
    }

    // Qt's model checker watches every change; a persistent index (a view's current cell)
    // stays on its task through a sort.
    void passesTheModelTesterAndKeepsPersistentIndexes()
    {
        TaskTableModel model;
        // Attached while the model is still empty, so it also observes the first setRows(). In
        // QtTest mode a broken model rule counts as a test failure.
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setRows({ row(1, QStringLiteral("b"), QStringLiteral("C"), at(20, 9), at(4, 9)),
                        row(2, QStringLiteral("a"), QString(), QDateTime(), at(3, 9)),
                        row(3, QStringLiteral("c"), QString(), at(10, 9), at(2, 9)) });
        // The table is flat: a cell used as parent has no rows or columns beneath it.
        QCOMPARE(model.rowCount(model.index(0, 0)), 0);
        QCOMPARE(model.columnCount(model.index(0, 0)), 0);
        const QPersistentModelIndex current(model.index(0, 1)); // task 1
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Sorting by column")));
        // By name the order becomes a (2), b (1), c (3), so task 1 moves from row 0 to row 1 and
        // the persistent index has to follow.
        model.sort(1, Qt::AscendingOrder);
        QCOMPARE(model.taskIdAt(current.row()), 1);
        QCOMPARE(current.column(), 1);
        QCOMPARE(model.data(current, TaskTableModel::TaskIdRole), QVariant(1));
        QList<TaskRow> none;
        model.setRows(std::move(none));
        // Replacing the rows is a reset, which invalidates persistent indexes, even those that
        // followed a sort.
        QVERIFY(!current.isValid());
    }

    void rowRoles()
    {
        TaskTableModel model;
        // Taken once so that both due times share a base. The offsets of a minute and an hour
        // leave room for the model to read the clock slightly later.
        const QDateTime now = QDateTime::currentDateTime();
        TaskRow late = row(3, QStringLiteral("late"), QString(), now.addSecs(-60));
        // The level from row() is overwritten to probe the band limits: 20 is still band 0, 21 is
        // already band 1, and 51 is in band 2.
        late.level = 21;
        TaskRow later = row(6, QStringLiteral("later"), QString(), now.addSecs(3600));
        later.level = 51;
        TaskRow undated = row(1, QStringLiteral("undated"));
        undated.level = 20;
        model.setRows({ late, later, undated });
        const QHash<int, QByteArray> names = model.roleNames();
        QCOMPARE(names.value(TaskTableModel::OverdueRole), QByteArray("overdue"));
        QCOMPARE(names.value(TaskTableModel::LevelBandRole), QByteArray("levelBand"));
        // Overriding roleNames() replaces the inherited table, so the standard names have to be
        // carried over for views that use "display".
        QCOMPARE(names.value(Qt::DisplayRole), QByteArray("display"));
        // Reads through column 4 throughout, although id, level and done have other columns: these
        // roles describe the whole row.
        const auto role = [&model](int r, int role) { return model.data(model.index(r, 4), role); };
        QCOMPARE(role(0, TaskTableModel::OverdueRole), QVariant(true));
        QCOMPARE(role(1, TaskTableModel::OverdueRole), QVariant(false));
        QCOMPARE(role(2, TaskTableModel::OverdueRole), QVariant(false)); // no due time
        QCOMPARE(role(0, TaskTableModel::LevelBandRole), QVariant(1));
        QCOMPARE(role(1, TaskTableModel::LevelBandRole), QVariant(2));
        QCOMPARE(role(2, TaskTableModel::LevelBandRole), QVariant(0));
        QCOMPARE(role(1, TaskTableModel::LevelRole), QVariant(51));
        QCOMPARE(role(1, TaskTableModel::DoneRole), QVariant(true));
        QCOMPARE(role(1, TaskTableModel::TaskIdRole), QVariant(6));
    }

    void setRowsTakesTheListOver()
    {
        TaskTableModel model;
        model.setRows({ row(1, QStringLiteral("old")) });
        // Attached after the first setRows(), so only the replacement is counted.
        QSignalSpy aboutToReset(&model, &QAbstractItemModel::modelAboutToBeReset);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QList<TaskRow> rows{ row(9, QStringLiteral("b")), row(5, QStringLiteral("a")) };
        model.setRows(std::move(rows));
        // Looks at the moved-from list on purpose: the model has to take its contents, not copy
        // them.
        QVERIFY(rows.isEmpty());
        QCOMPARE(aboutToReset.count(), 1);
        QCOMPARE(reset.count(), 1);
        // The order given is kept unsorted and the old row is gone. The extra parentheses stop the
        // macro from splitting the list at its comma.
        QCOMPARE(ids(model), (QList<int>{ 9, 5 }));
    }
};

// The .moc file has to be included below because a class with Q_OBJECT is defined in this source
// file.
DAYLEDGER_TEST_MAIN(TestTaskTableModel)
#include "tst_tasktablemodel.moc"
