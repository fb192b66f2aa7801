#pragma once

// Shared pieces of the search benchmarks: a file as today's version makes it (the same rows,
// without the search keys and their indexes), the in-memory scan that is the floor of a
// search, and the table the runs print.

#include "BenchSupport.h"

#include "AuthService.h"
#include "DbManager.h"
#include "SearchKey.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <cstring>
#include <iomanip>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace SearchBench {

using namespace BenchSupport;

// A search term and what it stands for in the summary.
struct Term
{
    const char *kind;
    const char *text;
};

inline std::vector<std::string> column(sqlite3 *db, const std::string &sql)
{
    std::vector<std::string> values;
    sqlite3_stmt *stmt = nullptr;
    check(db, sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), "prepare " + sql);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        values.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return values;
}

// Takes a file of this version's schema back to today's: the search's objects go (its
// trigram tables, its triggers, and the indexes and columns of its *_key and *_sort columns).
// Today's own indexes are dropped too, for a fast fill, and their statements returned to be
// built again afterwards, as a file of today's version would have them.
inline std::vector<std::string> stripToToday(sqlite3 *db)
{
    for (const std::string &name :
         column(db, "SELECT name FROM sqlite_master WHERE type = 'trigger'"))
        execSql(db, "DROP TRIGGER \"" + name + "\"");
    execSql(db, "DROP TABLE IF EXISTS tasks_fts");
    execSql(db, "DROP TABLE IF EXISTS customers_fts");
    execSql(db, "DROP TABLE IF EXISTS search_meta");
    std::vector<std::string> todayIndexes;
    for (const std::string &name :
         column(db, "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL")) {
        const std::vector<std::string> sql =
            column(db, "SELECT sql FROM sqlite_master WHERE name = '" + name + "'");
        const bool search = sql.front().find("_key") != std::string::npos
            || sql.front().find("_sort") != std::string::npos;
        if (!search)
            todayIndexes.push_back(sql.front());
        execSql(db, "DROP INDEX \"" + name + "\"");
    }
    for (const char *table : { "tasks", "customers", "customer_contacts" }) {
        for (const std::string &name :
             column(db, std::string("SELECT name FROM pragma_table_info('") + table + "')")) {
            const bool key = name.size() > 4
                && (name.compare(name.size() - 4, 4, "_key") == 0
                    || name.compare(name.size() - 5, 5, "_sort") == 0);
            if (key)
                execSql(db, std::string("ALTER TABLE ") + table + " DROP COLUMN " + name);
        }
    }
    return todayIndexes;
}

// The two files of a run: today.db as today's version keeps the rows, new.db the same file
// after this version's upgrade at start.
struct Files
{
    double fillSeconds = 0;
    double upgradeSeconds = 0;
    double todayMib = 0;
    double newMib = 0;
};

// Makes both files: `user` signs up, `fill(db)` writes the rows through the C API (in a
// transaction of its own), today's indexes are built on them, and a copy is upgraded.
template<typename Fill>
Files makeFiles(const QString &todayPath, const QString &newPath, const char *user,
                const char *password, Fill fill)
{
    Files out;
    {
        DbManager setup(QStringLiteral("setup"));
        AuthService registrar(&setup);
        if (!setup.open(todayPath))
            fail("cannot open the database");
        setup.createSchema();
        if (!registrar.registerUser(QString::fromLatin1(user), QString::fromLatin1(password),
                                    QString::fromLatin1(user)))
            fail("cannot register");
    }
    QElapsedTimer timer;
    timer.start();
    sqlite3 *db = openDb(todayPath);
    const std::vector<std::string> indexes = stripToToday(db);
    execSql(db, "BEGIN");
    fill(db);
    execSql(db, "COMMIT");
    for (const std::string &index : indexes)
        execSql(db, index);
    execSql(db, "VACUUM");
    sqlite3_close(db);
    out.fillSeconds = timer.elapsed() / 1000.0;
    out.todayMib = QFile(todayPath).size() / 1048576.0;

    if (!QFile::copy(todayPath, newPath))
        fail("cannot copy the database");
    timer.restart();
    {
        DbManager upgrade(QStringLiteral("upgrade"));
        if (!upgrade.open(newPath))
            fail("cannot open the copy");
        upgrade.createSchema();
    }
    out.upgradeSeconds = timer.elapsed() / 1000.0;
    out.newMib = QFile(newPath).size() / 1048576.0;
    return out;
}

// Both files in keepDir/<size>, for a look at the plans by hand (sqlite3, EXPLAIN QUERY PLAN).
inline void keepFiles(const std::string &keepDir, int size, const QString &todayPath,
                      const QString &newPath)
{
    if (keepDir.empty())
        return;
    const QString dir = QString::fromStdString(keepDir) + QStringLiteral("/%1").arg(size);
    QDir().mkpath(dir);
    QFile::copy(todayPath, dir + QStringLiteral("/today.db"));
    QFile::copy(newPath, dir + QStringLiteral("/new.db"));
}

