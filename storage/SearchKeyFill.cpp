/*
 * Computes the folded search keys and the sort keys in C++ and writes them beside the texts they
 * come from. fillMissing() and remakeSortKeys() walk their tables through forEachRow(), one for
 * rows with NULL keys, the other for every row, and expect an open transaction. heal() and
 * ensureCollation() decide whether such work is needed and wrap it in a transaction of their own.
 * A cancelled walk still returns true, so whoever commits must ask the progress first.
 */
#include "SearchKeyFill.h"

#include "DbManager.h"
#include "Logging.h"
#include "SchemaUpgrade.h"
#include "SearchKey.h"
#include "SortKey.h"
#include "StatementCache.h"
#include "TextKeys.h"
#include "WriteTransaction.h"

#include <QList>
#include <QSqlError>
#include <QSqlQuery>

namespace {

constexpr int kBatch = 2000;

// One keyed text: how its rows that lack keys are found, read in id order a batch at a time,
// and written back. The missing condition is the one of the table's partial index, so that
// finding none costs one probe.
struct KeyedText
{
    QString missingSql;
    QString batchSql;
    QString updateSql;
    // False where the update has no sort placeholder, so that no sort value is bound to it.
    bool sortable;
};

// The third update names its placeholder :name_key although the column is value_key, so that one
// piece of binding code serves all three.
static const KeyedText kKeyed[] = {
    { QStringLiteral("SELECT 1 FROM tasks WHERE name_key IS NULL OR name_sort IS NULL LIMIT 1"),
      QStringLiteral(R"(SELECT id, name FROM tasks
        WHERE id > :after AND (name_key IS NULL OR name_sort IS NULL)
        ORDER BY id LIMIT :batch)"),
      QStringLiteral(
          "UPDATE tasks SET name_key = :name_key, name_sort = :name_sort WHERE id = :id"),
      true },
    { QStringLiteral("SELECT 1 FROM customers WHERE name_key IS NULL OR name_sort IS NULL LIMIT 1"),
      QStringLiteral(R"(SELECT id, name FROM customers
        WHERE id > :after AND (name_key IS NULL OR name_sort IS NULL)
        ORDER BY id LIMIT :batch)"),
      QStringLiteral(
          "UPDATE customers SET name_key = :name_key, name_sort = :name_sort WHERE id = :id"),
      true },
    { QStringLiteral("SELECT 1 FROM customer_contacts WHERE value_key IS NULL LIMIT 1"),
      QStringLiteral(R"(SELECT id, value FROM customer_contacts
        WHERE id > :after AND value_key IS NULL
        ORDER BY id LIMIT :batch)"),
      QStringLiteral("UPDATE customer_contacts SET value_key = :name_key WHERE id = :id"), false },
};

// The sortable texts again, every row, for a new collation.
struct SortedText
{
    QString batchSql;
    QString updateSql;
};

static const SortedText kSorted[] = {
    { QStringLiteral("SELECT id, name FROM tasks WHERE id > :after ORDER BY id LIMIT :batch"),
      QStringLiteral("UPDATE tasks SET name_sort = :name_sort WHERE id = :id") },
    { QStringLiteral("SELECT id, name FROM customers WHERE id > :after ORDER BY id LIMIT :batch"),
      QStringLiteral("UPDATE customers SET name_sort = :name_sort WHERE id = :id") },
};

// The order counts: countAll() takes the first entries, and the first two are the tables that have
// sort keys.
static const QString kCountSql[] = {
    QStringLiteral("SELECT COUNT(*) FROM tasks"),
    QStringLiteral("SELECT COUNT(*) FROM customers"),
    QStringLiteral("SELECT COUNT(*) FROM customer_contacts"),
};

static const QString kCollationKey = QStringLiteral("sort_collation");
static const QString kReadMetaSql =
    QStringLiteral("SELECT value FROM search_meta WHERE name = :name");
static const QString kWriteMetaSql =
    QStringLiteral("INSERT OR REPLACE INTO search_meta (name, value) VALUES (:name, :value)");

struct Row
{
    qint64 id;
    QString text;
};

bool fail(const QSqlQuery &query)
{
    qCWarning(lcStorage) << "SQL failed:" << query.lastError().text() << "\n"
                         << qUtf8Printable(query.lastQuery());
    return false;
}

// The next batch of (id, text) after `after`; false when the statement failed.
bool readBatch(QSqlQuery &select, qint64 after, QList<Row> &rows)
{
    rows.clear();
    select.bindValue(QStringLiteral(":after"), after);
    select.bindValue(QStringLiteral(":batch"), kBatch);
    if (!select.exec())
        return fail(select);
    while (select.next())
        rows.append({ select.value(0).toLongLong(), select.value(1).toString() });
    // Ends the read before the caller writes, while the statement stays prepared for the next
    // batch.
    select.finish();
    return true;
}

// Counts all rows, with keys or without, so for fillMissing() the total is an upper bound; a count
// that fails adds nothing.
qint64 countAll(const QSqlDatabase &db, int tables)
{
    qint64 total = 0;
    for (int i = 0; i < tables; ++i) {
        QSqlQuery count(db);
        if (count.exec(kCountSql[i]) && count.next())
            total += count.value(0).toLongLong();
    }
    return total;
}

// Runs `write` for every row of `batchSql`, a batch at a time (rows are read, then written,
// so that no statement reads a table while it changes).
template<typename Write>
bool forEachRow(QSqlDatabase &db, const QString &batchSql, UpgradeProgress *progress, qint64 &done,
                qint64 total, Write write)
{
    QSqlQuery select(db);
    select.setForwardOnly(true);
    if (!select.prepare(batchSql))
        return fail(select);
    QList<Row> rows;
    qint64 after = 0;
    for (;;) {
        if (!readBatch(select, after, rows))
            return false;
        if (rows.isEmpty())
            return true;
        for (const Row &row : rows) {
            if (!write(row))
                return false;
        }
        // Paging goes by id, not by offset: rows just filled drop out of the missing condition,
        // and an offset would then skip others. With ids 1 to 4500 the batches end at 2000, 4000
        // and 4500, and a fourth, empty read ends the loop.
        after = rows.constLast().id;
        done += rows.size();
        if (progress) {
            // `done` runs on across tables; the cap keeps it within a total that a failed count
            // left too low.
            progress->report(std::min(done, total), total);
            if (progress->cancelled())
                return true; // the caller's transaction is rolled back
        }
    }
}

} // namespace

