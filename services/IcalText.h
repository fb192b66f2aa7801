#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// iCalendar at the level of its text: content lines and the components they make, each kept
// as the bytes it was written in. libical's writer drops what it does not know and loses
// escapes, so what Dayledger keeps of other apps travels in their own words; only the lines
// that Dayledger reads are taken apart.
namespace IcalText {

// One part of a component: a property (its line with the lines that continue it) or a whole
// component inside it, as written, each line ending in CRLF.
struct Entry
{
    QByteArray name; // the property's name, or the inner component's, upper-case
    QByteArray text;
    qint64 number = 0; // the line it begins on, where that is known
    bool component = false;

    // A property's line with its continuations joined.
    QByteArray line() const;
};

// A component as its own entries, between its BEGIN and END lines.
struct Component
{
    QByteArray name; // upper-case; empty for none
    QList<Entry> entries;

    bool isNull() const { return name.isEmpty(); }
    QByteArray text() const;
    const Entry *find(const QByteArray &property) const;
};

// The components of a text written by Component::text() (or any iCalendar text), in order;
// lines outside a component are passed over.
QList<Component> components(const QByteArray &text);

// A content line's name, upper-case: what comes before its first ';' or ':'.
QByteArray nameOf(const QByteArray &line);
// Its value: what follows the first ':' outside a quoted parameter value.
QByteArray valueOf(const QByteArray &line);
// Whether it is a content line: a name of letters, digits and '-', then a value.
bool isContentLine(const QByteArray &line);
// The value of one of its parameters, unquoted; empty when it has none.
QByteArray parameter(const QByteArray &line, const QByteArray &name);
// A TEXT value as it is meant, and back.
QString unescape(const QByteArray &value);
QByteArray escape(const QString &text);
// A content line folded after every 75 octets (never inside a UTF-8 character), with its CRLF.
QByteArray folded(const QByteArray &line);
// The zones that a text names in TZID parameters, each once.
QStringList tzids(const QByteArray &text);

} // namespace IcalText
