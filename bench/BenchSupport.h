#pragma once

// Shared pieces of the benchmark programs: an isolated home, peak-memory readings,
// statements run through the SQLite C API, the statements a Qt connection runs, and a
// reporter that keeps every result for a summary.

#include "IsolatedEnvironment.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QTemporaryDir>
#include <QVariant>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace BenchSupport {

// What a failing run still undoes: fail() leaves at once, past every destructor, and a
// server it started or a file it generated must not outlive it (a server holding the
// output pipe would keep the test that ran the benchmark waiting).
class OnFailure
{
public:
    explicit OnFailure(std::function<void()> undo) { undos().push_back(std::move(undo)); }
    ~OnFailure() { undos().pop_back(); }
    OnFailure(const OnFailure &) = delete;
    OnFailure &operator=(const OnFailure &) = delete;

    static void runAll()
    {
        while (!undos().empty()) {
            const std::function<void()> undo = std::move(undos().back());
            undos().pop_back();
            undo();
        }
    }

private:
    static std::vector<std::function<void()>> &undos()
    {
        static std::vector<std::function<void()>> list;
        return list;
    }
};

// A temporary HOME with its XDG directories for one run, removed when the run ends, failed
// or not (the child processes leave with _Exit, so nothing of theirs may rely on static
// destructors). The run's other temporary files, a server's folder among them, go inside it.
class IsolatedHome
{
public:
    IsolatedHome()
    {
        pointEnvironmentAt(m_dir.path());
        const QString temporary = m_dir.path() + QStringLiteral("/tmp");
        QDir().mkpath(temporary);
        qputenv("TMPDIR", temporary.toLocal8Bit());
    }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    OnFailure m_remove{ [this] { m_dir.remove(); } };
};

// Peak resident memory of this process in KiB since start or since the last reset.
inline long peakRssKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Starts a new peak-memory window (Linux: "5" to clear_refs resets VmHWM).
inline bool resetPeakRss()
{
    std::FILE *f = std::fopen("/proc/self/clear_refs", "w");
    if (!f)
        return false;
    const bool ok = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && ok;
}

[[noreturn]] inline void fail(const std::string &what)
{
    std::fprintf(stderr, "bench: %s\n", what.c_str());
    std::fflush(stderr);
    OnFailure::runAll();
    std::_Exit(2);
}

inline void check(sqlite3 *db, int rc, const std::string &what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        fail(what + ": " + sqlite3_errmsg(db));
}

inline sqlite3 *openDb(const QString &path)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr)
        != SQLITE_OK)
        fail("cannot open " + path.toStdString());
    return db;
}

inline void execSql(sqlite3 *db, const std::string &sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "?";
        sqlite3_free(error);
        fail(sql + ": " + message);
    }
}

// A value bound to a named parameter.
struct Value
{
    enum Kind { Null, Integer, Text, Blob } kind = Null;
    sqlite3_int64 integer = 0;
    std::string text;

    Value() = default;
    Value(sqlite3_int64 v)
        : kind(Integer)
        , integer(v)
    {
    }
    Value(int v)
        : kind(Integer)
        , integer(v)
    {
    }
    Value(const char *v)
        : kind(Text)
        , text(v)
    {
    }
    Value(std::string v)
        : kind(Text)
        , text(std::move(v))
    {
    }
    Value(const QString &v)
        : kind(Text)
        , text(v.toStdString())
    {
    }
    // Bytes, bound as a blob (a stored sort key).
    static Value blob(const QByteArray &bytes)
    {
        Value value;
        value.kind = Blob;
        value.text = bytes.toStdString();
        return value;
    }
};
using Bindings = std::map<std::string, Value>;

inline void bindAll(sqlite3_stmt *stmt, const Bindings &bindings)
{
    const int parameters = sqlite3_bind_parameter_count(stmt);
    for (int i = 1; i <= parameters; ++i) {
        const char *name = sqlite3_bind_parameter_name(stmt, i);
        const auto it = name ? bindings.find(name) : bindings.end();
        if (it == bindings.end())
            fail(std::string("no value for ") + (name ? name : "?") + " in " + sqlite3_sql(stmt));
        const Value &value = it->second;
        switch (value.kind) {
        case Value::Null: sqlite3_bind_null(stmt, i); break;
        case Value::Integer: sqlite3_bind_int64(stmt, i, value.integer); break;
        case Value::Text:
            sqlite3_bind_text(stmt, i, value.text.c_str(), int(value.text.size()),
                              SQLITE_TRANSIENT);
            break;
        case Value::Blob:
            sqlite3_bind_blob(stmt, i, value.text.data(), int(value.text.size()), SQLITE_TRANSIENT);
            break;
        }
    }
}

// Steps through all rows reading every column, then resets. Returns the number of rows.
inline long stepAll(sqlite3 *db, sqlite3_stmt *stmt)
{
    long rows = 0;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        ++rows;
        const int columns = sqlite3_column_count(stmt);
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER: benchmark::DoNotOptimize(sqlite3_column_int64(stmt, c)); break;
            case SQLITE_FLOAT: benchmark::DoNotOptimize(sqlite3_column_double(stmt, c)); break;
            case SQLITE_NULL: break;
            default: benchmark::DoNotOptimize(sqlite3_column_text(stmt, c)); break;
            }
        }
    }
    check(db, rc, std::string("step ") + sqlite3_sql(stmt));
    sqlite3_reset(stmt);
    return rows;
}

