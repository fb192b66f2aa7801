/*
 * Keeps rows about to be deleted in temporary tables, so that the delete can be taken back. The
 * caller keeps the rows of each table first, deletes them itself, and may later restore them.
 * Temporary tables are visible only to the connection that made them, so all of this has to happen
 * on that one connection. No transaction is opened here: a restore that fails halfway leaves the
 * earlier inserts to the caller's rollback.
 */
#include "DeletedRows.h"

#include "Logging.h"

#include <QSqlError>
#include <QSqlQuery>

#include <atomic>

namespace {

// Shared by all objects, so two copies of one table never collide: the seventh copy, of tasks, is
// named deleted_7_tasks.
std::atomic<int> g_serial{ 0 };

// The table is created empty from the live one, so that it has the same columns with the same
// affinities, and each value comes back exactly as it was stored.
static const QString kCreateSql =
    QStringLiteral("CREATE TEMP TABLE %1 AS SELECT * FROM main.%2 WHERE 0");
// The condition becomes part of the SQL text; values belong in the binds.
static const QString kFillSql =
    QStringLiteral("INSERT INTO temp.%1 SELECT * FROM main.%2 WHERE %3");
// Columns are named on both sides, so values are matched by name and not by position.
static const QString kPutBackSql =
    QStringLiteral("INSERT INTO main.%1 (%3) SELECT %3 FROM temp.%2");
static const QString kColumnsSql = QStringLiteral("PRAGMA temp.table_info(%1)");
static const QString kFirstSql = QStringLiteral("SELECT %1 FROM temp.%2 LIMIT 1");
static const QString kDropSql = QStringLiteral("DROP TABLE IF EXISTS temp.%1");

// Doubles quotes inside the name: a"b becomes "a""b".
QString quoted(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\""))
        + QLatin1Char('"');
}

} // namespace

// Keeps the name and no handle, so this object does not hold the connection open.
DeletedRows::DeletedRows(QSqlDatabase db)
    : m_connection(db.connectionName())
{
}

DeletedRows::~DeletedRows()
{
    // A closed connection took its temporary schema with it.
    if (!QSqlDatabase::contains(m_connection) || !database().isOpen())
        return;
    for (const Copy &copy : std::as_const(m_copies)) {
        if (!run(kDropSql.arg(copy.name)))
            qCWarning(lcStorage) << "Cannot drop the copy of deleted rows" << copy.name << m_error;
    }
}

bool DeletedRows::run(const QString &sql, const QVariantMap &binds, qint64 *changed)
{
    // A query of its own for each statement, finished on return: a statement still open on a table
    // would block its DROP.
    QSqlQuery query(database());
    if (!query.prepare(sql)) {
        m_error = query.lastError();
        return false;
    }
    for (auto it = binds.constBegin(); it != binds.constEnd(); ++it)
        query.bindValue(it.key(), it.value());
    if (!query.exec()) {
        m_error = query.lastError();
        return false;
    }
    if (changed)
        *changed = query.numRowsAffected();
    return true;
}

bool DeletedRows::keep(const QString &table, const QString &condition, const QVariantMap &binds,
                       const QStringList &putBack)
{
    Copy copy;
    copy.table = table;
    copy.name = QStringLiteral("deleted_%1_%2").arg(++g_serial).arg(table);
    copy.putBack = putBack;
    if (!run(kCreateSql.arg(copy.name, table)))
        return false;
    // Listed before it is filled, so that a failed fill is dropped with the rest.
    m_copies.append(copy);
    // The count goes into the listed element, as the local `copy` is no longer the one in use. All
    // three arguments are filled in at one pass, so a "%1" inside the condition stays as it is.
    return run(kFillSql.arg(copy.name, table, condition), binds, &m_copies.last().rows);
}

QString DeletedRows::columnsOf(const QString &copy) const
{
    // Column 1 of table_info is the name. A table that does not exist gives no rows and so an
    // empty string, by which restore notices a lost copy.
    QSqlQuery query(database());
    QStringList names;
    if (query.exec(kColumnsSql.arg(copy))) {
        while (query.next())
            names.append(quoted(query.value(1).toString()));
    }
    return names.join(QLatin1String(", "));
}

bool DeletedRows::restore()
{
    // Goes in the order of the keep calls. Where foreign keys are enforced, customers must be kept
    // before customer_contacts, or the contacts find no parent.
    for (const Copy &copy : std::as_const(m_copies)) {
        const QString columns = columnsOf(copy.name);
        if (columns.isEmpty()) {
            m_error = QSqlError(QString(), QStringLiteral("The copy %1 is gone").arg(copy.name),
                                QSqlError::StatementError);
            return false;
        }
        // The plain way back, ids included: columns id and name give INSERT INTO main.tasks ("id",
        // "name") SELECT "id", "name" FROM temp.deleted_7_tasks.
        if (copy.putBack.isEmpty()) {
            if (!run(kPutBackSql.arg(copy.table, copy.name, columns)))
                return false;
            continue;
        }
        // Taken by value, since the placeholders are replaced in place and the kept template must
        // stay usable.
        for (QString statement : copy.putBack) {
            statement.replace(QLatin1String("{columns}"), columns);
            statement.replace(QLatin1String("{copy}"), QStringLiteral("temp.") + copy.name);
            if (!run(statement))
                return false;
        }
    }
    return true;
}

const DeletedRows::Copy *DeletedRows::copyOf(const QString &table) const
{
    // The first match wins: for a table kept twice, the count and the first value come from the
    // earlier copy, while a restore puts back both.
    for (const Copy &copy : m_copies) {
        if (copy.table == table)
            return &copy;
    }
    return nullptr;
}

qint64 DeletedRows::count(const QString &table) const
{
    const Copy *copy = copyOf(table);
    // Zero stands for a table never kept as well as for a condition that matched nothing.
    return copy ? copy->rows : 0;
}

QVariant DeletedRows::first(const QString &table, const QString &column) const
{
    const Copy *copy = copyOf(table);
    if (!copy)
        return {};
    QSqlQuery query(database());
    // Without an ORDER BY, SQLite chooses the row, so this suits a single row or a value the rows
    // share. No copy, no row and a failed query all give an invalid QVariant.
    if (!query.exec(kFirstSql.arg(quoted(column), copy->name)) || !query.next())
        return {};
    return query.value(0);
}
