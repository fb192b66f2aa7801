#pragma once

// The generated rows of the benchmark programs: task and customer names from fixed word
// lists, drawn from one seeded sequence, written in bulk through the SQLite C API. The order
// of the draws is part of the data: a change to it changes every figure measured on it.

#include "BenchSupport.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <random>
#include <string>
#include <vector>

namespace BenchData {

using BenchSupport::check;
using BenchSupport::execSql;

inline const char *const kVerbs[] = { "Call", "Email", "Visit", "Invoice", "Review", "Prepare",
                                      "Send", "Check", "Plan",  "Fix",     "Order",  "Update" };
inline const char *const kObjects[] = { "contract", "offer",   "report",    "meeting",
                                        "budget",   "website", "delivery",  "payment",
                                        "slides",   "backup",  "inventory", "proposal" };
inline const char *const kFirms[] = { "Acme",    "Borealis", "Cobalt",   "Dunmore",
                                      "Elstree", "Fenwick",  "Galloway", "Harrow",
                                      "Ivel",    "Juniper",  "Kestrel",  "Lowther" };
inline const char *const kForms[] = { "Ltd", "GmbH", "& Sons", "Studio", "Partners", "Group" };

inline std::string utcText(sqlite3_int64 epoch, bool isoForm)
{
    const time_t t = time_t(epoch);
    tm parts{};
    gmtime_r(&t, &parts);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer,
                  isoForm ? "%04d-%02d-%02dT%02d:%02d:%02d.000Z" : "%04d-%02d-%02d %02d:%02d:%02d",
                  parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                  parts.tm_min, parts.tm_sec);
    return buffer;
}

struct Contact
{
    std::string type, value, label;
};

// The three contacts of customer n; a generation other than 0 gives other values, as an edit.
inline std::vector<Contact> contactsFor(long long n, int generation)
{
    const std::string g = generation ? "-" + std::to_string(generation) : std::string();
    return { { "phone", "+44 20 7946 " + std::to_string(1000 + n % 9000) + g, "office" },
             { "email",
               "c" + std::to_string(n) + g + "@mail-" + std::to_string(n % 10) + ".example", "" },
             { "address", std::to_string(1 + n % 250) + " High Street" + g, "billing" } };
}

