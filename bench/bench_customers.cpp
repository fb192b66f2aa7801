// Customer backend benchmark. For each size N (default 10k and 100k customers of the
// signed-in user, three contacts each, plus N tasks of which 40 % name a customer) a child
// process generates a database, then measures every customer operation two ways:
//   service - the CustomerService call itself (Qt SQL, rows, contact maps, model reset);
//   floor   - the same statements with the same values through the SQLite C API on the same
//             file, each prepared once and then reset and rebound, as the service's
//             statement cache keeps them; like the service, it reads a filter's count again
//             only when its connection sees the file changed.
// Before measuring, each operation's floor is checked to run exactly the statement texts that
// the service runs (both connections are traced), so the two cannot drift apart. Each
// iteration runs both, in alternating order, so that both meet the same machine state.
// Options: --sizes=10000,100000, --results=FILE (writes the summary table as Markdown),
// plus the usual --benchmark_* flags (for example --benchmark_filter=loadPage). --search runs
// the search suite instead (CustomerSearchBench.cpp; 1M customers with --sizes=1000000;
// --keep-dbs=DIR keeps its files).

#include "AuthService.h"
#include "BenchData.h"
#include "BenchSupport.h"
#include "CustomerSearchBench.h"
#include "CustomerService.h"
#include "CustomerTableModel.h"
#include "DbManager.h"
#include "SearchKey.h"
#include "SortKey.h"
#include "TextSearch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSysInfo>
#include <QThread>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <climits>
#include <cstring>
#include <functional>
#include <iomanip>
#include <iostream>
#include <random>
#include <set>

using namespace BenchSupport;
using namespace BenchData;

