#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QString>

#include <memory>

class StatementCache;

// Owns one SQLite connection, by default the application's (Qt's default connection).
class DbManager : public QObject
{
    Q_OBJECT
public:
    // On Qt's default connection, the one the application's services share.
    explicit DbManager(QObject *parent = nullptr);
    // On a connection of its own, for work beside the application's connection (another
    // thread, another file).
    explicit DbManager(const QString &connectionName, QObject *parent = nullptr);
    ~DbManager() override;

    // Opens (creating when missing) the database file. Fails for a file that is
    // not an SQLite database, and leaves such a file as it was.
    // Opens once: a manager that holds a connection refuses a second open.
    bool open(const QString &path);
    // The four tables, then the additive upgrade steps of later versions (see SchemaUpgrade).
    void createSchema();
    // Whether createSchema would still have upgrade work to do on this file: a caller can run
    // it elsewhere first (it can take long on a big file).
    bool upgradeNeeded() const;
    QSqlDatabase database() const;
    bool isOpen() const;
    // The prepared statements of the connection, shared by every service on it.
    StatementCache &statements();

private:
    QString m_connectionName;
    QSqlDatabase m_db;
    std::unique_ptr<StatementCache> m_statements;
};
