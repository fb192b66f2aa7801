#include "DailyStatistics.h"
#include "tst_taskservice_fixture.h"

using namespace TaskFixture;

// The chart's days: the user's local days, the same as the calendar's, without gaps.
class TestDailyStatistics : public Base
{
    Q_OBJECT

    static QString key(QDate day) { return day.toString(QStringLiteral("yyyy-MM-dd")); }

    DailyStatistics::Days load(const QString &from, const QString &to, QDate today)
    {
        DailyStatistics::Days days;
        if (!DailyStatistics(m_db.get()).load(kAnn, from, to, today, &days))
            qWarning("the statistics query failed");
        return days;
    }

private Q_SLOTS:
    void initTestCase() { prepareTemplate(); }
    void init() { freshDatabase(); }

    // Without a lower bound: today − 10 to today + 30, each a whole local day. Today is a few
    // days after New York's change to summer time, so the window spans it.
    void defaultWindowIsWholeLocalDays()
    {
        const QDate today(2026, 3, 12);
        addTask(kAnn, QStringLiteral("first minute"), 1, 0, localTime(2026, 3, 2, 0, 0));
        addTask(kAnn, QStringLiteral("day before"), 1, 0, localTime(2026, 3, 1, 23, 59));
        addTask(kAnn, QStringLiteral("last minute"), 1, 1, localTime(2026, 4, 11, 23, 59));
        addTask(kAnn, QStringLiteral("day after"), 1, 0, localTime(2026, 4, 12, 0, 0));
        addTask(kBen, QStringLiteral("his"), 1, 0, localTime(2026, 3, 5, 12, 0));
        const DailyStatistics::Days days = load(QString(), QString(), today);
        QCOMPARE(days.labels.size(), 41);
        QCOMPARE(days.labels.first(), key(today.addDays(-10)));
        QCOMPARE(days.labels.last(), key(today.addDays(30)));
        QCOMPARE(days.totals.first(), QVariant(1));
        QCOMPARE(days.totals.last(), QVariant(1));
        QCOMPARE(days.totals.count(QVariant(0)), 39);
        QCOMPARE(days.completed.last(), QVariant(1));
        // An upper bound cuts the window; a lower one replaces it.
        QCOMPARE(load(QString(), QStringLiteral("2026-04-11 23:58"), today).labels.size(), 1);
        QCOMPARE(load(QStringLiteral("2026-03-01 23:59"), QString(), today).labels.size(), 43);
    }

    // Every day with a bar counts what the calendar shows on it, done ones included, for tasks
    // either side of local and of UTC midnight.
    void countsEqualTheCalendar()
    {
        const QDateTime start = utcTime(2026, 5, 10, 17, 45);
        for (int i = 0; i < 40; ++i)
            addTask(kAnn, QStringLiteral("t%1").arg(i), 1, i % 3 == 0 ? 1 : 0,
                    start.addSecs(qint64(i) * 4 * 3600 + (i % 2) * 30 * 60));
        const DailyStatistics::Days days = load(QStringLiteral("2026-05-01 00:00"),
                                                QStringLiteral("2026-06-30 00:00"),
                                                QDate(2026, 5, 1));
        TaskService service(m_db.get(), m_ann.get(), nullptr);
        service.loadTasksForRange(QStringLiteral("2026-05-01"), QStringLiteral("2026-06-30"));
        int sum = 0;
        for (int i = 0; i < days.labels.size(); ++i) {
            const QVariantList shown = service.tasksForDate(days.labels.at(i));
            int done = 0;
            for (const QVariant &task : shown)
                done += task.toMap().value(QStringLiteral("active")).toInt();
            QCOMPARE(days.totals.at(i).toInt(), int(shown.size()));
            QCOMPARE(days.completed.at(i).toInt(), done);
            sum += int(shown.size());
        }
        QCOMPARE(sum, 40);
    }

    void axisWithoutGaps_data()
    {
        QTest::addColumn<int>("spanDays");
        QTest::addColumn<int>("labels");
        QTest::newRow("a week") << 6 << 7;
        QTest::newRow("the longest filled")
            << DailyStatistics::kMaxFilledDays - 1 << DailyStatistics::kMaxFilledDays;
        // Longer spans keep to the days with tasks.
        QTest::newRow("longer") << DailyStatistics::kMaxFilledDays << 3;
    }

    void axisWithoutGaps()
    {
        QFETCH(int, spanDays);
        QFETCH(int, labels);
        const QDate first(2026, 1, 5);
        addTask(kAnn, QStringLiteral("first"), 1, 0, localTime(2026, 1, 5, 8, 0));
        addTask(kAnn, QStringLiteral("middle"), 1, 0, localTime(2026, 1, 7, 8, 0));
        const QDate last = first.addDays(spanDays);
        addTask(kAnn, QStringLiteral("last"), 1, 0,
                localTime(last.year(), last.month(), last.day(), 8, 0));
        const DailyStatistics::Days days = load(QStringLiteral("2026-01-01 00:00"), QString(),
                                                QDate(2026, 1, 1));
        QCOMPARE(days.labels.size(), labels);
        QCOMPARE(days.labels.first(), key(first));
        QCOMPARE(days.labels.last(), key(last));
        QCOMPARE(days.totals.count(QVariant(1)), 3);
        if (labels > 3)
            QCOMPARE(days.labels.at(1), key(first.addDays(1)));
    }
};

DAYLEDGER_TEST_MAIN(TestDailyStatistics)
#include "tst_dailystatistics.moc"
