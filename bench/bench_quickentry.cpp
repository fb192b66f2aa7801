// Quick entry: one typed line parsed, as the field does on every keystroke.
//   build/bench/bench_quickentry [--benchmark_filter=/200$]
// Lines of 200 characters (the target: under 1 ms each) and of 2000, of three kinds: full of
// parts, plain words (each tried by every rule, none taken), numbers and signs that almost
// make a date or a time. The user has 1000 customers, so that "@" completes against them.

#include "QuickEntryParser.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

namespace {

const char *const kParts = "Call Anna tomorrow 15:00 !80 @Acme #billing every Monday, then 14 Jan "
                           "at 3:30 pm or in 2 hours \"next Friday\" morgen Abend am 14.1. @Cust";
const char *const kPlain = "Renovation of the Paprika warehouse with the Mayday crew, the 5th Wave "
                           "of orders and the Evening walk notes for everyone on the 5th floor";
const char *const kNumbers = "Room 101 3/4 14.1 2.0 #123 bob@example.com 24/7 3:2 9 am 15.00 EUR "
                             "Top 10 1/2 kg !0 Catch 22 2027 13/13 0171 2345678 in 3 Akten";

QString lineOf(const char *pattern, int length)
{
    const QString words = QString::fromUtf8(pattern) + QLatin1Char(' ');
    QString line;
    while (line.size() < length)
        line += words;
    return line.left(length);
}

const QuickEntryParser &parser()
{
    static const QuickEntryParser instance = [] {
        QuickEntryOptions options;
        options.tags = true;
        options.repeats = true;
        options.customers.append(QStringLiteral("Acme"));
        for (int i = 0; i < 1000; ++i)
            options.customers.append(QStringLiteral("Customer %1").arg(i));
        return QuickEntryParser(QTimeZone(QByteArrayLiteral("Europe/Berlin")),
                                QLocale(QStringLiteral("en_US")), options);
    }();
    return instance;
}

void parseLine(benchmark::State &state, const char *pattern)
{
    const QString line = lineOf(pattern, int(state.range(0)));
    const QDateTime now(QDate(2026, 1, 12), QTime(9, 30), QTimeZone::utc());
    std::size_t parts = 0;
    for (auto _ : state) {
        const QuickEntryResult result = parser().parse(line, now);
        parts = std::size_t(result.parts.size());
        benchmark::DoNotOptimize(result.name.data());
    }
    state.counters["parts"] = double(parts);
}

BENCHMARK_CAPTURE(parseLine, parts, kParts)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(parseLine, plain, kPlain)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(parseLine, numbers, kNumbers)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
