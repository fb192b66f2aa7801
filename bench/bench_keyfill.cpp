// The search keys of a file's tasks made two ways at several sizes: by the upgrade at start of
// a file of the version before the keys (every key, before their triggers and indexes exist),
// and by the heal before a search on a file of this version whose tasks lack their keys
// (written by a program that does not know the columns), with every trigger and index in place.
//   build/bench/bench_keyfill [--sizes=100000,1000000]
// Prints a Markdown table (the form of bench/RESULTS-keyfill.md).

#include "BenchData.h"
#include "SearchBenchSupport.h"

#include "DbManager.h"
#include "SearchKeyFill.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {

using namespace BenchSupport;

// Tasks as a program that knows no search keys writes them, into a file of this version:
// every trigger and index is there, the keys stay NULL (the trigram index holds nothing for
// them).
void insertWithoutKeys(const QString &path, BenchData::TaskGenerator &generator)
{
    sqlite3 *db = openDb(path);
    execSql(db, "BEGIN");
    generator.insertTasks(db);
    execSql(db, "COMMIT");
    sqlite3_close(db);
}

// The heal's result: no key missing, and the trigram index agrees with the keys.
void checkHealed(const QString &path)
{
    sqlite3 *db = openDb(path);
    if (SearchBench::column(db,
                            "SELECT COUNT(*) FROM tasks WHERE name_key IS NULL OR name_sort "
                            "IS NULL")
            .front()
        != "0")
        fail("the heal left keys missing");
    execSql(db, "INSERT INTO tasks_fts(tasks_fts) VALUES ('integrity-check')");
    const std::string found =
        SearchBench::column(db, "SELECT COUNT(*) FROM tasks_fts WHERE tasks_fts MATCH '\"call\"'")
            .front();
    const std::string scanned =
        SearchBench::column(db, "SELECT COUNT(*) FROM tasks WHERE name_key LIKE '%call%'").front();
    if (found != scanned)
        fail("the trigram index disagrees with the keys: " + found + " against " + scanned);
    sqlite3_close(db);
}

void run(int size, const QString &folder)
{
    const QString today = folder + QStringLiteral("/today-%1.db").arg(size);
    const QString upgraded = folder + QStringLiteral("/new-%1.db").arg(size);
    const QString healed = folder + QStringLiteral("/healed-%1.db").arg(size);
    const auto generator = [size] {
        BenchData::TaskGenerator made;
        made.n = size;
        made.now = 1767225600; // 2026-01-01
        return made;
    };
    BenchData::TaskGenerator upgradeRows = generator();
    const SearchBench::Files files = SearchBench::makeFiles(
        today, upgraded, "keyfill", "password-1", [&upgradeRows](sqlite3 *db) {
            upgradeRows.insertPlainCustomers(db);
            upgradeRows.insertTasks(db);
        });
    // The same rows, written into a file of this version by a program without the keys.
    BenchData::TaskGenerator healRows = generator();
    SearchBench::makeFiles(today + QStringLiteral(".empty"), healed, "keyfill", "password-1",
                           [&healRows](sqlite3 *db) { healRows.insertPlainCustomers(db); });
    insertWithoutKeys(healed, healRows);

    QElapsedTimer clock;
    double healSeconds = 0;
    {
        DbManager db(QStringLiteral("heal-%1").arg(size));
        if (!db.open(healed))
            fail("cannot open the file to heal");
        if (!SearchKeyFill::keysMissing(db))
            fail("the tasks have their keys already");
        resetPeakRss();
        clock.start();
        if (!SearchKeyFill::heal(db))
            fail("the heal failed");
        healSeconds = double(clock.nsecsElapsed()) / 1e9;
    }
    const long healPeakMiB = peakRssKiB() / 1024;
    checkHealed(healed);
    std::printf("| %d | %.1f | %.1f | %ld |\n", size, files.upgradeSeconds, healSeconds,
                healPeakMiB);
    std::fflush(stdout);
    for (const QString &file :
         QStringList{ today, upgraded, today + QStringLiteral(".empty"), healed })
        QFile::remove(file);
}

} // namespace

int main(int argc, char **argv)
{
    IsolatedHome home;
    QCoreApplication app(argc, argv);
    QList<int> sizes{ 100000, 1000000 };
    for (const QString &argument : app.arguments().mid(1)) {
        if (argument.startsWith(QLatin1String("--sizes="))) {
            sizes.clear();
            for (const QString &size : argument.mid(8).split(QLatin1Char(',')))
                sizes << size.toInt();
        }
    }
    std::printf(
        "| tasks | upgrade at start (s) | heal of every task's keys (s) | heal peak (MiB) |\n");
    std::printf("|---:|---:|---:|---:|\n");
    for (const int size : std::as_const(sizes))
        run(size, home.path());
    return 0;
}
