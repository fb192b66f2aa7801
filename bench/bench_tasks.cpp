// Task backend benchmark. For each size N (default 10k, 100k, 1M tasks across three users) a
// child process generates a database, then measures every task operation three ways:
//   service  - the TaskService call itself (Qt SQL, model hand-over, maps);
//   capi     - the very statements the service ran (recorded from its connection), with the
//              same values, through the SQLite C API on the same file, each prepared once as
//              the service keeps them;
//   baseline - the statements in their first form (customer join on the id alone, a count
//              that always joins, UTC days), through the C API on a copy without indexes.
// The parent prints a summary with the ratios. Options: --sizes=10000,100000 plus the usual
// --benchmark_* flags (for example --benchmark_filter=loadPage); --sizes=100000
// --save-db=FILE only writes the generated data (without indexes) to FILE. --search runs the
// search suite instead (TaskSearchBench.cpp; default sizes 10k and 100k, 1M with --sizes;
// --keep-dbs=DIR keeps its files).

#include "AuthService.h"
#include "BenchData.h"
#include "BenchSupport.h"
#include "DbManager.h"
#include "SearchKey.h"
#include "SearchKeyFill.h"
#include "SortKey.h"
#include "StoredTime.h"
#include "TaskSearchBench.h"
#include "TaskService.h"
#include "TaskTableModel.h"
#include "TextSearch.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iomanip>
#include <iostream>
#include <random>
#include <set>

using namespace BenchSupport;
using namespace BenchData;

