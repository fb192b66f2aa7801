#pragma once

#include "StatementLog.h"

#include <QFile>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

// The QML tests' look into the database they run on: every row of a table with every column,
// so that a test can compare what a delete and its undo left, field by field; and the
// statements the application's connection ran since a test started counting.
class TableRows : public QObject
{
    Q_OBJECT
public:
    explicit TableRows(QSqlDatabase db, QObject *parent = nullptr)
        : QObject(parent)
        , m_db(std::move(db))
    {
    }

    // Takes the database file away under the running application, as a user deleting it
    // would; the connection stays open on the file without its name.
    Q_INVOKABLE bool removeDatabaseFile() const { return QFile::remove(m_db.databaseName()); }

    // The rows of `table` that belong to `condition` (SQL, written by the test), in row order.
    Q_INVOKABLE QVariantList rows(const QString &table, const QString &condition = QString()) const
    {
        QVariantList result;
        QSqlQuery query(m_db);
        const QString where = condition.isEmpty() ? QString()
                                                  : QStringLiteral(" WHERE ") + condition;
        if (!query.exec(QStringLiteral("SELECT * FROM ") + table + where
                        + QStringLiteral(" ORDER BY rowid")))
            return result;
        while (query.next()) {
            QVariantMap row;
            const QSqlRecord record = query.record();
            for (int i = 0; i < record.count(); ++i)
                row.insert(record.fieldName(i), query.value(i));
            result.append(row);
        }
        return result;
    }

    // Starts (again) from no statements.
    Q_INVOKABLE bool traceStatements()
    {
        m_log.reset(); // its end takes the connection's one trace away
        m_log = std::make_unique<StatementLog>(m_db);
        return m_log->tracing();
    }
    // The statements run since traceStatements() whose text contains `needle`.
    Q_INVOKABLE int statementCount(const QString &needle) const
    {
        return m_log ? m_log->count(needle) : -1;
    }
    Q_INVOKABLE void stopTracing() { m_log.reset(); }

private:
    QSqlDatabase m_db;
    std::unique_ptr<StatementLog> m_log;
};
