/*
 * Runs the signed-in user's task list for the window: filters, sorting, pages, counters,
 * statistics, and the writes that change tasks. Settings and paging state live in m_list, which
 * calls back into loadPage(); that reads figures and rows through m_query and replaces what is
 * shown only once every read has succeeded. The single-task saves bind a prepared statement and
 * pass through execWrite(), while deletions go through TaskDeletion, on a worker when one is set
 * for the done tasks. followUser() must run on each change of user, since it clears the last
 * user's data and takes up the next one's filters. Failures reach the window as text in
 * m_lastError.
 */
#include "TaskService.h"

#include "AuthService.h"
#include "DatabaseWorker.h"
#include "DbManager.h"
#include "DeleteUndo.h"
#include "InputText.h"
#include "LevelBand.h"
#include "Logging.h"
#include "SearchKeyFill.h"
#include "StatementCache.h"
#include "StorageFault.h"
#include "StoredTime.h"
#include "TaskDeletion.h"
#include "TaskTableModel.h"
#include "TextKeys.h"
#include "WriteScope.h"

#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <algorithm>

namespace {

// The five filter keys go through m_list.stored() and setFilter(); the two statistics keys below
// are read and written directly in m_list.settings(). Changing a key's text loses the value users
// have stored under it.
const QString kKeyFilterName = QStringLiteral("FilterName");
const QString kKeyFilterActive = QStringLiteral("FilterActive");
const QString kKeyFilterLevel = QStringLiteral("FilterLevel");
const QString kKeyFilterExpireFrom = QStringLiteral("FilterExpireFrom");
const QString kKeyFilterExpireTo = QStringLiteral("FilterExpireTo");
const QString kKeyStatsFrom = QStringLiteral("statsExpireFrom");
const QString kKeyStatsTo = QStringLiteral("statsExpireTo");

// --- writes ---

// A customer the user does not own is stored as none (0), in the same statement as the write,
// so that no other window can hand the task a stranger's customer in between.
static const QString kInsertSql = QStringLiteral(R"(
        INSERT INTO tasks (user_id, name, name_key, name_sort, active, notes, expire_at,
                           expire_at_epoch, level, customer_id, uid, updated_at, completed_at)
        VALUES (:uid, :name, :name_key, :name_sort, :active, :notes, :expire, :expire_at_epoch,
                :level,
                CASE WHEN :customerId > 0 AND NOT EXISTS (
                         SELECT 1 FROM customers WHERE id = :customerId AND user_id = :uid)
                     THEN 0 ELSE :customerId END,
                :taskUid, :now, CASE WHEN :active = 1 THEN :now END)
    )");
// The right-hand sides of an UPDATE read the row as it was, so the bare `active` in completed_at
// is the old flag and :active the new one. A task that was done and stays done keeps its
// completion time, one going from 0 to 1 gets :now, and so does a done row with no time stored.
// With :active = 0 the outer CASE has no ELSE and yields NULL.
static const QString kUpdateSql = QStringLiteral(R"(
        UPDATE tasks
        SET name = :name, name_key = :name_key, name_sort = :name_sort, active = :active,
            notes = :notes, expire_at = :expire,
            expire_at_epoch = :expire_at_epoch, level = :level,
            customer_id = CASE WHEN :customerId > 0 AND NOT EXISTS (
                                   SELECT 1 FROM customers WHERE id = :customerId AND user_id = :uid)
                               THEN 0 ELSE :customerId END,
            updated_at = :now,
            completed_at = CASE WHEN :active = 1 THEN COALESCE(CASE WHEN active = 1 THEN completed_at END, :now) END
        WHERE id = :id AND user_id = :uid
    )");
// Changes the flag alone, under the same completion rule as the full update: marking a done task
// done again keeps its first completion time but still moves updated_at.
static const QString kUpdateDoneSql = QStringLiteral(R"(
        UPDATE tasks
        SET active = :active, updated_at = :now,
            completed_at = CASE WHEN :active = 1 THEN COALESCE(CASE WHEN active = 1 THEN completed_at END, :now) END
        WHERE id = :id AND user_id = :uid
    )");
// The flip is made inside the statement, with no read beforehand, so two windows toggling at once
// each flip what the other left. Both CASEs see the old flag and therefore agree. A stored value
// other than 1, NULL included, counts as not done and becomes 1.
static const QString kToggleDoneSql = QStringLiteral(R"(
        UPDATE tasks
        SET active = CASE WHEN active = 1 THEN 0 ELSE 1 END, updated_at = :now,
            completed_at = CASE WHEN active = 1 THEN NULL ELSE :now END
        WHERE id = :id AND user_id = :uid
    )");
// The owner test is part of the condition, so another user's id matches no row and is reported
// like a task that is gone.
static const QString kDeleteOneCondition = QStringLiteral("id = :id AND user_id = :uid");
// Only an exact 1 is done, as in the counters; rows with odd flag values are left alone.
static const QString kDeleteDoneCondition = QStringLiteral("user_id = :uid AND active = 1");

// The text is always the UTC form, whatever zone the caller's date-time is in: the driver
// writes a local date-time without its offset, which reads back as UTC, hours off.
void bindDue(QSqlQuery &query, const QDateTime &expireAt)
{
    // An invalid date-time means no due date. It is written as a null, so an update clears the
    // date stored before.
    query.bindValue(QStringLiteral(":expire"),
                    expireAt.isValid() ? QVariant(StoredTime::text(expireAt))
                                       : StoredTime::nullDateTime());
    // The epoch column must be written along with the text, because the list sorts due dates by
    // it. For a due time of 12:00 at UTC+2 it holds the second of 10:00 UTC. An invalid date-time
    // stays invalid through toUTC(), so both columns become null together.
    const QDateTime utc = expireAt.toUTC();
    query.bindValue(QStringLiteral(":expire_at_epoch"),
                    utc.isValid() ? QVariant(qlonglong(utc.toSecsSinceEpoch()))
                                  : StoredTime::nullInteger());
}

// Every write stamps the task's last change (done turning on stamps its completion too).
void bindWriteTime(QSqlQuery &query)
{
    // One bound value serves every :now in the statement, so a task completed by this write gets
    // the same updated_at and completed_at.
    query.bindValue(QStringLiteral(":now"), StoredTime::text(QDateTime::currentDateTimeUtc()));
}

int normalizedActive(int active)
{
    // 0 filters on pending and 1 on done; anything else, such as 2, becomes -1, which adds no
    // condition to the query.
    return active == 0 || active == 1 ? active : -1;
}

int normalizedLevel(int level)
{
    // A number that is not one of the bands' filter values turns the level filter off rather than
    // matching nothing.
    return LevelBand::isFilterValue(level) ? level : -1;
}

} // namespace

