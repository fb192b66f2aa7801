/*
 * Turns one VTODO into a TaskVtodo and back, so that properties the task has no field for survive
 * the round trip. Reading goes entry by entry through fromVtodo, gathers in a Reading what depends
 * on several properties, settles those points in one step and puts the entries still marked as
 * kept into the task's extra text. Writing takes that extra text apart again, writes the task's
 * own fields and then appends the kept entries that those fields do not replace. The written due
 * time is only recorded on reading; resolveDue turns it into an instant once the time zones are
 * known, and write uses the same function to decide whether the old DUE line still holds.
 */
#include "TaskVtodoMapper.h"

#include "IcalText.h"
#include "LevelBand.h"

#include <QList>

#include <cstdlib>

namespace {

// These names are both written and looked for on reading. Changing one makes the level, customer
// or reminder mark in calendars already written go unrecognized.
constexpr char kLevelProperty[] = "X-DAYLEDGER-LEVEL";
constexpr char kCustomerProperty[] = "X-DAYLEDGER-CUSTOMER";
// Inside a VALARM: the reminder is Dayledger's own, made again at every export.
constexpr char kReminderProperty[] = "X-DAYLEDGER-REMINDER";
constexpr char kCrlf[] = "\r\n";

icaltimetype icalUtc(const QDateTime &instant)
{
    return icaltime_from_timet_with_zone(time_t(instant.toSecsSinceEpoch()), 0,
                                         icaltimezone_get_utc_timezone());
}

// libical takes any digits for a date ("2025-02-30" included); a task needs a real one.
bool isRealTime(const icaltimetype &t)
{
    // The null check comes first because a null time has no date to test. QDate then refuses days
    // the month does not have.
    if (icaltime_is_null_time(t) || !QDate(t.year, t.month, t.day).isValid())
        return false;
    return t.is_date
        || (t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60 && t.second >= 0
            && t.second <= 60);
}

QDate dateOf(const icaltimetype &t)
{
    // Expects a time that isRealTime accepted; libical's fields are copied as they are.
    return QDate(t.year, t.month, t.day);
}

// A leap second reads as the last second of its minute.
QTime timeOf(const icaltimetype &t)
{
    return QTime(t.hour, t.minute, std::min(t.second, 59));
}

// A DATE or DATE-TIME value; false when it holds no real date.
bool parseTime(const QByteArray &line, icaltimetype *t)
{
    const QByteArray value = IcalText::valueOf(line).trimmed();
    *t = icaltime_from_string(value.constData());
    return isRealTime(*t);
}

// CREATED, LAST-MODIFIED and COMPLETED are UTC by the standard; a floating one is read as
// local time.
QDateTime instantOf(const icaltimetype &t)
{
    // A value ending in Z is taken as UTC. Otherwise it is local time, and a bare date counts from
    // local midnight.
    if (icaltime_is_utc(t))
        return QDateTime(dateOf(t), timeOf(t), Qt::UTC);
    return IcalTimezones::localToUtc(dateOf(t), t.is_date ? QTime(0, 0) : timeOf(t));
}

// Records how a due time was written without converting it. The order of the tests matters: a bare
// date is a Day whatever its TZID, and a UTC time stays Utc even if the line has a TZID. Only then
// does a TZID make it Zoned, and a time with neither is Floating.
VtodoDue writtenForm(const icaltimetype &t, const QString &tzid)
{
    VtodoDue due;
    due.date = dateOf(t);
    if (t.is_date) {
        due.form = VtodoDue::Day;
        return due;
    }
    due.time = timeOf(t);
    if (icaltime_is_utc(t))
        due.form = VtodoDue::Utc;
    else if (!tzid.isEmpty())
        due.form = VtodoDue::Zoned;
    else
        due.form = VtodoDue::Floating;
    due.tzid = tzid;
    return due;
}

QString tzidOf(const QByteArray &line)
{
    return QString::fromUtf8(IcalText::parameter(line, "TZID"));
}

// The entry's number goes where fromVtodo puts the number of a malformed line, so both kinds of
// problem point to their place in the same way.
TaskVtodoMapper::Problem notReadable(const IcalText::Entry &entry, const QString &what)
{
    return { entry.number, what };
}

TaskVtodoMapper::Problem notRealTime(const IcalText::Entry &entry)
{
    const QByteArray line = entry.line();
    return notReadable(entry,
                       TaskVtodoMapper::tr("%1 \"%2\" is not a real date and time.")
                           .arg(QString::fromUtf8(entry.name),
                                IcsReader::shown(IcalText::valueOf(line).trimmed())));
}

bool isOwnReminder(const IcalText::Entry &entry)
{
    // Only the mark's presence counts, not its value. A VALARM without it came from elsewhere and
    // has to stay in the extra text.
    if (!entry.component || entry.name != "VALARM")
        return false;
    const QList<IcalText::Component> alarm = IcalText::components(entry.text);
    return !alarm.isEmpty() && alarm.first().find(kReminderProperty);
}

// What the pass over a VTODO's entries learns, before the decisions that need all of it.
struct Reading
{
    // One flag per entry of the component, at the same index: true sends the entry to the task's
    // extra text, false means it was taken in or is written anew.
    QList<bool> kept;
    QList<int> contacts;
    // The next four are indexes into the component's entries, with -1 for a property not seen.
    // Should a property occur twice, the later index replaces the earlier one.
    int start = -1;
    int duration = -1;
    int percent = -1;
    int completedAt = -1;
    bool hasDue = false;
    bool hasStatus = false;
    bool statusCompleted = false;
    int priority = 0;
    int ownLevel = 0;
    QString ownCustomer;
    // Holds a value only while completedAt is not -1.
    icaltimetype completed{};
};

// A time property of the task; false (with the problem) for one that is no real time.
TaskVtodoMapper::Problem readTime(const IcalText::Entry &entry, int index, TaskVtodo *task,
                                  Reading &r)
{
    const QByteArray line = entry.line();
    r.kept[index] = false;
    // A property without a value is dropped as if it were absent, rather than failing the whole
    // task.
    if (IcalText::valueOf(line).trimmed().isEmpty())
        return {};
    icaltimetype t{};
    if (!parseTime(line, &t))
        return notRealTime(entry);
    if (entry.name == "CREATED") {
        task->created = instantOf(t);
    } else if (entry.name == "LAST-MODIFIED") {
        task->lastModified = instantOf(t);
    } else if (entry.name == "COMPLETED") {
        r.completed = t;
        r.completedAt = index;
    } else {
        // What remains here is DUE, as readProperty passes on only four names. A UTC due needs no
        // kept line, since dueLine writes the same instant in UTC anyway.
        task->writtenDue = writtenForm(t, tzidOf(line));
        // Kept in the form it had, to be written back while the due time stays.
        r.kept[index] = task->writtenDue.form != VtodoDue::Utc;
    }
    return {};
}

TaskVtodoMapper::Problem readPriority(const IcalText::Entry &entry, Reading &r)
{
    const QByteArray value = IcalText::valueOf(entry.line()).trimmed();
    // An empty PRIORITY leaves the 0 that Reading starts with, the same as having no PRIORITY,
    // which importedLevel turns into level 1 unless the task's own level fits.
    if (value.isEmpty())
        return {};
    bool ok = false;
    r.priority = value.toInt(&ok);
    if (!ok)
        return notReadable(entry,
                           TaskVtodoMapper::tr("PRIORITY \"%1\" is not a whole number.")
                               .arg(IcsReader::shown(value)));
    if (r.priority < 0 || r.priority > 9)
        return notReadable(
            entry, TaskVtodoMapper::tr("PRIORITY %1 is not a number from 0 to 9.").arg(r.priority));
    return {};
}

// Takes in one property: a task field, or a note in `r` for the decisions that need them all.
TaskVtodoMapper::Problem readProperty(const IcalText::Entry &entry, int index, TaskVtodo *task,
                                      Reading &r)
{
    const QByteArray &name = entry.name;
    const auto value = [&entry] { return IcalText::valueOf(entry.line()); };
    // Properties count as taken in unless a branch below marks them as kept. The last branch does
    // so for names without a field here, so a new branch for a property must decide this flag too.
    r.kept[index] = false;
    if (name == "UID") {
        task->uid = IcalText::unescape(value()).trimmed();
    } else if (name == "SUMMARY") {
        task->name = IcalText::unescape(value()).trimmed();
    } else if (name == "DESCRIPTION") {
        task->notes = IcalText::unescape(value()).trimmed();
    } else if (name == "CREATED" || name == "LAST-MODIFIED" || name == "COMPLETED"
               || name == "DUE") {
        return readTime(entry, index, task, r);
    } else if (name == "STATUS") {
        const QByteArray status = value().trimmed().toUpper();
        // Both flags add up over repeated STATUS lines, so one COMPLETED among them is enough to
        // make the task done.
        r.hasStatus = r.hasStatus || !status.isEmpty();
        r.statusCompleted = r.statusCompleted || status == "COMPLETED";
        // Another app's states hold while the task stays pending.
        r.kept[index] = !status.isEmpty() && status != "COMPLETED" && status != "NEEDS-ACTION";
    } else if (name == "PRIORITY") {
        return readPriority(entry, r);
    } else if (name == kLevelProperty) {
        // Text that is no number gives 0, which importedLevel rejects as outside 1 to 100.
        r.ownLevel = IcalText::unescape(value()).trimmed().toInt();
    } else if (name == kCustomerProperty) {
        r.ownCustomer = IcalText::unescape(value());
    } else if (name == "DTSTAMP" || name == "DURATION") {
        // DTSTAMP is made anew; DURATION is folded into the due time (DUE and DURATION may
        // not stand side by side).
        if (name == "DURATION")
            r.duration = index;
    } else {
        // DTSTART, PERCENT-COMPLETE and CONTACT stay in the extra text, but their places are noted
        // because later decisions read them or take them out again.
        r.kept[index] = true;
        if (name == "DTSTART")
            r.start = index;
        else if (name == "PERCENT-COMPLETE")
            r.percent = index;
        else if (name == "CONTACT")
            r.contacts.append(index);
    }
    return {};
}

// The due time of DTSTART plus DURATION, for a VTODO without DUE.
TaskVtodoMapper::Problem readStartAndDuration(const IcalText::Component &c, const Reading &r,
                                              TaskVtodo *task)
{
    // A DUE takes precedence, and a start or a duration alone gives no due time. The DURATION
    // entry has been dropped by then in every case.
    if (r.hasDue || r.start < 0 || r.duration < 0)
        return {};
    const IcalText::Entry &start = c.entries[r.start];
    const IcalText::Entry &duration = c.entries[r.duration];
    icaltimetype from{};
    if (!parseTime(start.line(), &from))
        return notRealTime(start);
    const QByteArray length = IcalText::valueOf(duration.line()).trimmed();
    const icaldurationtype span = icaldurationtype_from_string(length.constData());
    if (icaldurationtype_is_bad_duration(span))
        return notReadable(duration,
                           TaskVtodoMapper::tr("DURATION \"%1\" is not a length of time.")
                               .arg(IcsReader::shown(length)));
    // The sum keeps the form and zone of DTSTART: 20250310T090000Z with PT1H30M becomes a Utc due
    // of 10:30 that day. DTSTART itself stays kept.
    task->writtenDue = writtenForm(icaltime_add(from, span), tzidOf(start.line()));
    return {};
}

// The decisions that need every property: done, the level and the customer.
void concludeReading(const IcalText::Component &c, Reading &r,
                     const TaskVtodoMapper::CustomerLookup &isCustomer, TaskVtodo *task)
{
    // STATUS outweighs COMPLETED: a task with STATUS:NEEDS-ACTION and a COMPLETED time stays
    // pending, while a COMPLETED time without any STATUS makes it done.
    task->done = r.statusCompleted || (!r.hasStatus && r.completedAt >= 0);
    if (task->done) {
        if (r.completedAt >= 0)
            task->completed = instantOf(r.completed);
        // For a done task write sets 100 percent itself, so the percentage read is not carried
        // along.
        if (r.percent >= 0)
            r.kept[r.percent] = false;
    }
    task->level = TaskVtodoMapper::importedLevel(r.priority, r.ownLevel);

    // Our own customer property names the customer exactly; other apps have only CONTACT.
    if (!r.ownCustomer.isEmpty() && isCustomer(r.ownCustomer))
        task->customerName = r.ownCustomer;
    // With a customer already found, only a CONTACT of exactly that name is taken; otherwise the
    // first one that names a customer is. Just that entry leaves the extra text, as write makes it
    // again from customerName, and the other contacts stay.
    for (const int index : std::as_const(r.contacts)) {
        const QString name = IcalText::unescape(IcalText::valueOf(c.entries[index].line()));
        if (task->customerName.isEmpty() ? isCustomer(name) : name == task->customerName) {
            task->customerName = name;
            r.kept[index] = false;
            break;
        }
    }
}

// One property as libical writes it, folded and escaped.
QByteArray lineOf(icalproperty *property)
{
    // Takes ownership of the property. The _r form returns memory the caller must free, so the
    // text is copied before both are released.
    char *text = icalproperty_as_ical_string_r(property);
    QByteArray line(text);
    std::free(text);
    icalproperty_free(property);
    return line;
}

// An X- property: libical escapes only some characters of an X- value, so the line is ours.
QByteArray xLine(const char *name, const QString &value)
{
    // The inner parentheses matter: name + ':' on its own would add 58 to the char pointer instead
    // of joining text.
    return IcalText::folded(name + (':' + IcalText::escape(value)));
}

QByteArray reminderText(const TaskVtodo &task, int minutes)
{
    IcalComponent alarm(ICAL_VALARM_COMPONENT);
    icalcomponent *a = alarm.get();
    icalcomponent_add_property(a, icalproperty_new_action(ICAL_ACTION_DISPLAY));
    icaltriggertype trigger{};
    trigger.time = icaltime_null_time();
    // The trigger is a negative length in seconds, so 15 minutes gives -900. RELATED=END below
    // ties it to the due time; without it an alarm counts from the start.
    trigger.duration = icaldurationtype_from_int(-60 * minutes);
    icalproperty *when = icalproperty_new_trigger(trigger);
    icalproperty_add_parameter(when, icalparameter_new_related(ICAL_RELATED_END));
    icalcomponent_add_property(a, when);
    icalcomponent_add_property(a, icalproperty_new_description(task.name.toUtf8().constData()));
    icalproperty *mark = icalproperty_new_x("TRUE");
    icalproperty_set_x_name(mark, kReminderProperty);
    // The component owns each property once it is added, so none of them is freed here.
    icalcomponent_add_property(a, mark);
    return alarm.text();
}

// The DUE to write: the one the task was read with, while it still names the due time and
// its zone can be given, else the due time in UTC.
QByteArray dueLine(const TaskVtodo &task, const IcalText::Entry *kept,
                   const QHash<QString, QByteArray> &zones)
{
    if (!task.due.isValid())
        return {};
    // For example, a kept whole-day DUE of 2025-03-10 resolves to 23:59 local time. While the task
    // is still due then, the line is returned unchanged; once the user moves it to 18:00, the
    // comparison fails and the new time is written in UTC.
    if (kept) {
        const QByteArray line = kept->line();
        icaltimetype t{};
        if (parseTime(line, &t)) {
            const VtodoDue form = writtenForm(t, tzidOf(line));
            const auto known = IcalTimezones::ofText(
                form.form == VtodoDue::Zoned ? zones.value(form.tzid) : QByteArray());
            IcalTimezones::Source source = IcalTimezones::Source::System;
            const QDateTime at = TaskVtodoMapper::resolveDue(form, *known, &source);
            // A TZID may only be written if its zone can be described: the task's kept VTIMEZONE
            // gives it, or the system has a definition for it. Utc, Floating and Day forms need no
            // zone.
            const bool definable = form.form != VtodoDue::Zoned
                || source == IcalTimezones::Source::Calendar
                || (source == IcalTimezones::Source::System
                    && !IcalTimezones::definition(form.tzid).isEmpty());
            // Compared in whole seconds, the precision iCalendar times have, so milliseconds in
            // the task's due time do not force a rewrite.
            if (definable && at.isValid() && at.toSecsSinceEpoch() == task.due.toSecsSinceEpoch())
                return kept->text;
        }
    }
    return lineOf(icalproperty_new_due(icalUtc(task.due)));
}

// The task's kept VTODO entries; the components kept after it go to `out`.
IcalText::Component splitExtra(const TaskVtodo &task, TaskVtodoMapper::Written *out)
{
    IcalText::Component kept;
    if (task.extra.isEmpty())
        return kept;
    QList<IcalText::Component> parts = IcalText::components(task.extra);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        IcalText::Component &part = parts[i];
        // Only a VTODO in first place holds the task's own entries. Time zones are sorted by their
        // TZID, a later one replacing an earlier one of the same name, and other components are
        // passed on as text.
        if (i == 0 && part.name == "VTODO") {
            kept = std::move(part);
        } else if (part.name == "VTIMEZONE") {
            const IcalText::Entry *tzid = part.find("TZID");
            if (tzid)
                out->zones.insert(QString::fromUtf8(IcalText::valueOf(tzid->line()).trimmed()),
                                  part.text());
        } else {
            out->others.append(part.text());
        }
    }
    return kept;
}

} // namespace

