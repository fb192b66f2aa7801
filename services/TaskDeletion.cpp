#include "TaskDeletion.h"

#include "DbManager.h"
#include "Logging.h"
#include "StatementCache.h"
#include "WriteTransaction.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

static const QString kTasks = QStringLiteral("tasks");
static const QString kSyncItems = QStringLiteral("sync_items");
static const QString kDeleteSql = QStringLiteral("DELETE FROM tasks WHERE %1");
static const QString kSyncItemsOfSql =
    QStringLiteral("task_id IN (SELECT id FROM main.tasks WHERE %1)");

// Putting the tasks back made fresh sync rows (the insert trigger), which say "upload as new".
// Where the kept row's delete still waits (or it was never uploaded) the kept row returns
// instead and its tombstone goes; one write more, so that a delete sent meanwhile by a sync
// under way meets a change here and the task goes up again rather than being lost.
static const QString kResumable = QStringLiteral(R"(
    kept.account_id IN (SELECT id FROM sync_accounts)
    AND (kept.href IS NULL
         OR EXISTS (SELECT 1 FROM sync_tombstones AS t
                    WHERE t.account_id = kept.account_id AND t.href = kept.href)))");
static const QStringList kSyncPutBack = {
    QStringLiteral(
        "DELETE FROM sync_items WHERE task_id IN (SELECT task_id FROM {copy} AS kept WHERE")
        + kResumable + QLatin1Char(')'),
    QStringLiteral("INSERT INTO sync_items ({columns}) SELECT {columns} FROM {copy} AS kept WHERE")
        + kResumable,
    QStringLiteral(
        "UPDATE sync_items SET rev = rev + 1 WHERE task_id IN (SELECT task_id FROM {copy})"),
    QStringLiteral(R"(DELETE FROM sync_tombstones WHERE EXISTS (
        SELECT 1 FROM {copy} AS kept
        WHERE kept.account_id = sync_tombstones.account_id AND kept.href = sync_tombstones.href))"),
};

} // namespace

namespace TaskDeletion {

Result remove(DbManager &db, const QString &condition, const QVariantMap &binds, bool keep)
{
    Result result;
    WriteTransaction transaction(db.database());
    if (!transaction.isOpen()) {
        result.error = transaction.error();
        return result;
    }
    std::unique_ptr<DeletedRows> kept;
    if (keep) {
        kept = std::make_unique<DeletedRows>(db.database());
        if (!kept->keep(kTasks, condition, binds)
            || !kept->keep(kSyncItems, kSyncItemsOfSql.arg(condition), binds, kSyncPutBack)) {
            qCWarning(lcTasks) << "Cannot keep the tasks to delete:" << kept->lastError();
            result.error = kept->lastError();
            return result;
        }
    }
    const std::shared_ptr<QSqlQuery> query = db.statements().prepared(kDeleteSql.arg(condition));
    for (auto it = binds.constBegin(); it != binds.constEnd(); ++it)
        query->bindValue(it.key(), it.value());
    const bool deleted = query->exec();
    result.deleted = deleted ? query->numRowsAffected() : 0;
    result.error = query->lastError();
    query->finish();
    if (!deleted)
        return result;
    if (!transaction.commit()) {
        result.error = transaction.error();
        return result;
    }
    result.ok = true;
    if (kept && result.deleted > 0)
        result.kept = std::move(kept);
    return result;
}

} // namespace TaskDeletion