TaskService::TaskService(DbManager *db, AuthService *auth, TaskTableModel *model, QObject *parent)
    : QObject(parent)
    , m_db(db)
    , m_auth(auth)
    , m_model(model)
    , m_list(QStringLiteral("task"), { 25, 5, 1, 6 })
    , m_query(db)
    , m_calendar(db)
    , m_statistics(db)
{
    // m_list decides when a page is needed and this callback reads it, so it has to be in place
    // before followUser() below hands the list a user.
    m_list.setReload([this](int page) { loadPage(page); });
    connect(&m_list, &PagedListState::pageSizeChanged, this, &TaskService::pageSizeChanged);
    connect(&m_list, &PagedListState::currentPageChanged, this, &TaskService::currentPageChanged);
    connect(&m_list, &PagedListState::totalPagesChanged, this, &TaskService::totalPagesChanged);
    connect(&m_list, &PagedListState::sortChanged, this, &TaskService::sortChanged);
    // Built before anyone signs in: each sign-in and sign-out brings its own view state.
    if (m_auth)
        connect(m_auth, &AuthService::userIdChanged, this, &TaskService::followUser);
    // The signal tells of later changes only; this call takes up the state at construction.
    followUser();
}

bool TaskService::ready() const
{
    // Callers use m_db and m_auth without further checks after this returns true, so each public
    // read or write has to ask here first.
    return m_db && m_db->isOpen() && m_auth && m_auth->loggedIn();
}

std::shared_ptr<QSqlQuery> TaskService::statement(const QString &sql) const
{
    // The statement comes from the connection's cache instead of being prepared per call. Callers
    // bind every placeholder before each run, so no value depends on an earlier use.
    return m_db->statements().prepared(sql);
}