namespace {

// Used for the three registrations and for the later sign-in, which fails if the two differ.
const char *const kPassword = "bench-password";
const char *const kUsers[] = { "alice", "bruno", "chloe" };
// Feeds both sides of the search: the service's name filter, and in pageBindings the LIKE pattern
// of the first-form statements and the quoted full-text phrases.
const char *const kSearchText = "offer";
// Has to agree with the page size the service uses, since pageBindings derives limit and offset
// from it; otherwise the C API runs would read other rows than the service. Page 3 gives offset
// 50.
constexpr int kPageSize = 25;

// ---------------------------------------------------------------- baseline statements

const std::string kBaseFromWhere =
    "    FROM tasks\n    LEFT JOIN customers ON tasks.customer_id = customers.id\n"
    "    WHERE tasks.user_id = :uid\n    ";
// Built from kBaseFromWhere and so has to stay below it: globals of one file are initialised in
// the order they are written.
const std::string kBaseListHead =
    "\n    SELECT\n        tasks.id,\n        tasks.name,\n        tasks.notes,\n        tasks.active,\n"
    "        tasks.expire_at,\n        tasks.create_at,\n        tasks.level,\n"
    "        tasks.customer_id,\n        customers.name AS customer_name\n"
    + kBaseFromWhere;
// Takes no filter: the totals cover the user's whole list even when the page itself is filtered.
const std::string kBaseCounters =
    "\n    SELECT\n        COUNT(*) AS total,\n        SUM(active = 1) AS active,\n"
    "        SUM(active = 0) AS inactive\n    FROM tasks\n    WHERE user_id = :uid\n";
// Counts rows with active = 0 alone. Level 20 is still low, 21 to 50 is middle, 51 and up is high;
// a NULL level falls into none of the three.
const std::string kBaseLevels =
    "\n    SELECT\n    COUNT(CASE WHEN level <= 20 THEN 1 END) AS low_count,\n"
    "    COUNT(CASE WHEN level > 20 AND level <= 50 THEN 1 END) AS mid_count,\n"
    "    COUNT(CASE WHEN level > 50 THEN 1 END) AS high_count\n"
    "    FROM tasks\n    WHERE user_id = :uid AND active = 0;\n    ";
// SQLite works out both bounds from its own UTC clock, so :uid is the one value to bind. The
// service's statement gets its window as bound local-day timestamps instead.
const std::string kBaseStats =
    "\n        SELECT \n            DATE(expire_at) AS day, \n            COUNT(*) AS total,\n"
    "            SUM(CASE WHEN active = 1 THEN 1 ELSE 0 END) AS completed\n        FROM tasks\n"
    "        WHERE user_id = :uid \n          AND expire_at IS NOT NULL\n    "
    " AND expire_at BETWEEN DATE('now', '-10 days') AND DATE('now', '+30 days')"
    "\n        GROUP BY day\n        ORDER BY day ASC\n    ";
// DATE() around the column means an ordinary index on expire_at cannot serve the range, so the
// date is computed row by row. Both end dates are included.
const std::string kBaseRange =
    "\n        SELECT tasks.name AS title, tasks.expire_at AS due_date, tasks.id, tasks.active,"
    " customers.name AS customer_name, tasks.level\n        FROM tasks\n"
    "        LEFT JOIN customers ON tasks.customer_id = customers.id\n"
    "        WHERE tasks.user_id = :uid AND DATE(tasks.expire_at) BETWEEN :fromDate AND :toDate\n"
    "        ORDER BY due_date ASC, tasks.id ASC\n    ";
// Here :lim is the end of the time window in epoch seconds, not a row count as in the page list.
const std::string kBaseNextDue =
    "\n        SELECT id, name, expire_at_epoch\n        FROM tasks\n        WHERE user_id = :uid\n"
    "          AND active = 0\n          AND expire_at_epoch IS NOT NULL\n"
    "          AND expire_at_epoch BETWEEN :now AND :lim\n        ORDER BY expire_at_epoch ASC\n"
    "        LIMIT 1\n    ";
// The left join keeps a task without a customer; its customer_name is then NULL.
const std::string kBaseTaskById =
    "\n    SELECT\n        tasks.id,\n        tasks.name,\n        tasks.notes,\n        tasks.active,\n"
    "        tasks.expire_at,\n        tasks.level,\n        tasks.customer_id,\n"
    "        customers.name AS customer_name\n    FROM tasks\n"
    "    LEFT JOIN customers ON tasks.customer_id = customers.id\n"
    "    WHERE tasks.user_id = :uid AND tasks.id = :taskId\n    LIMIT 1\n    ";
// The condition on user_id as well as id means that a task of another user matches no row and
// stays unchanged.
const std::string kBaseUpdate =
    "\n        UPDATE tasks\n        SET name = :name, active = :active, notes = :notes,"
    " expire_at = :expire, expire_at_epoch = :expire_at_epoch, level = :level,"
    " customer_id = :customerId      \n        WHERE id = :id AND user_id = :uid\n    ";
const std::string kBaseDelete = "DELETE FROM tasks WHERE id = :id AND user_id = :uid";

// Indexed by the service's sort column number, so the order must follow columnNames in define(): 0
// is the id and 5 the creation time, the default view's column.
const char *const kSortExpressions[] = {
    "tasks.id",     "tasks.name COLLATE NOCASE", "tasks.level",
    "tasks.active", "tasks.expire_at_epoch",     "tasks.create_at",
};

// The four statements of one page load in their first form.
std::vector<std::string> baselinePage(int sortColumn, int sortOrder, bool byName, bool byActive)
{
    // The same condition goes into the count and the list, so both speak of the same rows; the
    // counters and levels statements do not take it.
    std::string where;
    // One bound pattern serves three columns. The id is compared as text, so this test costs time
    // on each row even for a word that no id can contain.
    if (byName)
        where += " AND (tasks.name LIKE :name OR customers.name LIKE :name or tasks.id LIKE :name)";
    if (byActive)
        where += " AND tasks.active = :active";
    // The id as last sort key makes the order total: without it, tasks of equal level could move
    // between pages, and LIMIT with OFFSET could show one twice or miss it.
    const std::string list = kBaseListHead + where + "\n    ORDER BY "
        + kSortExpressions[sortColumn] + (sortOrder ? " DESC" : " ASC") + ", tasks.id ASC\n"
        + "    LIMIT :lim OFFSET :off\n    ";
    // The count joins the customers even when no search needs them; that cost belongs to the first
    // form. The list comes last, as the page's rows.
    return { "SELECT COUNT(*)\n" + kBaseFromWhere + where, kBaseCounters, kBaseLevels, list };
}

// ---------------------------------------------------------------- operations

struct Operation
{
    // Becomes the middle part of the benchmark name and of the keys in extras, so it must be
    // unique among the operations.
    std::string name;
    std::function<void()> setup;           // untimed: brings the service to the state
    std::function<void(int)> run;          // one service call; the argument varies per call
    std::function<Bindings(int)> bindings; // the values the service bound
    std::vector<std::string> baseline;     // first-form statements
    // Separate from bindings because some first-form statements use other names, such as :fromDate
    // where the service binds :fromUtc.
    std::function<Bindings(int)> baselineBindings;
    // Gets the file that the call changed: the indexed one after service and C API calls, the
    // plain one after baseline calls. Left empty by operations that need no undoing.
    std::function<void(sqlite3 *, int)> restore; // untimed, after each call
    // Left empty where a row count says nothing, as for an update; the summary then shows a dash.
    std::function<long()> rows;                  // what the last call delivered
    std::function<void()> release;               // untimed, after the service runs
};

// Defines the operations and registers three benchmarks for each. The pointers are borrowed from
// runSize. The lambdas capture this object's address, so it must stay in place and alive until the
// benchmarks have run.
struct Bench
{
    int size = 0;
    DbManager *db = nullptr;
    AuthService *auth = nullptr;
    TaskTableModel *model = nullptr;
    TaskService *service = nullptr;
    // A second connection to the file the service has open, used for the C API runs and for
    // putting deleted rows back.
    sqlite3 *indexed = nullptr;
    // A connection to the copy without indexes, on which the baseline statements run.
    sqlite3 *plain = nullptr;
    TaskGenerator *generator = nullptr;
    std::vector<int> userOneIds; // ids of the signed-in user's tasks, spread over the table
    std::vector<Operation> ops;
    std::map<std::string, double> extras; // "<size>/<operation>/rows" and ".../peak_kib"
    // Filled by the first pageBindings call and kept from then on, hence mutable in a const
    // method.
    mutable Bindings searchBindings;

