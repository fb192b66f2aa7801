/*
 * Splits an iCalendar stream into logical lines and rebuilds each child of a calendar for the
 * sink. nextLogical() joins folded lines by reading one physical line ahead, and handle() passes
 * each result on by the depth of m_open, the stack that also shows whether an END closes the
 * component begun last. A refusal goes through fail(), which ends the loop in read(); a cancel or
 * binary data only sets a flag, which finish() turns into an error. Children reach the sink before
 * the stream is known to be whole, so a caller that needs all or nothing holds them until read()
 * returns true.
 */
#include "IcsReader.h"

#include <QIODevice>
#include <QStringDecoder>

#include <algorithm>

namespace {

constexpr qint64 kProgressEvery = 256 * 1024;
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

bool isUtf8(const QByteArray &line)
{
    if (std::all_of(line.cbegin(), line.cend(), [](char c) { return uchar(c) < 0x80; }))
        return true;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder works lazily: the conversion to QString is what runs it, so hasError() means
    // nothing before this line. Being stateless, it also counts a sequence cut off at the end as
    // an error.
    const QString decoded = decoder(line);
    return !decoder.hasError();
}

bool isBlank(const QByteArray &line)
{
    return std::all_of(line.cbegin(), line.cend(), [](char c) { return c == ' ' || c == '\t'; });
}

QByteArray withoutLineEnd(QByteArray line)
{
    while (!line.isEmpty() && (line.endsWith('\n') || line.endsWith('\r')))
        line.chop(1);
    return line;
}

} // namespace

QString IcsReader::shown(const QByteArray &line)
{
    const QString text = QString::fromUtf8(line);
    return text.size() > 60 ? text.left(57) + QStringLiteral("...") : text;
}

bool IcsReader::nextPhysical(QByteArray *line)
{
    // Once one of these is set no further line is read, which is how a cancel or binary data ends
    // the loop in read().
    if (m_binary || m_cancelled || !m_error.isEmpty())
        return false;
    // A piece at a time: a line is read whole only up to the bound.
    QByteArray read;
    char piece[16 * 1024];
    for (;;) {
        const qint64 got = m_device->readLine(piece, qint64(sizeof piece));
        if (got <= 0)
            break;
        read.append(piece, qsizetype(got));
        if (piece[got - 1] == '\n' || read.size() > kMaxLineBytes)
            break;
    }
    if (read.isEmpty())
        return false;
    ++m_physicalLines;
    m_lastEnded = read.endsWith('\n');
    // A line without an end is accepted as the last of the stream; with more to come, the loop
    // above stopped at the bound.
    if (!m_lastEnded && !m_device->atEnd())
        return fail(m_physicalLines,
                    tr("Line %1 is longer than %2 MiB: this is no calendar.")
                        .arg(m_physicalLines)
                        .arg(kMaxLineBytes / (1024 * 1024)));
    if (read.contains('\0')) {
        m_binary = true;
        return false;
    }
    // Most readers take a byte-order mark, and some writers put one first.
    if (m_physicalLines == 1 && read.startsWith(kByteOrderMark))
        read.remove(0, qsizetype(sizeof kByteOrderMark - 1));
    const qint64 position = m_device->pos();
    // The function may be empty, as it is by default. Reports are at least 256 KiB apart, so a
    // cancel is noticed only then, and a smaller stream brings no report.
    if (m_progress && *m_progress && position - m_lastReport >= kProgressEvery) {
        m_lastReport = position;
        if (!(*m_progress)(position, m_device->size())) {
            m_cancelled = true;
            return false;
        }
    }
    *line = withoutLineEnd(std::move(read));
    return true;
}

