/*
 * Feeds stored texts through both readers of StoredTime and requires them to agree: toLocal gives
 * a local date-time, and toMSecsSinceEpoch tells by its result whether the text was one. It then
 * writes a local time as text and reads it back, and passes bounds through boundForColumn.
 * Expected values are UTC instants or come from StoredTime::text, so the cases do not depend on
 * the time zone of the run.
 */
#include "StoredTime.h"
#include "TestSupport.h"

#include <QTimeZone>

// The stored forms are UTC; what a user sees and types is local. Run under an odd offset too.
class TestStoredTime : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsStoredTexts_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QDateTime>("utc"); // invalid: not a date-time
        const QDateTime noon(QDate(2026, 3, 1), QTime(12, 0), QTimeZone::utc());
        QTest::newRow("stored form")
            << QVariant(QStringLiteral("2026-03-01T12:00:00.000Z")) << noon;
        QTest::newRow("milliseconds")
            << QVariant(QStringLiteral("2026-03-01T12:00:00.250Z")) << noon.addMSecs(250);
        QTest::newRow("SQLite's own form")
            << QVariant(QStringLiteral("2026-03-01 12:00:00")) << noon;
        QTest::newRow("no zone") << QVariant(QStringLiteral("2026-03-01T12:00:00")) << noon;
        // The digits count as UTC whatever offset follows them: 12:00+05:30 reads as 12:00 UTC,
        // not as 06:30.
        QTest::newRow("offset is not applied")
            << QVariant(QStringLiteral("2026-03-01T12:00:00+05:30")) << noon;
        QTest::newRow("leap day") << QVariant(QStringLiteral("2028-02-29T23:59:59.999Z"))
                                  << QDateTime(QDate(2028, 2, 29), QTime(23, 59, 59, 999),
                                               QTimeZone::utc());
        QTest::newRow("no such day")
            << QVariant(QStringLiteral("2026-02-30T12:00:00.000Z")) << QDateTime();
        QTest::newRow("hour 24") << QVariant(QStringLiteral("2026-03-01T24:30:00.000Z"))
                                 << QDateTime();
        QTest::newRow("garbage") << QVariant(QStringLiteral("soon")) << QDateTime();
        QTest::newRow("empty") << QVariant(QString()) << QDateTime();
        // A variant with a type but no value. Its toString() is empty, so the second reader gets
        // the same text as in the row above.
        QTest::newRow("NULL") << QVariant(QMetaType::fromType<QString>()) << QDateTime();
    }

    void readsStoredTexts()
    {
        QFETCH(QVariant, stored);
        QFETCH(QDateTime, utc);
        const QDateTime local = StoredTime::toLocal(stored);
        QCOMPARE(local.isValid(), utc.isValid());
        qint64 msecs = -1;
        QCOMPARE(StoredTime::toMSecsSinceEpoch(stored.toString(), &msecs), utc.isValid());
        if (!utc.isValid())
            return;
        // Equal milliseconds would also pass for a result left in UTC, so the time spec is checked
        // on its own.
        QCOMPARE(local.timeSpec(), Qt::LocalTime);
        QCOMPARE(local.toMSecsSinceEpoch(), utc.toMSecsSinceEpoch());
        QCOMPARE(msecs, utc.toMSecsSinceEpoch());
    }

    void writesTheStoredFormAndReadsItBack()
    {
        // Late on the last day of the year: five hours west of Greenwich the UTC text already
        // reads 2027-01-01T04:30.
        const QDateTime local(QDate(2026, 12, 31), QTime(23, 30));
        const QString text = StoredTime::text(local);
        QVERIFY(text.endsWith(QLatin1Char('Z')));
        // Ten characters of date, the T, eight of time, four for the point and milliseconds, and
        // the Z.
        QCOMPARE(text.size(), 24);
        QCOMPARE(StoredTime::toLocal(text), local);
    }

    void boundsAsThePagesWriteThem_data()
    {
        QTest::addColumn<QString>("bound");
        QTest::addColumn<QString>("expected");
        const QDateTime local(QDate(2026, 3, 10), QTime(9, 5));
        // The bound is a local minute: at UTC+05:30 it becomes 2026-03-10T03:35:00.000Z.
        QTest::newRow("local minute") << "2026-03-10 09:05" << StoredTime::text(local);
        QTest::newRow("other text as it is") << "2026-03-10"
                                             << "2026-03-10";
        QTest::newRow("no such minute as it is") << "2026-03-10 25:00"
                                                 << "2026-03-10 25:00";
        QTest::newRow("empty") << ""
                               << "";
    }

    void boundsAsThePagesWriteThem()
    {
        QFETCH(QString, bound);
        QFETCH(QString, expected);
        QCOMPARE(StoredTime::boundForColumn(bound), expected);
    }
};

DAYLEDGER_TEST_MAIN(TestStoredTime)
#include "tst_storedtime.moc"
