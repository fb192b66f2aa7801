/*
 * Splits a stream into logical lines, tracks which components are open and hands finished calendar
 * children to a sink. One libical parser only joins folded lines, pulling the physical ones from
 * the device; a second gets the calendar's own lines and a third those of its children. The stack
 * of open components decides where a line goes: empty means outside a calendar, one entry the
 * calendar's level, two a child such as a VTODO, and more a component nested in it. Errors end the
 * reading through one function that keeps the first message and its line. The sink sees children
 * before the calendar is complete, so its results count only once the reading has succeeded.
 */
#include "IcsReader.h"

#include <QIODevice>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>

namespace {

// The standard's integer-valued properties. libical reads them with atoi, so that a
// PRIORITY of "high" would pass as 0.
const QByteArray kIntegerProperties[] = {
    QByteArrayLiteral("PRIORITY"),
    QByteArrayLiteral("PERCENT-COMPLETE"),
    QByteArrayLiteral("SEQUENCE"),
    QByteArrayLiteral("REPEAT"),
};

// In bytes. A stream shorter than this never calls the progress function, so it cannot be stopped
// through it either.
constexpr qint64 kProgressEvery = 256 * 1024;

// Frees the parser on any way out of the function that holds it, along with a component still
// unfinished inside. It must not be copied, or the parser would be freed twice.
struct Parser
{
    icalparser *parser = icalparser_new();
    ~Parser() { icalparser_free(parser); }
};

// A content line's name: what comes before its first ';' or ':'.
QByteArray nameOf(const QByteArray &line)
{
    // Relies on a terminating zero after the text, which the lines from libical have; a line
    // without ';' or ':' is returned whole. Upper case lets "begin" match "BEGIN".
    const char *begin = line.constData();
    const char *end = begin;
    while (*end && *end != ';' && *end != ':')
        ++end;
    return QByteArray(begin, end - begin).toUpper();
}

// A content line's value: what follows its first ':' outside a quoted parameter value.
QByteArray valueOf(const QByteArray &line)
{
    // The quotes matter for a line such as PRIORITY;X-A="b:c":5, where the value is 5 and not
    // c":5.
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted)
            return line.mid(i + 1);
    }
    return {};
}

bool isInteger(const QByteArray &value)
{
    bool ok = false;
    // Surrounding blanks are allowed. An empty value, "5.5" and a number beyond the range of int
    // all fail.
    value.trimmed().toInt(&ok);
    return ok;
}

bool isUtf8(const QByteArray &line)
{
    if (std::all_of(line.cbegin(), line.cend(), [](char c) { return uchar(c) < 0x80; }))
        return true;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder converts only when its result is turned into a QString, so this variable is
    // needed even though it is not read: without it there would be no error to ask for below.
    const QString decoded = decoder(line);
    return !decoder.hasError();
}

QString shown(const QByteArray &line)
{
    const QString text = QString::fromUtf8(line);
    // A text of 61 characters becomes 57 and three dots, so the result is never longer than 60.
    return text.size() > 60 ? text.left(57) + QStringLiteral("...") : text;
}

QString firstError(icalcomponent *component)
{
    // libical keeps a line it could not parse as an error property in the component. The
    // component's own errors come first, then those of its children, depth first; the result is
    // empty if there are none.
    if (icalproperty *error = icalcomponent_get_first_property(component, ICAL_XLICERROR_PROPERTY))
        return IcalComponent::toQString(icalproperty_get_xlicerror(error));
    for (icalcomponent *child = icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT);
         child; child = icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT)) {
        const QString text = firstError(child);
        if (!text.isEmpty())
            return text;
    }
    return {};
}

} // namespace

IcsReader::IcsReader() = default;
IcsReader::~IcsReader() = default;

char *IcsReader::nextLine(char *buffer, size_t size, void *data)
{
    auto *self = static_cast<IcsReader *>(data);
    // Returning null looks like the end of the stream to libical. The flags keep it that way if
    // libical asks again, and they tell the caller afterwards why the reading stopped.
    if (self->m_binary || self->m_cancelled)
        return nullptr;
    const qint64 read = self->m_device->readLine(buffer, qint64(size));
    if (read <= 0)
        return nullptr;
    // A physical line longer than the buffer arrives in several pieces, and only the first one may
    // count as a new line.
    if (self->m_atLineStart)
        ++self->m_physicalLines;
    self->m_atLineStart = buffer[read - 1] == '\n';
    // libical works on zero-terminated strings, so whatever follows a zero byte in the line would
    // be lost without notice.
    if (std::memchr(buffer, 0, size_t(read))) {
        self->m_binary = true;
        return nullptr;
    }
    const qint64 position = self->m_device->pos();
    if (self->m_progress && *self->m_progress && position - self->m_lastReport >= kProgressEvery) {
        self->m_lastReport = position;
        if (!(*self->m_progress)(position, self->m_device->size())) {
            self->m_cancelled = true;
            return nullptr;
        }
    }
    return buffer;
}