// Prepares, binds every parameter by name (a parameter without a value is an error, so a
// changed statement cannot go unnoticed), steps through all rows and finalizes.
inline long runStatement(sqlite3 *db, const std::string &sql, const Bindings &bindings)
{
    sqlite3_stmt *stmt = nullptr;
    check(db, sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &stmt, nullptr),
          "prepare " + sql);
    bindAll(stmt, bindings);
    const long rows = stepAll(db, stmt);
    sqlite3_finalize(stmt);
    return rows;
}

inline long runStatements(sqlite3 *db, const std::vector<std::string> &sqls,
                          const Bindings &bindings)
{
    long rows = 0;
    for (const std::string &sql : sqls)
        rows += runStatement(db, sql, bindings);
    return rows;
}

// Statements prepared once and run many times, as a C caller keeps them.
class PreparedStatements
{
public:
    PreparedStatements(sqlite3 *db, const std::vector<std::string> &sqls)
        : m_db(db)
    {
        for (const std::string &sql : sqls) {
            sqlite3_stmt *stmt = nullptr;
            check(db,
                  sqlite3_prepare_v3(db, sql.c_str(), int(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                     &stmt, nullptr),
                  "prepare " + sql);
            m_statements.push_back(stmt);
        }
    }
    ~PreparedStatements()
    {
        for (sqlite3_stmt *stmt : m_statements)
            sqlite3_finalize(stmt);
    }
    PreparedStatements(const PreparedStatements &) = delete;
    PreparedStatements &operator=(const PreparedStatements &) = delete;

    long run(const Bindings &bindings)
    {
        long rows = 0;
        for (sqlite3_stmt *stmt : m_statements) {
            bindAll(stmt, bindings);
            rows += stepAll(m_db, stmt);
        }
        return rows;
    }

private:
    sqlite3 *m_db;
    std::vector<sqlite3_stmt *> m_statements;
};

// The SQLite handle behind a Qt connection (the Qt driver links the same SQLite library).
inline sqlite3 *handleOf(const QSqlDatabase &db)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        fail("the Qt connection is not an SQLite connection");
    return *static_cast<sqlite3 *const *>(handle.constData());
}

// Records the text of every statement that a connection starts, in order.
class StatementRecorder
{
public:
    explicit StatementRecorder(sqlite3 *db)
        : m_db(db)
    {
        sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT, &StatementRecorder::onTrace, this);
    }
    ~StatementRecorder() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }
    const std::vector<std::string> &statements() const { return m_statements; }

private:
    static int onTrace(unsigned, void *self, void *stmt, void *text)
    {
        // A trigger's start is reported with its name as an SQL comment, and a virtual table
        // (FTS5) runs statements of its own on its shadow tables, which it names with their
        // schema: neither is a statement of the caller's.
        const char *started = static_cast<const char *>(text);
        if (started && std::strncmp(started, "--", 2) == 0)
            return 0;
        const char *sql = sqlite3_sql(static_cast<sqlite3_stmt *>(stmt));
        if (sql && std::strstr(sql, "'main'."))
            return 0;
        static_cast<StatementRecorder *>(self)->m_statements.emplace_back(sql ? sql : "");
        return 0;
    }
    sqlite3 *m_db;
    std::vector<std::string> m_statements;
};

// A console reporter that also keeps (name, real time per iteration in ms) of each run, or of
// the median when runs are repeated.
class RecordingReporter : public benchmark::ConsoleReporter
{
public:
    struct Result
    {
        std::string name;
        double milliseconds;
        long long iterations;
    };

    RecordingReporter()
        : ConsoleReporter(OO_Tabular)
    {
    }

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            // With repetitions the median stands for the run (it comes after the repetitions).
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.error_occurred || (run.run_type != Run::RT_Iteration && !median))
                continue;
            double ms = run.GetAdjustedRealTime();
            switch (run.time_unit) {
            case benchmark::kNanosecond: ms /= 1e6; break;
            case benchmark::kMicrosecond: ms /= 1e3; break;
            case benchmark::kSecond: ms *= 1e3; break;
            default: break;
            }
            m_results.push_back({ run.run_name.function_name, ms, (long long)run.iterations });
        }
        ConsoleReporter::ReportRuns(runs);
    }
    const std::vector<Result> &results() const { return m_results; }

private:
    std::vector<Result> m_results;
};

// The "size<TAB>key<TAB>value" lines that the per-size child processes write, read back for
// the summary. Keys read "<size>/<operation>/<variant>".
struct ResultTable
{
    std::map<int, std::map<std::string, double>> values; // size -> key -> value
    std::vector<std::string> order;                      // operation names as first seen
    std::vector<int> sizes;

    void read(const std::string &path)
    {
        std::ifstream in(path);
        std::string line;
        std::set<std::string> seen;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string size, key, value;
            if (!std::getline(fields, size, '\t') || !std::getline(fields, key, '\t')
                || !std::getline(fields, value))
                continue;
            values[std::stoi(size)][key] = std::stod(value);
            const auto first = key.find('/');
            const auto last = key.rfind('/');
            if (first != std::string::npos && last > first) {
                const std::string op = key.substr(first + 1, last - first - 1);
                if (seen.insert(op).second)
                    order.push_back(op);
            }
        }
    }

    double get(int size, const std::string &op, const std::string &variant) const
    {
        const auto s = values.find(size);
        if (s == values.end())
            return -1;
        const auto v = s->second.find(std::to_string(size) + "/" + op + "/" + variant);
        return v == s->second.end() ? -1 : v->second;
    }
};

} // namespace BenchSupport
