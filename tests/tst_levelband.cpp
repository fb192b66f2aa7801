/*
 * Checks the mapping from a level to its band at the edges of the three bands, then compares the
 * C++ rule with the SQL condition built for the same band. The second test fills an in-memory
 * table and expects each band's condition to select the levels the C++ rule puts there.
 */
#include "DbManager.h"
#include "LevelBand.h"
#include "TestSupport.h"

#include <QSqlQuery>

// The band rule exists in C++ and as SQL; both must put every level into the same band.
class TestLevelBand : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void bandsAtTheirEdges_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("band");
        QTest::newRow("1") << 1 << int(LevelBand::Low);
        QTest::newRow("20") << 20 << int(LevelBand::Low);
        QTest::newRow("21") << 21 << int(LevelBand::Medium);
        QTest::newRow("50") << 50 << int(LevelBand::Medium);
        QTest::newRow("51") << 51 << int(LevelBand::High);
        QTest::newRow("100") << 100 << int(LevelBand::High);
    }

    void bandsAtTheirEdges()
    {
        QFETCH(int, level);
        QFETCH(int, band);
        QCOMPARE(int(LevelBand::of(level)), band);
        // A band's filter value must lead back to that band: it is itself a number that of()
        // accepts as a level.
        QVERIFY(LevelBand::isFilterValue(LevelBand::filterValue(LevelBand::Band(band))));
        QCOMPARE(LevelBand::of(LevelBand::filterValue(LevelBand::Band(band))),
                 LevelBand::Band(band));
    }

    void sqlAgreesWithTheRule()
    {
        DbManager db;
        QVERIFY(db.open(QStringLiteral(":memory:")));
        QSqlQuery q(db.database());
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE t (level INTEGER)")));
        // Runs from -1 to 101, past the edges 1 and 100 tested above, so the two forms must also
        // agree on levels outside that range.
        for (int level = -1; level <= 101; ++level)
            QVERIFY(q.exec(QStringLiteral("INSERT INTO t VALUES (%1)").arg(level)));
        for (const LevelBand::Band band : { LevelBand::Low, LevelBand::Medium, LevelBand::High }) {
            QVERIFY(q.exec(QStringLiteral("SELECT level FROM t WHERE ")
                           + LevelBand::sqlCondition(band, QStringLiteral("level"))));
            QList<int> selected;
            while (q.next())
                selected << q.value(0).toInt();
            QList<int> expected;
            for (int level = -1; level <= 101; ++level) {
                if (LevelBand::of(level) == band)
                    expected << level;
            }
            QCOMPARE(selected, expected);
        }
    }
};

DAYLEDGER_TEST_MAIN(TestLevelBand)
#include "tst_levelband.moc"
