#pragma once

#include <QString>

#include <functional>

class DatabaseWorker;
class DbManager;

// Brings the file up to this version before anything reads it (DbManager::createSchema). A new
// file, or one with nothing but the cheap checks to do, is done on the spot, as fast as ever; an
// upgrade, an index
// build or a fill of keys runs on a worker of its own while the event loop goes on, and once it
// has taken `showAfterMsecs` the caller is handed the worker to show its progress; `hide` runs
// before the worker goes.
class DatabasePreparation
{
public:
    enum class Outcome {
        Ready,
        Failed,    // logged; the file stays as the failed step found it (the upgrade rolled back)
        Cancelled, // through the worker's cancel(): the upgrade rolled back
    };
    using Show = std::function<void(DatabaseWorker &worker)>;
    using Hide = std::function<void()>;

    static QString label();
    static Outcome run(DbManager &db, const Show &show, const Hide &hide, int showAfterMsecs = 150);
};
