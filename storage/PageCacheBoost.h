#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

// A larger page cache on a connection for one bulk write: the pages it changes stay in memory
// instead of being spilled to the log and read back again. The connection's own size comes
// back when this goes.
class PageCacheBoost
{
public:
    explicit PageCacheBoost(QSqlDatabase db, int kibibytes = 64 * 1024)
        : m_db(std::move(db))
    {
        QSqlQuery query(m_db);
        if (query.exec(QStringLiteral("PRAGMA cache_size")) && query.next())
            m_previous = query.value(0);
        query.finish();
        if (m_previous.isValid())
            query.exec(QStringLiteral("PRAGMA cache_size = -%1").arg(kibibytes));
    }
    ~PageCacheBoost()
    {
        if (!m_previous.isValid())
            return;
        QSqlQuery query(m_db);
        query.exec(QStringLiteral("PRAGMA cache_size = %1").arg(m_previous.toLongLong()));
    }
    PageCacheBoost(const PageCacheBoost &) = delete;
    PageCacheBoost &operator=(const PageCacheBoost &) = delete;

private:
    QSqlDatabase m_db;
    QVariant m_previous;
};
