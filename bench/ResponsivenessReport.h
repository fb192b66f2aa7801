/*
 * Turns the per-size JSON results into one Markdown text. markdown() is the entry point: it folds
 * the samples into two Figures, one for the user actions and one for the reactions, and passes one
 * output stream through the table writers in page order. The start-up table reads the JSON
 * directly, since its runs are plain arrays of times. A value of -1 stands for no measurement from
 * median() and worst() through to ms(), which prints it as a dash. Nothing here measures or
 * judges, so a missing action or size ends up as a dash in its cell.
 */
#pragma once

// The Markdown tables of the responsiveness benchmark, from the per-size results its child
// processes write (JSON: the samples of every action with the statements each ran, and the
// start-up runs).

#include <sqlite3.h>

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QSysInfo>
#include <QThread>
#include <QtGlobal>

#include <algorithm>
#include <iomanip>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace Report {

// The run's settings as the report quotes them. They go into the prose and leave the figures
// alone; the repetition counts in the tables come from the samples themselves.
struct Options
{
    int reps = 0;
    int slowReps = 0;
    int startupRuns = 0;
    // Above 0, the start-up section also explains the column for the file without its indexes.
    int unindexedRuns = 0;
    int customers = 0;
};

// Takes its own copy because it sorts. An empty list gives -1, which ms() prints as a dash.
inline double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    // With an even count the two middle values are averaged: 4, 8, 10, 30 gives mid = 2 and (8 +
    // 10) / 2 = 9.
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// The maximum, with the same -1 for an empty list as median(); dereferencing max_element of an
// empty range would be undefined.
inline double worst(const std::vector<double> &values)
{
    return values.empty() ? -1 : *std::max_element(values.begin(), values.end());
}

// One decimal below 10 and none from there on, so 3.14 prints as 3.1 and 47.3 as 47. The choice
// looks at the unrounded value: 9.97 still gets its decimal and prints as 10.0.
inline std::string ms(double v)
{
    if (v < 0)
        return "-";
    std::ostringstream out;
    out << std::fixed << std::setprecision(v < 10 ? 1 : 0) << v;
    return out.str();
}

// A statement by what it does in the pages, so that the tables read as a diagnosis; an
// unknown one by the start of its text.
inline std::string statementName(const QString &sql)
{
    // Folds line breaks and runs of spaces into single spaces, so that a needle written on one
    // line matches SQL laid out over several.
    const QString text = sql.simplified();
    struct Known
    {
        const char *needle;
        const char *name;
    };
    // The first match wins, so the order counts: a customer count with a user filter contains both
    // its own needle and the one for the page rows, and must meet the count first. Entries may
    // share a name, as the two for the chart do; their times then add up in one row. A needle has
    // to follow the wording of the application's SQL, or the statement falls through to the
    // shortened text below.
    static const Known known[] = {
        { "GROUP BY active, level", "task counters and level counts" },
        { "AS page_id", "task page rows" },
        { "AS due_date", "calendar range" },
        { "DATE(expire_at, 'localtime') AS day", "chart statistics" },
        { "SELECT expire_at, active FROM tasks", "chart statistics" },
        { "FROM users", "user lookup" },
        { "FROM customer_contacts", "customer contacts" },
        { "SELECT COUNT(*) FROM customers", "customer count" },
        { "FROM customers WHERE user_id", "customer page rows" },
        { "SELECT COUNT(*) FROM tasks", "task count of the filter" },
        { "UPDATE tasks SET active = CASE", "done toggle" },
        { "UPDATE tasks SET name", "task update" },
        { "DELETE FROM tasks WHERE user_id = :uid AND active = 1", "delete of the done tasks" },
        { "FROM tasks LEFT JOIN customers ON tasks.customer_id = customers.id AND customers.user_id = tasks.user_id WHERE tasks.user_id = :uid AND tasks.id = :taskId",
          "task by id" },
    };
    for (const Known &k : known) {
        if (text.contains(QLatin1String(k.needle)))
            return k.name;
    }
    // The shortened text is also the key under which times are summed, so unknown statements that
    // agree in their first 70 characters share a row.
    QString start = text.left(70);
    // A pipe would end the table cell early.
    start.replace(QLatin1Char('|'), QLatin1Char('/'));
    return "`" + start.toStdString() + (text.size() > 70 ? "…" : "") + "`";
}

