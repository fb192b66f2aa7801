/*
 * Builds the XML bodies for WebDAV and CalDAV requests and turns multistatus answers into plain
 * Items. Reading goes down one level per function: parse() hands a response to readResponse(),
 * which hands a propstat to readPropstat(), which has readProp() fill a scratch Item and merges it
 * only on a 2xx status. They share one forward-only reader, so a function must consume its element
 * completely, by reading its text, looping over its children or skipping it, before the caller's
 * loop can go on. Fixed queries are constants, while bodies with variable parts go through
 * written(), whose stream writer escapes the text.
 */
#include "CalDavXml.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <functional>

namespace {

const QString kDav = QStringLiteral("DAV:");
// Serves both for writing and for comparison with namespaceUri(), so the prefix a server picks for
// this namespace does not matter.
const QString kCalDav = QStringLiteral("urn:ietf:params:xml:ns:caldav");

static const QByteArray kPrincipalQuery =
    QByteArrayLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<d:propfind xmlns:d="DAV:"><d:prop><d:current-user-principal/></d:prop></d:propfind>)");
static const QByteArray kHomeQuery = QByteArrayLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<d:propfind xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav"><d:prop><c:calendar-home-set/></d:prop></d:propfind>)");
static const QByteArray kCollectionsQuery =
    QByteArrayLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<d:propfind xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav"><d:prop><d:resourcetype/><d:displayname/><c:supported-calendar-component-set/></d:prop></d:propfind>)");
static const QByteArray kSyncTokenQuery =
    QByteArrayLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<d:propfind xmlns:d="DAV:"><d:prop><d:sync-token/></d:prop></d:propfind>)");
static const QByteArray kTodoEtags = QByteArrayLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<c:calendar-query xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav"><d:prop><d:getetag/></d:prop><c:filter><c:comp-filter name="VCALENDAR"><c:comp-filter name="VTODO"/></c:comp-filter></c:filter></c:calendar-query>)");

// Takes the second word of the status line, so "HTTP/1.1 404 Not Found" gives 404. A line with
// fewer than two words, or whose second word is no number, gives 0, which readPropstat() treats as
// a failure.
int statusOf(const QString &line)
{
    // "HTTP/1.1 404 Not Found"
    const QStringList parts = line.simplified().split(QLatin1Char(' '));
    return parts.size() >= 2 ? parts.at(1).toInt() : 0;
}

// The first <href> inside the current element, which ends the reading of that element.
QString innerHref(QXmlStreamReader &xml)
{
    QString href;
    // The loop runs on after the first href so that the reader ends up on the closing tag of the
    // element; leaving early would make the caller's loop take the remaining children for its own.
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("href") && href.isEmpty())
            href = xml.readElementText().trimmed();
        else
            xml.skipCurrentElement();
    }
    return href;
}

// Reads the children of one prop element into item. The names are compared without their
// namespace, except for the calendar resource type.
void readProp(QXmlStreamReader &xml, CalDavXml::Item &item)
{
    while (xml.readNextStartElement()) {
        const auto name = xml.name();
        if (name == QLatin1String("getetag")) {
            item.etag = xml.readElementText().trimmed().toUtf8();
        } else if (name == QLatin1String("calendar-data")) {
            // Not trimmed, unlike the other texts: the calendar object is kept as the server sent
            // it.
            item.calendarData = xml.readElementText().toUtf8();
        } else if (name == QLatin1String("displayname")) {
            item.displayName = xml.readElementText().trimmed();
        } else if (name == QLatin1String("sync-token")) {
            item.syncToken = xml.readElementText().trimmed();
        } else if (name == QLatin1String("current-user-principal")) {
            item.principal = innerHref(xml);
        } else if (name == QLatin1String("calendar-home-set")) {
            item.home = innerHref(xml);
        } else if (name == QLatin1String("resourcetype")) {
            while (xml.readNextStartElement()) {
                // The resource type also lists other children, such as collection; only the CalDAV
                // calendar element marks a task or event collection.
                if (xml.name() == QLatin1String("calendar") && xml.namespaceUri() == kCalDav)
                    item.isCalendar = true;
                xml.skipCurrentElement();
            }
        } else if (name == QLatin1String("supported-calendar-component-set")) {
            // Set even when the element turns out to be empty, so an empty list that was sent
            // stays distinct from no list at all.
            item.componentsKnown = true;
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("comp"))
                    item.components.append(
                        xml.attributes().value(QLatin1String("name")).toString().toUpper());
                xml.skipCurrentElement();
            }
        } else {
            xml.skipCurrentElement();
        }
    }
}

// A propstat's properties count only when its status is 2xx; a 404 one lists those missing.
void readPropstat(QXmlStreamReader &xml, CalDavXml::Item &item)
{
    // Collected apart from item because the status may follow the prop element; only after the
    // loop is it known whether these values count.
    CalDavXml::Item found;
    // Stands when the propstat has no status element, so its properties are then accepted.
    int status = 200;
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("prop"))
            readProp(xml, found);
        else if (xml.name() == QLatin1String("status"))
            status = statusOf(xml.readElementText());
        else
            xml.skipCurrentElement();
    }
    if (status < 200 || status >= 300)
        return;
    // A response may hold several propstats, so an empty value does not overwrite what an earlier
    // one gave.
    if (!found.etag.isEmpty())
        item.etag = found.etag;
    if (!found.calendarData.isEmpty())
        item.calendarData = found.calendarData;
    if (!found.displayName.isEmpty())
        item.displayName = found.displayName;
    item.isCalendar = item.isCalendar || found.isCalendar;
    // Replaces the list rather than adding to it, and does so for an empty list too, since
    // componentsKnown tells that the server sent one.
    if (found.componentsKnown) {
        item.componentsKnown = true;
        item.components = found.components;
    }
    if (!found.principal.isEmpty())
        item.principal = found.principal;
    if (!found.home.isEmpty())
        item.home = found.home;
    if (!found.syncToken.isEmpty())
        item.syncToken = found.syncToken;
}

