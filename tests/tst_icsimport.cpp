#include "tst_icsexchange_fixture.h"

// How an import meets what it cannot read and what else writes to the file while it runs.
class TestIcsImport : public ExchangeBase
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { prepareTemplate(); }
    void init() { freshDatabase(); }

    // A value that a task cannot take costs that to-do, named with its line; the file's other
    // to-dos are imported.
    void aToDoThatCannotBeReadIsSkippedAndNamed_data()
    {
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QString>("says");
        QTest::newRow("PRIORITY of high") << QByteArray("PRIORITY:high") << "PRIORITY \"high\"";
        QTest::newRow("DUE of 2025-02-30")
            << QByteArray("DUE:20250230T080200Z") << "20250230T080200Z";
    }

    void aToDoThatCannotBeReadIsSkippedAndNamed()
    {
        QFETCH(QByteArray, property);
        QFETCH(QString, says);
        // Line 10 holds the property.
        const IcsImportReport report = importBytes(
            kAnn,
            calendarOf({ "UID:x1\r\nSUMMARY:one", "UID:x2\r\nSUMMARY:two\r\n" + property,
                         "UID:x3\r\nSUMMARY:three" }));
        QVERIFY2(report.ok, qPrintable(report.error));
        QCOMPARE(report.imported, 2);
        QCOMPARE(report.skippedCount(), 1);
        QCOMPARE(report.skippedLines.size(), 1);
        QVERIFY2(report.skippedLines.first().startsWith(u"Line 10: "_s)
                     && report.skippedLines.first().contains(says),
                 qPrintable(report.skippedLines.first()));
        QVERIFY(report.summary().contains(report.skippedLines.first()));
        QVERIFY(taskId(kAnn, u"x1"_s) && !taskId(kAnn, u"x2"_s) && taskId(kAnn, u"x3"_s));
    }

    // Outlook's zone names are zones; a name known nowhere is read as local time and said.
    void zonesUnknownHereAreNamedInTheReport()
    {
        const IcsImportReport report = importBytes(
            kAnn,
            calendarOf(
                { "UID:w1\r\nSUMMARY:Windows zone\r\n"
                  "DUE;TZID=Eastern Standard Time:20310710T090000",
                  "UID:w2\r\nSUMMARY:Zone of nowhere\r\nDUE;TZID=Nowhere/Else:20310710T090000" }));
        QVERIFY2(report.ok, qPrintable(report.error));
        QCOMPARE(StoredTime::toUtc(scalar(u"SELECT expire_at FROM tasks WHERE uid = 'w1'"_s)),
                 utcTime(2031, 7, 10, 13, 0));
        QCOMPARE(StoredTime::toUtc(scalar(u"SELECT expire_at FROM tasks WHERE uid = 'w2'"_s)),
                 localTime(2031, 7, 10, 9, 0).toUTC());
        QCOMPARE(report.readAsLocal, QStringList{ u"\"Zone of nowhere\" (Nowhere/Else)"_s });
        QVERIFY(report.summary().contains(u"\"Zone of nowhere\""_s));
    }

    // A zone whose rules would never end is refused: the system's zone of its name serves,
    // and a to-do in one of no known name is skipped and named.
    void zoneRulesBeyondAnyZoneAreRefused()
    {
        const auto minutely = [](const QByteArray &tzid) -> QByteArray {
            return "BEGIN:VTIMEZONE\r\nTZID:" + tzid
                + "\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\nRRULE:FREQ=MINUTELY\r\n"
                  "TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
        };
        QByteArray text =
            calendarOf({ "UID:h1\r\nSUMMARY:Berlin\r\nDUE;TZID=Europe/Berlin:20310710T090000",
                         "UID:h2\r\nSUMMARY:Made up\r\nDUE;TZID=Made/Up:20310710T090000" });
        text.replace("END:VCALENDAR",
                     QByteArray(minutely("Europe/Berlin") + minutely("Made/Up") + "END:VCALENDAR"));
        const IcsImportReport report = importBytes(kAnn, text);
        QVERIFY2(report.ok, qPrintable(report.error));
        QCOMPARE(report.imported, 1);
        QCOMPARE(StoredTime::toUtc(scalar(u"SELECT expire_at FROM tasks WHERE uid = 'h1'"_s)),
                 utcTime(2031, 7, 10, 7, 0));
        QCOMPARE(report.skippedLines.size(), 1);
        QVERIFY2(report.skippedLines.first().startsWith(u"Line 8: "_s)
                     && report.skippedLines.first().contains(u"Made/Up"_s),
                 qPrintable(report.skippedLines.first()));
    }

    // Between two batches the file is free: the window's save goes through at once (with a
    // wait far below the one it has), and a cancel afterwards takes back the import but not
    // what the window saved, not even on an imported task.
    void windowSavesGoThroughAnImportAndSurviveItsCancel()
    {
        addTask(kAnn, QStringLiteral("kept"));
        DbManager window(QStringLiteral("window"));
        QVERIFY(window.open(db().databaseName()));
        BusyTimeout::configure(window.database(), 50, 50);
        TaskService windowTasks(&window, m_ann.get(), nullptr);
        int saves = 0;
        const IcsImportReport report = importBytes(kAnn, generated(5000), 0.99, [&](double part) {
            // Once the first batch is written, and only then.
            if (part <= 0.6 || saves > 0)
                return;
            ++saves;
            QVERIFY(windowTasks.createTask(QStringLiteral("saved meanwhile"), QDateTime(), false));
            QSqlQuery imported(window.database());
            QVERIFY(imported.exec(u"SELECT id FROM tasks WHERE uid = 'gen-0'"_s)
                    && imported.next());
            const int id = imported.value(0).toInt();
            imported.finish();
            QVERIFY(windowTasks.updateTask(id, QStringLiteral("edited meanwhile"), false,
                                           QDateTime(), 1));
        });
        QCOMPARE(saves, 1);
        QVERIFY(report.cancelled);
        QCOMPARE(
            scalar(u"SELECT group_concat(name, '|') FROM (SELECT name FROM tasks ORDER BY id)"_s)
                .toString(),
            QStringLiteral("kept|edited meanwhile|saved meanwhile"));
    }

    // A failure in a later batch takes back the batches before it.
    void aFailureHalfWayTakesTheImportBack()
    {
        addTask(kAnn, QStringLiteral("kept"));
        QVERIFY(importBytes(kAnn, generated(20)).ok);
        const QStringList before = snapshot();
        exec(QStringLiteral("CREATE TRIGGER poison BEFORE INSERT ON tasks WHEN new.name = 'poison' "
                            "BEGIN SELECT RAISE(ABORT, 'poisoned'); END"));
        QByteArray text = generated(5000);
        for (int i = 0; i < 20; ++i)
            text.replace(QByteArray("UID:gen-" + QByteArray::number(i) + "\r\n"),
                         QByteArray("UID:old-" + QByteArray::number(i) + "\r\n"));
        text.replace("SUMMARY:Generated task 4000\r\n", "SUMMARY:poison\r\n");
        const IcsImportReport report = importBytes(kAnn, text);
        QVERIFY(!report.ok);
        QVERIFY2(report.error.contains(u"poisoned"_s), qPrintable(report.error));
        QCOMPARE(snapshot(), before);
    }

    // The page's import on the worker, while the window saves with the wait it has for writes:
    // one batch at most.
    void aWindowSaveDuringAnImportIsNotRefused()
    {
        const QString path = filePath(QStringLiteral("long.ics"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(generated(40000));
        }
        const int id = addTask(kAnn, QStringLiteral("edited while importing"));
        // Shorter than the import writes, and longer than a batch.
        BusyTimeout::configure(db(), BusyTimeout::kReadMsecs, 1500);
        DatabaseWorker worker(db().databaseName());
        TaskService tasks(m_db.get(), m_ann.get(), nullptr);
        TaskExchange exchange(&worker, m_ann.get(), &tasks);
        QSignalSpy finished(&exchange, &TaskExchange::finished);
        QVERIFY(exchange.importTasks(QUrl::fromLocalFile(path)));
        QTRY_VERIFY_WITH_TIMEOUT(exchange.progress() > 0.62 || !exchange.busy(), 60000);
        QVERIFY(exchange.busy());
        QVERIFY2(tasks.updateTask(id, QStringLiteral("saved"), true, QDateTime(), 5),
                 qPrintable(tasks.lastError()));
        QVERIFY(finished.count() == 1 || finished.wait(60000));
        QVERIFY2(exchange.succeeded(), qPrintable(exchange.report()));
        QCOMPARE(exchange.lastImport().value(QStringLiteral("imported")).toInt(), 40000);
        QCOMPARE(scalar(QStringLiteral("SELECT name FROM tasks WHERE id = %1").arg(id)).toString(),
                 QStringLiteral("saved"));
    }
};

DAYLEDGER_TEST_MAIN(TestIcsImport)
#include "tst_icsimport.moc"
