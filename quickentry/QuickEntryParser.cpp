/*
 * Reads a typed line into a name, a due time and the other values of a task. Scan splits the line,
 * findMatches tries the matchers from left to right, and Taken decides whether a find still has
 * room. Each match becomes a part whose range is cut from the name; setDue joins the due matches
 * into one moment and setValues copies the rest. Taking a part back is a new reading of the same
 * text with that range kept. The parsing methods are const and leave the parser as it was.
 */
#include "QuickEntryParser.h"

#include "QuickEntryCalendar.h"
#include "QuickEntryMatch.h"
#include "QuickEntryScan.h"

using namespace QuickEntry;

namespace {

using Matcher = std::optional<Match> (*)(const Context &, int);

// Tried in this order at each word. Repeats come first, so that the Monday of "every Monday"
// is never read as a due day; fixed names before days, so that "Black Friday" stays one.
const Matcher kMatchers[] = {
    matchRepeat, matchKeep, matchRelative, matchDay, matchTime, matchLevel, matchCustomer, matchTag,
};

// Which parts the line has given so far: one due day, one time, one level, customer and
// repeat; the first of each wins and a later one stays in the name. The evening of "tonight"
// gives way to a time of its own: "tonight 20:00".
class Taken
{
public:
    // Accepting can change both arguments: m may lose its time, or an earlier match in `found`
    // may. After true the caller has to append m as the next element, since its index may already
    // be noted.
    bool take(Match &m, QList<Match> &found)
    {
        switch (m.kind) {
        case QuickEntryPart::Due: return takeDue(m, found);
        case QuickEntryPart::Level: return takeOnce(m_level);
        case QuickEntryPart::Customer: return takeOnce(m_customer);
        case QuickEntryPart::Repeat: return takeOnce(m_repeat);
        case QuickEntryPart::Tag: break;
        }
        return true;
    }

private:
    static bool takeOnce(bool &slot)
    {
        if (slot)
            return false;
        slot = true;
        return true;
    }

    bool takeDue(Match &m, QList<Match> &found)
    {
        // An instant such as "in 2 hours" fills both the day and the time.
        const bool givesDay = m.date.isValid() || m.moment.isValid();
        bool givesTime = m.time.isValid() || m.moment.isValid();
        // In "20:00 tonight" the clock time came first, so "tonight" gives up its evening and
        // still brings the day.
        if (givesTime && m_time && m.softTime && givesDay) {
            m.time = QTime();
            givesTime = false;
        }
        const bool replacesSoft = givesTime && m_softTimeAt >= 0 && !m.moment.isValid();
        // A match is accepted whole or not at all: after "tomorrow 9:00" a match with a day is
        // refused even if it has a time too.
        if ((givesDay && m_day) || (givesTime && m_time && !replacesSoft))
            return false;
        if (replacesSoft) {
            // In "tonight 20:00" the first match keeps today and loses its evening, and 20:00
            // takes over. With the index reset, a further clock time finds the place taken.
            found[m_softTimeAt].time = QTime();
            m_softTimeAt = -1;
        }
        // The size is the index this match will have once the caller appends it.
        if (givesTime && m.softTime)
            m_softTimeAt = int(found.size());
        m_day = m_day || givesDay;
        m_time = m_time || givesTime;
        return true;
    }

