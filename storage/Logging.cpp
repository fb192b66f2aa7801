/*
 * Defines the logging categories that the header declares; with no severity given, each starts
 * with all message types enabled unless logging rules change it.
 */
#include "Logging.h"

Q_LOGGING_CATEGORY(lcApp, "dayledger.app")
Q_LOGGING_CATEGORY(lcStorage, "dayledger.storage")
Q_LOGGING_CATEGORY(lcAuth, "dayledger.auth")
Q_LOGGING_CATEGORY(lcTasks, "dayledger.tasks")
Q_LOGGING_CATEGORY(lcCustomers, "dayledger.customers")
Q_LOGGING_CATEGORY(lcModels, "dayledger.models")
Q_LOGGING_CATEGORY(lcReminders, "dayledger.reminders")
Q_LOGGING_CATEGORY(lcSettings, "dayledger.settings")
Q_LOGGING_CATEGORY(lcSync, "dayledger.sync")
