#include "SearchKeyFill.h"

#include "DbManager.h"
#include "Logging.h"
#include "SchemaUpgrade.h"
#include "SearchKey.h"
#include "SortKey.h"
#include "SqliteHandle.h"
#include "StatementCache.h"
#include "WriteTransaction.h"

#include <QList>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <algorithm>

#include <sqlite3.h>

namespace {

// Rows per statement, by id: one statement's upkeep of the indexes and the trigram index costs
// far less per row than a statement per row.
constexpr qint64 kBatch = 50000;

// One keyed text: whether its rows lack keys, and the statement that makes them for the rows
// of an id range that lack them. The missing condition is the one of the table's partial
// index, so that finding none costs one probe.
struct KeyedText
{
    QString missingSql;
    QString fillSql;
    // Where most of a table's rows lack their keys, the indexes and triggers that read the keys
    // are made again after the fill (as at the upgrade) instead of kept up row by row; empty
    // for a table whose triggers gather keys into another table.
    QString table;
    QString countMissingSql;
};

static const KeyedText kKeyed[] = {
    { QStringLiteral("SELECT 1 FROM tasks WHERE name_key IS NULL OR name_sort IS NULL LIMIT 1"),
      QStringLiteral(R"(UPDATE tasks
        SET name_key = dayledger_search_key(name), name_sort = dayledger_sort_key(name)
        WHERE id > :after AND id <= :upto AND (name_key IS NULL OR name_sort IS NULL))"),
      QStringLiteral("tasks"),
      QStringLiteral("SELECT COUNT(*) FROM tasks WHERE name_key IS NULL OR name_sort IS NULL") },
    { QStringLiteral("SELECT 1 FROM customers WHERE name_key IS NULL OR name_sort IS NULL LIMIT 1"),
      QStringLiteral(R"(UPDATE customers
        SET name_key = dayledger_search_key(name), name_sort = dayledger_sort_key(name)
        WHERE id > :after AND id <= :upto AND (name_key IS NULL OR name_sort IS NULL))"),
      QStringLiteral("customers"),
      QStringLiteral(
          "SELECT COUNT(*) FROM customers WHERE name_key IS NULL OR name_sort IS NULL") },
    { QStringLiteral("SELECT 1 FROM customer_contacts WHERE value_key IS NULL LIMIT 1"),
      QStringLiteral(R"(UPDATE customer_contacts SET value_key = dayledger_search_key(value)
        WHERE id > :after AND id <= :upto AND value_key IS NULL)"),
      QString(), QString() },
};

// The sortable texts again, every row, for a new collation.
static const QString kSortedSql[] = {
    QStringLiteral("UPDATE tasks SET name_sort = dayledger_sort_key(name) "
                   "WHERE id > :after AND id <= :upto"),
    QStringLiteral("UPDATE customers SET name_sort = dayledger_sort_key(name) "
                   "WHERE id > :after AND id <= :upto"),
};

static const QString kLastIdSql[] = {
    QStringLiteral("SELECT MAX(id) FROM tasks"),
    QStringLiteral("SELECT MAX(id) FROM customers"),
    QStringLiteral("SELECT MAX(id) FROM customer_contacts"),
};

// The indexes and triggers of a table that read its key columns, as the file defines them.
static const QString kKeyObjectsSql = QStringLiteral(R"(
    SELECT type, name, sql FROM sqlite_master
    WHERE tbl_name = :table AND type IN ('index', 'trigger') AND sql IS NOT NULL
      AND (sql LIKE '%name_key%' OR sql LIKE '%name_sort%')
    ORDER BY type
)");
static const QString kRebuildIndexSql =
    QStringLiteral("INSERT INTO %1_fts(%1_fts) VALUES ('rebuild')");
static const QString kThreadsSql = QStringLiteral("PRAGMA threads");
static const QString kSetThreadsSql = QStringLiteral("PRAGMA threads = %1");
// Below this, keeping the indexes up costs less than making them again.
constexpr qint64 kRebuildFrom = 10000;

static const QString kCollationKey = QStringLiteral("sort_collation");
// Kept on the driver object, which every copy of the connection's handle shares.
const char *const kFunctionsProperty = "dayledgerKeyFunctions";
static const QString kReadMetaSql =
    QStringLiteral("SELECT value FROM search_meta WHERE name = :name");
static const QString kWriteMetaSql =
    QStringLiteral("INSERT OR REPLACE INTO search_meta (name, value) VALUES (:name, :value)");

bool fail(const QSqlQuery &query)
{
    qCWarning(lcStorage) << "SQL failed:" << query.lastError().text() << "\n"
                         << qUtf8Printable(query.lastQuery());
    return false;
}

qint64 countOf(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery count(db);
    return count.exec(sql) && count.next() ? count.value(0).toLongLong() : 0;
}

QString textOf(sqlite3_value *value)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
    return text ? QString::fromUtf8(text, sqlite3_value_bytes(value)) : QString();
}

