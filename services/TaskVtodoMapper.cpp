/*
 * Converts between the stored fields of a task and an iCalendar VTODO, using libical for the
 * properties. Writing builds a new component from the fields and then moves in the children of the
 * preserved extra text, after removing those that would contradict the task's state. Reading goes
 * in stages: each property fills a field or leaves a note in a Reading, the decisions that depend
 * on several properties follow, and the consumed properties are then removed so that the remainder
 * becomes the extra text. A due time is only recorded as written; resolveDue must be called later,
 * once the calendar's zones are known.
 */
#include "TaskVtodoMapper.h"

#include "IcalTimezones.h"
#include "LevelBand.h"

#include <QList>

namespace {

// Both names are written by toVtodo and recognised by readOwnX. Changing one would turn the
// property in existing files into a foreign one that is merely carried along.
constexpr char kLevelProperty[] = "X-DAYLEDGER-LEVEL";
constexpr char kCustomerProperty[] = "X-DAYLEDGER-CUSTOMER";

icaltimetype icalUtc(const QDateTime &instant)
{
    // The 0 says that the value is a date with a time, not a bare date. Fractions of a second are
    // lost, as the conversion goes through whole seconds.
    return icaltime_from_timet_with_zone(time_t(instant.toSecsSinceEpoch()), 0,
                                         icaltimezone_get_utc_timezone());
}

// libical takes any digits for a date ("2025-02-30" included); a task needs a real one.
bool isRealTime(const icaltimetype &t)
{
    if (!QDate(t.year, t.month, t.day).isValid())
        return false;
    // A bare date has no time to check. Second 60 is let through for leap seconds, and timeOf then
    // brings it down to 59, because QTime does not accept 60.
    return t.is_date
        || (t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60 && t.second >= 0
            && t.second <= 60);
}

QDate dateOf(const icaltimetype &t)
{
    return QDate(t.year, t.month, t.day);
}

// A leap second reads as the last second of its minute.
QTime timeOf(const icaltimetype &t)
{
    return QTime(t.hour, t.minute, std::min(t.second, 59));
}

// CREATED, LAST-MODIFIED and COMPLETED are UTC by the standard; a floating one is read as
// local time.
QDateTime instantOf(const icaltimetype &t)
{
    if (icaltime_is_utc(t))
        return QDateTime(dateOf(t), timeOf(t), Qt::UTC);
    return QDateTime(dateOf(t), timeOf(t)).toUTC();
}

QString tzidOf(icalproperty *property)
{
    icalparameter *tzid = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
    return tzid ? IcalComponent::toQString(icalparameter_get_tzid(tzid)) : QString();
}

VtodoDue writtenForm(const icaltimetype &t, const QString &tzid)
{
    // The UTC mark wins over a TZID, and a TZID over floating. A bare date returns early with
    // neither time nor zone, so Day never carries a tzid.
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

TaskVtodoMapper::Problem notRealTime(icalproperty *property)
{
    const QByteArray name = icalproperty_get_property_name(property);
    return { name,
             TaskVtodoMapper::tr("%1 \"%2\" is not a real date and time.")
                 .arg(QString::fromUtf8(name),
                      IcalComponent::toQString(icalproperty_get_value_as_string(property))) };
}

// An X- property's value as text, however its VALUE parameter typed it.
QString xValue(icalproperty *property)
{
    const icalvalue *value = icalproperty_get_value(property);
    if (!value)
        return {};
    if (icalvalue_isa(value) == ICAL_TEXT_VALUE)
        return IcalComponent::toQString(icalvalue_get_text(value));
    if (icalvalue_isa(value) == ICAL_X_VALUE)
        return IcalComponent::toQString(icalvalue_get_x(value));
    return IcalComponent::toQString(icalproperty_get_value_as_string(property));
}

void addX(icalcomponent *component, const char *name, const QString &value)
{
    // The property is created from its value first and named afterwards. Adding it hands ownership
    // to the component, so it is not freed here.
    icalproperty *property = icalproperty_new_x(value.toUtf8().constData());
    icalproperty_set_x_name(property, name);
    icalcomponent_add_property(component, property);
}

void removeAll(icalcomponent *component, icalproperty_kind kind)
{
    // Asks for the first property again on each round, because removing the current one would
    // upset libical's iterator. Removal only detaches the property, so it is freed separately.
    while (icalproperty *property = icalcomponent_get_first_property(component, kind)) {
        icalcomponent_remove_property(component, property);
        icalproperty_free(property);
    }
}

// What the loop over a VTODO's properties learns, before the decisions that need all of it.
struct Reading
{
    // These pointers are borrowed from the component being read and stay valid until fromVtodo
    // frees the consumed ones, so a Reading must not be used after that.
    QList<icalproperty *> consumed;
    QList<icalproperty *> contacts;
    icalproperty *start = nullptr;
    icalproperty *duration = nullptr;
    icalproperty *percent = nullptr;
    icalproperty *completedAt = nullptr;
    // Kept apart from statusCompleted, since a STATUS with another value overrules a COMPLETED
    // time, while a missing STATUS does not.
    bool hasStatus = false;
    bool statusCompleted = false;
    int priority = 0;
    int ownLevel = 0;
    QString ownCustomer;
};

// CREATED, LAST-MODIFIED, DUE and COMPLETED, each checked for a real date and time.
TaskVtodoMapper::Problem readTime(icalproperty *p, TaskVtodo *task, Reading &r)
{
    icaltimetype t{};
    switch (icalproperty_isa(p)) {
    case ICAL_CREATED_PROPERTY: t = icalproperty_get_created(p); break;
    case ICAL_LASTMODIFIED_PROPERTY: t = icalproperty_get_lastmodified(p); break;
    case ICAL_DUE_PROPERTY: t = icalproperty_get_due(p); break;
    default: t = icalproperty_get_completed(p); break;
    }
    // The check stands between the two switches so that no field is set from an impossible date.
    // COMPLETED is only noted, as its time counts only if the task turns out to be done.
    if (!isRealTime(t))
        return notRealTime(p);
    switch (icalproperty_isa(p)) {
    case ICAL_CREATED_PROPERTY: task->created = instantOf(t); break;
    case ICAL_LASTMODIFIED_PROPERTY: task->lastModified = instantOf(t); break;
    case ICAL_DUE_PROPERTY: task->writtenDue = writtenForm(t, tzidOf(p)); break;
    default: r.completedAt = p; break;
    }
    return {};
}

// Our own X- properties; false for another app's, which stay in the extra text.
bool readOwnX(icalproperty *p, Reading &r)
{
    const QByteArray name = icalproperty_get_x_name(p);
    // Text that is no number gives 0, which importedLevel treats as no level, so a damaged value
    // falls back to PRIORITY.
    if (name.compare(kLevelProperty, Qt::CaseInsensitive) == 0)
        r.ownLevel = xValue(p).trimmed().toInt();
    else if (name.compare(kCustomerProperty, Qt::CaseInsensitive) == 0)
        r.ownCustomer = xValue(p);
    else
        return false;
    return true;
}

} // namespace

QByteArray TaskVtodoMapper::productId()
{
    return QByteArrayLiteral("-//Brisvale//Dayledger 1.0//EN");
}

int TaskVtodoMapper::priorityOfLevel(int level)
{
    switch (LevelBand::of(level)) {
    case LevelBand::High: return 1;
    case LevelBand::Medium: return 5;
    case LevelBand::Low: break;
    }
    return 9;
}

int TaskVtodoMapper::levelOfPriority(int priority)
{
    // Each PRIORITY range maps to one fixed level, so a level cannot be recovered from PRIORITY
    // alone: 1 to 4 all give 75. The exact level travels in the X- property.
    if (priority >= 1 && priority <= 4)
        return 75;
    if (priority == 5)
        return 35;
    if (priority >= 6 && priority <= 9)
        return 10;
    return 1;
}

int TaskVtodoMapper::importedLevel(int priority, int ownLevel)
{
    // PRIORITY 5 gives 35. An own level in the same band replaces it; one in another band, or
    // outside 1 to 100, is ignored and 35 stands.
    const int fromPriority = levelOfPriority(priority);
    if (ownLevel >= 1 && ownLevel <= 100 && LevelBand::of(ownLevel) == LevelBand::of(fromPriority))
        return ownLevel;
    return fromPriority;
}

IcalComponent TaskVtodoMapper::toVtodo(const TaskVtodo &task, const QDateTime &stamp)
{
    IcalComponent vtodo(ICAL_VTODO_COMPONENT);
    icalcomponent *c = vtodo.get();
    const auto add = [c](icalproperty *property) { icalcomponent_add_property(c, property); };
    add(icalproperty_new_uid(task.uid.toUtf8().constData()));
    add(icalproperty_new_dtstamp(icalUtc(stamp)));
    if (task.created.isValid())
        add(icalproperty_new_created(icalUtc(task.created)));
    if (task.lastModified.isValid())
        add(icalproperty_new_lastmodified(icalUtc(task.lastModified)));
    add(icalproperty_new_summary(task.name.toUtf8().constData()));
    if (!task.notes.isEmpty())
        add(icalproperty_new_description(task.notes.toUtf8().constData()));
    if (task.due.isValid())
        add(icalproperty_new_due(icalUtc(task.due)));

    // A state another app gave a pending task (CANCELLED, IN-PROCESS, a percentage) holds
    // while it stays pending; done replaces it.
    IcalComponent extra = IcalComponent::parse(task.extra);
    // Text that holds no VTODO is discarded, leaving an empty component that the tests below skip.
    if (extra.kind() != ICAL_VTODO_COMPONENT)
        extra = IcalComponent();
    // A leftover completion time goes whatever the state: a pending task must not have one, and a
    // done task gets its own below.
    if (extra)
        removeAll(extra.get(), ICAL_COMPLETED_PROPERTY);
    if (task.done) {
        if (extra) {
            // STATUS and PERCENT-COMPLETE are written anew just below, so keeping the old ones
            // would give the VTODO two of each.
            removeAll(extra.get(), ICAL_STATUS_PROPERTY);
            removeAll(extra.get(), ICAL_PERCENTCOMPLETE_PROPERTY);
        }
        add(icalproperty_new_status(ICAL_STATUS_COMPLETED));
        // A done task always gets a completion time: its own if known, otherwise its last change,
        // otherwise the moment this text is made.
        const QDateTime completed = task.completed.isValid() ? task.completed
            : task.lastModified.isValid()                    ? task.lastModified
                                                             : stamp;
        add(icalproperty_new_completed(icalUtc(completed)));
        add(icalproperty_new_percentcomplete(100));
    } else if (!extra || !icalcomponent_get_first_property(extra.get(), ICAL_STATUS_PROPERTY)) {
        add(icalproperty_new_status(ICAL_STATUS_NEEDSACTION));
    }
    add(icalproperty_new_priority(priorityOfLevel(task.level)));
    // PRIORITY has only three outcomes here, so the exact level is written beside it and read back
    // as long as the band still agrees.
    addX(c, kLevelProperty, QString::number(task.level));
    if (!task.customerName.isEmpty()) {
        add(icalproperty_new_contact(task.customerName.toUtf8().constData()));
        addX(c, kCustomerProperty, task.customerName);
    }
    // This comes last, after the conflicting properties have been removed from the extra
    // component.
    if (extra)
        vtodo.takeChildrenOf(extra);
    return vtodo;
}

namespace {

// Takes in one property: a task field, or a note in `r` for the decisions that need them all.
// `consumed` tells whether the property leaves the extra text.
TaskVtodoMapper::Problem readProperty(icalproperty *p, TaskVtodo *task, Reading &r, bool *consumed)
{
    *consumed = true;
    switch (icalproperty_isa(p)) {
    case ICAL_UID_PROPERTY:
        task->uid = IcalComponent::toQString(icalproperty_get_uid(p)).trimmed();
        break;
    case ICAL_SUMMARY_PROPERTY:
        task->name = IcalComponent::toQString(icalproperty_get_summary(p)).trimmed();
        break;
    case ICAL_DESCRIPTION_PROPERTY:
        task->notes = IcalComponent::toQString(icalproperty_get_description(p)).trimmed();
        break;
    // Dropped without being kept, because toVtodo writes a new DTSTAMP; left in the extra text, it
    // would appear twice.
    case ICAL_DTSTAMP_PROPERTY: break;
    case ICAL_CREATED_PROPERTY:
    case ICAL_LASTMODIFIED_PROPERTY:
    case ICAL_DUE_PROPERTY:
    case ICAL_COMPLETED_PROPERTY: return readTime(p, task, r);
    case ICAL_DTSTART_PROPERTY:
        // Left in the component even when it helps to work out the due time, so the start survives
        // a round trip.
        r.start = p;
        *consumed = false;
        break;
    case ICAL_DURATION_PROPERTY:
        // Folded into the due time: DUE and DURATION may not stand side by side.
        r.duration = p;
        break;
    case ICAL_STATUS_PROPERTY: {
        const icalproperty_status status = icalproperty_get_status(p);
        r.hasStatus = true;
        // Values such as IN-PROCESS have no task field and stay in the extra text, from which
        // toVtodo takes them while the task is pending.
        r.statusCompleted = r.statusCompleted || status == ICAL_STATUS_COMPLETED;
        *consumed = status == ICAL_STATUS_COMPLETED || status == ICAL_STATUS_NEEDSACTION;
        break;
    }
    case ICAL_PERCENTCOMPLETE_PROPERTY:
        // Whether this stays is settled in concludeReading: a pending task keeps its percentage in
        // the extra text, a done one drops it.
        r.percent = p;
        *consumed = false;
        break;
    case ICAL_PRIORITY_PROPERTY:
        r.priority = icalproperty_get_priority(p);
        if (r.priority < 0 || r.priority > 9)
            return {
                QByteArrayLiteral("PRIORITY"),
                TaskVtodoMapper::tr("PRIORITY %1 is not a number from 0 to 9.").arg(r.priority)
            };
        break;
    case ICAL_CONTACT_PROPERTY:
        r.contacts.append(p);
        *consumed = false;
        break;
    case ICAL_X_PROPERTY: *consumed = readOwnX(p, r); break;
    default: *consumed = false; break;
    }
    return {};
}

// The decisions that need every property: done, a due time from DTSTART and DURATION, the
// level and the customer.
void concludeReading(Reading &r, const TaskVtodoMapper::CustomerLookup &isCustomer, TaskVtodo *task)
{
    // STATUS:COMPLETED is enough alone, and so is a COMPLETED time without any STATUS. With
    // STATUS:NEEDS-ACTION and a COMPLETED time the task is pending, and that time is dropped.
    task->done = r.statusCompleted || (!r.hasStatus && r.completedAt);
    if (task->done) {
        if (r.completedAt)
            task->completed = instantOf(icalproperty_get_completed(r.completedAt));
        if (r.percent)
            r.consumed.append(r.percent);
    }
    // Applies only without a DUE. A DTSTART of 09:00 with a DURATION of PT1H30M is due at 10:30 in
    // the zone of DTSTART; if the start is no real time, the task has no due time.
    if (task->writtenDue.form == VtodoDue::None && r.start && r.duration) {
        const icaltimetype start = icalproperty_get_dtstart(r.start);
        if (isRealTime(start))
            task->writtenDue = writtenForm(
                icaltime_add(start, icalproperty_get_duration(r.duration)), tzidOf(r.start));
    }
    task->level = TaskVtodoMapper::importedLevel(r.priority, r.ownLevel);

    // Our own customer property names the customer exactly; other apps have only CONTACT.
    if (!r.ownCustomer.isEmpty() && isCustomer(r.ownCustomer))
        task->customerName = r.ownCustomer;
    // With no customer yet, the first CONTACT that names one is taken. With one already set, only
    // a CONTACT of the same name is consumed, since toVtodo will write it again. Other contacts
    // stay in the extra text.
    for (icalproperty *contact : std::as_const(r.contacts)) {
        const QString name = IcalComponent::toQString(icalproperty_get_contact(contact));
        if (task->customerName.isEmpty() ? isCustomer(name) : name == task->customerName) {
            task->customerName = name;
            r.consumed.append(contact);
            break;
        }
    }
}

} // namespace

TaskVtodoMapper::Problem
TaskVtodoMapper::fromVtodo(IcalComponent &vtodo, const CustomerLookup &isCustomer, TaskVtodo *task)
{
    // On a problem the component is still whole, as removal comes last, but *task may be partly
    // filled and should not be used.
    icalcomponent *c = vtodo.get();
    *task = TaskVtodo();
    Reading r;
    for (icalproperty *p = icalcomponent_get_first_property(c, ICAL_ANY_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_ANY_PROPERTY)) {
        bool consumed = false;
        const Problem problem = readProperty(p, task, r, &consumed);
        if (!problem.isEmpty())
            return problem;
        if (consumed)
            r.consumed.append(p);
    }
    concludeReading(r, isCustomer, task);

    // Removal waits until the loop and the decisions are over: removing during the loop would
    // disturb libical's iterator, and concludeReading still reads from these properties.
    for (icalproperty *p : std::as_const(r.consumed)) {
        icalcomponent_remove_property(c, p);
        icalproperty_free(p);
    }
    // With nothing left over, extra stays empty instead of holding a bare VTODO wrapper.
    if (icalcomponent_count_properties(c, ICAL_ANY_PROPERTY) > 0
        || icalcomponent_count_components(c, ICAL_ANY_COMPONENT) > 0)
        task->extra = vtodo.text();
    return {};
}

QDateTime TaskVtodoMapper::resolveDue(const VtodoDue &due, const IcalTimezones &zones)
{
    switch (due.form) {
    case VtodoDue::None: break;
    case VtodoDue::Utc: return QDateTime(due.date, due.time, Qt::UTC);
    case VtodoDue::Zoned:
        // toUtc reports an unknown zone through an invalid result, and the time is then read in
        // the computer's local zone, so the task keeps a due time.
        if (const QDateTime zoned = zones.toUtc(due.date, due.time, due.tzid); zoned.isValid())
            return zoned;
        // A zone nobody describes: the wall-clock time as it is written, here.
        return QDateTime(due.date, due.time).toUTC();
    case VtodoDue::Floating: return QDateTime(due.date, due.time).toUTC();
    case VtodoDue::Day:
        // A whole day is due by its end, in the user's own time.
        return QDateTime(due.date, QTime(23, 59)).toUTC();
    }
    return {};
}
