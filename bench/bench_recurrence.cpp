// The occurrences of many varied repeat rules: the next due time of each (as the task list and
// reminders ask), the same from the stored RRULE text, "Set done" on each, and a calendar
// month of each.
//   build/bench/bench_recurrence [--sizes=10000,100000]
// Prints each run, then a Markdown table of the milliseconds for all rules of a size.

#include "BenchSupport.h"

#include "Recurrence.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <sstream>

namespace {

using namespace Qt::StringLiterals;

// Rules as the form writes them and as other clients do, with the basis they count from.
const struct
{
    const char *text;
    bool fromCompletion;
} kRules[] = {
    { "FREQ=DAILY", false },
    { "FREQ=DAILY;INTERVAL=3", false },
    { "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", false },
    { "FREQ=WEEKLY;BYDAY=MO", false },
    { "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,TH;COUNT=40", false },
    { "FREQ=MONTHLY;BYMONTHDAY=31", false },
    { "FREQ=MONTHLY;BYMONTHDAY=-1", false },
    { "FREQ=MONTHLY;BYDAY=-1FR", false },
    { "FREQ=MONTHLY;BYDAY=TU;BYSETPOS=2", false },
    { "FREQ=MONTHLY;INTERVAL=3;BYMONTHDAY=15", false },
    { "FREQ=YEARLY", false },
    { "FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU", false },
    { "FREQ=DAILY;UNTIL=20300101T000000Z", false },
    { "FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1", false },
    { "FREQ=DAILY;BYHOUR=9,17", false },
    { "FREQ=HOURLY;INTERVAL=4", false },
    { "FREQ=DAILY;INTERVAL=3", true },
    { "FREQ=WEEKLY;INTERVAL=2", true },
    { "FREQ=MONTHLY", true },
};
// makeTasks changes the zone after every 7 tasks and the rule after each one. With 19 rules and 5
// zones, 665 tasks in a row hold every rule in every zone.
const char *const kZones[] = { "Europe/Berlin", "America/New_York", "Asia/Kolkata",
                               "Australia/Lord_Howe", "UTC" };

// A fixed moment rather than the clock's, so that every run computes the same occurrences.
const QDateTime kNow(QDate(2025, 6, 15), QTime(12, 0), Qt::UTC);

struct Task
{
    // Kept along with the parsed rule, so that nextDue can time parsing and computing together or
    // computing alone.
    QString text;
    RepeatRule rule;
    SeriesStart start;
};

// Due times as a task list has them: most within the coming month, a quarter overdue by up
// to a month, and one in ten years back (another client that never moves DTSTART).
std::vector<Task> makeTasks(int size)
{
    std::vector<Task> tasks;
    tasks.reserve(size_t(size));
    for (int i = 0; i < size; ++i) {
        const auto &r = kRules[size_t(i) % std::size(kRules)];
        Task task;
        task.text = QString::fromLatin1(r.text);
        task.rule = RepeatRule::fromText(task.text,
                                         r.fromCompletion ? RepeatRule::Basis::Completion
                                                          : RepeatRule::Basis::DueDate);
        // 7919 shares no factor with 1000, so the spread takes 1000 different values over 1000
        // tasks in a row. Task 1 gets 919 and, as 1 % 4 == 1, falls 19 days back; task 3 gets 757
        // and falls 7 days ahead; task 10 gets 190 and falls 190 days back.
        const int spread = (i * 7919) % 1000;
        const int days = i % 10 == 0 ? -spread : i % 4 == 1 ? -(spread % 30) : spread % 30;
        // Moves the time of day 0 to 10 hours on and 0, 30 or 60 minutes back: task 1 is due on 27
        // May at 12:30 UTC.
        const QDateTime due = kNow.addDays(days).addSecs(3600 * (i % 11) - 1800 * (i % 3));
        task.start = SeriesStart::inZone(
            due, QString::fromLatin1(kZones[size_t(i / 7) % std::size(kZones)]));
        tasks.push_back(std::move(task));
    }
    return tasks;
}

// The rule is parsed or copied inside the timed loop, so the two figures differ by the cost of
// reading the text against that of a copy.
void nextDue(benchmark::State &state, const std::vector<Task> *tasks, bool fromText)
{
    for (auto _ : state) {
        int found = 0;
        for (const Task &task : *tasks) {
            // The text does not hold the basis, so it comes from the rule parsed in makeTasks.
            const RepeatRule rule = fromText ? RepeatRule::fromText(task.text, task.rule.basis())
                                             : task.rule;
            found += Recurrence(rule, task.start).nextAfter(kNow).has_value();
        }
        // A guard against timing rules that yield nothing: of 10000 tasks at least 5000 must have
        // a next time. Not all can, as a series with COUNT=40 that began years back has run out.
        if (found < int(tasks->size()) / 2)
            BenchSupport::fail("most rules found no next due time");
        benchmark::DoNotOptimize(found);
    }
}

// The tasks are const and the result of advance is only counted, so each iteration moves the same
// series on from the same state.
void setDone(benchmark::State &state, const std::vector<Task> *tasks)
{
    for (auto _ : state) {
        int moved = 0;
        for (const Task &task : *tasks)
            moved += Recurrence(task.rule, task.start).advance(kNow).outcome
                == Advance::Outcome::Moved;
        benchmark::DoNotOptimize(moved);
    }
}

void calendarMonth(benchmark::State &state, const std::vector<Task> *tasks)
{
    const QDateTime from(QDate(2025, 7, 1), QTime(0, 0), Qt::UTC);
    for (auto _ : state) {
        qsizetype occurrences = 0;
        for (const Task &task : *tasks)
            occurrences += Recurrence(task.rule, task.start)
                               .between(from, from.addMonths(1))
                               .occurrences.size();
        benchmark::DoNotOptimize(occurrences);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::vector<int> sizes{ 10000 };
    std::vector<char *> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--sizes=", 8) == 0) {
            sizes.clear();
            std::istringstream list(argv[i] + 8);
            std::string item;
            while (std::getline(list, item, ','))
                sizes.push_back(std::stoi(item));
        } else {
            args.push_back(argv[i]);
        }
    }
    static char color[] = "--benchmark_color=false";
    args.push_back(color);
    // Counted before the closing null pointer is added, as argc leaves out the one in argv.
    int count = int(args.size());
    args.push_back(nullptr);

