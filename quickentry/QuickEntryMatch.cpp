/*
 * Recognises repeats, fixed names and the words marked with "!", "@" or "#", each at one given
 * chunk, and fills a Match for it. Repeats become a recurrence rule in text form, plus the
 * weekdays from which the parser works out the first due day. KnownCustomers is prepared
 * beforehand and indexed by first word, so that matchCustomer compares only names that can fit. A
 * match marked keep was recognised but stays in the name; this is how fixed names and switched-off
 * repeats and tags claim their words.
 */
#include "QuickEntryMatch.h"

#include <QRegularExpression>

#include <algorithm>

// The phrases that are not a due time: repeats, fixed names, "!80", "@Acme", "#billing".
namespace QuickEntry {
namespace {

// Sorts and removes doubles in its own copy of the list: Friday, Monday, Friday gives
// "BYDAY=MO,FR". Days must be 1 to 7, as they index the codes directly.
QString byDay(QList<int> weekdays)
{
    static const char *const codes[] = { "MO", "TU", "WE", "TH", "FR", "SA", "SU" };
    std::sort(weekdays.begin(), weekdays.end());
    weekdays.erase(std::unique(weekdays.begin(), weekdays.end()), weekdays.end());
    QStringList days;
    for (int day : weekdays)
        days.append(QLatin1String(codes[day - 1]));
    return QLatin1String("BYDAY=") + days.join(QLatin1Char(','));
}

// An interval of 1 is the default of such rules and is left out; 2 weeks give
// "FREQ=WEEKLY;INTERVAL=2".
QString rule(const char *frequency, int interval = 1)
{
    QString text = QLatin1String("FREQ=") + QLatin1String(frequency);
    if (interval > 1)
        text += QLatin1String(";INTERVAL=") + QString::number(interval);
    return text;
}

void setRepeatWord(Match &m, int word)
{
    switch (word) {
    case Daily: m.value = rule("DAILY"); break;
    // The weekdays go into the match as well as the rule, because the first due day is chosen from
    // the list and must not fall on a weekend.
    case WorkingDays:
        m.weekdays = { 1, 2, 3, 4, 5 };
        m.value = rule("DAILY") + QLatin1Char(';') + byDay(m.weekdays);
        break;
    case Weekly: m.value = rule("WEEKLY"); break;
    case Fortnightly: m.value = rule("WEEKLY", 2); break;
    case Monthly: m.value = rule("MONTHLY"); break;
    default: m.value = rule("YEARLY"); break;
    }
}

// "Monday", "Monday and Thursday", "Monday, Wednesday and Friday", "montags und freitags":
// the chunks it takes, 0 when none.
int weekdayList(const Scan &scan, int i, QList<int> *weekdays)
{
    int j = i;
    // Only a weekday moves this on. In "Monday, call Bob" or "Monday and call Bob" the loop looks
    // past the comma or the "and", finds no weekday, and the phrase still ends at Monday.
    int last = -1;
    while (true) {
        int day = 0;
        int n = scan.phrase(j, Word::Weekday, &day);
        if (!n)
            n = scan.phrase(j, Word::RepeatWeekday, &day);
        if (!n)
            break;
        weekdays->append(day);
        last = j + n - 1;
        const Chunk &c = scan.at(last);
        // Exactly one character may follow the core, so the comma must be the only punctuation
        // there.
        if (c.comma && c.end - c.coreEnd == 1 && scan.usable(last + 1)) {
            j = last + 1;
            continue;
        }
        const int conjunction = scan.joins(last) ? scan.phrase(last + 1, Word::And) : 0;
        if (!conjunction || !scan.joins(last + conjunction))
            break;
        j = last + 1 + conjunction;
    }
    // For "Monday, Wednesday and Friday" from chunk 2 on, the last weekday is chunk 5 and the
    // result is 4, the "and" included.
    return last < 0 ? 0 : last - i + 1;
}

// After "every"/"jeden"/"alle": "day", "weekday", "Monday", "2 weeks", "other week".
bool repeatAfterEvery(const Context &context, int j, Match &m)
{
    const Scan &scan = context.scan;
    int value = 0;
    if (const int n = scan.phrase(j, Word::WorkingDay)) {
        m.last = j + n - 1;
        setRepeatWord(m, WorkingDays);
        return true;
    }
    if (const int n = weekdayList(scan, j, &m.weekdays)) {
        m.last = j + n - 1;
        m.value = rule("WEEKLY") + QLatin1Char(';') + byDay(m.weekdays);
        return true;
    }
    static const QRegularExpression ordinal(QStringLiteral("^(\\d{1,3})(?:st|nd|rd|th|\\.)$"));
    int interval = 1;
    int n = scan.phrase(j, Word::Other, &value);
    // The ordinal is the last try and uses the raw text, as the dot of "jeden 3. Tag" is part of
    // it.
    if (!n && (n = numberAt(context, j, 3, &value)) == 0 && scan.usable(j)) {
        if (const auto o = ordinal.match(scan.at(j).raw); o.hasMatch()) {
            value = o.captured(1).toInt();
            n = 1;
        }
    }
    if (n) {
        // A number has to be followed by its unit, and "every 0 days" is refused.
        if (!scan.joins(j + n - 1) || value < 1)
            return false;
        interval = value;
        j += n;
    }
    int unit = 0;
    const int u = scan.phrase(j, Word::Unit, &unit);
    // Relies on the order of the units: minutes and hours come before Day and cannot repeat, and
    // the ones from Day on have to follow each other as the table below does.
    if (!u || unit < Day)
        return false;
    static const char *const frequencies[] = { "DAILY", "WEEKLY", "MONTHLY", "YEARLY" };
    m.last = j + u - 1;
    m.value = rule(frequencies[unit - Day], interval);
    return true;
}

bool isNameStart(QChar c)
{
    return c.isLetterOrNumber();
}

} // namespace

KnownCustomers::KnownCustomers(const QStringList &customers)
{
    for (const QString &name : customers) {
        // The names go through the same Scan as the typed line, so that their words can be
        // compared with plain equality.
        const Scan scan(name, {}, false);
        QStringList nameWords;
        for (int i = 0; i < scan.size(); ++i)
            nameWords.append(scan.at(i).word);
        // A blank name has no first word to be indexed by and is skipped in all the lists.
        if (nameWords.isEmpty())
            continue;
        // The index is taken before the name is appended. The three lists grow together, so one
        // index is good for all of them.
        byFirstWord[nameWords.constFirst()].append(int(names.size()));
        names.append(name);
        joined.append(nameWords.join(QLatin1Char(' ')));
        words.append(nameWords);
    }
}

std::optional<Match> matchRepeat(const Context &context, int i)
{
    const Scan &scan = context.scan;
    Match m;
    m.kind = QuickEntryPart::Repeat;
    m.first = i;
    int value = 0;
    bool found = false;
    if (const int n = scan.phrase(i, Word::Repeat, &value)) {
        m.last = i + n - 1;
        setRepeatWord(m, value);
        found = true;
    } else if (scan.phrase(i, Word::RepeatWeekday)) {
        // This cannot be 0, since weekdayList accepts the same word that was just found. "montags"
        // repeats without an "every"; a plain "Monday" is left to matchDay.
        const int n = weekdayList(scan, i, &m.weekdays);
        m.last = i + n - 1;
        m.value = rule("WEEKLY") + QLatin1Char(';') + byDay(m.weekdays);
        found = true;
    } else if (const int every = scan.phrase(i, Word::Every); every && scan.joins(i + every - 1)) {
        found = repeatAfterEvery(context, i + every, m);
    }
    if (!found)
        return std::nullopt;
    // Without repeating tasks the phrase stays in the name whole, not a weekday taken out of it.
    m.keep = !context.options.repeats;
    return m;
}

// The kind is never looked at for such a match. Its use is that the parser jumps over its chunks,
// so no word inside becomes a due day.
std::optional<Match> matchKeep(const Context &context, int i)
{
    const int n = context.scan.phrase(i, Word::Keep);
    if (!n)
        return std::nullopt;
    Match m;
    m.first = i;
    m.last = i + n - 1;
    m.keep = true;
    return m;
}

std::optional<Match> matchLevel(const Context &context, int i)
{
    static const QRegularExpression level(QStringLiteral("^!(\\d{1,3})$"));
    const Chunk &c = context.scan.at(i);
    if (!c.raw.startsWith(QLatin1Char('!')))
        return std::nullopt;
    Match m;
    m.kind = QuickEntryPart::Level;
    m.first = m.last = i;
    m.end = c.rawEnd;
    // Three marks stand for the highest level the options allow. Numbers have to lie between 1 and
    // that level, so "!0" stays in the name.
    if (c.raw == QLatin1String("!!!")) {
        m.level = context.options.topLevel;
    } else if (const auto found = level.match(c.raw); found.hasMatch()) {
        m.level = found.captured(1).toInt();
        if (m.level < 1 || m.level > context.options.topLevel)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    return m;
}

// "@Acme", and "@Acme Corp" when that is a customer: the longest known name wins.
std::optional<Match> matchCustomer(const Context &context, int i)
{
    const Scan &scan = context.scan;
    const Chunk &c = scan.at(i);
    if (c.word.size() < 2 || c.word.front() != QLatin1Char('@') || !isNameStart(c.word.at(1)))
        return std::nullopt;
    const KnownCustomers &known = context.customers;
    const QString first = c.word.mid(1);
    int best = -1;
    int bestLength = 0;
    for (const int k : known.byFirstWord.value(first)) {
        const QStringList &words = known.words.at(k);
        const int length = int(words.size());
        // Only a longer name replaces the best one, so of two equal names the first in the list
        // wins.
        if (length <= bestLength)
            continue;
        // The first word already agreed through the index. With "Acme" and "Acme Corp" known,
        // "@Acme Corp" reaches 2 of 2 words and wins over the 1 of "Acme".
        int n = 1;
        while (n < length && scan.joins(i + n - 1) && scan.at(i + n).word == words.at(n))
            ++n;
        if (n == length) {
            best = k;
            bestLength = length;
        }
    }
    Match m;
    m.kind = QuickEntryPart::Customer;
    m.first = i;
    // An unknown customer takes just the marked chunk. Its value comes from the text as typed,
    // without the "@".
    m.last = i + std::max(bestLength, 1) - 1;
    m.known = best >= 0;
    m.value = m.known ? known.names.at(best)
                      : scan.text().mid(c.coreStart + 1, c.coreEnd - c.coreStart - 1);
    const QString &typed = m.known ? known.joined.at(best) : first;
    for (int k = 0; k < known.names.size(); ++k) {
        // Compares by beginning, so "@Ac" already offers "Acme", and "@Acme" offers "Acme Corp"
        // too.
        if (known.joined.at(k).startsWith(typed))
            m.completions.append(known.names.at(k));
    }
    return m;
}

std::optional<Match> matchTag(const Context &context, int i)
{
    // A letter must come first, so "#12" is not a tag.
    static const QRegularExpression tag(QStringLiteral("^#\\p{L}[\\p{L}\\p{N}_/-]*$"));
    const Chunk &c = context.scan.at(i);
    if (!c.word.startsWith(QLatin1Char('#')) || !tag.match(c.word).hasMatch())
        return std::nullopt;
    Match m;
    m.kind = QuickEntryPart::Tag;
    m.first = m.last = i;
    m.value = context.scan.text().mid(c.coreStart + 1, c.coreEnd - c.coreStart - 1);
    m.keep = !context.options.tags;
    return m;
}

} // namespace QuickEntry