// Writing value_key also fires the contact trigger, where it exists, which refreshes the
// customer's gathered keys; the schema step that fills before creating the triggers gathers them
// itself.
bool SearchKeyFill::fillMissing(QSqlDatabase db, UpgradeProgress *progress)
{
    const qint64 total = progress ? countAll(db, 3) : 0;
    qint64 done = 0;
    for (const KeyedText &keyed : kKeyed) {
        QSqlQuery update(db);
        if (!update.prepare(keyed.updateSql))
            return fail(update);
        const QString text = QStringLiteral(":name");
        const bool ok = forEachRow(db, keyed.batchSql, progress, done, total, [&](const Row &row) {
            // fold() turns an empty or null text into an empty, non-null key, so the row no longer
            // counts as missing.
            update.bindValue(TextKeys::keyPlaceholder(text), SearchKey::fold(row.text));
            if (keyed.sortable)
                update.bindValue(TextKeys::sortPlaceholder(text), TextKeys::sortValue(row.text));
            update.bindValue(QStringLiteral(":id"), row.id);
            return update.exec() || fail(update);
        });
        if (!ok)
            return false;
        // forEachRow() returns true on cancelling too, so without this test the next table would
        // be started.
        if (progress && progress->cancelled())
            return true;
    }
    return true;
}

bool SearchKeyFill::remakeSortKeys(QSqlDatabase db, UpgradeProgress *progress)
{
    const qint64 total = progress ? countAll(db, 2) : 0;
    qint64 done = 0;
    for (const SortedText &sorted : kSorted) {
        QSqlQuery update(db);
        if (!update.prepare(sorted.updateSql))
            return fail(update);
        const QString sortPlaceholder = TextKeys::sortPlaceholder(QStringLiteral(":name"));
        const bool ok = forEachRow(db, sorted.batchSql, progress, done, total, [&](const Row &row) {
            update.bindValue(sortPlaceholder, TextKeys::sortValue(row.text));
            update.bindValue(QStringLiteral(":id"), row.id);
            return update.exec() || fail(update);
        });
        if (!ok)
            return false;
        if (progress && progress->cancelled())
            return true;
    }
    // Recorded last, so that a failed or cancelled run does not claim the new collation for keys
    // it left old.
    return recordCollation(db);
}

bool SearchKeyFill::keysMissing(DbManager &db, QSqlError *error)
{
    for (const KeyedText &keyed : kKeyed) {
        const std::shared_ptr<QSqlQuery> probe = db.statements().prepared(keyed.missingSql);
        const bool missing = probe->exec() && probe->next();
        // Copied before finish(), which clears the error of an active query. The error also tells
        // a failed probe from one that found no row, since `missing` is false for both.
        const QSqlError failed = probe->lastError();
        probe->finish();
        if (failed.isValid()) {
            if (error)
                *error = failed;
            return false;
        }
        if (missing)
            return true;
    }
    return false;
}

bool SearchKeyFill::heal(DbManager &db, QSqlError *error)
{
    // A local error, so that a failed probe is told from nothing missing even when the caller
    // passes no `error`.
    QSqlError failed;
    const bool missing = keysMissing(db, &failed);
    if (failed.isValid()) {
        if (error)
            *error = failed;
        return false;
    }
    if (!missing)
        return true;
    // A fill that cannot be written now (another program holds the file) is tried again at
    // the next load; the rows are there, only their keys wait.
    WriteTransaction transaction(db.database());
    // No progress is passed, so nothing can cancel the fill and true means it is complete.
    if (transaction.isOpen() && fillMissing(db.database()))
        transaction.commit();
    return true;
}

bool SearchKeyFill::ensureCollation(QSqlDatabase db, UpgradeProgress *progress)
{
    // A file whose upgrade failed has no keys to remake.
    if (!SchemaUpgrade::hasObject(db, QStringLiteral("table"), QStringLiteral("search_meta")))
        return false;
    if (storedCollation(db) == SortKey::collation())
        return true;
    WriteTransaction transaction(db);
    if (!transaction.isOpen())
        return false;
    // A cancelled remake can return true with only some rows rewritten; committing it would mix
    // sort keys of two collations in one column.
    if (!remakeSortKeys(db, progress) || (progress && progress->cancelled()))
        return false;
    return transaction.commit();
}

QString SearchKeyFill::storedCollation(const QSqlDatabase &db)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(kReadMetaSql);
    query.bindValue(QStringLiteral(":name"), kCollationKey);
    return query.exec() && query.next() ? query.value(0).toString() : QString();
}

// The name is the primary key of search_meta, so the replacing insert keeps a single record. The
// table must exist already.
bool SearchKeyFill::recordCollation(QSqlDatabase db)
{
    QSqlQuery query(db);
    query.prepare(kWriteMetaSql);
    query.bindValue(QStringLiteral(":name"), kCollationKey);
    query.bindValue(QStringLiteral(":value"), SortKey::collation());
    return query.exec() || fail(query);
}
