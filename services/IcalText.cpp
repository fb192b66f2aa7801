/*
 * Cuts iCalendar text into logical lines and groups these into components, keeping each property
 * as written apart from line ends, which become CRLF. logicalLines() gives each line twice:
 * joined, for nameOf(), valueOf() and parameter() to take apart, and physical, for Entry::text,
 * from which Component::text() builds the component again. Lines are joined as bytes before they
 * are decoded, so a UTF-8 character split by a fold is whole again when it is read.
 */
#include "IcalText.h"

namespace IcalText {

namespace {

constexpr char kCrlf[] = "\r\n";

// Where the name of a content line ends: at its first ';' or ':'.
qsizetype nameEnd(const QByteArray &line)
{
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == ';' || line[i] == ':')
            return i;
    }
    return line.size();
}

// Where its value begins, after the first ':' outside quotes; -1 for none.
qsizetype valueStart(const QByteArray &line)
{
    // Quotes count because a parameter may hold a colon: in X;TZID="a:b":c the value is c, not
    // b":c.
    bool quoted = false;
    for (qsizetype i = nameEnd(line); i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted)
            return i + 1;
    }
    return -1;
}

bool isNameCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

QByteArray withoutLineEnd(const QByteArray &line)
{
    qsizetype end = line.size();
    while (end > 0 && (line[end - 1] == '\n' || line[end - 1] == '\r'))
        --end;
    return line.left(end);
}

// The logical lines of a text, each with its physical text (CRLF line ends).
QList<QPair<QByteArray, QByteArray>> logicalLines(const QByteArray &text)
{
    QList<QPair<QByteArray, QByteArray>> lines;
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype end = text.indexOf('\n', at);
        if (end < 0)
            end = text.size();
        const QByteArray physical = withoutLineEnd(text.mid(at, end - at + 1));
        at = end + 1;
        // A leading space or tab marks a continuation. Joining drops just that one character, so a
        // second space belongs to the value.
        const bool continues = !physical.isEmpty() && (physical[0] == ' ' || physical[0] == '\t');
        // An indented line with nothing before it stands as a line of its own.
        if (continues && !lines.isEmpty()) {
            lines.last().first += physical.mid(1);
            lines.last().second += physical + kCrlf;
        } else if (!physical.trimmed().isEmpty()) {
            lines.append({ physical, physical + kCrlf });
        }
    }
    return lines;
}

// A component being put together from its lines.
struct Open
{
    Component component;
    Entry inner; // an entry that is a component inside it
    int innerDepth = 0;
};

} // namespace

// Takes one character off each physical line after the first without looking at it. That suits a
// property's text; the lines of an inner component would lose their first letters.
QByteArray Entry::line() const
{
    QByteArray joined;
    joined.reserve(text.size());
    qsizetype at = 0;
    bool first = true;
    while (at < text.size()) {
        qsizetype end = text.indexOf('\n', at);
        if (end < 0)
            end = text.size();
        const QByteArray physical = withoutLineEnd(text.mid(at, end - at + 1));
        joined += first ? physical : physical.mid(1);
        first = false;
        at = end + 1;
    }
    return joined;
}

QByteArray Component::text() const
{
    QByteArray out = "BEGIN:" + name + kCrlf;
    for (const Entry &entry : entries)
        out += entry.text;
    return out + "END:" + name + kCrlf;
}

// Looks only at the component's own properties and gives the first of several. The pointer leads
// into entries, so it lasts only while they stay unchanged.
const Entry *Component::find(const QByteArray &property) const
{
    for (const Entry &entry : entries) {
        if (!entry.component && entry.name == property)
            return &entry;
    }
    return nullptr;
}

QList<Component> components(const QByteArray &text)
{
    const QList<QPair<QByteArray, QByteArray>> lines = logicalLines(text);
    QList<Component> found;
    Open open;
    // 0 is outside, 1 directly in a component, 2 or more within one of its inner components. A
    // component is returned only once its END is met, so one left open by the text is not.
    int depth = 0;
    for (const auto &[line, raw] : std::as_const(lines)) {
        const QByteArray name = nameOf(line);
        const bool begins = name == "BEGIN";
        const bool ends = name == "END";
        if (depth == 0) {
            if (begins) {
                open = Open();
                open.component.name = valueOf(line).trimmed().toUpper();
                depth = 1;
            }
            continue;
        }
        if (depth == 1 && ends) {
            found.append(std::move(open.component));
            depth = 0;
            continue;
        }
        if (depth == 1 && !begins) {
            open.component.entries.append({ name, raw, 0, false });
            continue;
        }
        if (depth == 1) {
            // The flag keeps find() from taking an inner component for a property of the same
            // name.
            open.inner = { valueOf(line).trimmed().toUpper(), raw, 0, true };
            depth = 2;
            continue;
        }
        // The raw line is added before depth changes, so the inner END line is kept too. For a
        // VALARM in a VTODO, BEGIN takes depth from 1 to 2 and END brings it back to 1, which
        // completes the entry.
        open.inner.text += raw;
        depth += begins ? 1 : ends ? -1 : 0;
        if (depth == 1)
            open.component.entries.append(std::move(open.inner));
    }
    return found;
}

