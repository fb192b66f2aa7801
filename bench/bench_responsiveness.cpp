// Responsiveness benchmark: the real QML pages on the real services (wired as the QML tests
// wire them) over a generated file of one user with N tasks and 100k customers, driven with
// real mouse and key events. For every user action it records the longest stretch the GUI
// thread spent away from its event loop (a 1 ms probe timer) and the wall time from the input
// to the first frame showing the result; beside them the start of the real executable and of
// a minimal Qt Quick Controls window, process start to first frame.
//
// Each size runs in a child process of its own; the parent prints the tables (Markdown).
// Options:
//   --sizes=100000[,1000000]  task counts (default 100000)
//   --customers=100000        customers in the file
//   --reps=20                 repetitions per action; --slow-reps=5 for Delete Done
//   --startup-runs=10         runs of each program for the start-up figures
//   --unindexed-runs=3        starts on a file without the indexes (0: skip)
//   --cache-dir=DIR           where the generated files are kept (default: $TMPDIR/dayledger-responsiveness)
//   --no-cache                generate the file in the run's temporary home, kept nowhere
//   --regenerate              generate the files again (done anyway after two weeks)
//   --actions=signin,search   only these actions (keys as in the table)
//   --results=FILE            also write the tables to FILE
// QT_QPA_PLATFORM is offscreen unless set (xcb under Xvfb works too).

#include "BenchData.h"
#include "BenchSupport.h"
#include "ResponsivenessData.h"
#include "ResponsivenessReport.h"
#include "ResponsivenessSession.h"
#include "SettingsService.h"
#include "StartupTiming.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlExtensionPlugin>
#include <QQuickStyle>
#include <QSettings>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <iostream>

Q_IMPORT_QML_PLUGIN(OrvaneQmlPlugin)

using namespace BenchSupport;
using namespace Responsiveness;

namespace {

// ---------------------------------------------------------------- start-up

QJsonObject measureStartup(const QString &workPath, const QString &pristinePath,
                           const Options &options)
{
    const QString app = options.programDir + QStringLiteral("/../app/dayledger");
    const QString minimal = options.programDir
        + QStringLiteral("/minimal_window/bench_minimal_window");
    for (const QString &program : { app, minimal }) {
        if (!QFileInfo(program).isExecutable())
            fail("missing program " + program.toStdString() + " (build the whole project)");
    }
    QSettings settings(QString::fromLatin1(SettingsService::Organization),
                       QString::fromLatin1(SettingsService::Application));
    const auto useDatabase = [&settings](const QString &path) {
        settings.setValue(QStringLiteral("dbPath"), path);
        settings.sync();
    };

    QJsonArray appRuns, minimalRuns, unindexedRuns;
    useDatabase(workPath);
    // Alternating, so that both meet the same state of the machine.
    for (int run = 0; run < options.startupRuns; ++run) {
        minimalRuns.append(StartupTiming::firstFrameMs(minimal));
        appRuns.append(StartupTiming::firstFrameMs(app));
    }
    // A run without a frame is reported beside the others; a program that never showed one
    // measured nothing.
    const auto framed = [](const QJsonArray &runs) {
        return runs.isEmpty() || Report::failures(runs) < runs.size();
    };
    const QString unindexed = QDir::homePath() + QStringLiteral("/unindexed.db");
    // A start killed in the middle may leave a journal beside the file.
    const auto removeUnindexed = [&unindexed] {
        for (const QString &suffix : { QString(), QStringLiteral("-journal"),
                                       QStringLiteral("-wal"), QStringLiteral("-shm") })
            QFile::remove(unindexed + suffix);
    };
    for (int run = 0; run < options.unindexedRuns; ++run) {
        removeUnindexed();
        if (!QFile::copy(pristinePath, unindexed))
            fail("cannot copy the database");
        sqlite3 *db = openDb(unindexed);
        BenchData::dropIndexes(db);
        sqlite3_close(db);
        useDatabase(unindexed);
        unindexedRuns.append(StartupTiming::firstFrameMs(app));
    }
    removeUnindexed();
    useDatabase(QString());
    if (!framed(appRuns) || !framed(minimalRuns) || !framed(unindexedRuns))
        fail("a program showed no frame in any of its start-up runs");
    return { { QStringLiteral("app"), appRuns },
             { QStringLiteral("minimal"), minimalRuns },
             { QStringLiteral("unindexed"), unindexedRuns } };
}

// ---------------------------------------------------------------- one size

QJsonObject toJson(const ActionRecord &record)
{
    QJsonArray samples;
    for (const Sample &s : record.samples) {
        QJsonArray statements;
        for (const auto &entry : s.statements)
            statements.append(QJsonArray{ QString::fromStdString(entry.sql), entry.ms });
        samples.append(QJsonObject{ { QStringLiteral("gap"), s.gapMs },
                                    { QStringLiteral("busy"), s.busyMs },
                                    { QStringLiteral("wall"), s.wallMs },
                                    { QStringLiteral("framed"), s.framed },
                                    { QStringLiteral("frame"), s.frameMs },
                                    { QStringLiteral("polish"), s.polishMs },
                                    { QStringLiteral("statements"), statements } });
    }
    return { { QStringLiteral("key"), record.key },
             { QStringLiteral("title"), record.title },
             { QStringLiteral("samples"), samples } };
}

// The one-minute load average: the figures mean little on a machine that was busy.
QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readLine()).section(QLatin1Char(' '), 0, 0);
}

