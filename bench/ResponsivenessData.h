#pragma once

// The file the responsiveness benchmark runs on, kept in a cache directory between runs, and
// the undo of a Delete Done on its working copy.

#include "AuthService.h"
#include "BenchData.h"
#include "BenchSupport.h"
#include "DbManager.h"

#include <sqlite3.h>

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <iostream>
#include <string>

namespace Responsiveness {

using BenchSupport::check;
using BenchSupport::execSql;
using BenchSupport::fail;
using BenchSupport::openDb;

inline const QString kUser = QStringLiteral("bench");
inline const QString kPassword = QStringLiteral("bench-password");
// Part of the cache file name: bump it when the generated data changes.
inline constexpr int kDataVersion = 1;
inline constexpr int kCacheDays = 14;

// One user with `size` tasks, about 30 % done and one in ten linked to a customer, and
// `customers` customers with three contacts each; the indexes built by the application's own
// schema code.
// Kept under the cache directory; written under a temporary name first, so that an
// interrupted run leaves no half file behind.
inline QString ensureDatabase(int size, int customers, const QString &cacheDir, bool regenerate)
{
    QDir().mkpath(cacheDir);
    const QString path = cacheDir
        + QStringLiteral("/tasks-%1-customers-%2-v%3.db")
              .arg(size)
              .arg(customers)
              .arg(kDataVersion);
    // The due times lie within a year around the day of generation, so an old file has fewer
    // of them in the month the calendar shows; a file of an older schema would be upgraded by
    // every start measured on it.
    const QFileInfo cached(path);
    if (cached.exists() && !regenerate
        && cached.lastModified().daysTo(QDateTime::currentDateTime()) <= kCacheDays) {
        DbManager probe(QStringLiteral("probe"));
        if (probe.open(path) && !probe.upgradeNeeded())
            return path;
    }
    const QString partial = path + QStringLiteral(".part");
    QFile::remove(partial);
    QElapsedTimer clock;
    clock.start();
    {
        DbManager setup(QStringLiteral("generate"));
        AuthService registrar(&setup);
        if (!setup.open(partial))
            fail("cannot create " + partial.toStdString());
        setup.createSchema();
        if (!registrar.registerUser(kUser, kPassword, QStringLiteral("Bench User")))
            fail("cannot register the bench user");
    }
    sqlite3 *db = openDb(partial);
    BenchData::dropIndexes(db);
    // The contacts' key triggers read a customer's contacts: without their index each insert
    // would read every contact so far.
    execSql(
        db,
        "CREATE INDEX idx_customer_contacts_customer_type ON customer_contacts (customer_id, type)");
    BenchData::TaskGenerator generator;
    generator.n = size;
    generator.users = 1;
    generator.customersPerUser = customers;
    generator.now = QDateTime::currentSecsSinceEpoch();
    generator.donePastPercent = 50;
    generator.doneFuturePercent = 10;
    generator.customerPercent = 10;
    execSql(db, "BEGIN");
    BenchData::insertCustomersWithContacts(db, generator.rng, 1, customers);
    generator.insertTasks(db);
    execSql(db, "COMMIT");
    sqlite3_close(db);
    {
        DbManager indexer(QStringLiteral("index"));
        if (!indexer.open(partial))
            fail("cannot reopen " + partial.toStdString());
        indexer.createSchema();
    }
    QFile::remove(path);
    if (!QFile::rename(partial, path))
        fail("cannot move the generated file to " + path.toStdString());
    std::cout << "generated " << path.toStdString() << " in " << clock.elapsed() / 1000.0 << " s"
              << std::endl;
    return path;
}

// The done tasks that a Delete Done removed, back from the untouched cache file, through a
// connection of its own (untimed).
inline void restoreDoneTasks(const QString &workPath, const QString &pristinePath)
{
    sqlite3 *db = openDb(workPath);
    sqlite3_busy_timeout(db, 10000);
    sqlite3_stmt *attach = nullptr;
    check(db, sqlite3_prepare_v2(db, "ATTACH DATABASE ?1 AS pristine", -1, &attach, nullptr),
          "attach");
    const QByteArray file = pristinePath.toUtf8();
    sqlite3_bind_text(attach, 1, file.constData(), -1, SQLITE_TRANSIENT);
    check(db, sqlite3_step(attach), "attach");
    sqlite3_finalize(attach);
    // Named columns: the working copy may carry columns that a later schema added.
    std::string columns;
    sqlite3_stmt *info = nullptr;
    check(db,
          sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info('tasks', 'pristine')", -1,
                             &info, nullptr),
          "columns");
    while (sqlite3_step(info) == SQLITE_ROW)
        columns += (columns.empty() ? "" : ", ")
            + std::string(reinterpret_cast<const char *>(sqlite3_column_text(info, 0)));
    sqlite3_finalize(info);
    execSql(db,
            "INSERT INTO main.tasks (" + columns + ") SELECT " + columns
                + " FROM pristine.tasks AS p WHERE p.active = 1"
                  " AND NOT EXISTS (SELECT 1 FROM main.tasks AS t WHERE t.id = p.id)");
    execSql(db, "DETACH DATABASE pristine");
    sqlite3_close(db);
}

} // namespace Responsiveness