namespace {

const char *const kUser = "bench";
const char *const kPassword = "bench-password";
// runSize stops unless the signed-in user gets exactly this id. spareCustomer writes the same id
// as a literal 1 in its SQL text, so a change here must be made there too.
constexpr int kUserId = 1;
// Matches one customer in ten, through its e-mail address only.
const char *const kSearchText = "mail-7";
// Every write ends in a page reload, so this size is part of what the create, update and delete
// timings measure.
constexpr int kWritePageSize = 10;

// ---------------------------------------------------------------- the statements

// The service's statement texts. The trace check below fails the run when they differ from
// what the service actually runs.
const std::string kOwned = "SELECT 1 FROM customers WHERE id = :id AND user_id = :uid";
// Before each load, the probes for keys that a write left out (SearchKeyFill).
const std::string kKeysMissing[] = {
    "SELECT 1 FROM tasks WHERE name_key IS NULL OR name_sort IS NULL LIMIT 1",
    "SELECT 1 FROM customers WHERE name_key IS NULL OR name_sort IS NULL LIMIT 1",
    "SELECT 1 FROM customer_contacts WHERE value_key IS NULL LIMIT 1",
};
// Yields one row holding 0 or 1; 0 means that no customer belongs to anyone but :uid. Two range
// tests are used instead of one <> because SQLite can answer a range from an index on user_id, if
// there is one, and EXISTS stops at the first row found.
const std::string kOtherOwners = "SELECT EXISTS (SELECT 1 FROM customers WHERE user_id < :uid) "
                                 "OR EXISTS (SELECT 1 FROM customers WHERE user_id > :uid)";
// The state of the file that a load's kept figures (count, plan, last id) belong to.
const std::string kChangeMark =
    "SELECT (SELECT data_version FROM pragma_data_version), total_changes(),"
    " (SELECT schema_version FROM pragma_schema_version)";
// Covers the customers of all users, unlike kCount. The result goes to SearchPlan::forPage as a
// figure about the table, not about the signed-in user.
const std::string kLastId = "SELECT MAX(id) FROM customers";
const std::string kCount = "SELECT COUNT(*) FROM customers WHERE user_id = :uid";
// %1 takes the hits statement of the search plan. SQLite never reorders a CROSS JOIN, so the hits
// are the outer loop and each customer is looked up by id. The line breaks are part of the text
// that verify compares.
const std::string kCountHits = "SELECT COUNT(*)\nFROM (%1) AS hits\nCROSS JOIN customers ON "
                               "customers.id = hits.hit\nWHERE customers.user_id = :uid";
// Phone and e-mail come from the contact of that type with the highest id, so the one added last
// wins; a customer without such a contact gets NULL. Column 0 must stay the id, since
// floorLoadPage collects it to read the contacts.
const std::string kPageSelect =
    "SELECT id, name, notes, create_at,\n"
    "    (SELECT value FROM customer_contacts\n"
    "     WHERE customer_contacts.customer_id = customers.id AND customer_contacts.type = 'phone'\n"
    "     ORDER BY customer_contacts.id DESC LIMIT 1) AS phone,\n"
    "    (SELECT value FROM customer_contacts\n"
    "     WHERE customer_contacts.customer_id = customers.id AND customer_contacts.type = 'email'\n"
    "     ORDER BY customer_contacts.id DESC LIMIT 1) AS email";
// Ends inside the WHERE clause on purpose: a Scan plan appends " AND " and its condition directly
// to this text.
const std::string kPageFrom = "\nFROM customers\nWHERE user_id = :uid";
const std::string kPageFromHits =
    "\nFROM (%1) AS hits\nCROSS JOIN customers ON customers.id = hits.hit\nWHERE customers.user_id = :uid";
// The ids arrive as one JSON array in :ids, so the text is the same for 1 or 100 customers and a
// single prepared statement serves every page size. The leading and trailing blanks belong to the
// compared text.
const std::string kContacts =
    "\n        SELECT customers.id, customer_contacts.type, customer_contacts.value,\n"
    "            customer_contacts.label\n        FROM json_each(:ids) AS wanted\n"
    "        CROSS JOIN customers ON customers.id = wanted.value\n"
    "        CROSS JOIN customer_contacts ON customer_contacts.customer_id = customers.id\n"
    "        WHERE customers.user_id = :uid\n"
    "        ORDER BY customer_contacts.customer_id, customer_contacts.id\n    ";
const std::string kById =
    "\n        SELECT id, name, notes\n        FROM customers\n        WHERE id = :id\n    ";
// Spacing such as "VALUES ( :user_id" has to stay as it is: verify compares whole texts, so one
// blank more or less stops the run.
const std::string kInsertCustomer = "INSERT INTO customers (user_id,name,name_key,name_sort,notes) "
                                    "VALUES ( :user_id, :name, :name_key, :name_sort, :notes)";
const std::string kUpdateCustomer =
    "UPDATE customers SET name = :name, name_key = :name_key, "
    "name_sort = :name_sort, notes = :notes WHERE id = :id AND user_id = :uid";
const std::string kDeleteContacts =
    "DELETE FROM customer_contacts WHERE customer_id = :customer_id";
const std::string kInsertContact =
    "INSERT INTO customer_contacts (customer_id, type, value, value_key, label) "
    "VALUES (:customer_id, :type, :value, :value_key, :label)";
const std::string kDeleteCustomer = "DELETE FROM customers WHERE id = :id AND user_id = :uid";
// 0 is the value for "no customer", the same one that fill gives to unlinked tasks.
const std::string kDetachTasks =
    "UPDATE tasks SET customer_id = 0 WHERE customer_id = :customer_id AND user_id = :uid";

// Gives the ORDER BY terms for a view. Order 1 is descending and any other value ascending; a
// column outside 0 to 4 falls back to 4, the creation time. Column 2 with order 1, for example,
// gives the phone key descending.
const char *sortExpression(int column, int order)
{
    // Each entry ends in the id, which makes the order total, so that rows with equal keys cannot
    // move between pages. For phone and e-mail the leading NULL test puts customers without a key
    // last in both directions: "IS NULL" ascending yields 0 before 1, "IS NOT NULL DESC" yields 1
    // before 0.
    static const char *const orders[][2] = {
        { "customers.id ASC", "customers.id DESC" },
        { "customers.name_sort ASC, customers.id ASC",
          "customers.name_sort DESC, customers.id DESC" },
        { "customers.phone_key IS NULL, customers.phone_key ASC, customers.id ASC",
          "customers.phone_key IS NOT NULL DESC, customers.phone_key DESC, customers.id DESC" },
        { "customers.email_key IS NULL, customers.email_key ASC, customers.id ASC",
          "customers.email_key IS NOT NULL DESC, customers.email_key DESC, customers.id DESC" },
        { "customers.create_at ASC, customers.id ASC",
          "customers.create_at DESC, customers.id DESC" },
    };
    return orders[column >= 0 && column <= 4 ? column : 4][order == 1 ? 1 : 0];
}

// Replaces only the first %1; a text without one comes back unchanged.
std::string arg(std::string text, const std::string &value)
{
    const auto at = text.find("%1");
    return at == std::string::npos ? text : text.replace(at, 2, value);
}

// Makes the name_key and value_key values. The floor writes call it while the clock runs, so
// making the keys counts as part of the floor.
std::string folded(const std::string &text)
{
    return SearchKey::fold(QString::fromStdString(text)).toStdString();
}

// The floor's statements, each prepared once per text and connection and then only reset and
// rebound, as the service's statement cache keeps them.
class FloorStatements
{
public:
    static sqlite3_stmt *take(sqlite3 *db, const std::string &sql)
    {
        // The subscript creates an empty entry for a new pair of connection and text; the
        // statement is then prepared on first use only. References into a std::map survive later
        // insertions, so Kept stays valid while other statements are added.
        Kept &kept = instance().m_kept[{ db, sql }];
        // A prepared statement has one cursor and one set of bindings. A second user of the same
        // text would overwrite the first one's run, so overlapping use ends the run instead.
        if (kept.inUse)
            fail("floor: " + sql + " is run twice at once");
        if (!kept.stmt)
            check(db,
                  sqlite3_prepare_v3(db, sql.c_str(), int(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                     &kept.stmt, nullptr),
                  "prepare " + sql);
        kept.inUse = true;
        return kept.stmt;
    }
    static void give(sqlite3 *db, const std::string &sql)
    {
        // The reset has to happen as soon as the user is done: outside a transaction, a SELECT
        // that is not finished keeps its read lock on the file and would hold up the service's
        // commits on the other connection. Clearing the bindings sets them to NULL, so no value
        // reaches the next user.
        Kept &kept = instance().m_kept[{ db, sql }];
        sqlite3_reset(kept.stmt);
        sqlite3_clear_bindings(kept.stmt);
        kept.inUse = false;
    }
    // Before the connection closes.
    static void finalizeAll(sqlite3 *db)
    {
        // sqlite3_close refuses with SQLITE_BUSY while prepared statements remain. The map is
        // keyed by the connection's address, so entries left behind could also be mistaken for
        // those of a later connection at the same address.
        auto &all = instance().m_kept;
        for (auto it = all.begin(); it != all.end();) {
            if (it->first.first == db) {
                sqlite3_finalize(it->second.stmt);
                // erase returns the next entry, which is why only the other branch advances the
                // iterator.
                it = all.erase(it);
            } else {
                ++it;
            }
        }
    }

private:
    struct Kept
    {
        sqlite3_stmt *stmt = nullptr;
        bool inUse = false;
    };
    // One store for the whole process, without any locking: the floor has to run on a single
    // thread.
    static FloorStatements &instance()
    {
        static FloorStatements statements;
        return statements;
    }
    std::map<std::pair<sqlite3 *, std::string>, Kept> m_kept;
};

// A statement of the floor for one run, bound by parameter name.
class Statement
{
public:
    // Borrows the kept statement for the lifetime of this object. The scope therefore decides when
    // it is reset and free again, which is what the inner braces in the floor operations are for.
    Statement(sqlite3 *db, const std::string &sql)
        : m_db(db)
        , m_sql(sql)
        , m_stmt(FloorStatements::take(db, sql))
    {
    }
    ~Statement() { FloorStatements::give(m_db, m_sql); }
    // A copy would give the same statement back twice, the first time while the other object still
    // uses it.
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    void bind(const char *name, sqlite3_int64 value)
    {
        sqlite3_bind_int64(m_stmt, index(name), value);
    }
    // For name_sort. SQLite compares blobs byte by byte and sorts every blob after every text, so
    // a key bound as text would land in the wrong place among the others. SQLITE_TRANSIENT makes
    // SQLite copy the bytes, so callers may pass a temporary.
    void bindBlob(const char *name, const QByteArray &value)
    {
        sqlite3_bind_blob(m_stmt, index(name), value.constData(), int(value.size()),
                          SQLITE_TRANSIENT);
    }
    // A value of the search plan, as the service binds it, when the statement names it.
    void bindIfNamed(const QString &name, const QVariant &value)
    {
        // One list of values is offered to several statements, and each takes the parameters it
        // names; the plain bind calls end the run on an unknown name instead. Integers stay
        // integers, so a value like :cap is not bound as text; everything else goes in as a
        // string.
        const std::string key = name.toStdString();
        if (sqlite3_bind_parameter_index(m_stmt, key.c_str()) == 0)
            return;
        if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong)
            bind(key.c_str(), sqlite3_int64(value.toLongLong()));
        else
            bind(key.c_str(), value.toString().toStdString());
    }
    void bind(const char *name, const std::string &value)
    {
        sqlite3_bind_text(m_stmt, index(name), value.c_str(), int(value.size()), SQLITE_TRANSIENT);
    }
    // Starts a new run with the bindings kept, as QSqlQuery::exec does.
    void reset() { sqlite3_reset(m_stmt); }

