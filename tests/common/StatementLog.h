#pragma once

#include "SqliteHandle.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <sqlite3.h>

#include <cstring>

// Every statement a connection starts while the log lives, by its text: a test counts the
// work an action caused without timing it. One log per connection at a time (SQLite keeps one
// trace callback).
class StatementLog
{
public:
    explicit StatementLog(const QSqlDatabase &db)
        : m_db(SqliteHandle::of(db))
    {
        if (m_db)
            sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT, &StatementLog::onTrace, this);
    }
    ~StatementLog()
    {
        if (m_db)
            sqlite3_trace_v2(m_db, 0, nullptr, nullptr);
    }
    StatementLog(const StatementLog &) = delete;
    StatementLog &operator=(const StatementLog &) = delete;

    bool tracing() const { return m_db != nullptr; }
    void clear() { m_statements.clear(); }
    const QStringList &statements() const { return m_statements; }
    // The statements whose text, with its white space folded, contains `needle`.
    int count(const QString &needle) const
    {
        int n = 0;
        for (const QString &sql : m_statements)
            n += sql.simplified().contains(needle) ? 1 : 0;
        return n;
    }

private:
    static int onTrace(unsigned, void *self, void *stmt, void *text)
    {
        // A trigger's start comes as an SQL comment, and FTS5 runs statements on its shadow
        // tables: neither is one the caller ran.
        const char *started = static_cast<const char *>(text);
        if (started && std::strncmp(started, "--", 2) == 0)
            return 0;
        const char *sql = sqlite3_sql(static_cast<sqlite3_stmt *>(stmt));
        if (!sql || std::strstr(sql, "'main'."))
            return 0;
        static_cast<StatementLog *>(self)->m_statements.append(QString::fromUtf8(sql));
        return 0;
    }

    sqlite3 *m_db;
    QStringList m_statements;
};