void TaskService::setLastError(const QString &text)
{
    // Signals only a real change. An empty text means that the last operation left no error.
    if (text == m_lastError)
        return;
    m_lastError = text;
    Q_EMIT lastErrorChanged();
}

bool TaskService::fail(const QString &couldNot, const QSqlError &error)
{
    // The window gets the message made for the user, while the log also gets the driver's own
    // text. The result is always false, so that a caller can return it directly.
    const QString text = StorageFault::message(couldNot, error);
    qCWarning(lcTasks).noquote() << text << error.text();
    setLastError(text);
    return false;
}

// --- the signed-in user ---

void TaskService::followUser()
{
    // -1 stands for nobody signed in, also when there is no AuthService at all.
    const int user = m_auth && m_auth->loggedIn() ? m_auth->userId() : -1;
    // A repeated signal for the same user must not clear the rows and filters in use.
    if (user == m_list.user())
        return;
    // Emptied before the switch, so that the last user's tasks are not left on show under the next
    // one.
    clearShown();
    // A page of the last user's session hid the list; the next one shows it again.
    m_listStale = false;
    if (!m_listShown) {
        m_listShown = true;
        Q_EMIT listShownChanged();
    }
    // The list is switched first, since the filters and the statistics range below are read
    // through it.
    m_list.setUser(user);
    // The stored filters are taken as they are; only the setters normalise.
    const TaskFilter previous = m_filter;
    m_filter.name = m_list.stored(kKeyFilterName, QString()).toString();
    m_filter.expireFrom = m_list.stored(kKeyFilterExpireFrom, QString()).toString();
    m_filter.expireTo = m_list.stored(kKeyFilterExpireTo, QString()).toString();
    m_filter.active = m_list.stored(kKeyFilterActive, -1).toInt();
    m_filter.level = m_list.stored(kKeyFilterLevel, -1).toInt();
    m_statsFrom = m_list.settings().value(kKeyStatsFrom).toString();
    m_statsTo = m_list.settings().value(kKeyStatsTo).toString();
    // Signals go out only after the whole filter has been replaced, so a handler that reads
    // several properties never sees a mix of two users' values.
    if (m_filter.name != previous.name)
        Q_EMIT filterNameChanged();
    if (m_filter.active != previous.active)
        Q_EMIT filterActiveChanged();
    if (m_filter.expireFrom != previous.expireFrom)
        Q_EMIT filterExpireFromChanged();
    if (m_filter.expireTo != previous.expireTo)
        Q_EMIT filterExpireToChanged();
    if (m_filter.level != previous.level)
        Q_EMIT filterLevelChanged();
}

void TaskService::clearShown()
{
    // A model that is already empty is left alone, and each group below signals only when it held
    // something.
    if (m_model && m_model->rowCountQml() > 0)
        m_model->setRows({});
    if (m_totalCount || m_activeCount || m_inactiveCount) {
        m_totalCount = m_activeCount = m_inactiveCount = 0;
        Q_EMIT countsChanged();
    }
    if (m_lowLevelCount || m_midLevelCount || m_highLevelCount) {
        m_lowLevelCount = m_midLevelCount = m_highLevelCount = 0;
        Q_EMIT countsLevelChanged();
    }
    if (!m_dailyLabels.isEmpty() || !m_dailyTotals.isEmpty() || !m_dailyCompleted.isEmpty()) {
        m_dailyLabels.clear();
        m_dailyTotals.clear();
        m_dailyCompleted.clear();
        Q_EMIT statisticsChanged();
    }
    m_calendar.clear();
    // The last user's error goes too, along with the calendar's data.
    setLastError(QString());
}

// --- view state ---

void TaskService::setPageSize(int size)
{
    m_list.setPageSize(size);
}

void TaskService::setFilterName(const QString &text)
{
    // Text that cannot be stored is refused before the filter is touched, so the list goes on
    // showing the previous search.
    if (!InputText::storable(text)) {
        setLastError(InputText::refusedMessage(tr("Could not search")));
        return;
    }
    m_list.setFilter(m_filter.name, InputText::searchText(text), kKeyFilterName,
                     [this] { Q_EMIT filterNameChanged(); });
}

void TaskService::setFilterActive(int active)
{
    // Normalised here because followUser() takes stored values as they are: what is saved now
    // comes back unchecked at the next sign-in.
    m_list.setFilter(m_filter.active, normalizedActive(active), kKeyFilterActive,
                     [this] { Q_EMIT filterActiveChanged(); });
}