// A logical line: a physical one with the lines that continue it (they begin with a space or
// a tab), and its physical text with CRLF line ends.
bool IcsReader::nextLogical(QByteArray *logical, QByteArray *raw, qint64 *number)
{
    if (!m_hasPending) {
        if (!nextPhysical(&m_pending))
            return false;
        m_pendingNumber = m_physicalLines;
    }
    m_hasPending = false;
    *logical = m_pending;
    *raw = m_pending + "\r\n";
    *number = m_pendingNumber;
    QByteArray next;
    while (nextPhysical(&next)) {
        if (next.isEmpty() || (next[0] != ' ' && next[0] != '\t')) {
            m_pending = std::move(next);
            m_pendingNumber = m_physicalLines;
            m_hasPending = true;
            break;
        }
        if (logical->size() + next.size() > kMaxLineBytes)
            return fail(*number,
                        tr("Line %1 is longer than %2 MiB: this is no calendar.")
                            .arg(*number)
                            .arg(kMaxLineBytes / (1024 * 1024)));
        // Only the first space or tab belongs to the fold: "SUMMARY:Buy mi" and " lk" give
        // "SUMMARY:Buy milk", while raw keeps both lines.
        logical->append(next.constData() + 1, next.size() - 1);
        raw->append(next).append("\r\n");
    }
    // At the end of the stream, a cancel or binary data, the line joined so far is still handed
    // out; the next call then returns false.
    return m_error.isEmpty();
}

bool IcsReader::read(QIODevice &device, const Sink &sink, const Progress &progress)
{
    // State left by an earlier read is cleared here, except the version and the byte count, which
    // are reset where a calendar and a child begin. The pointers refer to the arguments and hold
    // only during this call.
    m_device = &device;
    m_sink = &sink;
    m_progress = &progress;
    m_physicalLines = 0;
    m_lastEnded = true;
    m_lastReport = 0;
    m_binary = false;
    m_cancelled = false;
    m_error.clear();
    m_errorLine = 0;
    m_hasPending = false;
    m_open.clear();
    m_child = Child();
    m_sawCalendar = false;

    QByteArray logical;
    QByteArray raw;
    qint64 number = 0;
    bool ok = true;
    while (ok && nextLogical(&logical, &raw, &number))
        ok = handle(logical, raw, number);
    m_child = Child();
    m_inner = IcalText::Entry();
    return ok && m_error.isEmpty() && finish();
}

// Judges how the stream ended. A cancel and binary data come first, as they can leave components
// open as well and would otherwise be reported as a cut. Reaching the end with an empty stack
// means the stream stopped outside a calendar.
bool IcsReader::finish()
{
    if (m_cancelled)
        return fail(0, tr("The import was cancelled."));
    if (m_binary)
        return fail(
            m_physicalLines,
            tr("Line %1 holds binary data: this is no iCalendar file.").arg(m_physicalLines));
    // A last line without its line end is accepted when it closed the calendar, so END:VCALENDAR
    // may end the file bare.
    if (!m_open.isEmpty() && !m_lastEnded)
        return fail(
            m_physicalLines,
            tr("The file ends in the middle of line %1: it is cut off.").arg(m_physicalLines));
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
    if (!m_sawCalendar)
        return fail(0, tr("The file is empty."));
    return true;
}

bool IcsReader::handle(const QByteArray &logical, const QByteArray &raw, qint64 number)
{
    if (isBlank(logical))
        return true;
    // Checked on the joined line, as a fold may fall inside a multi-byte character and leave
    // neither half valid alone.
    if (!isUtf8(logical))
        return fail(number, tr("Line %1 is not UTF-8 text.").arg(number));
    const QByteArray name = IcalText::nameOf(logical);
    const bool begins = name == "BEGIN";
    const bool ends = name == "END";
    const QByteArray component = begins || ends ? IcalText::valueOf(logical).trimmed().toUpper()
                                                : QByteArray();

    if (m_open.isEmpty())
        return beginCalendar(logical, number, begins ? component : QByteArray());
    if (ends && component != m_open.last().name) {
        return fail(number,
                    tr("Line %1: END:%2 does not close the %3 begun at line %4.")
                        .arg(number)
                        .arg(QString::fromUtf8(component), QString::fromUtf8(m_open.last().name))
                        .arg(m_open.last().line));
    }
    // Checked before anything walks the tree: libical's walks recurse once per level.
    if (begins && m_open.size() >= kMaxDepth)
        return fail(number,
                    tr("Line %1: the components are nested more than %2 deep here, which no "
                       "calendar does.")
                        .arg(number)
                        .arg(kMaxDepth));
    if (m_open.size() == 1)
        return calendarLine(logical, number, begins, ends, component);
    return childLine(logical, raw, number, begins, ends, component);
}