    // One step; reads every column of a row the way a caller must to use it.
    bool next()
    {
        // DONE is the normal end and returns false; any other code than ROW is an error and ends
        // the run. Callers can therefore read false as "no more rows" without checking further.
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_DONE)
            return false;
        if (rc != SQLITE_ROW)
            fail("step " + m_sql + ": " + sqlite3_errmsg(m_db));
        // SQLite decodes a column only when it is asked for, so a loop that merely stepped would
        // leave out work the service has to do. The type is tested first so that integers are not
        // converted to text; a NULL takes the text branch and yields a null pointer.
        const int columns = sqlite3_column_count(m_stmt);
        for (int c = 0; c < columns; ++c) {
            if (sqlite3_column_type(m_stmt, c) == SQLITE_INTEGER)
                benchmark::DoNotOptimize(sqlite3_column_int64(m_stmt, c));
            else
                benchmark::DoNotOptimize(sqlite3_column_text(m_stmt, c));
        }
        return true;
    }
    void run()
    {
        while (next()) {}
    }
    // Valid only after next() returned true and before the next step or reset. NULL reads as 0, so
    // MAX(id) over an empty table gives 0.
    sqlite3_int64 integer(int column) const { return sqlite3_column_int64(m_stmt, column); }

private:
    int index(const char *name) const
    {
        // SQLite numbers parameters from 1 and answers 0 for an unknown name. A name used twice,
        // such as :uid in kOtherOwners, has one number, so one bind fills both places.
        const int i = sqlite3_bind_parameter_index(m_stmt, name);
        if (i == 0)
            fail(std::string("no parameter ") + name + " in " + m_sql);
        return i;
    }

    sqlite3 *m_db;
    std::string m_sql;
    sqlite3_stmt *m_stmt = nullptr;
};

// What the service keeps from one load to the next while its connection sees the file
// unchanged: the count and last id of the filter. The floor keeps its own, by its own
// connection's mark, so both read them again after the same writes.
struct KeptFigures
{
    // False until the first full read, which makes floorFigures run its queries whatever the other
    // fields hold.
    bool kept = false;
    std::string filter;
    // data_version moves when another connection commits, total_changes when this connection
    // changes rows, and schema_version when the schema changes. No single one would notice both
    // the service's and the floor's writes.
    std::array<sqlite3_int64, 3> mark{};
    long long count = 0;
    // Read only for a Scan plan and 0 otherwise.
    sqlite3_int64 lastId = 0;
};

// The view state the service holds; the floor keeps its own copy and pages the same way.
struct View
{
    int pageSize = 10;
    // Counted from 1 and updated by floorLoadPage after clamping, so the reload after a write
    // stays on the page that was really shown.
    int currentPage = 1;
    int sortColumn = 4;
    int sortOrder = 1;
    std::string filter;
    // What the service plans for the filter: the statements its planning ran, with their
    // values, and the plan.
    std::vector<std::string> planning;
    std::vector<std::pair<QString, QVariant>> planningValues;
    // Filled once by planSearches. floorFigures repeats the planning statements for their cost and
    // drops their rows; the plan used is always this one.
    SearchPlan search;
    KeptFigures figures;
};

// ---------------------------------------------------------------- floor operations

bool floorOwned(sqlite3 *db, int id)
{
    // The answer is whether a row exists; the selected 1 is never looked at.
    Statement owned(db, kOwned);
    owned.bind(":id", id);
    owned.bind(":uid", kUserId);
    return owned.next();
}

std::array<sqlite3_int64, 3> floorMark(sqlite3 *db)
{
    Statement mark(db, kChangeMark);
    if (!mark.next())
        fail("floor: no change mark");
    return { mark.integer(0), mark.integer(1), mark.integer(2) };
}

// The count and last id of the view's filter, read again only when the file changed.
void floorFigures(sqlite3 *db, View &view)
{
    // The mark is taken before the figures are read. If the file changes in between, the stored
    // mark is already outdated and the next load reads again; taken afterwards, it would hide that
    // change.
    const std::array<sqlite3_int64, 3> mark = floorMark(db);
    KeptFigures &kept = view.figures;
    if (kept.kept && kept.filter == view.filter && kept.mark == mark)
        return;
    // Also clears the count and last id, so a count query without a row leaves 0 and not the
    // figure of an earlier filter.
    kept = KeptFigures();
    for (const std::string &sql : view.planning) {
        Statement planning(db, sql);
        for (const auto &value : view.planningValues) {
            planning.bindIfNamed(value.first, value.second);
        }
        planning.run();
    }
    const SearchPlan &search = view.search;
    std::string sql = kCount;
    // Asks about other owners only when the plan offers an index count, which has no owner
    // condition and is right only if every customer is the user's. All customers here are inserted
    // for user 1, so the shortcut is taken whenever it is offered.
    bool soleOwner = false;
    if (!search.indexCountSql.isEmpty()) {
        Statement others(db, kOtherOwners);
        others.bind(":uid", kUserId);
        soleOwner = others.next() && others.integer(0) == 0;
    }
    if (soleOwner)
        sql = search.indexCountSql.toStdString();
    else if (search.form == SearchPlan::Hits)
        sql = arg(kCountHits, search.hitsSql.toStdString());
    else if (search.form == SearchPlan::Scan)
        sql += " AND " + search.conditionSql.toStdString();
    {
        // The shortcut text is bound without :uid, because bind ends the run on a parameter that
        // the statement does not name. The plan's own values go through bindIfNamed for the same
        // reason.
        Statement countQuery(db, sql);
        if (!soleOwner)
            countQuery.bind(":uid", kUserId);
        for (const auto &binding : search.bindings)
            countQuery.bindIfNamed(binding.first, binding.second);
        if (countQuery.next())
            kept.count = countQuery.integer(0);
    }
    if (search.form == SearchPlan::Scan) {
        Statement last(db, kLastId);
        kept.lastId = last.next() ? last.integer(0) : 0;
    }
    kept.kept = true;
    kept.filter = view.filter;
    kept.mark = mark;
}