    // Brings the service to one known view, whatever the previous benchmark left: no filters (-1
    // and the empty string stand for none), newest first, page 1. Each setup begins with it.
    void resetView()
    {
        service->setFilterName(QString());
        service->setFilterActive(-1);
        service->setFilterLevel(-1);
        service->setFilterExpireFrom(QString());
        service->setFilterExpireTo(QString());
        service->sort(5, 1);
        service->loadPage(1);
    }

    // Builds one map for all the statements of a page load, filtered or not; each statement takes
    // the names it uses. The benchmarks call this inside the timed loop, so it has to stay cheap.
    Bindings pageBindings() const
    {
        // The offset follows the page the service is on, which makes the last-page case work:
        // 33334 tasks have 1334 pages, so the offset is 1333 * 25 = 33325 and 9 rows remain. User
        // 1 is the first one registered.
        Bindings values{ { ":uid", 1 },
                         { ":lim", kPageSize },
                         { ":off", sqlite3_int64(service->currentPage() - 1) * kPageSize },
                         { ":name", std::string("%") + kSearchText + "%" },
                         { ":active", 0 },
                         { ":cap", sqlite3_int64(TextSearch::hitsCap(size)) } };
        // The search's values: its probes' phrases, then the plan's own, planned once.
        if (searchBindings.empty()) {
            // In full-text syntax the double quotes make the text one phrase, and the prefix
            // "name_key :" limits the match to that column.
            const std::string term = kSearchText;
            searchBindings[":match"] = "\"" + term + "\"";
            searchBindings[":customerMatch"] = "name_key : \"" + term + "\"";
            // Planning asks the database, so it is done once; repeating it would be charged to
            // each timed C API call.
            const SearchPlan plan = TextSearch(db).forTasks(1, QString::fromLatin1(kSearchText));
            for (const auto &binding : plan.bindings)
                searchBindings[binding.first.toStdString()] = binding.second.toString();
        }
        // insert keeps a value that is already there, so a plan value of the same name cannot
        // replace one set above.
        values.insert(searchBindings.begin(), searchBindings.end());
        return values;
    }

    // Adds one page-load operation. The same flags set the service's filters and choose the
    // first-form SQL, so the timed variants answer the same question.
    void addPage(const std::string &name, int column, int order, bool byName, bool byActive,
                 bool lastPage)
    {
        Operation op;
        op.name = name;
        // The sort and the filters come after resetView, which would clear them again. Captures
        // are by value because the lambda runs long after addPage has returned.
        op.setup = [=] {
            resetView();
            service->sort(column, order);
            if (byName)
                service->setFilterName(QString::fromLatin1(kSearchText));
            if (byActive)
                service->setFilterActive(0);
        };
        // totalPages is read at call time and reflects the load made in setup; at the time of
        // definition it would not be known.
        op.run = [=](int) { service->loadPage(lastPage ? service->totalPages() : 1); };
        op.bindings = [=](int) { return pageBindings(); };
        op.rows = [=] { return long(model->rowCountQml()); };
        op.baseline = baselinePage(column, order, byName, byActive);
        op.baselineBindings = op.bindings;
        ops.push_back(op);
    }

