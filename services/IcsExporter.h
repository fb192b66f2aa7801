#pragma once

#include <QCoreApplication>
#include <QString>

class DbManager;
class JobControl;
struct TaskFilter;

// Writes a user's tasks as one iCalendar file, a VTODO at a time, so that memory stays that of
// one task (and of the time zones they name, each written once after them). The file replaces
// the target only whole: it is written beside it and renamed.
class IcsExporter
{
    Q_DECLARE_TR_FUNCTIONS(IcsExporter)

public:
    struct Result
    {
        bool ok = false;
        bool cancelled = false;
        qint64 exported = 0;
        QString error;
    };

    explicit IcsExporter(DbManager &db);

    // Gives each pending task with a due time its reminder, that many minutes before (-1: none).
    void setReminderMinutes(int minutes) { m_reminderMinutes = minutes; }

    // All the user's tasks, or only those `filter` matches when it is given.
    Result write(int userId, const TaskFilter *filter, const QString &path, JobControl &control);

private:
    DbManager &m_db;
    int m_reminderMinutes = -1;
};