// The item keeps its default status of 200 unless the response has a status element of its own;
// the status inside a propstat does not reach it.
CalDavXml::Item readResponse(QXmlStreamReader &xml)
{
    CalDavXml::Item item;
    while (xml.readNextStartElement()) {
        const auto name = xml.name();
        if (name == QLatin1String("href"))
            item.href = xml.readElementText().trimmed();
        else if (name == QLatin1String("status"))
            item.status = statusOf(xml.readElementText());
        else if (name == QLatin1String("propstat"))
            readPropstat(xml, item);
        else
            xml.skipCurrentElement();
    }
    return item;
}

// Runs body between the start and the end of a document and returns the bytes. The body must write
// exactly one root element and close what it opens.
QByteArray written(const std::function<void(QXmlStreamWriter &)> &body)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.writeStartDocument();
    // Declared before an element is open, so both prefixes land on the root element and the nested
    // elements can use them.
    xml.writeNamespace(kDav, QStringLiteral("d"));
    xml.writeNamespace(kCalDav, QStringLiteral("c"));
    body(xml);
    xml.writeEndDocument();
    return out;
}

} // namespace

namespace CalDavXml {

// An empty body or another root element returns ok as false with no items. XML that breaks off
// midway also gives false, but the items read up to then stay in the result, so callers must look
// at ok first.
Multistatus parse(const QByteArray &body)
{
    Multistatus result;
    QXmlStreamReader xml(body);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("multistatus"))
        return result;
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("response"))
            result.items.append(readResponse(xml));
        else if (xml.name() == QLatin1String("sync-token"))
            result.syncToken = xml.readElementText().trimmed();
        else
            xml.skipCurrentElement();
    }
    result.ok = !xml.hasError();
    return result;
}

QByteArray principalQuery()
{
    return kPrincipalQuery;
}
QByteArray homeQuery()
{
    return kHomeQuery;
}
QByteArray collectionsQuery()
{
    return kCollectionsQuery;
}
QByteArray syncTokenQuery()
{
    return kSyncTokenQuery;
}
QByteArray todoEtags()
{
    return kTodoEtags;
}

QByteArray syncCollection(const QString &token)
{
    return written([&token](QXmlStreamWriter &xml) {
        xml.writeStartElement(kDav, QStringLiteral("sync-collection"));
        xml.writeTextElement(kDav, QStringLiteral("sync-token"), token);
        // Level 1 asks for the direct members of the collection, not for those of nested
        // collections.
        xml.writeTextElement(kDav, QStringLiteral("sync-level"), QStringLiteral("1"));
        xml.writeStartElement(kDav, QStringLiteral("prop"));
        xml.writeEmptyElement(kDav, QStringLiteral("getetag"));
        xml.writeEndElement();
        xml.writeEndElement();
    });
}

// Asks for the ETag and the data of the given hrefs in one request. An empty list still writes a
// body, only without an href.
QByteArray multiget(const QStringList &hrefs)
{
    return written([&hrefs](QXmlStreamWriter &xml) {
        xml.writeStartElement(kCalDav, QStringLiteral("calendar-multiget"));
        xml.writeStartElement(kDav, QStringLiteral("prop"));
        xml.writeEmptyElement(kDav, QStringLiteral("getetag"));
        xml.writeEmptyElement(kCalDav, QStringLiteral("calendar-data"));
        xml.writeEndElement();
        for (const QString &href : hrefs)
            xml.writeTextElement(kDav, QStringLiteral("href"), href);
        xml.writeEndElement();
    });
}

QByteArray makeTodoList(const QString &name)
{
    return written([&name](QXmlStreamWriter &xml) {
        xml.writeStartElement(kCalDav, QStringLiteral("mkcalendar"));
        xml.writeStartElement(kDav, QStringLiteral("set"));
        xml.writeStartElement(kDav, QStringLiteral("prop"));
        xml.writeTextElement(kDav, QStringLiteral("displayname"), name);
        xml.writeStartElement(kCalDav, QStringLiteral("supported-calendar-component-set"));
        xml.writeEmptyElement(kCalDav, QStringLiteral("comp"));
        // An empty element stays open for attributes until the next write, so the name lands on
        // comp and not on the component set around it.
        xml.writeAttribute(QStringLiteral("name"), QStringLiteral("VTODO"));
        xml.writeEndElement();
        xml.writeEndElement();
        xml.writeEndElement();
        xml.writeEndElement();
    });
}

// Adds quotes only where they are missing: abc becomes "abc", while "abc" and the weak form
// W/"abc" come back unchanged.
QByteArray quotedEtag(const QByteArray &etag)
{
    if (etag.startsWith('"') || etag.startsWith("W/"))
        return etag;
    return '"' + etag + '"';
}

} // namespace CalDavXml