    std::vector<std::vector<Task>> all;
    // The benchmarks keep pointers to the elements of this vector and run only after the loop.
    // Without the reserve, a later push_back could move the elements and leave those pointers
    // dangling.
    all.reserve(sizes.size());
    for (int size : sizes) {
        all.push_back(makeTasks(size));
        const std::vector<Task> *tasks = &all.back();
        const std::string n = std::to_string(size);
        // The name is the key by which the table below finds the time, so both must be changed
        // together.
        benchmark::RegisterBenchmark(("next_due/" + n).c_str(), nextDue, tasks, false)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("next_due_from_text/" + n).c_str(), nextDue, tasks, true)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("set_done/" + n).c_str(), setDone, tasks)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("calendar_month/" + n).c_str(), calendarMonth, tasks)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&count, args.data());
    BenchSupport::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n| rules | next due (ms) | next due, rule read from its text (ms) | set done "
                "(ms) | a calendar month (ms) |\n|---:|---:|---:|---:|---:|\n");
    for (int size : sizes) {
        // Looking up a name with no recorded result gives 0.0, so a benchmark left out by a filter
        // shows as 0.0 in its column.
        std::map<std::string, double> ms;
        for (const auto &result : reporter.results())
            ms[result.name] = result.milliseconds;
        const std::string n = "/" + std::to_string(size);
        std::printf("| %d | %.1f | %.1f | %.1f | %.1f |\n", size, ms["next_due" + n],
                    ms["next_due_from_text" + n], ms["set_done" + n], ms["calendar_month" + n]);
    }
    return 0;
}