// Customers 1..n of one user, created a minute apart, three contacts each. Runs inside the
// caller's transaction.
inline void insertCustomersWithContacts(sqlite3 *db, std::mt19937_64 &rng, int userId, int n)
{
    const auto uniform = [&rng](int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, hi)(rng);
    };
    sqlite3_stmt *customer = nullptr;
    const char *customerSql = "INSERT INTO customers (id, user_id, name, notes, create_at) VALUES "
                              "(?1, ?2, ?3, '', datetime('2020-01-01', '+' || ?1 || ' minutes'))";
    check(db, sqlite3_prepare_v2(db, customerSql, -1, &customer, nullptr), customerSql);
    sqlite3_stmt *contact = nullptr;
    const char *contactSql =
        "INSERT INTO customer_contacts (customer_id, type, value, label) VALUES (?1, ?2, ?3, ?4)";
    check(db, sqlite3_prepare_v2(db, contactSql, -1, &contact, nullptr), contactSql);
    for (int id = 1; id <= n; ++id) {
        const std::string name = std::string(kFirms[uniform(0, 11)]) + ' ' + kForms[uniform(0, 5)]
            + ' ' + std::to_string(uniform(1, 99999));
        sqlite3_bind_int(customer, 1, id);
        sqlite3_bind_int(customer, 2, userId);
        sqlite3_bind_text(customer, 3, name.c_str(), -1, SQLITE_TRANSIENT);
        check(db, sqlite3_step(customer), "insert customer");
        sqlite3_reset(customer);
        for (const Contact &c : contactsFor(id, 0)) {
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

// Tasks 1..n spread over `users` users (task id i belongs to user ((i - 1) % users) + 1):
// names from the word lists, levels 1..100, due minutes within a year around `now` (3 %
// without one), done by chance depending on whether the due time has passed, linked to one
// of the user's customers by chance.
struct TaskGenerator
{
    int n = 0;
    int users = 3;
    int customersPerUser = 20;
    sqlite3_int64 now = 0;
    int donePastPercent = 60;
    int doneFuturePercent = 10;
    int customerPercent = 40;
    std::mt19937_64 rng{ 20240611 };

    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    bool chance(int percent) { return uniform(0, 99) < percent; }

    void bindTask(sqlite3_stmt *stmt, int id)
    {
        const int user = (id - 1) % users + 1;
        const std::string name = std::string(kVerbs[uniform(0, 11)]) + ' '
            + kObjects[uniform(0, 11)] + ' ' + std::to_string(uniform(1, 999));
        const std::string notes = chance(50) ? std::string()
                                             : "Note " + std::to_string(uniform(1, 99999));
        const sqlite3_int64 due = now - 182LL * 86400 + sqlite3_int64(uniform(0, 365 * 1440)) * 60;
        const bool hasDue = !chance(3);
        const bool done = due < now ? chance(donePastPercent) : chance(doneFuturePercent);
        const sqlite3_int64 created = std::min(now, due - sqlite3_int64(uniform(0, 90 * 86400)));
        const int customer = chance(customerPercent)
            ? uniform(0, customersPerUser - 1) * users + user
            : 0;
        const std::string dueText = utcText(due, true);
        const std::string createdText = utcText(created, false);

        sqlite3_bind_int(stmt, sqlite3_bind_parameter_index(stmt, ":id"), id);
        sqlite3_bind_int(stmt, sqlite3_bind_parameter_index(stmt, ":uid"), user);
        sqlite3_bind_int(stmt, sqlite3_bind_parameter_index(stmt, ":customerId"), customer);
        sqlite3_bind_text(stmt, sqlite3_bind_parameter_index(stmt, ":name"), name.c_str(), -1,
                          SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, sqlite3_bind_parameter_index(stmt, ":notes"), notes.c_str(), -1,
                          SQLITE_TRANSIENT);
        sqlite3_bind_int(stmt, sqlite3_bind_parameter_index(stmt, ":level"), uniform(1, 100));
        sqlite3_bind_int(stmt, sqlite3_bind_parameter_index(stmt, ":active"), done ? 1 : 0);
        if (hasDue) {
            sqlite3_bind_text(stmt, sqlite3_bind_parameter_index(stmt, ":expire"), dueText.c_str(),
                              -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(stmt, sqlite3_bind_parameter_index(stmt, ":epoch"), due);
        } else {
            sqlite3_bind_null(stmt, sqlite3_bind_parameter_index(stmt, ":expire"));
            sqlite3_bind_null(stmt, sqlite3_bind_parameter_index(stmt, ":epoch"));
        }
        sqlite3_bind_text(stmt, sqlite3_bind_parameter_index(stmt, ":created"), createdText.c_str(),
                          -1, SQLITE_TRANSIENT);
    }

    static constexpr const char *kInsertTask =
        "INSERT INTO tasks (id, user_id, customer_id, name, notes, level, active, expire_at,"
        " expire_at_epoch, create_at) VALUES (:id, :uid, :customerId, :name, :notes, :level,"
        " :active, :expire, :epoch, :created)";

    // Customers without contacts, ids interleaved over the users like the tasks.
    void insertPlainCustomers(sqlite3 *db)
    {
        sqlite3_stmt *stmt = nullptr;
        const char *customerSql =
            "INSERT INTO customers (id, user_id, name, notes) VALUES (:id, :uid, :name, :notes)";
        check(db, sqlite3_prepare_v2(db, customerSql, -1, &stmt, nullptr), customerSql);
        for (int id = 1; id <= customersPerUser * users; ++id) {
            const std::string name = std::string(kFirms[uniform(0, 11)]) + ' '
                + kForms[uniform(0, 5)] + ' ' + std::to_string(id);
            sqlite3_bind_int(stmt, 1, id);
            sqlite3_bind_int(stmt, 2, (id - 1) % users + 1);
            sqlite3_bind_text(stmt, 3, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(stmt, 4, "", -1, SQLITE_STATIC);
            check(db, sqlite3_step(stmt), "insert customer");
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
    }

    // Runs inside the caller's transaction.
    void insertTasks(sqlite3 *db)
    {
        sqlite3_stmt *stmt = nullptr;
        check(db, sqlite3_prepare_v2(db, kInsertTask, -1, &stmt, nullptr), kInsertTask);
        for (int id = 1; id <= n; ++id) {
            bindTask(stmt, id);
            check(db, sqlite3_step(stmt), "insert task");
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
    }

    // Plain customers and the tasks in one transaction.
    void fill(sqlite3 *db)
    {
        execSql(db, "BEGIN");
        insertPlainCustomers(db);
        insertTasks(db);
        execSql(db, "COMMIT");
    }

    // Puts a deleted task back (untimed part of the delete benchmarks). It draws from the
    // sequence, so the restored row differs from the deleted one but stays of the same kind.
    void restore(sqlite3 *db, int id)
    {
        sqlite3_stmt *stmt = nullptr;
        check(db, sqlite3_prepare_v2(db, kInsertTask, -1, &stmt, nullptr), kInsertTask);
        bindTask(stmt, id);
        check(db, sqlite3_step(stmt), "restore task");
        sqlite3_finalize(stmt);
    }
};

// Bulk inserts run faster without the indexes; DbManager::createSchema builds them again.
inline void dropIndexes(sqlite3 *db)
{
    std::vector<std::string> names;
    sqlite3_stmt *stmt = nullptr;
    check(db,
          sqlite3_prepare_v2(
              db, "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL", -1,
              &stmt, nullptr),
          "list indexes");
    while (sqlite3_step(stmt) == SQLITE_ROW)
        names.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    for (const std::string &name : names)
        execSql(db, "DROP INDEX \"" + name + "\"");
}

} // namespace BenchData
