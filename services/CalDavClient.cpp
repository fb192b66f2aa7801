/*
 * Sends one server's CalDAV requests and turns what comes back, or goes wrong, into a Reply.
 * send() first checks the address, its origin and the cancel flag, then starts the request, hooks
 * up the certificate check and the body collector, and runs a local event loop until the reply
 * finishes, times out or is cancelled. read() then picks the failure to report, and a body past
 * its cap overrides that choice. The signal handlers write into variables of send(), so they
 * depend on send() staying on the stack while the loop runs.
 */
#include "CalDavClient.h"

#include "SecretMemory.h"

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
    switch (error) {
    case QSslError::SelfSignedCertificate:
    case QSslError::SelfSignedCertificateInChain:
    case QSslError::UnableToGetLocalIssuerCertificate:
    case QSslError::UnableToVerifyFirstCertificate:
    case QSslError::CertificateUntrusted: return true;
    default: return false;
    }
}

// Lower-case hex, the form the trusted certificate is compared in: a fingerprint with colons or
// capitals would not match.
QByteArray sha256Of(const QSslCertificate &certificate)
{
    return certificate.digest(QCryptographicHash::Sha256).toHex();
}

// The network layer reads ahead this much at most while the body is collected.
constexpr qint64 kReadAhead = 1024 * 1024;

// Listings and multigets may reach 64 MiB; any other verb, such as GET or PUT, gets the 16 MiB of
// a single resource.
qint64 capOf(const QByteArray &verb)
{
    return verb == "PROPFIND" || verb == "REPORT" ? CalDavClient::kListingCap
                                                  : CalDavClient::kItemCap;
}

// Failures of the connection itself, as against an HTTP status: an answer cut by one is
// not whole, whatever its status line said.
bool isTransportError(QNetworkReply::NetworkError error)
{
    // Qt numbers connection and proxy errors below ContentAccessDenied and HTTP errors from there
    // on, so a 404 is not a transport error. An aborted reply is one, since its code is in the
    // lower range.
    return (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied)
        || error == QNetworkReply::ProtocolFailure;
}

} // namespace

CalDavClient::CalDavClient(QNetworkAccessManager &network)
    : m_network(network)
{
}

CalDavClient::~CalDavClient()
{
    // The header value is only base64 of the password, so it is overwritten before its memory is
    // given back.
    SecretMemory::wipe(m_authorization);
}

void CalDavClient::setCredentials(const QUrl &origin, const QString &user, const QString &password)
{
    m_origin = origin;
    // Basic credentials are base64 of "user:password": "ann:pw" becomes "Basic YW5uOnB3". The
    // previous header is wiped before it is replaced, and the plain pair as soon as it is encoded.
    QByteArray pair = (user + QLatin1Char(':') + password).toUtf8();
    SecretMemory::wipe(m_authorization);
    m_authorization = "Basic " + pair.toBase64();
    SecretMemory::wipe(pair);
}

bool CalDavClient::sameOrigin(const QUrl &a, const QUrl &b)
{
    const QString scheme = a.scheme().toLower();
    const int port = scheme == QLatin1String("https") ? 443 : 80;
    return scheme == b.scheme().toLower() && a.host().toLower() == b.host().toLower()
        && a.port(port) == b.port(port);
}

QString CalDavClient::hostText(const QUrl &url)
{
    // port() is -1 when the address names no port.
    return url.port() == -1 ? url.host() : QStringLiteral("%1:%2").arg(url.host()).arg(url.port());
}

// The reason is written only on refusal, and the pointer must not be null.
bool CalDavClient::isAllowed(const QUrl &url, QString *why)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) {
        *why = tr("The server address is not a web address (https://…).");
        return false;
    }
    if (scheme == QLatin1String("http")) {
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
    // Takes two digits at a time, "ab12cd" becoming "AB:12:CD"; a last digit without a partner is
    // dropped.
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
    if (!isAllowed(url, &refusal)) {
        result.failure = Failure::Refused;
        result.detail = refusal;
        return result;
    }
    // Checked before anything is sent, because request() adds the Authorization header without
    // looking at the address. Without credentials any allowed origin may be asked.
    if (!m_authorization.isEmpty() && !sameOrigin(url, m_origin)) {
        result.failure = Failure::OtherHost;
        result.detail = hostText(url);
        return result;
    }
    if (cancelled()) {
        result.failure = Failure::Cancelled;
        return result;
    }
    // Counts requests really sent; the refusals above do not reach it.
    ++m_requests;
    QNetworkReply *reply = m_network.sendCustomRequest(request(url, body, headers), verb, body);
    watchCertificate(reply, &result);
    bool tooLarge = false;
    const qint64 cap = capOf(verb);
    capBody(reply, cap, &result.body, &tooLarge);
    const bool timedOut = !waitFor(reply);
    // Bytes may still be buffered when the reply finishes without a last readyRead. They count
    // against the same cap.
    if (!tooLarge && reply->bytesAvailable() > 0) {
        if (result.body.size() + reply->bytesAvailable() > cap)
            tooLarge = true;
        else
            result.body.append(reply->readAll());
    }
    read(reply, url, timedOut, &result);
    // Must follow read(): going past the cap aborts the reply, which read() would report as an
    // unreachable server.
    if (tooLarge) {
        result.failure = Failure::TooLarge;
        result.body.clear();
    }
    reply->deleteLater();
    return result;
}

