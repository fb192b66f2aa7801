#pragma once

#include <QObject>

class AuthService;
class DbManager;
class TaskTableModel;

// PLACEHOLDER: replaced by the task backend work.
class TaskService : public QObject
{
    Q_OBJECT
public:
    TaskService(DbManager *db, AuthService *auth, TaskTableModel *model, QObject *parent = nullptr);

    Q_INVOKABLE QVariantMap nextDueTask(int withinMinutes);

Q_SIGNALS:
    void tasksChanged();

public Q_SLOTS:
    void onTasksChanged() {}
};
