#include "NotificationService.h"

NotificationService::NotificationService(TaskService *, SettingsService *, QObject *parent)
    : QObject(parent)
{
}
