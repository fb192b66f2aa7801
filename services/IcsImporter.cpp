/*
 * Imports to-dos in two passes. The first runs the stream through the reader, whose sink maps
 * VTODOs to tasks, collects time zones and counts what is skipped; due times are resolved once the
 * stream has ended. The second compares the collected tasks with the stored ones by UID inside one
 * transaction and inserts, updates or leaves them. The report travels through both passes, so the
 * skip counts of the first stand beside the results of the second. Each pass accounts for half of
 * the progress and can be cancelled.
 */
#include "IcsImporter.h"

#include "DatabaseWorker.h"
#include "DbManager.h"
#include "IcalTimezones.h"
#include "IcsReader.h"
#include "TaskExchangeStore.h"
#include "TaskVtodoMapper.h"
#include "WriteTransaction.h"

#include <QIODevice>
#include <QSet>
#include <QUuid>

#include <vector>

namespace {

QString cancelledText()
{
    return IcsImporter::tr("The import was cancelled; nothing was changed.");
}

QString notATask(const char *kind)
{
    return IcsImporter::tr("%1 (not a to-do)").arg(QString::fromUtf8(kind));
}

// A file without UIDs still imports the same way twice: each such task is named after its text.
QString uidFromText(const IcalComponent &vtodo)
{
    // This value must stay as it is: it goes into the derived UIDs, and with another one a
    // repeated import would no longer find the tasks it created before.
    static const QUuid space =
        QUuid::fromString(QLatin1String("6f1c3f3e-5d0b-4d8e-9a47-2f6b1c1d7e90"));
    return QUuid::createUuidV5(space, vtodo.text()).toString(QUuid::WithoutBraces);
}

} // namespace

IcsImporter::IcsImporter(DbManager &db)
    : m_db(db)
{
}

IcsImportReport IcsImporter::read(int userId, QIODevice &device, JobControl &control)
{
    IcsImportReport report;
    TaskExchangeStore store(m_db);
    // Both passes use this one lookup, so a name accepted while reading maps to the same id while
    // writing.
    const QHash<QString, int> customers = store.customerIds(userId);
    std::vector<TaskVtodo> tasks;
    if (!readTasks(device, customers, control, &tasks, &report))
        return report;
    return writeTasks(userId, tasks, customers, store, control, report);
}

bool IcsImporter::readTasks(QIODevice &device, const QHash<QString, int> &customers,
                            JobControl &control, std::vector<TaskVtodo> *tasks,
                            IcsImportReport *report)
{
    const auto isCustomer = [&customers](const QString &name) { return customers.contains(name); };
    // Reading: the first half of the progress, by bytes.
    IcalTimezones zones;
    QSet<QString> uids;
    const QString noSummary = tr("to-dos without a summary");
    const QString occurrence = tr("changed occurrences of a repeating to-do (RECURRENCE-ID)");
    const QString repeatedUid = tr("to-dos whose UID came earlier in the file");
    const IcsReader::Sink sink = [&](IcalComponent component) -> IcsReader::Problem {
        switch (component.kind()) {
        case ICAL_VTIMEZONE_COMPONENT: zones.add(std::move(component)); return {};
        case ICAL_VTODO_COMPONENT: break;
        default:
            ++report->skipped[notATask(icalcomponent_kind_to_string(component.kind()))];
            return {};
        }
        // Comes before the UID check because a changed occurrence carries the UID of its series;
        // it would otherwise take the place of the main to-do or be counted as a repeat.
        if (icalcomponent_get_first_property(component.get(), ICAL_RECURRENCEID_PROPERTY)) {
            ++report->skipped[occurrence];
            return {};
        }
        // The text is hashed before the mapper gets the component, so nothing done to it there can
        // alter the derived UID.
        const QString derivedUid = icalcomponent_get_uid(component.get()) ? QString()
                                                                          : uidFromText(component);
        TaskVtodo task;
        const TaskVtodoMapper::Problem problem = TaskVtodoMapper::fromVtodo(component, isCustomer,
                                                                            &task);
        // A problem refuses the whole file, while the skips below only count the one to-do and
        // read on.
        if (!problem.isEmpty())
            return { problem.property, problem.message };
        if (task.uid.isEmpty())
            task.uid = derivedUid.isEmpty() ? uidFromText(component) : derivedUid;
        // Tested before the UID is recorded, so a to-do without a summary does not block a later
        // one that has the same UID and a summary.
        if (task.name.isEmpty()) {
            ++report->skipped[noSummary];
            return {};
        }
        // The first to-do with a UID wins. Two to-dos without UIDs but with identical text derive
        // the same UID, so the second is counted here as well.
        if (uids.contains(task.uid)) {
            ++report->skipped[repeatedUid];
            return {};
        }
        uids.insert(task.uid);
        tasks->push_back(std::move(task));
        return {};
    };
    IcsReader reader;
    const bool read = reader.read(device, sink, [&control](qint64 done, qint64 total) {
        // The total is doubled to leave room for the writing: 400 of 1000 bytes reports 400 of
        // 2000, or 20%.
        control.setProgress(done, 2 * total);
        return !control.cancelled();
    });
    if (!read) {
        report->cancelled = reader.wasCancelled();
        report->error = report->cancelled ? cancelledText() : reader.errorString();
        return false;
    }
    // Waits for the end of the stream because a VTIMEZONE may stand after the to-dos that refer to
    // it.
    for (TaskVtodo &task : *tasks)
        task.due = TaskVtodoMapper::resolveDue(task.writtenDue, zones);
    return true;
}

IcsImportReport IcsImporter::writeTasks(int userId, const std::vector<TaskVtodo> &tasks,
                                        const QHash<QString, int> &customers,
                                        TaskExchangeStore &store, JobControl &control,
                                        IcsImportReport report)
{
    // Writing: the second half, by task.
    WriteTransaction transaction(m_db.database());
    // Starts from an empty report, since the counts so far describe changes that are not
    // committed. The returns that use it leave the transaction without a commit.
    const auto failed = [&report, &store] {
        report = IcsImportReport();
        report.error = tr("The tasks cannot be written: %1").arg(store.lastError());
        return report;
    };
    if (!transaction.isOpen())
        return failed();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const qint64 total = qint64(tasks.size());
    // Read inside the transaction, so that no other writer slips in between.
    const QHash<QString, TaskExchangeStore::Stored> known = store.identities(userId);
    for (qint64 i = 0; i < total; ++i) {
        if (control.cancelled()) {
            report = IcsImportReport();
            report.cancelled = true;
            report.error = cancelledText();
            return report;
        }
        const TaskVtodo &task = tasks[size_t(i)];
        // A name without a customer gives -1.
        const int customerId = customers.value(task.customerName, -1);
        const TaskExchangeStore::Stored stored = known.value(task.uid);
        // For an unknown UID the lookup yields a default entry, whose id of 0 marks the task as
        // new.
        if (stored.id == 0) {
            if (!store.insert(userId, task, customerId, now))
                return failed();
            ++report.imported;
        } else if (task.lastModified.isValid()
                   && (!stored.updatedAt.isValid() || task.lastModified > stored.updatedAt)) {
            if (!store.update(userId, stored.id, task, customerId, now))
                return failed();
            ++report.updated;
        } else {
            ++report.unchanged;
        }
        // Goes on from the halfway mark: with 4 tasks, the first reports 5 of 8 and the last 8 of
        // 8.
        control.setProgress(total + i + 1, 2 * total);
    }
    if (!transaction.commit())
        return failed();
    report.ok = true;
    return report;
}