// A text without a key yet gets one too: never NULL, which would mean "not made yet".
void searchKeyFunction(sqlite3_context *context, int, sqlite3_value **arguments)
{
    const QByteArray key = SearchKey::fold(textOf(arguments[0])).toUtf8();
    sqlite3_result_text(context, key.constData(), int(key.size()), SQLITE_TRANSIENT);
}

void sortKeyFunction(sqlite3_context *context, int, sqlite3_value **arguments)
{
    const QByteArray key = SortKey::of(textOf(arguments[0]));
    sqlite3_result_blob(context, key.isEmpty() ? "" : key.constData(), int(key.size()),
                        SQLITE_TRANSIENT);
}

// Runs `sql` for every id range of a table, a batch at a time (it fills the rows of the range
// that lack keys).
bool forEachRange(QSqlDatabase &db, const QString &sql, const QString &lastIdSql,
                  UpgradeProgress *progress, qint64 &done, qint64 total)
{
    const qint64 lastId = countOf(db, lastIdSql);
    QSqlQuery fill(db);
    if (!fill.prepare(sql))
        return fail(fill);
    for (qint64 after = 0; after < lastId; after += kBatch) {
        fill.bindValue(QStringLiteral(":after"), after);
        fill.bindValue(QStringLiteral(":upto"), after + kBatch);
        if (!fill.exec())
            return fail(fill);
        done += std::min(kBatch, lastId - after);
        if (progress) {
            progress->report(std::min(done, total), total);
            if (progress->cancelled())
                return true; // the caller's transaction is rolled back
        }
    }
    return true;
}

// Helper threads for the sorts that make indexes, while they are made: each index of a large
// table is sorted in a fraction of the time.
class SorterThreads
{
public:
    explicit SorterThreads(const QSqlDatabase &db)
        : m_db(db)
    {
        QSqlQuery query(m_db);
        if (query.exec(kThreadsSql) && query.next())
            m_previous = query.value(0).toInt();
        query.finish();
        const int helpers = std::clamp(QThread::idealThreadCount() - 1, 0, 4);
        query.exec(kSetThreadsSql.arg(helpers));
    }
    ~SorterThreads()
    {
        QSqlQuery query(m_db);
        query.exec(kSetThreadsSql.arg(m_previous));
    }
    SorterThreads(const SorterThreads &) = delete;
    SorterThreads &operator=(const SorterThreads &) = delete;

private:
    QSqlDatabase m_db;
    int m_previous = 0;
};

// Takes away what reads a table's keys while most of its rows get theirs, and makes it again
// afterwards from the definitions the file held, with the trigram index rebuilt whole.
class KeyObjectsAside
{
public:
    KeyObjectsAside(QSqlDatabase &db, const KeyedText &keyed)
        : m_db(db)
        , m_table(keyed.table)
    {
        if (m_table.isEmpty())
            return;
        const qint64 missing = countOf(db, keyed.countMissingSql);
        const qint64 rows = countOf(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(m_table));
        if (missing < kRebuildFrom || missing * 4 < rows)
            return;
        QSqlQuery objects(db);
        objects.prepare(kKeyObjectsSql);
        objects.bindValue(QStringLiteral(":table"), m_table);
        if (!objects.exec()) {
            m_ok = fail(objects);
            return;
        }
        while (objects.next())
            m_objects.append({ objects.value(0).toString(), objects.value(1).toString(),
                               objects.value(2).toString() });
        objects.finish();
        m_aside = true;
        for (const Object &object : std::as_const(m_objects)) {
            QSqlQuery drop(db);
            if (!drop.exec(
                    QStringLiteral("DROP %1 \"%2\"").arg(object.type.toUpper(), object.name)))
                m_ok = fail(drop);
        }
    }

