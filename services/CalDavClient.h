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
// password goes only into the Authorization header of requests to the configured origin;
// nothing here logs or reports it. Every answer is read with a cap on its size.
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
        Cancelled,
        TooLarge,
        OtherHost // a request or redirect to another origin than the configured one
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
        QString
            detail; // what went wrong, in the network's words (no secrets); the host for OtherHost
        bool succeeded() const { return failure == Failure::None && status >= 200 && status < 300; }
        // A whole multistatus answer: its status and every byte up to the end.
        bool isMultistatus() const { return failure == Failure::None && status == 207; }
    };
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    // Answers past these are cut off: a listing or multiget may hold many tasks, one
    // resource is small.
    static constexpr qint64 kListingCap = 64 * 1024 * 1024;
    static constexpr qint64 kItemCap = 16 * 1024 * 1024;

    explicit CalDavClient(QNetworkAccessManager &network);
    ~CalDavClient();
    CalDavClient(const CalDavClient &) = default;

    // The credentials go to `origin` (scheme, host and port of the configured server) only;
    // with them set, a request to any other origin is refused.
    void setCredentials(const QUrl &origin, const QString &user, const QString &password);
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
    static bool sameOrigin(const QUrl &a, const QUrl &b);
    // A host as a message names it: with its port when that is not the scheme's own.
    static QString hostText(const QUrl &url);

    qint64 requestCount() const { return m_requests; }

private:
    bool cancelled() const;
    QNetworkRequest request(const QUrl &url, const QByteArray &body, const Headers &headers) const;
    // Takes a certificate that does not verify only when the user trusted that very one.
    void watchCertificate(QNetworkReply *reply, Reply *result) const;
    // False when the timeout ended the wait.
    bool waitFor(QNetworkReply *reply) const;
    // Collects the body as it arrives and aborts the reply past `cap`.
    static void capBody(QNetworkReply *reply, qint64 cap, QByteArray *body, bool *tooLarge);
    void read(QNetworkReply *reply, const QUrl &url, bool timedOut, Reply *result) const;

    QNetworkAccessManager &m_network;
    QUrl m_origin;
    QByteArray m_authorization;
    QByteArray m_trusted;
    int m_timeout = 30000;
    const std::atomic<bool> *m_cancel = nullptr;
    qint64 m_requests = 0;
};
