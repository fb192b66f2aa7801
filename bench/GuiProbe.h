#pragma once

// Instruments of the responsiveness benchmark: how long the GUI thread was kept from its event
// loop during one user action, when the action's result was first on screen, and which SQL
// statements the action ran on the application's connection.

#include <sqlite3.h>

#include <QAtomicInteger>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QQuickWindow>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace GuiProbe {

// A 1 ms timer on the GUI thread: while the loop runs freely it fires every millisecond, so
// the longest interval between two of its ticks is the longest stretch the thread spent
// away from the loop.
class GapProbe : public QObject
{
public:
    explicit GapProbe(QObject *parent = nullptr)
        : QObject(parent)
    {
        m_clock.start();
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
        m_timer.start();
    }

    qint64 now() const { return m_clock.nsecsElapsed(); }

    void begin()
    {
        m_last = now();
        m_maxGap = 0;
        m_busy = 0;
        m_recording = true;
    }

    // Closes the measurement at `at` (a time of now()), counting the stretch since the last tick.
    void end(qint64 at)
    {
        if (!m_recording)
            return;
        account(at);
        m_recording = false;
    }

    double maxGapMs() const { return m_maxGap / 1e6; }
    // Everything above the timer's own period, summed: the action's whole GUI-thread work.
    double busyMs() const { return m_busy / 1e6; }

    std::function<void()> onTick;

private:
    void account(qint64 at)
    {
        const qint64 gap = at - m_last;
        m_maxGap = std::max(m_maxGap, gap);
        if (gap > 2'000'000)
            m_busy += gap - 1'000'000;
        m_last = at;
    }

    void tick()
    {
        if (m_recording)
            account(now());
        if (onTick)
            onTick();
    }

    QElapsedTimer m_clock;
    QTimer m_timer;
    qint64 m_last = 0;
    qint64 m_maxGap = 0;
    qint64 m_busy = 0;
    bool m_recording = false;
};

// Every statement a connection finished, with SQLite's own time for it (from its first step
// to its reset, so a caller that is slow to read the rows adds to it).
class StatementProfile
{
public:
    struct Entry
    {
        std::string sql;
        double ms;
    };

    explicit StatementProfile(sqlite3 *db)
        : m_db(db)
    {
        sqlite3_trace_v2(m_db, SQLITE_TRACE_PROFILE, &StatementProfile::onTrace, this);
    }
    ~StatementProfile() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }
    StatementProfile(const StatementProfile &) = delete;
    StatementProfile &operator=(const StatementProfile &) = delete;

    void begin()
    {
        m_entries.clear();
        m_recording = true;
    }
    std::vector<Entry> end()
    {
        m_recording = false;
        return std::move(m_entries);
    }

private:
    static int onTrace(unsigned, void *self, void *stmt, void *nanoseconds)
    {
        auto *profile = static_cast<StatementProfile *>(self);
        if (profile->m_recording) {
            const char *sql = sqlite3_sql(static_cast<sqlite3_stmt *>(stmt));
            profile->m_entries.push_back(
                { sql ? sql : "", double(*static_cast<sqlite3_int64 *>(nanoseconds)) / 1e6 });
        }
        return 0;
    }

    sqlite3 *m_db;
    bool m_recording = false;
    std::vector<Entry> m_entries;
};

struct Sample
{
    double gapMs = 0;    // longest GUI-thread stretch away from the event loop
    double busyMs = 0;   // all GUI-thread work of the action
    double wallMs = 0;   // input to the first frame that shows the result
    bool framed = true;  // false: the result never reached a new frame
    double frameMs = 0;  // the longest frame: from its update request to its swap
    double polishMs = 0; // that frame's item polish (layouts, views making delegates)
    std::vector<StatementProfile::Entry> statements;
};

