/*
 * Runs a dbus-daemon as a child process until stop() or the end of the object. start() gives it a
 * socket in a temporary directory and waits for the address it prints, which address() then hands
 * to clients; it is of use only once start() has returned an empty string.
 */
#pragma once

#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

// A session bus of the test's own: dbus-daemon on the tests' configuration
// (DAYLEDGER_BUS_CONFIG), which names no service directory, so that no installed service
// (a notification daemon, say) is started on it.
class PrivateBus
{
public:
    PrivateBus() = default;
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;
    ~PrivateBus() { stop(); }

    // Empty when the bus runs, otherwise why it does not.
    QString start()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            return QStringLiteral("dbus-daemon is missing (scripts/setup.sh installs it)");
        if (!m_dir.isValid())
            return QStringLiteral("no temporary directory for the bus");
        m_process.setReadChannel(QProcess::StandardOutput);
        // Without a fork the daemon stays the process that m_process watches, so stop() reaches
        // it. The address is printed to descriptor 1, the channel read below.
        m_process.start(daemon,
                        { QStringLiteral("--config-file=" DAYLEDGER_BUS_CONFIG),
                          QStringLiteral("--address=unix:dir=") + m_dir.path(),
                          QStringLiteral("--nofork"), QStringLiteral("--print-address=1") });
        if (!m_process.waitForStarted())
            return QStringLiteral("dbus-daemon did not start: ") + m_process.errorString();
        // Waits ten seconds at most, in slices of 100 ms, and ends early when a whole line has
        // come or the daemon has exited.
        const QDeadlineTimer deadline(10000);
        while (!m_process.canReadLine() && m_process.state() == QProcess::Running
               && !deadline.hasExpired())
            m_process.waitForReadyRead(100);
        m_address = QString::fromUtf8(m_process.readLine().trimmed());
        if (m_address.isEmpty()) {
            // The daemon has ended once this returns, so the error text read next is complete.
            stop();
            return QStringLiteral("dbus-daemon gave no address: ")
                + QString::fromLocal8Bit(m_process.readAllStandardError());
        }
        return {};
    }

    QString address() const { return m_address; }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        // A polite request first; a daemon still running after five seconds is killed.
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_address;
};
