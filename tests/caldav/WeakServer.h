#pragma once

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

// weak_server.py in front of the tests' Radicale: the same lists, served the way a weaker
// or hostile server would (see the script for its options). Stopped when this object goes.
class WeakServer
{
public:
    ~WeakServer()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    bool start(quint16 upstream, const QStringList &options)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        QStringList{ QStringLiteral(DAYLEDGER_TEST_SOURCE "/caldav/weak_server.py"),
                                     QString::number(upstream),
                                     QStringLiteral("--log=") + logPath() }
                            + options);
        QDeadlineTimer deadline(10000);
        while (!m_process.canReadLine() && m_process.state() != QProcess::NotRunning
               && !deadline.hasExpired())
            m_process.waitForReadyRead(100);
        m_port = m_process.readLine().trimmed().toUShort();
        return m_port != 0;
    }

    QString url() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_port); }
    // An address of the real server, as reached through this one.
    QString through(const QString &address) const
    {
        QUrl url(address);
        url.setPort(m_port);
        return url.toString();
    }
    // Every request so far, "METHOD /path" each.
    QStringList requests() const
    {
        QFile log(logPath());
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    QString logPath() const { return m_dir.filePath(QStringLiteral("requests.log")); }

    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
};
