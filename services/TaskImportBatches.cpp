/*
 * Writes an import to tasks in two phases, so that each write transaction stays short. Between
 * beginStaging() and endStaging(), stageNew() and stageUpdate() put the rows in a temporary table;
 * writeNext(), called until done, then copies one range of them at a time and fits the size of the
 * next range to the time allowed. Rows that another writer got to first are marked and passed
 * over. undo() takes back what was written, using the staged rows and a second temporary table
 * with the old values. Temporary tables belong to one connection, so all of it must run on the
 * same one.
 */
#include "TaskImportBatches.h"

#include "DbManager.h"
#include "SearchKeyFill.h"
#include "TaskExchangeStore.h"
#include "WriteTransaction.h"

#include <QElapsedTimer>

#include <QSqlError>
#include <algorithm>

namespace {

// The columns an import writes, in the order of the staged rows.
static const QString kCreateStagedSql = QStringLiteral(R"(
    CREATE TEMP TABLE IF NOT EXISTS dayledger_import (
        row INTEGER PRIMARY KEY, target INTEGER, seen_updated_at TEXT,
        customer_id INTEGER, name TEXT, notes TEXT,
        level INTEGER, active INTEGER, expire_at TEXT, expire_at_epoch INTEGER, create_at TEXT,
        uid TEXT, updated_at TEXT, completed_at TEXT, ical_extra TEXT,
        written INTEGER NOT NULL DEFAULT 0)
)");
// The rows the updates replaced, for an undo.
static const QString kCreateBeforeSql = QStringLiteral(R"(
    CREATE TEMP TABLE IF NOT EXISTS dayledger_import_before (
        id INTEGER PRIMARY KEY, customer_id, name, name_key, name_sort, notes, level, active,
        expire_at, expire_at_epoch, updated_at, completed_at, ical_extra, import_updated_at)
)");
static const QString kDropStagedSql = QStringLiteral("DROP TABLE IF EXISTS temp.dayledger_import");
static const QString kDropBeforeSql =
    QStringLiteral("DROP TABLE IF EXISTS temp.dayledger_import_before");
// The tables are created only if absent, so they may still hold rows of an earlier import on this
// connection; those must go before staging starts.
static const QString kClearStagedSql = QStringLiteral("DELETE FROM temp.dayledger_import");
static const QString kClearBeforeSql = QStringLiteral("DELETE FROM temp.dayledger_import_before");
// Writes only to the temporary schema: the file is not locked.
static const QString kBeginSql = QStringLiteral("BEGIN");
static const QString kCommitSql = QStringLiteral("COMMIT");
static const QString kRollbackSql = QStringLiteral("ROLLBACK");

// `written` is not named and starts at its default 0, meaning not yet handled. The name goes in
// without its keys.
static const QString kStageSql = QStringLiteral(R"(
    INSERT INTO temp.dayledger_import (row, target, seen_updated_at, customer_id, name, notes,
        level, active, expire_at, expire_at_epoch, create_at, uid, updated_at, completed_at,
        ical_extra)
    VALUES (:row, :target, :seen, :customerId, :name, :notes, :level, :active, :expire,
        :expireEpoch, :createdAt, :uid, :updatedAt, :completedAt, :extra)
)");

// Written: 1 created, 2 updated, 3 left to the writer that came first.
static const QString kSkipTakenSql = QStringLiteral(R"(
    UPDATE temp.dayledger_import SET written = 3
    WHERE row BETWEEN :first AND :last AND written = 0 AND (
        (target IS NULL AND EXISTS (SELECT 1 FROM tasks t
                                    WHERE t.user_id = :userId AND t.uid = dayledger_import.uid))
        OR (target IS NOT NULL AND NOT EXISTS (
                SELECT 1 FROM tasks t WHERE t.id = dayledger_import.target
                AND t.user_id = :userId AND t.updated_at IS dayledger_import.seen_updated_at)))
)");
// The two key functions are those that beginStaging() registers on the connection; without them
// this statement cannot be prepared. A NULL target marks a new task, and only rows still at 0 are
// taken.
static const QString kInsertSql = QStringLiteral(R"(
    INSERT INTO tasks (user_id, customer_id, name, name_key, name_sort, notes, level, active,
                       expire_at, expire_at_epoch, create_at, uid, updated_at, completed_at,
                       ical_extra)
    SELECT :userId, customer_id, name, dayledger_search_key(name), dayledger_sort_key(name),
           notes, level, active, expire_at, expire_at_epoch,
           COALESCE(create_at, CURRENT_TIMESTAMP), uid, updated_at, completed_at, ical_extra
    FROM temp.dayledger_import
    WHERE row BETWEEN :first AND :last AND target IS NULL AND written = 0
    ORDER BY row
)");
// Must run before kUpdateSql, while tasks still holds the old values. The last column is the stamp
// the update is about to write, by which undo() later knows the row as untouched. The insert names
// no columns, so the select has to follow the order of the table's definition.
static const QString kKeepBeforeSql = QStringLiteral(R"(
    INSERT OR REPLACE INTO temp.dayledger_import_before
    SELECT t.id, t.customer_id, t.name, t.name_key, t.name_sort, t.notes, t.level, t.active,
           t.expire_at, t.expire_at_epoch, t.updated_at, t.completed_at, t.ical_extra,
           s.updated_at
    FROM temp.dayledger_import s JOIN tasks t ON t.id = s.target
    WHERE s.row BETWEEN :first AND :last AND s.written = 0
)");
// Leaves uid and create_at alone, which is why the table of old values does not hold them either.
static const QString kUpdateSql = QStringLiteral(R"(
    UPDATE tasks
    SET customer_id = s.customer_id, name = s.name, name_key = dayledger_search_key(s.name),
        name_sort = dayledger_sort_key(s.name), notes = s.notes, level = s.level,
        active = s.active,
        expire_at = s.expire_at, expire_at_epoch = s.expire_at_epoch, updated_at = s.updated_at,
        completed_at = s.completed_at, ical_extra = s.ical_extra
    FROM temp.dayledger_import s
    WHERE tasks.id = s.target AND s.row BETWEEN :first AND :last AND s.written = 0
)");
// Comes last in a batch, since the other statements find their rows by written = 0. Rows already
// marked 3 stay so.
static const QString kMarkWrittenSql = QStringLiteral(R"(
    UPDATE temp.dayledger_import SET written = CASE WHEN target IS NULL THEN 1 ELSE 2 END
    WHERE row BETWEEN :first AND :last AND written = 0
)");
static const QString kTakenSql =
    QStringLiteral("SELECT COUNT(*) FROM temp.dayledger_import WHERE written = 3");

// The ids of created tasks are not recorded, so they are found again by user and UID. The stamp
// must still be the staged one: a task edited since under a new stamp is kept. IS also matches two
// NULLs, where = would not.
static const QString kUndoCreatedSql = QStringLiteral(R"(
    DELETE FROM tasks WHERE id IN (
        SELECT t.id FROM temp.dayledger_import s
        JOIN tasks t ON t.user_id = :userId AND t.uid = s.uid
        WHERE s.written = 1 AND t.updated_at IS s.updated_at)
)");
// Each row by id, and only those still as the import wrote them.
static const QString kUndoUpdatedSql = QStringLiteral(R"(
    UPDATE tasks
    SET (customer_id, name, name_key, name_sort, notes, level, active, expire_at,
         expire_at_epoch, updated_at, completed_at, ical_extra) = (
        SELECT customer_id, name, name_key, name_sort, notes, level, active, expire_at,
               expire_at_epoch, updated_at, completed_at, ical_extra
        FROM temp.dayledger_import_before b WHERE b.id = tasks.id)
    WHERE id IN (SELECT b.id FROM temp.dayledger_import_before b JOIN tasks t ON t.id = b.id
                 WHERE t.updated_at IS b.import_updated_at)
)");

// The floor keeps a slow batch from shrinking the next to nothing: a size of 0 would make an empty
// range and writeNext() would never get on.
constexpr qint64 kMinBatch = 100;
// The ceiling keeps a very fast batch from making the next one far too large.
constexpr qint64 kMaxBatch = 50000;

} // namespace