// The contacts of the given customers, in one statement as the service reads them.
void floorReadContacts(sqlite3 *db, const std::vector<sqlite3_int64> &ids)
{
    // An empty page runs no contacts statement at all. Otherwise the ids 7 and 9 become the text
    // [7,9].
    if (ids.empty())
        return;
    std::string json = "[";
    for (size_t i = 0; i < ids.size(); ++i)
        json += (i ? "," : "") + std::to_string(ids[i]);
    json += ']';
    Statement contacts(db, kContacts);
    contacts.bind(":ids", json);
    contacts.bind(":uid", kUserId);
    contacts.run();
}

// The statements of CustomerService::loadPage with the plan of the view's filter.
void floorLoadPage(sqlite3 *db, View &view, int page)
{
    // The floor has no step that fills in missing keys, so a row found here means that the two
    // sides would do different work, and the run ends.
    for (const std::string &probe : kKeysMissing) {
        Statement missing(db, probe);
        if (missing.next())
            fail("floor: keys are missing");
    }
    floorFigures(db, view);
    const SearchPlan &search = view.search;
    const auto bindPlan = [&search](Statement &statement) {
        for (const auto &binding : search.bindings)
            statement.bindIfNamed(binding.first, binding.second);
    };
    const long long count = view.figures.count;
    // Rounds up and allows at least one page: 10000 customers at 10 a page give 1000 pages, 10001
    // give 1001, none give 1. A requested INT_MAX then becomes page 1000 with offset 9990, and the
    // arithmetic in 64 bits cannot overflow on the way.
    const long long pages = std::max<long long>(1, (count + view.pageSize - 1) / view.pageSize);
    view.currentPage = int(std::max<long long>(1, std::min<long long>(page, pages)));
    const sqlite3_int64 offset = (sqlite3_int64(view.currentPage) - 1) * view.pageSize;

    // Works on a copy because forPage may answer with another form of plan for this page. The view
    // keeps the original, from which the next load has to start again. The third argument is the
    // number of rows up to the end of the page, 10 for the first page of 10.
    SearchPlan pageSearch = search;
    if (search.form == SearchPlan::Scan)
        pageSearch = search.forPage(count, view.figures.lastId, offset + view.pageSize,
                                    QStringLiteral("customers"));
    // The pieces must be joined in this order and with these line breaks to give the service's
    // exact text. The form is taken from pageSearch, which can differ from the form that the count
    // used.
    std::string sql = kPageSelect
        + (pageSearch.form == SearchPlan::Hits
               ? arg(kPageFromHits, pageSearch.hitsSql.toStdString())
               : kPageFrom);
    if (pageSearch.form == SearchPlan::Scan)
        sql += " AND " + pageSearch.conditionSql.toStdString();
    sql += std::string("\nORDER BY ") + sortExpression(view.sortColumn, view.sortOrder)
        + "\nLIMIT :lim OFFSET :off";
    Statement pageQuery(db, sql);
    pageQuery.bind(":uid", kUserId);
    // The values come from the view's plan, while the text may come from forPage; names that the
    // chosen text lacks are skipped.
    bindPlan(pageQuery);
    pageQuery.bind(":lim", view.pageSize);
    pageQuery.bind(":off", offset);
    std::vector<sqlite3_int64> ids;
    while (pageQuery.next())
        ids.push_back(pageQuery.integer(0));
    floorReadContacts(db, ids);
}

// Replaces the whole list: old contacts go first, then each new one is inserted in list order,
// which matters because the page shows the contact with the highest id. For a new customer the
// delete finds nothing but still runs, as part of the sequence that verify compares.
void floorContacts(sqlite3 *db, sqlite3_int64 customerId, const std::vector<Contact> &list)
{
    {
        Statement remove(db, kDeleteContacts);
        remove.bind(":customer_id", customerId);
        remove.run();
    }
    Statement insert(db, kInsertContact);
    bool first = true;
    for (const Contact &c : list) {
        // SQLite rejects a bind on a statement that has been stepped and not reset, so the reset
        // has to come before the next contact's values.
        if (!first)
            insert.reset();
        first = false;
        insert.bind(":customer_id", customerId);
        insert.bind(":type", c.type);
        insert.bind(":value", c.value);
        insert.bind(":value_key", folded(c.value));
        insert.bind(":label", c.label);
        insert.run();
    }
}

// BEGIN and COMMIT go through the kept statements as well, so they too are prepared only once.
void floorExec(sqlite3 *db, const char *sql)
{
    Statement statement(db, sql);
    statement.run();
}

void floorById(sqlite3 *db, int id)
{
    // kById has no owner condition, so ownership has to be settled before it runs.
    if (!floorOwned(db, id))
        fail("floor: customer " + std::to_string(id) + " is not owned");
    {
        Statement byId(db, kById);
        byId.bind(":id", id);
        byId.next();
    }
    floorReadContacts(db, { id });
}

