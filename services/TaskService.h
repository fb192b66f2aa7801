#pragma once

#include "CalendarDayCache.h"
#include "DailyStatistics.h"
#include "PagedListState.h"
#include "TaskDeletion.h"
#include "TaskListQuery.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

class AuthService;
class DatabaseWorker;
class DbManager;
class DeleteUndo;
class DeletedRows;
class TaskTableModel;
class QSqlError;
class QSqlQuery;

// The signed-in user's tasks: the paged, filtered and sorted list with its persisted view
// state, the writes of the task dialog and pages, and the statistics, calendar and due queries.
class TaskService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int pageSize READ pageSize WRITE setPageSize NOTIFY pageSizeChanged)
    Q_PROPERTY(int currentPage READ currentPage NOTIFY currentPageChanged)
    Q_PROPERTY(int totalPages READ totalPages NOTIFY totalPagesChanged)
    Q_PROPERTY(QString filterName READ filterName WRITE setFilterName NOTIFY filterNameChanged)
    Q_PROPERTY(int filterActive READ filterActive WRITE setFilterActive NOTIFY filterActiveChanged)
    Q_PROPERTY(QString filterExpireFrom READ filterExpireFrom WRITE setFilterExpireFrom NOTIFY
                   filterExpireFromChanged)
    Q_PROPERTY(QString filterExpireTo READ filterExpireTo WRITE setFilterExpireTo NOTIFY
                   filterExpireToChanged)
    Q_PROPERTY(int filterLevel READ filterLevel WRITE setFilterLevel NOTIFY filterLevelChanged)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY countsChanged)
    Q_PROPERTY(int activeCount READ activeCount NOTIFY countsChanged)
    Q_PROPERTY(int inactiveCount READ inactiveCount NOTIFY countsChanged)
    Q_PROPERTY(int sortColumn READ sortColumn NOTIFY sortChanged)
    Q_PROPERTY(int sortOrder READ sortOrder NOTIFY sortChanged)
    Q_PROPERTY(int highLevelCount READ highLevelCount NOTIFY countsLevelChanged)
    Q_PROPERTY(int midLevelCount READ midLevelCount NOTIFY countsLevelChanged)
    Q_PROPERTY(int lowLevelCount READ lowLevelCount NOTIFY countsLevelChanged)
    Q_PROPERTY(QVariantList dailyTotals READ dailyTotals NOTIFY statisticsChanged)
    Q_PROPERTY(QVariantList dailyCompleted READ dailyCompleted NOTIFY statisticsChanged)
    Q_PROPERTY(QStringList dailyLabels READ dailyLabels NOTIFY statisticsChanged)
    // Why the last read or write failed, in the words the pages show ("Could not read the
    // tasks: the database is busy."); empty once one succeeds again.
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)
    // Whether the list is on screen (the Tasks page binds it): hidden, a change marks it stale
    // and it reads its page once shown again. Shown unless a page says otherwise.
    Q_PROPERTY(bool listShown READ listShown WRITE setListShown NOTIFY listShownChanged)
    // A long write of the list (Delete Done) runs on the worker, and what the window says of it
    // ("Deleting 300,000 done tasks…").
    Q_PROPERTY(bool working READ working NOTIFY workingChanged)
    Q_PROPERTY(QString workLabel READ workLabel NOTIFY workingChanged)