TaskImportBatches::TaskImportBatches(DbManager &db, int userId)
    : m_db(db)
    , m_userId(userId)
    , m_cache(db.database())
    , m_stage(db.database())
{
}

TaskImportBatches::~TaskImportBatches()
{
    // The prepared insert is released first, because an unfinished statement can stand in the way
    // of the rollback and of dropping its table.
    m_stage.finish();
    m_stage.clear();
    // Still set if endStaging() was never reached or its commit failed; the transaction is then
    // open and has to end before the tables are dropped.
    if (m_staging)
        run(kRollbackSql);
    run(kDropStagedSql);
    run(kDropBeforeSql);
}

bool TaskImportBatches::exec(QSqlQuery &query)
{
    if (query.exec())
        return true;
    m_error = query.lastError().text();
    return false;
}

// For statements without bound values. Each call uses a query of its own on the same connection,
// so it takes part in whatever transaction is open there.
bool TaskImportBatches::run(const QString &sql)
{
    QSqlQuery query(m_db.database());
    if (query.exec(sql))
        return true;
    m_error = query.lastError().text();
    return false;
}

bool TaskImportBatches::prepare(QSqlQuery &query, const QString &sql)
{
    if (query.prepare(sql))
        return true;
    m_error = query.lastError().text();
    return false;
}