// One action at one size. The six lists grow together, one entry per sample, so each holds reps
// values.
struct ActionFigures
{
    std::string title;
    int reps = 0;
    std::vector<double> gap, busy, wall, sql, frame, polish;
    // Samples whose result reached no new frame; above 0, the worst wall time gets an asterisk.
    int unframed = 0;
    std::map<std::string, std::pair<double, int>> statements; // name -> (ms, runs) over all reps
};

// size -> action key -> figures, with the actions in their order of first appearance.
struct Figures
{
    std::map<int, std::map<std::string, ActionFigures>> bySize;
    std::vector<std::string> order;
    // In the order of the results, which is also the column order. diagnosis() takes the last one
    // as the largest, so the results should come in ascending size.
    std::vector<int> sizes;

    // `list` names the JSON array to read, "actions" or "reactions". A result without that array
    // still adds its size, so the column stays and its cells show dashes.
    Figures(const std::vector<QJsonObject> &results, const QString &list)
    {
        for (const QJsonObject &result : results) {
            const int size = result.value(QStringLiteral("size")).toInt();
            sizes.push_back(size);
            for (const QJsonValue &a : result.value(list).toArray()) {
                const QJsonObject action = a.toObject();
                const std::string key =
                    action.value(QStringLiteral("key")).toString().toStdString();
                // The map sorts by key, so the order of first appearance has to be kept
                // separately. An action that first turns up at a later size is appended at the
                // end.
                if (std::find(order.begin(), order.end(), key) == order.end())
                    order.push_back(key);
                // Creates the entry on first use. Samples of a size and key that occur twice are
                // pooled here, not replaced.
                ActionFigures &f = bySize[size][key];
                f.title = action.value(QStringLiteral("title")).toString().toStdString();
                for (const QJsonValue &s : action.value(QStringLiteral("samples")).toArray()) {
                    const QJsonObject sample = s.toObject();
                    ++f.reps;
                    f.gap.push_back(sample.value(QStringLiteral("gap")).toDouble());
                    f.busy.push_back(sample.value(QStringLiteral("busy")).toDouble());
                    f.wall.push_back(sample.value(QStringLiteral("wall")).toDouble());
                    f.frame.push_back(sample.value(QStringLiteral("frame")).toDouble());
                    f.polish.push_back(sample.value(QStringLiteral("polish")).toDouble());
                    // A sample without the field counts as unframed too, since toBool() defaults
                    // to false.
                    if (!sample.value(QStringLiteral("framed")).toBool())
                        ++f.unframed;
                    // Summed per sample, so that the SQL row can show a median like the other
                    // rows. A sample without statements adds a 0, not a gap in the list.
                    double sql = 0;
                    for (const QJsonValue &st :
                         sample.value(QStringLiteral("statements")).toArray()) {
                        // Each statement is a pair: its SQL text, then its milliseconds.
                        const QJsonArray entry = st.toArray();
                        const double statementMs = entry.at(1).toDouble();
                        auto &slot = f.statements[statementName(entry.at(0).toString())];
                        // Totals over all samples; the tables divide them by reps. Three samples
                        // that each run a statement twice leave 6 runs here, shown as 2.0 per
                        // repetition.
                        slot.first += statementMs;
                        slot.second += 1;
                        sql += statementMs;
                    }
                    f.sql.push_back(sql);
                }
            }
        }
    }

    // Null when the size has no such action. The callers turn that into dashes, and no empty entry
    // is created, as operator[] would do.
    const ActionFigures *find(int size, const std::string &key) const
    {
        const auto s = bySize.find(size);
        if (s == bySize.end())
            return nullptr;
        const auto a = s->second.find(key);
        return a == s->second.end() ? nullptr : &a->second;
    }

    // Taken from the first size that has the action, as it may be missing at some; the key itself
    // is the fallback.
    std::string title(const std::string &key) const
    {
        for (int size : sizes) {
            if (const ActionFigures *f = find(size, key))
                return f->title;
        }
        return key;
    }
};

// A start-up run that showed no frame is stored as a negative time. This counts those runs, and
// numbers() drops them by the same test, so the two must agree on it.
inline int failures(const QJsonArray &array)
{
    return int(std::count_if(array.begin(), array.end(),
                             [](const QJsonValue &v) { return v.toDouble() < 0; }));
}