bool IcsReader::beginCalendar(const QByteArray &logical, qint64 number, const QByteArray &begun)
{
    if (begun != "VCALENDAR") {
        return fail(
            number,
            m_sawCalendar
                ? tr("Line %1 stands outside the calendar: \"%2\".").arg(number).arg(shown(logical))
                : tr("This is not an iCalendar file: line %1 should begin a "
                     "calendar (BEGIN:VCALENDAR) but reads \"%2\".")
                      .arg(number)
                      .arg(shown(logical)));
    }
    m_sawCalendar = true;
    m_version.clear();
    m_open.append({ begun, number });
    return true;
}

// A line of the calendar's own level: one of its properties, its end, or a child's begin.
// Its properties say nothing about the tasks but its version; an unreadable one is passed by.
bool IcsReader::calendarLine(const QByteArray &logical, qint64 number, bool begins, bool ends,
                             const QByteArray &component)
{
    if (begins) {
        m_open.append({ component, number });
        m_child = Child();
        m_child.component.name = component;
        m_child.line = number;
        m_childBytes = 0;
        return true;
    }
    if (!ends) {
        if (IcalText::nameOf(logical) == "VERSION")
            m_version = IcalText::valueOf(logical).trimmed();
        return true;
    }
    // VERSION may stand after a child, so it is judged only here, when the children have already
    // gone to the sink.
    const qint64 begun = m_open.takeLast().line;
    // Some writers leave VERSION out; a 1.0 file is the older vCalendar format.
    if (!m_version.isEmpty() && m_version != "2.0")
        return fail(begun,
                    tr("Line %1: the calendar is of version %2; only iCalendar 2.0 is read.")
                        .arg(begun)
                        .arg(QString::fromUtf8(m_version)));
    return true;
}

bool IcsReader::childLine(const QByteArray &logical, const QByteArray &raw, qint64 number,
                          bool begins, bool ends, const QByteArray &component)
{
    m_childBytes += raw.size();
    if (m_childBytes > kMaxComponentBytes)
        return fail(m_child.line,
                    tr("Line %1: the %2 begun here is larger than %3 MiB, which no calendar "
                       "entry is.")
                        .arg(m_child.line)
                        .arg(QString::fromUtf8(m_child.component.name))
                        .arg(kMaxComponentBytes / (1024 * 1024)));
    if (!begins && !ends && m_child.malformedLine == 0 && !IcalText::isContentLine(logical)) {
        m_child.malformedLine = number;
        m_child.malformedText = logical;
    }
    // Two open components mean the child's own level: its properties become entries, and a nested
    // BEGIN starts one raw entry for everything down to its END.
    if (m_open.size() == 2) {
        if (ends) {
            m_open.takeLast();
            (*m_sink)(m_child);
            m_child = Child();
        } else if (begins) {
            m_inner = { component, raw, number, true };
            m_open.append({ component, number });
        } else {
            m_child.component.entries.append({ IcalText::nameOf(logical), raw, number, false });
        }
        return true;
    }
    m_inner.text += raw;
    if (begins) {
        m_open.append({ component, number });
    } else if (ends) {
        m_open.takeLast();
        // For a VALARM in a VTODO, its END brings the depth from 3 to 2 and the finished text
        // joins the child; a component inside the VALARM goes from 4 to 3 and stays part of the
        // text.
        if (m_open.size() == 2)
            m_child.component.entries.append(std::move(m_inner));
    }
    return true;
}

bool IcsReader::fail(qint64 number, const QString &message)
{
    // The first error stands, so a later one that follows from it cannot hide the cause. Returning
    // false lets callers end with return fail(...).
    if (m_error.isEmpty()) {
        m_error = message;
        m_errorLine = number;
    }
    return false;
}
