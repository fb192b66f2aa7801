#pragma once

#include "DeletedRows.h"

#include <QSqlError>
#include <QString>
#include <QVariantMap>

#include <memory>

class DbManager;

// Deletes tasks in one transaction and, when asked, keeps them for an undo: the rows whole
// and their sync state, so that a task put back is the server's copy again while its delete
// has not gone out, and a new upload once it has, never a delete beside a copy.
namespace TaskDeletion {

struct Result
{
    bool ok = false;
    qint64 deleted = 0;
    QSqlError error;                   // why not ok
    std::unique_ptr<DeletedRows> kept; // with `keep` and at least one row deleted
};

// `condition` selects rows of tasks by their own columns, with the named `binds`.
Result remove(DbManager &db, const QString &condition, const QVariantMap &binds, bool keep);

} // namespace TaskDeletion
