/*
 * Sends HTTP requests one by one and blocks the caller in a local event loop until the reply
 * finishes, times out or is cancelled. Everything passes through send(): it checks the address and
 * the cancel flag, builds the request, hooks up the certificate check, waits, and lets read() sort
 * the result into a Reply. Credentials, trusted digest and timeout have to be set before the
 * request they are meant for. An HTTP error status is not a Failure, so callers must look at
 * status as well.
 */
#include "CalDavClient.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslError>
#include <QTimer>

namespace {

// The verification failures that the user's trust of one exact certificate may cover: the
// certificate is what it says, only nobody we know vouches for it. A wrong host name, an
// expired or revoked certificate are never covered.
bool isCoveredByTrust(QSslError::SslError error)
{
    // The default refuses, so an error kind not listed here, even one Qt adds later, is not
    // covered by the user's trust.
    switch (error) {
    case QSslError::SelfSignedCertificate:
    case QSslError::SelfSignedCertificateInChain:
    case QSslError::UnableToGetLocalIssuerCertificate:
    case QSslError::UnableToVerifyFirstCertificate:
    case QSslError::CertificateUntrusted: return true;
    default: return false;
    }
}

QByteArray sha256Of(const QSslCertificate &certificate)
{
    // The hex digits are lower case and are compared byte for byte, so the digest given to
    // setTrustedCertificate() must be in the same form.
    return certificate.digest(QCryptographicHash::Sha256).toHex();
}

} // namespace

CalDavClient::CalDavClient(QNetworkAccessManager &network)
    : m_network(network)
{
}

void CalDavClient::setCredentials(const QString &user, const QString &password)
{
    m_authorization = "Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64();
}

// Writes *why only when it refuses; the pointer must not be null.
bool CalDavClient::isAllowed(const QUrl &url, QString *why)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) {
        *why = tr("The server address is not a web address (https://…).");
        return false;
    }
    if (scheme == QLatin1String("http")) {
        // QHostAddress parses numeric addresses and looks up no names, so "localhost" needs its
        // own comparison. A numeric loopback address passes; one from the local network does not.
        const QString host = url.host().toLower();
        const QHostAddress address(host);
        if (host != QLatin1String("localhost") && !address.isLoopback()) {
            *why =
                tr("The server must be reached over https: plain http is only for this machine.");
            return false;
        }
    }
    return true;
}

QString CalDavClient::fingerprintText(const QByteArray &sha256)
{
    QStringList pairs;
    const QString hex = QString::fromLatin1(sha256).toUpper();
    // Takes two digits at a time, so "ab12" becomes "AB:12". An odd digit at the end would be left
    // out, and an empty digest gives an empty text.
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2)
        pairs.append(hex.mid(i, 2));
    return pairs.join(QLatin1Char(':'));
}

CalDavClient::Reply CalDavClient::propfind(const QUrl &url, int depth, const QByteArray &body)
{
    return send("PROPFIND", url, body, { { "Depth", QByteArray::number(depth) } });
}

CalDavClient::Reply CalDavClient::report(const QUrl &url, int depth, const QByteArray &body)
{
    return send("REPORT", url, body, { { "Depth", QByteArray::number(depth) } });
}

CalDavClient::Reply CalDavClient::send(const QByteArray &verb, const QUrl &url,
                                       const QByteArray &body, const Headers &headers)
{
    Reply result;
    QString refusal;
    // Checked before the request is built, so the Authorization header does not go to an address
    // that isAllowed() refuses.
    if (!isAllowed(url, &refusal)) {
        result.failure = Failure::Refused;
        result.detail = refusal;
        return result;
    }
    if (cancelled()) {
        result.failure = Failure::Cancelled;
        return result;
    }
    // Counts requests handed to the network; refused and already cancelled ones have returned
    // above.
    ++m_requests;
    QNetworkReply *reply = m_network.sendCustomRequest(request(url, body, headers), verb, body);
    // Connected before the event loop runs, so that the handler is in place when the handshake
    // reports its errors.
    watchCertificate(reply, &result);
    const bool timedOut = !waitFor(reply);
    read(reply, url, timedOut, &result);
    reply->deleteLater();
    return result;
}

