/*
 * Checks how SettingsService stores, normalises and announces its values. The tests set values
 * through the service, then look at its signals, at a second service, at a QSettings object with
 * the same names or at the file itself. QSettings objects with the same names share their data
 * within a process, so a change shows in the other object before it reaches the disk. init()
 * clears the stored settings before each test and data row, so each starts from the defaults.
 */
#include "SettingsService.h"
#include "SettingsStore.h"
#include "TestSupport.h"

#include <QSignalSpy>

class TestSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { TestSupport::clearSettings(); }

    void defaultsWithoutFile()
    {
        SettingsService s;
        QCOMPARE(s.notifyMinutes(), 10);
        QCOMPARE(s.soundFile(), QString());
        QCOMPARE(s.dbPath(), QString());
        QCOMPARE(s.keepRemindingWhenClosed(), false);
    }

    // A setter compares the cleaned value with the current one and does nothing if they are equal.
    // The first four calls pass the defaults.
    void sameValueEmitsAndWritesNothing()
    {
        SettingsService s;
        QSignalSpy minutes(&s, &SettingsService::notifyMinutesChanged);
        QSignalSpy sound(&s, &SettingsService::soundFileChanged);
        QSignalSpy db(&s, &SettingsService::dbPathChanged);
        QSignalSpy keep(&s, &SettingsService::keepRemindingWhenClosedChanged);
        s.setNotifyMinutes(10);
        s.setSoundFile(QString());
        // Blanks alone are trimmed to an empty path, which is what is already set.
        s.setDbPath(QStringLiteral("   "));
        s.setKeepRemindingWhenClosed(false);
        QCOMPARE(minutes.count(), 0);
        QCOMPARE(sound.count(), 0);
        QCOMPARE(db.count(), 0);
        QCOMPARE(keep.count(), 0);
        // A second view of the same store: no keys means that the defaults were not written
        // either.
        QSettings store(QStringLiteral("Brisvale"), QStringLiteral("OrvaneQtQml3"));
        QVERIFY(store.allKeys().isEmpty());

        s.setNotifyMinutes(15);
        // The second 15 is no change, so the count stays at 1.
        s.setNotifyMinutes(15);
        QCOMPARE(minutes.count(), 1);
        QCOMPARE(store.value(QStringLiteral("notifyMinutes")).toInt(), 15);
    }

    void paths_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("sound");
        QTest::addColumn<QString>("db");
        QTest::newRow("plain") << "/tmp/a b.wav"
                               << "/tmp/a b.wav"
                               << "/tmp/a b.wav";
        // A file URL becomes a local path with its percent escapes decoded: %20 turns into a
        // blank.
        QTest::newRow("file url") << "file:///tmp/a%20b.wav"
                                  << "/tmp/a b.wav"
                                  << "/tmp/a b.wav";
        QTest::newRow("capital scheme") << "FILE:///tmp/x.db"
                                        << "/tmp/x.db"
                                        << "/tmp/x.db";
        // A sound path is kept as given, blanks included, while the database path is trimmed.
        QTest::newRow("spaces kept for sound only") << "  /tmp/x.db "
                                                    << "  /tmp/x.db "
                                                    << "/tmp/x.db";
        // The bracket opens an IPv6 host that is never closed, so this is no valid URL and stays
        // as typed.
        QTest::newRow("invalid url") << "file://[x/a.db"
                                     << "file://[x/a.db"
                                     << "file://[x/a.db";
    }

    void paths()
    {
        QFETCH(QString, input);
        QFETCH(QString, sound);
        QFETCH(QString, db);
        SettingsService s;
        QSignalSpy soundSpy(&s, &SettingsService::soundFileChanged);
        QSignalSpy dbSpy(&s, &SettingsService::dbPathChanged);
        s.setSoundFile(input);
        s.setDbPath(input);
        QCOMPARE(s.soundFile(), sound);
        QCOMPARE(s.dbPath(), db);
        // No expected path is empty, so each row changes the default and must signal exactly once.
        QCOMPARE(soundSpy.count(), 1);
        QCOMPARE(dbSpy.count(), 1);
    }

    void valuesSurviveNewObject()
    {
        {
            // This object is gone before the values are read, so they must come from the store.
            SettingsService s;
            s.setNotifyMinutes(42);
            s.setSoundFile(QStringLiteral("/tmp/ding.mp3"));
            s.setDbPath(QStringLiteral("/tmp/other.db"));
            s.setKeepRemindingWhenClosed(true);
        }
        SettingsService again;
        QCOMPARE(again.keepRemindingWhenClosed(), true);
        QCOMPARE(again.notifyMinutes(), 42);
        QCOMPARE(again.soundFile(), QStringLiteral("/tmp/ding.mp3"));
        QCOMPARE(again.dbPath(), QStringLiteral("/tmp/other.db"));

        // Clearing a path has to be stored too, or the next object would bring the old one back.
        again.setDbPath(QString());
        SettingsService cleared;
        QCOMPARE(cleared.dbPath(), QString());
    }

    // The file names the database and holds every user's search texts: its owner's only,
    // from the start and after every rewrite.
    void fileIsOwnerOnly_data()
    {
        QTest::addColumn<bool>("existed"); // as an earlier version left it, readable by all
        QTest::newRow("created") << false;
        QTest::newRow("left open before") << true;
    }

    void fileIsOwnerOnly()
    {
        QFETCH(bool, existed);
        const QString path = SettingsStore::fileName();
        // Ensures that the "created" row starts without a file.
        QFile::remove(path);
        if (existed) {
            // The temporary object writes its value when it is destroyed at the end of the
            // statement. The file must exist before its permissions can be opened up.
            QSettings(QStringLiteral("Brisvale"), QStringLiteral("OrvaneQtQml3"))
                .setValue(QStringLiteral("notifyMinutes"), 20);
            QVERIFY(QFile::setPermissions(path,
                                          QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                              | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        }
        // Compares for equality, so one bit for the group or others is enough to fail. Qt reports
        // the current user's rights beside the owner's, hence both pairs.
        const auto ownerOnly = [&path] {
            return QFile::permissions(path)
                == (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                    | QFileDevice::WriteUser);
        };
        SettingsService settings;
        // 20 shows that the existing file was really read, not replaced by defaults.
        QCOMPARE(settings.notifyMinutes(), existed ? 20 : 10);
        settings.setNotifyMinutes(30);
        // Writes pending changes to disk, including those of the service, so that the check sees
        // the finished file.
        QSettings(QStringLiteral("Brisvale"), QStringLiteral("OrvaneQtQml3")).sync();
        QVERIFY(ownerOnly());
        settings.setSoundFile(QStringLiteral("/tmp/bell.wav"));
        QSettings(QStringLiteral("Brisvale"), QStringLiteral("OrvaneQtQml3")).sync();
        QVERIFY(ownerOnly());
        // Proves that the file whose permissions were checked is the one that got the new value.
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(written.readAll().contains("bell.wav"));
    }

    // A stored text that is no number reads as 0, not 10: the default stands in for a missing
    // value, not for a bad one.
    void garbageMinutesReadAsZero()
    {
        {
            QSettings store(QStringLiteral("Brisvale"), QStringLiteral("OrvaneQtQml3"));
            store.setValue(QStringLiteral("notifyMinutes"), QStringLiteral("soon"));
        }
        SettingsService s;
        QCOMPARE(s.notifyMinutes(), 0);
    }
};

DAYLEDGER_TEST_MAIN(TestSettings)
#include "tst_settings.moc"
