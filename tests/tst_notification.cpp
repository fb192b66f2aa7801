/*
 * Checks when NotificationService reminds of a due task, when it keeps quiet, and what it does
 * with the chosen sound file. Tasks go in through TaskService on a real database, checkDue() is
 * called by hand instead of waiting for the timer, and a QSignalSpy counts taskDueSoon, which
 * carries the task's id, name and due text. Database and account last for the whole run, while
 * init() builds the settings, model, task service and notifier anew for each test. Cases that turn
 * on exact seconds replace the notifier's clock and step it themselves. The sound cases let a real
 * QMediaPlayer load the file.
 */
#include "AuthService.h"
#include "DbManager.h"
#include "NotificationService.h"
#include "SettingsService.h"
#include "TaskService.h"
#include "TaskTableModel.h"
#include "TestSupport.h"

#include <QAudioOutput>
#include <QFile>
#include <QMediaPlayer>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QtEndian>

#include <memory>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// A mono 16-bit PCM WAV of a square wave, long enough to be caught playing.
QByteArray squareWav(int milliseconds)
{
    const int rate = 8000;
    const int samples = rate * milliseconds / 1000;
    // Two bytes a sample: 3000 ms give 24000 samples and 48000 bytes. The buffer may start
    // uninitialized because the loop writes all of it; 20 samples up and 20 down make a 200 Hz
    // tone.
    QByteArray pcm(samples * 2, Qt::Uninitialized);
    for (int i = 0; i < samples; ++i)
        qToLittleEndian<qint16>(i % 40 < 20 ? 6000 : -6000, pcm.data() + 2 * i);

    QByteArray wav;
    // The length is passed to append() because these bytes may hold zeros, at which a plain C
    // string would end.
    auto u32 = [&wav](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        wav.append(b, 4);
    };
    auto u16 = [&wav](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        wav.append(b, 2);
    };
    wav.append("RIFF");
    // The RIFF size counts what follows this field: 4 bytes of "WAVE", 24 of the fmt chunk, 8 of
    // the data header, then the samples. 200 ms of sound, 3200 bytes, give 3236.
    u32(36 + pcm.size());
    wav.append("WAVEfmt ");
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(rate);
    // Bytes per second, then bytes per sample frame and bits per sample; the three must agree with
    // the rate and the 16-bit mono samples above.
    u32(rate * 2);
    u16(2);
    u16(16);
    wav.append("data");
    u32(pcm.size());
    return wav + pcm;
}

} // namespace

// The members are declared in the order they depend on each other, since the services take raw
// pointers to the ones they use; cleanup() and cleanupTestCase() take them down from the other
// end.
class TestNotification : public QObject
{
    Q_OBJECT

    std::unique_ptr<DbManager> m_db;
    std::unique_ptr<SettingsService> m_settings;
    std::unique_ptr<TaskTableModel> m_model;
    std::unique_ptr<AuthService> m_auth;
    std::unique_ptr<TaskService> m_tasks;
    std::unique_ptr<NotificationService> m_notifier;

    // Creates a task due the given number of minutes from now and returns its id and
    // the due text a reminder should carry.
    int addTask(const QString &name, int minutesFromNow, QString *dueText = nullptr,
                bool done = false)
    {
        // A negative number of minutes makes a task that is already overdue. This is the system
        // clock, not one given to setClock().
        const QDateTime due = QDateTime::currentDateTimeUtc().addSecs(minutesFromNow * 60);
        if (!m_tasks->createTask(name, due, done, 30))
            return -1;
        if (dueText)
            *dueText = localText(due);
        // The id is looked up by name, so a name may be used once per test; init() empties the
        // table between tests. -1 means that the task was not created or not found.
        QSqlQuery q(m_db->database());
        q.prepare(QStringLiteral("SELECT id FROM tasks WHERE name = :name"));
        q.bindValue(QStringLiteral(":name"), name);
        return q.exec() && q.next() ? q.value(0).toInt() : -1;
    }

    // The newest task, provided it is asked for right after the task was created. On an empty
    // table max(id) is NULL and the result 0; -1 is for a failed query only.
    int lastTaskId() const
    {
        QSqlQuery q(m_db->database());
        return q.exec(QStringLiteral("SELECT max(id) FROM tasks")) && q.next() ? q.value(0).toInt()
                                                                               : -1;
    }

