/*
 * Replaces one account's rows in the open database with those of a copy, leaving the other
 * accounts' rows alone. A restore first gets a copy with an up-to-date schema, attaches it to the
 * caller's connection, swaps the rows within one write transaction, then detaches the copy and
 * removes any working file. The summary opens the copy on a connection of its own and only reads
 * it. Both compare the account's name as well as its id before using any rows.
 */
#include "AccountRestore.h"

#include "DbManager.h"
#include "Logging.h"
#include "StoredTime.h"
#include "WriteTransaction.h"

#include <QAtomicInt>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace {

// The attach, detach, clash and insert statements spell this name out, so it can only change
// together with them.
static const QString kSchema = QStringLiteral("restore_copy");
static const QString kAttachSql = QStringLiteral("ATTACH DATABASE :file AS restore_copy");
static const QString kDetachSql = QStringLiteral("DETACH DATABASE restore_copy");
static const QString kColumnsSql =
    QStringLiteral("SELECT name FROM pragma_table_info(:table, :schema) ORDER BY cid");
// A schema name cannot be a bound value, so it is filled in as text; the id is bound.
static const QString kUserNameSql = QStringLiteral("SELECT username FROM %1.users WHERE id = :u");
static const QString kAccountsSql = QStringLiteral("SELECT COUNT(*) FROM users");
static const QString kSummarySql =
    QStringLiteral("SELECT COUNT(*), MAX(%1) FROM tasks WHERE user_id = :u");

// Rows of the copy that would take an id another account holds in the file: possible only
// for a copy of another file, or after a whole-file restore let ids be handed out again.
static const QString kClashSql = QStringLiteral(R"(
    SELECT
        (SELECT COUNT(*) FROM restore_copy.tasks AS c JOIN main.tasks AS m ON m.id = c.id
         WHERE c.user_id = :u AND m.user_id <> :u)
      + (SELECT COUNT(*) FROM restore_copy.customers AS c JOIN main.customers AS m ON m.id = c.id
         WHERE c.user_id = :u AND m.user_id <> :u)
      + (SELECT COUNT(*) FROM restore_copy.customer_contacts AS c
         JOIN main.customer_contacts AS m ON m.id = c.id
         WHERE c.customer_id IN (SELECT id FROM restore_copy.customers WHERE user_id = :u)
           AND m.customer_id NOT IN (SELECT id FROM main.customers WHERE user_id = :u))
      + (SELECT COUNT(*) FROM restore_copy.sync_accounts AS c
         JOIN main.sync_accounts AS m ON m.id = c.id
         WHERE c.user_id = :u AND m.user_id <> :u)
)");

// The account's rows go in the order that leaves the triggers nothing to add: its sync rows
// first, so that deleting its tasks records no server deletes, and its sync account last,
// so that inserting them marks nothing as changed.
static const QString kDeleteSql[] = {
    QStringLiteral("DELETE FROM main.sync_tombstones WHERE account_id IN"
                   " (SELECT id FROM main.sync_accounts WHERE user_id = :u)"),
    QStringLiteral("DELETE FROM main.sync_items WHERE account_id IN"
                   " (SELECT id FROM main.sync_accounts WHERE user_id = :u)"),
    QStringLiteral("DELETE FROM main.sync_accounts WHERE user_id = :u"),
    QStringLiteral("DELETE FROM main.customer_contacts WHERE customer_id IN"
                   " (SELECT id FROM main.customers WHERE user_id = :u)"),
    QStringLiteral("DELETE FROM main.tasks WHERE user_id = :u"),
    QStringLiteral("DELETE FROM main.customers WHERE user_id = :u"),
};

// One table to copy. The condition goes into the WHERE of the insert, where a bare column name
// means the copy's table and :u is the account's id.
struct Copied
{
    QString table;
    QString condition; // which of the copy's rows are the account's
};

// Rows that others point to go in first: customers before their contacts, sync accounts before
// their items. The subselects read the copy, because the ids being matched are the copy's.
static const Copied kCopied[] = {
    { QStringLiteral("customers"), QStringLiteral("user_id = :u") },
    { QStringLiteral("customer_contacts"),
      QStringLiteral("customer_id IN (SELECT id FROM restore_copy.customers WHERE user_id = :u)") },
    { QStringLiteral("tasks"), QStringLiteral("user_id = :u") },
    { QStringLiteral("sync_accounts"), QStringLiteral("user_id = :u") },
    { QStringLiteral("sync_items"),
      QStringLiteral(
          "account_id IN (SELECT id FROM restore_copy.sync_accounts WHERE user_id = :u)") },
    // Under new ids: nothing refers to a tombstone's.
    { QStringLiteral("sync_tombstones"),
      QStringLiteral(
          "account_id IN (SELECT id FROM restore_copy.sync_accounts WHERE user_id = :u)") },
};

