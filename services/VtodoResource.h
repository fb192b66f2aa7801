#pragma once

#include "TaskVtodoMapper.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// A task as one calendar object resource on a CalDAV server: a VCALENDAR holding its VTODO,
// the VTIMEZONE of every zone it names, and the other components that came with it from the
// server (the changed occurrences of a repeating task, other apps' own), which go back as the
// server had them.
namespace VtodoResource {

QByteArray text(const TaskVtodo &task, const QDateTime &stamp);
// The resource's task (its first VTODO that is no changed occurrence), with local due times
// resolved through the resource's own VTIMEZONEs, and the rest of the resource kept in
// task->extra. False for a resource without one, and for one whose due time is in a zone that
// can be followed neither by its rules nor by the system's zone of its name; `problem` then
// says why.
bool read(const QByteArray &text, const TaskVtodoMapper::CustomerLookup &isCustomer,
          TaskVtodo *task, QString *problem = nullptr);

} // namespace VtodoResource
