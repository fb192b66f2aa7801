#pragma once

#include "RepeatPattern.h"
#include "SeriesStart.h"
#include "ZoneClock.h"

#include <QString>
#include <QTimeZone>

#include <memory>
#include <optional>

struct RuleData;

// A repeat rule: the value of an iCalendar RRULE, read and written by libical, and whether
// the next due time is counted from the due date or from when the task was done. A rule made
// elsewhere keeps its text as written until the user changes it, and runs even when the form
// cannot show it.
class RepeatRule
{
public:
    enum class Basis { DueDate, Completion };

    // The property that carries the completion basis beside the RRULE, and its value.
    static constexpr char kBasisProperty[] = "X-DAYLEDGER-REPEAT-FROM";
    static constexpr char kCompletionValue[] = "COMPLETION";
    // Longer texts are kept but not read.
    static constexpr int kMaxTextLength = 2048;

    // Does not repeat.
    RepeatRule();
    // An RRULE value ("FREQ=WEEKLY;BYDAY=MO"; a leading "RRULE:" is allowed). An empty text
    // does not repeat; one libical cannot read is kept, but does not run.
    static RepeatRule fromText(const QString &text, Basis basis = Basis::DueDate);
    // The form's rule for a series at `start`; its UNTIL takes the value type of the start.
    // Counted from completion, only the frequency, the interval and the end are written:
    // the day choices would fight the day the task was done. Does not repeat when the pattern
    // is invalid.
    static RepeatRule fromPattern(const RepeatPattern &pattern, const SeriesStart &start,
                                  Basis basis = Basis::DueDate);
    // This rule when `pattern` is what it shows at `start` (an edit that changed nothing keeps
    // the text as written), otherwise the pattern's rule.
    RepeatRule withPattern(const RepeatPattern &pattern, const SeriesStart &start,
                           Basis basis) const;

    bool repeats() const; // a rule libical read
    bool isReadable() const { return repeats() || m_text.isEmpty(); }
    bool runs() const; // its occurrences are computed (see RuleData)
    Basis basis() const { return m_basis; }
    const QString &text() const { return m_text; }
    int count() const; // COUNT, 0 for none
    bool hasUntil() const;

    // The RRULE value to write beside DTSTART `start` once it has moved on past `passed`
    // occurrences: COUNT then counts what is left (at least the occurrence at the start), and
    // an UNTIL of another value type than the start's (a date beside a date-time, a floating
    // time beside a zoned one) takes the start's, as iCalendar requires. The rest of the text
    // stays as it is.
    QString textFor(const SeriesStart &start, int passed = 0,
                    const QTimeZone &localZone = QTimeZone()) const;
    // What the form shows at `start`; none for a rule it cannot show ("Custom: <rule>").
    // Parts a rule leaves to DTSTART (the weekday of a bare weekly rule) come from `start`.
    std::optional<RepeatPattern> pattern(const SeriesStart &start,
                                         const QTimeZone &localZone = QTimeZone()) const;

    bool operator==(const RepeatRule &other) const;
    bool operator!=(const RepeatRule &other) const { return !(*this == other); }

private:
    friend class Recurrence;
    const RuleData *data() const { return m_data.get(); }
    // The last instant the rule's UNTIL lets an occurrence fall on; invalid: no UNTIL.
    QDateTime untilInstant(const SeriesStart &start, const ZoneClock &clock) const;

    QString m_text;
    Basis m_basis = Basis::DueDate;
    std::shared_ptr<const RuleData> m_data;
};
