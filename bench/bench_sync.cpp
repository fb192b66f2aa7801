// CalDAV sync of a user's tasks against a local Radicale: the first sync of all of them, an
// incremental sync with one change among them, one with none, and the longest the GUI
// thread went without an event-loop turn while the syncs ran on the sync thread.
//   build/bench/bench_sync [--tasks=2000] [--runs=7]
// Prints a Markdown table (the form of bench/RESULTS-sync.md).

#include "BenchSupport.h"
#include "RadicaleServer.h"

#include "AuthService.h"
#include "CalDavClient.h"
#include "CalDavDiscovery.h"
#include "DbManager.h"
#include "SyncPasswordStore.h"
#include "SyncService.h"
#include "SyncStore.h"
#include "SyncWorker.h"
#include "TaskService.h"
#include "WriteTransaction.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

// Shared by the server's user, the saved account and the direct client in main, which must agree.
const QString kPassword = QStringLiteral("bench-secret");

// Watches the GUI thread: a 1 ms timer notes the longest pause between its turns.
class GapMeter
{
public:
    GapMeter()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            // The time since the previous tick: ticks at 1, 2 and 14 ms give 12 ms. An idle thread
            // still reads about 1 ms, the timer's own interval.
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
    }
    void start()
    {
        m_longest = 0;
        m_clock.start();
        // Zero is the clock's start, so the wait for the first tick is measured as well.
        m_last = 0;
        m_timer.start(1);
    }
    double stopMs()
    {
        m_timer.stop();
        return double(m_longest) / 1e6;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

// One sync through the service, as the window starts it; its time and the longest GUI gap.
std::pair<double, double> timedSync(SyncService &sync, GapMeter &gaps)
{
    // A finished sync shows as a change of this count, so it has to be read before the start.
    const int before = sync.completedSyncs();
    QElapsedTimer clock;
    gaps.start();
    clock.start();
    if (!sync.syncNow())
        BenchSupport::fail("the sync did not start");
    QDeadlineTimer deadline(600000);
    // Turns the event loop by hand, about 5 ms at a time, for up to ten minutes. The GapMeter's
    // timer fires only while events are processed, so a plain blocking wait would record no gaps.
    while (sync.completedSyncs() == before && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    const double gap = gaps.stopMs();
    if (!sync.lastOutcome().ok())
        BenchSupport::fail("the sync failed: " + sync.lastOutcome().message.toStdString());
    return { ms, gap };
}

// Sorts its own copy. The input must not be empty; for an even count the result is the upper of
// the two middle values: 4, 1, 3, 2 gives 3.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    // Declared first and so destroyed last: the database object, whose file lies in this
    // directory, is gone before it.
    BenchSupport::IsolatedHome home;
    QCoreApplication app(argc, argv);
    int tasks = 2000;
    int runs = 7;
    // At least one run is kept, since median needs a value.
    for (const QString &argument : app.arguments().mid(1)) {
        if (argument.startsWith(QLatin1String("--tasks=")))
            tasks = argument.mid(8).toInt();
        else if (argument.startsWith(QLatin1String("--runs=")))
            runs = std::max(1, argument.mid(7).toInt());
    }

    RadicaleServer server;
    const BenchSupport::OnFailure stopServer([&server] { server.stop(); });
    if (!server.addUser(QStringLiteral("bench"), kPassword) || !server.start())
        BenchSupport::fail("Radicale does not start");
    const QString path = home.path() + QStringLiteral("/bench.db");
    DbManager db;
    if (!db.open(path))
        BenchSupport::fail("the database does not open");
    db.createSchema();
    AuthService auth(&db);
    auth.registerUser(QStringLiteral("bench"), QStringLiteral("password-1"),
                      QStringLiteral("Bench"));
    // The sign-in comes before the tasks and the account, as both are made through services that
    // share auth.
    auth.login(QStringLiteral("bench"), QStringLiteral("password-1"));
    TaskService taskService(&db, &auth, nullptr);
    {
        WriteTransaction transaction(db.database());
        // Due times lie one hour apart: i = 25 falls on 2 January 2031 at 10:00 UTC.
        const QDateTime due(QDate(2031, 1, 1), QTime(9, 0), Qt::UTC);
        for (int i = 0; i < tasks; ++i)
            taskService.createTask(QStringLiteral("Task %1").arg(i), due.addSecs(3600 * i),
                                   i % 3 == 0, 1 + i % 100, -1,
                                   QStringLiteral("Notes of task %1").arg(i));
        transaction.commit();
    }

    SyncWorker worker(path);
    SyncPasswordStore passwords;
    SyncService sync(&db, &auth, &worker, &passwords);
    sync.saveAccount(server.url(), QStringLiteral("bench"), kPassword, 0);
    {
        // Makes the task list on the server with a client of its own and ties it to the account by
        // url and name. saveAccount has to come first, since the account's id is read back here.
        QNetworkAccessManager network;
        CalDavClient client(network);
        client.setCredentials(QUrl(server.url()), QStringLiteral("bench"), kPassword);
        CalDavDiscovery discovery(client);
        CalDavDiscovery::List list;
        if (!discovery
                 .create(QUrl(discovery.find(QUrl(server.url())).home), QStringLiteral("Dayledger"),
                         &list)
                 .ok())
            BenchSupport::fail("no list could be made");
        SyncStore store(db);
        store.setCollection(store.account(auth.userId()).id, list.url, list.name);
    }
    // The account was stored behind the service's back: it reads it again at sign-in.
    Q_EMIT auth.loggedInChanged();

    GapMeter gaps;
    // Kept out of the loop: it carries all the tasks, so that the later syncs have only the
    // changes since.
    const auto first = timedSync(sync, gaps);
    double longestGap = first.second;
    std::vector<double> oneChange;
    std::vector<double> noChange;
    for (int run = 0; run < runs; ++run) {
        // Steps through the ids 1 to tasks: with 2000 tasks the runs pick 1, 38, 75 and so on, a
        // different task in each of the default 7 runs.
        const int id = 1 + (run * 37) % tasks;
        taskService.updateTaskDone(id, run % 2 == 0);
        const auto changed = timedSync(sync, gaps);
        oneChange.push_back(changed.first);
        const auto idle = timedSync(sync, gaps);
        noChange.push_back(idle.first);
        longestGap = std::max({ longestGap, changed.second, idle.second });
    }
    std::printf(
        "| tasks | first sync (s) | one change (ms, median of %d) | no change (ms, median) | longest GUI gap (ms) |\n",
        runs);
    std::printf("|---:|---:|---:|---:|---:|\n");
    std::printf("| %d | %.2f | %.0f | %.0f | %.1f |\n", tasks, first.first / 1000.0,
                median(oneChange), median(noChange), longestGap);
    return 0;
}
