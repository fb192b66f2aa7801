/*
 * Turns a task into the text of a calendar resource and back. Writing places the mapper's VTODO in
 * a VCALENDAR after the zone definitions and before the other components. Reading sorts the
 * components into zones, one master VTODO and the rest, fills the task from the master, and then
 * appends the rest to the task's extra text.
 */
#include "VtodoResource.h"

#include "IcalTimezones.h"
#include "IcsReader.h"

#include <QBuffer>

#include <optional>

namespace VtodoResource {

QByteArray text(const TaskVtodo &task, const QDateTime &stamp)
{
    const TaskVtodoMapper::Written written = TaskVtodoMapper::write(task, stamp);
    QByteArray out = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:" + TaskVtodoMapper::productId()
        + "\r\n";
    // The server's own definition where it gave one; it is what the other clients read.
    for (const QString &tzid : written.tzids)
        out += written.zones.contains(tzid) ? written.zones.value(tzid)
                                            : IcalTimezones::definition(tzid);
    out += written.vtodo;
    for (const QByteArray &other : written.others)
        out += other;
    return out + "END:VCALENDAR\r\n";
}

bool read(const QByteArray &text, const TaskVtodoMapper::CustomerLookup &isCustomer,
          TaskVtodo *task, QString *problem)
{
    const auto refuse = [problem](const QString &why) {
        if (problem)
            *problem = why;
        return false;
    };
    QBuffer buffer;
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly);
    IcalTimezones zones;
    QHash<QString, QByteArray> zoneTexts;
    QByteArrayList others;
    std::optional<IcsReader::Child> master;
    IcsReader reader;
    const bool read = reader.read(buffer, [&](IcsReader::Child &child) {
        const QByteArray &name = child.component.name;
        if (name == "VTIMEZONE") {
            const QByteArray zone = child.component.text();
            // Only a zone that the table accepts has its text kept, under its trimmed TZID.
            if (zones.add(zone))
                zoneTexts.insert(
                    QString::fromUtf8(
                        IcalText::valueOf(child.component.find("TZID")->line()).trimmed()),
                    zone);
        } else if (name == "VTODO" && !master && !child.component.find("RECURRENCE-ID")) {
            // The first match wins: a second VTODO without RECURRENCE-ID goes to `others`, like
            // the changed occurrences.
            master = std::move(child);
        } else {
            others.append(child.component.text());
        }
    });
    if (!read)
        return refuse(reader.errorString());
    if (!master)
        return refuse({});
    // The task is filled from here on, so a later refusal leaves it partly set: use it only after
    // true.
    if (const TaskVtodoMapper::Problem bad = TaskVtodoMapper::fromVtodo(*master, isCustomer, task);
        !bad.isEmpty())
        return refuse(bad.message);
    if (task->uid.isEmpty())
        return refuse({});
    IcalTimezones::Source source = IcalTimezones::Source::System;
    // Resolved only after the whole text is read, since a VTIMEZONE may follow the VTODO that
    // names it.
    task->due = TaskVtodoMapper::resolveDue(task->writtenDue, zones, &source);
    if (source == IcalTimezones::Source::Refused)
        return refuse(zones.refusal(task->writtenDue.tzid));

    // The zones that what is kept names, then the other components, as the server has them.
    QByteArray kept;
    const QStringList named = IcalText::tzids(task->extra + others.join());
    for (const QString &tzid : named)
        kept += zoneTexts.value(tzid);
    for (const QByteArray &other : std::as_const(others))
        kept += other;
    // Kept components must come after a VTODO, so an empty one stands in front when the task has
    // no extra text.
    if (!kept.isEmpty())
        task->extra = (task->extra.isEmpty() ? QByteArray("BEGIN:VTODO\r\nEND:VTODO\r\n")
                                             : task->extra)
            + kept;
    return true;
}

} // namespace VtodoResource
