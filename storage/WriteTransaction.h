#pragma once

#include "WriteScope.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

// A write lands whole or not at all: whatever has not been committed when the guard goes out
// of scope is rolled back. The write lock is taken at the start (BEGIN IMMEDIATE), waiting the
// write timeout: a transaction that read first and then found another writer would fail at
// once instead of waiting its turn. It passes the file's write gate (WriteScope) first.
class WriteTransaction
{
public:
    explicit WriteTransaction(QSqlDatabase db)
        : m_db(std::move(db))
        , m_scope(m_db)
        , m_open(begin())
    {
    }
    ~WriteTransaction()
    {
        if (m_open)
            m_db.rollback();
    }
    WriteTransaction(const WriteTransaction &) = delete;
    WriteTransaction &operator=(const WriteTransaction &) = delete;

    bool isOpen() const { return m_open; }
    bool commit()
    {
        if (!m_open)
            return false;
        // Through a query of its own, unlike QSqlDatabase::commit(), whose error lacks
        // SQLite's code: a full disk would read as just "an error".
        QSqlQuery query(m_db);
        if (!query.exec(kCommitSql)) {
            m_error = m_scope.explain(query.lastError());
            return false;
        }
        m_open = false;
        return true;
    }
    // Why the transaction could not begin or commit.
    QSqlError error() const { return m_error; }

private:
    static inline const QString kBeginSql = QStringLiteral("BEGIN IMMEDIATE");
    static inline const QString kCommitSql = QStringLiteral("COMMIT");

    bool begin()
    {
        if (!m_scope.isOpen()) {
            m_error = m_scope.error();
            return false;
        }
        if (!m_db.isOpen()) {
            m_error = m_db.lastError();
            return false;
        }
        QSqlQuery query(m_db);
        if (query.exec(kBeginSql))
            return true;
        m_error = query.lastError();
        return false;
    }

    QSqlDatabase m_db;
    WriteScope m_scope;
    QSqlError m_error;
    bool m_open;
};
