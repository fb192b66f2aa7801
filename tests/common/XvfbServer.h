#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

// A private X server for one test. Xvfb picks a free display itself and writes its
// number to our pipe (-displayfd), so tests running side by side never race for one.
class XvfbServer
{
public:
    XvfbServer() = default;
    XvfbServer(const XvfbServer &) = delete;
    XvfbServer &operator=(const XvfbServer &) = delete;
    ~XvfbServer() { stop(); }

    // Empty when the server runs, otherwise why it does not.
    QString start(const QString &screen = QStringLiteral("1400x800x24"))
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return QStringLiteral("Xvfb is missing (scripts/setup.sh installs it)");
        m_process.setReadChannel(QProcess::StandardOutput);
        // -noreset: the server must not start over when a short-lived client such as
        // xdotool is the last to disconnect.
        m_process.start(xvfb,
                        { QStringLiteral("-displayfd"), QStringLiteral("1"),
                          QStringLiteral("-screen"), QStringLiteral("0"), screen,
                          QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                          QStringLiteral("-noreset") });
        if (!m_process.waitForStarted())
            return QStringLiteral("Xvfb did not start: ") + m_process.errorString();
        const QDeadlineTimer deadline(10000);
        while (!m_process.canReadLine() && m_process.state() == QProcess::Running
               && !deadline.hasExpired())
            m_process.waitForReadyRead(100);
        const QByteArray number = m_process.readLine().trimmed();
        bool ok = false;
        number.toInt(&ok);
        if (!ok) {
            stop();
            return QStringLiteral("Xvfb reported no display: ")
                + QString::fromLocal8Bit(m_process.readAllStandardError());
        }
        m_display = QLatin1Char(':') + QString::fromLatin1(number);
        return {};
    }

    // The DISPLAY value of the running server.
    QString display() const { return m_display; }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

private:
    QProcess m_process;
    QString m_display;
};
