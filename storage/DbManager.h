#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QString>

// Owns the application's single SQLite connection (Qt's default connection).
class DbManager : public QObject
{
    Q_OBJECT
public:
    explicit DbManager(QObject *parent = nullptr);
    ~DbManager() override;

    // Opens (creating when missing) the database file. Fails for a file that is
    // not an SQLite database, and leaves such a file as it was.
    bool open(const QString &path);
    void createSchema();
    QSqlDatabase database() const;

private:
    QSqlDatabase m_db;
};
