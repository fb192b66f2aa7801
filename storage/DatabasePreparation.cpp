/*
 * Runs createSchema either directly or, when there is real work, on a temporary worker with its
 * own connection to the same file. The worker's result comes back as an int in a QVariant through
 * the done callback, which sets the flag that the event loop here waits for. Either way the caller
 * is blocked until the outcome is known, though its events go on being handled in the second case.
 */
#include "DatabasePreparation.h"

#include "DatabaseWorker.h"
#include "DbManager.h"
#include "Logging.h"
#include "SchemaUpgrade.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace {

class JobProgress : public UpgradeProgress
{
public:
    explicit JobProgress(JobControl &control)
        : m_control(control)
    {
    }
    void report(qint64 done, qint64 total) override { m_control.setProgress(done, total); }
    bool cancelled() const override { return m_control.cancelled(); }

private:
    JobControl &m_control;
};

} // namespace

QString DatabasePreparation::label()
{
    return QCoreApplication::translate("DatabasePreparation", "Preparing the database…");
}

DatabasePreparation::Outcome DatabasePreparation::run(DbManager &db, const Show &show,
                                                      const Hide &hide, int showAfterMsecs)
{
    // A new file has no rows to index or fill.
    const bool fresh = !SchemaUpgrade::hasObject(db.database(), QStringLiteral("table"),
                                                 QStringLiteral("tasks"));
    // Tested in this order, so that a file without tables is never asked about missing keys.
    if (fresh || !db.schemaWorkNeeded())
        return db.createSchema() ? Outcome::Ready : Outcome::Failed;

    DatabaseWorker worker(db.database().databaseName());
    Outcome outcome = Outcome::Failed;
    bool finished = false;
    worker.start(
        label(), true,
        [](DbManager &own, JobControl &control) {
            JobProgress progress(control);
            const bool ready = own.createSchema(&progress);
            // Asked before `ready`, because createSchema returns false for a cancel as well as for
            // a failure. A cancel that arrives after the last step still counts as Cancelled.
            if (control.cancelled())
                return QVariant(int(Outcome::Cancelled));
            return QVariant(int(ready ? Outcome::Ready : Outcome::Failed));
        },
        [&](const QVariant &result) {
            // Writing to the locals by reference holds because the loop below does not end before
            // this has run.
            outcome = Outcome(result.toInt());
            finished = true;
        });
    bool shown = false;
    QTimer delay;
    delay.setSingleShot(true);
    // The timer can fire only while the loop below handles events. With 150 ms, a job done after
    // 80 ms ends the loop first, and neither `show` nor `hide` is called.
    QObject::connect(&delay, &QTimer::timeout, &worker, [&] {
        shown = true;
        if (show)
            show(worker);
    });
    delay.start(showAfterMsecs);
    // The events of the window, not the application's loop: that starts once the file is
    // ready, and a quit asked for meanwhile must not end this wait early.
    while (!finished)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    if (shown && hide)
        hide();
    if (outcome == Outcome::Failed)
        qCWarning(lcStorage) << "The database could not be brought up to this version";
    return outcome;
}