// Measures one action: the input runs from the event loop, as a real event would, then the
// loop runs until `done` holds in a frame that was just swapped. `done` reads the state the
// result leaves behind, so that work deferred to a timer or a worker is waited for as well.
class ActionMeter : public QObject
{
public:
    ActionMeter(QQuickWindow *window, sqlite3 *appDb, QObject *parent = nullptr)
        : QObject(parent)
        , m_window(window)
        , m_profile(appDb)
    {
        m_probe.onTick = [this] { onTick(); };
        // A frame starts with the window's update request; the GUI-thread render loops polish
        // the items before they announce the animations advanced.
        window->installEventFilter(this);
        QObject::connect(
            window, &QQuickWindow::afterAnimating, this,
            [this] {
                if (QThread::currentThread() == thread())
                    m_polishEnd = m_probe.now();
            },
            Qt::DirectConnection);
        // The threaded render loop swaps on its own thread; its frames are judged on this one.
        QObject::connect(
            window, &QQuickWindow::frameSwapped, this,
            [this] {
                const qint64 at = m_probe.now();
                if (QThread::currentThread() == thread()) {
                    onSwap(at);
                } else {
                    m_lastSwap.storeRelaxed(at);
                    QMetaObject::invokeMethod(
                        this, [this] { onSwap(m_lastSwap.loadRelaxed()); }, Qt::QueuedConnection);
                }
            },
            Qt::DirectConnection);
    }

    qint64 frames() const { return m_frames; }
    StatementProfile &profile() { return m_profile; }

    // An action whose result never shows in a frame ends when done() held for a second.
    Sample measure(const std::function<void()> &input, const std::function<bool()> &done,
                   int timeoutMs = 600'000)
    {
        m_done = done;
        m_injected = false;
        m_finished = false;
        m_doneSince = -1;
        m_sample = Sample();
        QEventLoop loop;
        m_loop = &loop;
        QTimer timeout;
        timeout.setSingleShot(true);
        QObject::connect(&timeout, &QTimer::timeout, &loop, [] {
            std::fprintf(stderr, "bench: an action did not finish in time\n");
            std::fflush(stderr);
            std::_Exit(3);
        });
        timeout.start(timeoutMs);
        QTimer::singleShot(0, this, [this, input] {
            m_profile.begin();
            m_probe.begin();
            m_start = m_probe.now();
            m_injected = true;
            input();
        });
        loop.exec();
        m_loop = nullptr;
        m_sample.statements = m_profile.end();
        return m_sample;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The latest request: one that drew nothing leaves no swap to close it.
        if (watched == m_window && event->type() == QEvent::UpdateRequest)
            m_frameStart = m_probe.now();
        return false;
    }

private:
    void finish(qint64 at, bool framed)
    {
        if (m_finished)
            return;
        m_finished = true;
        m_probe.end(at);
        m_sample.gapMs = m_probe.maxGapMs();
        m_sample.busyMs = m_probe.busyMs();
        m_sample.wallMs = (at - m_start) / 1e6;
        m_sample.framed = framed;
        if (m_loop)
            m_loop->quit();
    }

    void onSwap(qint64 at)
    {
        ++m_frames;
        if (m_frameStart >= 0 && m_injected && !m_finished) {
            const double frame = (at - m_frameStart) / 1e6;
            if (frame > m_sample.frameMs) {
                m_sample.frameMs = frame;
                m_sample.polishMs = m_polishEnd > m_frameStart ? (m_polishEnd - m_frameStart) / 1e6
                                                               : 0;
            }
        }
        m_frameStart = -1;
        if (m_injected && !m_finished && m_done())
            finish(at, true);
    }

    void onTick()
    {
        if (!m_injected || m_finished)
            return;
        if (!m_done()) {
            m_doneSince = -1;
            return;
        }
        const qint64 at = m_probe.now();
        if (m_doneSince < 0)
            m_doneSince = at;
        else if (at - m_doneSince > 1'000'000'000)
            finish(m_doneSince, false);
    }

    QQuickWindow *m_window;
    GapProbe m_probe;
    StatementProfile m_profile;
    qint64 m_frameStart = -1;
    qint64 m_polishEnd = -1;
    QAtomicInteger<qint64> m_lastSwap{ 0 };
    std::function<bool()> m_done;
    QEventLoop *m_loop = nullptr;
    Sample m_sample;
    qint64 m_start = 0;
    qint64 m_doneSince = -1;
    qint64 m_frames = 0;
    bool m_injected = false;
    bool m_finished = false;
};

} // namespace GuiProbe
