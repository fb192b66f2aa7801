// The search keys of a file's tasks made two ways at several sizes: by the upgrade at start of
// a file of the version before the keys (every key, before their triggers and indexes exist),
// and by the heal before a search on a file whose rows lack their keys (written by a program
// that does not know the columns), with every trigger and index in place.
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

// The upgraded file as a writer that knows no keys leaves it: every task without its keys,
// and the trigram index holding nothing for them (its insert trigger saw no key).
void dropTaskKeys(const QString &path)
{
    sqlite3 *db = openDb(path);
    const std::vector<std::string> triggers = SearchBench::column(
        db, "SELECT sql FROM sqlite_master WHERE type = 'trigger' AND tbl_name = 'tasks'");
    execSql(db, "BEGIN");
    for (const std::string &name : SearchBench::column(
             db, "SELECT name FROM sqlite_master WHERE type = 'trigger' AND tbl_name = 'tasks'"))
        execSql(db, "DROP TRIGGER \"" + name + "\"");
    execSql(db, "UPDATE tasks SET name_key = NULL, name_sort = NULL");
    execSql(db, "INSERT INTO tasks_fts(tasks_fts) VALUES ('rebuild')");
    for (const std::string &sql : triggers)
        execSql(db, sql);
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
    BenchData::TaskGenerator generator;
    generator.n = size;
    generator.now = 1767225600; // 2026-01-01
    const SearchBench::Files files =
        SearchBench::makeFiles(today, upgraded, "keyfill", "password-1", [&generator](sqlite3 *db) {
            generator.insertPlainCustomers(db);
            generator.insertTasks(db);
        });
    dropTaskKeys(upgraded);

    QElapsedTimer clock;
    double healSeconds = 0;
    {
        DbManager db(QStringLiteral("heal-%1").arg(size));
        if (!db.open(upgraded))
            fail("cannot open the upgraded file");
        if (!SearchKeyFill::keysMissing(db))
            fail("the keys were not dropped");
        resetPeakRss();
        clock.start();
        if (!SearchKeyFill::heal(db))
            fail("the heal failed");
        healSeconds = double(clock.nsecsElapsed()) / 1e9;
    }
    const long healPeakMiB = peakRssKiB() / 1024;
    checkHealed(upgraded);
    std::printf("| %d | %.1f | %.1f | %ld |\n", size, files.upgradeSeconds, healSeconds,
                healPeakMiB);
    std::fflush(stdout);
    QFile::remove(today);
    QFile::remove(upgraded);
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