QByteArray TaskVtodoMapper::productId()
{
    return QByteArrayLiteral("-//Brisvale//Dayledger 1.0//EN");
}

int TaskVtodoMapper::priorityOfLevel(int level)
{
    // The lowest level of each priority from 1 to 9, in falling order, so the first floor reached
    // decides: level 42 misses 81, 71, 61 and 51 but reaches 21, which gives 5. Level 1 reaches
    // none and gives 0, for which write leaves PRIORITY out.
    static const int kFloor[] = { 81, 71, 61, 51, 21, 16, 11, 6, 2 };
    for (int priority = 1; priority <= 9; ++priority) {
        if (level >= kFloor[priority - 1])
            return priority;
    }
    return 0;
}

int TaskVtodoMapper::levelOfPriority(int priority)
{
    // Each level lies within the range that priorityOfLevel maps to the same priority, such as 35
    // for 5 and 1 for 0. Change both tables together, or a priority would shift on being read and
    // written again.
    static const int kLevel[] = { 1, 90, 80, 70, 60, 35, 20, 15, 10, 5 };
    return priority >= 0 && priority <= 9 ? kLevel[priority] : 1;
}

int TaskVtodoMapper::importedLevel(int priority, int ownLevel)
{
    // The exact level counts only while PRIORITY still agrees with it. Level 42 is written with
    // priority 5 and comes back as 42; if another app sets the priority to 2, the own level is
    // passed over and the result is 80.
    if (ownLevel >= 1 && ownLevel <= 100) {
        if (priorityOfLevel(ownLevel) == priority)
            return ownLevel;
        // Earlier versions wrote each band's priority: 1, 5 or 9.
        const bool bandPriority = priority == 1 || priority == 5 || priority == 9;
        if (bandPriority && LevelBand::of(ownLevel) == LevelBand::of(levelOfPriority(priority)))
            return ownLevel;
    }
    return levelOfPriority(priority);
}