    void define()
    {
        // registerAll keeps pointers into this list, so define() must not run again once the
        // benchmarks are registered.
        ops.clear();
        addPage("loadPage:default", 5, 1, false, false, false);
        const char *columnNames[] = { "id", "name", "level", "done", "expire", "created" };
        // Six columns in two directions less the default make 11 operations, named for example
        // loadPage:sort_level_desc. The names follow the service's column numbers.
        for (int column = 0; column <= 5; ++column) {
            for (int order = 0; order <= 1; ++order) {
                if (column == 5 && order == 1)
                    continue; // the default
                addPage(std::string("loadPage:sort_") + columnNames[column]
                            + (order ? "_desc" : "_asc"),
                        column, order, false, false, false);
            }
        }
        // These three keep the default order, so a difference from loadPage:default comes from the
        // filter or the offset alone.
        addPage("loadPage:search", 5, 1, true, false, false);
        addPage("loadPage:pending", 5, 1, false, true, false);
        addPage("loadPage:last_page", 5, 1, false, false, true);

        {
            Operation op;
            op.name = "loadStatistics()";
            op.setup = [=] { resetView(); };
            op.run = [=](int) { service->loadStatistics(); };
            op.rows = [=] { return long(service->dailyLabels().size()); };
            // The default window: whole local days from ten days back to thirty ahead.
            const QDate today = QDate::currentDate();
            // The end is exclusive, the start of the day after the last one. On 15 June the window
            // runs from 5 June 00:00 to 16 July 00:00, that is 41 whole local days, 15 July
            // included.
            op.bindings = [=](int) {
                return Bindings{
                    { ":uid", 1 },
                    { ":windowStart", StoredTime::text(today.addDays(-10).startOfDay()) },
                    { ":windowEnd", StoredTime::text(today.addDays(31).startOfDay()) }
                };
            };
            op.baseline = { kBaseStats };
            op.baselineBindings = [](int) { return Bindings{ { ":uid", 1 } }; };
            ops.push_back(op);
        }
        {
            // A month grid: six weeks from the Monday before the first of this month.
            const QDate first = QDate::currentDate().addDays(1 - QDate::currentDate().day());
            // dayOfWeek is 1 for Monday: a month that starts on a Wednesday (3) goes back two
            // days, and one that starts on a Monday goes back none.
            const QDate from = first.addDays(1 - first.dayOfWeek());
            // Both ends count, so 41 days further on makes 42 days or six weeks.
            const QDate to = from.addDays(41);
            const QString fromText = from.toString(QStringLiteral("yyyy-MM-dd"));
            const QString toText = to.toString(QStringLiteral("yyyy-MM-dd"));
            Operation op;
            op.name = "loadTasksForRange:6_weeks";
            op.setup = [=] { resetView(); };
            op.run = [=](int) { service->loadTasksForRange(fromText, toText); };
            // The service keeps the tasks by day, so the total is the sum over the 42 days. It has
            // to be read before release gives up the range.
            op.rows = [=] {
                long tasks = 0;
                for (QDate d = from; d <= to; d = d.addDays(1))
                    tasks += service->taskCountForDate(d.toString(StoredTime::dayFormat()));
                return tasks;
            };
            op.release = [=] { service->loadTasksForRange(QString(), QString()); };
            // The service's range is half-open: from the local start of the first day up to, but
            // not including, the start of the day after the last.
            op.bindings = [=](int) {
                return Bindings{ { ":uid", 1 },
                                 { ":fromUtc", StoredTime::text(from.startOfDay()) },
                                 { ":toUtc", StoredTime::text(to.addDays(1).startOfDay()) } };
            };
            op.baseline = { kBaseRange };
            // The first form compares calendar dates as text, so it gets the two days themselves,
            // both included.
            op.baselineBindings = [=](int) {
                return Bindings{ { ":uid", 1 }, { ":fromDate", fromText }, { ":toDate", toText } };
            };
            ops.push_back(op);
        }
        {
            Operation op;
            op.name = "nextDueTask(10)";
            op.setup = [=] { resetView(); };
            // DoNotOptimize uses the result, so the compiler cannot drop the call as having no
            // effect.
            op.run = [=](int) { benchmark::DoNotOptimize(service->nextDueTask(10)); };
            // The time is read for each call, as the window moves with the clock; ten minutes are
            // 600 seconds.
            op.bindings = [](int) {
                const sqlite3_int64 now = QDateTime::currentSecsSinceEpoch();
                return Bindings{ { ":uid", 1 }, { ":now", now }, { ":lim", now + 600 } };
            };
            op.baseline = { kBaseNextDue };
            op.baselineBindings = op.bindings;
            ops.push_back(op);
        }
        // One fixed task of the signed-in user for the lookup and the update. define() therefore
        // needs userOneIds filled beforehand.
        const int someId = userOneIds[userOneIds.size() / 2];
        {
            Operation op;
            op.name = "taskById";
            op.setup = [=] { resetView(); };
            op.run = [=](int) { benchmark::DoNotOptimize(service->taskById(someId)); };
            op.bindings = [=](int) { return Bindings{ { ":uid", 1 }, { ":taskId", someId } }; };
            op.baseline = { kBaseTaskById };
            op.baselineBindings = op.bindings;
            ops.push_back(op);
        }
        {
            // The task dialog's save: every field written, then the page reloads.
            const QDateTime due = QDateTime::currentDateTimeUtc().addDays(3);
            Operation op;
            op.name = "updateTask";
            op.setup = [=] { resetView(); };
            // The done flag alternates with the call number, so each call really changes the row
            // rather than writing the same values again.
            op.run = [=](int call) {
                service->updateTask(someId, QStringLiteral("Review offer 12"), call % 2 == 1, due,
                                    40, 4, QStringLiteral("edited"));
            };
            // The save is followed by a page load, so the map starts from the page's values.
            // Overwriting :name and :active does no harm here: the view is unfiltered, and the
            // load's statements compare with neither.
            op.bindings = [=](int call) {
                Bindings values = pageBindings();
                const QString name = QStringLiteral("Review offer 12");
                values[":name"] = name;
                // The service stores two keys derived from the name, for searching and for
                // sorting; the C API run must bind the same ones to write an equal row.
                values[":name_key"] = SearchKey::fold(name);
                values[":name_sort"] = Value::blob(SortKey::of(name));
                values[":now"] = StoredTime::text(QDateTime::currentDateTimeUtc());
                values[":active"] = call % 2;
                values[":notes"] = "edited";
                values[":expire"] = due.toString(Qt::ISODateWithMs);
                values[":expire_at_epoch"] = sqlite3_int64(due.toSecsSinceEpoch());
                values[":level"] = 40;
                values[":customerId"] = 4;
                values[":id"] = someId;
                values[":now"] = StoredTime::text(QDateTime::currentDateTimeUtc());
                return values;
            };
            op.baseline = baselinePage(5, 1, false, false);
            // The update goes in front, as the page is loaded after the save: five statements in
            // all.
            op.baseline.insert(op.baseline.begin(), kBaseUpdate);
            op.baselineBindings = op.bindings;
            ops.push_back(op);
        }
        {
            Operation op;
            op.name = "deleteTask";
            op.setup = [=] { resetView(); };
            // The modulo starts the list again when the calls outnumber the ids. That works
            // because restore puts each row back before the next call.
            op.run = [=](int call) { service->deleteTask(userOneIds[call % userOneIds.size()]); };
            op.bindings = [=](int call) {
                Bindings values = pageBindings();
                values[":id"] = userOneIds[call % userOneIds.size()];
                return values;
            };
            op.baseline = baselinePage(5, 1, false, false);
            op.baseline.insert(op.baseline.begin(), kBaseDelete);
            op.baselineBindings = op.bindings;
            // Without this the table would shrink with each call, and a repeated id would delete
            // nothing. The keys are filled through the service's connection, which is open on the
            // same file as the indexed one; the plain file needs none.
            op.restore = [=](sqlite3 *file, int call) {
                generator->restore(file, userOneIds[call % userOneIds.size()]);
                // The row comes back without its keys: they are made here, not in the next
                // timed call's load.
                if (file == indexed)
                    SearchKeyFill::heal(*db);
            };
            ops.push_back(op);
        }
    }