void floorCreate(sqlite3 *db, View &view, const std::string &name, const std::vector<Contact> &list)
{
    // IMMEDIATE takes the write lock at once, so waiting for the other connection can happen only
    // here and not in the middle of the transaction.
    floorExec(db, "BEGIN IMMEDIATE");
    sqlite3_int64 id = 0;
    {
        Statement insert(db, kInsertCustomer);
        insert.bind(":user_id", kUserId);
        insert.bind(":name", name);
        insert.bind(":name_key", folded(name));
        insert.bindBlob(":name_sort", SortKey::of(QString::fromStdString(name)));
        insert.bind(":notes", std::string());
        insert.run();
        // Has to be read before floorContacts, whose inserts on the same connection replace the
        // last row id.
        id = sqlite3_last_insert_rowid(db);
    }
    floorContacts(db, id, list);
    floorExec(db, "COMMIT");
    // The insert has moved total_changes, so this reload counts again instead of using the kept
    // figures.
    floorLoadPage(db, view, view.currentPage);
}

// The name, the notes text "edited" and the contacts must equal those of the updateCustomer
// operation in define. verify compares statement texts only and would not notice different values.
void floorUpdate(sqlite3 *db, View &view, int id, const std::string &name,
                 const std::vector<Contact> &list)
{
    floorExec(db, "BEGIN IMMEDIATE");
    {
        Statement update(db, kUpdateCustomer);
        update.bind(":name", name);
        update.bind(":name_key", folded(name));
        update.bindBlob(":name_sort", SortKey::of(QString::fromStdString(name)));
        update.bind(":notes", std::string("edited"));
        update.bind(":id", id);
        update.bind(":uid", kUserId);
        update.run();
    }
    floorContacts(db, id, list);
    floorExec(db, "COMMIT");
    floorLoadPage(db, view, view.currentPage);
}

// The order customer, contacts, tasks is part of what verify compares. A spare customer has no
// tasks, as fill links them to customers 1 to n only, so the last statement searches without
// changing a row.
void floorDelete(sqlite3 *db, View &view, int id)
{
    floorExec(db, "BEGIN IMMEDIATE");
    {
        Statement remove(db, kDeleteCustomer);
        remove.bind(":id", id);
        remove.bind(":uid", kUserId);
        remove.run();
    }
    {
        Statement remove(db, kDeleteContacts);
        remove.bind(":customer_id", id);
        remove.run();
    }
    {
        Statement detach(db, kDetachTasks);
        detach.bind(":customer_id", id);
        detach.bind(":uid", kUserId);
        detach.run();
    }
    floorExec(db, "COMMIT");
    floorLoadPage(db, view, view.currentPage);
}

// ---------------------------------------------------------------- data

QList<QVariantMap> toMaps(const std::vector<Contact> &list)
{
    QList<QVariantMap> maps;
    for (const Contact &c : list)
        maps.append({ { QStringLiteral("type"), QString::fromStdString(c.type) },
                      { QStringLiteral("value"), QString::fromStdString(c.value) },
                      { QStringLiteral("label"), QString::fromStdString(c.label) } });
    return maps;
}

// Customers 1..n of the bench user, created a minute apart, three contacts each; n tasks,
// 40 % of them linked to a customer. One transaction through the C API.
void fill(sqlite3 *db, int n)
{
    // The fixed seed gives the same data for the same n in every run, so results can be compared.
    // The distributions are left to the standard library, so another one may produce other rows.
    std::mt19937_64 rng(20240611);
    const auto uniform = [&rng](int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, hi)(rng);
    };
    // In one transaction the commit is paid once; otherwise every single insert would be a commit
    // of its own.
    execSql(db, "BEGIN");
    insertCustomersWithContacts(db, rng, kUserId, n);

    sqlite3_stmt *task = nullptr;
    const char *taskSql =
        "INSERT INTO tasks (user_id, customer_id, name, level, active) VALUES (?1, ?2, ?3, ?4, 0)";
    check(db, sqlite3_prepare_v2(db, taskSql, -1, &task, nullptr), taskSql);
    for (int i = 1; i <= n; ++i) {
        const std::string name = "Task " + std::to_string(i);
        sqlite3_bind_int(task, 1, kUserId);
        // Draws 0 to 99 and links on 0 to 39, which is 40 in 100; the others get customer 0,
        // meaning none.
        sqlite3_bind_int(task, 2, uniform(0, 99) < 40 ? uniform(1, n) : 0);
        sqlite3_bind_text(task, 3, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(task, 4, uniform(1, 100));
        check(db, sqlite3_step(task), "insert task");
        // Makes the statement ready for new values; the old bindings stay, but all four are bound
        // again each time round.
        sqlite3_reset(task);
    }
    sqlite3_finalize(task);
    execSql(db, "COMMIT");
}

// A customer for a delete benchmark to remove (untimed).
int spareCustomer(sqlite3 *db)
{
    execSql(db, "BEGIN");
    // No search or sort keys are written here, which is what the probes in kKeysMissing look for.
    // The delete that follows removes the customer and its contacts before it reloads the page, so
    // the floor's probe does not meet them. A spare must not be left in place before another load.
    execSql(db, "INSERT INTO customers (user_id, name, notes) VALUES (1, 'Spare', '')");
    const sqlite3_int64 id = sqlite3_last_insert_rowid(db);
    for (const Contact &c : contactsFor(id, 0)) {
        execSql(db,
                "INSERT INTO customer_contacts (customer_id, type, value, label) VALUES ("
                    + std::to_string(id) + ", '" + c.type + "', '" + c.value + "', '" + c.label
                    + "')");
    }
    execSql(db, "COMMIT");
    return int(id);
}

// ---------------------------------------------------------------- operations

struct Operation
{
    // Becomes the benchmark's name after the size, as in 10000/loadPage:default/p10, so
    // --benchmark_filter matches against it.
    std::string name;
    View view;                                         // the state before each call
    // The argument is the running number of the iteration. Both sides of an iteration get the same
    // one, so an operation that alternates its data writes the same values on both.
    std::function<void(int)> service;                  // one service call
    std::function<void(sqlite3 *, View &, int)> floor; // the same through the C API
    bool spare = false;                                // needs a fresh customer per call
};

// Holds borrowed pointers only. The operations capture its address and the registered benchmarks
// keep pointers into ops, so it must neither move nor be destroyed before the benchmarks have run,
// and ops must not grow after registerAll.
struct Bench
{
    int size = 0;
    DbManager *db = nullptr;
    CustomerService *service = nullptr;
    sqlite3 *floorDb = nullptr;
    std::vector<Operation> ops;
    int spare = 0; // the customer the next delete removes, created untimed