void TaskService::setFilterExpireFrom(const QString &text)
{
    // Kept as the page wrote it; TaskListQuery converts it to the column's form when it binds the
    // query. An empty text sets no bound.
    m_list.setFilter(m_filter.expireFrom, text, kKeyFilterExpireFrom,
                     [this] { Q_EMIT filterExpireFromChanged(); });
}

void TaskService::setFilterExpireTo(const QString &text)
{
    m_list.setFilter(m_filter.expireTo, text, kKeyFilterExpireTo,
                     [this] { Q_EMIT filterExpireToChanged(); });
}

void TaskService::setFilterLevel(int level)
{
    m_list.setFilter(m_filter.level, normalizedLevel(level), kKeyFilterLevel,
                     [this] { Q_EMIT filterLevelChanged(); });
}

void TaskService::sort(int column, int order)
{
    m_list.sort(column, order);
}

void TaskService::onTasksChanged()
{
    // Reloads without emitting tasksChanged, so services that listen to one another do not set off
    // a loop.
    reloadShown();
}

void TaskService::setListShown(bool shown)
{
    if (shown == m_listShown)
        return;
    // The flag is set before the signal and the load, so that handlers already see the new state.
    m_listShown = shown;
    Q_EMIT listShownChanged();
    // Showing the list again costs a read only if something changed while it was hidden.
    if (shown && m_listStale)
        loadPage(m_list.currentPage());
}

void TaskService::reloadShown()
{
    // While the list is hidden a change is only noted: three writes in a row then cost one load
    // when it is shown, not three.
    if (m_listShown)
        loadPage(m_list.currentPage());
    else
        m_listStale = true;
}

// --- page load ---

void TaskService::loadPage(int page)
{
    if (!ready())
        return;
    // Everything is read before anything shown changes: a read that fails keeps the rows,
    // counters and page shown before and says why.
    const QString couldNot = tr("Could not read the tasks");
    const int userId = m_auth->userId();
    // Rows written without their keys would be missed by the search and the name order.
    QSqlError healing;
    if (!SearchKeyFill::heal(*m_db, &healing)) {
        fail(couldNot, healing);
        return;
    }
    // The figures are kept per user, filter and state of the file, so turning a page or sorting
    // usually runs only the page query below.
    TaskFigures figures;
    if (!m_query.figures(userId, m_filter, &figures)) {
        fail(couldNot, m_query.lastError());
        return;
    }
    const TaskCounts &counts = figures.counts;
    const SearchPlan &search = figures.search;
    const qint64 matching = figures.matching;
    // The offset is worked out from the fresh number of matches, which may have shrunk since the
    // page was last shown.
    const qint64 offset = m_list.offsetFor(matching, page);
    // How deep the page lies from the nearer end, as page() reads the back half in reverse. With
    // 1000 matches and pages of 25, offset 50 gives 75, and offset 900 gives min(900, 100) + 25 =
    // 125. The latter is an upper bound: page() then skips 75 rows and reads 25.
    const qint64 pageEnd = std::min(offset, matching - offset) + m_list.pageSize();
    // The search plan is fitted to this page's depth, so it may select rows in another way than
    // the plan that counted them.
    QList<TaskRow> rows = m_query.page(
        userId, m_filter, search.forPage(matching, counts.total, pageEnd, QStringLiteral("tasks")),
        m_list.sortColumn(), m_list.sortOrder(), offset, m_list.pageSize(), matching);
    // An empty list cannot serve as the test: page() returns one on failure and also when nothing
    // matches.
    if (m_query.lastError().isValid()) {
        fail(couldNot, m_query.lastError());
        return;
    }

    // "Active" means done throughout: m_activeCount holds the rows with active = 1 and
    // m_inactiveCount the pending ones.
    m_totalCount = int(counts.total);
    m_activeCount = int(counts.done);
    m_inactiveCount = int(counts.pending);
    Q_EMIT countsChanged();
    m_list.paginate(matching, page);
    m_lowLevelCount = int(counts.low);
    m_midLevelCount = int(counts.medium);
    m_highLevelCount = int(counts.high);
    Q_EMIT countsLevelChanged();
    if (m_model)
        m_model->setRows(std::move(rows));
    // Cleared only after a full success: when the load made on showing the list fails, the mark
    // stays and the next showing tries again.
    m_listStale = false;
    setLastError(QString());
}