inline std::vector<double> numbers(const QJsonArray &array)
{
    std::vector<double> out;
    for (const QJsonValue &v : array) {
        if (v.toDouble() >= 0)
            out.push_back(v.toDouble());
    }
    return out;
}

// Shortens exact multiples only, so no digits are lost: 1000000 gives 1M, 100000 gives 100k,
// 1500000 gives 1500k and 1234 stays 1234.
inline std::string sizeName(int size)
{
    if (size % 1000000 == 0)
        return std::to_string(size / 1000000) + "M";
    if (size % 1000 == 0)
        return std::to_string(size / 1000) + "k";
    return std::to_string(size);
}

// Each size takes five columns. The heading, the alignment row, the dashes for a missing action
// and the figures must all write five cells, or the later sizes shift sideways.
inline void actionTable(std::ostringstream &out, const Figures &figures)
{
    out << "| action |";
    for (int size : figures.sizes)
        out << ' ' << sizeName(size)
            << ": reps | gap median | gap worst | wall median | wall worst |";
    out << "\n|---|";
    for (size_t i = 0; i < figures.sizes.size(); ++i)
        out << "---:|---:|---:|---:|---:|";
    out << '\n';
    for (const std::string &key : figures.order) {
        out << "| " << figures.title(key) << " (`" << key << "`) |";
        for (int size : figures.sizes) {
            const ActionFigures *f = figures.find(size, key);
            if (!f) {
                out << " - | - | - | - | - |";
                continue;
            }
            out << ' ' << f->reps << " | " << ms(median(f->gap)) << " | " << ms(worst(f->gap))
                << " | " << ms(median(f->wall)) << " | " << ms(worst(f->wall))
                << (f->unframed ? "*" : "") << " |";
        }
        out << '\n';
    }
}

// One row per result that has start-up runs; a size measured without them gets no row.
inline void startupTable(std::ostringstream &out, const std::vector<QJsonObject> &results)
{
    out << "| tasks in the file | Dayledger | minimal window | ratio (target <= 1.3x) |"
           " Dayledger on the file without its indexes |\n|---:|---:|---:|---:|---:|\n";
    for (const QJsonObject &result : results) {
        const QJsonObject startup = result.value(QStringLiteral("startup")).toObject();
        if (startup.isEmpty())
            continue;
        const QJsonArray appRuns = startup.value(QStringLiteral("app")).toArray();
        const QJsonArray minimalRuns = startup.value(QStringLiteral("minimal")).toArray();
        const QJsonArray unindexedRuns = startup.value(QStringLiteral("unindexed")).toArray();
        const double app = median(numbers(appRuns));
        const double minimal = median(numbers(minimalRuns));
        // Runs without a frame are left out of the medians, and said so.
        const auto cell = [](double value, const QJsonArray &runs) {
            // Runs of 812, -1 and 790 give the median of 790 and 812, so the cell reads 801
            // followed by a note of 1 run without a frame. If every run failed, the median is -1
            // and a dash stands before the note.
            const int failed = failures(runs);
            return ms(value)
                + (failed ? " (" + std::to_string(failed) + " runs without a frame)" : "");
        };
        std::ostringstream ratio;
        // Both must be above 0: this rules out the -1 of an empty list as well as a division by
        // zero. 780 against 600 prints 1.30x.
        if (app > 0 && minimal > 0)
            ratio << std::fixed << std::setprecision(2) << app / minimal << "x";
        else
            ratio << "-";
        out << "| " << sizeName(result.value(QStringLiteral("size")).toInt()) << " | "
            << cell(app, appRuns) << " | " << cell(minimal, minimalRuns) << " | " << ratio.str()
            << " | " << cell(median(numbers(unindexedRuns)), unindexedRuns) << " |\n";
    }
}