    // Clears the filter first, so that page size and sort change without a search in force. The
    // page load comes last, so the service ends on the wanted page whatever the setters did
    // before.
    void applyView(const View &view)
    {
        service->setFilterName(QString());
        service->setPageSize(view.pageSize);
        service->sort(view.sortColumn, view.sortOrder);
        service->setFilterName(QString::fromStdString(view.filter));
        service->loadPage(view.currentPage);
    }

    void addPage(const std::string &name, int pageSize, int column, int order, const char *filter,
                 bool lastPage)
    {
        Operation op;
        op.name = "loadPage:" + name + "/p" + std::to_string(pageSize);
        op.view.pageSize = pageSize;
        op.view.sortColumn = column;
        op.view.sortOrder = order;
        op.view.filter = filter;
        // A page beyond the end stands for the last one: both sides clamp it, and verify checks
        // that they arrive at the same page.
        const int page = lastPage ? INT_MAX : 1;
        op.service = [this, page](int) { service->loadPage(page); };
        op.floor = [page](sqlite3 *db, View &view, int) { floorLoadPage(db, view, page); };
        ops.push_back(op);
    }

    // What the service plans for each filter, with the statements the planning runs.
    void planSearches()
    {
        // Needs the list from define and has to finish before registerAll, whose verify already
        // runs the floor with these plans. Operations without a filter keep the default plan and
        // no planning statements.
        for (Operation &op : ops) {
            if (op.view.filter.empty())
                continue;
            applyView(op.view); // the keys of the rows written through the C API are made
            const QString filter = QString::fromStdString(op.view.filter);
            const TextSearch planner(db);
            planner.forCustomers(filter); // the first one also looks for the trigram index
            // Recording begins after one planning has run, so the list holds what a repeated
            // planning costs and not the first look for the index.
            StatementRecorder recorder(handleOf(db->database()));
            op.view.search = planner.forCustomers(filter);
            op.view.planning = recorder.statements();
            // The folded filter is put in double quotes so that the full-text query takes it as
            // one string; the hyphen in mail-7 would otherwise be read as query syntax.
            op.view.planningValues = {
                { QStringLiteral(":match"),
                  QString(QLatin1Char('"') + SearchKey::fold(filter) + QLatin1Char('"')) },
                { QStringLiteral(":cap"), qlonglong(TextSearch::hitsCap(size)) },
            };
        }
    }

    void define()
    {
        // Column 4 with order 1 is newest first, column 1 with order 0 is name ascending. With two
        // page sizes this makes ten page operations.
        for (int pageSize : { 10, 100 }) {
            addPage("default", pageSize, 4, 1, "", false);
            addPage("by_name", pageSize, 1, 0, "", false);
            addPage("by_phone_desc", pageSize, 2, 1, "", false);
            addPage("search_contacts", pageSize, 4, 1, kSearchText, false);
            addPage("last_page", pageSize, 4, 1, "", true);
        }
        View writeView;
        writeView.pageSize = kWritePageSize;
        // A customer from the middle of the table, for example 5001 of 10000.
        const int someId = size / 2 + 1;
        {
            Operation op;
            op.name = "customerById";
            op.view = writeView;
            op.service = [this, someId](int) {
                benchmark::DoNotOptimize(service->customerById(someId));
            };
            op.floor = [someId](sqlite3 *db, View &, int) { floorById(db, someId); };
            ops.push_back(op);
        }
        {
            Operation op;
            // The created customers stay, so the table grows by two with each iteration, one from
            // either side.
            op.name = "createCustomer";
            op.view = writeView;
            const QList<QVariantMap> maps = toMaps(contactsFor(size + 1, 1));
            op.service = [this, maps](int) {
                service->createCustomer(QStringLiteral("Kestrel Studio 4711"), QString(), maps);
            };
            op.floor = [this](sqlite3 *db, View &view, int) {
                floorCreate(db, view, "Kestrel Studio 4711", contactsFor(size + 1, 1));
            };
            ops.push_back(op);
        }
        {
            // The dialog's save: name, notes and the whole contact list, alternating.
            Operation op;
            op.name = "updateCustomer";
            op.view = writeView;
            const QList<QVariantMap> maps[2] = { toMaps(contactsFor(someId, 1)),
                                                 toMaps(contactsFor(someId, 2)) };
            // An even call writes variant 1 and an odd one variant 2, matching 1 + call % 2 on the
            // floor side, so successive iterations replace the contacts with a different list.
            op.service = [this, someId, maps](int call) {
                service->updateCustomer(someId, QStringLiteral("Harrow Group 12"),
                                        QStringLiteral("edited"), maps[call % 2]);
            };
            op.floor = [someId](sqlite3 *db, View &view, int call) {
                floorUpdate(db, view, someId, "Harrow Group 12", contactsFor(someId, 1 + call % 2));
            };
            ops.push_back(op);
        }
        {
            Operation op;
            op.name = "deleteCustomer";
            op.view = writeView;
            op.spare = true;
            // Reads the member at call time through the captured pointer; a copied id would name a
            // customer that an earlier call has already deleted.
            op.service = [this](int) { service->deleteCustomer(spare); };
            op.floor = [this](sqlite3 *db, View &view, int) { floorDelete(db, view, spare); };
            ops.push_back(op);
        }
    }

    // Both sides run the same statement texts in the same order, or the run stops.
    void verify(const Operation &op)
    {
        applyView(op.view);
        View view = op.view;
        // Both sides must start with kept figures. Without this load the floor's first call would
        // count while the service reused its count, and the traces would differ.
        floorLoadPage(floorDb, view, view.currentPage); // the floor's own applyView
        std::vector<std::string> fromService;
        std::vector<std::string> fromFloor;
        if (op.spare)
            spare = spareCustomer(floorDb);
        {
            // The spare is created before the recorder starts, so its inserts stay out of both
            // traces. For the floor this matters most, since they run on the very connection that
            // is recorded.
            StatementRecorder recorder(handleOf(db->database()));
            op.service(0);
            fromService = recorder.statements();
        }
        if (op.spare)
            spare = spareCustomer(floorDb);
        {
            StatementRecorder recorder(floorDb);
            op.floor(floorDb, view, 0);
            fromFloor = recorder.statements();
        }
        // Compares the lists as a whole, so order and repetitions count as well as the texts.
        if (fromService != fromFloor) {
            std::cerr << op.name << ": the service ran\n";
            for (const std::string &s : fromService)
                std::cerr << "  [" << s << "]\n";
            std::cerr << "the floor ran\n";
            for (const std::string &s : fromFloor)
                std::cerr << "  [" << s << "]\n";
            fail(op.name + ": the floor does not run the service's statements");
        }
        if (view.currentPage != service->currentPage())
            fail(op.name + ": the floor pages differently");
    }

