/*
 * Imports to-dos in three stages: the stream is read into a vector, the tasks are staged, and the
 * staged tasks are written in batches. readTasks() filters the components IcsReader hands it and
 * settles due times once the stream has been read; writeTasks() compares each task with a snapshot
 * of the stored ones to choose between creating, updating and leaving alone. One report gathers
 * the counts on the way, but a failure or cancel while staging or writing replaces it with a fresh
 * one. Progress runs on one scale across all three stages.
 */
#include "IcsImporter.h"

#include "DatabaseWorker.h"
#include "DbManager.h"
#include "IcalText.h"
#include "IcalTimezones.h"
#include "IcsReader.h"
#include "TaskExchangeStore.h"
#include "TaskImportBatches.h"
#include "TaskVtodoMapper.h"

#include <QIODevice>
#include <QSet>
#include <QThread>
#include <QUuid>

namespace {

// The share of the progress bar each part takes, in thousandths: reading the file, staging
// the tasks, writing them.
constexpr qint64 kScale = 1000;
constexpr qint64 kReadEnd = 500;
constexpr qint64 kStageEnd = 600;

QString cancelledText()
{
    return IcsImporter::tr("The import was cancelled; nothing was changed.");
}

QString notATask(const QByteArray &kind)
{
    return IcsImporter::tr("%1 (not a to-do)").arg(QString::fromUtf8(kind));
}

// A file without UIDs still imports the same way twice: each such task is named after its
// text, as libical writes it (so that earlier imports of the file name it alike).
QString uidFromText(const IcsReader::Child &vtodo)
{
    // Part of the identity of tasks already imported: another value here would give the same text
    // a new UID, and importing the file again would create its tasks twice.
    static const QUuid space =
        QUuid::fromString(QLatin1String("6f1c3f3e-5d0b-4d8e-9a47-2f6b1c1d7e90"));
    // The UUID is a hash of the namespace and this text, so equal text gives an equal UID; nothing
    // random goes in.
    return QUuid::createUuidV5(space, IcalComponent::parse(vtodo.component.text()).text())
        .toString(QUuid::WithoutBraces);
}

IcsImportReport cancelledReport()
{
    IcsImportReport report;
    report.cancelled = true;
    report.error = cancelledText();
    return report;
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
    const QHash<QString, int> customers = store.customerIds(userId);
    std::vector<Read> tasks;
    if (!readTasks(device, customers, control, &tasks, &report))
        return report;
    return writeTasks(userId, std::move(tasks), customers, store, control, report);
}

bool IcsImporter::readTasks(QIODevice &device, const QHash<QString, int> &customers,
                            JobControl &control, std::vector<Read> *tasks, IcsImportReport *report)
{
    const auto isCustomer = [&customers](const QString &name) { return customers.contains(name); };
    IcalTimezones zones;
    QSet<QString> uids;
    const QString noSummary = tr("to-dos without a summary");
    const QString occurrence = tr("changed occurrences of a repeating to-do (RECURRENCE-ID)");
    const QString repeatedUid = tr("to-dos whose UID came earlier in the file");
    const QString unreadable = tr("to-dos with a value that cannot be read");
    const IcsReader::Sink sink = [&](IcsReader::Child &child) {
        const QByteArray &kind = child.component.name;
        if (kind == "VTIMEZONE") {
            zones.add(child.component.text());
            return;
        }
        if (kind != "VTODO")
            return report->skip(notATask(kind));
        // An override shares the UID of the to-do it changes, so it has to leave before the UID
        // check, where it could take that to-do's place.
        if (child.component.find("RECURRENCE-ID"))
            return report->skip(occurrence);
        TaskVtodo task;
        const TaskVtodoMapper::Problem problem = TaskVtodoMapper::fromVtodo(child, isCustomer,
                                                                            &task);
        if (!problem.isEmpty()) {
            const qint64 line = problem.line > 0 ? problem.line : child.line;
            return report->skip(unreadable, tr("Line %1: %2").arg(line).arg(problem.message));
        }
        // Comes before the duplicate check, so two identical to-dos without a UID get the same one
        // and the second is skipped.
        if (task.uid.isEmpty())
            task.uid = uidFromText(child);
        if (task.name.isEmpty())
            return report->skip(noSummary);
        if (uids.contains(task.uid))
            return report->skip(repeatedUid);
        // Recorded only for to-dos that passed the checks above: a nameless one does not keep a
        // later one with its UID out.
        uids.insert(task.uid);
        tasks->push_back({ std::move(task), child.line });
    };
    IcsReader reader;
    const bool read = reader.read(device, sink, [&control](qint64 done, qint64 total) {
        // A total of 0 would break the division. At 1 MiB of 4 MiB the bar stands at 1 * 500 / 4 =
        // 125 of 1000.
        control.setProgress(total > 0 ? done * kReadEnd / total : 0, kScale);
        return !control.cancelled();
    });
    if (!read) {
        report->cancelled = reader.wasCancelled();
        report->error = report->cancelled ? cancelledText() : reader.errorString();
        return false;
    }

    resolveZones(zones, tasks, report);
    return true;
}

// The zones are all known once the file is read: a file may give them after the tasks that
// name them.
void IcsImporter::resolveZones(const IcalTimezones &zones, std::vector<Read> *tasks,
                               IcsImportReport *report)
{
    const QString badZone = tr("to-dos in a time zone whose rules cannot be followed");
    std::vector<Read> resolved;
    resolved.reserve(tasks->size());
    for (Read &read : *tasks) {
        TaskVtodo &task = read.task;
        IcalTimezones::Source source = IcalTimezones::Source::System;
        task.due = TaskVtodoMapper::resolveDue(task.writtenDue, zones, &source);
        if (source == IcalTimezones::Source::Refused) {
            report->skip(badZone,
                         tr("Line %1: %2").arg(read.line).arg(zones.refusal(task.writtenDue.tzid)));
            continue;
        }
        if (source == IcalTimezones::Source::Unknown)
            report->noteReadAsLocal(tr("\"%1\" (%2)").arg(task.name, task.writtenDue.tzid));
        // The file's own definitions of the zones the task keeps naming go with it.
        for (const QString &tzid : IcalText::tzids(task.extra))
            task.extra += zones.text(tzid);
        resolved.push_back(std::move(read));
    }
    *tasks = std::move(resolved);
}

IcsImportReport IcsImporter::writeTasks(int userId, std::vector<Read> tasks,
                                        const QHash<QString, int> &customers,
                                        TaskExchangeStore &store, JobControl &control,
                                        IcsImportReport report)
{
    TaskImportBatches batches(m_db, userId);
    const auto failed = [&report](const QString &why) {
        report = IcsImportReport();
        report.error = tr("The tasks cannot be written: %1").arg(why);
        return report;
    };
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // A snapshot: each batch checks again that its rows are still as seen here.
    const QHash<QString, TaskExchangeStore::Stored> known = store.identities(userId);
    if (!batches.beginStaging())
        return failed(batches.lastError());
    const qint64 total = qint64(tasks.size());
    for (qint64 i = 0; i < total; ++i) {
        // Looked at every 1024 tasks, the first included, so a cancel after reading is seen before
        // a task is staged. At task 1024 of 2048 the bar is at 500 + 100 * 1024 / 2048 = 550.
        if (i % 1024 == 0) {
            control.setProgress(kReadEnd + (kStageEnd - kReadEnd) * i / total, kScale);
            if (control.cancelled())
                return cancelledReport();
        }
        const TaskVtodo &task = tasks[size_t(i)].task;
        const int customerId = customers.value(task.customerName, -1);
        const TaskExchangeStore::Stored stored = known.value(task.uid);
        bool staged = true;
        // A UID missing from the snapshot yields a default entry, taken as new by its id of 0. A
        // known task is updated only when the file's time is strictly later or the stored one is
        // invalid: 10:00 against 10:00 counts as unchanged, as does a to-do without a valid
        // modification time.
        if (stored.id == 0)
            staged = batches.stageNew(task, customerId, now);
        else if (task.lastModified.isValid()
                 && (!stored.updatedAt.isValid() || task.lastModified > stored.updatedAt))
            staged = batches.stageUpdate(task, stored.id, stored.updatedAtText, customerId, now);
        else
            ++report.unchanged;
        if (!staged)
            return failed(batches.lastError());
    }
    if (!batches.endStaging())
        return failed(batches.lastError());
    // Frees the read tasks before the batches, which work from what was staged.
    tasks = {};
    if (const std::optional<IcsImportReport> stopped = writeBatches(batches, control))
        return *stopped;
    report.imported = batches.inserted();
    report.updated = batches.updated();
    report.unchanged += batches.takenMeanwhile();
    report.ok = true;
    return report;
}

// Runs batches until none is left, or undoes those written when one fails or a cancel arrives.
// Returns nullopt when all were written, so the caller fills in the counts.
std::optional<IcsImportReport> IcsImporter::writeBatches(TaskImportBatches &batches,
                                                         JobControl &control)
{
    while (!batches.done()) {
        const bool wrote = batches.writeNext(kBatchMsecs);
        if (wrote && batches.staged() > 0)
            control.setProgress(
                kStageEnd + (kScale - kStageEnd) * batches.written() / batches.staged(), kScale);
        // Asked after the last batch too, so a cancel that comes during it still undoes the
        // import.
        if (wrote && !control.cancelled()) {
            if (!batches.done())
                QThread::msleep(kPauseMsecs);
            continue;
        }
        // Stopped: what the batches wrote is taken back whole.
        const QString why = wrote ? tr("cancelled") : batches.lastError();
        // The reason is taken before this call, as lastError() is read again below for the undo's
        // own failure.
        const bool undone = batches.undo();
        // The cancelled text promises that nothing was changed, which holds only if the undo
        // worked.
        if (wrote && undone)
            return cancelledReport();
        IcsImportReport stopped;
        stopped.error = undone
            ? tr("The tasks cannot be written: %1").arg(why)
            : tr("The import stopped (%1), and the tasks it had written could not be taken "
                 "back: %2")
                  .arg(why, batches.lastError());
        return stopped;
    }
    return std::nullopt;
}
