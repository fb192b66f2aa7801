#include "SchemaUpgrade.h"
#include "SyncSchemaStep.h"
#include "TaskIdentityStep.h"

#include <QSqlQuery>

namespace {

struct Index
{
    QString name;
    QString statement;
};

// Indexes behind the hot queries.
static const Index kIndexes[] = {
    // Tasks: each list order of the owner's rows (ties by id) without a sort step, the
    // counters and level counts from an index alone, due ranges and days, the search
    // count and a customer's tasks.
    { QStringLiteral("idx_tasks_user"),
      QStringLiteral("CREATE INDEX IF NOT EXISTS idx_tasks_user ON tasks (user_id)") },
    { QStringLiteral("idx_tasks_user_create"),
      QStringLiteral(
          "CREATE INDEX IF NOT EXISTS idx_tasks_user_create ON tasks (user_id, create_at DESC)") },
    { QStringLiteral("idx_tasks_user_name"),
      QStringLiteral(
          "CREATE INDEX IF NOT EXISTS idx_tasks_user_name ON tasks (user_id, name COLLATE NOCASE)") },
    { QStringLiteral("idx_tasks_user_level"),
      QStringLiteral("CREATE INDEX IF NOT EXISTS idx_tasks_user_level ON tasks (user_id, level)") },
    { QStringLiteral("idx_tasks_user_active"),
      QStringLiteral(
          "CREATE INDEX IF NOT EXISTS idx_tasks_user_active ON tasks (user_id, active)") },
    { QStringLiteral("idx_tasks_user_active_desc"),
      QStringLiteral(
          "CREATE INDEX IF NOT EXISTS idx_tasks_user_active_desc ON tasks (user_id, active DESC)") },
    { QStringLiteral("idx_tasks_user_active_level"),
      QStringLiteral(
          "CREATE INDEX IF NOT EXISTS idx_tasks_user_active_level ON tasks (user_id, active, level)") },
    { QStringLiteral("idx_tasks_user_epoch"),
      QStringLiteral(
          "CREATE INDEX IF NOT EXISTS idx_tasks_user_epoch ON tasks (user_id, expire_at_epoch)") },
    { QStringLiteral("idx_tasks_user_expire"),
      QStringLiteral(
          "CREATE INDEX IF NOT EXISTS idx_tasks_user_expire ON tasks (user_id, expire_at, active)") },
    { QStringLiteral("idx_tasks_user_customer"),
      QStringLiteral(
          "CREATE INDEX IF NOT EXISTS idx_tasks_user_customer ON tasks (user_id, customer_id, name)") },
    // Customer list: the owner's rows in id, creation or name order without a sort step;
    // the narrow one also serves the count.
    { QStringLiteral("idx_customers_user"),
      QStringLiteral("CREATE INDEX IF NOT EXISTS idx_customers_user ON customers (user_id)") },
    { QStringLiteral("idx_customers_user_create"),
      QStringLiteral(
          "CREATE INDEX IF NOT EXISTS idx_customers_user_create ON customers (user_id, create_at)") },
    { QStringLiteral("idx_customers_user_name"),
      QStringLiteral(
          "CREATE INDEX IF NOT EXISTS idx_customers_user_name ON customers (user_id, name)") },
    // A customer's contacts, and its latest contact of one type (the row id ends each entry).
    { QStringLiteral("idx_customer_contacts_customer_type"),
      QStringLiteral(
          "CREATE INDEX IF NOT EXISTS idx_customer_contacts_customer_type ON customer_contacts (customer_id, type)") },
    // Detaching a deleted customer's tasks looks them up by customer alone.
    { QStringLiteral("idx_tasks_customer"),
      QStringLiteral("CREATE INDEX IF NOT EXISTS idx_tasks_customer ON tasks (customer_id)") },
};

SchemaUpgrade::Step indexesStep()
{
    return {
        QStringLiteral("indexes"),
        [](const QSqlDatabase &db) {
            for (const Index &index : kIndexes) {
                if (!SchemaUpgrade::hasObject(db, QStringLiteral("index"), index.name))
                    return false;
            }
            return true;
        },
        [](QSqlDatabase &db, UpgradeProgress &progress) {
            // One that cannot be built (a foreign table of the same name) is logged and left
            // out; the others still serve.
            qint64 done = 0;
            for (const Index &index : kIndexes) {
                SchemaUpgrade::exec(db, index.statement);
                progress.report(++done, qint64(std::size(kIndexes)));
            }
            return true;
        },
    };
}

} // namespace

const SchemaUpgrade &SchemaUpgrade::application()
{
    // Each release appends its steps; none is ever removed or reordered, so that a file of
    // any earlier version is brought forward along the same path.
    static const SchemaUpgrade upgrade({
        indexesStep(),
        taskIdentityStep(),
        syncStateStep(),
    });
    return upgrade;
}
