#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QString>

#include <memory>

class QSqlQuery;

// The prepared statements of one connection, each prepared once per text and then only
// rebound: preparing costs more than running most of them. Every service on the connection
// shares it.
class StatementCache
{
public:
    explicit StatementCache(const QSqlDatabase &db);
    ~StatementCache();
    StatementCache(const StatementCache &) = delete;
    StatementCache &operator=(const StatementCache &) = delete;

    // A forward-only query prepared with `sql`. The caller finishes it after use; the shared
    // handle keeps it alive even when the cache makes room while it is being read. A text
    // that fails to prepare is not kept, and its query reports the error when executed.
    std::shared_ptr<QSqlQuery> prepared(const QString &sql);

    // Drops every statement, so that none holds the connection (before it closes).
    void clear();

private:
    QSqlDatabase m_db;
    QHash<QString, std::shared_ptr<QSqlQuery>> m_statements;
};