int runSize(int size, const Options &options, const QString &resultPath, char *program)
{
    IsolatedHome home;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    QApplication app(argc, &program);
    QQuickStyle::setStyle(QStringLiteral("Universal"));
    const QString pristine = ensureDatabase(
        size, options.customers, options.cacheDir.isEmpty() ? home.path() : options.cacheDir,
        options.regenerate);

    const QString work = home.path() + QStringLiteral("/work.db");
    if (!QFile::copy(pristine, work))
        fail("cannot copy the database");

    QJsonObject result{ { QStringLiteral("size"), size },
                        { QStringLiteral("platform"), QGuiApplication::platformName() },
                        { QStringLiteral("load_before"), loadAverage() },
                        { QStringLiteral("file_mib"), QFileInfo(pristine).size() / 1048576.0 } };
    if (options.wants(QStringLiteral("startup"))) {
        std::cout << "== " << size << " tasks: start-up" << std::endl;
        result.insert(QStringLiteral("startup"), measureStartup(work, pristine, options));
    }
    std::cout << "== " << size << " tasks: actions" << std::endl;
    QJsonArray actions;
    QJsonArray reactions;
    {
        Session session(work, pristine, options);
        session.runAll();
        for (const ActionRecord &record : session.records())
            actions.append(toJson(record));
        for (const ActionRecord &record : session.reactions())
            reactions.append(toJson(record));
    }
    result.insert(QStringLiteral("actions"), actions);
    result.insert(QStringLiteral("reactions"), reactions);
    result.insert(QStringLiteral("load_after"), loadAverage());
    QFile out(resultPath);
    if (!out.open(QIODevice::WriteOnly)
        || out.write(QJsonDocument(result).toJson(QJsonDocument::Compact)) < 0)
        fail("cannot write " + resultPath.toStdString());
    std::cout.flush();
    return 0;
}

Options parse(int argc, char **argv)
{
    Options options;
    options.cacheDir = QDir::tempPath() + QStringLiteral("/dayledger-responsiveness");
    options.programDir = QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath();
    const auto number = [](const char *text) { return int(std::strtol(text, nullptr, 10)); };
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        const QString value = arg.section(QLatin1Char('='), 1);
        const char *raw = std::strchr(argv[i], '=') ? std::strchr(argv[i], '=') + 1 : "";
        if (arg.startsWith(QLatin1String("--sizes="))) {
            options.sizes.clear();
            for (const QString &item : value.split(QLatin1Char(','), Qt::SkipEmptyParts))
                options.sizes.push_back(item.toInt());
        } else if (arg.startsWith(QLatin1String("--customers="))) {
            options.customers = number(raw);
        } else if (arg == QLatin1String("--no-cache")) {
            options.cacheDir.clear();
        } else if (arg.startsWith(QLatin1String("--reps="))) {
            options.reps = number(raw);
        } else if (arg.startsWith(QLatin1String("--slow-reps="))) {
            options.slowReps = number(raw);
        } else if (arg.startsWith(QLatin1String("--startup-runs="))) {
            options.startupRuns = number(raw);
        } else if (arg.startsWith(QLatin1String("--unindexed-runs="))) {
            options.unindexedRuns = number(raw);
        } else if (arg.startsWith(QLatin1String("--cache-dir="))) {
            options.cacheDir = QFileInfo(value).absoluteFilePath();
        } else if (arg == QLatin1String("--regenerate")) {
            options.regenerate = true;
        } else if (arg.startsWith(QLatin1String("--actions="))) {
            options.actions = value.split(QLatin1Char(','), Qt::SkipEmptyParts);
        } else if (arg.startsWith(QLatin1String("--results="))) {
            options.results = value;
        } else {
            fail("unknown option " + arg.toStdString());
        }
    }
    if (options.sizes.empty() || options.customers < 1 || options.reps < 1 || options.slowReps < 1)
        fail("nothing to measure");
    return options;
}

} // namespace

int main(int argc, char **argv)
{
    const Options options = parse(argc, argv);
    char resultsTemplate[] = "/tmp/bench_responsiveness_XXXXXX";
    if (!mkdtemp(resultsTemplate))
        fail("cannot create the results directory");
    const QString resultsDir = QString::fromLocal8Bit(resultsTemplate);

    std::vector<QJsonObject> results;
    for (int size : options.sizes) {
        const QString resultPath = resultsDir + QStringLiteral("/%1.json").arg(size);
        std::cout.flush();
        const pid_t child = fork();
        if (child == 0)
            std::_Exit(runSize(size, options, resultPath, argv[0]));
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)
            || WEXITSTATUS(status) != 0) {
            std::cerr << "bench: the run for " << size << " tasks failed" << std::endl;
            QDir(resultsDir).removeRecursively();
            return 1;
        }
        QFile in(resultPath);
        if (!in.open(QIODevice::ReadOnly))
            fail("no results for " + std::to_string(size));
        results.push_back(QJsonDocument::fromJson(in.readAll()).object());
    }
    QDir(resultsDir).removeRecursively();

    Report::Options reportOptions;
    reportOptions.reps = options.reps;
    reportOptions.slowReps = options.slowReps;
    reportOptions.startupRuns = options.startupRuns;
    reportOptions.unindexedRuns = options.unindexedRuns;
    reportOptions.customers = options.customers;
    const std::string text = Report::markdown(results, reportOptions);
    std::cout << '\n' << text << std::flush;
    if (!options.results.isEmpty()) {
        QFile out(options.results);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || out.write(text.data(), qint64(text.size())) < 0)
            fail("cannot write " + options.results.toStdString());
    }
    return 0;
}