public:
    TaskService(DbManager *db, AuthService *auth, TaskTableModel *model, QObject *parent = nullptr);

    int pageSize() const { return m_list.pageSize(); }
    int currentPage() const { return m_list.currentPage(); }
    int totalPages() const { return m_list.totalPages(); }
    QString filterName() const { return m_filter.name; }
    int filterActive() const { return m_filter.active; }
    QString filterExpireFrom() const { return m_filter.expireFrom; }
    QString filterExpireTo() const { return m_filter.expireTo; }
    int filterLevel() const { return m_filter.level; }
    int totalCount() const { return m_totalCount; }
    int activeCount() const { return m_activeCount; }
    int inactiveCount() const { return m_inactiveCount; }
    int sortColumn() const { return m_list.sortColumn(); }
    int sortOrder() const { return m_list.sortOrder(); }
    int highLevelCount() const { return m_highLevelCount; }
    int midLevelCount() const { return m_midLevelCount; }
    int lowLevelCount() const { return m_lowLevelCount; }
    QVariantList dailyTotals() const { return m_dailyTotals; }
    QVariantList dailyCompleted() const { return m_dailyCompleted; }
    QStringList dailyLabels() const { return m_dailyLabels; }
    QString lastError() const { return m_lastError; }
    bool listShown() const { return m_listShown; }
    void setListShown(bool shown);
    // The search and filters of the list as they stand, e.g. for an export of what it shows.
    const TaskFilter &filter() const { return m_filter; }
    // Where deletes are offered for taking back; without one they are final.
    void setDeleteUndo(DeleteUndo *undo) { m_undo = undo; }
    // Where the long writes run; without one they run on the service's own connection.
    void setWorker(DatabaseWorker *worker) { m_worker = worker; }
    bool working() const { return !m_workLabel.isEmpty(); }
    QString workLabel() const { return m_workLabel; }

    void setPageSize(int size);
    void setFilterName(const QString &text);
    void setFilterActive(int active);
    void setFilterExpireFrom(const QString &text);
    void setFilterExpireTo(const QString &text);
    void setFilterLevel(int level);

    Q_INVOKABLE void loadPage(int page);
    Q_INVOKABLE bool createTask(const QString &name, const QDateTime &expireAt, bool active = true,
                                int level = 1, int customerId = -1,
                                const QString &notes = QString());
    Q_INVOKABLE bool updateTask(int id, const QString &name, bool active, const QDateTime &expireAt,
                                int level, int customerId = -1, const QString &notes = QString());
    Q_INVOKABLE bool updateTaskDone(int id, bool active);
    // Flips the stored done state in one statement, so that no stale view can decide it.
    Q_INVOKABLE bool toggleDone(int id);
    // The band (LevelBand::Band: 0 low, 1 medium, 2 high) of a level, for the pages' marks.
    Q_INVOKABLE int levelBand(int level) const;
    // The filterLevel value that selects a band (-1 for an unknown band).
    Q_INVOKABLE int levelFilterValue(int band) const;
    Q_INVOKABLE bool deleteTask(int id);
    Q_INVOKABLE QVariantMap nextDueTask(int withinMinutes);
    // Like nextDueTask from the instant `nowSecs`, passing over the tasks for which
    // skip(id, dueEpochSecs) holds: the reminder check names the ones it has announced.
    QVariantMap nextDueTaskExcept(qint64 nowSecs, int withinMinutes,
                                  const std::function<bool(int, qint64)> &skip);
    Q_INVOKABLE void loadStatistics(const QString &expireFrom = QString(),
                                    const QString &expireTo = QString());
    Q_INVOKABLE QVariantMap taskById(int taskId);
    Q_INVOKABLE QVariantList tasksForCustomer(int customerId);
    Q_INVOKABLE QString statsExpireFrom() const;
    Q_INVOKABLE QString statsExpireTo() const;
    Q_INVOKABLE void loadTasksForRange(const QString &fromDate, const QString &toDate);
    Q_INVOKABLE int taskCountForDate(const QString &date) const;
    // The first `limit` tasks of a loaded day (all with -1): a cell converts only the chips
    // it shows.
    Q_INVOKABLE QVariantList tasksForDate(const QString &date, int limit = -1) const;
    // The tasks of one local day ("yyyy-MM-dd") read afresh, as tasksForDate gives them, for a
    // day whether or not the calendar has it loaded.
    Q_INVOKABLE QVariantList tasksOnDay(const QString &date) const;
    Q_INVOKABLE void sort(int column, int order = 0);
    // With a worker it only starts the delete (true once under way); `working` until it ends.
    Q_INVOKABLE bool deleteAllInactive();

Q_SIGNALS:
    void pageSizeChanged();
    void currentPageChanged();
    void totalPagesChanged();
    void filterNameChanged();
    void filterActiveChanged();
    void filterExpireFromChanged();
    void filterExpireToChanged();
    void filterLevelChanged();
    void statisticsChanged();
    void countsChanged();
    void countsLevelChanged();
    void sortChanged();
    void tasksChanged();
    // The calendar's range was read again (loadTasksForRange): its days may differ.
    void rangeLoaded();
    void lastErrorChanged();
    void listShownChanged();
    void workingChanged();

public Q_SLOTS:
    // The tasks changed elsewhere: the list reads its page again, now or once shown.
    void onTasksChanged();

private:
    bool ready() const;
    std::shared_ptr<QSqlQuery> statement(const QString &sql) const;
    bool execWrite(QSqlQuery &query, const QString &couldNot);
    void reloadShown();
    // Takes the view state of the user now signed in and forgets what the last one was shown.
    void followUser();
    void clearShown();
    void setLastError(const QString &text);
    // Records why `couldNot` happened; false, for the caller to return.
    bool fail(const QString &couldNot, const QSqlError &error);
    void offerUndo(std::unique_ptr<DeletedRows> rows, const QString &message,
                   DatabaseWorker *home = nullptr);
    bool deleteDoneOnWorker();
    void deletedDone(TaskDeletion::Result result, DatabaseWorker *home);
    void setWorkLabel(const QString &label);

    DbManager *m_db;
    AuthService *m_auth;
    TaskTableModel *m_model;
    PagedListState m_list;
    TaskFilter m_filter;
    TaskListQuery m_query;
    CalendarDayCache m_calendar;
    DailyStatistics m_statistics;
    DeleteUndo *m_undo = nullptr;
    DatabaseWorker *m_worker = nullptr;
    QString m_workLabel;
    int m_totalCount = 0;
    int m_activeCount = 0;
    int m_inactiveCount = 0;
    int m_highLevelCount = 0;
    int m_midLevelCount = 0;
    int m_lowLevelCount = 0;
    QVariantList m_dailyTotals;
    QVariantList m_dailyCompleted;
    QStringList m_dailyLabels;
    QString m_statsFrom;
    QString m_statsTo;
    QString m_lastError;
    bool m_listShown = true;
    bool m_listStale = false;
};
