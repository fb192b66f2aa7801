/*
 * Builds the upgrade step that gives the rows of tasks an identity. Its first function says
 * whether the step is already in place, which needs all of the columns and the unique index; its
 * second adds the columns, has fillIdentities() fill the old rows, and creates the index last.
 * Rows are chosen by their NULL uid, so a row that has one keeps it when the step runs again.
 */
#include "TaskIdentityStep.h"

#include "StoredTime.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QUuid>

namespace {

static const QString kTasks = QStringLiteral("tasks");

struct Column
{
    QString name;
    QString declaration;
};

// No column is NOT NULL: a NULL uid is how the fill finds the rows it still has to name. The fill
// leaves ical_extra alone.
static const Column kColumns[] = {
    { QStringLiteral("uid"), QStringLiteral("TEXT") },
    { QStringLiteral("updated_at"), QStringLiteral("TEXT") },
    { QStringLiteral("completed_at"), QStringLiteral("TEXT") },
    { QStringLiteral("ical_extra"), QStringLiteral("TEXT") },
};

static const QString kUidIndex = QStringLiteral("idx_tasks_user_uid");
// Unique per user: two users may hold the same uid, and SQLite lets NULL uids repeat.
static const QString kUidIndexSql =
    QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS idx_tasks_user_uid ON tasks (user_id, uid)");

static const QString kCountMissingSql =
    QStringLiteral("SELECT COUNT(*) FROM tasks WHERE uid IS NULL");
// Batches by id, so that no read stays open on the table while its rows change.
static const QString kMissingBatchSql = QStringLiteral(R"(
    SELECT id, create_at, active
    FROM tasks
    WHERE uid IS NULL AND id > :after
    ORDER BY id
    LIMIT 2000
)");
static const QString kFillSql = QStringLiteral(R"(
    UPDATE tasks
    SET uid = :uid, updated_at = :updatedAt, completed_at = :completedAt
    WHERE id = :id
)");

// False means a statement failed. A cancel is looked at once per batch, so up to 2000 more rows
// are written before the loop ends, and it returns true just as a finished fill does.
bool fillIdentities(QSqlDatabase &db, UpgradeProgress &progress)
{
    QSqlQuery count(db);
    if (!count.exec(kCountMissingSql) || !count.next())
        return false;
    const qint64 total = count.value(0).toLongLong();
    count.finish();

    QSqlQuery batch(db);
    batch.setForwardOnly(true);
    QSqlQuery fill(db);
    if (!batch.prepare(kMissingBatchSql) || !fill.prepare(kFillSql))
        return false;
    const QString now = StoredTime::text(QDateTime::currentDateTimeUtc());
    qint64 done = 0;
    qint64 after = 0;
    while (!progress.cancelled()) {
        struct Row
        {
            qint64 id;
            QString updatedAt;
            bool done;
        };
        QList<Row> rows;
        batch.bindValue(QStringLiteral(":after"), after);
        if (!batch.exec())
            return false;
        while (batch.next()) {
            // The creation time is the best knowledge of the last write of an old row.
            const QDateTime created = StoredTime::toLocal(batch.value(1));
            // An active value of 1 counts as done, and anything else, NULL included, as not done;
            // a done row gets one time for both updated_at and completed_at.
            rows.append({ batch.value(0).toLongLong(),
                          created.isValid() ? StoredTime::text(created) : now,
                          batch.value(2).toInt() == 1 });
        }
        batch.finish();
        if (rows.isEmpty())
            return true;
        for (const Row &row : std::as_const(rows)) {
            fill.bindValue(QStringLiteral(":uid"),
                           QUuid::createUuid().toString(QUuid::WithoutBraces));
            fill.bindValue(QStringLiteral(":updatedAt"), row.updatedAt);
            fill.bindValue(QStringLiteral(":completedAt"),
                           row.done ? QVariant(row.updatedAt)
                                    : QVariant(QMetaType::fromType<QString>()));
            fill.bindValue(QStringLiteral(":id"), row.id);
            if (!fill.exec())
                return false;
            progress.report(++done, total);
        }
        // With ids 1 to 4500 the batches end at 2000, 4000 and 4500, and a fourth read that finds
        // nothing ends the loop.
        after = rows.last().id;
    }
    return true;
}

} // namespace

SchemaUpgrade::Step taskIdentityStep()
{
    return {
        QStringLiteral("task identities"),
        [](const QSqlDatabase &db) {
            for (const Column &column : kColumns) {
                if (!SchemaUpgrade::hasColumn(db, kTasks, column.name))
                    return false;
            }
            return SchemaUpgrade::hasObject(db, QStringLiteral("index"), kUidIndex);
        },
        [](QSqlDatabase &db, UpgradeProgress &progress) {
            // A file whose tasks table could not be made has no rows to name; the other
            // steps still serve it.
            if (!SchemaUpgrade::hasObject(db, QStringLiteral("table"), kTasks))
                return true;
            for (const Column &column : kColumns) {
                if (!SchemaUpgrade::addColumn(db, kTasks, column.name, column.declaration))
                    return false;
            }
            // Filled before the unique index exists, and so never against it.
            return fillIdentities(db, progress) && SchemaUpgrade::exec(db, kUidIndexSql);
        },
    };
}
