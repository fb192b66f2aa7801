/*
 * Brings a database up to date by running a list of steps, each pairing a test of whether it is
 * done with an action that does it. apply() gathers the steps whose test fails, runs them in list
 * order under one WriteTransaction and commits after the last one. The static helpers answer a
 * step's questions about the schema and run its SQL, logging a statement that fails.
 */
#include "SchemaUpgrade.h"

#include "Logging.h"
#include "WriteTransaction.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

static const QString kTableInfoSql = QStringLiteral("SELECT name FROM pragma_table_info(:table)");
static const QString kObjectSql =
    QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = :type AND name = :name");

// Takes the place of a missing progress, so that steps get a reference they need not test for
// null.
class NoProgress : public UpgradeProgress
{
public:
    void report(qint64, qint64) override {}
    bool cancelled() const override { return false; }
};

} // namespace

SchemaUpgrade::SchemaUpgrade(QList<Step> steps)
    : m_steps(std::move(steps))
{
}

bool SchemaUpgrade::isNeeded(const QSqlDatabase &db) const
{
    for (const Step &step : m_steps) {
        if (!step.isDone(db))
            return true;
    }
    return false;
}

bool SchemaUpgrade::apply(QSqlDatabase db, UpgradeProgress *progress, QString *error) const
{
    NoProgress silent;
    UpgradeProgress &report = progress ? *progress : silent;
    QList<const Step *> pending;
    // All tests run before the first change: a step that an earlier one happens to complete is
    // still applied, and must cope with finding its work done.
    for (const Step &step : m_steps) {
        if (!step.isDone(db))
            pending.append(&step);
    }
    if (pending.isEmpty())
        return true;

    WriteTransaction transaction(db);
    const auto fail = [error](const QString &why) {
        qCWarning(lcStorage).noquote() << "Upgrade of the database failed:" << why;
        if (error)
            *error = why;
        return false;
    };
    if (!transaction.isOpen())
        return fail(transaction.error().text());
    for (const Step *step : pending) {
        if (!step->apply(db, report))
            return fail(step->name + QLatin1String(": ") + db.lastError().text());
        // A step that stops early on cancelling may still return true, so its half-done work is
        // caught here, before the commit.
        if (report.cancelled())
            return fail(QStringLiteral("cancelled"));
    }
    if (!transaction.commit())
        return fail(transaction.error().text());
    return true;
}

// An unknown table yields no rows and a failed query gives false, so both read as a missing
// column.
bool SchemaUpgrade::hasColumn(const QSqlDatabase &db, const QString &table, const QString &column)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(kTableInfoSql);
    query.bindValue(QStringLiteral(":table"), table);
    if (!query.exec())
        return false;
    while (query.next()) {
        if (query.value(0).toString() == column)
            return true;
    }
    return false;
}

// `type` is spelled as in sqlite_master: "table", "index" or "trigger".
bool SchemaUpgrade::hasObject(const QSqlDatabase &db, const QString &type, const QString &name)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(kObjectSql);
    query.bindValue(QStringLiteral(":type"), type);
    query.bindValue(QStringLiteral(":name"), name);
    return query.exec() && query.next();
}

bool SchemaUpgrade::addColumn(QSqlDatabase &db, const QString &table, const QString &column,
                              const QString &declaration)
{
    if (hasColumn(db, table, column))
        return true;
    // Names are the program's own constants, never user text: SQL has no parameters for them.
    return exec(db,
                QLatin1String("ALTER TABLE ") + table + QLatin1String(" ADD COLUMN ") + column
                    + QLatin1Char(' ') + declaration);
}

bool SchemaUpgrade::exec(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    if (query.exec(sql))
        return true;
    qCWarning(lcStorage) << "SQL failed:" << query.lastError().text() << "\n"
                         << qUtf8Printable(sql);
    return false;
}