    bool m_day = false;
    bool m_time = false;
    int m_softTimeAt = -1; // the match whose time of day a clock time may replace
    bool m_level = false;
    bool m_customer = false;
    bool m_repeat = false;
};

QList<Match> findMatches(Context &context)
{
    QList<Match> found;
    Taken taken;
    const Scan &scan = context.scan;
    for (int i = 0; i < scan.size(); ++i) {
        if (!scan.usable(i))
            continue;
        for (const Matcher matcher : kMatchers) {
            std::optional<Match> m = matcher(context, i);
            if (!m)
                continue;
            // A second repeat stays in the name whole, as one that is off does; its weekday
            // must not become the due day.
            if (!m->keep && !taken.take(*m, found)) {
                // Another kind that was refused lets the remaining matchers try the same word. If
                // none fits, the word stays in the name and the loop goes on with the next chunk.
                if (m->kind != QuickEntryPart::Repeat)
                    continue;
                m->keep = true;
            }
            if (!m->keep) {
                // matchTime reads this at the chunk right after the day, which is why it must be
                // set before the loop moves on.
                if (m->kind == QuickEntryPart::Due && m->date.isValid())
                    context.dayEndsAt = m->last;
                found.append(*m);
            }
            // Jumps to the end of the phrase, kept or not, so its inner words are not read again;
            // the loop then adds one.
            i = m->last;
            break;
        }
    }
    return found;
}

QuickEntryPart partOf(const Match &m, const Scan &scan)
{
    QuickEntryPart part;
    part.kind = m.kind;
    const int start = scan.at(m.first).coreStart;
    const int end = m.end >= 0 ? m.end : scan.at(m.last).coreEnd;
    part.range = { start, end - start };
    // The instant was counted from a `now` in the user's zone, so its date and time are the ones
    // on the user's clock.
    part.date = m.moment.isValid() ? m.moment.date() : m.date;
    part.time = m.moment.isValid() ? m.moment.time() : m.time;
    part.ambiguous = m.ambiguous;
    part.otherDate = m.otherDate;
    part.level = m.level;
    part.value = m.value;
    part.known = m.known;
    part.completions = m.completions;
    return part;
}

// A time without a day is its next coming: 9:00 typed at 10:00 is tomorrow's. With a repeat
// on weekdays the day is the first of them.
QDateTime firstComing(const Context &context, QTime time, const QList<int> &weekdays,
                      const QTimeZone &zone)
{
    // Eight days, not seven: "every Monday" at 9:00, typed on a Monday at 10:00, fails for today
    // and is due on day 7.
    for (int days = 0; days <= 7; ++days) {
        const QDate date = context.today.addDays(days);
        if (!weekdays.isEmpty() && !weekdays.contains(date.dayOfWeek()))
            continue;
        const QDateTime due = QuickEntryCalendar::at(date, time, zone);
        // A time equal to the present minute has already come, so it moves on to the next fitting
        // day.
        if (due > context.now)
            return due;
    }
    return QDateTime();
}

void setDue(QuickEntryResult &result, const QList<Match> &matches, const Context &context,
            const QTimeZone &zone)
{
    QDate date;
    QTime time;
    QDateTime moment;
    QList<int> weekdays;
    // Taken has let through at most one day and one time, so these lines gather the two halves of
    // "tomorrow" and "15:00" from separate matches and do not overwrite one with another.
    for (const Match &m : matches) {
        if (m.kind == QuickEntryPart::Repeat)
            weekdays = m.weekdays;
        if (m.kind != QuickEntryPart::Due)
            continue;
        moment = m.moment.isValid() ? m.moment : moment;
        date = m.date.isValid() ? m.date : date;
        time = m.time.isValid() ? m.time : time;
    }
    // Set from what was typed. When the end of the day fills in below, this stays false and tells
    // a day without a time apart.
    result.dueHasTime = moment.isValid() || time.isValid();
    // An instant is complete and goes first. A named day comes next and is not moved on when its
    // time has passed; the next coming is searched only when no day was given.
    if (moment.isValid())
        result.due = moment;
    else if (date.isValid())
        result.due = QuickEntryCalendar::at(date, time.isValid() ? time : context.options.dayEnd,
                                            zone);
    else if (time.isValid() || !weekdays.isEmpty())
        result.due = firstComing(context, time.isValid() ? time : context.options.dayEnd, weekdays,
                                 zone);
}

void setValues(QuickEntryResult &result)
{
    for (const QuickEntryPart &part : std::as_const(result.parts)) {
        result.ambiguous = result.ambiguous || part.ambiguous;
        switch (part.kind) {
        case QuickEntryPart::Level: result.level = part.level; break;
        case QuickEntryPart::Customer:
            result.customer = part.value;
            result.customerKnown = part.known;
            break;
        case QuickEntryPart::Tag:
            // "#Work #work" gives one tag in its first spelling, though both are parts and both
            // leave the name.
            if (!result.tags.contains(part.value, Qt::CaseInsensitive))
                result.tags.append(part.value);
            break;
        case QuickEntryPart::Repeat: result.repeat = part.value; break;
        case QuickEntryPart::Due: break;
        }
    }
}

QDateTime toTheMinute(const QDateTime &now, const QTimeZone &zone)
{
    const QDateTime local = (now.isValid() ? now : QDateTime::currentDateTime()).toTimeZone(zone);
    // Subtracts from the instant instead of setting a new clock time, so an hour that happens
    // twice stays the one it was. With the seconds gone, "in 2 hours" falls on a full minute.
    return local.addMSecs(-qint64(local.time().second()) * 1000 - local.time().msec());
}

} // namespace

