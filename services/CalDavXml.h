#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The WebDAV and CalDAV bodies the sync sends, and the multistatus answers it reads.
namespace CalDavXml {

// One <response> of a multistatus: the properties its 200 propstat gave.
struct Item
{
    QString href;
    int status = 200; // the response's own status (404: removed, in a sync report)
    QByteArray etag;
    QByteArray calendarData;
    QString displayName;
    bool isCalendar = false;
    bool componentsKnown = false; // false: the server names no component set (all are allowed)
    QStringList components;
    QString principal;
    QString home;
    QString syncToken; // as a property, not the report's own
};

struct Multistatus
{
    bool ok = false;
    QList<Item> items;
    QString syncToken;
};

Multistatus parse(const QByteArray &body);

QByteArray principalQuery();
QByteArray homeQuery();
QByteArray collectionsQuery();
QByteArray syncTokenQuery();
QByteArray syncCollection(const QString &token);
QByteArray todoEtags();
QByteArray multiget(const QStringList &hrefs);
QByteArray makeTodoList(const QString &name);

// An ETag as HTTP writes it, quotes included, for If-Match.
QByteArray quotedEtag(const QByteArray &etag);

} // namespace CalDavXml
