// The search suite of bench_tasks (--search): one user holding all N tasks; each term typed
// as a keystroke (count + first page), with and without the Pending filter, three ways:
//   new   - TaskService::loadPage with the search text set;
//   today - today's statements (LIKE over the name, the joined customer's name and the id)
//           through the C API on a file of today's version with the same rows;
//   floor - one memmem pass over the folded names held in memory.

#include "TaskSearchBench.h"

#include "AuthService.h"
#include "DbManager.h"
#include "LevelBand.h"
#include "SearchBenchSupport.h"
#include "TaskService.h"
#include "TaskTableModel.h"

#include <QCoreApplication>

#include <random>

using namespace BenchSupport;
using namespace SearchBench;

namespace {

// The single account of the generated file. fill, the query that loads the names and the :uid
// binding all write its id as a literal 1, so the sign-up in the fresh database has to produce
// that id.
const char *const kUser = "alice";
const char *const kPassword = "bench-password";

// The kind names the benchmark and its row in the summary, and "rare" and "no_match" are picked
// out again by kind in printTaskSearchSummary. "of" is shorter than a trigram. The stored
// "Überweisung" already has the capital Ü, so LIKE, which folds ASCII letters only, still finds
// the all-capitals term.
const Term kTerms[] = {
    { "rare", "zephyr" },   // ten tasks
    { "common", "offer" },  // one task in thirteen
    { "every_row", "the" }, // every name
    { "no_match", "qqqx" },         { "two_chars", "of" },
    { "non_ascii", "ÜBERWEISUNG" }, // one task in thirteen, stored as "Überweisung"
};

// fill draws indexes 0 to 12 here and in kObjects, and 0 to 11 in kFirms. A change in the length
// of a list needs the same change in its bounds there, and it also shifts the "one in thirteen"
// shares of kTerms.
const char *const kVerbs[] = { "Call",  "Email", "Visit", "Invoice", "Review", "Prepare", "Send",
                               "Check", "Plan",  "Fix",   "Order",   "Update", "Prüfen" };
const char *const kObjects[] = { "contract",  "offer",    "report",     "meeting", "budget",
                                 "website",   "delivery", "payment",    "slides",  "backup",
                                 "inventory", "proposal", "Überweisung" };
const char *const kFirms[] = { "Acme",     "Borealis", "Cobalt", "Dunmore", "Elstree", "Fenwick",
                               "Galloway", "Harrow",   "Ivel",   "Juniper", "Kestrel", "Lowther" };

// Today's statements of a keystroke: the counters, the count over the customer join, the page.
std::vector<std::string> todayStatements(bool pending)
{
    // The counters ignore the search text. With levels 1 to 100 and two states, the grouping
    // yields at most 200 rows, each flagged with its state and level band.
    const std::string counts =
        "\n    SELECT\n        active = 1 AS done,\n        active = 0 AS pending,\n        "
        + LevelBand::sqlCondition(LevelBand::Low, QStringLiteral("level")).toStdString()
        + " AS low,\n        "
        + LevelBand::sqlCondition(LevelBand::Medium, QStringLiteral("level")).toStdString()
        + " AS mid,\n        "
        + LevelBand::sqlCondition(LevelBand::High, QStringLiteral("level")).toStdString()
        + " AS high,\n        COUNT(*) AS n\n    FROM tasks\n    WHERE user_id = :uid\n    GROUP BY active, level\n";
    // A pattern that starts with % can't be looked up in an index, so the text is tested row by
    // row. A task without a customer has a NULL customers.name, which doesn't stop its own name or
    // id from matching.
    const std::string where =
        std::string(
            " AND (tasks.name LIKE :name OR customers.name LIKE :name or tasks.id LIKE :name)")
        + (pending ? " AND tasks.active = :active" : "");
    const std::string join =
        "LEFT JOIN customers ON tasks.customer_id = customers.id AND customers.user_id = tasks.user_id\n";
    const std::string count = "SELECT COUNT(*)\n    FROM tasks\n    " + join
        + "    WHERE tasks.user_id = :uid\n    " + where;
    const std::string order = "\n    ORDER BY tasks.create_at DESC, tasks.id ASC\n";
    // The inner query sorts and cuts the page on ids alone, and the outer one then reads the wide
    // rows for just those ids. CROSS JOIN makes SQLite keep the page as the outer loop, and the
    // order is stated again because a join doesn't promise to keep a subquery's order.
    const std::string page =
        "\n    SELECT\n        tasks.id,\n        tasks.name,\n        tasks.notes,\n        tasks.active,\n"
        "        tasks.expire_at,\n        tasks.create_at,\n        tasks.level,\n        tasks.customer_id,\n"
        "        customers.name AS customer_name\n    FROM (\n        SELECT tasks.id AS page_id\n        FROM tasks\n        "
        + join + "        WHERE tasks.user_id = :uid\n        " + where + order
        + "        LIMIT :lim OFFSET :off\n    ) AS page\n    CROSS JOIN tasks ON tasks.id = page.page_id\n    "
        + join + order;
    return { counts, count, page };
}

// N tasks of the one user, ten of them rare, 40 % on one of N/300 customers.
void fill(sqlite3 *db, int size)
{
    // The fixed seed gives repeated runs the same rows. Each draw moves the sequence on, so an
    // added or removed call to uniform changes all the rows after it.
    std::mt19937_64 rng(20240611);
    const auto uniform = [&rng](int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, hi)(rng);
    };
    // At 1M tasks this gives 3333 customers and a rare task at each 100000th id, ten in all. The
    // lower bounds serve small sizes: at least 20 customers, and a divisor of at least 1 for the
    // modulo below.
    const int customers = std::max(20, size / 300);
    const int rareEvery = std::max(1, size / 10);
    sqlite3_stmt *stmt = nullptr;
    const char *customerSql =
        "INSERT INTO customers (id, user_id, name, notes) VALUES (?1, 1, ?2, '')";
    check(db, sqlite3_prepare_v2(db, customerSql, -1, &stmt, nullptr), customerSql);
    for (int id = 1; id <= customers; ++id) {
        const std::string name = std::string(kFirms[uniform(0, 11)]) + " Ltd " + std::to_string(id);
        sqlite3_bind_int(stmt, 1, id);
        sqlite3_bind_text(stmt, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        check(db, sqlite3_step(stmt), "insert customer");
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    // The creation time follows the id: task 61 gets 2024-01-01 01:01:00. Newest first is
    // therefore highest id first, without ties.
    const char *taskSql =
        "INSERT INTO tasks (id, user_id, customer_id, name, notes, level, active, expire_at, expire_at_epoch, create_at)"
        " VALUES (?1, 1, ?2, ?3, '', ?4, ?5, NULL, NULL, datetime('2024-01-01', '+' || ?1 || ' minutes'))";
    check(db, sqlite3_prepare_v2(db, taskSql, -1, &stmt, nullptr), taskSql);
    for (int id = 1; id <= size; ++id) {
        const std::string object = id % rareEvery == 0 ? "zephyr" : kObjects[uniform(0, 12)];
        const std::string name = std::string(kVerbs[uniform(0, 12)]) + " the " + object + ' '
            + std::to_string(uniform(1, 999));
        sqlite3_bind_int(stmt, 1, id);
        // A customer_id of 0 means no customer. The second draw happens just for the 40 % that get
        // one.
        sqlite3_bind_int(stmt, 2, uniform(0, 99) < 40 ? uniform(1, customers) : 0);
        sqlite3_bind_text(stmt, 3, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(stmt, 4, uniform(1, 100));
        sqlite3_bind_int(stmt, 5, uniform(0, 1));
        check(db, sqlite3_step(stmt), "insert task");
        // The statement has to be reset before the next round, since SQLite refuses to bind values
        // to one that has been stepped and not reset.
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
}

} // namespace

int runTaskSearchSize(int size, const std::string &resultsPath, const std::string &keepDir,
                      int argc, char **argv)
{
    SearchRun run("tasks", size, keepDir, argv, kUser, kPassword, fill);
    TaskTableModel model;
    TaskService service(&run.db, &run.auth, &model);
    // The page size must equal the :lim bound for today's statements below, or the two sides would
    // fetch different amounts.
    service.setPageSize(25);
    service.sort(5, 1);

    sqlite3 *today = openDb(run.todayPath);
    MemoryScan floor;
    {
        sqlite3_stmt *stmt = nullptr;
        check(today,
              sqlite3_prepare_v2(today, "SELECT name, active FROM tasks WHERE user_id = 1", -1,
                                 &stmt, nullptr),
              "names");
        // Names are folded while loading, so the floor's timing covers the scan alone. The flag is
        // true for active = 0, the same meaning of pending as in the statements.
        while (sqlite3_step(stmt) == SQLITE_ROW)
            floor.add(folded(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))),
                      sqlite3_column_int(stmt, 1) == 0);
        sqlite3_finalize(stmt);
    }

    // The benchmarks registered below run much later and hold raw pointers to these objects.
    // Owning each through a unique_ptr keeps its address fixed while the vector grows.
    std::vector<std::unique_ptr<PreparedStatements>> todayStatementsKept;
    const std::string prefix = std::to_string(size) + "/search:";
    for (const Term &term : kTerms) {
        for (const bool pending : { false, true }) {
            const std::string op = std::string(term.kind) + (pending ? "+pending" : "");
            const QString text = QString::fromUtf8(term.text);
            // All variants share one service, so each body sets both filters itself before the
            // timed loop, whatever ran before it. A name such as "100000/search:rare+pending/new"
            // is what the summary looks up by size, operation and column.
            benchmark::RegisterBenchmark(
                (prefix + op + "/new").c_str(),
                [&service, &model, text, pending](benchmark::State &state) {
                    service.setFilterActive(pending ? 0 : -1);
                    service.setFilterName(text);
                    for (auto _ : state)
                        service.loadPage(1);
                    state.counters["rows"] = model.rowCountQml();
                })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            todayStatementsKept.push_back(
                std::make_unique<PreparedStatements>(today, todayStatements(pending)));
            PreparedStatements *statements = todayStatementsKept.back().get();
            const Bindings bindings{ { ":uid", 1 },
                                     { ":name", "%" + std::string(term.text) + "%" },
                                     { ":active", 0 },
                                     { ":lim", 25 },
                                     { ":off", 0 } };
            benchmark::RegisterBenchmark((prefix + op + "/today").c_str(),
                                         [statements, bindings](benchmark::State &state) {
                                             for (auto _ : state)
                                                 benchmark::DoNotOptimize(
                                                     statements->run(bindings));
                                         })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            // memmem compares bytes, so the term needs the same folding as the stored names. LIKE
            // above gets the term unfolded.
            const std::string key = folded(term.text);
            benchmark::RegisterBenchmark((prefix + op + "/floor").c_str(),
                                         [&floor, key, pending](benchmark::State &state) {
                                             for (auto _ : state)
                                                 benchmark::DoNotOptimize(
                                                     floor.count(key, pending));
                                         })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }

    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    writeResults(resultsPath, size, reporter, run.files);
    // The prepared statements go before the connection, because sqlite3_close refuses to close one
    // that still has statements open.
    todayStatementsKept.clear();
    sqlite3_close(today);
    benchmark::Shutdown();
    std::cout.flush();
    return 0;
}

void printTaskSearchSummary(const ResultTable &results)
{
    // The names are built in the same way as at registration, or the table would find no values.
    // Both variants of "rare" and "no_match" count as selective, which holds them to 5 ms at 1M
    // instead of 150 ms.
    std::vector<std::string> ops;
    std::vector<std::string> selective;
    for (const Term &term : kTerms) {
        for (const char *suffix : { "", "+pending" }) {
            ops.push_back(std::string(term.kind) + suffix);
            if (std::string(term.kind) == "rare" || std::string(term.kind) == "no_match")
                selective.push_back(ops.back());
        }
    }
    printSearchTable(results, ops, selective, "Tasks");
    printFileTable(results);
}
