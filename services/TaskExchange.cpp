/*
 * Runs a task export or import as one job on the database worker and turns its outcome into
 * properties and signals for the page. exportTasks() and importTasks() gather on the caller's side
 * what the job needs and pass a lambda to start(). The job returns a map, from which the
 * completion callback reads "ok" and "summary" for finish(). m_running goes up once the worker has
 * taken the job and down in finish(); it gates progress, cancel and a second start.
 */
#include "TaskExchange.h"

#include "AuthService.h"
#include "DatabaseWorker.h"
#include "IcsExporter.h"
#include "IcsImporter.h"
#include "Logging.h"
#include "SettingsService.h"
#include "TaskListQuery.h"
#include "TaskService.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <optional>

TaskExchange::TaskExchange(DatabaseWorker *worker, AuthService *auth, TaskService *tasks,
                           QObject *parent)
    : QObject(parent)
    , m_worker(worker)
    , m_auth(auth)
    , m_tasks(tasks)
{
    // The worker can be busy with a job that is not this object's, so its progress is passed on
    // only while m_running is set.
    connect(m_worker, &DatabaseWorker::progressChanged, this, [this] {
        if (m_running)
            Q_EMIT progressChanged();
    });
    // The report tells of one account's tasks: the next one to sign in starts without it.
    if (m_auth)
        connect(m_auth, &AuthService::loggedOut, this, [this] {
            m_report.clear();
            m_succeeded = false;
            m_lastImport.clear();
            Q_EMIT reportChanged();
        });
}

double TaskExchange::progress() const
{
    // Idle gives the same -1 as a job of unknown size; only busy tells the two apart.
    return m_running ? m_worker->progress() : -1.0;
}

QUrl TaskExchange::defaultExportFile() const
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The home folder stands in when the system names no documents folder or names one that does
    // not exist.
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    return QUrl::fromLocalFile(folder + QStringLiteral("/dayledger-tasks.ics"));
}

bool TaskExchange::start(const QString &label, bool importing,
                         std::function<QVariant(DbManager &, JobControl &)> job)
{
    // This refusal is silent: no report and no finished(). A refusal by the worker, below, goes
    // through finish() and gives both.
    if (m_running || !m_auth || !m_auth->loggedIn())
        return false;
    const bool started =
        m_worker->start(label, true, std::move(job), [this, importing](const QVariant &result) {
            const QVariantMap outcome = result.toMap();
            if (importing) {
                // Set before finish(), because lastImport is announced by the reportChanged()
                // emitted there. A failed import replaces the last one's counts too.
                m_lastImport = outcome;
                // Whatever was written shows at once in the list, the calendar and the chart.
                if (outcome.value(QStringLiteral("ok")).toBool() && m_tasks) {
                    m_tasks->onTasksChanged();
                    Q_EMIT m_tasks->tasksChanged();
                }
            }
            finish(outcome.value(QStringLiteral("ok")).toBool(),
                   outcome.value(QStringLiteral("summary")).toString());
        });
    if (!started) {
        // m_running is still false here, so finish() emits the report and finished(false) but no
        // change of busy or progress.
        finish(false, tr("Another long task is under way; try again when it is done."));
        return false;
    }
    // Set after the worker's start() has returned, which relies on the callback coming later: had
    // finish() already run, this line would leave the object busy for good.
    m_running = true;
    m_importing = importing;
    Q_EMIT busyChanged();
    Q_EMIT progressChanged();
    return true;
}

void TaskExchange::finish(bool succeeded, const QString &report)
{
    // Remembered before the flag is cleared, so that busy and progress are announced only if they
    // did change. All fields are set before the first signal, and a slot therefore reads the new
    // state.
    const bool wasRunning = m_running;
    m_running = false;
    m_succeeded = succeeded;
    m_report = report;
    if (!succeeded)
        qCWarning(lcTasks).noquote() << report;
    Q_EMIT reportChanged();
    if (wasRunning) {
        Q_EMIT busyChanged();
        Q_EMIT progressChanged();
    }
    Q_EMIT finished(succeeded);
}

bool TaskExchange::exportTasks(const QUrl &file, bool onlyMatching)
{
    const QString path = file.isLocalFile() ? file.toLocalFile() : file.toString();
    if (path.isEmpty())
        return false;
    const int userId = m_auth ? m_auth->userId() : -1;
    // The filter is copied now, so the job keeps to the search as it was at the call, whatever the
    // list shows later. Left empty, it means all tasks.
    std::optional<TaskFilter> filter;
    if (onlyMatching && m_tasks)
        filter = m_tasks->filter();
    // Pending tasks remind in other apps too, as long before as here.
    const int reminderMinutes = m_settings ? m_settings->notifyMinutes() : -1;
    return start(
        tr("Exporting tasks"), false,
        [userId, filter, path, reminderMinutes](DbManager &db, JobControl &control) -> QVariant {
            IcsExporter exporter(db);
            exporter.setReminderMinutes(reminderMinutes);
            const IcsExporter::Result result = exporter.write(userId, filter ? &*filter : nullptr,
                                                              path, control);
            const QString summary = result.ok
                ? TaskExchange::tr("Exported %n task(s) to %1.", nullptr, int(result.exported))
                      .arg(path)
                : result.error;
            return QVariantMap{ { QStringLiteral("ok"), result.ok },
                                { QStringLiteral("summary"), summary } };
        });
}

bool TaskExchange::importTasks(const QUrl &file)
{
    const QString path = file.isLocalFile() ? file.toLocalFile() : file.toString();
    if (path.isEmpty())
        return false;
    const int userId = m_auth ? m_auth->userId() : -1;
    return start(
        tr("Importing tasks"), true,
        [userId, path](DbManager &db, JobControl &control) -> QVariant {
            // Opened inside the job; a failure is packed into the same kind of report as a
            // finished import, so the callback handles both alike.
            QFile input(path);
            if (!input.open(QIODevice::ReadOnly)) {
                IcsImportReport refused;
                refused.error =
                    TaskExchange::tr("%1 cannot be read: %2").arg(path, input.errorString());
                return refused.toVariantMap();
            }
            return IcsImporter(db).read(userId, input, control).toVariantMap();
        });
}

void TaskExchange::cancel()
{
    // Only a job of this object is cancelled. m_running stays set until the job's callback reaches
    // finish().
    if (m_running)
        m_worker->cancel();
}
