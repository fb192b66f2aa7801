#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>

class AuthService;
class DatabaseWorker;
class DbManager;
class JobControl;
class SettingsService;
class TaskService;

// The Tasks page's export and import of iCalendar files: both run on the database worker,
// with its progress and cancel; the outcome is a report for the page to show.
class TaskExchange : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool importing READ importing NOTIFY busyChanged)
    // 0..1, or -1 while the job has not said how much there is.
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QString report READ report NOTIFY reportChanged)
    Q_PROPERTY(bool succeeded READ succeeded NOTIFY reportChanged)
    // The last import's counts, for the page and the tests.
    Q_PROPERTY(QVariantMap lastImport READ lastImport NOTIFY reportChanged)
    // Where the save dialog starts: dayledger-tasks.ics in the user's documents.
    Q_PROPERTY(QUrl defaultExportFile READ defaultExportFile CONSTANT)
public:
    TaskExchange(DatabaseWorker *worker, AuthService *auth, TaskService *tasks,
                 QObject *parent = nullptr);

    // Where the reminder lead time comes from, for the reminders an export writes.
    void setSettings(SettingsService *settings) { m_settings = settings; }

    bool busy() const { return m_running; }
    bool importing() const { return m_running && m_importing; }
    double progress() const;
    QString report() const { return m_report; }
    bool succeeded() const { return m_succeeded; }
    QVariantMap lastImport() const { return m_lastImport; }
    QUrl defaultExportFile() const;

    // The signed-in user's tasks, all or only those the list's search and filters match.
    Q_INVOKABLE bool exportTasks(const QUrl &file, bool onlyMatching);
    Q_INVOKABLE bool importTasks(const QUrl &file);
    Q_INVOKABLE void cancel();

Q_SIGNALS:
    void busyChanged();
    void progressChanged();
    void reportChanged();
    void finished(bool succeeded);

private:
    bool start(const QString &label, bool importing,
               std::function<QVariant(DbManager &, JobControl &)> job);
    void finish(bool succeeded, const QString &report);

    DatabaseWorker *m_worker;
    AuthService *m_auth;
    TaskService *m_tasks;
    SettingsService *m_settings = nullptr;
    bool m_running = false;
    bool m_importing = false;
    QString m_report;
    bool m_succeeded = false;
    QVariantMap m_lastImport;
};