bool TaskImportBatches::beginStaging()
{
    if (!SearchKeyFill::registerKeyFunctions(m_db.database())) {
        m_error = tr("The search keys cannot be made.");
        return false;
    }
    // The tables are made and emptied before BEGIN, so a rollback of the staging leaves them in
    // place but empty. One transaction around all the inserts spares a commit for each row.
    if (!run(kCreateStagedSql) || !run(kCreateBeforeSql) || !run(kClearStagedSql)
        || !run(kClearBeforeSql) || !run(kBeginSql))
        return false;
    // Set before the insert is prepared, so that the destructor rolls back even if preparing
    // fails.
    m_staging = true;
    return prepare(m_stage, kStageSql);
}

bool TaskImportBatches::stage(const TaskVtodo &task, const QVariant &target, const QVariant &seen,
                              int customerId, const QDateTime &now)
{
    // Rows are numbered in the order they are staged, and writeNext() cuts its ranges from these
    // numbers. The number is used up even if the insert fails.
    m_stage.bindValue(QStringLiteral(":row"), ++m_staged);
    m_stage.bindValue(QStringLiteral(":target"), target);
    m_stage.bindValue(QStringLiteral(":seen"), seen);
    m_stage.bindValue(QStringLiteral(":uid"), task.uid);
    TaskExchangeStore::bindCreated(m_stage, task);
    // The final false leaves out the keys, for which this statement has no placeholders.
    TaskExchangeStore::bindFields(m_stage, task, customerId, now, false);
    return exec(m_stage);
}

bool TaskImportBatches::stageNew(const TaskVtodo &task, int customerId, const QDateTime &now)
{
    // Both are typed nulls: the NULL target is what makes the later statements treat the row as a
    // new task.
    return stage(task, QVariant(QMetaType::fromType<int>()),
                 QVariant(QMetaType::fromType<QString>()), customerId, now);
}

bool TaskImportBatches::stageUpdate(const TaskVtodo &task, int id, const QString &seenUpdatedAt,
                                    int customerId, const QDateTime &now)
{
    // A task that was never stamped must be staged with NULL, not with an empty text: the check
    // compares with IS, and an empty text against NULL would look like a change by another writer.
    return stage(task, id,
                 seenUpdatedAt.isNull() ? QVariant(QMetaType::fromType<QString>())
                                        : QVariant(seenUpdatedAt),
                 customerId, now);
}

bool TaskImportBatches::endStaging()
{
    m_stage.finish();
    // A failed commit leaves the flag set, so that the destructor still rolls back.
    m_staging = !run(kCommitSql);
    return !m_staging;
}

