#pragma once

#include "IcsImportReport.h"
#include "TaskVtodo.h"

#include <QCoreApplication>
#include <QHash>

#include <optional>
#include <vector>

class DbManager;
class IcalTimezones;
class JobControl;
class QIODevice;
class TaskExchangeStore;
class TaskImportBatches;

// Brings the VTODOs of an iCalendar stream into a user's tasks. The whole stream is read and
// checked before anything is written; a to-do that cannot be read is skipped and named in the
// report, a stream that is no calendar is refused. Then the new UIDs are created and the tasks
// whose VTODO is newer updated, in short batches that let the window save in between; a
// failure or a cancel takes the whole import back.
class IcsImporter
{
    Q_DECLARE_TR_FUNCTIONS(IcsImporter)

public:
    // Each batch holds the write lock about this long, then leaves it free for longer than a
    // waiting writer sleeps between its tries (SQLite's busy wait: 100 ms at most), so that
    // a save in the window waits for one batch at most.
    static constexpr int kBatchMsecs = 300;
    static constexpr int kPauseMsecs = 120;

    explicit IcsImporter(DbManager &db);

    IcsImportReport read(int userId, QIODevice &device, JobControl &control);

private:
    struct Read
    {
        TaskVtodo task;
        qint64 line; // where its VTODO begins
    };

    // Reads and checks the whole stream; false (with the report saying why) when refused.
    bool readTasks(QIODevice &device, const QHash<QString, int> &customers, JobControl &control,
                   std::vector<Read> *tasks, IcsImportReport *report);
    // Due times from the file's zones; a task in a zone whose rules were refused is skipped.
    static void resolveZones(const IcalTimezones &zones, std::vector<Read> *tasks,
                             IcsImportReport *report);
    IcsImportReport writeTasks(int userId, std::vector<Read> tasks,
                               const QHash<QString, int> &customers, TaskExchangeStore &store,
                               JobControl &control, IcsImportReport report);
    // The staged tasks, a batch at a time; a report when a failure or a cancel stopped them.
    std::optional<IcsImportReport> writeBatches(TaskImportBatches &batches, JobControl &control);

    DbManager &m_db;
};