    // One benchmark per operation: each iteration makes the service call and the floor call
    // in turn (which goes first alternates), so that both meet the same machine state.
    void registerAll()
    {
        const std::string prefix = std::to_string(size) + "/";
        for (const Operation &op : ops) {
            // Points at the element in ops, which outlives this loop; the benchmark body runs much
            // later, when RunSpecifiedBenchmarks is called.
            const Operation *o = &op;
            verify(op);
            benchmark::RegisterBenchmark(
                (prefix + o->name).c_str(),
                [=](benchmark::State &state) {
                    // The library may call this body several times with growing iteration counts,
                    // so the view is set up afresh at the start of each call.
                    applyView(o->view);
                    View view = o->view;
                    view.currentPage =
                        service->currentPage(); // the same page for the last-page case
                    floorLoadPage(floorDb, view, view.currentPage); // untimed, as applyView
                    using Clock = std::chrono::steady_clock;
                    double serviceSeconds = 0;
                    double floorSeconds = 0;
                    int call = 0;
                    for (auto _ : state) {
                        double seconds[2] = { 0, 0 };
                        for (int turn = 0; turn < 2; ++turn) {
                            // Call 0 runs the service and then the floor, call 1 the floor and
                            // then the service. Over many iterations neither side keeps the
                            // advantage of caches that the other has just warmed.
                            const bool floorTurn = (turn + call) % 2 == 1;
                            if (o->spare)
                                spare = spareCustomer(floorDb); // untimed
                            const auto start = Clock::now();
                            if (floorTurn)
                                o->floor(floorDb, view, call);
                            else
                                o->service(call);
                            // The bool serves as the index: 0 is the service, 1 the floor.
                            seconds[floorTurn] =
                                std::chrono::duration<double>(Clock::now() - start).count();
                        }
                        serviceSeconds += seconds[0];
                        floorSeconds += seconds[1];
                        // The library sees the sum of both turns, so that sum decides how many
                        // iterations it makes; UseManualTime below is what makes it use this
                        // value. The separate figures travel as counters.
                        state.SetIterationTime(seconds[0] + seconds[1]);
                        ++call;
                    }
                    // kAvgIterations divides the total by the number of iterations, which leaves
                    // microseconds per call.
                    state.counters["service_us"] = benchmark::Counter(
                        serviceSeconds * 1e6, benchmark::Counter::kAvgIterations);
                    state.counters["floor_us"] =
                        benchmark::Counter(floorSeconds * 1e6, benchmark::Counter::kAvgIterations);
                    // A quotient of the two totals, so it needs no averaging; 0 stands for a floor
                    // without measured time.
                    state.counters["ratio"] = floorSeconds > 0 ? serviceSeconds / floorSeconds : 0;
                })
                ->Unit(benchmark::kMicrosecond)
                ->UseManualTime();
        }
    }
};

// Keeps the service and floor times per call of each operation.
class PairReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            // Leaves out failed runs and the aggregates, such as mean and median, that the library
            // adds when repetitions are asked for.
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
                continue;
            const auto service = run.counters.find("service_us");
            const auto floor = run.counters.find("floor_us");
            if (service == run.counters.end() || floor == run.counters.end())
                continue;
            // function_name is the name as registered, without the suffix for manual time that the
            // full run name carries.
            results.push_back(
                { run.run_name.function_name, service->second.value, floor->second.value });
        }
        ConsoleReporter::ReportRuns(runs);
    }
    struct Result
    {
        std::string name;
        double serviceUs;
        double floorUs;
    };
    std::vector<Result> results;
};

// One size, in a process of its own. Writes "size<TAB>key<TAB>value" lines to resultsPath.
int runSize(int size, const std::string &resultsPath, int argc, char **argv)
{
    // Comes before everything else, so that it is destroyed last, after the connections to the
    // file inside it are gone.
    IsolatedHome home;
    // Qt sees the program name alone and leaves the benchmark flags for benchmark::Initialize.
    // QCoreApplication keeps a reference to this variable, so it has to live as long as the
    // application object.
    int qtArgc = 1;
    QCoreApplication app(qtArgc, argv);

    const QString path = home.path() + QStringLiteral("/customers.db");
    DbManager db;
    AuthService auth(&db);
    if (!db.open(path))
        fail("cannot open the database");
    db.createSchema();
    if (!auth.registerUser(QString::fromLatin1(kUser), QString::fromLatin1(kPassword),
                           QString::fromLatin1(kUser))
        || !auth.login(QString::fromLatin1(kUser), QString::fromLatin1(kPassword))
        || auth.userId() != kUserId)
        fail("cannot sign in");

    QElapsedTimer timer;
    timer.start();
    // A second connection to the same file, opened once the schema exists. The timeout lets it
    // wait up to 5 seconds for a lock of the service's connection instead of failing at once.
    sqlite3 *floorDb = openDb(path);
    sqlite3_busy_timeout(floorDb, 5000);
    fill(floorDb, size);
    const double fillSeconds = timer.elapsed() / 1000.0;

    CustomerTableModel model;
    CustomerService service(&db, &auth, &model);

    Bench bench;
    bench.size = size;
    bench.db = &db;
    bench.service = &service;
    bench.floorDb = floorDb;
    // The order is fixed: define lists the operations, planSearches completes their views, and
    // registerAll checks them and keeps pointers to them.
    bench.define();
    bench.planSearches();
    bench.registerAll();

    std::cout << "== " << size << " customers: generated in " << fillSeconds << " s" << std::endl;
    benchmark::Initialize(&argc, argv);
    PairReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    // Appends, because the children for all sizes write to the same file one after the other.
    std::ofstream out(resultsPath, std::ios::app);
    for (const auto &result : reporter.results) {
        out << size << '\t' << result.name << "/service\t" << result.serviceUs << '\n';
        out << size << '\t' << result.name << "/floor\t" << result.floorUs << '\n';
    }
    // Bytes to MiB, taken after the benchmarks, so rows that they added are included.
    out << size << "\tgen:file_mib\t" << QFile(path).size() / 1048576.0 << '\n';

    FloorStatements::finalizeAll(floorDb);
    sqlite3_close(floorDb);
    benchmark::Shutdown();
    // main ends the child with _Exit, which flushes no streams, so buffered output would be lost
    // without this.
    std::cout.flush();
    return 0;
}