// The column list stands on both sides, so values are matched by name whatever the column order of
// the two files. With the columns id and user_id, customers gives: INSERT INTO main."customers"
// ("id","user_id") SELECT "id","user_id" FROM restore_copy."customers" WHERE user_id = :u.
static const QString kInsertSql =
    QStringLiteral("INSERT INTO main.%1 (%2) SELECT %2 FROM restore_copy.%1 WHERE %3");

QAtomicInt g_connections;

// Qt replaces a connection when its name is used again, so each call takes the next number. The
// counter is atomic for calls from several threads; relaxed order is enough, as only the number
// matters.
QString nextConnectionName()
{
    return QStringLiteral("dayledger-account-restore-%1").arg(g_connections.fetchAndAddRelaxed(1));
}

// Empty when the query fails, and also for a table the schema does not have.
QStringList columnsOf(const QSqlDatabase &db, const QString &table, const QString &schema)
{
    QStringList names;
    QSqlQuery query(db);
    query.prepare(kColumnsSql);
    query.bindValue(QStringLiteral(":table"), table);
    query.bindValue(QStringLiteral(":schema"), schema);
    if (query.exec()) {
        while (query.next())
            names << query.value(0).toString();
    }
    return names;
}

QString quoted(const QString &name)
{
    // Doubles inner quotes as SQL identifiers need: a"b becomes "a""b". The copy of `name` is
    // there because replace works in place.
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\""))
        + QLatin1Char('"');
}

// Empty both for an unknown id and for a failed query, so callers cannot tell these apart.
QString accountName(const QSqlDatabase &db, const QString &schema, int userId)
{
    QSqlQuery query(db);
    query.prepare(kUserNameSql.arg(schema));
    query.bindValue(QStringLiteral(":u"), userId);
    return query.exec() && query.next() ? query.value(0).toString() : QString();
}

// Prepares and runs one statement with the account's id. A SELECT is left before its first row, so
// the caller has to call next(). `error` must not be null; it is set only on failure.
bool run(QSqlQuery &query, const QString &sql, int userId, QString *error)
{
    if (!query.prepare(sql)) {
        *error = query.lastError().text();
        return false;
    }
    query.bindValue(QStringLiteral(":u"), userId);
    if (!query.exec()) {
        *error = query.lastError().text();
        return false;
    }
    return true;
}

// A copy made by an earlier version lacks what later versions added (task UIDs, search
// keys): a working copy beside the database is brought forward first, never the backup.
QString upToDate(const QString &copy, const QString &databasePath, bool *made, QString *error)
{
    *made = false;
    {
        // The inner block ends this read-only connection's object before the file is copied below.
        DbManager candidate(nextConnectionName());
        if (!candidate.open(copy, DbManager::ReadOnly)) {
            *error = AccountRestore::tr("the copy cannot be opened");
            return QString();
        }
        if (!candidate.upgradeNeeded())
            return copy;
    }
    // restore() builds the same path again to delete the file, so both places must agree. A
    // leftover is removed first because QFile::copy does not overwrite.
    const QString work = databasePath + QStringLiteral(".restore-work");
    QFile::remove(work);
    if (!QFile::copy(copy, work)) {
        *error = AccountRestore::tr("the copy cannot be brought up to date");
        return QString();
    }
    *made = true;
    // QFile::copy carries the source's permissions over, and a read-only backup would give a
    // working copy that cannot be upgraded. `made` is already true here, so a failed upgrade gets
    // its file removed too.
    QFile::setPermissions(work, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    DbManager upgraded(nextConnectionName());
    if (!upgraded.open(work) || !upgraded.createSchema()) {
        *error = AccountRestore::tr("the copy cannot be brought up to date");
        return QString();
    }
    return work;
}

// Expects the copy to be attached already. The names must match because the same id can belong to
// someone else in another file.
bool restoreRows(const QSqlDatabase &db, int userId, QString *error)
{
    const QString name = accountName(db, QStringLiteral("main"), userId);
    if (name.isEmpty() || accountName(db, kSchema, userId) != name) {
        *error = AccountRestore::tr("the copy holds nothing of this account");
        return false;
    }
    WriteTransaction transaction(db);
    if (!transaction.isOpen()) {
        *error = transaction.error().text();
        return false;
    }
    // Asked inside the transaction that also writes. For example, task 7 of account 2 in the copy
    // counts as a clash when task 7 in the database belongs to account 3, and one clash is enough
    // to stop before anything is deleted.
    QSqlQuery query(db);
    if (!run(query, kClashSql, userId, error) || !query.next())
        return false;
    if (query.value(0).toLongLong() > 0) {
        *error = AccountRestore::tr("the copy's rows of this account clash with another account's");
        return false;
    }
    query.finish();
    for (const QString &statement : kDeleteSql) {
        if (!run(query, statement, userId, error))
            return false;
    }
    for (const Copied &copied : kCopied) {
        const QStringList theirs = columnsOf(db, copied.table, kSchema);
        QStringList columns;
        // Only columns that both files have are copied: one missing from the copy gets its
        // default, and one known only to the copy is dropped. Ids are copied too, so references
        // between the tables still hold, except for tombstones, which get fresh ones.
        for (const QString &column : columnsOf(db, copied.table, QStringLiteral("main"))) {
            const bool newId = copied.table == QLatin1String("sync_tombstones")
                && column == QLatin1String("id");
            if (theirs.contains(column) && !newId)
                columns << quoted(column);
        }
        // This arg() call fills all three places in one pass, so a %1 inside a column name would
        // not be replaced.
        if (!run(query,
                 kInsertSql.arg(quoted(copied.table), columns.join(QLatin1Char(',')),
                                copied.condition),
                 userId, error))
            return false;
    }
    if (!transaction.commit()) {
        *error = transaction.error().text();
        return false;
    }
    return true;
}

} // namespace