bool IcsReader::read(QIODevice &device, const Sink &sink, const Progress &progress)
{
    // The pointers refer to the caller's arguments and are meant for this call only. The rest is
    // reset so that one reader can read several streams in turn.
    m_device = &device;
    m_sink = &sink;
    m_progress = &progress;
    m_physicalLines = 0;
    m_atLineStart = true;
    m_lastReport = 0;
    m_binary = false;
    m_cancelled = false;
    m_error.clear();
    m_errorLine = 0;
    m_open.clear();
    m_lines.clear();
    m_sawCalendar = false;

    Parser lines;
    Parser calendar;
    Parser child;
    m_calendarParser = calendar.parser;
    m_childParser = child.parser;
    icalparser_set_gen_data(lines.parser, this);

    // A logical line starts on the physical line that was the newest when the previous one
    // was returned: libical reads one line ahead to see whether it continues.
    qint64 start = 1;
    bool ok = true;
    while (ok) {
        char *raw = icalparser_get_line(lines.parser, &IcsReader::nextLine);
        if (!raw)
            break;
        const qint64 number = std::max<qint64>(start, 1);
        start = m_physicalLines;
        ok = handle(raw, number);
        icalmemory_free_buffer(raw);
    }
    m_calendarParser = nullptr;
    m_childParser = nullptr;
    if (!ok)
        return false;
    // A cancel and a zero byte also leave components open, so both are tested before the checks
    // that would call the file cut off.
    if (m_cancelled)
        return fail(0, tr("The import was cancelled."));
    if (m_binary)
        return fail(
            m_physicalLines,
            tr("Line %1 holds binary data: this is no iCalendar file.").arg(m_physicalLines));
    // One open entry is the calendar itself; with more, the innermost component is named below.
    if (m_open.size() == 1)
        return fail(m_physicalLines,
                    tr("The file ends at line %1 before the calendar begun at line %2 is closed "
                       "(END:VCALENDAR): it is cut off.")
                        .arg(m_physicalLines)
                        .arg(m_open.first().line));
    if (!m_open.isEmpty())
        return fail(m_physicalLines,
                    tr("The file ends at line %1 inside the %2 begun at line %3: "
                       "it is cut off.")
                        .arg(m_physicalLines)
                        .arg(QString::fromUtf8(m_open.last().name))
                        .arg(m_open.last().line));
    // Reached when the stream held nothing but blank lines or nothing at all, since other text
    // outside a calendar has failed already.
    if (!m_sawCalendar)
        return fail(0, tr("The file is empty."));
    return true;
}

bool IcsReader::handle(char *raw, qint64 number)
{
    // Shares the text, which libical reads in place.
    const QByteArray line = QByteArray::fromRawData(raw, qsizetype(std::strlen(raw)));
    if (std::all_of(line.cbegin(), line.cend(), [](char c) { return c == ' ' || c == '\t'; }))
        return true;
    if (!isUtf8(line))
        return fail(number, tr("Line %1 is not UTF-8 text.").arg(number));
    const QByteArray name = nameOf(line);
    const bool begins = name == "BEGIN";
    const bool ends = name == "END";
    const QByteArray component = begins || ends ? valueOf(line).trimmed().toUpper() : QByteArray();

    // The stack is empty again after END:VCALENDAR, so a further calendar in the same stream is
    // read like the first.
    if (m_open.isEmpty())
        return beginCalendar(raw, line, number, begins ? component : QByteArray());
    // Checked before libical gets the line, so the message can name both components and where the
    // open one began.
    if (ends && component != m_open.last().name) {
        return fail(number,
                    tr("Line %1: END:%2 does not close the %3 begun at line %4.")
                        .arg(number)
                        .arg(QString::fromUtf8(component), QString::fromUtf8(m_open.last().name))
                        .arg(m_open.last().line));
    }
    if (m_open.size() == 1)
        return handleCalendarLine(raw, number, begins, ends, component);

    if (!begins && !ends) {
        // Only the child's own level is recorded. Otherwise a problem with a property of a VTODO
        // could be pinned on a line of the same name in an alarm inside it.
        if (m_open.size() == 2)
            m_lines.append({ name, number });
        for (const QByteArray &integer : kIntegerProperties) {
            if (name == integer && !isInteger(valueOf(line)))
                return fail(number,
                            tr("Line %1: %2 \"%3\" is not a whole number.")
                                .arg(number)
                                .arg(QString::fromUtf8(name), shown(valueOf(line))));
        }
    }
    icalcomponent *done = nullptr;
    if (!feed(m_childParser, raw, number, &done))
        return false;
    if (begins) {
        m_open.append({ component, number });
        return true;
    }
    if (!ends)
        return true;
    // For a VTODO with an alarm the stack grows from 1 to 2 and 3; the alarm's END brings it back
    // to 2 and reading goes on, and the to-do's END brings it to 1, which delivers the child.
    const Open closed = m_open.takeLast();
    if (m_open.size() > 1)
        return true;
    return finishChild(IcalComponent(done), closed, number);
}

