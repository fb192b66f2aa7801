// iCalendar export and import of a user's tasks at several sizes: time, peak memory, the
// longest the GUI thread went without an event-loop turn while an import ran on the worker, and
// the longest a save in the window took meanwhile.
//   build/bench/bench_ical [--sizes=10000,100000]
// Prints a Markdown table (the form of bench/RESULTS-ical.md).

#include "BenchSupport.h"

#include "AuthService.h"
#include "DatabaseWorker.h"
#include "DbManager.h"
#include "IcalTimezones.h"
#include "IcsExporter.h"
#include "IcsReader.h"
#include "StoredTime.h"
#include "TaskExchange.h"
#include "TaskService.h"
#include "TaskVtodoMapper.h"
#include "TextKeys.h"
#include "WriteTransaction.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTimer>
#include <QUuid>

#include <cstdio>

namespace {

// One set of measurements, used both for the export and for an import. The export fills in only
// the time and the peak memory, so its gap and save fields stay at zero.
struct Figures
{
    double seconds = 0;
    long peakMiB = 0;
    double longestGapMs = 0;
    double longestSaveMs = 0; // a save in the window while the import ran
    int refusedSaves = 0;
};

// A save in the window every quarter of a second: one task of another user toggled.
struct Saver
{
    // Not owned: the service must outlive the import, because the timer callback calls it from the
    // event loop.
    TaskService *tasks;
    int taskId;
};

// The export here is called directly on the main thread, so progress goes nowhere and the job runs
// to its end.
class NoControl : public JobControl
{
public:
    void setProgress(qint64, qint64) override {}
    bool cancelled() const override { return false; }
};

void seed(DbManager &db, int user, int tasks)
{
    // One transaction spans the customers and the tasks, so a large seed does not pay for a commit
    // per row.
    WriteTransaction transaction(db.database());
    QSqlQuery customer(db.database());
    // Names are written with their search keys, as every write of them is.
    customer.prepare(QStringLiteral("INSERT INTO customers (user_id, name, name_key, name_sort) "
                                    "VALUES (:u, :n, :n_key, :n_sort)"));
    for (int i = 0; i < 100; ++i) {
        customer.bindValue(QStringLiteral(":u"), user);
        // Nothing else binds :n_key and :n_sort, so this one call has to cover all three
        // placeholders.
        TextKeys::bindSortable(customer, QStringLiteral(":n"),
                               QStringLiteral("Customer %1").arg(i));
        customer.exec();
    }
    QSqlQuery insert(db.database());
    insert.prepare(QStringLiteral(
        "INSERT INTO tasks (user_id, customer_id, name, name_key, name_sort, notes, level, active,"
        " expire_at, expire_at_epoch, uid, updated_at, completed_at) VALUES (:u, :c, :n, :n_key,"
        " :n_sort, :notes, :l, :a, :e, :s, :uid, :up, :done)"));
    const QDateTime start(QDate(2025, 1, 1), QTime(9, 0), Qt::UTC);
    for (int i = 0; i < tasks; ++i) {
        // Due times lie ten minutes apart, so task 144 falls exactly one day after task 0. The
        // widening to qint64 comes before the multiplication, which would overflow an int from
        // about 3.6 million tasks on.
        const QDateTime due = start.addSecs(qint64(i) * 600);
        const bool done = i % 3 == 0;
        insert.bindValue(QStringLiteral(":u"), user);
        // One task in five has a customer: task 5 gets 6, task 105 gets 6 again, and task 7 gets
        // -1 for none.
        insert.bindValue(QStringLiteral(":c"), i % 5 == 0 ? 1 + i % 100 : -1);
        // The comma and the semicolon here, like the line break in the notes, are characters that
        // iCalendar text must escape, so the export and the reader both do that work for every
        // row.
        TextKeys::bindSortable(insert, QStringLiteral(":n"),
                               QStringLiteral("Task %1: call, write; check").arg(i));
        insert.bindValue(QStringLiteral(":notes"),
                         QStringLiteral("Notes for task %1\nwith a second line").arg(i));
        insert.bindValue(QStringLiteral(":l"), 1 + i % 100);
        insert.bindValue(QStringLiteral(":a"), done ? 1 : 0);
        insert.bindValue(QStringLiteral(":e"), StoredTime::text(due));
        insert.bindValue(QStringLiteral(":s"), due.toSecsSinceEpoch());
        insert.bindValue(QStringLiteral(":uid"),
                         QUuid::createUuid().toString(QUuid::WithoutBraces));
        insert.bindValue(QStringLiteral(":up"), StoredTime::text(start));
        // A null QVariant is bound as SQL NULL, so only every third task carries a completion
        // time.
        insert.bindValue(QStringLiteral(":done"),
                         done ? QVariant(StoredTime::text(start)) : QVariant());
        if (!insert.exec())
            BenchSupport::fail("seeding failed");
    }
    if (!transaction.commit())
        BenchSupport::fail("seeding did not commit");
}

// The import as the page runs it: on the worker, while the GUI thread's timer measures the
// gaps between its turns.
Figures importThroughTheWorker(TaskExchange &exchange, const QString &file, const Saver &saver)
{
    // Declared before the timers, whose callbacks write to it by reference, so it is destroyed
    // after them.
    Figures figures;
    QTimer saves;
    saves.setInterval(250);
    // This runs on the same thread as the 1 ms timer below. The time a save takes therefore also
    // shows up in the longest gap: a save of 40 ms means a gap of at least 40 ms.
    QObject::connect(&saves, &QTimer::timeout, [&] {
        QElapsedTimer save;
        save.start();
        // A refused save is counted and still timed, so waiting that ends in a refusal is part of
        // the longest save.
        if (!saver.tasks->toggleDone(saver.taskId))
            ++figures.refusedSaves;
        figures.longestSaveMs = std::max(figures.longestSaveMs, double(save.nsecsElapsed()) / 1e6);
    });
    QElapsedTimer sinceTurn;
    QTimer turns;
    turns.setTimerType(Qt::PreciseTimer);
    turns.setInterval(1);
    QObject::connect(&turns, &QTimer::timeout, [&] {
        // The timer's own interval is included, so even an idle loop shows about 1 ms.
        figures.longestGapMs = std::max(figures.longestGapMs,
                                        double(sinceTurn.nsecsElapsed()) / 1e6);
        sinceTurn.restart();
    });
    QEventLoop loop;
    // Connected before the import starts so that the signal cannot be missed. The loop is the
    // receiver, so the connection ends with it and a second import on the same exchange does not
    // reach a dead loop.
    QObject::connect(&exchange, &TaskExchange::finished, &loop, &QEventLoop::quit);
    BenchSupport::resetPeakRss();
    QElapsedTimer clock;
    clock.start();
    // Started before the first tick reads it, and before importTasks(), so time spent on this
    // thread while starting the import counts as a gap too.
    sinceTurn.start();
    turns.start();
    saves.start();
    // Without a started import there would be no signal to end the loop below.
    if (!exchange.importTasks(QUrl::fromLocalFile(file)))
        BenchSupport::fail("the import did not start");
    loop.exec();
    figures.seconds = double(clock.nsecsElapsed()) / 1e9;
    turns.stop();
    saves.stop();
    figures.peakMiB = BenchSupport::peakRssKiB() / 1024;
    // The loop ends on finished, which alone does not tell success from failure.
    if (!exchange.succeeded())
        BenchSupport::fail("the import failed: " + exchange.report().toStdString());
    return figures;
}

void run(int size, const QString &folder)
{
    // The size is part of the file, connection and user names, which keeps the runs apart in the
    // one folder they share.
    const QString path = folder + QStringLiteral("/bench-%1.db").arg(size);
    DbManager db(QStringLiteral("bench-%1").arg(size));
    if (!db.open(path))
        BenchSupport::fail("cannot open the database");
    db.createSchema();
    // Two services, because both users stay signed in at once: one owns the seeded tasks, the
    // other receives the import.
    AuthService exporter(&db);
    AuthService importer(&db);
    const QString password = QStringLiteral("password1");
    exporter.registerUser(QStringLiteral("from%1").arg(size), password, QStringLiteral("From"));
    exporter.registerUser(QStringLiteral("to%1").arg(size), password, QStringLiteral("To"));
    if (!exporter.login(QStringLiteral("from%1").arg(size), password)
        || !importer.login(QStringLiteral("to%1").arg(size), password))
        BenchSupport::fail("cannot sign in");
    seed(db, exporter.userId(), size);

    const QString file = folder + QStringLiteral("/tasks-%1.ics").arg(size);
    Figures exported;
    {
        NoControl control;
        BenchSupport::resetPeakRss();
        QElapsedTimer clock;
        clock.start();
        // With the reminders, as the Tasks page exports.
        IcsExporter writer(db);
        writer.setReminderMinutes(10);
        const IcsExporter::Result result = writer.write(exporter.userId(), nullptr, file, control);
        exported.seconds = double(clock.nsecsElapsed()) / 1e9;
        exported.peakMiB = BenchSupport::peakRssKiB() / 1024;
        // The count is checked as well, since an export that left tasks out would look faster than
        // it is.
        if (!result.ok || result.exported != size)
            BenchSupport::fail("the export failed: " + result.error.toStdString());
    }

    // The reading half alone: the file parsed and mapped, nothing written.
    double readSeconds = 0;
    {
        QFile input(file);
        input.open(QIODevice::ReadOnly);
        QElapsedTimer clock;
        clock.start();
        IcsReader reader;
        qint64 read = 0;
        // The callback is handed one component at a time. Only a VTODO that maps with an empty
        // error text is counted, so other components in the file do not disturb the comparison
        // with size.
        reader.read(input, [&read](IcsReader::Child &child) {
            TaskVtodo task;
            if (child.component.name == "VTODO"
                && TaskVtodoMapper::fromVtodo(
                       child, [](const QString &) { return false; }, &task)
                       .isEmpty())
                ++read;
        });
        readSeconds = double(clock.nsecsElapsed()) / 1e9;
        if (read != size)
            BenchSupport::fail("the reader missed tasks: " + reader.errorString().toStdString());
    }

    // The worker gets the path, not db: a Qt SQL connection may be used only in the thread that
    // created it.
    DatabaseWorker worker(path);
    TaskService tasks(&db, &importer, nullptr);
    TaskExchange exchange(&worker, &importer, &tasks);
    // The saves toggle a task of the exporting user, so they leave the importer's tasks alone and
    // the second import can still find every one unchanged.
    TaskService exporterTasks(&db, &exporter, nullptr);
    QSqlQuery first(db.database());
    first.exec(QStringLiteral("SELECT MIN(id) FROM tasks"));
    first.next();
    const Saver saver{ &exporterTasks, first.value(0).toInt() };
    // Ends the SELECT, which could otherwise keep a read lock on the SQLite file while the import
    // writes.
    first.finish();
    const Figures fresh = importThroughTheWorker(exchange, file, saver);
    if (exchange.lastImport().value(QStringLiteral("imported")).toInt() != size)
        BenchSupport::fail("the import did not create every task");
    // The same file again: with 10000 tasks, the first pass must report 10000 imported and this
    // one 10000 unchanged.
    const Figures again = importThroughTheWorker(exchange, file, saver);
    if (exchange.lastImport().value(QStringLiteral("unchanged")).toInt() != size)
        BenchSupport::fail("the second import was not a no-op");

    const double megabytes = double(QFileInfo(file).size()) / (1024.0 * 1024.0);
    // The order must match the 13 column headings printed in main(). The save figures of the
    // second import are left out.
    std::printf(
        "| %d | %.1f | %.2f | %ld | %.2f | %.2f | %ld | %.1f | %.0f | %d | %.2f | %ld | %.1f "
        "|\n",
        size, megabytes, exported.seconds, exported.peakMiB, readSeconds, fresh.seconds,
        fresh.peakMiB, fresh.longestGapMs, fresh.longestSaveMs, fresh.refusedSaves, again.seconds,
        again.peakMiB, again.longestGapMs);
    // Shows each row as soon as its size is done, even when the output goes to a file.
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    // Set up before the application object and destroyed after it; its folder holds the files of
    // every run.
    BenchSupport::IsolatedHome home;
    QCoreApplication app(argc, argv);
    QList<int> sizes{ 10000, 100000 };
    for (const QString &argument : app.arguments().mid(1)) {
        if (argument.startsWith(QLatin1String("--sizes="))) {
            // The option replaces the default sizes instead of adding to them, and a repeated
            // option replaces the one before.
            sizes.clear();
            // The prefix is 8 characters long, so --sizes=500,2000 leaves "500,2000" and gives two
            // runs. A piece that is not a number becomes 0.
            for (const QString &size : argument.mid(8).split(QLatin1Char(',')))
                sizes << size.toInt();
        }
    }
    std::printf(
        "| tasks | file (MiB) | export (s) | export peak (MiB) | of an import: reading (s) | import (s) "
        "| import peak (MiB) | longest GUI gap (ms) | longest save meanwhile (ms) | saves refused "
        "| re-import (s) | re-import peak (MiB) | longest GUI gap (ms) |\n");
    std::printf("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    for (const int size : std::as_const(sizes))
        run(size, home.path());
    return 0;
}