// An invalid zone is replaced by the system's. The customer names are split and indexed once here,
// for all later readings.
QuickEntryParser::QuickEntryParser(const QTimeZone &zone, const QLocale &locale,
                                   const QuickEntryOptions &options)
    : m_zone(zone.isValid() ? zone : QTimeZone::systemTimeZone())
    , m_dayFirst(QuickEntryCalendar::dayComesFirst(locale))
    , m_options(options)
    , m_customers(std::make_shared<KnownCustomers>(options.customers))
{
}

QuickEntryResult QuickEntryParser::parse(const QString &text, const QDateTime &now) const
{
    return read(text, now, {}, true);
}

QuickEntryResult QuickEntryParser::parse(const QString &text, const QDateTime &now,
                                         const QList<QuickEntryRange> &kept) const
{
    return read(text, now, kept, true);
}

QuickEntryResult QuickEntryParser::takeBack(const QuickEntryResult &parsed, int part) const
{
    return takeBack(parsed, QList<int>{ part });
}

QuickEntryResult QuickEntryParser::takeBack(const QuickEntryResult &parsed,
                                            const QList<int> &parts) const
{
    // Starts from the ranges kept before, so earlier parts stay taken back. The numbers refer to
    // the parts of `parsed`; the new result may count its parts differently, and numbers outside
    // the list are ignored.
    QList<QuickEntryRange> kept = parsed.kept;
    for (const int part : parts) {
        if (part >= 0 && part < parsed.parts.size())
            kept.append(parsed.parts.at(part).range);
    }
    // Uses the `now` of the first reading, so that "in 2 hours" does not move when another part is
    // taken back.
    return read(parsed.text, parsed.now, kept, true);
}

QuickEntryResult QuickEntryParser::read(const QString &text, const QDateTime &now,
                                        const QList<QuickEntryRange> &kept, bool readQuotes) const
{
    QuickEntryResult result;
    result.text = text;
    result.now = now;
    result.kept = kept;
    // When switched off, the whole line is the name with its white space collapsed, and no parts
    // are made.
    if (!m_options.enabled) {
        result.name = text.simplified();
        return result;
    }
    const Scan scan(text, kept, readQuotes);
    const QDateTime local = toTheMinute(now, m_zone);
    // The context refers to the scan and the options instead of owning them, so it must not
    // outlive this call.
    Context context{ scan, m_options, *m_customers, local, local.date(), m_dayFirst };
    const QList<Match> matches = findMatches(context);
    QList<Cut> cuts;
    for (const Match &m : matches) {
        result.parts.append(partOf(m, scan));
        // The chunks go along with the range, so the name can be rebuilt by whole words as well as
        // characters.
        cuts.append({ result.parts.constLast().range, m.first, m.last });
    }
    setDue(result, matches, context, m_zone);
    setValues(result);
    result.name = scan.nameWithout(cuts, droppedQuotes(scan, now));
    return result;
}

// Quotes that kept something from being read are only there for the parser and leave the
// name ("Meet "next Friday" team"); quotes around a plain title stay ("Read "Dune"").
QList<int> QuickEntryParser::droppedQuotes(const Scan &scan, const QDateTime &now) const
{
    QList<int> dropped;
    for (const Quote &quote : scan.quotes()) {
        // A quote that was never closed reaches to the end of the line.
        const int end = quote.close >= 0 ? quote.close : int(scan.text().size());
        const QString inside = scan.text().mid(quote.open + 1, end - quote.open - 1);
        // Reads the quoted text as a line of its own, this time without regard to quotes. It is
        // shorter than the line around it, so the calls come to an end. No parts means the quotes
        // held nothing back.
        if (read(inside, now, {}, false).parts.isEmpty())
            continue;
        dropped.append(quote.open);
        if (quote.close >= 0)
            dropped.append(quote.close);
    }
    return dropped;
}
