#pragma once

#include "IcalTimezones.h"
#include "IcsReader.h"
#include "TaskVtodo.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

// Task fields to a VTODO and back, for files and sync alike. What a VTODO holds that has no
// task field travels along in TaskVtodo::extra as it was written, byte for byte: its other
// properties and components, a DUE in the form it had (written back while the due time is the
// same), and after the VTODO the components that go with it (the zones it names, the changed
// occurrences of a resource).
class TaskVtodoMapper
{
    Q_DECLARE_TR_FUNCTIONS(TaskVtodoMapper)

public:
    // What made a VTODO unreadable: the line at fault (0: none known) and a sentence.
    struct Problem
    {
        qint64 line = 0;
        QString message;
        bool isEmpty() const { return message.isEmpty(); }
    };
    using CustomerLookup = std::function<bool(const QString &name)>;

    // A task as iCalendar: its VTODO, the components kept beside it, the VTIMEZONEs kept
    // with them by TZID, and the TZIDs that the VTODO and those components name.
    struct Written
    {
        QByteArray vtodo;
        QByteArrayList others;
        QHash<QString, QByteArray> zones;
        QStringList tzids;
    };

    static QByteArray productId();

    // `stamp` is the DTSTAMP: when this text was made. `reminderMinutes` >= 0 gives a pending
    // task with a due time its reminder as a VALARM that many minutes before, marked as ours.
    static Written write(const TaskVtodo &task, const QDateTime &stamp, int reminderMinutes = -1);
    // Reads a VTODO as written. `isCustomer` tells which CONTACT names link to one of the
    // user's customers. A value that a field cannot take makes it a Problem; an empty one is
    // no value.
    static Problem fromVtodo(const IcsReader::Child &vtodo, const CustomerLookup &isCustomer,
                             TaskVtodo *task);
    // The due instant of a written DUE, with the calendar's zones; `source` tells where the
    // zone's rules came from (a zone nobody knows is read as local time).
    static QDateTime resolveDue(const VtodoDue &due, const IcalTimezones &zones,
                                IcalTimezones::Source *source = nullptr);

    // The PRIORITY of a level, 0 for none (level 1), and the level of a PRIORITY: each is the
    // other's inverse, so that either side's value survives a round trip.
    static int priorityOfLevel(int level);
    static int levelOfPriority(int priority);
    // Our own level when the priority is the one written for it (by this version, or the band's
    // priority by the earlier ones); otherwise, another app changed it, the priority's level.
    // `ownLevel` 0 is none.
    static int importedLevel(int priority, int ownLevel);
};