bool CalDavClient::cancelled() const
{
    return m_cancel && m_cancel->load();
}

QNetworkRequest CalDavClient::request(const QUrl &url, const QByteArray &body,
                                      const Headers &headers) const
{
    QNetworkRequest request(url);
    // Redirects come back to the caller as a 3xx status with a location. Following one takes
    // another send(), so the new address is checked before the password goes there.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("Authorization", m_authorization);
    if (!body.isEmpty())
        request.setRawHeader("Content-Type",
                             body.startsWith("BEGIN:")
                                 ? QByteArrayLiteral("text/calendar; charset=utf-8")
                                 : QByteArrayLiteral("application/xml; charset=utf-8"));
    // The caller's headers are set last and so replace one of the same name set above.
    for (const auto &header : headers)
        request.setRawHeader(header.first, header.second);
    return request;
}

void CalDavClient::watchCertificate(QNetworkReply *reply, Reply *result) const
{
    QObject::connect(reply, &QNetworkReply::sslErrors, reply,
                     [this, reply, result](const QList<QSslError> &errors) {
                         const QSslCertificate peer = reply->sslConfiguration().peerCertificate();
                         const QByteArray digest = sha256Of(peer);
                         // Trust holds only if the digest matches and each reported error is of a
                         // covered kind and concerns this certificate or names none. A self-signed
                         // certificate that also has the wrong host name fails, even when its
                         // digest is the trusted one.
                         bool covered = !m_trusted.isEmpty() && digest == m_trusted;
                         for (const QSslError &error : errors)
                             covered = covered && isCoveredByTrust(error.error())
                                 && (error.certificate().isNull() || error.certificate() == peer);
                         if (covered) {
                             reply->ignoreSslErrors(errors);
                             return;
                         }
                         // The errors are not ignored, so the handshake fails; the digest noted
                         // here makes read() report Failure::Certificate and lets the user decide.
                         result->certificate = digest;
                         result->detail = errors.isEmpty() ? QString()
                                                           : errors.first().errorString();
                     });
}

bool CalDavClient::waitFor(QNetworkReply *reply) const
{
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    // The timer limits the whole exchange, 30 seconds by default, not just a silent stretch.
    // abort() finishes the reply, which quits the loop.
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    // The cancel flag is a plain atomic that signals nothing, so it is polled; a cancel takes
    // effect within about 100 ms.
    QTimer cancelPoll;
    QObject::connect(&cancelPoll, &QTimer::timeout, &loop, [this, reply] {
        if (cancelled())
            reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(m_timeout);
    cancelPoll.start(100);
    // A reply that has already finished will not emit finished() again, and the loop would then
    // run until the timeout.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return !timedOut;
}

void CalDavClient::read(QNetworkReply *reply, const QUrl &url, bool timedOut, Reply *result) const
{
    result->status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result->body = reply->readAll();
    result->etag = reply->rawHeader("ETag");
    const QUrl location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (location.isValid())
        result->location = url.resolved(location);
    const QNetworkReply::NetworkError error = reply->error();
    // The order matters: a rejected certificate, a timeout and a cancel all leave a network error
    // in the reply too, so the causes known here are tested before that error. With a status, such
    // as 404, the server did answer and failure stays None.
    if (!result->certificate.isEmpty()) {
        result->failure = Failure::Certificate;
    } else if (timedOut) {
        result->failure = Failure::Timeout;
    } else if (cancelled()) {
        result->failure = Failure::Cancelled;
    } else if (result->status == 0 && error != QNetworkReply::NoError) {
        // A handshake can also fail without the handler having noted a digest; certificate is then
        // empty and there is nothing to offer for trust.
        result->failure = error == QNetworkReply::SslHandshakeFailedError ? Failure::Certificate
            : error == QNetworkReply::HostNotFoundError                   ? Failure::HostNotFound
                                                                          : Failure::Unreachable;
        result->detail = reply->errorString();
    }
}
