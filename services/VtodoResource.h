#pragma once

#include "TaskVtodoMapper.h"

#include <QByteArray>
#include <QDateTime>

// A task as one calendar object resource on a CalDAV server: a VCALENDAR holding its VTODO.
namespace VtodoResource {

QByteArray text(const TaskVtodo &task, const QDateTime &stamp);
// The resource's task (its first VTODO that is no changed occurrence), with local due times
// resolved through the resource's own VTIMEZONEs. False for a resource without one.
bool read(const QByteArray &text, const TaskVtodoMapper::CustomerLookup &isCustomer,
          TaskVtodo *task);

} // namespace VtodoResource
