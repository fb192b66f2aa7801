#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <condition_variable>
#include <memory>
#include <mutex>

// The one gate that every write to a database file passes in this process, on each of its
// connections (the window's, the workers'). It stops them for good once the file has lost its
// name: removed, moved away or replaced by another while open, SQLite would go on writing to
// a file that is gone at exit. And it holds them back while a restore puts other content in
// place, so that no save lands between the restore's copy of the file and its switch.
// Writes pass it twice: at their start (WriteScope, where one may wait) and at their commit
// (SQLite's commit hook, which catches a write that came any other way).
class WriteGate : public QObject
{
    Q_OBJECT
public:
    enum class Passage {
        Open,
        Removed,  // the file no longer has its name: nothing is written any more
        Restoring // a restore held the gate longer than the write may wait
    };

    // The gate of the file at `path`, shared by every connection to it in this process;
    // null for a database in memory.
    static std::shared_ptr<WriteGate> forFile(const QString &path);
    // The gate of that file if a connection has it already, else null.
    static std::shared_ptr<WriteGate> existing(const QString &path);
    ~WriteGate() override;

    // Before a write on `connection`: waits up to `waitMsecs` while another connection
    // holds the gate. Each Open passage is ended by leave().
    Passage enter(const void *connection, int waitMsecs);
    void leave(const void *connection);
    // At the commit of a write transaction on `connection`.
    bool allowsCommit(const void *connection);

    // For a restore on `connection`: from now on the other connections' writes wait; true
    // once those under way have ended, within `waitMsecs` (else the gate is open again).
    bool hold(const void *connection, int waitMsecs);
    void release();

    bool fileRemoved();
    QString path() const { return m_path; }

    // A hold for the length of a scope; on no gate (a connection that never writes), one
    // that holds nothing.
    class Hold
    {
    public:
        Hold(WriteGate *gate, const void *connection, int waitMsecs);
        ~Hold();
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;
        bool isHeld() const { return m_held; }

    private:
        WriteGate *m_gate;
        bool m_held;
    };

Q_SIGNALS:
    // Once, from the thread whose write noticed it.
    void removed();

private:
    WriteGate(const QString &path, int fd);
    // Whether the file open under the gate is still the one at its path; the mutex is held.
    bool stillNamed();
    // The mutex is held; true when the file was found removed just now.
    bool noteIfRemoved();

    QString m_path;
    int m_fd;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_removed = false;
    const void *m_holder = nullptr;
    // Writes under way, by connection.
    QHash<const void *, int> m_writers;
};
