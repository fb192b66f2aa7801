#include "TaskService.h"

#include <QVariantMap>

TaskService::TaskService(DbManager *, AuthService *, TaskTableModel *, QObject *parent)
    : QObject(parent)
{
}

QVariantMap TaskService::nextDueTask(int) { return {}; }
