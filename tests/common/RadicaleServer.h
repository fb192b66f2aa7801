#pragma once

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

// Debian's Radicale on a free 127.0.0.1 port, with its collections and its plain htpasswd
// file in a temporary directory; stopped (or killed) by the test, and at the latest when
// this object goes.
class RadicaleServer
{
public:
    RadicaleServer()
    {
        QFile users(m_dir.filePath(QStringLiteral("users")));
        users.open(QIODevice::WriteOnly);
    }
    ~RadicaleServer() { stop(); }

    bool addUser(const QString &name, const QString &password)
    {
        QFile users(m_dir.filePath(QStringLiteral("users")));
        return users.open(QIODevice::Append)
            && users.write((name + QLatin1Char(':') + password + QLatin1Char('\n')).toUtf8()) > 0;
    }

    // Starts on the port it had before, when it had one, so that a restart is the same server.
    bool start()
    {
        if (m_port == 0)
            m_port = freePort();
        QFile config(m_dir.filePath(QStringLiteral("config")));
        if (!config.open(QIODevice::WriteOnly))
            return false;
        config.write(
            QStringLiteral(
                "[server]\nhosts = 127.0.0.1:%1\n"
                "[auth]\ntype = htpasswd\nhtpasswd_filename = %2\nhtpasswd_encryption = plain\n"
                "[rights]\ntype = owner_only\n"
                "[storage]\nfilesystem_folder = %3\n"
                "[web]\ntype = none\n"
                "[logging]\nlevel = warning\n")
                .arg(m_port)
                .arg(m_dir.filePath(QStringLiteral("users")),
                     m_dir.filePath(QStringLiteral("collections")))
                .toUtf8());
        config.close();
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("/usr/bin/radicale"),
                        { QStringLiteral("-C"), config.fileName() });
        if (!m_process.waitForStarted(10000))
            return false;
        // Up once it accepts a connection; Radicale needs a second or so to import.
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
            QTcpSocket probe;
            probe.connectToHost(QStringLiteral("127.0.0.1"), m_port);
            if (probe.waitForConnected(200))
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    quint16 port() const { return m_port; }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_port); }
    // The task files Radicale holds for a user, in all his lists.
    int storedTasks(const QString &user) const
    {
        int count = 0;
        QDir root(m_dir.filePath(QStringLiteral("collections/collection-root/") + user));
        for (const QString &list : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            count += int(QDir(root.filePath(list))
                             .entryList({ QStringLiteral("*.ics") }, QDir::Files)
                             .size());
        return count;
    }

    // A resource put into a list's folder behind Radicale's back, which serves it as it is
    // (Radicale itself refuses a second resource of one UID).
    bool writeStored(const QString &user, const QString &list, const QString &name,
                     const QByteArray &text) const
    {
        QFile file(m_dir.filePath(
            QStringLiteral("collections/collection-root/%1/%2/%3").arg(user, list, name)));
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    }

private:
    static quint16 freePort()
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        return server.serverPort();
    }

    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
};