// --- writes ---

bool TaskService::execWrite(QSqlQuery &query, const QString &couldNot)
{
    bool done = false;
    QSqlError error;
    {
        // The scope ends with this block, so the reload and the tasksChanged handlers below run
        // outside it. The error is explained while the scope still exists and is copied out for
        // use afterwards.
        const WriteScope scope(m_db->database());
        if (!scope.isOpen())
            return fail(couldNot, scope.error());
        done = query.exec();
        error = scope.explain(query.lastError());
    }
    // Read before finish(), which ends the statement's active state.
    const int affected = done ? query.numRowsAffected() : 0;
    query.finish();
    if (!done)
        return fail(couldNot, error);
    // Deleted meanwhile in another window, or never the user's: nothing was saved.
    if (affected <= 0) {
        setLastError(couldNot + QLatin1String(": ") + tr("the task no longer exists."));
        return false;
    }
    // Cleared before the reload, so that an error from the reload itself stays visible. With the
    // list hidden no load runs, and this is what removes an old message.
    setLastError(QString());
    reloadShown();
    Q_EMIT tasksChanged();
    return true;
}

bool TaskService::createTask(const QString &name, const QDateTime &expireAt, bool active, int level,
                             int customerId, const QString &notes)
{
    if (!ready())
        return false;
    // A name of blanks alone is turned down without a message or a write.
    const QString trimmedName = name.trimmed();
    if (trimmedName.isEmpty())
        return false;
    const QString couldNot = tr("Could not save the task");
    // Both texts are checked before anything is bound, so a refused task leaves no trace in the
    // database.
    if (!InputText::storable(QStringList{ name, notes })) {
        setLastError(InputText::refusedMessage(couldNot));
        return false;
    }
    const std::shared_ptr<QSqlQuery> prepared = statement(kInsertSql);
    QSqlQuery &query = *prepared;
    // :uid is the owner's id, whereas the column named uid is the task's own identifier and takes
    // :taskUid.
    query.bindValue(QStringLiteral(":uid"), m_auth->userId());
    // Has to supply :name_key and :name_sort along with :name, as nothing else here binds them;
    // the search and the name order depend on these keys.
    TextKeys::bindSortable(query, QStringLiteral(":name"), trimmedName);
    query.bindValue(QStringLiteral(":active"), active ? 1 : 0);
    query.bindValue(QStringLiteral(":notes"), notes.trimmed());
    bindDue(query, expireAt);
    query.bindValue(QStringLiteral(":level"), level);
    query.bindValue(QStringLiteral(":customerId"), customerId);
    query.bindValue(QStringLiteral(":taskUid"), QUuid::createUuid().toString(QUuid::WithoutBraces));
    bindWriteTime(query);
    return execWrite(query, couldNot);
}

bool TaskService::updateTask(int id, const QString &name, bool active, const QDateTime &expireAt,
                             int level, int customerId, const QString &notes)
{
    // Ids of stored tasks are positive, so 0 or less names no task and is refused silently.
    if (!ready() || id <= 0)
        return false;
    const QString couldNot = tr("Could not save the task");
    if (!InputText::storable(QStringList{ name, notes })) {
        setLastError(InputText::refusedMessage(couldNot));
        return false;
    }
    // Every editable field is overwritten, so the caller must pass the unchanged ones too. A
    // customer that is not the user's is stored as 0 by the statement.
    const std::shared_ptr<QSqlQuery> prepared = statement(kUpdateSql);
    QSqlQuery &query = *prepared;
    TextKeys::bindSortable(query, QStringLiteral(":name"), name.trimmed());
    query.bindValue(QStringLiteral(":active"), active ? 1 : 0);
    query.bindValue(QStringLiteral(":notes"), notes.trimmed());
    bindDue(query, expireAt);
    query.bindValue(QStringLiteral(":id"), id);
    query.bindValue(QStringLiteral(":uid"), m_auth->userId());
    query.bindValue(QStringLiteral(":level"), level);
    query.bindValue(QStringLiteral(":customerId"), customerId);
    bindWriteTime(query);
    return execWrite(query, couldNot);
}

