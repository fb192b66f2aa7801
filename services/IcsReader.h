#pragma once

#include "IcalText.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QString>

#include <functional>

class QIODevice;

// Reads an iCalendar stream one component at a time, so that a file of any size takes the
// memory of its largest task rather than of all of them. It refuses only what makes a stream
// no calendar (another format, binary data, a cut, an END that closes nothing, nesting past all
// sense) and hands on each child of a VCALENDAR as it was written, with its line numbers: what
// a component's lines mean is for its reader to judge, so that one bad task costs only itself.
class IcsReader
{
    Q_DECLARE_TR_FUNCTIONS(IcsReader)

public:
    // Deeper than any calendar nests (a VALARM in a VTODO is three), and shallow enough for
    // every recursive walk in libical.
    static constexpr int kMaxDepth = 64;
    static constexpr qint64 kMaxLineBytes = 16 * 1024 * 1024;
    static constexpr qint64 kMaxComponentBytes = 64 * 1024 * 1024;

    // A child of a VCALENDAR (VTODO, VEVENT, VTIMEZONE, ...) as written.
    struct Child
    {
        IcalText::Component component;
        qint64 line = 0; // where it begins
        // Its first line, at any depth, that is no content line at all; 0 for none.
        qint64 malformedLine = 0;
        QByteArray malformedText;
    };
    using Sink = std::function<void(Child &child)>;
    // How far the reading got, in bytes; false stops it.
    using Progress = std::function<bool(qint64 done, qint64 total)>;

    // False when the stream is no iCalendar, is cut off, or the progress stopped it;
    // errorString() then says why and names the line.
    bool read(QIODevice &device, const Sink &sink, const Progress &progress = {});
    QString errorString() const { return m_error; }
    // The line the error names; 0 for none (an empty file, a cancel).
    qint64 errorLine() const { return m_errorLine; }
    bool wasCancelled() const { return m_cancelled; }

    // A line as a message quotes it: at most 60 characters.
    static QString shown(const QByteArray &line);

private:
    struct Open
    {
        QByteArray name;
        qint64 line;
    };

    bool nextPhysical(QByteArray *line);
    bool nextLogical(QByteArray *logical, QByteArray *raw, qint64 *number);
    bool handle(const QByteArray &logical, const QByteArray &raw, qint64 number);
    bool beginCalendar(const QByteArray &logical, qint64 number, const QByteArray &begun);
    bool calendarLine(const QByteArray &logical, qint64 number, bool begins, bool ends,
                      const QByteArray &component);
    bool childLine(const QByteArray &logical, const QByteArray &raw, qint64 number, bool begins,
                   bool ends, const QByteArray &component);
    bool finish();
    bool fail(qint64 number, const QString &message);

    QIODevice *m_device = nullptr;
    const Sink *m_sink = nullptr;
    const Progress *m_progress = nullptr;
    qint64 m_physicalLines = 0;
    bool m_lastEnded = true; // whether the last physical line read had its line end
    qint64 m_lastReport = 0;
    bool m_binary = false;
    bool m_cancelled = false;
    QString m_error;
    qint64 m_errorLine = 0;
    QByteArray m_pending; // the physical line read ahead, to see whether the next continues
    qint64 m_pendingNumber = 0;
    bool m_hasPending = false;
    QList<Open> m_open; // the components begun and not yet ended, outermost first
    Child m_child;
    IcalText::Entry m_inner; // a component inside the child, while it is read
    qint64 m_childBytes = 0;
    QByteArray m_version;
    bool m_sawCalendar = false;
};
