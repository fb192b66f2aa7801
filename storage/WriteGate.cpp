/*
 * Keeps one gate per database file in a process-wide registry and uses it to admit, delay or
 * refuse writes. A write is counted in by enter(), checked again by allowsCommit() and counted out
 * by leave(), while hold() blocks newcomers and waits for the other connections' counts to go. The
 * gate's mutex guards the holder, the counts and the removed flag; the condition variable wakes
 * the waiters when one of these changes in their favour.
 */
#include "WriteGate.h"

#include "Logging.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Registry
{
    std::mutex mutex;
    // Weak, so that the registry does not keep a gate alive: it lasts as long as somebody shares
    // it.
    std::map<QString, std::weak_ptr<WriteGate>> gates;
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

// The same for a file that is there and for one that was removed: its folder's canonical
// path and its name.
QString keyOf(const QString &path)
{
    const QFileInfo file(path);
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? file.absoluteFilePath() : folder + QLatin1Char('/') + file.fileName();
}

bool inMemory(const QString &path)
{
    return path.isEmpty() || path == QLatin1String(":memory:");
}

} // namespace

std::shared_ptr<WriteGate> WriteGate::forFile(const QString &path)
{
    if (inMemory(path))
        return nullptr;
    const QString key = keyOf(path);
    Registry &gates = registry();
    const std::lock_guard<std::mutex> lock(gates.mutex);
    if (std::shared_ptr<WriteGate> gate = gates.gates[key].lock())
        return gate;
    // O_PATH: closing it leaves the process's POSIX locks on the file alone, which closing a
    // plain descriptor would drop under SQLite's connections.
    const int fd = ::open(QFile::encodeName(key).constData(), O_PATH | O_CLOEXEC);
    std::shared_ptr<WriteGate> gate(new WriteGate(key, fd));
    // Of no thread: the connections that share it live on several.
    gate->moveToThread(nullptr);
    gates.gates[key] = gate;
    return gate;
}

std::shared_ptr<WriteGate> WriteGate::existing(const QString &path)
{
    if (inMemory(path))
        return nullptr;
    Registry &gates = registry();
    const std::lock_guard<std::mutex> lock(gates.mutex);
    const auto it = gates.gates.find(keyOf(path));
    return it == gates.gates.end() ? nullptr : it->second.lock();
}

WriteGate::WriteGate(const QString &path, int fd)
    : m_path(path)
    , m_fd(fd)
{
}

WriteGate::~WriteGate()
{
    if (m_fd >= 0)
        ::close(m_fd);
    Registry &gates = registry();
    const std::lock_guard<std::mutex> lock(gates.mutex);
    const auto it = gates.gates.find(m_path);
    // Between the last reference going and this lock, forFile() may have put a new gate under the
    // same key; that one is not expired and must stay.
    if (it != gates.gates.end() && it->second.expired())
        gates.gates.erase(it);
}

bool WriteGate::stillNamed()
{
    if (m_fd < 0)
        return true;
    struct stat opened = {};
    if (::fstat(m_fd, &opened) != 0)
        return true; // cannot tell
    if (opened.st_nlink == 0)
        return false;
    // A file moved away keeps its link count, so the path is looked up too. A failure other than a
    // missing name, such as EACCES, proves nothing and counts as present.
    struct stat named = {};
    if (::stat(QFile::encodeName(m_path).constData(), &named) != 0)
        return errno != ENOENT && errno != ENOTDIR;
    return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Returns true at most once in a gate's life, so that removed() is emitted once. The callers emit
// after unlocking, since a directly connected slot that calls the gate would deadlock on the
// mutex.
bool WriteGate::noteIfRemoved()
{
    if (m_removed || stillNamed())
        return false;
    m_removed = true;
    qCWarning(lcStorage).noquote()
        << "The database file was removed or replaced; nothing more is written:" << m_path;
    m_changed.notify_all();
    return true;
}

WriteGate::Passage WriteGate::enter(const void *connection, int waitMsecs)
{
    Passage passage = Passage::Open;
    bool justRemoved = false;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const auto passable = [this, connection] {
            return m_removed || !m_holder || m_holder == connection;
        };
        if (!m_changed.wait_for(lock, std::chrono::milliseconds(std::max(waitMsecs, 0)), passable))
            return Passage::Restoring;
        justRemoved = noteIfRemoved();
        if (m_removed)
            passage = Passage::Removed;
        else
            ++m_writers[connection];
    }
    if (justRemoved)
        Q_EMIT removed();
    return passage;
}

void WriteGate::leave(const void *connection)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_writers.find(connection);
    if (it == m_writers.end())
        return;
    // Counted because scopes nest: after two enter() calls, the first leave() goes from 2 to 1 and
    // a restore goes on waiting.
    if (--it.value() <= 0)
        m_writers.erase(it);
    m_changed.notify_all();
}

bool WriteGate::allowsCommit(const void *connection)
{
    bool allowed = false;
    bool justRemoved = false;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        justRemoved = noteIfRemoved();
        allowed = !m_removed && (!m_holder || m_holder == connection);
    }
    if (justRemoved)
        Q_EMIT removed();
    return allowed;
}

bool WriteGate::hold(const void *connection, int waitMsecs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_removed || (m_holder && m_holder != connection))
        return false;
    // Set before the wait, so that no new writer enters while the old ones drain; the wait gives
    // up the mutex, which lets them call leave().
    m_holder = connection;
    const bool drained = m_changed.wait_for(
        lock, std::chrono::milliseconds(std::max(waitMsecs, 0)), [this, connection] {
            // The holder's own writes do not count, so a restore inside a write scope does not
            // wait for itself.
            for (auto it = m_writers.constBegin(); it != m_writers.constEnd(); ++it) {
                if (it.key() != connection)
                    return false;
            }
            return true;
        });
    if (!drained) {
        // Undone on a timeout, or the other connections would stay shut out with nobody to call
        // release().
        m_holder = nullptr;
        m_changed.notify_all();
    }
    return drained;
}

void WriteGate::release()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_holder = nullptr;
    m_changed.notify_all();
}

bool WriteGate::fileRemoved()
{
    bool justRemoved = false;
    bool removedNow = false;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        justRemoved = noteIfRemoved();
        removedNow = m_removed;
    }
    if (justRemoved)
        Q_EMIT removed();
    return removedNow;
}

WriteGate::Hold::Hold(WriteGate *gate, const void *connection, int waitMsecs)
    : m_gate(gate)
    , m_held(!gate || gate->hold(connection, waitMsecs))
{
}

WriteGate::Hold::~Hold()
{
    if (m_held && m_gate)
        m_gate->release();
}
