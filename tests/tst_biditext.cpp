/*
 * Checks that labels mixing Arabic and Latin text keep their parts in left-to-right order on
 * screen. The labels come from the table model and from the task service, and Qt's text layout
 * then places them, so the tests compare drawn positions and not the order of characters in the
 * string. The data rows put Arabic into the customer, the task or both, since either can turn the
 * direction of what surrounds it.
 */
#include "BidiText.h"
#include "TaskService.h"
#include "TaskTableModel.h"
#include "TestSupport.h"
#include "tst_taskservice_fixture.h"

#include <QGuiApplication>
#include <QTextLayout>

using namespace Qt::StringLiterals;
using namespace TaskFixture;

namespace {

const QString kArabicName = u"أحمد الفارسي"_s;
const QString kArabicTask = u"إرسال الفاتورة"_s;

// Lays the label out as a label would (its direction found from its own text) and tells
// whether the part at `index` is drawn left of the part at `laterIndex`.
bool drawnLeftOf(const QString &label, int index, int laterIndex)
{
    QTextLayout layout(label);
    QTextOption option;
    // Auto takes the direction from the first strong character, so a label that opens with a bare
    // Arabic name would be laid out from the right.
    option.setTextDirection(Qt::LayoutDirectionAuto);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // Wide enough to keep the label on one line; x positions on different lines could not be
    // compared.
    line.setLineWidth(10000);
    layout.endLayout();
    return line.cursorToX(index) < line.cursorToX(laterIndex);
}

} // namespace

// Names in a right-to-left script inside the labels the table and the calendar compose.
class TestBidiText : public Base
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { prepareTemplate(); }
    void init() { freshDatabase(); }

    void isolationLeavesEmptyTextEmpty()
    {
        QCOMPARE(BidiText::isolate(QString()), QString());
        // U+2068 opens an isolate whose direction comes from its own text and U+2069 closes it.
        // Empty text gets no marks, so it still tests as empty.
        QCOMPARE(BidiText::isolate(u"Acme"_s), u"\u2068Acme\u2069"_s);
    }

    void tableLabelKeepsItsOrder_data()
    {
        QTest::addColumn<QString>("customer");
        QTest::addColumn<QString>("name");
        QTest::newRow("arabic customer") << kArabicName << u"Send invoice"_s;
        QTest::newRow("arabic task") << u"Acme"_s << kArabicTask;
        QTest::newRow("both arabic") << kArabicName << kArabicTask;
    }

    void tableLabelKeepsItsOrder()
    {
        QFETCH(QString, customer);
        QFETCH(QString, name);
        TaskRow row;
        row.id = 1;
        row.name = name;
        row.customerId = 2;
        row.customerName = customer;
        TaskTableModel model;
        model.setRows({ row });
        const QString label = model.data(model.index(0, 1)).toString();
        QVERIFY(!label.isRightToLeft());
        // "[customer] - task": the bracket first, the task after the customer.
        const int customerAt = label.indexOf(customer);
        // Searched from the end, where the task stands, in case the same text occurs earlier.
        const int taskAt = label.lastIndexOf(name);
        QVERIFY(drawnLeftOf(label, 0, customerAt));
        QVERIFY(drawnLeftOf(label, customerAt + customer.size(), taskAt));
    }

    void calendarLabelKeepsTimeFirst_data()
    {
        QTest::addColumn<QString>("customer");
        QTest::addColumn<QString>("name");
        QTest::newRow("arabic customer") << kArabicName << u"Send invoice"_s;
        QTest::newRow("arabic task, no customer") << QString() << kArabicTask;
        QTest::newRow("both arabic") << kArabicName << kArabicTask;
    }

    void calendarLabelKeepsTimeFirst()
    {
        QFETCH(QString, customer);
        QFETCH(QString, name);
        // Id 0 stands for a task without a customer.
        const int customerId = customer.isEmpty() ? 0 : addCustomer(kAnn, customer);
        addTask(kAnn, name, 30, 0, QDateTime(QDate(2026, 3, 5), QTime(20, 15)), customerId);
        TaskService service(m_db.get(), m_ann.get(), nullptr);
        service.loadTasksForRange(u"2026-03-05"_s, u"2026-03-05"_s);
        const QVariantList day = service.tasksForDate(u"2026-03-05"_s);
        QCOMPARE(day.size(), 1);
        const QString label = day.at(0).toMap().value(u"label"_s).toString();
        QVERIFY2(label.startsWith(u"20:15 - "_s), qPrintable(label));
        QVERIFY(!label.isRightToLeft());
        // The time stays at the left edge, before every name.
        const int timeEnd = label.indexOf(u" - "_s);
        QVERIFY(drawnLeftOf(label, 0, timeEnd));
        QVERIFY(drawnLeftOf(label, timeEnd, label.indexOf(name)));
        if (!customer.isEmpty())
            QVERIFY(drawnLeftOf(label, label.indexOf(customer), label.lastIndexOf(name)));
    }
};

// Text layout needs fonts and so a QGuiApplication, which is why the test has a main() of its own.
int main(int argc, char *argv[])
{
    TestSupport::isolate();
    QGuiApplication app(argc, argv);
    TestBidiText tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_biditext.moc"
