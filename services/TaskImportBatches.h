#pragma once

#include "PageCacheBoost.h"
#include "TaskVtodo.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlQuery>
#include <QString>

class DbManager;

// Writes an import's tasks in short transactions, so that a save in the window waits a moment
// at most, and takes the import back whole when it fails or is cancelled. The tasks are staged
// first in the connection's temporary schema (no lock on the file); each batch then moves its
// rows into the tasks table with one statement that makes their search keys as it goes, so
// that the keys, the indexes and the trigram index are kept up in bulk rather than row by row. A batch writes only what
// is still as the import saw it: a task that another writer created or changed meanwhile is
// left to that writer, and so is a row the window changed before an undo.
class TaskImportBatches
{
    Q_DECLARE_TR_FUNCTIONS(TaskImportBatches)

public:
    TaskImportBatches(DbManager &db, int userId);
    ~TaskImportBatches();
    TaskImportBatches(const TaskImportBatches &) = delete;
    TaskImportBatches &operator=(const TaskImportBatches &) = delete;

    // Staging: begin, add each task (a new one, or an update of the row `id` whose updated_at
    // still reads `seenUpdatedAt`), end.
    bool beginStaging();
    bool stageNew(const TaskVtodo &task, int customerId, const QDateTime &now);
    bool stageUpdate(const TaskVtodo &task, int id, const QString &seenUpdatedAt, int customerId,
                     const QDateTime &now);
    bool endStaging();
    qint64 staged() const { return m_staged; }

    // Writes the next batch in a transaction of its own; false when it failed. Each batch holds
    // the write lock for about `holdMsecs`.
    bool writeNext(int holdMsecs);
    bool done() const { return m_next > m_staged; }
    qint64 written() const { return m_next - 1; }

    int inserted() const { return m_inserted; }
    int updated() const { return m_updated; }
    // Staged tasks that another writer created or changed before their batch.
    int takenMeanwhile();

    // Deletes the tasks the batches created and puts back the rows they changed, in one
    // transaction; rows changed since by someone else stay as they are.
    bool undo();
    QString lastError() const { return m_error; }

private:
    bool exec(QSqlQuery &query);
    bool run(const QString &sql);
    bool prepare(QSqlQuery &query, const QString &sql);
    bool writeBatch(qint64 first, qint64 last);
    bool stage(const TaskVtodo &task, const QVariant &target, const QVariant &seen, int customerId,
               const QDateTime &now);

    DbManager &m_db;
    int m_userId;
    PageCacheBoost m_cache;
    QSqlQuery m_stage;
    bool m_staging = false;
    qint64 m_staged = 0;
    qint64 m_next = 1;    // the first staged row not yet written
    qint64 m_batch = 500; // rows per batch, tuned to the time a batch holds the lock
    int m_inserted = 0;
    int m_updated = 0;
    QString m_error;
};