TaskVtodoMapper::Written TaskVtodoMapper::write(const TaskVtodo &task, const QDateTime &stamp,
                                                int reminderMinutes)
{
    Written out;
    // Has to come before dueLine, which needs the kept DUE and the zones this call puts into
    // `out`.
    const IcalText::Component kept = splitExtra(task, &out);
    QByteArray v = QByteArrayLiteral("BEGIN:VTODO\r\n");
    v += lineOf(icalproperty_new_uid(task.uid.toUtf8().constData()));
    v += lineOf(icalproperty_new_dtstamp(icalUtc(stamp)));
    if (task.created.isValid())
        v += lineOf(icalproperty_new_created(icalUtc(task.created)));
    if (task.lastModified.isValid())
        v += lineOf(icalproperty_new_lastmodified(icalUtc(task.lastModified)));
    v += lineOf(icalproperty_new_summary(task.name.toUtf8().constData()));
    if (!task.notes.isEmpty())
        v += lineOf(icalproperty_new_description(task.notes.toUtf8().constData()));
    v += dueLine(task, kept.find("DUE"), out.zones);

    // A state another app gave a pending task (CANCELLED, IN-PROCESS, a percentage) holds
    // while it stays pending; done replaces it.
    if (task.done) {
        v += lineOf(icalproperty_new_status(ICAL_STATUS_COMPLETED));
        // A done task needs a completion time, so the last change stands in for an unknown one,
        // and the stamp of this export for that.
        const QDateTime completed = task.completed.isValid() ? task.completed
            : task.lastModified.isValid()                    ? task.lastModified
                                                             : stamp;
        v += lineOf(icalproperty_new_completed(icalUtc(completed)));
        v += lineOf(icalproperty_new_percentcomplete(100));
    } else if (!kept.find("STATUS")) {
        v += lineOf(icalproperty_new_status(ICAL_STATUS_NEEDSACTION));
    }
    if (const int priority = priorityOfLevel(task.level); priority > 0)
        v += lineOf(icalproperty_new_priority(priority));
    // Written even when PRIORITY is left out, since a priority stands for a whole range of levels
    // and could not give the exact one back.
    v += xLine(kLevelProperty, QString::number(task.level));
    if (!task.customerName.isEmpty()) {
        v += lineOf(icalproperty_new_contact(task.customerName.toUtf8().constData()));
        v += xLine(kCustomerProperty, task.customerName);
    }
    for (const IcalText::Entry &entry : std::as_const(kept.entries)) {
        // These entries were written above or no longer fit the task, so appending them would give
        // a property twice or contradict its state. The old reminder goes even when no new one
        // follows.
        const bool replaced = entry.name == "DUE" || entry.name == "COMPLETED"
            || (task.done && (entry.name == "STATUS" || entry.name == "PERCENT-COMPLETE"))
            || isOwnReminder(entry);
        if (!replaced)
            v += entry.text;
    }
    // A negative number of minutes means no reminder; 0 gives one at the due time itself.
    if (reminderMinutes >= 0 && !task.done && task.due.isValid())
        v += reminderText(task, reminderMinutes);
    v += QByteArrayLiteral("END:VTODO\r\n");
    out.vtodo = std::move(v);
    // Gathered from the finished text, so a zone named only in a DUE that was replaced by UTC is
    // not listed. The loop below adds those of the other components without duplicates.
    out.tzids = IcalText::tzids(out.vtodo);
    for (const QByteArray &other : std::as_const(out.others)) {
        for (const QString &tzid : IcalText::tzids(other)) {
            if (!out.tzids.contains(tzid))
                out.tzids.append(tzid);
        }
    }
    return out;
}

