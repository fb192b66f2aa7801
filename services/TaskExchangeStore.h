#pragma once

#include "TaskVtodo.h"

#include <QHash>
#include <QString>

#include <functional>

class DbManager;
class QSqlQuery;

// The task rows as TaskVtodo: read for an export or a sync, found by UID, written from an
// import. All on the connection it is given, for one user; no transaction of its own.
class TaskExchangeStore
{
public:
    struct Stored
    {
        int id = 0;
        QDateTime updatedAt;   // invalid: never stamped
        QString updatedAtText; // as stored, to tell whether the row changed since
    };

    explicit TaskExchangeStore(DbManager &db);

    // Gives a UID to the user's rows that have none (written by statements that do not know
    // the column), so that every export names a task the same way.
    bool fillMissingUids(int userId);
    qint64 count(int userId);
    // Calls `row` with each of the user's tasks in id order; false from it stops the walk.
    bool forEach(int userId, const std::function<bool(int id, const TaskVtodo &task)> &row);
    // The user's customers by exact name (the oldest of a name wins).
    QHash<QString, int> customerIds(int userId);
    // The user's task of a UID; id 0 when there is none.
    Stored find(int userId, const QString &uid);
    // Every task of the user by UID, in one pass: for many lookups, a tenth of their cost.
    QHash<QString, Stored> identities(int userId);
    // `customerId` <= 0: no customer. `now` stamps a task that carries no LAST-MODIFIED.
    bool insert(int userId, const TaskVtodo &task, int customerId, const QDateTime &now);
    bool update(int userId, int id, const TaskVtodo &task, int customerId, const QDateTime &now);
    // One task of the user; false when there is none.
    bool read(int userId, int id, TaskVtodo *task);
    bool remove(int userId, int id);
    QString lastError() const { return m_error; }

    // Binds a task's fields to the placeholders that insert() and update() name (":name" with
    // its keys unless `withKeys` is false, ":notes", ":level", ":active", ":expire",
    // ":expireEpoch", ":updatedAt", ":completedAt", ":extra", ":customerId"), and ":createdAt"
    // for a new row.
    static void bindFields(QSqlQuery &query, const TaskVtodo &task, int customerId,
                           const QDateTime &now, bool withKeys = true);
    static void bindCreated(QSqlQuery &query, const TaskVtodo &task);

private:
    bool run(QSqlQuery &query);

    DbManager &m_db;
    QString m_error;
};