    // Registers the service, C API and baseline runs of each operation under names such as
    // 100000/taskById/capi. Nothing is run here.
    void registerAll()
    {
        const std::string prefix = std::to_string(size) + "/";
        for (const Operation &op : ops) {
            // The lambdas keep this pointer, so the list must neither grow nor be cleared before
            // the benchmarks have finished.
            const Operation *o = &op;
            benchmark::RegisterBenchmark((prefix + o->name + "/service").c_str(),
                                         [=](benchmark::State &state) {
                                             // The library may call this function several times
                                             // with growing iteration counts, so the setup is
                                             // repeated and the call number starts at zero each
                                             // time.
                                             o->setup();
                                             // Freed heap goes back to the system first, and then
                                             // the peak is reset; otherwise memory left over from
                                             // an earlier operation would count towards this one's
                                             // peak.
                                             malloc_trim(0);
                                             resetPeakRss();
                                             int call = 0;
                                             for (auto _ : state) {
                                                 o->run(call);
                                                 if (o->restore) {
                                                     // Putting the row back is not part of the operation,
                                                     // so the clock stands still meanwhile.
                                                     state.PauseTiming();
                                                     o->restore(indexed, call);
                                                     state.ResumeTiming();
                                                 }
                                                 ++call;
                                             }
                                             const std::string key = prefix + o->name;
                                             // Keeps the highest peak over the repeated calls of
                                             // this function. A key not yet present starts at 0.
                                             extras[key + "/peak_kib"] = std::max<double>(
                                                 extras[key + "/peak_kib"], peakRssKiB());
                                             // Read while the last call's result is still loaded,
                                             // hence before release.
                                             if (o->rows)
                                                 extras[key + "/rows"] = o->rows();
                                             if (o->release)
                                                 o->release();
                                         })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();

            benchmark::RegisterBenchmark(
                (prefix + o->name + "/capi").c_str(),
                [=](benchmark::State &state) {
                    // Besides a known starting view, this sets the current page from which
                    // pageBindings takes its offset.
                    o->setup();
                    // The number is 2 to the power of 20, or 1048576. For deleteTask at 100000
                    // tasks it picks position 1048576 % 33334 = 15222, while the timed calls count
                    // up from 0.
                    constexpr int kRecorded = 1
                        << 20; // a call of its own, away from the timed ones
                    std::vector<std::string> statements;
                    {
                        // The recorder lives for this block alone. The restore below also works on
                        // the service's connection, and its statements must not end up in the
                        // list.
                        StatementRecorder recorder(handleOf(db->database()));
                        o->run(kRecorded);
                        statements = recorder.statements();
                    }
                    // The recorded call really changed the file, so it is undone like a timed one
                    // before measuring starts.
                    if (o->restore)
                        o->restore(indexed, kRecorded);
                    if (o->release)
                        o->release();
                    // With nothing recorded the loop would time empty work and give a meaningless
                    // ratio.
                    if (statements.empty())
                        fail(o->name + ": the service ran no statement");
                    state.SetLabel(std::to_string(statements.size()) + " statements");
                    // Prepared once, outside the timing, so the loop measures binding and stepping
                    // without parsing.
                    PreparedStatements prepared(indexed, statements);
                    int call = 0;
                    for (auto _ : state) {
                        // The values are built inside the timed loop, so their small cost is part
                        // of the C API figure.
                        benchmark::DoNotOptimize(prepared.run(o->bindings(call)));
                        if (o->restore) {
                            state.PauseTiming();
                            o->restore(indexed, call);
                            state.ResumeTiming();
                        }
                        ++call;
                    }
                })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();

            benchmark::RegisterBenchmark(
                (prefix + o->name + "/baseline").c_str(),
                [=](benchmark::State &state) {
                    o->setup(); // the page offset of the last page comes from the service
                    int call = 0;
                    for (auto _ : state) {
                        benchmark::DoNotOptimize(
                            runStatements(plain, o->baseline, o->baselineBindings(call)));
                        if (o->restore) {
                            state.PauseTiming();
                            // The row goes back into the plain file, where the baseline deleted
                            // it.
                            o->restore(plain, call);
                            state.ResumeTiming();
                        }
                        ++call;
                    }
                })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
};

// One size, in a process of its own so that its peak memory is its own. Writes
// "size<TAB>key<TAB>value" lines to resultsPath.
int runSize(int size, const std::string &resultsPath, const std::string &savePath, int argc,
            char **argv)
{
    // Declared first and so destroyed last, after the services whose database files lie in this
    // directory.
    IsolatedHome home;
    // Hides the benchmark flags from Qt. QCoreApplication keeps a reference to the count, so it
    // must be a variable that outlives the application object.
    int qtArgc = 1;
    QCoreApplication app(qtArgc, argv);

    const QString plainPath = home.path() + QStringLiteral("/plain.db");
    const QString indexedPath = home.path() + QStringLiteral("/indexed.db");

    {
        // A connection name of its own keeps this apart from the manager opened later, and the
        // block closes it before the generator opens the file directly.
        DbManager setup(QStringLiteral("setup"));
        AuthService registrar(&setup);
        if (!setup.open(plainPath))
            fail("cannot open the database");
        setup.createSchema();
        // The order matters: in a new database the first user gets id 1, which the bindings use as
        // :uid.
        for (const char *user : kUsers) {
            if (!registrar.registerUser(QString::fromLatin1(user), QString::fromLatin1(kPassword),
                                        QString::fromLatin1(user)))
                fail("cannot register a user");
        }
    }

    TaskGenerator generator;
    generator.n = size;
    // Grows with the size but never below 20: 10000 tasks give 33 customers per user, 100000 give
    // 333, and 3000 give the minimum.
    generator.customersPerUser = std::max(20, size / 300);
    // The statistics, calendar and next-due windows lie around the present, so the generated data
    // is anchored there too.
    generator.now = QDateTime::currentSecsSinceEpoch();
    QElapsedTimer timer;
    timer.start();
    {
        sqlite3 *gen = openDb(plainPath);
        // Dropped before filling, so the insert time has no index upkeep in it and this file stays
        // the one without indexes.
        dropIndexes(gen);
        generator.fill(gen);
        // Closed before the file is copied, so the copy does not depend on an open connection.
        sqlite3_close(gen);
    }
    const double insertSeconds = timer.elapsed() / 1000.0;
    if (!savePath.empty()) {
        // Only the data, for looking at query plans by hand.
        QFile::remove(QString::fromStdString(savePath));
        // QFile::copy does not overwrite, hence the removal just before. A failed copy gives
        // status 1, which the parent reports as a failed run.
        return QFile::copy(plainPath, QString::fromStdString(savePath)) ? 0 : 1;
    }

    if (!QFile::copy(plainPath, indexedPath))
        fail("cannot copy the database");
    // Restarted after the copy, so the figure covers opening the file and building the indexes,
    // not the copying.
    timer.restart();
    DbManager db;
    AuthService auth(&db);
    if (!db.open(indexedPath))
        fail("cannot open the copy");
    db.createSchema(); // builds the indexes on the existing rows, as at an upgrade
    const double indexSeconds = timer.elapsed() / 1000.0;
    if (!auth.login(QString::fromLatin1(kUsers[0]), QString::fromLatin1(kPassword)))
        fail("cannot sign in");

    // Declared before the service, which holds a pointer to it, and so destroyed after it.
    TaskTableModel model;
    TaskService service(&db, &auth, &model);

    Bench bench;
    bench.size = size;
    bench.db = &db;
    bench.auth = &auth;
    bench.model = &model;
    bench.service = &service;
    bench.indexed = openDb(indexedPath);
    bench.plain = openDb(plainPath);
    bench.generator = &generator;
    // The generator deals the tasks out to the three users in turn, so ids 1, 4, 7 and so on
    // belong to the signed-in one: 3334 ids for 10000 tasks.
    for (int id = 1; id <= size; id += 3)
        bench.userOneIds.push_back(id);
    // The fixed seed gives the same order in each run, while the mixing spreads the deletes over
    // the table instead of taking neighbouring rows.
    std::shuffle(bench.userOneIds.begin(), bench.userOneIds.end(), std::mt19937(7));
    // Needs userOneIds and the pointers above; registerAll in turn needs the finished list of
    // operations.
    bench.define();
    bench.registerAll();

    std::cout << "== " << size << " tasks: generated in " << insertSeconds
              << " s, indexes built in " << indexSeconds << " s" << std::endl;

    // Read before the benchmarks, because each service run resets the peak.
    const long generationPeak = peakRssKiB();
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    // Opened for appending, as the children of the other sizes write to the same file in turn.
    std::ofstream out(resultsPath, std::ios::app);
    for (const auto &result : reporter.results())
        out << size << '\t' << result.name << '\t' << result.milliseconds << '\n';
    for (const auto &extra : bench.extras)
        out << size << '\t' << extra.first << '\t' << extra.second << '\n';
    out << size << "\tmemory:generation_peak_kib\t" << generationPeak << '\n';
    out << size << "\tgen:insert_s\t" << insertSeconds << '\n';
    out << size << "\tgen:index_s\t" << indexSeconds << '\n';
    // Measured after the benchmarks, on the file the service worked on.
    out << size << "\tgen:file_mib\t" << QFile(indexedPath).size() / 1048576.0 << '\n';

    sqlite3_close(bench.indexed);
    sqlite3_close(bench.plain);
    benchmark::Shutdown();
    // The caller ends this process with _Exit, which does not flush the streams.
    std::cout.flush();
    return 0;
}

// ---------------------------------------------------------------- summary

struct Summary : ResultTable
{
    // A negative value means there is no figure. Small times get more digits: 0.1234 becomes
    // 0.123, 12.3456 becomes 12.35 and 250.4 becomes 250.
    static std::string ms(double v)
    {
        if (v < 0)
            return "-";
        std::ostringstream out;
        out << std::fixed << std::setprecision(v < 1 ? 3 : (v < 100 ? 2 : 0)) << v;
        return out.str();
    }
    // Gives a dash when a figure is missing or the divisor is zero. 2.5 becomes 2.50x and 12.34
    // becomes 12.3x.
    static std::string ratio(double a, double b)
    {
        if (a < 0 || b <= 0)
            return "-";
        std::ostringstream out;
        out << std::fixed << std::setprecision(a / b < 10 ? 2 : 1) << a / b << "x";
        return out.str();
    }

    void print() const
    {
        std::cout
            << "\n## Times (ms per call)\n\nservice = TaskService; (a) = same statements and values"
               " through the C API; (b) = first-form statements without indexes.\n\n| operation |";
        for (int size : sizes)
            std::cout << ' ' << size << " service | (a) | (b) |";
        std::cout << "\n|---|";
        for (size_t i = 0; i < sizes.size(); ++i)
            std::cout << "---:|---:|---:|";
        std::cout << '\n';
        for (const std::string &op : order) {
            std::cout << "| " << op << " |";
            for (int size : sizes)
                std::cout << ' ' << ms(get(size, op, "service")) << " | "
                          << ms(get(size, op, "capi")) << " | " << ms(get(size, op, "baseline"))
                          << " |";
            std::cout << '\n';
        }

        // The ratio table is tied to these two sizes whatever --sizes says; columns for a size
        // that was not run show dashes.
        const int mid = 100000;
        const int big = 1000000;
        std::cout
            << "\n## Ratios\n\n| operation | service/(a) at 100k (target <= 1.3x) | (b)/service at 100k"
               " | service 1M/100k (target <= 10x) | service/(a) at 1M |\n|---|---:|---:|---:|---:|\n";
        // From 100k to 1M the data grows tenfold, so 10x is linear growth: 2 ms against 30 ms
        // would show as 15.0x.
        for (const std::string &op : order) {
            std::cout << "| " << op << " | " << ratio(get(mid, op, "service"), get(mid, op, "capi"))
                      << " | " << ratio(get(mid, op, "baseline"), get(mid, op, "service")) << " | "
                      << ratio(get(big, op, "service"), get(mid, op, "service")) << " | "
                      << ratio(get(big, op, "service"), get(big, op, "capi")) << " |\n";
        }

        std::cout
            << "\n## Rows delivered and peak memory\n\nRows: what one service call delivered"
               " (page rows, statistics days, calendar tasks). Peak: the process's peak resident"
               " memory (MiB) while the service benchmark ran, SQLite's page caches of three"
               " connections included.\n\n| operation |";
        for (int size : sizes)
            std::cout << " rows " << size << " |";
        for (int size : sizes)
            std::cout << " peak " << size << " |";
        std::cout << "\n|---|";
        // Two columns per size, one for the rows and one for the peak.
        for (size_t i = 0; i < 2 * sizes.size(); ++i)
            std::cout << "---:|";
        std::cout << '\n';
        for (const std::string &op : order) {
            std::cout << "| " << op << " |";
            for (int size : sizes) {
                const double rows = get(size, op, "rows");
                std::cout << ' ' << (rows < 0 ? std::string("-") : std::to_string(long(rows)))
                          << " |";
            }
            for (int size : sizes) {
                const double kib = get(size, op, "peak_kib");
                std::cout << ' ' << (kib < 0 ? std::string("-") : ms(kib / 1024)) << " |";
            }
            std::cout << '\n';
        }

        std::cout
            << "\n## Data\n\n| size | file with indexes (MiB) | generate (s) | build indexes (s)"
               " | peak memory while generating (MiB) |\n"
               "|---:|---:|---:|---:|---:|\n";
        for (int size : sizes) {
            const auto &v = values.at(size);
            // Looks the key up without inserting it and gives -1 when absent. Dividing that by
            // 1024 below leaves it negative, so ms still prints a dash.
            auto val = [&v](const char *key) {
                auto it = v.find(key);
                return it == v.end() ? -1.0 : it->second;
            };
            std::cout << "| " << size << " | " << ms(val("gen:file_mib")) << " | "
                      << ms(val("gen:insert_s")) << " | " << ms(val("gen:index_s")) << " | "
                      << ms(val("memory:generation_peak_kib") / 1024) << " |\n";
        }
        std::cout << std::flush;
    }
};

} // namespace

// Takes out its own options, leaves the rest to the benchmark library, and runs the sizes one
// after another in forked children. They append their figures to one temporary file, from which
// the summary is printed at the end.
int main(int argc, char **argv)
{
    std::vector<int> sizes = { 10000, 100000, 1000000 };
    std::vector<char *> args;
    std::string savePath;
    bool search = false;
    std::string keepDir;
    bool sizesGiven = false;
    // Starts at 0 so that the program name goes through the last branch and leads the children's
    // argument list.
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--search") == 0) {
            search = true;
        } else if (std::strncmp(argv[i], "--keep-dbs=", 11) == 0) {
            keepDir = argv[i] + 11;
        } else if (std::strncmp(argv[i], "--save-db=", 10) == 0) {
            savePath = argv[i] + 10;
        } else if (std::strncmp(argv[i], "--sizes=", 8) == 0) {
            // Remembered because --search has a shorter default list, which must not replace sizes
            // asked for.
            sizesGiven = true;
            sizes.clear();
            std::istringstream list(argv[i] + 8);
            std::string item;
            while (std::getline(list, item, ','))
                sizes.push_back(std::stoi(item));
        } else {
            args.push_back(argv[i]);
        }
    }
    // Plain text and a short minimum time unless asked otherwise: a full run stays within minutes.
    static char color[] = "--benchmark_color=false";
    // A static array, since the argument list holds pointers to writable characters that must stay
    // valid.
    static char minTime[] = "--benchmark_min_time=0.2";
    // Compares the beginning alone, so --benchmark_min_time=1 counts as given whatever its value.
    const auto given = [&args](const char *flag) {
        return std::any_of(args.begin(), args.end(), [flag](const char *arg) {
            return std::strncmp(arg, flag, std::strlen(flag)) == 0;
        });
    };
    if (!given("--benchmark_color"))
        args.push_back(color);
    if (!given("--benchmark_min_time"))
        args.push_back(minTime);
    // An argument list ends with a null pointer that is not counted: the program name and the two
    // defaults give four entries and a count of 3.
    args.push_back(nullptr);
    int childArgc = int(args.size()) - 1;
    if (search && !sizesGiven)
        sizes = { 10000, 100000 };