// Per action: the GUI thread's whole work and the SQL inside it, then the statements by the
// time they took, per repetition.
inline void diagnosis(std::ostringstream &out, const Figures &figures)
{
    // One table per action, with two columns per size. The first four rows are medians and leave
    // the runs cell blank; the statement rows below them are means per repetition, so they need
    // not add up to the SQL median.
    for (const std::string &key : figures.order) {
        out << "\n### " << figures.title(key) << "\n\n| |";
        for (int size : figures.sizes)
            out << ' ' << sizeName(size) << " ms | runs |";
        out << "\n|---|";
        for (size_t i = 0; i < figures.sizes.size(); ++i)
            out << "---:|---:|";
        out << "\n| GUI-thread work in all (median) |";
        for (int size : figures.sizes) {
            const ActionFigures *f = figures.find(size, key);
            out << ' ' << (f ? ms(median(f->busy)) : "-") << " | |";
        }
        // The member pointer picks which list of the figures to print, so the three rows share one
        // loop over the sizes.
        const auto row = [&](const char *title, std::vector<double> ActionFigures::*values) {
            out << "\n| " << title << " |";
            for (int size : figures.sizes) {
                const ActionFigures *f = figures.find(size, key);
                out << ' ' << (f ? ms(median(f->*values)) : "-") << " | |";
            }
        };
        row("the longest frame, update request to swap (median)", &ActionFigures::frame);
        row("its item polish: layouts, delegates (median)", &ActionFigures::polish);
        row("SQL on the application's connection (median)", &ActionFigures::sql);
        out << '\n';
        // Ranked by their time at the largest size.
        std::vector<std::pair<double, std::string>> ranked;
        // The sizes cannot be empty here, since a key enters the order only after its result's
        // size was stored. The pointer is null when the last size lacks this action.
        const ActionFigures *largest = figures.find(figures.sizes.back(), key);
        // Used as a set: the names from every size, so that a statement seen at just one of them
        // still gets its row.
        std::map<std::string, bool> names;
        for (int size : figures.sizes) {
            if (const ActionFigures *f = figures.find(size, key)) {
                for (const auto &entry : f->statements)
                    names[entry.first] = true;
            }
        }
        for (const auto &name : names) {
            // A statement that did not run at the last size keeps 0 and sorts to the end.
            double at = 0;
            if (largest) {
                const auto it = largest->statements.find(name.first);
                if (it != largest->statements.end())
                    at = it->second.first / largest->reps;
            }
            ranked.emplace_back(at, name.first);
        }
        // Sorting through reverse iterators puts the longest time first; equal times fall in
        // reverse order of name.
        std::sort(ranked.rbegin(), ranked.rend());
        for (const auto &entry : ranked) {
            out << "| " << entry.second << " |";
            for (int size : figures.sizes) {
                const ActionFigures *f = figures.find(size, key);
                // Without figures there is no map to search, so the iterator is a bare
                // placeholder. The test below must check f first, because the placeholder may not
                // be compared with a real end().
                const auto it = f ? f->statements.find(entry.second)
                                  : decltype(f->statements.end()){};
                if (!f || it == f->statements.end()) {
                    out << " - | - |";
                    continue;
                }
                std::ostringstream runs;
                // The cast keeps the fraction: 6 runs in 4 repetitions give 1.5, where integer
                // division would give 1.
                runs << std::fixed << std::setprecision(1) << double(it->second.second) / f->reps;
                out << ' ' << ms(it->second.first / f->reps) << " | " << runs.str() << " |";
            }
            out << '\n';
        }
    }
}

// One row per signal: its handlers' time and the statements they ran, per size.
inline void reactionTable(std::ostringstream &out, const Figures &figures)
{
    out << "| emitted alone |";
    for (int size : figures.sizes)
        out << ' ' << sizeName(size) << " ms (median) | statements per emission |";
    out << "\n|---|";
    for (size_t i = 0; i < figures.sizes.size(); ++i)
        out << "---:|---|";
    out << '\n';
    for (const std::string &key : figures.order) {
        out << "| `" << key << "` |";
        for (int size : figures.sizes) {
            const ActionFigures *f = figures.find(size, key);
            if (!f) {
                out << " - | - |";
                continue;
            }
            std::string statements;
            for (const auto &entry : f->statements) {
                std::ostringstream item;
                // The mean per emission, while the time in the column before it is the median of
                // the gaps.
                item << entry.first << " " << ms(entry.second.first / f->reps) << " ms";
                // The count appears only when it differs from one run per emission: 5 runs in 5
                // repetitions show none, 10 show (2.0x) and 3 show (0.6x).
                if (entry.second.second != f->reps)
                    item << " (" << std::fixed << std::setprecision(1)
                         << double(entry.second.second) / f->reps << "x)";
                statements += (statements.empty() ? "" : "; ") + item.str();
            }
            out << ' ' << ms(median(f->gap)) << " | " << (statements.empty() ? "-" : statements)
                << " |";
        }
        out << '\n';
    }
}