    bool ok() const { return m_ok; }

    // Puts back what was taken away; the trigram index is made again from the keys.
    bool restore()
    {
        if (!m_aside || !m_ok)
            return m_ok;
        // The trigram index first: made after the covering indexes of the keys, it would be
        // filled from them, out of id order, at several times the cost.
        if (SchemaUpgrade::hasObject(m_db, QStringLiteral("table"), m_table + QLatin1String("_fts"))
            && !SchemaUpgrade::exec(m_db, kRebuildIndexSql.arg(m_table)))
            return false;
        const SorterThreads threads(m_db);
        for (const Object &object : std::as_const(m_objects)) {
            if (!SchemaUpgrade::exec(m_db, object.sql))
                return false;
        }
        return true;
    }

private:
    struct Object
    {
        QString type;
        QString name;
        QString sql;
    };

    QSqlDatabase &m_db;
    QString m_table;
    QList<Object> m_objects;
    bool m_aside = false;
    bool m_ok = true;
};

} // namespace

bool SearchKeyFill::registerKeyFunctions(const QSqlDatabase &db)
{
    sqlite3 *handle = SqliteHandle::of(db);
    if (!handle || !db.driver())
        return false;
    // Once per connection: defining a function again is refused while a statement runs, and
    // makes every prepared statement of the connection be prepared anew.
    if (db.driver()->property(kFunctionsProperty).toBool())
        return true;
    // Direct only: no trigger or view of a file can call them.
    const int flags = SQLITE_UTF8 | SQLITE_DIRECTONLY;
    const bool made = sqlite3_create_function_v2(handle, "dayledger_search_key", 1, flags, nullptr,
                                                 &searchKeyFunction, nullptr, nullptr, nullptr)
            == SQLITE_OK
        && sqlite3_create_function_v2(handle, "dayledger_sort_key", 1, flags, nullptr,
                                      &sortKeyFunction, nullptr, nullptr, nullptr)
            == SQLITE_OK;
    db.driver()->setProperty(kFunctionsProperty, made);
    return made;
}

bool SearchKeyFill::fillMissing(QSqlDatabase db, UpgradeProgress *progress)
{
    if (!registerKeyFunctions(db))
        return false;
    qint64 total = 0;
    for (const QString &lastId : kLastIdSql)
        total += progress ? countOf(db, lastId) : 0;
    qint64 done = 0;
    for (int i = 0; i < int(std::size(kKeyed)); ++i) {
        const KeyedText &keyed = kKeyed[i];
        KeyObjectsAside aside(db, keyed);
        if (!aside.ok() || !forEachRange(db, keyed.fillSql, kLastIdSql[i], progress, done, total))
            return false;
        if (progress && progress->cancelled())
            return true;
        if (!aside.restore())
            return false;
    }
    return true;
}

bool SearchKeyFill::remakeSortKeys(QSqlDatabase db, UpgradeProgress *progress)
{
    if (!registerKeyFunctions(db))
        return false;
    qint64 total = 0;
    for (int i = 0; i < int(std::size(kSortedSql)); ++i)
        total += progress ? countOf(db, kLastIdSql[i]) : 0;
    qint64 done = 0;
    for (int i = 0; i < int(std::size(kSortedSql)); ++i) {
        if (!forEachRange(db, kSortedSql[i], kLastIdSql[i], progress, done, total))
            return false;
        if (progress && progress->cancelled())
            return true;
    }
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
