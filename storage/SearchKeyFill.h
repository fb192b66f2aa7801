#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

class DbManager;
class UpgradeProgress;

// Makes the stored search and sort keys that a file lacks: for rows written before the key
// columns existed, by a write that left them out, or, for the sort keys, under another locale.
class SearchKeyFill
{
public:
    // Fills every key that is NULL, in batches; inside the caller's transaction.
    static bool fillMissing(QSqlDatabase db, UpgradeProgress *progress = nullptr);
    // Makes every sort key again for the current collation and records it; inside the
    // caller's transaction.
    static bool remakeSortKeys(QSqlDatabase db, UpgradeProgress *progress = nullptr);

    // Before a search or a sort by name: fills missing keys in a transaction of its own when
    // there are any (a few index probes when there are none). False, with the error, when the
    // probes could not be read (the file is busy or damaged); a fill that cannot be written
    // is left for the next call.
    static bool heal(DbManager &db, QSqlError *error = nullptr);
    // Whether some row lacks a key (a few index probes); false with `error` set when the
    // probes could not be read.
    static bool keysMissing(DbManager &db, QSqlError *error = nullptr);
    // At start: when the stored sort keys were made for another collation (the user's locale
    // or the collator changed since), makes them again in a transaction of its own.
    static bool ensureCollation(QSqlDatabase db, UpgradeProgress *progress = nullptr);

    // The SQL functions dayledger_search_key(text) and dayledger_sort_key(text) on a
    // connection: the keys of SearchKey and SortKey (never NULL), made inside a statement, so
    // that one statement writes the keys of many rows.
    static bool registerKeyFunctions(const QSqlDatabase &db);

    // The collation the stored sort keys were made for (empty when unknown).
    static QString storedCollation(const QSqlDatabase &db);
    static bool recordCollation(QSqlDatabase db);
};