// Builds the whole report as a string; writing it anywhere is left to the caller. With no results
// the prose and the table headings still come out, with a question mark for the platform.
inline std::string markdown(const std::vector<QJsonObject> &results, const Options &options)
{
    const Figures figures(results, QStringLiteral("actions"));
    // Kept apart from the actions, so that single signals do not turn up among the user actions.
    const Figures reactions(results, QStringLiteral("reactions"));
    std::ostringstream out;
    std::string sizes;
    // Written in full, not through sizeName(), because this goes into the command line quoted
    // below.
    for (int size : figures.sizes)
        sizes += (sizes.empty() ? "" : ",") + std::to_string(size);
    // Read from the first result, and so taken to be the same for all sizes.
    const std::string platform = results.empty()
        ? std::string("?")
        : results.front().value(QStringLiteral("platform")).toString().toStdString();

    // The date, cores, system and library versions are those of the process that writes the
    // report, at the time of writing; the platform and the loads come from the results.
    out << "# Responsiveness of the window under user actions\n\n"
        << "Produced by `bench_responsiveness --sizes=" << sizes << " --results=FILE` on "
        << QDate::currentDate().toString(Qt::ISODate).toStdString() << " ("
        << QThread::idealThreadCount() << " cores, " << QSysInfo::prettyProductName().toStdString()
        << ", Qt " << qVersion() << ", SQLite " << sqlite3_libversion() << ", platform " << platform
        << ")."
        << (platform == "offscreen"
                ? " Offscreen, Qt Quick draws with its software renderer on the GUI thread, so "
                  "a frame's drawing counts in the gaps as well (each action's longest frame "
                  "is listed below)."
                : "")
        << " The machine's load average (1 min) at the start and the end of each size:";
    for (const QJsonObject &result : results)
        out << ' ' << sizeName(result.value(QStringLiteral("size")).toInt()) << ": "
            << result.value(QStringLiteral("load_before")).toString().toStdString() << " / "
            << result.value(QStringLiteral("load_after")).toString().toStdString() << ';';
    out << " other builds and tests shared the machine, so single figures move between runs.\n\n"
        << "One user with N tasks (about 30 % done, one in ten linked to a customer) and "
        << sizeName(options.customers)
        << " customers with three contacts each. The real QML pages run on the real services and are driven with mouse and "
           "key events. **gap**: the longest time the GUI thread stayed away from its event loop during the "
           "action (a 1 ms timer on the GUI thread; idle it reads about 1 ms). **wall**: from the input to the "
           "first frame showing the result (* some results never reached a new frame: wall ends when the "
           "result held). Median and worst over the repetitions (Delete Done: "
        << options.slowReps
        << " at most, each on the full set of done tasks). All times in ms.\n\n";

    out << "## User actions\n\n";
    actionTable(out, figures);
    // The targets are fixed text, as is the 1.3x in the start-up heading. No code compares the
    // figures with them, so a changed target is edited here.
    out << "\nTargets: every action's worst gap <= 100 ms at 1M tasks and <= 50 ms at 100k; sign-in to the "
           "drawn Tasks page <= 300 ms at 100k and <= 500 ms at 1M.\n";

    out << "\n## Start to first frame\n\nProcess start to the end of the first swapped frame (the scene "
           "graph's frame log on the monotonic clock), median of "
        << options.startupRuns << " runs each, alternating, on the file of the size named";
    if (options.unindexedRuns > 0)
        out << "; the file without its indexes (a first start after an upgrade): median of "
            << options.unindexedRuns << " runs, each on a fresh copy";
    out << ".\n\n";
    startupTable(out, results);

    out << "\n## Where the time goes\n\nPer action: all GUI-thread work (the gaps above the probe's 1 ms, "
           "summed), the SQL time inside it (SQLite's time per statement, from first step to reset), and "
           "every statement the action ran, in ms and runs per repetition.\n";
    diagnosis(out, figures);
    // The section is left out when no result holds a reaction, which would leave a table with
    // headings alone.
    if (!reactions.order.empty()) {
        out << "\n### What one signal of the task service costs\n\nEach signal emitted on its own from the "
               "benchmark (Tasks page shown, no filter): the time until every handler, binding and slot "
               "returned, and the statements they ran; beside them one reload of the current page. An "
               "action's work is roughly the sum of the signals it emits plus the frame.\n\n";
        reactionTable(out, reactions);
    }
    return out.str();
}

} // namespace Report
