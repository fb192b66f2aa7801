/*
 * Creates the tables, indexes and triggers that record which tasks have changes the server lacks.
 * From then on SQL keeps the record: inserting a task of a user with an account adds a sync_items
 * row, updating the task or renaming or deleting its customer raises rev, and deleting the task
 * leaves a tombstone if it had an href. A new row starts with rev 1 and synced_rev 0 and so waits
 * at once; one edit makes that 2 and 0, and it waits until synced_rev reaches 2. The step walks
 * one array twice, to check and to create.
 */
#include "SyncSchemaStep.h"

namespace {

// One schema object: the check looks it up by type and name, and the statement creates it. The
// name must equal the one inside the statement, or the check would not find the object after it
// was made.
struct Object
{
    QString type;
    QString name;
    // IF NOT EXISTS lets the statement run on a file that already holds some of the objects. It
    // also leaves an existing object as it is, so editing a statement under its old name does not
    // change files that have that name.
    QString statement;
};

// A task's row in sync_items exists while its user has an account. `rev` counts local
// writes (the triggers) and `synced_rev` is the count the server last saw: they differ while
// a change waits. No href: never uploaded.
static const Object kObjects[] = {
    { QStringLiteral("table"), QStringLiteral("sync_accounts"), QStringLiteral(R"(
        CREATE TABLE IF NOT EXISTS sync_accounts (
            id INTEGER PRIMARY KEY AUTOINCREMENT,
            user_id INTEGER NOT NULL UNIQUE,
            server_url TEXT NOT NULL,
            username TEXT NOT NULL,
            collection_url TEXT,
            collection_name TEXT,
            sync_token TEXT,
            trusted_certificate TEXT,
            interval_minutes INTEGER NOT NULL DEFAULT 5,
            last_synced_at TEXT,
            FOREIGN KEY (user_id) REFERENCES users(id)
        ))") },
    { QStringLiteral("table"), QStringLiteral("sync_items"), QStringLiteral(R"(
        CREATE TABLE IF NOT EXISTS sync_items (
            task_id INTEGER PRIMARY KEY,
            account_id INTEGER NOT NULL,
            href TEXT,
            etag TEXT,
            synced_ical TEXT,
            rev INTEGER NOT NULL DEFAULT 1,
            synced_rev INTEGER NOT NULL DEFAULT 0
        ))") },
    { QStringLiteral("index"), QStringLiteral("idx_sync_items_href"),
      QStringLiteral(
          "CREATE UNIQUE INDEX IF NOT EXISTS idx_sync_items_href ON sync_items (account_id, href)") },
    // The waiting changes alone, so that counting them after each write costs nothing.
    { QStringLiteral("index"), QStringLiteral("idx_sync_items_pending"),
      QStringLiteral(
          "CREATE INDEX IF NOT EXISTS idx_sync_items_pending ON sync_items (account_id) WHERE rev <> synced_rev") },
    { QStringLiteral("table"), QStringLiteral("sync_tombstones"), QStringLiteral(R"(
        CREATE TABLE IF NOT EXISTS sync_tombstones (
            id INTEGER PRIMARY KEY AUTOINCREMENT,
            account_id INTEGER NOT NULL,
            href TEXT NOT NULL,
            etag TEXT
        ))") },
    { QStringLiteral("trigger"), QStringLiteral("trg_tasks_sync_insert"), QStringLiteral(R"(
        CREATE TRIGGER IF NOT EXISTS trg_tasks_sync_insert AFTER INSERT ON tasks
        BEGIN
            INSERT INTO sync_items (task_id, account_id)
            SELECT NEW.id, id FROM sync_accounts WHERE user_id = NEW.user_id;
        END)") },
    { QStringLiteral("trigger"), QStringLiteral("trg_tasks_sync_update"), QStringLiteral(R"(
        CREATE TRIGGER IF NOT EXISTS trg_tasks_sync_update AFTER UPDATE ON tasks
        BEGIN
            UPDATE sync_items SET rev = rev + 1 WHERE task_id = NEW.id;
        END)") },
    { QStringLiteral("trigger"), QStringLiteral("trg_tasks_sync_delete"), QStringLiteral(R"(
        CREATE TRIGGER IF NOT EXISTS trg_tasks_sync_delete AFTER DELETE ON tasks
        BEGIN
            INSERT INTO sync_tombstones (account_id, href, etag)
            SELECT account_id, href, etag FROM sync_items WHERE task_id = OLD.id AND href IS NOT NULL;
            DELETE FROM sync_items WHERE task_id = OLD.id;
        END)") },
    // A customer's name travels in its tasks' CONTACT: renaming or deleting it changes them.
    { QStringLiteral("trigger"), QStringLiteral("trg_customers_sync_rename"), QStringLiteral(R"(
        CREATE TRIGGER IF NOT EXISTS trg_customers_sync_rename AFTER UPDATE OF name ON customers
        WHEN OLD.name IS NOT NEW.name
        BEGIN
            UPDATE sync_items SET rev = rev + 1
            WHERE task_id IN (SELECT id FROM tasks WHERE customer_id = NEW.id);
        END)") },
    { QStringLiteral("trigger"), QStringLiteral("trg_customers_sync_delete"), QStringLiteral(R"(
        CREATE TRIGGER IF NOT EXISTS trg_customers_sync_delete AFTER DELETE ON customers
        BEGIN
            UPDATE sync_items SET rev = rev + 1
            WHERE task_id IN (SELECT id FROM tasks WHERE customer_id = OLD.id);
        END)") },
};

} // namespace

// Within the delete trigger the tombstone comes first, because it reads the href from the
// sync_items row that the next statement removes. The unique index on href still admits many tasks
// not yet uploaded, since SQLite treats NULLs as distinct.
SchemaUpgrade::Step syncStateStep()
{
    return {
        QStringLiteral("sync state"),
        [](const QSqlDatabase &db) {
            // Presence is judged by type and name alone, so a trigger redefined under the same
            // name still counts as there.
            for (const Object &object : kObjects) {
                if (!SchemaUpgrade::hasObject(db, object.type, object.name))
                    return false;
            }
            return true;
        },
        [](QSqlDatabase &db, UpgradeProgress &) {
            // Triggers need the tables they watch; a file without them gets the rest.
            const bool watched = SchemaUpgrade::hasObject(db, QStringLiteral("table"),
                                                          QStringLiteral("tasks"))
                && SchemaUpgrade::hasObject(db, QStringLiteral("table"),
                                            QStringLiteral("customers"));
            // The order of the array matters: each table stands before its indexes, which SQLite
            // cannot create on a missing table.
            for (const Object &object : kObjects) {
                // Both tables are required together, since the customer triggers also read tasks
                // in their bodies. While triggers are left out, the check above keeps returning
                // false.
                if (object.type == QLatin1String("trigger") && !watched)
                    continue;
                // The first statement that fails ends the step, and those after it are not run.
                if (!SchemaUpgrade::exec(db, object.statement))
                    return false;
            }
            return true;
        },
    };
}
