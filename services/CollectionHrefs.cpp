/*
 * Translates between the hrefs a server sends and the decoded paths that serve as keys for one
 * collection's resources. An incoming href goes through memberKey(), which gives an empty key to
 * anything outside the collection; urlOf() turns a key back into an address, and newKey() names a
 * resource not yet uploaded.
 */
#include "CollectionHrefs.h"

#include "CalDavClient.h"

#include <QRegularExpression>
#include <QUuid>

CollectionHrefs::CollectionHrefs(const QUrl &collection)
    : m_collection(collection)
    , m_base(collection.path(QUrl::FullyDecoded))
{
    // The slash makes the prefix test exact: "/cal/tasks2/a.ics" does not start with
    // "/cal/tasks/".
    if (!m_base.endsWith(QLatin1Char('/')))
        m_base += QLatin1Char('/');
}

QString CollectionHrefs::memberKey(const QString &href) const
{
    const QUrl resolved = m_collection.resolved(QUrl(href));
    if (!CalDavClient::sameOrigin(resolved, m_collection))
        return {};
    const QString key = resolved.path(QUrl::FullyDecoded);
    return isMember(key) ? key : QString();
}

bool CollectionHrefs::isMember(const QString &key) const
{
    if (!key.startsWith(m_base))
        return false;
    // Tested on decoded text, so an escaped slash counts as a slash: "a%2Fb.ics" is no member.
    const QStringView name = QStringView(key).mid(m_base.size());
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".")
        && name != QLatin1String("..");
}

QUrl CollectionHrefs::urlOf(const QString &key) const
{
    QUrl url = m_collection;
    // The key is already decoded, so a percent sign in it is a character to escape again, not the
    // start of an escape.
    url.setPath(key, QUrl::DecodedMode);
    return url;
}

QString CollectionHrefs::newKey(const QString &uid) const
{
    // A UID is any text; a resource name is safest in plain letters and digits.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._-]{1,100}$"));
    // The name is derived from the UID, so the same task gets the same key each time; another
    // namespace would give other names. "task-12" stays "task-12.ics", while "a/b" becomes a UUID.
    static const QUuid space =
        QUuid::fromString(QLatin1String("2b8f5f51-7a3c-4a86-9d0e-5c7f4f0e6a21"));
    const QString name = plain.match(uid).hasMatch()
        ? uid
        : QUuid::createUuidV5(space, uid).toString(QUuid::WithoutBraces);
    return m_base + name + QStringLiteral(".ics");
}

QString CollectionHrefs::nameOf(const QString &key)
{
    return key.section(QLatin1Char('/'), -1);
}
