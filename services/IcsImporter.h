#pragma once

#include "IcsImportReport.h"
#include "TaskVtodo.h"

#include <QCoreApplication>
#include <QHash>

#include <vector>

class DbManager;
class JobControl;
class QIODevice;
class TaskExchangeStore;

// Brings the VTODOs of an iCalendar stream into a user's tasks. The whole stream is read and
// checked before anything is written; then one transaction creates the new UIDs and updates
// the tasks whose VTODO is newer. A refusal or a cancel leaves the database as it was.
class IcsImporter
{
    Q_DECLARE_TR_FUNCTIONS(IcsImporter)

public:
    explicit IcsImporter(DbManager &db);

    IcsImportReport read(int userId, QIODevice &device, JobControl &control);

private:
    // Reads and checks the whole stream; false (with the report saying why) when refused.
    bool readTasks(QIODevice &device, const QHash<QString, int> &customers, JobControl &control,
                   std::vector<TaskVtodo> *tasks, IcsImportReport *report);
    IcsImportReport writeTasks(int userId, const std::vector<TaskVtodo> &tasks,
                               const QHash<QString, int> &customers, TaskExchangeStore &store,
                               JobControl &control, IcsImportReport report);

    DbManager &m_db;
};