// One size's run: both files made in a home of their own (kept in keepDir when asked), the
// upgraded one open and its user signed in.
class SearchRun
{
public:
    template<typename Fill>
    SearchRun(const char *what, int size, const std::string &keepDir, char **argv, const char *user,
              const char *password, Fill fill)
        : m_app(m_argc, argv)
        , todayPath(m_home.path() + QStringLiteral("/today.db"))
        , newPath(m_home.path() + QStringLiteral("/new.db"))
        , auth(&db)
    {
        const Files generated = makeFiles(todayPath, newPath, user, password,
                                          [size, &fill](sqlite3 *file) { fill(file, size); });
        files = generated;
        std::cout << "== " << size << " " << what << " of one user: generated in "
                  << generated.fillSeconds << " s, upgraded in " << generated.upgradeSeconds << " s"
                  << std::endl;
        keepFiles(keepDir, size, todayPath, newPath);
        if (!db.open(newPath))
            fail("cannot open the database");
        db.createSchema();
        if (!auth.login(QString::fromLatin1(user), QString::fromLatin1(password)))
            fail("cannot sign in");
    }

private:
    IsolatedHome m_home;
    int m_argc = 1;
    QCoreApplication m_app;

public:
    const QString todayPath;
    const QString newPath;
    Files files;
    DbManager db;
    AuthService auth;
};

// The "size<TAB>key<TAB>value" lines of a run, for the summary.
inline void writeResults(const std::string &resultsPath, int size,
                         const RecordingReporter &reporter, const Files &files)
{
    std::ofstream out(resultsPath, std::ios::app);
    for (const auto &result : reporter.results())
        out << size << '\t' << result.name << '\t' << result.milliseconds << '\n';
    out << size << "\tfile:today_mib\t" << files.todayMib << '\n';
    out << size << "\tfile:new_mib\t" << files.newMib << '\n';
    out << size << "\tfile:upgrade_s\t" << files.upgradeSeconds << '\n';
}

inline std::string folded(const std::string &text)
{
    return SearchKey::fold(QString::fromStdString(text)).toStdString();
}

// The floor: one memmem pass over the folded texts held in memory.
class MemoryScan
{
public:
    void add(std::string key, bool pending)
    {
        m_keys.push_back(std::move(key));
        m_pending.push_back(pending);
    }
    long count(const std::string &term, bool pendingOnly) const
    {
        long n = 0;
        for (size_t i = 0; i < m_keys.size(); ++i) {
            if (pendingOnly && !m_pending[i])
                continue;
            const std::string &key = m_keys[i];
            if (memmem(key.data(), key.size(), term.data(), term.size()))
                ++n;
        }
        return n;
    }
    size_t size() const { return m_keys.size(); }

private:
    std::vector<std::string> m_keys;
    std::vector<bool> m_pending;
};

inline std::string ms(double v)
{
    if (v < 0)
        return "-";
    std::ostringstream out;
    out << std::fixed << std::setprecision(v < 1 ? 3 : (v < 100 ? 2 : 0)) << v;
    return out.str();
}

// "| term | size: new | today | floor | ..." from "<size>/search:<op>/<variant>" results, then
// the targets: at 1M every term within 150 ms and selective ones within 5 ms, at 100k every
// term within 20 ms.
inline void printSearchTable(const ResultTable &results, const std::vector<std::string> &ops,
                             const std::vector<std::string> &selective, const char *rowsName)
{
    std::cout
        << "\n## Search keystroke (count + first page), ms\n\nnew = the service; today = today's"
           " LIKE statements on a file of today's version (C API); floor = memmem over the folded"
           " texts in memory. "
        << rowsName << " of one user.\n\n| term |";
    for (int size : results.sizes)
        std::cout << ' ' << size << " new | today | floor |";
    std::cout << " target |\n|---|";
    for (size_t i = 0; i < results.sizes.size(); ++i)
        std::cout << "---:|---:|---:|";
    std::cout << "---|\n";
    for (const std::string &op : ops) {
        const bool isSelective = std::find(selective.begin(), selective.end(), op)
            != selective.end();
        std::cout << "| " << op << " |";
        std::string verdict;
        for (int size : results.sizes) {
            const double value = results.get(size, "search:" + op, "new");
            std::cout << ' ' << ms(value) << " | " << ms(results.get(size, "search:" + op, "today"))
                      << " | " << ms(results.get(size, "search:" + op, "floor")) << " |";
            const double limit = size >= 1000000 ? (isSelective ? 5.0 : 150.0)
                : size >= 100000                 ? 20.0
                                                 : -1;
            if (limit > 0 && value >= 0)
                verdict += (verdict.empty() ? "" : ", ")
                    + std::string(value <= limit ? "met" : "missed") + " at "
                    + std::to_string(size / 1000) + "k (<= " + ms(limit) + ")";
        }
        std::cout << ' ' << (verdict.empty() ? "-" : verdict) << " |\n";
    }
}

inline void printFileTable(const ResultTable &results)
{
    std::cout
        << "\n## Files\n\n| size | today's file (MiB) | with search keys and indexes (MiB) | growth"
           " | upgrade at start (s) |\n|---:|---:|---:|---:|---:|\n";
    for (int size : results.sizes) {
        const auto &v = results.values.at(size);
        auto val = [&v](const char *key) {
            auto it = v.find(key);
            return it == v.end() ? -1.0 : it->second;
        };
        const double today = val("file:today_mib");
        const double now = val("file:new_mib");
        std::cout << "| " << size << " | " << ms(today) << " | " << ms(now) << " | "
                  << (today > 0 ? ms(100.0 * (now - today) / today) + " %" : std::string("-"))
                  << " | " << ms(val("file:upgrade_s")) << " |\n";
    }
    std::cout << std::flush;
}

} // namespace SearchBench