    char resultsTemplate[] = "/tmp/bench_tasks_XXXXXX";
    // mkstemp creates the file under a unique name. The descriptor is not needed, as the children
    // open the file by that name.
    const int fd = mkstemp(resultsTemplate);
    if (fd < 0)
        fail("cannot create the results file");
    close(fd);
    const std::string resultsPath = resultsTemplate;

    Summary summary;
    for (int size : sizes) {
        // Text still in the buffer at the fork would exist in both processes and could be printed
        // twice.
        std::cout.flush();
        const pid_t child = fork();
        if (child == 0)
            std::_Exit(search
                           ? runTaskSearchSize(size, resultsPath, keepDir, childArgc, args.data())
                           : runSize(size, resultsPath, savePath, childArgc, args.data()));
        int status = 0;
        // A child ended by a signal counts as failed just like one with a non-zero status. The
        // whole run then stops without a summary, even if earlier sizes had finished.
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)
            || WEXITSTATUS(status) != 0) {
            std::cerr << "bench: the run for " << size << " tasks failed" << std::endl;
            std::remove(resultsPath.c_str());
            return 1;
        }
        // Added after success alone, so the tables have columns just for sizes that delivered
        // figures.
        summary.sizes.push_back(size);
    }
    if (!savePath.empty())
        return 0;
    // Read in full before the file is removed; both kinds of summary then print from memory.
    summary.read(resultsPath);
    std::remove(resultsPath.c_str());
    if (search)
        printTaskSearchSummary(summary);
    else
        summary.print();
    return 0;
}