    // Cuts the seconds off rather than rounding, so two due times within one minute give the same
    // text.
    static QString localText(const QDateTime &utc)
    {
        return QDateTime::fromSecsSinceEpoch(utc.toSecsSinceEpoch(), Qt::UTC)
            .toLocalTime()
            .toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    }

    // An empty path tells the caller that the file could not be opened or written in full. The
    // file is closed on return, so the player can read it at once.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = TestSupport::isolate().path() + QLatin1Char('/') + name;
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return {};
        return path;
    }

private Q_SLOTS:
    // One database and one account per run: the key derivation of a sign-up is slow.
    void initTestCase()
    {
        m_db = std::make_unique<DbManager>();
        QVERIFY(m_db->open(TestSupport::freshDbPath()));
        m_db->createSchema();
        m_auth = std::make_unique<AuthService>(m_db.get());
        QVERIFY(m_auth->registerUser(QStringLiteral("anna"), QStringLiteral("password1"),
                                     QStringLiteral("Anna")));
    }

    void init()
    {
        // Must come before SettingsService is built, so that it starts without what an earlier
        // test had stored.
        TestSupport::clearSettings();
        QSqlQuery(m_db->database()).exec(QStringLiteral("DELETE FROM tasks"));
        // Some tests end signed out. Signing in only when needed spares the others a slow key
        // derivation.
        if (!m_auth->loggedIn())
            QVERIFY(m_auth->login(QStringLiteral("anna"), QStringLiteral("password1")));
        m_settings = std::make_unique<SettingsService>();
        m_model = std::make_unique<TaskTableModel>();
        m_tasks = std::make_unique<TaskService>(m_db.get(), m_auth.get(), m_model.get());
        m_notifier = std::make_unique<NotificationService>(m_tasks.get(), m_settings.get());
        // Sign-out reaches the notifier through this connection, and the sign-out cases count on
        // it. It ends with the notifier, so the longer-lived AuthService never calls into a
        // deleted one.
        connect(m_auth.get(), &AuthService::loggedOut, m_notifier.get(),
                &NotificationService::clearNotified);
        // The ten-minute window behind the numbers below: a task due in 5 minutes is inside it,
        // one due in 11 is outside.
        m_settings->setNotifyMinutes(10);
    }

    void cleanup()
    {
        // Users go before what they use: the notifier was given pointers to the task service and
        // the settings, the task service one to the model.
        m_notifier.reset();
        m_tasks.reset();
        m_model.reset();
        m_settings.reset();
    }

    void cleanupTestCase()
    {
        m_auth.reset();
        m_db.reset();
    }

    void firstCheckWaitsOneInterval()
    {
        // Inside the window, so a check made by start() itself would announce it and fail the
        // test.
        addTask(QStringLiteral("due soon"), 5);
        QSignalSpy due(m_notifier.get(), &NotificationService::taskDueSoon);
        QVERIFY(!m_notifier->timer().isActive());
        m_notifier->start();
        // Lets anything that start() might have queued run, so that the zero below is not just a
        // check still waiting for the event loop.
        QCoreApplication::processEvents();
        QCOMPARE(due.count(), 0);
        QVERIFY(m_notifier->timer().isActive());
        QCOMPARE(m_notifier->timer().interval(), 60000);
        QVERIFY(!m_notifier->timer().isSingleShot());
        QCOMPARE(m_notifier->audioOutput()->volume(), 0.8f);
    }

    void announcedOncePerDueTime()
    {
        QString text;
        const int id = addTask(QStringLiteral("call Bob"), 5, &text);
        QSignalSpy due(m_notifier.get(), &NotificationService::taskDueSoon);

        m_notifier->checkDue();
        QCOMPARE(due.count(), 1);
        QCOMPARE(due.at(0).at(0).toInt(), id);
        QCOMPARE(due.at(0).at(1).toString(), QStringLiteral("call Bob"));
        QCOMPARE(due.at(0).at(2).toString(), text);
        m_notifier->checkDue();
        QCOMPARE(due.count(), 1);

        // Three minutes later than before, so the shown minute changes, yet still inside the
        // window: only the new due time can cause the second reminder.
        const QDateTime moved = QDateTime::currentDateTimeUtc().addSecs(8 * 60);
        QVERIFY(m_tasks->updateTask(id, QStringLiteral("call Bob"), false, moved, 30));
        m_notifier->checkDue();
        QCOMPARE(due.count(), 2);
        QCOMPARE(due.at(1).at(2).toString(), localText(moved));
        m_notifier->checkDue();
        QCOMPARE(due.count(), 2);
    }

    void neverAnnounced_data()
    {
        QTest::addColumn<int>("minutesFromNow");
        QTest::addColumn<bool>("done");
        QTest::addColumn<bool>("signedIn");
        // Each row has one reason for silence; the 5 minutes of the first and last would otherwise
        // bring a reminder.
        QTest::newRow("done") << 5 << true << true;
        QTest::newRow("overdue") << -5 << false << true;
        QTest::newRow("outside the window") << 11 << false << true;
        QTest::newRow("nobody signed in") << 5 << false << false;
    }

    void neverAnnounced()
    {
        QFETCH(int, minutesFromNow);
        QFETCH(bool, done);
        QFETCH(bool, signedIn);
        // The task is added while signed in, and its id checked, so that the silence below cannot
        // come from a task that was never stored.
        QVERIFY(addTask(QStringLiteral("task"), minutesFromNow, nullptr, done) > 0);
        if (!signedIn)
            m_auth->logout();
        QSignalSpy due(m_notifier.get(), &NotificationService::taskDueSoon);
        m_notifier->checkDue();
        m_notifier->checkDue();
        QCOMPARE(due.count(), 0);
    }

    // Ticks a minute apart from t0 on the reminder clock. Each step is "action|expected":
    // the action runs before its tick ("done:i", "move:i:+secs", "snooze:i", "out", "in"),
    // and the tick announces task i, or nothing ("-").
    void ticks_data()
    {
        QTest::addColumn<QList<int>>("dueSecs"); // one pending task each, from t0
        QTest::addColumn<QStringList>("steps");
        // Both tasks are in the window at the first tick, but a tick announces one task at most,
        // so the second waits for the next.
        QTest::newRow("same minute")
            << QList<int>{ 300, 320 } << QStringList{ u"|0"_s, u"|1"_s, u"|-"_s };
        // The earlier due time goes first, not the earlier created task.
        QTest::newRow("one minute apart")
            << QList<int>{ 360, 300 } << QStringList{ u"|1"_s, u"|0"_s, u"|-"_s };
        // Task 1 is 700 seconds away at tick 0 and 640 at tick 1, both beyond the window's 600; at
        // tick 2 it is 580 away and is announced.
        QTest::newRow("one outside the window at first")
            << QList<int>{ 300, 700 } << QStringList{ u"|0"_s, u"|-"_s, u"|1"_s, u"|-"_s };
        // Moved from 300 to 420 seconds, which is another shown minute, so the task is announced
        // again.
        QTest::newRow("rescheduled")
            << QList<int>{ 300 } << QStringList{ u"|0"_s, u"|-"_s, u"move:0:120|0"_s, u"|-"_s };
        // A reminder shows minutes, and the picker saves a moved time without its seconds.
        QTest::newRow("moved within its minute, then out of it")
            << QList<int>{ 305 }
            << QStringList{ u"|0"_s, u"move:0:30|-"_s, u"move:0:30|0"_s, u"|-"_s };
        // The move to 320 stays within the shown minute and so does not end the snooze. The
        // reminder returns at tick 5, 300 seconds after t0; one tick later, at 360, the task would
        // be overdue.
        QTest::newRow("snoozed, then moved within its minute")
            << QList<int>{ 300 }
            << QStringList{ u"|0"_s, u"snooze:0|-"_s, u"move:0:20|-"_s, u"|-"_s,
                            u"|-"_s, u"|0"_s,         u"|-"_s };
        QTest::newRow("done before the tick")
            << QList<int>{ 300, 360 } << QStringList{ u"done:0|1"_s, u"|-"_s };
        // Signing out forgets what was announced, so task 0 comes a second time and task 1 has to
        // wait behind it.
        QTest::newRow("sign-out between ticks")
            << QList<int>{ 300, 360 }
            << QStringList{ u"|0"_s, u"out|-"_s, u"in|0"_s, u"|1"_s, u"|-"_s };
        QTest::newRow("overdue") << QList<int>{ -30 } << QStringList{ u"|-"_s };
        // Snoozed at 60 seconds, ten minutes would run to 660; the due time at 300 is sooner, so
        // tick 5 brings it back. A task due at this very second still counts as due, not overdue.
        QTest::newRow("snoozed until due")
            << QList<int>{ 300 }
            << QStringList{ u"|0"_s, u"snooze:0|-"_s, u"|-"_s, u"|-"_s, u"|-"_s, u"|0"_s, u"|-"_s };
        // The steps run past tick 5, where the snooze would have brought the task back had it not
        // been done.
        QTest::newRow("snoozed, then done")
            << QList<int>{ 300 } << QStringList{ u"|0"_s, u"snooze:0|-"_s, u"done:0|-"_s, u"|-"_s,
                                                 u"|-"_s, u"|-"_s,         u"|-"_s };
    }

    void ticks()
    {
        QFETCH(QList<int>, dueSecs);
        QFETCH(QStringList, steps);
        // On a whole minute, so that a row's seconds say which shown minute a time is in.
        qint64 now = QDateTime::currentSecsSinceEpoch() / 60 * 60;
        // The clock reads the local variable by reference, so adding to now moves the notifier's
        // time. The variable dies with this method: the timer must stay unstarted here, and
        // cleanup() then drops the notifier.
        m_notifier->setClock([&now] { return now; });
        const qint64 t0 = now;
        QList<int> ids;
        for (int i = 0; i < dueSecs.size(); ++i) {
            QVERIFY(m_tasks->createTask(QStringLiteral("task %1").arg(i),
                                        QDateTime::fromSecsSinceEpoch(t0 + dueSecs.at(i)), false,
                                        30));
            // Read after each creation, so that ids.at(i) belongs to "task i" whatever ids the
            // database hands out.
            ids << lastTaskId();
        }
        QSignalSpy due(m_notifier.get(), &NotificationService::taskDueSoon);

        for (int tick = 0; tick < steps.size(); ++tick) {
            // "move:0:120|0" gives the action "move", "0", "120" and the expected task 0. In "|0"
            // the empty part is kept, so the verb is empty, no action runs and step.at(1) still
            // exists.
            const QStringList step = steps.at(tick).split(QLatin1Char('|'));
            const QStringList action = step.at(0).split(QLatin1Char(':'));
            const QString verb = action.at(0);
            const int task = action.size() > 1 ? ids.at(action.at(1).toInt()) : -1;
            if (verb == QLatin1String("done")) {
                QVERIFY(m_tasks->updateTaskDone(task, true));
            } else if (verb == QLatin1String("move")) {
                const int index = action.at(1).toInt();
                // Moves add up: 305 becomes 335, still in the minute from 300 to 359, then 365,
                // which is in the next and is announced again. The sum is also what the due text
                // is checked against below.
                dueSecs[index] += action.at(2).toInt();
                QVERIFY(m_tasks->updateTask(task, QStringLiteral("task %1").arg(index), false,
                                            QDateTime::fromSecsSinceEpoch(t0 + dueSecs[index]),
                                            30));
            } else if (verb == QLatin1String("snooze")) {
                m_notifier->snooze(task);
            } else if (verb == QLatin1String("out")) {
                m_auth->logout();
            } else if (verb == QLatin1String("in")) {
                QVERIFY(m_auth->login(QStringLiteral("anna"), QStringLiteral("password1")));
            }

            // Drops what the action itself may have emitted, so the count belongs to this tick's
            // check alone.
            due.clear();
            m_notifier->checkDue();
            const QString expected = step.at(1);
            const QString where = QStringLiteral("tick %1").arg(tick);
            if (expected == QLatin1String("-")) {
                QVERIFY2(due.isEmpty(), qPrintable(where));
            } else {
                const int index = expected.toInt();
                QVERIFY2(due.count() == 1, qPrintable(where));
                QCOMPARE(due.at(0).at(0).toInt(), ids.at(index));
                QCOMPARE(due.at(0).at(1).toString(), QStringLiteral("task %1").arg(index));
                QCOMPARE(due.at(0).at(2).toString(),
                         localText(QDateTime::fromSecsSinceEpoch(t0 + dueSecs.at(index))));
            }
            now += 60;
        }
    }

    // Ten minutes after the snooze, or at the due time when that is sooner; a task changed
    // meanwhile is not brought back by the snooze.
    void snoozeRunsOut_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("dueSecs");
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<int>("backAfter"); // seconds after the snooze; -1: never
        // Due in 25 minutes, so the window has to be 30 for the first reminder to come at all; the
        // snooze then ends well before the due time.
        QTest::newRow("ten minutes") << 30 << 1500 << "" << 600;
        QTest::newRow("due sooner") << 10 << 240 << "" << 240;
        QTest::newRow("done meanwhile") << 30 << 1500 << "done" << -1;
        QTest::newRow("deleted meanwhile") << 30 << 1500 << "deleted" << -1;
    }

    void snoozeRunsOut()
    {
        QFETCH(int, window);
        QFETCH(int, dueSecs);
        QFETCH(QString, meanwhile);
        QFETCH(int, backAfter);
        m_settings->setNotifyMinutes(window);
        qint64 now = QDateTime::currentSecsSinceEpoch();
        m_notifier->setClock([&now] { return now; });
        const int id = addTask(QStringLiteral("call Bob"), 0);
        // addTask() counts from the system clock in whole minutes; this puts the due time at an
        // exact second of the test's own clock.
        QVERIFY(m_tasks->updateTask(id, QStringLiteral("call Bob"), false,
                                    QDateTime::fromSecsSinceEpoch(now + dueSecs), 30));
        QSignalSpy due(m_notifier.get(), &NotificationService::taskDueSoon);
        m_notifier->checkDue();
        QCOMPARE(due.count(), 1);
        m_notifier->snooze(id);
        const qint64 snoozedAt = now;
        if (meanwhile == QLatin1String("done"))
            QVERIFY(m_tasks->updateTaskDone(id, true));
        else if (meanwhile == QLatin1String("deleted"))
            QVERIFY(m_tasks->deleteTask(id));

        // One second before the expected return, or before ten minutes are up where none is
        // expected. "ten minutes" checks at 599 seconds (silent), 600 (back) and 660 (not
        // repeated).
        now = snoozedAt + (backAfter < 0 ? 600 : backAfter) - 1;
        m_notifier->checkDue();
        QCOMPARE(due.count(), 1);
        now += 1;
        m_notifier->checkDue();
        QCOMPARE(due.count(), backAfter < 0 ? 1 : 2);
        now += 60;
        m_notifier->checkDue();
        QCOMPARE(due.count(), backAfter < 0 ? 1 : 2);
    }

    void signInAgainRemindsAfresh()
    {
        const int id = addTask(QStringLiteral("task"), 5);
        QSignalSpy due(m_notifier.get(), &NotificationService::taskDueSoon);
        m_notifier->checkDue();
        QCOMPARE(due.count(), 1);

        m_auth->logout();
        QVERIFY(m_auth->login(QStringLiteral("anna"), QStringLiteral("password1")));
        // The task and its due time are unchanged; without the sign-out between them this second
        // check would stay silent.
        m_notifier->checkDue();
        QCOMPARE(due.count(), 2);
        QCOMPARE(due.at(1).at(0).toInt(), id);
    }

    void sound_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("fileName");
        // Also what soundPlayable() must answer: it judges the kind of file and not its content,
        // so the junk file passes here and fails only in the player.
        QTest::addColumn<bool>("handed"); // to the player
        QTest::addColumn<bool>("playable");
        QTest::newRow("no sound") << QByteArray() << QString() << false << false;
        QTest::newRow("wav") << squareWav(3000) << QStringLiteral("bell.wav") << true << true;
        QTest::newRow("not audio")
            << QByteArray(600, '\x5a') << QStringLiteral("junk.mp3") << true << false;
        // Never handed over: a FIFO would block the media back end, and the window, for good.
        QTest::newRow("missing file")
            << QByteArray() << QStringLiteral("gone.wav") << false << false;
        QTest::newRow("fifo") << QByteArray() << QStringLiteral("fifo:chime.wav") << false << false;
        QTest::newRow("directory")
            << QByteArray() << QStringLiteral("dir:sounds.wav") << false << false;
        QTest::newRow("device") << QByteArray() << QStringLiteral("/dev/zero") << false << false;
    }

    // Whatever the sound file, the reminder is emitted; only a playable file makes noise.
    void sound()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, fileName);
        QFETCH(bool, handed);
        QFETCH(bool, playable);
        QString path;
        const QString dir = TestSupport::isolate().path() + QLatin1Char('/');
        if (fileName.startsWith(QLatin1String("fifo:"))) {
            path = dir + fileName.mid(5);
            // A FIFO left by an earlier run would make mkfifo() fail.
            QFile::remove(path);
            QVERIFY(mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        } else if (fileName.startsWith(QLatin1String("dir:"))) {
            path = dir + fileName.mid(4);
            QVERIFY(QDir().mkpath(path));
        } else if (fileName.startsWith(QLatin1Char('/'))) {
            path = fileName;
        } else if (!fileName.isEmpty()) {
            // Empty content means that no file is written, which leaves the path of "missing file"
            // pointing at nothing.
            path = content.isEmpty() ? dir + fileName : writeFile(fileName, content);
            QVERIFY(!path.isEmpty());
        }
        m_settings->setSoundFile(path);
        QCOMPARE(m_settings->soundPlayable(), handed);
        addTask(QStringLiteral("task"), 5);
        QSignalSpy due(m_notifier.get(), &NotificationService::taskDueSoon);
        QMediaPlayer *player = m_notifier->player();
        // Starts from an empty source, so that a source found after the check was set by that
        // check.
        player->setSource(QUrl());

        m_notifier->checkDue();
        QCOMPARE(due.count(), 1);
        if (!handed) {
            QVERIFY(player->source().isEmpty());
            QCOMPARE(player->playbackState(), QMediaPlayer::StoppedState);
            m_notifier->stopSound();
            QCOMPARE(player->playbackState(), QMediaPlayer::StoppedState);
            return;
        }
        QCOMPARE(player->source(), QUrl::fromLocalFile(path));
        if (playable) {
            // Loading goes on in the background, so the status is polled; back ends may rest at
            // either of the two states while playing.
            QTRY_VERIFY(player->mediaStatus() == QMediaPlayer::BufferedMedia
                        || player->mediaStatus() == QMediaPlayer::LoadedMedia);
            QCOMPARE(player->playbackState(), QMediaPlayer::PlayingState);
            QVERIFY(player->hasAudio());
        } else {
            QTRY_COMPARE(player->mediaStatus(), QMediaPlayer::InvalidMedia);
        }
        m_notifier->stopSound();
        QCOMPARE(player->playbackState(), QMediaPlayer::StoppedState);
    }

    void signOutStopsTheSound()
    {
        m_settings->setSoundFile(writeFile(QStringLiteral("long.wav"), squareWav(3000)));
        addTask(QStringLiteral("task"), 5);
        m_notifier->checkDue();
        QMediaPlayer *player = m_notifier->player();
        // Waits until the sound is really loaded; a sign-out before that could find the player
        // stopped for the wrong reason. Three seconds of sound leave time for it.
        QTRY_COMPARE(player->mediaStatus(), QMediaPlayer::BufferedMedia);
        m_auth->logout();
        QCOMPARE(player->playbackState(), QMediaPlayer::StoppedState);
    }

    // The media backend is costly to bring up, so a session that plays nothing never does.
    void mediaBackendWaitsForTheFirstSound()
    {
        // Looks for child objects instead of calling player(), which hands out a player even
        // before a sound was due and so would create what is being tested for.
        const auto made = [this] {
            return m_notifier->findChild<QMediaPlayer *>() != nullptr
                || m_notifier->findChild<QAudioOutput *>() != nullptr;
        };
        QVERIFY(!made());
        addTask(QStringLiteral("task"), 5);
        m_notifier->checkDue(); // no sound chosen
        m_notifier->stopSound();
        // Also lets the check below announce the same task again; without it no reminder would
        // come and no sound would start.
        m_notifier->clearNotified();
        QVERIFY(!made());

        const QString path = writeFile(QStringLiteral("first.wav"), squareWav(200));
        m_settings->setSoundFile(path);
        m_notifier->checkDue();
        QVERIFY(made());
        QCOMPARE(m_notifier->player()->source(), QUrl::fromLocalFile(path));
        // The volume has to be in place on an output made this late, too.
        QCOMPARE(m_notifier->audioOutput()->volume(), 0.8f);
    }
};

DAYLEDGER_TEST_MAIN(TestNotification)
#include "tst_notification.moc"