bool TaskService::updateTaskDone(int id, bool active)
{
    if (!ready() || id <= 0)
        return false;
    // Sets a given state, so calling it twice is harmless; toggleDone() would flip the task back.
    const std::shared_ptr<QSqlQuery> prepared = statement(kUpdateDoneSql);
    QSqlQuery &query = *prepared;
    query.bindValue(QStringLiteral(":active"), active ? 1 : 0);
    query.bindValue(QStringLiteral(":id"), id);
    query.bindValue(QStringLiteral(":uid"), m_auth->userId());
    bindWriteTime(query);
    return execWrite(query, tr("Could not save the task"));
}

bool TaskService::toggleDone(int id)
{
    if (!ready() || id <= 0)
        return false;
    // The caller need not know the present state. Toggling a done task off and on again gives it a
    // new completion time.
    const std::shared_ptr<QSqlQuery> prepared = statement(kToggleDoneSql);
    QSqlQuery &query = *prepared;
    query.bindValue(QStringLiteral(":id"), id);
    query.bindValue(QStringLiteral(":uid"), m_auth->userId());
    bindWriteTime(query);
    return execWrite(query, tr("Could not save the task"));
}

int TaskService::levelBand(int level) const
{
    return int(LevelBand::of(level));
}

int TaskService::levelFilterValue(int band) const
{
    // Tested as a plain number before the cast, so that no value outside the enumeration reaches
    // filterValue(). The result -1 is the filter's "all levels".
    if (band < LevelBand::Low || band > LevelBand::High)
        return -1;
    return LevelBand::filterValue(LevelBand::Band(band));
}

bool TaskService::deleteTask(int id)
{
    if (!ready() || id <= 0)
        return false;
    // The last argument asks for the deleted rows to be kept, which is worth doing only when
    // m_undo is there to offer them back.
    TaskDeletion::Result result = TaskDeletion::remove(
        *m_db, kDeleteOneCondition,
        { { QStringLiteral(":id"), id }, { QStringLiteral(":uid"), m_auth->userId() } },
        m_undo != nullptr);
    const QString couldNot = tr("Could not delete the task");
    if (!result.ok)
        return fail(couldNot, result.error);
    // Deleted meanwhile in another window, or never the user's: nothing was deleted.
    if (result.deleted <= 0) {
        setLastError(couldNot + QLatin1String(": ") + tr("the task no longer exists."));
        return false;
    }
    setLastError(QString());
    if (result.kept) {
        // The name is read into a local before the rows are moved: within one call the order of
        // the arguments is not fixed, and the move could empty result.kept first.
        const QString name =
            result.kept->first(QStringLiteral("tasks"), QStringLiteral("name")).toString();
        offerUndo(std::move(result.kept), DeleteUndo::deletedName(name));
    }
    reloadShown();
    Q_EMIT tasksChanged();
    return true;
}

bool TaskService::deleteAllInactive()
{
    // Removes the done tasks, those with active = 1, whatever the name suggests. A second request
    // is refused while one is under way.
    if (!ready() || working())
        return false;
    // On this path true means that the deletion has started; its outcome arrives later through
    // deletedDone().
    if (m_worker)
        return deleteDoneOnWorker();
    TaskDeletion::Result result =
        TaskDeletion::remove(*m_db, kDeleteDoneCondition,
                             { { QStringLiteral(":uid"), m_auth->userId() } }, m_undo != nullptr);
    // Taken before the result is moved away on the next line.
    const bool ok = result.ok;
    deletedDone(std::move(result), nullptr);
    return ok;
}