bool TaskImportBatches::writeNext(int holdMsecs)
{
    if (done())
        return true;
    const qint64 first = m_next;
    // The range is inclusive and cut at the last staged row. With 620 rows and a batch of 500, the
    // first call takes 1 to 500 and a second of the same size 501 to 620.
    const qint64 last = std::min(m_staged, first + m_batch - 1);
    QElapsedTimer clock;
    clock.start();
    if (!writeBatch(first, last))
        return false;
    // Moved only after success, so a call after a failure tries the same range again.
    m_next = last + 1;
    // The next batch as long as this one should have been.
    const qint64 spent = std::max<qint64>(1, clock.elapsed());
    // Scales the size by allowed over spent time. A batch of 1000 that took 200 ms where 50 were
    // allowed gives 250; one that took 5 ms gives 10000. Counting at least 1 ms avoids a division
    // by zero, and multiplying first keeps the whole-number division from losing the ratio.
    m_batch = std::clamp(m_batch * holdMsecs / spent, kMinBatch, kMaxBatch);
    return true;
}

bool TaskImportBatches::writeBatch(qint64 first, qint64 last)
{
    WriteTransaction transaction(m_db.database());
    if (!transaction.isOpen()) {
        m_error = transaction.error().text();
        return false;
    }
    // Each statement's count is read at once: the connection keeps only the last one.
    const auto step = [&](const QString &sql, int *changed = nullptr) {
        QSqlQuery query(m_db.database());
        if (!prepare(query, sql))
            return false;
        query.bindValue(QStringLiteral(":first"), first);
        query.bindValue(QStringLiteral(":last"), last);
        // Only kSkipTakenSql and kInsertSql name the user; the other steps work from the range and
        // the staged targets.
        if (sql.contains(QLatin1String(":userId")))
            query.bindValue(QStringLiteral(":userId"), m_userId);
        if (!exec(query))
            return false;
        if (changed)
            *changed = query.numRowsAffected();
        return true;
    };
    int inserted = 0;
    int updated = 0;
    // The order is essential. Taken rows are marked first, because after the insert each new task
    // would find its own UID in tasks and look taken. The old values are saved before the update
    // replaces them, and the marks come last. A staged update whose task was edited meanwhile gets
    // 3, and so is neither saved nor overwritten.
    if (!step(kSkipTakenSql) || !step(kInsertSql, &inserted) || !step(kKeepBeforeSql)
        || !step(kUpdateSql, &updated) || !step(kMarkWrittenSql))
        return false;
    if (!transaction.commit()) {
        m_error = transaction.error().text();
        return false;
    }
    // Added only after the commit, so the totals never include a batch that did not reach the
    // database.
    m_inserted += inserted;
    m_updated += updated;
    return true;
}

int TaskImportBatches::takenMeanwhile()
{
    // Covers only the ranges written so far, so the number is final once all batches are through.
    // A failed query gives 0 as well.
    QSqlQuery query(m_db.database());
    return query.exec(kTakenSql) && query.next() ? query.value(0).toInt() : 0;
}

bool TaskImportBatches::undo()
{
    // With nothing written there is nothing to take back, and no write transaction is opened.
    if (written() == 0)
        return true;
    WriteTransaction transaction(m_db.database());
    if (!transaction.isOpen()) {
        m_error = transaction.error().text();
        return false;
    }
    QSqlQuery created(m_db.database());
    if (!prepare(created, kUndoCreatedSql))
        return false;
    created.bindValue(QStringLiteral(":userId"), m_userId);
    // Both halves run in the one transaction: the created tasks are deleted and the updated ones
    // get their old values back together, or neither change is committed.
    if (!exec(created) || !run(kUndoUpdatedSql))
        return false;
    if (!transaction.commit()) {
        m_error = transaction.error().text();
        return false;
    }
    // Reset only after the commit. m_next and the marks stay as they are, so a later writeNext()
    // does not write the undone rows again.
    m_inserted = 0;
    m_updated = 0;
    return true;
}
