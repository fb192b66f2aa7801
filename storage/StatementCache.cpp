#include "StatementCache.h"

#include <QSqlQuery>

namespace {

// The list statements vary with the filters and the sort; more than this many texts in use
// at once means the variety is not worth keeping.
constexpr int kCapacity = 64;

} // namespace

StatementCache::StatementCache(const QSqlDatabase &db)
    : m_db(db)
{
}

StatementCache::~StatementCache() = default;

std::shared_ptr<QSqlQuery> StatementCache::prepared(const QString &sql)
{
    if (std::shared_ptr<QSqlQuery> cached = m_statements.value(sql))
        return cached;
    auto query = std::make_shared<QSqlQuery>(m_db);
    query->setForwardOnly(true);
    if (query->prepare(sql)) {
        if (m_statements.size() >= kCapacity)
            m_statements.clear();
        m_statements.insert(sql, query);
    }
    return query;
}

void StatementCache::clear()
{
    m_statements.clear();
}