// Returns the summary as constructed when the copy cannot be opened or has another name under this
// id.
AccountRestore::Summary AccountRestore::summarize(const QString &copy, int userId,
                                                  const QString &userName)
{
    Summary summary;
    DbManager file(nextConnectionName());
    if (!file.open(copy, DbManager::ReadOnly)
        || accountName(file.database(), QStringLiteral("main"), userId) != userName)
        return summary;
    summary.holdsAccount = true;
    // Files of versions before change times know only when a task was made.
    const bool changeTimes = columnsOf(file.database(), QStringLiteral("tasks"),
                                       QStringLiteral("main"))
                                 .contains(QStringLiteral("updated_at"));
    QSqlQuery query(file.database());
    query.prepare(
        kSummarySql.arg(changeTimes ? QStringLiteral("updated_at") : QStringLiteral("create_at")));
    query.bindValue(QStringLiteral(":u"), userId);
    // The aggregate gives one row even for an account without tasks: a count of 0 and a NULL
    // maximum.
    if (query.exec() && query.next()) {
        summary.tasks = query.value(0).toLongLong();
        summary.newestChange = StoredTime::toLocal(query.value(1));
    }
    return summary;
}

bool AccountRestore::restore(const QSqlDatabase &db, const QString &copy, int userId,
                             QString *error)
{
    bool madeWork = false;
    const QString source = upToDate(copy, db.databaseName(), &madeWork, error);
    bool restored = false;
    if (!source.isEmpty()) {
        QSqlQuery attach(db);
        attach.prepare(kAttachSql);
        attach.bindValue(QStringLiteral(":file"), source);
        if (!attach.exec()) {
            *error = attach.lastError().text();
        } else {
            restored = restoreRows(db, userId, error);
            // SQLite refuses to detach inside a transaction, so this waits until restoreRows has
            // returned and its transaction object is gone. A failure is only logged, as the
            // outcome for the rows is already settled.
            QSqlQuery detach(db);
            if (!detach.exec(kDetachSql))
                qCWarning(lcStorage).noquote()
                    << "Cannot detach the copy:" << detach.lastError().text();
        }
    }
    // Runs after the detach and also when the upgrade failed. The -wal and -shm files are those
    // SQLite keeps beside a database in WAL mode.
    if (madeWork) {
        const QString work = db.databaseName() + QStringLiteral(".restore-work");
        for (const QString &suffix : { QString(), QStringLiteral("-wal"), QStringLiteral("-shm") })
            QFile::remove(work + suffix);
    }
    return restored;
}

QString AccountRestore::userNameOf(const QSqlDatabase &db, int userId)
{
    return accountName(db, QStringLiteral("main"), userId);
}

// -1 means the count could not be read, as distinct from 0 accounts.
int AccountRestore::accountCount(const QSqlDatabase &db)
{
    QSqlQuery query(db);
    return query.exec(kAccountsSql) && query.next() ? query.value(0).toInt() : -1;
}
