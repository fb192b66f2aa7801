// The search suite of bench_customers (--search): one user holding N customers with three
// contacts each; each term typed as a keystroke (count + first page of ten), three ways:
//   new   - CustomerService::loadPage with the search text set;
//   today - today's statements (LIKE over the name, the id and every contact value) through
//           the C API on a file of today's version with the same rows;
//   floor - one memmem pass over the folded name and contact values held in memory.

#include "CustomerSearchBench.h"

#include "AuthService.h"
#include "CustomerService.h"
#include "CustomerTableModel.h"
#include "DbManager.h"
#include "SearchBenchSupport.h"

#include <QCoreApplication>

#include <random>

using namespace BenchSupport;
using namespace SearchBench;

namespace {

// The name and password go to SearchRun below; the hand-written SQL in this suite reaches the same
// user as user_id 1.
const char *const kUser = "bench";
const char *const kPassword = "bench-password";
// Shared by the service's page size and by the :lim binding, so that both ways fetch pages of the
// same length.
constexpr int kPageSize = 10;

// Each kind becomes part of the benchmark names and, in the same spelling, an entry of the
// summary. The texts hold neither % nor _, so inside a LIKE pattern they stand for themselves.
const Term kTerms[] = {
    { "rare", "zephyr" },    // ten customers
    { "common", "acme" },    // one customer in thirteen
    { "every_row", "mail" }, // every customer's e-mail address
    { "no_match", "qqqx" },      { "two_chars", "ac" },
    { "non_ascii", "BÄCKEREI" }, // one customer in thirteen, stored as "Bäckerei"
};

// fill() draws an index from 0 to 12 here and from 0 to 5 in kForms, so a change to either list
// needs its bound changed too. It also shifts the one-in-thirteen rates noted at kTerms.
const char *const kFirms[] = { "Acme",    "Borealis", "Cobalt",  "Dunmore", "Elstree",
                               "Fenwick", "Galloway", "Harrow",  "Ivel",    "Juniper",
                               "Kestrel", "Lowther",  "Bäckerei" };
const char *const kForms[] = { "Ltd", "GmbH", "& Sons", "Studio", "Partners", "Group" };

// Today's statements of a keystroke: the count and the page, each with the filter.
std::vector<std::string> todayStatements()
{
    // The outer parentheses keep the OR branches under the user_id condition in front of them;
    // without them a match on id or contact would bring in other users' rows. The name :name
    // stands three times but is one parameter, bound once.
    const std::string filter =
        " AND (name LIKE :name\n     OR CAST(id AS TEXT) LIKE :name\n"
        "     OR id IN (SELECT customer_id FROM customer_contacts WHERE value LIKE :name))";
    // The phone and email columns each take the contact of that type with the highest id, so a
    // customer with several phones still gives one row.
    const std::string page =
        "SELECT id, name, notes, create_at,\n"
        "    (SELECT value FROM customer_contacts\n"
        "     WHERE customer_contacts.customer_id = customers.id AND customer_contacts.type = 'phone'\n"
        "     ORDER BY customer_contacts.id DESC LIMIT 1) AS phone,\n"
        "    (SELECT value FROM customer_contacts\n"
        "     WHERE customer_contacts.customer_id = customers.id AND customer_contacts.type = 'email'\n"
        "     ORDER BY customer_contacts.id DESC LIMIT 1) AS email\n"
        "FROM customers\nWHERE user_id = :uid"
        + filter + "\nORDER BY create_at DESC\nLIMIT :lim OFFSET :off";
    return { "SELECT COUNT(*) FROM customers WHERE user_id = :uid" + filter, page };
}

// One row of customer_contacts without its customer_id, which fill() binds separately.
struct Contact
{
    std::string type, value, label;
};

// Derived from n alone, without the random generator. For n = 12345 the phone ends in 4345 (1000 +
// 3345), the e-mail is c12345@mail-5.example and the address is 96 High Street (1 + 95).
std::vector<Contact> contactsFor(long long n)
{
    return { { "phone", "+44 20 7946 " + std::to_string(1000 + n % 9000), "office" },
             { "email", "c" + std::to_string(n) + "@mail-" + std::to_string(n % 10) + ".example",
               "" },
             { "address", std::to_string(1 + n % 250) + " High Street", "billing" } };
}

// N customers of the one user, ten of them rare, three contacts each.
void fill(sqlite3 *db, int size)
{
    // A fixed seed, so that repeated runs of one build draw the same names and their timings stay
    // comparable.
    std::mt19937_64 rng(20240611);
    // Both bounds are inclusive.
    const auto uniform = [&rng](int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, hi)(rng);
    };
    // The spacing of the rare ids: 100000 customers give 10000, so ids 10000, 20000 and so on to
    // 100000 are rare. Below ten customers the division gives 0, and max() lifts it to 1 so that
    // the modulo below stays defined; each customer is then rare.
    const int rareEvery = std::max(1, size / 10);
    sqlite3_stmt *customer = nullptr;
    // The id serves twice, as the key and as minutes added to a fixed date: id 90 is created at
    // 2020-01-01 01:30:00. Creation times are therefore distinct, and ORDER BY create_at DESC has
    // no ties.
    const char *customerSql = "INSERT INTO customers (id, user_id, name, notes, create_at) VALUES "
                              "(?1, 1, ?2, '', datetime('2020-01-01', '+' || ?1 || ' minutes'))";
    check(db, sqlite3_prepare_v2(db, customerSql, -1, &customer, nullptr), customerSql);
    sqlite3_stmt *contact = nullptr;
    const char *contactSql =
        "INSERT INTO customer_contacts (customer_id, type, value, label) VALUES (?1, ?2, ?3, ?4)";
    check(db, sqlite3_prepare_v2(db, contactSql, -1, &contact, nullptr), contactSql);
    for (int id = 1; id <= size; ++id) {
        // A rare id draws no firm from the generator, so the names that follow depend on the size
        // as well as on the seed.
        const std::string firm = id % rareEvery == 0 ? "Zephyr" : kFirms[uniform(0, 12)];
        const std::string name = firm + ' ' + kForms[uniform(0, 5)] + ' '
            + std::to_string(uniform(1, 99999));
        sqlite3_bind_int(customer, 1, id);
        sqlite3_bind_text(customer, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        check(db, sqlite3_step(customer), "insert customer");
        // A reset makes the statement ready for the next step but keeps its bindings; each turn of
        // the loop binds all parameters anew.
        sqlite3_reset(customer);
        for (const Contact &c : contactsFor(id)) {
            sqlite3_bind_int(contact, 1, id);
            sqlite3_bind_text(contact, 2, c.type.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(contact, 3, c.value.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(contact, 4, c.label.c_str(), -1, SQLITE_TRANSIENT);
            check(db, sqlite3_step(contact), "insert contact");
            sqlite3_reset(contact);
        }
    }
    sqlite3_finalize(customer);
    sqlite3_finalize(contact);
}

} // namespace

int runCustomerSearchSize(int size, const std::string &resultsPath, const std::string &keepDir,
                          int argc, char **argv)
{
    // Comes first because the service borrows its database and authentication objects, and the raw
    // connection below opens its todayPath. It receives fill() to produce the rows.
    SearchRun run("customers", size, keepDir, argv, kUser, kPassword, fill);
    CustomerTableModel model;
    CustomerService service(&run.db, &run.auth, &model);
    service.setPageSize(kPageSize);
    service.sort(4, 1);

    sqlite3 *today = openDb(run.todayPath);
    MemoryScan floor;
    {
        sqlite3_stmt *stmt = nullptr;
        // LEFT JOIN keeps a customer without contacts in the scan. The separator char(31) is the
        // same byte as the '\x1f' put after the name below, so a term cannot match across the end
        // of one value and the start of the next.
        const char *sql =
            "SELECT customers.name, group_concat(customer_contacts.value, char(31)) FROM customers"
            " LEFT JOIN customer_contacts ON customer_contacts.customer_id = customers.id"
            " WHERE customers.user_id = 1 GROUP BY customers.id";
        check(today, sqlite3_prepare_v2(today, sql, -1, &stmt, nullptr), sql);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            // NULL when a customer has no contacts, hence the fallback to an empty string below.
            // The pointer holds only until the next step, and folded() reads it before that.
            const auto *values = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1));
            floor.add(folded(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))) + '\x1f'
                          + folded(values ? values : ""),
                      true);
        }
        sqlite3_finalize(stmt);
    }

    // Held by pointer so that the statements can be released before their connection is closed at
    // the end.
    auto todayKeystroke = std::make_unique<PreparedStatements>(today, todayStatements());
    const std::string prefix = std::to_string(size) + "/search:";
    for (const Term &term : kTerms) {
        const QString text = QString::fromUtf8(term.text);
        // The benchmarks run after this loop has ended, so the text is captured by value; the
        // service and the model outlive the run and are captured by reference.
        benchmark::RegisterBenchmark((prefix + term.kind + "/new").c_str(),
                                     [&service, &model, text](benchmark::State &state) {
                                         // Set ahead of the timed loop, so that setting the text
                                         // is not counted in the time of a page load.
                                         service.setFilterName(text);
                                         for (auto _ : state)
                                             service.loadPage(1);
                                         state.counters["rows"] = model.rowCountQml();
                                         state.counters["matches"] = service.totalCount();
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        // SQLite's built-in LIKE ignores case for ASCII letters only, so with it the pattern
        // %BÄCKEREI% does not match a stored "Bäckerei".
        const Bindings bindings{ { ":uid", 1 },
                                 { ":name", "%" + std::string(term.text) + "%" },
                                 { ":lim", kPageSize },
                                 { ":off", 0 } };
        benchmark::RegisterBenchmark(
            (prefix + term.kind + "/today").c_str(),
            [statements = todayKeystroke.get(), bindings](benchmark::State &state) {
                for (auto _ : state)
                    benchmark::DoNotOptimize(statements->run(bindings));
            })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        // Folded once here, in the same way as the rows in memory, so the timed loop holds the
        // scan alone.
        const std::string key = folded(term.text);
        benchmark::RegisterBenchmark((prefix + term.kind + "/floor").c_str(),
                                     [&floor, key](benchmark::State &state) {
                                         for (auto _ : state)
                                             benchmark::DoNotOptimize(floor.count(key, false));
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }

    // Takes the library's own flags out of argv, so it has to come before the run; the benchmarks
    // registered above are then filtered by them.
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    writeResults(resultsPath, size, reporter, run.files);
    // sqlite3_close refuses a connection that still has unfinalized statements, so their owner
    // goes first.
    todayKeystroke.reset();
    sqlite3_close(today);
    benchmark::Shutdown();
    std::cout.flush();
    return 0;
}

void printCustomerSearchSummary(const ResultTable &results)
{
    // Collected in the order of kTerms. The two kinds named separately below repeat spellings from
    // that table and have to follow a renaming there.
    std::vector<std::string> ops;
    for (const Term &term : kTerms)
        ops.push_back(term.kind);
    printSearchTable(results, ops, { "rare", "no_match" }, "Customers (three contacts each)");
    printFileTable(results);
}