bool IcsReader::beginCalendar(char *raw, const QByteArray &line, qint64 number,
                              const QByteArray &begun)
{
    if (begun != "VCALENDAR") {
        return fail(
            number,
            m_sawCalendar
                ? tr("Line %1 stands outside the calendar: \"%2\".").arg(number).arg(shown(line))
                : tr("This is not an iCalendar file: line %1 should begin a "
                     "calendar (BEGIN:VCALENDAR) but reads \"%2\".")
                      .arg(number)
                      .arg(shown(line)));
    }
    m_sawCalendar = true;
    m_open.append({ begun, number });
    icalcomponent *none = nullptr;
    return feed(m_calendarParser, raw, number, &none);
}

// A line of the calendar's own level: one of its properties, its end, or a child's begin.
bool IcsReader::handleCalendarLine(char *raw, qint64 number, bool begins, bool ends,
                                   const QByteArray &component)
{
    // Children go to a parser of their own, so the calendar component does not collect them and
    // each can be released after the sink had it. The recorded lines belong to the previous child
    // and are dropped.
    if (begins) {
        m_open.append({ component, number });
        m_lines.clear();
        icalcomponent *none = nullptr;
        return feed(m_childParser, raw, number, &none);
    }
    icalcomponent *calendar = nullptr;
    if (!feed(m_calendarParser, raw, number, &calendar))
        return false;
    if (!ends)
        return true;
    // The entry is removed before the check, and its line is kept because a wrong version is
    // reported where the calendar began.
    const qint64 begun = m_open.takeLast().line;
    return checkCalendar(IcalComponent(calendar), begun);
}

bool IcsReader::finishChild(IcalComponent finished, const Open &closed, qint64 number)
{
    if (!finished)
        return fail(number,
                    tr("Line %1: the %2 begun at line %3 cannot be read.")
                        .arg(number)
                        .arg(QString::fromUtf8(closed.name))
                        .arg(closed.line));
    // libical accepts a component with unreadable lines and only marks them. The number of the bad
    // line is not known here, so the message names the line where the component began.
    if (icalcomponent_count_errors(finished.get()) > 0)
        return fail(closed.line,
                    tr("Line %1: the %2 begun here holds a line that cannot be read (%3).")
                        .arg(closed.line)
                        .arg(QString::fromUtf8(closed.name), firstError(finished.get())));
    const Problem problem = (*m_sink)(std::move(finished));
    if (problem.message.isEmpty())
        return true;
    qint64 at = closed.line;
    for (const Seen &seen : std::as_const(m_lines)) {
        if (seen.name == problem.property) {
            at = seen.line;
            break;
        }
    }
    return fail(at, tr("Line %1: %2").arg(at).arg(problem.message));
}

bool IcsReader::feed(icalparser *parser, char *line, qint64 number, icalcomponent **done)
{
    *done = icalparser_add_line(parser, line);
    if (icalparser_get_state(parser) != ICALPARSER_ERROR)
        return true;
    // After an error the caller gets no component, so one that was returned all the same is freed
    // here.
    if (*done) {
        icalcomponent_free(*done);
        *done = nullptr;
    }
    // A download or a copy that stopped short ends in the middle of its last line.
    if (number == m_physicalLines && !m_atLineStart && m_device->atEnd())
        return fail(number,
                    tr("The file ends in the middle of line %1: it is cut off.").arg(number));
    return fail(
        number,
        tr("Line %1 is not valid iCalendar: \"%2\".").arg(number).arg(shown(QByteArray(line))));
}

bool IcsReader::checkCalendar(IcalComponent calendar, qint64 begun)
{
    // Runs at END:VCALENDAR, when the sink already has the children; a wrong version still makes
    // the whole reading fail.
    icalproperty *version = calendar
        ? icalcomponent_get_first_property(calendar.get(), ICAL_VERSION_PROPERTY)
        : nullptr;
    const QString text = version
        ? IcalComponent::toQString(icalproperty_get_version(version)).trimmed()
        : QString();
    // Some writers leave VERSION out; a 1.0 file is the older vCalendar format.
    if (!text.isEmpty() && text != QLatin1String("2.0"))
        return fail(begun,
                    tr("Line %1: the calendar is of version %2; only iCalendar 2.0 is read.")
                        .arg(begun)
                        .arg(text));
    return true;
}

bool IcsReader::fail(qint64 number, const QString &message)
{
    // The first error wins, as it is closest to the cause. The constant false lets callers report
    // and return in one statement.
    if (m_error.isEmpty()) {
        m_error = message;
        m_errorLine = number;
    }
    return false;
}