QByteArray nameOf(const QByteArray &line)
{
    return line.left(nameEnd(line)).toUpper();
}

QByteArray valueOf(const QByteArray &line)
{
    // A line without a colon and one with nothing after it both give an empty value;
    // isContentLine() tells them apart.
    const qsizetype start = valueStart(line);
    return start < 0 ? QByteArray() : line.mid(start);
}

bool isContentLine(const QByteArray &line)
{
    const qsizetype end = nameEnd(line);
    if (end == 0 || end == line.size())
        return false;
    for (qsizetype i = 0; i < end; ++i) {
        if (!isNameCharacter(line[i]))
            return false;
    }
    return valueStart(line) > 0;
}

QByteArray parameter(const QByteArray &line, const QByteArray &name)
{
    // The colon before the value is the limit, so a ';' or '=' in the value is not read as a
    // parameter.
    const qsizetype stop = valueStart(line) < 0 ? line.size() : valueStart(line) - 1;
    qsizetype at = nameEnd(line);
    while (at < stop && line[at] == ';') {
        const qsizetype equals = line.indexOf('=', at);
        if (equals < 0 || equals > stop)
            return {};
        const QByteArray key = line.mid(at + 1, equals - at - 1).trimmed().toUpper();
        qsizetype end = equals + 1;
        bool quoted = false;
        while (end < stop && (quoted || (line[end] != ';'))) {
            if (line[end] == '"')
                quoted = !quoted;
            ++end;
        }
        // The key was upper-cased above, so name has to come in upper case.
        if (key == name) {
            QByteArray value = line.mid(equals + 1, end - equals - 1);
            // A list of values: the first one serves.
            if (value.startsWith('"')) {
                // Without a closing quote the rest of the value is taken, since mid() reads -1 as
                // no limit.
                const qsizetype close = value.indexOf('"', 1);
                return value.mid(1, close < 0 ? -1 : close - 1);
            }
            const qsizetype comma = value.indexOf(',');
            return comma < 0 ? value : value.left(comma);
        }
        at = end;
    }
    return {};
}

QString unescape(const QByteArray &value)
{
    QByteArray plain;
    plain.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A lone backslash at the end stays as it is. Going byte by byte works on UTF-8, because
        // its multibyte characters contain no ASCII bytes.
        if (value[i] != '\\' || i + 1 == value.size()) {
            plain += value[i];
            continue;
        }
        const char next = value[++i];
        plain += next == 'n' || next == 'N' ? '\n' : next;
    }
    return QString::fromUtf8(plain);
}

QByteArray escape(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() + 8);
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        switch (c) {
        case '\\': out += "\\\\"; break;
        case ';': out += "\\;"; break;
        case ',': out += "\\,"; break;
        case '\n': out += "\\n"; break;
        case '\r':
            // CRLF becomes one escaped line end: the CR is skipped and the LF writes it in the
            // next round. A CR on its own counts as a line end.
            if (i + 1 < utf8.size() && utf8[i + 1] == '\n')
                break;
            out += "\\n";
            break;
        default: out += c; break;
        }
    }
    return out;
}

QByteArray folded(const QByteArray &line)
{
    constexpr qsizetype kWidth = 75;
    QByteArray out;
    out.reserve(line.size() + line.size() / kWidth * 3 + 2);
    qsizetype start = 0;
    qsizetype width = kWidth;
    // A line of 160 ASCII bytes comes out in pieces of 75, 74 and 11. More than width bytes are
    // left here, so line[cut] exists.
    while (line.size() - start > width) {
        qsizetype cut = start + width;
        // A UTF-8 continuation byte is 10xxxxxx: cut before the character it belongs to.
        while (cut > start && (uchar(line[cut]) & 0xC0) == 0x80)
            --cut;
        out += line.mid(start, cut - start) + "\r\n ";
        start = cut;
        width = kWidth - 1; // the leading space counts
    }
    return out + line.mid(start) + kCrlf;
}

QStringList tzids(const QByteArray &text)
{
    // In order of first use. A TZID property, such as a VTIMEZONE has, is not a parameter and does
    // not count.
    QStringList found;
    if (!text.contains("TZID="))
        return found;
    for (const auto &line : logicalLines(text)) {
        const QString tzid = QString::fromUtf8(parameter(line.first, "TZID"));
        if (!tzid.isEmpty() && !found.contains(tzid))
            found.append(tzid);
    }
    return found;
}

} // namespace IcalText