void CalDavClient::capBody(QNetworkReply *reply, qint64 cap, QByteArray *body, bool *tooLarge)
{
    // Without a limit the network layer could buffer the whole answer before the cap is compared
    // with it.
    reply->setReadBufferSize(kReadAhead);
    const auto refuse = [reply, body, tooLarge] {
        *tooLarge = true;
        body->clear();
        reply->abort();
    };
    // An announced length past the cap ends the reply before the body is read. An absent header
    // reads as 0 and passes, leaving the check to the count of bytes received.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, cap, refuse] {
        if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > cap)
            refuse();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, cap, body, tooLarge, refuse] {
        if (*tooLarge)
            return;
        // The sum is tested before appending, so the body never grows past the cap; one of exactly
        // the cap is accepted.
        if (body->size() + reply->bytesAvailable() > cap) {
            refuse();
            return;
        }
        body->append(reply->readAll());
    });
}

bool CalDavClient::cancelled() const
{
    return m_cancel && m_cancel->load();
}

QNetworkRequest CalDavClient::request(const QUrl &url, const QByteArray &body,
                                      const Headers &headers) const
{
    // User info in an address would be sent as credentials of its own.
    QNetworkRequest request(url.adjusted(QUrl::RemoveUserInfo));
    // Redirects come back to the caller instead of being followed, so the Authorization header is
    // not carried to a target whose origin has not been compared.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    if (!m_authorization.isEmpty())
        request.setRawHeader("Authorization", m_authorization);
    // The type follows from the body's first bytes: "BEGIN:VCALENDAR" goes out as text/calendar,
    // anything else as XML.
    if (!body.isEmpty())
        request.setRawHeader("Content-Type",
                             body.startsWith("BEGIN:")
                                 ? QByteArrayLiteral("text/calendar; charset=utf-8")
                                 : QByteArrayLiteral("application/xml; charset=utf-8"));
    // Set last, so a caller's header replaces one of the same name set above.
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
                         // Trust needs the exact digest and, for every error reported, a kind that
                         // trust may cover. An error naming another certificate, such as an issuer
                         // in the chain, is not covered by trust in the server's own.
                         bool covered = !m_trusted.isEmpty() && digest == m_trusted;
                         for (const QSslError &error : errors)
                             covered = covered && isCoveredByTrust(error.error())
                                 && (error.certificate().isNull() || error.certificate() == peer);
                         if (covered) {
                             reply->ignoreSslErrors(errors);
                             return;
                         }
                         // Without ignoreSslErrors() the handshake fails. The digest kept here
                         // makes read() report Certificate and lets the user be asked about this
                         // very certificate.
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
    // The timer covers the whole exchange, not a pause in it. Aborting finishes the reply, and
    // that is what ends the loop.
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    // The flag is a plain atomic set from elsewhere and sends no signal, so it is polled: a cancel
    // is noticed after about 100 ms. It still returns true; read() asks cancelled() itself.
    QTimer cancelPoll;
    QObject::connect(&cancelPoll, &QTimer::timeout, &loop, [this, reply] {
        if (cancelled())
            reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(m_timeout);
    cancelPoll.start(100);
    // A reply that finished before the connection above would never quit the loop, so it is not
    // entered then.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return !timedOut;
}

void CalDavClient::read(QNetworkReply *reply, const QUrl &url, bool timedOut, Reply *result) const
{
    result->status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result->etag = reply->rawHeader("ETag");
    const QUrl location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (location.isValid())
        result->location = url.resolved(location);
    const QNetworkReply::NetworkError error = reply->error();
    // The order matters. Certificate refusals, timeouts and cancels all end in a network error as
    // well, so they are told apart before the general transport case. An HTTP error such as 401 or
    // 404 matches no branch: failure stays None and the caller judges by status.
    if (result->location.isValid() && !m_authorization.isEmpty()
        && !sameOrigin(result->location, m_origin)) {
        result->failure = Failure::OtherHost;
        result->detail = hostText(result->location);
    } else if (!result->certificate.isEmpty()) {
        result->failure = Failure::Certificate;
    } else if (timedOut) {
        result->failure = Failure::Timeout;
    } else if (cancelled()) {
        result->failure = Failure::Cancelled;
    } else if ((result->status == 0 && error != QNetworkReply::NoError)
               || isTransportError(error)) {
        // Also after a status line: the body was cut off.
        result->failure = error == QNetworkReply::SslHandshakeFailedError ? Failure::Certificate
            : error == QNetworkReply::HostNotFoundError                   ? Failure::HostNotFound
                                                                          : Failure::Unreachable;
        result->detail = reply->errorString();
    }
}
