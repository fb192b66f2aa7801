/*
 * Writes a user's tasks as an iCalendar file, one task at a time, and replaces the target only
 * when everything has succeeded. Missing UIDs are stored first, then a filter is resolved to ids,
 * and store.forEach() feeds each task through TaskVtodoMapper into a QSaveFile. The zones the
 * tasks name are gathered on the way and follow after the last task. Each early return leaves
 * result.ok unset and gives the reason in result.error.
 */
#include "IcsExporter.h"

#include "DatabaseWorker.h"
#include "DbManager.h"
#include "IcalTimezones.h"
#include "TaskExchangeStore.h"
#include "TaskListQuery.h"
#include "TaskVtodoMapper.h"
#include "WriteTransaction.h"

#include <QSaveFile>

#include <algorithm>

namespace {

// The calendar's own lines come from libical too: the text of an empty VCALENDAR, cut where
// its END line begins, goes around the tasks.
struct Envelope
{
    QByteArray head;
    QByteArray tail;
};

Envelope envelope()
{
    IcalComponent calendar(ICAL_VCALENDAR_COMPONENT);
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar.get(),
                               icalproperty_new_prodid(TaskVtodoMapper::productId().constData()));
    icalcomponent_add_property(calendar.get(), icalproperty_new_calscale("GREGORIAN"));
    const QByteArray text = calendar.text();
    // The tail starts at the END line and keeps its line end, so whole components can be written
    // between the two halves.
    const qsizetype end = text.lastIndexOf("END:VCALENDAR");
    return { text.left(end), text.mid(end) };
}

} // namespace

IcsExporter::IcsExporter(DbManager &db)
    : m_db(db)
{
}

IcsExporter::Result IcsExporter::write(int userId, const TaskFilter *filter, const QString &path,
                                       JobControl &control)
{
    Result result;
    TaskExchangeStore store(m_db);
    {
        // The block ends the transaction object before the long work on the file begins.
        WriteTransaction transaction(m_db.database());
        if (!store.fillMissingUids(userId) || !transaction.commit()) {
            result.error = tr("The tasks cannot be read: %1").arg(store.lastError());
            return result;
        }
    }
    // Stays empty without a filter as well, so the code below asks filter, not this list, whether
    // to select.
    QList<int> only;
    if (filter)
        only = TaskListQuery(&m_db).matchingIds(userId, *filter);
    const qint64 total = filter ? only.size() : store.count(userId);

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        result.error = tr("%1 cannot be written: %2").arg(path, file.errorString());
        return result;
    }
    const Envelope calendar = envelope();
    // The results of the writes are not looked at one by one: QSaveFile remembers a failed write,
    // and commit() then returns false.
    file.write(calendar.head);
    const QDateTime stamp = QDateTime::currentDateTimeUtc();
    // Every zone a task names, defined once: by the file it came from, else by libical.
    QHash<QString, QByteArray> zones;
    QStringList zoneOrder;
    auto next = only.cbegin();
    const bool read = store.forEach(userId, [&](int id, const TaskVtodo &task) {
        if (filter) {
            // Both run in id order.
            next = std::lower_bound(next, only.cend(), id);
            // With ids 3 and 7 wanted, task 5 finds 7 and is skipped, while task 8 finds the end
            // and stops the reading.
            if (next == only.cend() || *next != id)
                return next != only.cend();
        }
        if (control.cancelled()) {
            result.cancelled = true;
            return false;
        }
        const TaskVtodoMapper::Written written = TaskVtodoMapper::write(task, stamp,
                                                                        m_reminderMinutes);
        file.write(written.vtodo);
        for (const QByteArray &other : written.others)
            file.write(other);
        for (const QString &tzid : written.tzids) {
            if (zones.contains(tzid))
                continue;
            // An unknown zone is entered with an empty text, so it is looked up once and adds
            // nothing to the file.
            const QByteArray zone = written.zones.contains(tzid) ? written.zones.value(tzid)
                                                                 : IcalTimezones::definition(tzid);
            zones.insert(tzid, zone);
            zoneOrder.append(tzid);
        }
        control.setProgress(++result.exported, total);
        return true;
    });
    // Asked before read, since a cancel also stops forEach() and should not be reported as a
    // failed read.
    if (result.cancelled) {
        file.cancelWriting();
        result.error = tr("The export was cancelled.");
        return result;
    }
    if (!read) {
        file.cancelWriting();
        result.error = tr("The tasks cannot be read: %1").arg(store.lastError());
        return result;
    }
    // Only now are all the zones known, and iCalendar sets no order among components. The list
    // keeps the order of first use, which a QHash does not.
    for (const QString &tzid : std::as_const(zoneOrder))
        file.write(zones.value(tzid));
    file.write(calendar.tail);
    if (!file.commit()) {
        result.error = tr("%1 cannot be written: %2").arg(path, file.errorString());
        return result;
    }
    result.ok = true;
    return result;
}
