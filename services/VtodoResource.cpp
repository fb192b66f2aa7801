/*
 * Writes a task as iCalendar text and reads one back, leaving its properties to TaskVtodoMapper.
 * Reading picks the components out of the calendar first, then detaches them so that each has one
 * owner. The due time is resolved last, as it needs both the mapped task and the zones.
 */
#include "VtodoResource.h"

#include "IcalTimezones.h"

#include <QList>

namespace VtodoResource {

QByteArray text(const TaskVtodo &task, const QDateTime &stamp)
{
    IcalComponent calendar(ICAL_VCALENDAR_COMPONENT);
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar.get(),
                               icalproperty_new_prodid(TaskVtodoMapper::productId().constData()));
    IcalComponent vtodo = TaskVtodoMapper::toVtodo(task, stamp);
    // The calendar owns the VTODO from here; without release() both wrappers would free it.
    icalcomponent_add_component(calendar.get(), vtodo.release());
    return calendar.text();
}

bool read(const QByteArray &text, const TaskVtodoMapper::CustomerLookup &isCustomer,
          TaskVtodo *task)
{
    IcalComponent calendar = IcalComponent::parse(text);
    if (calendar.kind() != ICAL_VCALENDAR_COMPONENT)
        return false;
    IcalTimezones zones;
    icalcomponent *todo = nullptr;
    // Only collected in the loop: removing one there would disturb the iteration, whose position
    // the calendar itself holds.
    QList<icalcomponent *> timezones;
    for (icalcomponent *c = icalcomponent_get_first_component(calendar.get(), ICAL_ANY_COMPONENT);
         c; c = icalcomponent_get_next_component(calendar.get(), ICAL_ANY_COMPONENT)) {
        const icalcomponent_kind kind = icalcomponent_isa(c);
        if (kind == ICAL_VTIMEZONE_COMPONENT)
            timezones.append(c);
        else if (kind == ICAL_VTODO_COMPONENT && !todo
                 && !icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY))
            todo = c;
    }
    if (!todo)
        return false;
    for (icalcomponent *zone : std::as_const(timezones)) {
        // Detached before it is wrapped, or the calendar would free it a second time.
        icalcomponent_remove_component(calendar.get(), zone);
        zones.add(IcalComponent(zone));
    }
    icalcomponent_remove_component(calendar.get(), todo);
    IcalComponent vtodo(todo);
    if (!TaskVtodoMapper::fromVtodo(vtodo, isCustomer, task).isEmpty() || task->uid.isEmpty())
        return false;
    task->due = TaskVtodoMapper::resolveDue(task->writtenDue, zones);
    return true;
}

} // namespace VtodoResource
