#pragma once

#include <QSqlDatabase>

// How long a statement waits for a lock that another connection holds. A read gives up
// quickly, so that the window never hangs on another program and can say so instead; a write
// waits longer, as giving it up costs the user his change. Kept per connection.
class BusyTimeout
{
public:
    static constexpr int kReadMsecs = 200;
    static constexpr int kWriteMsecs = 5000;

    // The connection's two waits; its statements wait the read one outside a Writing scope.
    static void configure(const QSqlDatabase &db, int readMsecs, int writeMsecs);
    // How long a write on the connection waits.
    static int writeMsecs(const QSqlDatabase &db);

    // While one lives (they nest), the connection's statements wait the write timeout.
    class Writing
    {
    public:
        explicit Writing(const QSqlDatabase &db);
        ~Writing();
        Writing(const Writing &) = delete;
        Writing &operator=(const Writing &) = delete;

    private:
        QSqlDatabase m_db;
    };

private:
    static void apply(const QSqlDatabase &db);
};
