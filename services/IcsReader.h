#pragma once

#include "IcalComponent.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QString>

#include <functional>

class QIODevice;

// Reads an iCalendar stream one component at a time, so that a file of any size takes the
// memory of its largest task rather than of all of them. libical parses every line; this
// class hands libical the lines of one calendar child after another, counts the lines for the
// messages and checks what libical lets through (integers read as 0, unclosed components).
class IcsReader
{
    Q_DECLARE_TR_FUNCTIONS(IcsReader)

public:
    // What the sink found wrong in a component: the property at fault and a sentence.
    struct Problem
    {
        QByteArray property;
        QString message;
    };
    // Gets each child of a VCALENDAR (VTODO, VEVENT, VTIMEZONE, ...) as it is complete.
    using Sink = std::function<Problem(IcalComponent component)>;
    // How far the reading got, in bytes; false stops it.
    using Progress = std::function<bool(qint64 done, qint64 total)>;

    IcsReader();
    ~IcsReader();
    IcsReader(const IcsReader &) = delete;
    IcsReader &operator=(const IcsReader &) = delete;

    // False when the stream is no iCalendar, is cut off, the sink found a problem, or the
    // progress stopped it; errorString() then names the line.
    bool read(QIODevice &device, const Sink &sink, const Progress &progress = {});
    QString errorString() const { return m_error; }
    // The line the error names; 0 for none (an empty file, a cancel).
    qint64 errorLine() const { return m_errorLine; }
    bool wasCancelled() const { return m_cancelled; }

private:
    struct Open
    {
        QByteArray name;
        qint64 line;
    };
    struct Seen
    {
        QByteArray name;
        qint64 line;
    };

    static char *nextLine(char *buffer, size_t size, void *reader);
    bool handle(char *line, qint64 number);
    bool beginCalendar(char *raw, const QByteArray &line, qint64 number, const QByteArray &begun);
    bool handleCalendarLine(char *raw, qint64 number, bool begins, bool ends,
                            const QByteArray &component);
    bool finishChild(IcalComponent finished, const Open &closed, qint64 number);
    bool feed(icalparser *parser, char *line, qint64 number, icalcomponent **done);
    bool checkCalendar(IcalComponent calendar, qint64 begun);
    bool fail(qint64 number, const QString &message);

    QIODevice *m_device = nullptr;
    const Progress *m_progress = nullptr;
    qint64 m_physicalLines = 0; // the physical lines begun so far
    bool m_atLineStart = true;
    qint64 m_lastReport = 0;
    bool m_binary = false;
    QString m_error;
    qint64 m_errorLine = 0;
    bool m_cancelled = false;
    const Sink *m_sink = nullptr;
    icalparser *m_calendarParser = nullptr;
    icalparser *m_childParser = nullptr;
    QList<Open> m_open;  // the components begun and not yet ended, outermost first
    QList<Seen> m_lines; // the property lines of the current child's own level
    bool m_sawCalendar = false;
};