// The same transaction as on the service's connection, on the worker's: hundreds of thousands
// of rows take seconds, and the window goes on meanwhile.
bool TaskService::deleteDoneOnWorker()
{
    // The user and the undo choice are captured as values here, so the job on the worker reads
    // none of the service's members.
    const int userId = m_auth->userId();
    const bool keep = m_undo != nullptr;
    // The done tasks as the page counts them, in the user's way of writing numbers.
    const QString label = tr("Deleting %Ln done task(s)…", nullptr, m_activeCount);
    // Carries the result from the job to the closing callback. It owns the kept rows through a
    // unique pointer, so it cannot be copied into the QVariant that the job returns.
    auto outcome = std::make_shared<TaskDeletion::Result>();
    // Becomes null if the service is destroyed before the job ends; the worker is captured
    // separately so that the kept rows can still be disposed of then.
    QPointer<TaskService> self(this);
    DatabaseWorker *worker = m_worker;
    const bool started = m_worker->start(
        label, false,
        [outcome, userId, keep](DbManager &db, JobControl &) {
            *outcome = TaskDeletion::remove(db, kDeleteDoneCondition,
                                            { { QStringLiteral(":uid"), userId } }, keep);
            return QVariant();
        },
        [self, outcome, userId, worker](const QVariant &) {
            // Compared with the user who asked: an offer to undo must not bring back one user's
            // tasks in another's session.
            if (self && self->m_auth->userId() == userId) {
                self->deletedDone(std::move(*outcome), worker);
                return;
            }
            // Signed out meanwhile: nothing to offer to whoever comes next.
            if (self)
                self->setWorkLabel(QString());
            // The rows were kept on the worker's connection, so they are handed back to it rather
            // than dropped here.
            worker->dispose(std::move(outcome->kept));
        });
    if (!started) { // an import, an export or a backup is under way there
        setLastError(
            StorageFault::message(tr("Could not delete the done tasks"), StorageFault::Busy));
        return false;
    }
    // Set only once the job has been accepted, so a refusal does not announce work that never
    // began.
    setWorkLabel(label);
    return true;
}

void TaskService::deletedDone(TaskDeletion::Result result, DatabaseWorker *home)
{
    // Both ways of deleting end here, and the label is cleared first so that failure and success
    // alike end the working state. `home` is the worker whose connection made the kept rows, or
    // null for the service's own.
    setWorkLabel(QString());
    if (!result.ok) {
        fail(tr("Could not delete the done tasks"), result.error);
        if (home)
            home->dispose(std::move(result.kept));
        return;
    }
    // Unlike deleteTask(), finding nothing to delete is no error here.
    setLastError(QString());
    if (result.kept)
        offerUndo(std::move(result.kept), DeleteUndo::deletedDone(result.deleted), home);
    reloadShown();
}

void TaskService::setWorkLabel(const QString &label)
{
    // An empty label stands for no work, and workingChanged follows each change of the text.
    if (label == m_workLabel)
        return;
    m_workLabel = label;
    Q_EMIT workingChanged();
}

void TaskService::offerUndo(std::unique_ptr<DeletedRows> rows, const QString &message,
                            DatabaseWorker *home)
{
    // Every view shows the tasks that came back, as after any other write.
    QPointer<TaskService> self(this);
    // m_undo is used without a check because rows are kept only when it was set at the time of the
    // deletion. The callback tests `self`, as the offer may outlive the service.
    m_undo->offer(
        std::move(rows), message,
        [self] {
            if (!self)
                return;
            self->reloadShown();
            Q_EMIT self->tasksChanged();
        },
        home);
}

// --- statistics ---

void TaskService::loadStatistics(const QString &expireFrom, const QString &expireTo)
{
    if (!ready())
        return;
    // Trimmed once, so that the stored range, the query and the getters all use the same text.
    const QString from = expireFrom.trimmed();
    const QString to = expireTo.trimmed();
    // Stored whatever the outcome, as the page asked for them.
    m_statsFrom = from;
    m_statsTo = to;
    m_list.settings().setValue(kKeyStatsFrom, from);
    m_list.settings().setValue(kKeyStatsTo, to);

    // Filled apart from the members, so a failed read cannot leave the chart half replaced.
    DailyStatistics::Days days;
    QSqlError error;
    // The chart keeps its last days rather than show a short or empty range as the truth.
    if (!m_statistics.load(m_auth->userId(), from, to, QDate::currentDate(), &days, &error)) {
        fail(tr("Could not read the tasks"), error);
        return;
    }
    // All three lists change before the one signal, so the chart never pairs the labels of one
    // range with the totals of another.
    m_dailyLabels = days.labels;
    m_dailyTotals = days.totals;
    m_dailyCompleted = days.completed;
    Q_EMIT statisticsChanged();
    setLastError(QString());
}

QString TaskService::statsExpireFrom() const
{
    // The range last asked for, even if reading it failed; the chart may then still show the days
    // of an earlier range.
    return m_statsFrom;
}

QString TaskService::statsExpireTo() const
{
    return m_statsTo;
}
