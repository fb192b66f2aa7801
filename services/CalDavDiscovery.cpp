/*
 * Walks a CalDAV server from the address the user typed to the task lists there. find() asks for
 * the principal, then the principal's calendar home, then the collections in that home, and keeps
 * the calendars that may hold VTODOs. Each step resolves the href it got against the address that
 * really answered, which propfind() hands back after following redirects. create() needs a home
 * found this way and adds a new collection to it.
 */
#include "CalDavDiscovery.h"

#include "CalDavXml.h"
#include "SyncEngine.h"

#include <QUuid>

namespace {

// Redirects followed before giving up: the loop sends at most six requests, the first and five
// more.
constexpr int kRedirects = 5;

// The field is chosen by a pointer to member, so one loop serves both principal and home. Empty
// when no response carries it.
QString firstOf(const CalDavXml::Multistatus &status, QString CalDavXml::Item::*field)
{
    for (const CalDavXml::Item &item : status.items) {
        if (!(item.*field).isEmpty())
            return item.*field;
    }
    return {};
}

} // namespace

CalDavDiscovery::CalDavDiscovery(CalDavClient &client)
    : m_client(client)
{
}

// On return url holds the address last redirected to, which callers need as the base for relative
// hrefs. When the redirects run out, the last 3xx answer is returned, and callers see that it is
// not a 207.
CalDavClient::Reply CalDavDiscovery::propfind(QUrl *url, int depth, const QByteArray &body)
{
    CalDavClient::Reply reply;
    for (int hop = 0; hop <= kRedirects; ++hop) {
        reply = m_client.propfind(*url, depth, body);
        // A redirect to another origin is a failure of its own (the password stays here).
        if (reply.failure != CalDavClient::Failure::None || reply.status < 300
            || reply.status >= 400 || !reply.location.isValid())
            return reply;
        *url = reply.location;
    }
    return reply;
}

QString CalDavDiscovery::principalOf(const QUrl &server, QUrl *base, SyncOutcome *outcome)
{
    // The address as given first, when it has a path of its own; then the well-known one.
    QList<QUrl> tries;
    if (server.path().length() > 1)
        tries.append(server);
    tries.append(server.resolved(QUrl(QStringLiteral("/.well-known/caldav"))));
    if (server.path().length() <= 1)
        tries.append(server);
    for (QUrl url : tries) {
        const CalDavClient::Reply reply = propfind(&url, 0, CalDavXml::principalQuery());
        if (reply.status == 207) {
            const QString principal = firstOf(CalDavXml::parse(reply.body),
                                              &CalDavXml::Item::principal);
            // A 207 that names no principal is no error; the next address is tried.
            if (!principal.isEmpty()) {
                *base = url;
                return principal;
            }
        } else if (reply.failure != CalDavClient::Failure::None || reply.status == 401) {
            *outcome = SyncEngine::failureOf(reply, tr("the search for lists"));
            // Stops at once, since both addresses are on the same server and a dead connection or
            // a refused password would not get better. Other statuses, such as 404, go on to the
            // next address.
            return {};
        }
    }
    outcome->kind = SyncOutcome::Failed;
    outcome->message = tr("This server offers no CalDAV lists at that address.");
    return {};
}

CalDavDiscovery::Found CalDavDiscovery::find(const QUrl &server)
{
    Found found;
    QUrl base = server;
    const QString principal = principalOf(server, &base, &found.outcome);
    if (principal.isEmpty())
        return found;
    QUrl principalUrl = base.resolved(QUrl(principal));
    CalDavClient::Reply reply = propfind(&principalUrl, 0, CalDavXml::homeQuery());
    if (reply.status != 207) {
        found.outcome = SyncEngine::failureOf(reply, tr("the search for lists"));
        return found;
    }
    const QString homeHref = firstOf(CalDavXml::parse(reply.body), &CalDavXml::Item::home);
    // A server that names no home is searched at the principal itself.
    QUrl home = homeHref.isEmpty() ? principalUrl : principalUrl.resolved(QUrl(homeHref));
    // Depth 1 asks for the home and its direct children; the loop below drops whatever is not a
    // calendar.
    reply = propfind(&home, 1, CalDavXml::collectionsQuery());
    if (reply.status != 207) {
        found.outcome = SyncEngine::failureOf(reply, tr("the search for lists"));
        return found;
    }
    found.home = home.toString();
    for (const CalDavXml::Item &item : CalDavXml::parse(reply.body).items) {
        // A calendar is left out only when the server lists its components and VTODO is not among
        // them; one with no such list is kept.
        if (!item.isCalendar
            || (item.componentsKnown && !item.components.contains(QLatin1String("VTODO"))))
            continue;
        const QUrl url = home.resolved(QUrl(item.href));
        found.lists.append(
            { url.toString(), item.displayName.isEmpty() ? url.path() : item.displayName });
    }
    return found;
}

SyncOutcome CalDavDiscovery::create(const QUrl &home, const QString &name, List *made)
{
    QString path = home.path();
    // A collection's path ends in a slash: "/cal/ann" becomes "/cal/ann/<uuid>/". The random name
    // keeps two lists with the same display name apart.
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    QUrl url = home;
    url.setPath(path + QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1Char('/'));
    const CalDavClient::Reply reply = m_client.send("MKCALENDAR", url,
                                                    CalDavXml::makeTodoList(name));
    // The request goes out without following redirects, so a 3xx counts as a failure here. The
    // list is handed out only on success.
    if (!reply.succeeded())
        return SyncEngine::failureOf(reply, tr("making the list"));
    *made = { url.toString(), name };
    return {};
}
