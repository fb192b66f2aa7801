#pragma once

#include "IcalComponent.h"
#include "TaskVtodo.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QString>

#include <functional>

class IcalTimezones;

// Task fields to a VTODO and back, for files and sync alike. A VTODO's properties that have no
// task field travel along unchanged in TaskVtodo::extra.
class TaskVtodoMapper
{
    Q_DECLARE_TR_FUNCTIONS(TaskVtodoMapper)

public:
    // What made a VTODO unreadable: the property at fault and a sentence for the user.
    struct Problem
    {
        QByteArray property;
        QString message;
        bool isEmpty() const { return message.isEmpty(); }
    };
    using CustomerLookup = std::function<bool(const QString &name)>;

    static QByteArray productId();

    // `stamp` is the DTSTAMP: when this VTODO text was made.
    static IcalComponent toVtodo(const TaskVtodo &task, const QDateTime &stamp);
    // Reads a VTODO; what the task has no field for is left in the component and becomes
    // task->extra. `isCustomer` tells which CONTACT names link to one of the user's customers.
    static Problem fromVtodo(IcalComponent &vtodo, const CustomerLookup &isCustomer,
                             TaskVtodo *task);
    // The due instant of a written DUE, with the calendar's zones.
    static QDateTime resolveDue(const VtodoDue &due, const IcalTimezones &zones);

    // PRIORITY of a level's band: high 1, medium 5, low 9.
    static int priorityOfLevel(int level);
    // A level for a PRIORITY (1-4 high, 5 medium, 6-9 low, 0 none).
    static int levelOfPriority(int priority);
    // Our own level when it lies in the band of the priority, which another app may have
    // changed since; otherwise the priority's level. `ownLevel` 0 is none.
    static int importedLevel(int priority, int ownLevel);
};
