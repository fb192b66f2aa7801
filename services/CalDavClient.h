#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QNetworkRequest>
#include <QPair>
#include <QString>
#include <QUrl>

#include <atomic>

class QNetworkAccessManager;
class QNetworkReply;

// One CalDAV server's HTTP requests, each waited for on the calling (worker) thread. The
// password goes only into the Authorization header; nothing here logs or reports it.
class CalDavClient
{
    Q_DECLARE_TR_FUNCTIONS(CalDavClient)

public:
    enum class Failure {
        None,
        Refused,
        HostNotFound,
        Unreachable,
        Certificate,
        Timeout,
        Cancelled
    };
    struct Reply
    {
        Failure failure = Failure::None;
        int status = 0;
        QByteArray body;
        QByteArray etag;
        QUrl location; // of a redirect, resolved
        // A certificate that failed verification: its SHA-256, for the user to trust.
        QByteArray certificate;
        QString detail; // what went wrong, in the network's words (no secrets)
        bool succeeded() const { return failure == Failure::None && status >= 200 && status < 300; }
    };
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    explicit CalDavClient(QNetworkAccessManager &network);

    void setCredentials(const QString &user, const QString &password);
    // The SHA-256 (hex) of a certificate the user chose to trust though it does not verify.
    void setTrustedCertificate(const QByteArray &sha256) { m_trusted = sha256; }
    void setTimeout(int msecs) { m_timeout = msecs; }
    void setCancelFlag(const std::atomic<bool> *cancel) { m_cancel = cancel; }

    Reply send(const QByteArray &verb, const QUrl &url, const QByteArray &body = {},
               const Headers &headers = {});
    Reply propfind(const QUrl &url, int depth, const QByteArray &body);
    Reply report(const QUrl &url, int depth, const QByteArray &body);

    // Whether the sync may talk to `url`: https anywhere, http only to this machine.
    static bool isAllowed(const QUrl &url, QString *why);
    // The SHA-256 of a certificate as the settings show it ("AB:CD:…").
    static QString fingerprintText(const QByteArray &sha256);

    qint64 requestCount() const { return m_requests; }

private:
    bool cancelled() const;
    QNetworkRequest request(const QUrl &url, const QByteArray &body, const Headers &headers) const;
    // Takes a certificate that does not verify only when the user trusted that very one.
    void watchCertificate(QNetworkReply *reply, Reply *result) const;
    // False when the timeout ended the wait.
    bool waitFor(QNetworkReply *reply) const;
    void read(QNetworkReply *reply, const QUrl &url, bool timedOut, Reply *result) const;

    QNetworkAccessManager &m_network;
    QByteArray m_authorization;
    QByteArray m_trusted;
    int m_timeout = 30000;
    const std::atomic<bool> *m_cancel = nullptr;
    qint64 m_requests = 0;
};
