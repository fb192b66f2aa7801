#include "SearchSchema.h"

#include "Logging.h"
#include "SearchKeyFill.h"

#include <QSqlQuery>

#include <atomic>

namespace {

struct Column
{
    QString table;
    QString name;
    QString declaration;
};

static const Column kColumns[] = {
    { QStringLiteral("tasks"), QStringLiteral("name_key"), QStringLiteral("TEXT") },
    { QStringLiteral("tasks"), QStringLiteral("name_sort"), QStringLiteral("BLOB") },
    { QStringLiteral("customers"), QStringLiteral("name_key"), QStringLiteral("TEXT") },
    { QStringLiteral("customers"), QStringLiteral("name_sort"), QStringLiteral("BLOB") },
    // Gathered from the customer's contacts by the triggers below.
    { QStringLiteral("customers"), QStringLiteral("contacts_key"), QStringLiteral("TEXT") },
    { QStringLiteral("customers"), QStringLiteral("phone_key"), QStringLiteral("TEXT") },
    { QStringLiteral("customers"), QStringLiteral("email_key"), QStringLiteral("TEXT") },
    { QStringLiteral("customer_contacts"), QStringLiteral("value_key"), QStringLiteral("TEXT") },
};

static const QString kMetaTableSql =
    QStringLiteral("CREATE TABLE IF NOT EXISTS search_meta (name TEXT PRIMARY KEY, value TEXT)");

// A customer's contact keys, one text for the search (joined by the key separator, U+001F),
// and the keys of the phone and e-mail that its list shows (the latest of each type; NULL
// when it is empty, so that it sorts last), for the customers of the condition %1.
static const QString kCustomerKeysSql = QStringLiteral(R"(
        UPDATE customers SET
            contacts_key = (SELECT group_concat(value_key, char(31)) FROM customer_contacts
                            WHERE customer_id = customers.id),
            phone_key = (SELECT NULLIF(value_key, '') FROM customer_contacts
                         WHERE customer_id = customers.id AND type = 'phone'
                         ORDER BY id DESC LIMIT 1),
            email_key = (SELECT NULLIF(value_key, '') FROM customer_contacts
                         WHERE customer_id = customers.id AND type = 'email'
                         ORDER BY id DESC LIMIT 1)
        WHERE %1;)");

static const QString kCustomerKeysBatchSql =
    kCustomerKeysSql.arg(QStringLiteral("id > :first AND id <= :last"));
static const QString kLastCustomerSql = QStringLiteral("SELECT MAX(id) FROM customers");

struct Object
{
    QString type;
    QString name;
    QString statement;
};

// The triggers that SQL alone can keep: a text changed without its key loses the key (to be
// made again before the next search), and a customer's gathered keys follow its contacts.
static const Object kKeyTriggers[] = {
    { QStringLiteral("trigger"), QStringLiteral("tasks_name_key_stale"), QStringLiteral(R"(
    CREATE TRIGGER IF NOT EXISTS tasks_name_key_stale AFTER UPDATE OF name ON tasks
    WHEN new.name IS NOT old.name AND new.name_key IS old.name_key AND new.name_sort IS old.name_sort
    BEGIN
        UPDATE tasks SET name_key = NULL, name_sort = NULL WHERE id = new.id;
    END)") },
    { QStringLiteral("trigger"), QStringLiteral("customers_name_key_stale"), QStringLiteral(R"(
    CREATE TRIGGER IF NOT EXISTS customers_name_key_stale AFTER UPDATE OF name ON customers
    WHEN new.name IS NOT old.name AND new.name_key IS old.name_key AND new.name_sort IS old.name_sort
    BEGIN
        UPDATE customers SET name_key = NULL, name_sort = NULL WHERE id = new.id;
    END)") },
    { QStringLiteral("trigger"), QStringLiteral("customer_contacts_value_key_stale"),
      QStringLiteral(R"(
    CREATE TRIGGER IF NOT EXISTS customer_contacts_value_key_stale AFTER UPDATE OF value ON customer_contacts
    WHEN new.value IS NOT old.value AND new.value_key IS old.value_key
    BEGIN
        UPDATE customer_contacts SET value_key = NULL WHERE id = new.id;
    END)") },
    { QStringLiteral("trigger"), QStringLiteral("customer_contacts_keys_insert"),
      QStringLiteral(R"(
    CREATE TRIGGER IF NOT EXISTS customer_contacts_keys_insert AFTER INSERT ON customer_contacts
    BEGIN%1
    END)")
          .arg(kCustomerKeysSql.arg(QStringLiteral("id = new.customer_id"))) },
    { QStringLiteral("trigger"), QStringLiteral("customer_contacts_keys_delete"),
      QStringLiteral(R"(
    CREATE TRIGGER IF NOT EXISTS customer_contacts_keys_delete AFTER DELETE ON customer_contacts
    BEGIN%1
    END)")
          .arg(kCustomerKeysSql.arg(QStringLiteral("id = old.customer_id"))) },
    { QStringLiteral("trigger"), QStringLiteral("customer_contacts_keys_update"),
      QStringLiteral(R"(
    CREATE TRIGGER IF NOT EXISTS customer_contacts_keys_update
    AFTER UPDATE OF customer_id, type, value_key ON customer_contacts
    BEGIN%1%2
    END)")
          .arg(kCustomerKeysSql.arg(QStringLiteral("id = new.customer_id")),
               kCustomerKeysSql.arg(QStringLiteral(
                   "id = old.customer_id AND old.customer_id IS NOT new.customer_id"))) },
};

static const Object kKeyIndexes[] = {
    // The rows whose keys are still to be made: empty but for the rows of a write that left
    // them out, so that looking costs one probe.
    { QStringLiteral("index"), QStringLiteral("idx_tasks_keys_missing"),
      QStringLiteral(
          "CREATE INDEX IF NOT EXISTS idx_tasks_keys_missing ON tasks (id) WHERE name_key IS NULL OR name_sort IS NULL") },
    { QStringLiteral("index"), QStringLiteral("idx_customers_keys_missing"),
      QStringLiteral(
          "CREATE INDEX IF NOT EXISTS idx_customers_keys_missing ON customers (id) WHERE name_key IS NULL OR name_sort IS NULL") },
    { QStringLiteral("index"), QStringLiteral("idx_customer_contacts_key_missing"),
      QStringLiteral(
          "CREATE INDEX IF NOT EXISTS idx_customer_contacts_key_missing ON customer_contacts (id) WHERE value_key IS NULL") },
    // Pages in name order without a sort step.
    { QStringLiteral("index"), QStringLiteral("idx_tasks_user_name_sort"),
      QStringLiteral(
          "CREATE INDEX IF NOT EXISTS idx_tasks_user_name_sort ON tasks (user_id, name_sort)") },
    { QStringLiteral("index"), QStringLiteral("idx_customers_user_name_sort"),
      QStringLiteral(
          "CREATE INDEX IF NOT EXISTS idx_customers_user_name_sort ON customers (user_id, name_sort)") },
    // Phone and e-mail order, empty values last in both directions: ascending reads the
    // first index forwards, descending the second backwards.
    { QStringLiteral("index"), QStringLiteral("idx_customers_user_phone"),
      QStringLiteral(
          "CREATE INDEX IF NOT EXISTS idx_customers_user_phone ON customers (user_id, phone_key IS NULL, phone_key)") },
    { QStringLiteral("index"), QStringLiteral("idx_customers_user_phone_desc"),
      QStringLiteral(
          "CREATE INDEX IF NOT EXISTS idx_customers_user_phone_desc ON customers (user_id, phone_key IS NOT NULL, phone_key)") },
    { QStringLiteral("index"), QStringLiteral("idx_customers_user_email"),
      QStringLiteral(
          "CREATE INDEX IF NOT EXISTS idx_customers_user_email ON customers (user_id, email_key IS NULL, email_key)") },
    { QStringLiteral("index"), QStringLiteral("idx_customers_user_email_desc"),
      QStringLiteral(
          "CREATE INDEX IF NOT EXISTS idx_customers_user_email_desc ON customers (user_id, email_key IS NOT NULL, email_key)") },
};

// A search that scans (a common or a short term) reads these narrow entries instead of the
// rows. Built after the trigram indexes: a covering index of the keys would serve the scans that
// fill those, out of id order, at several times the cost.
static const Object kScanIndexes[] = {
    { QStringLiteral("index"), QStringLiteral("idx_tasks_user_search"),
      QStringLiteral(
          "CREATE INDEX IF NOT EXISTS idx_tasks_user_search ON tasks (user_id, active, level, name_key, customer_id)") },
    // The tasks of the customers that a term finds, with what their count reads besides.
    { QStringLiteral("index"), QStringLiteral("idx_tasks_customer_search"),
      QStringLiteral(
          "CREATE INDEX IF NOT EXISTS idx_tasks_customer_search ON tasks (customer_id, user_id, active, level, name_key)") },
    { QStringLiteral("index"), QStringLiteral("idx_customers_user_search"),
      QStringLiteral(
          "CREATE INDEX IF NOT EXISTS idx_customers_user_search ON customers (user_id, name_key, contacts_key)") },
};

// External-content trigram indexes over the keys; the keys are folded already, so the
// tokenizer leaves case alone. Kept current by triggers, so that no write can forget them.
static const Object kFullTextObjects[] = {
    { QStringLiteral("table"), QStringLiteral("tasks_fts"), QStringLiteral(R"(
    CREATE VIRTUAL TABLE IF NOT EXISTS tasks_fts USING fts5(
        name_key, content='tasks', content_rowid='id', tokenize='trigram case_sensitive 1'))") },
    { QStringLiteral("table"), QStringLiteral("customers_fts"), QStringLiteral(R"(
    CREATE VIRTUAL TABLE IF NOT EXISTS customers_fts USING fts5(
        name_key, contacts_key, content='customers', content_rowid='id', tokenize='trigram case_sensitive 1'))") },
};

static const QString kRebuildSql[] = {
    QStringLiteral("INSERT INTO tasks_fts(tasks_fts) VALUES ('rebuild')"),
    QStringLiteral("INSERT INTO customers_fts(customers_fts) VALUES ('rebuild')"),
};

static const Object kFullTextTriggers[] = {
    { QStringLiteral("trigger"), QStringLiteral("tasks_fts_insert"), QStringLiteral(R"(
    CREATE TRIGGER IF NOT EXISTS tasks_fts_insert AFTER INSERT ON tasks
    BEGIN
        INSERT INTO tasks_fts (rowid, name_key) VALUES (new.id, new.name_key);
    END)") },
    { QStringLiteral("trigger"), QStringLiteral("tasks_fts_delete"), QStringLiteral(R"(
    CREATE TRIGGER IF NOT EXISTS tasks_fts_delete AFTER DELETE ON tasks
    BEGIN
        INSERT INTO tasks_fts (tasks_fts, rowid, name_key) VALUES ('delete', old.id, old.name_key);
    END)") },
    { QStringLiteral("trigger"), QStringLiteral("tasks_fts_update"), QStringLiteral(R"(
    CREATE TRIGGER IF NOT EXISTS tasks_fts_update AFTER UPDATE OF name_key ON tasks
    BEGIN
        INSERT INTO tasks_fts (tasks_fts, rowid, name_key) VALUES ('delete', old.id, old.name_key);
        INSERT INTO tasks_fts (rowid, name_key) VALUES (new.id, new.name_key);
    END)") },
    { QStringLiteral("trigger"), QStringLiteral("customers_fts_insert"), QStringLiteral(R"(
    CREATE TRIGGER IF NOT EXISTS customers_fts_insert AFTER INSERT ON customers
    BEGIN
        INSERT INTO customers_fts (rowid, name_key, contacts_key)
        VALUES (new.id, new.name_key, new.contacts_key);
    END)") },
    { QStringLiteral("trigger"), QStringLiteral("customers_fts_delete"), QStringLiteral(R"(
    CREATE TRIGGER IF NOT EXISTS customers_fts_delete AFTER DELETE ON customers
    BEGIN
        INSERT INTO customers_fts (customers_fts, rowid, name_key, contacts_key)
        VALUES ('delete', old.id, old.name_key, old.contacts_key);
    END)") },
    { QStringLiteral("trigger"), QStringLiteral("customers_fts_update"), QStringLiteral(R"(
    CREATE TRIGGER IF NOT EXISTS customers_fts_update AFTER UPDATE OF name_key, contacts_key ON customers
    BEGIN
        INSERT INTO customers_fts (customers_fts, rowid, name_key, contacts_key)
        VALUES ('delete', old.id, old.name_key, old.contacts_key);
        INSERT INTO customers_fts (rowid, name_key, contacts_key)
        VALUES (new.id, new.name_key, new.contacts_key);
    END)") },
};

// The sync state counts every update of a task as a change to upload; the keys are no part of
// the task, so the trigger is narrowed to the other columns before the keys are first written.
static const QString kSyncUpdateTrigger = QStringLiteral("trg_tasks_sync_update");
static const QString kUpdateOn = QStringLiteral("AFTER UPDATE ON tasks");
static const QString kUpdateOf = QStringLiteral("AFTER UPDATE OF ");
static const QString kTriggerSql =
    QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = :name");
static const QString kDropSyncUpdateTriggerSql =
    QStringLiteral("DROP TRIGGER IF EXISTS trg_tasks_sync_update");
static const QString kTaskColumnsSql = QStringLiteral(
    "SELECT name FROM pragma_table_info('tasks') WHERE name NOT IN ('name_key', 'name_sort')");

static const QString kProbeSql = QStringLiteral(
    "CREATE VIRTUAL TABLE temp.dayledger_fts_probe USING fts5(x, tokenize='trigram')");
static const QString kDropProbeSql = QStringLiteral("DROP TABLE temp.dayledger_fts_probe");

std::atomic<bool> g_allowed{ true };
std::atomic<bool> g_warned{ false };

template<size_t N>
bool allExist(const QSqlDatabase &db, const Object (&objects)[N])
{
    for (const Object &object : objects) {
        if (!SchemaUpgrade::hasObject(db, object.type, object.name))
            return false;
    }
    return true;
}

template<size_t N>
bool createAll(QSqlDatabase &db, const Object (&objects)[N])
{
    for (const Object &object : objects) {
        if (!SchemaUpgrade::exec(db, object.statement))
            return false;
    }
    return true;
}

QString triggerSql(const QSqlDatabase &db, const QString &name)
{
    QSqlQuery query(db);
    query.prepare(kTriggerSql);
    query.bindValue(QStringLiteral(":name"), name);
    return query.exec() && query.next() ? query.value(0).toString() : QString();
}

// The keyed tables: a file that lacks one (a foreign object took its name) gets no search
// objects, and the other steps still serve.
bool keyedTablesPresent(const QSqlDatabase &db)
{
    for (const char *table : { "tasks", "customers", "customer_contacts" }) {
        if (!SchemaUpgrade::hasObject(db, QStringLiteral("table"), QLatin1String(table)))
            return false;
    }
    return true;
}

bool syncIgnoresKeys(const QSqlDatabase &db)
{
    const QString sql = triggerSql(db, kSyncUpdateTrigger);
    return sql.isEmpty() || sql.contains(kUpdateOf);
}

// The sync trigger as it was, watching the columns the table has now (the keys come after):
// writes of derived keys alone are no change of the task.
bool narrowSyncTrigger(QSqlDatabase &db)
{
    const QString sql = triggerSql(db, kSyncUpdateTrigger);
    const int at = sql.indexOf(kUpdateOn);
    if (sql.isEmpty() || sql.contains(kUpdateOf) || at < 0)
        return true;
    QStringList columns;
    QSqlQuery info(db);
    if (!info.exec(kTaskColumnsSql))
        return false;
    while (info.next())
        columns << info.value(0).toString();
    if (columns.isEmpty())
        return false;
    const QString narrowed = sql.left(at) + kUpdateOf + columns.join(QLatin1String(", "))
        + QLatin1String(" ON tasks") + sql.mid(at + kUpdateOn.size());
    return SchemaUpgrade::exec(db, kDropSyncUpdateTriggerSql) && SchemaUpgrade::exec(db, narrowed);
}

// The gathered keys of every customer, a batch of ids at a time.
bool fillCustomerKeys(QSqlDatabase &db, UpgradeProgress &progress)
{
    QSqlQuery last(db);
    const qint64 lastId = last.exec(kLastCustomerSql) && last.next() ? last.value(0).toLongLong()
                                                                     : 0;
    QSqlQuery update(db);
    if (!update.prepare(kCustomerKeysBatchSql))
        return false;
    constexpr qint64 kBatch = 5000;
    for (qint64 first = 0; first < lastId; first += kBatch) {
        update.bindValue(QStringLiteral(":first"), first);
        update.bindValue(QStringLiteral(":last"), first + kBatch);
        if (!update.exec())
            return false;
        progress.report(std::min(first + kBatch, lastId), lastId);
        if (progress.cancelled())
            return true;
    }
    return true;
}

} // namespace

SchemaUpgrade::Step SearchSchema::keysStep()
{
    return {
        QStringLiteral("search keys"),
        [](const QSqlDatabase &db) {
            if (!keyedTablesPresent(db))
                return true;
            for (const Column &column : kColumns) {
                if (!SchemaUpgrade::hasColumn(db, column.table, column.name))
                    return false;
            }
            return SchemaUpgrade::hasObject(db, QStringLiteral("table"),
                                            QStringLiteral("search_meta"))
                && allExist(db, kKeyTriggers) && allExist(db, kKeyIndexes) && syncIgnoresKeys(db);
        },
        [](QSqlDatabase &db, UpgradeProgress &progress) {
            if (!keyedTablesPresent(db))
                return true;
            for (const Column &column : kColumns) {
                if (!SchemaUpgrade::addColumn(db, column.table, column.name, column.declaration))
                    return false;
            }
            if (!narrowSyncTrigger(db) || !SchemaUpgrade::exec(db, kMetaTableSql))
                return false;
            // Filled before the triggers and indexes exist, which would otherwise be kept at
            // every row.
            if (!SearchKeyFill::fillMissing(db, &progress))
                return false;
            if (progress.cancelled())
                return true; // the upgrade rolls back whole
            if (!fillCustomerKeys(db, progress))
                return false;
            if (progress.cancelled())
                return true;
            return SearchKeyFill::recordCollation(db) && createAll(db, kKeyTriggers)
                && createAll(db, kKeyIndexes);
        },
    };
}

SchemaUpgrade::Step SearchSchema::fullTextStep()
{
    return {
        QStringLiteral("search index"),
        [](const QSqlDatabase &db) {
            return !keyedTablesPresent(db) || !fullTextAvailable(db)
                || (allExist(db, kFullTextObjects) && allExist(db, kFullTextTriggers));
        },
        [](QSqlDatabase &db, UpgradeProgress &progress) {
            if (!keyedTablesPresent(db) || !fullTextAvailable(db))
                return true;
            const bool created = !allExist(db, kFullTextObjects);
            if (!createAll(db, kFullTextObjects))
                return false;
            if (created) {
                // The rows already there, in one pass each; the triggers keep the rest.
                qint64 done = 0;
                for (const QString &rebuild : kRebuildSql) {
                    if (!SchemaUpgrade::exec(db, rebuild))
                        return false;
                    progress.report(++done, qint64(std::size(kRebuildSql)));
                    if (progress.cancelled())
                        return true;
                }
            }
            return createAll(db, kFullTextTriggers);
        },
    };
}

SchemaUpgrade::Step SearchSchema::scanIndexesStep()
{
    return {
        QStringLiteral("search scan indexes"),
        [](const QSqlDatabase &db) {
            return !keyedTablesPresent(db) || allExist(db, kScanIndexes);
        },
        [](QSqlDatabase &db, UpgradeProgress &) {
            return !keyedTablesPresent(db) || createAll(db, kScanIndexes);
        },
    };
}

bool SearchSchema::fullTextAvailable(const QSqlDatabase &db)
{
    static const bool inLibrary = [&db] {
        QSqlQuery probe(db);
        const bool ok = probe.exec(kProbeSql);
        if (ok)
            probe.exec(kDropProbeSql);
        return ok;
    }();
    const bool available = inLibrary && g_allowed;
    if (!available && !g_warned.exchange(true))
        qCWarning(lcStorage) << "SQLite offers no FTS5 trigram index here: searches scan every row";
    return available;
}

bool SearchSchema::fullTextIndexed(const QSqlDatabase &db)
{
    return fullTextAvailable(db) && allExist(db, kFullTextObjects)
        && allExist(db, kFullTextTriggers);
}

void SearchSchema::setFullTextAllowed(bool allowed)
{
    g_allowed = allowed;
    // As in a process that starts on such a library.
    g_warned = false;
}