// ---------------------------------------------------------------- summary

struct Summary : ResultTable
{
    // One decimal below 100 and none from there on: 12.34 becomes 12.3 and 250.4 becomes 250. A
    // negative value is shown as a dash.
    static std::string number(double v)
    {
        if (v < 0)
            return "-";
        std::ostringstream out;
        out << std::fixed << std::setprecision(v < 100 ? 1 : 0) << v;
        return out.str();
    }
    // A dash when either figure is unusable, which also keeps a zero floor out of the division. 30
    // against 20 gives 1.50x.
    static std::string ratio(double a, double b)
    {
        if (a < 0 || b <= 0)
            return "-";
        std::ostringstream out;
        out << std::fixed << std::setprecision(2) << a / b << "x";
        return out.str();
    }

    std::string table() const
    {
        std::ostringstream out;
        out << "| operation |";
        // Each size takes up three columns, so the heading, the alignment row and the body must
        // all write three cells per size.
        for (int size : sizes)
            out << ' ' << size << ": service (µs) | floor (µs) | ratio |";
        out << "\n|---|";
        for (size_t i = 0; i < sizes.size(); ++i)
            out << "---:|---:|---:|";
        out << '\n';
        for (const std::string &op : order) {
            out << "| " << op << " |";
            for (int size : sizes) {
                const double s = get(size, op, "service");
                const double f = get(size, op, "floor");
                out << ' ' << number(s) << " | " << number(f) << " | " << ratio(s, f) << " |";
            }
            out << '\n';
        }
        return out.str();
    }
};

} // namespace

int main(int argc, char **argv)
{
    std::vector<int> sizes = { 10000, 100000 };
    std::vector<char *> args;
    std::string resultsFile;
    bool search = false;
    std::string keepDir;
    // Starts at 0 on purpose: the program name matches no option and so becomes the first entry of
    // args, where Qt and the benchmark library expect it.
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--search") == 0) {
            search = true;
        } else if (std::strncmp(argv[i], "--keep-dbs=", 11) == 0) {
            keepDir = argv[i] + 11;
        } else if (std::strncmp(argv[i], "--results=", 10) == 0) {
            resultsFile = argv[i] + 10;
        } else if (std::strncmp(argv[i], "--sizes=", 8) == 0) {
            // A given list replaces the default sizes instead of adding to them.
            sizes.clear();
            std::istringstream list(argv[i] + 8);
            std::string item;
            while (std::getline(list, item, ','))
                sizes.push_back(std::stoi(item));
        } else {
            args.push_back(argv[i]);
        }
    }
    // An argument vector ends in a null pointer by convention; childArgc leaves it out of the
    // count.
    args.push_back(nullptr);
    const int childArgc = int(args.size()) - 1;

    char resultsTemplate[] = "/tmp/bench_customers_XXXXXX";
    // Used for its unique name; the descriptor is closed at once because each child opens the file
    // by path.
    const int fd = mkstemp(resultsTemplate);
    if (fd < 0)
        fail("cannot create the results file");
    close(fd);
    const std::string resultsPath = resultsTemplate;

    Summary summary;
    for (int size : sizes) {
        // Text still buffered at the fork would be copied into the child and printed twice.
        std::cout.flush();
        // Each size gets a fresh process with its own application object and benchmark registry.
        // The parent waits for each child, so two sizes never compete for the machine.
        const pid_t child = fork();
        if (child == 0)
            std::_Exit(
                search ? runCustomerSearchSize(size, resultsPath, keepDir, childArgc, args.data())
                       : runSize(size, resultsPath, childArgc, args.data()));
        int status = 0;
        // Covers a failed fork, a child killed by a signal and a non-zero exit. One failed size
        // ends the whole run, without a summary of the sizes before it.
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)
            || WEXITSTATUS(status) != 0) {
            std::cerr << "bench: the run for " << size << " customers failed" << std::endl;
            std::remove(resultsPath.c_str());
            return 1;
        }
        summary.sizes.push_back(size);
    }
    summary.read(resultsPath);
    std::remove(resultsPath.c_str());
    if (search) {
        printCustomerSearchSummary(summary);
        return 0;
    }

    const std::string table = summary.table();
    std::cout << "\n## Customer operations (µs per call)\n\n" << table << std::flush;
    if (!resultsFile.empty()) {
        std::ofstream out(resultsFile);
        // The figures in this text, such as three contacts, 40 % and page size 10, are written out
        // and do not follow fill or kWritePageSize; only the search text, core count, system and
        // SQLite version are filled in.
        out << "# Customer backend: speed against its floor\n\n"
            << "Produced by `bench_customers --results=FILE` (RelWithDebInfo build, "
            << QThread::idealThreadCount() << " cores, "
            << QSysInfo::prettyProductName().toStdString() << ", SQLite " << sqlite3_libversion()
            << ").\n\n"
            << "Each size: N customers of the signed-in user with three contacts each (phone, e-mail, "
               "address), N tasks of which 40 % name a customer, default journal mode, on a local "
               "disk. *service* is the CustomerService call; *floor* is the same statement texts with "
               "the same values through the SQLite C API on the same file, each prepared once as the "
               "service's statement cache keeps them (checked against a trace of the service's "
               "connection before measuring); ratio = service / floor. A page reads its rows, then "
               "their contacts in one statement; the count is read again only after a write. Writes include "
               "their page reload (page size 10) and the commit's fsync. The search text \""
            << kSearchText << "\" matches one customer in ten through an e-mail address.\n\n"
            << table;
    }
    return 0;
}