TaskVtodoMapper::Problem TaskVtodoMapper::fromVtodo(const IcsReader::Child &vtodo,
                                                    const CustomerLookup &isCustomer,
                                                    TaskVtodo *task)
{
    *task = TaskVtodo();
    // A malformed line refuses the whole task before anything is read. On any problem, this or a
    // later one, the task may be empty or half filled, so use it only when the returned problem is
    // empty.
    if (vtodo.malformedLine > 0)
        return { vtodo.malformedLine,
                 tr("\"%1\" is no iCalendar line.").arg(IcsReader::shown(vtodo.malformedText)) };
    const IcalText::Component &c = vtodo.component;
    Reading r;
    // Sized to the entries up front because the readers set flags by index.
    r.kept = QList<bool>(c.entries.size(), true);
    r.hasDue = c.find("DUE") != nullptr;
    for (int i = 0; i < int(c.entries.size()); ++i) {
        const IcalText::Entry &entry = c.entries[i];
        if (entry.component) {
            r.kept[i] = !isOwnReminder(entry);
            continue;
        }
        if (const Problem problem = readProperty(entry, i, task, r); !problem.isEmpty())
            return problem;
    }
    if (const Problem problem = readStartAndDuration(c, r, task); !problem.isEmpty())
        return problem;
    // Must run after all entries are read and before the kept ones are collected, as it still
    // clears flags for the percentage and the contact.
    concludeReading(c, r, isCustomer, task);

    IcalText::Component kept;
    kept.name = QByteArrayLiteral("VTODO");
    for (int i = 0; i < int(c.entries.size()); ++i) {
        if (r.kept[i])
            kept.entries.append(c.entries[i]);
    }
    // Without kept entries the extra text stays empty, which splitExtra takes as nothing to
    // restore.
    if (!kept.entries.isEmpty())
        task->extra = kept.text();
    return {};
}

QDateTime TaskVtodoMapper::resolveDue(const VtodoDue &due, const IcalTimezones &zones,
                                      IcalTimezones::Source *source)
{
    // Set first, so that the forms that never ask `zones` also leave a defined value.
    if (source)
        *source = IcalTimezones::Source::System;
    switch (due.form) {
    case VtodoDue::None: break;
    case VtodoDue::Utc: return QDateTime(due.date, due.time, Qt::UTC);
    case VtodoDue::Zoned:
        if (const QDateTime zoned = zones.toUtc(due.date, due.time, due.tzid, source);
            zoned.isValid())
            return zoned;
        // A zone nobody describes: the wall-clock time as it is written, here.
        return IcalTimezones::localToUtc(due.date, due.time);
    case VtodoDue::Floating: return IcalTimezones::localToUtc(due.date, due.time);
    // A Day of 2025-03-10 is due at 23:59 local time, which is 22:59 UTC where clocks are one hour
    // ahead.
    case VtodoDue::Day:
        // A whole day is due by its end, in the user's own time.
        return IcalTimezones::localToUtc(due.date, QTime(23, 59));
    }
    // Reached for a task without a due time; the invalid QDateTime means there is none.
    return {};
}
