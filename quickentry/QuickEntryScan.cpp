/*
 * Cuts a typed line into whitespace-separated chunks, matches phrases against them, and puts the
 * task's name together from what is left. The constructor does the cutting: quotes come first,
 * because each chunk's `blocked` flag is worked out from them and from the kept stretches. After
 * that nothing changes, so phrase() and nameWithout() may be called in any order. Positions are
 * indexes into the untouched m_text, which is why parts found separately can all be cut out
 * together at the end.
 */
#include "QuickEntryScan.h"

#include <algorithm>

namespace QuickEntry {
namespace {

bool isOpeningBracket(QChar c)
{
    return c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{');
}

QChar closerOf(QChar bracket)
{
    return bracket == QLatin1Char('(') ? QLatin1Char(')')
        : bracket == QLatin1Char('[')  ? QLatin1Char(']')
                                       : QLatin1Char('}');
}

bool isClosingPunctuation(QChar c)
{
    // "!" belongs here so that it ends a phrase, although cutChunks() leaves it standing in `raw`.
    static const QString set = QStringLiteral(",;:?!)]}");
    return set.contains(c);
}

bool isSeparator(QChar c)
{
    static const QString set = QStringLiteral(",;:-\u2013\u2014");
    return set.contains(c);
}

// The closing quotes of an opening one: English “…”, German „…“ and »…«, French «…».
QString closersOf(QChar open)
{
    switch (open.unicode()) {
    case u'"': return QStringLiteral("\"");
    case u'\u201C': return QStringLiteral("\u201D\u201C");
    case u'\u201E': return QStringLiteral("\u201C\u201D");
    case u'\u00AB': return QStringLiteral("\u00BB");
    case u'\u00BB': return QStringLiteral("\u00AB");
    default: return QString();
    }
}

} // namespace

Scan::Scan(const QString &text, const QList<QuickEntryRange> &kept, bool readQuotes)
    : m_text(text)
{
    if (readQuotes)
        findQuotes();
    cutChunks(kept);
}

// A quote opens only at the start of a word, so that the inch sign of 5" does not swallow
// the rest of the line.
void Scan::findQuotes()
{
    const int n = int(m_text.size());
    for (int i = 0; i < n; ++i) {
        const QString closers = closersOf(m_text.at(i));
        if (closers.isEmpty())
            continue;
        if (i > 0 && !m_text.at(i - 1).isSpace() && !isOpeningBracket(m_text.at(i - 1)))
            continue;
        Quote quote{ i, -1 };
        for (int j = i + 1; j < n; ++j) {
            if (closers.contains(m_text.at(j))) {
                quote.close = j;
                break;
            }
        }
        m_quotes.append(quote);
        if (quote.close < 0)
            break;
        // Goes on behind the closing quote, since a character such as a straight quote both closes
        // and opens and could otherwise start a second quote here.
        i = quote.close;
    }
}

void Scan::cutChunks(const QList<QuickEntryRange> &kept)
{
    const int n = int(m_text.size());
    int i = 0;
    while (i < n) {
        while (i < n && m_text.at(i).isSpace())
            ++i;
        if (i == n)
            break;
        Chunk c;
        c.start = i;
        while (i < n && !m_text.at(i).isSpace())
            ++i;
        c.end = i;
        c.coreStart = c.start;
        while (c.coreStart < c.end && isOpeningBracket(m_text.at(c.coreStart)))
            ++c.coreStart;
        c.rawEnd = c.end;
        // For "(14.1.)," this drops the comma and the bracket and stops at the dot: `raw` is
        // "14.1.", and the next loop takes the dot off too, so `word` is "14.1".
        while (c.rawEnd > c.coreStart && isClosingPunctuation(m_text.at(c.rawEnd - 1))
               && m_text.at(c.rawEnd - 1) != QLatin1Char('!'))
            --c.rawEnd;
        c.coreEnd = c.rawEnd;
        while (c.coreEnd > c.coreStart
               && (m_text.at(c.coreEnd - 1) == QLatin1Char('.')
                   || m_text.at(c.coreEnd - 1) == QLatin1Char('!')))
            --c.coreEnd;
        // A chunk such as "!!!" would lose everything to the loop above. It keeps its characters
        // as the word instead, and they then do not count as punctuation that closes it.
        if (c.coreEnd == c.coreStart)
            c.coreEnd = c.rawEnd;
        for (int k = c.coreEnd; k < c.end; ++k) {
            const QChar ch = m_text.at(k);
            c.closed = c.closed || isClosingPunctuation(ch);
            c.comma = c.comma || ch == QLatin1Char(',');
        }
        c.word = m_text.mid(c.coreStart, c.coreEnd - c.coreStart).toLower();
        c.raw = m_text.mid(c.coreStart, c.rawEnd - c.coreStart).toLower();
        // `close` is the index of the closing quote itself, hence <=, while the end() of a kept
        // range lies one past it, hence < below. A chunk that is only partly covered is blocked as
        // a whole.
        for (const Quote &q : m_quotes)
            c.blocked = c.blocked || (c.end > q.open && (q.close < 0 || c.start <= q.close));
        for (const QuickEntryRange &r : kept)
            c.blocked = c.blocked || (c.end > r.start && c.start < r.end());
        m_chunks.append(c);
    }
}

// Tries the phrases that begin with this chunk's word and keeps the longest of the wanted kind:
// "due on" gives 2, not 1. `value` is written only on a match, so on 0 the caller's variable is
// unchanged.
int Scan::phrase(int i, Word word, int *value) const
{
    if (!usable(i))
        return 0;
    const QList<Phrase> *candidates = WordIndex::instance().startingWith(m_chunks.at(i).word);
    if (!candidates)
        return 0;
    int best = 0;
    for (const Phrase &p : *candidates) {
        const int length = int(p.words.size());
        if (p.word != word || length <= best)
            continue;
        int k = 1;
        // joins() comes first because it also checks that chunk i + k exists. Through it "due, on"
        // does not match "due on", as the comma closes the first chunk.
        while (k < length && joins(i + k - 1) && m_chunks.at(i + k).word == p.words.at(k))
            ++k;
        if (k == length) {
            best = length;
            if (value)
                *value = p.value;
        }
    }
    return best;
}

// Brackets around a part go with it, and the punctuation right after it: "(tomorrow)" and
// "tomorrow," leave nothing. A closing bracket whose opening one is in the name stays.
void Scan::removeResidue(const Cut &cut, QList<bool> &removed) const
{
    const QuickEntryRange &part = cut.range;
    const Chunk *first = &m_chunks.at(cut.first);
    const Chunk *last = &m_chunks.at(cut.last);
    const int trail = part.end();
    if (first->start < part.start) {
        const QChar closer = closerOf(m_text.at(part.start - 1));
        // Looks only at what follows the part within its last chunk. In "(tomorrow maybe)" the
        // bracket closes later, so the opening one stays.
        if (m_text.mid(trail, last->end - trail).contains(closer)) {
            for (int k = first->start; k < part.start; ++k)
                removed[k] = true;
            for (int k = trail; k < last->end; ++k)
                removed[k] = true;
            return;
        }
    }
    static const QString punctuation = QStringLiteral(",;:.!?");
    for (int k = trail; k < last->end && punctuation.contains(m_text.at(k)); ++k)
        removed[k] = true;
}

QString Scan::nameWithout(const QList<Cut> &parts, const QList<int> &droppedQuotes) const
{
    const int n = int(m_text.size());
    // One flag per character, so overlapping cuts do no harm and no position shifts while parts
    // are taken out.
    QList<bool> removed(n, false);
    for (const Cut &part : parts) {
        for (int k = part.range.start; k < part.range.end(); ++k)
            removed[k] = true;
        removeResidue(part, removed);
    }
    for (int k : droppedQuotes)
        removed[k] = true;

    int first = 0;
    while (first < n && (removed.at(first) || m_text.at(first).isSpace()))
        ++first;
    int last = n;
    while (last > first && (removed.at(last - 1) || m_text.at(last - 1).isSpace()))
        --last;
    // Separators are trimmed only at an end where something was cut: a typed "Call Anna -" keeps
    // its dash.
    const bool cutBefore = std::find(removed.cbegin(), removed.cbegin() + first, true)
        != removed.cbegin() + first;
    const bool cutAfter = std::find(removed.cbegin() + last, removed.cend(), true)
        != removed.cend();

    QString name;
    name.reserve(last - first);
    for (int k = first; k < last; ++k) {
        if (!removed.at(k))
            name.append(m_text.at(k));
    }
    // A part cut from the middle leaves two spaces, "Call  Anna", which become one here.
    name = name.simplified();
    // A part cut from either end leaves the separator that stood before it: "Call Anna, at 3pm".
    while (cutAfter && !name.isEmpty() && isSeparator(name.back()))
        name = name.chopped(1).trimmed();
    while (cutBefore && !name.isEmpty() && isSeparator(name.front()))
        name = name.mid(1).trimmed();
    return name;
}

} // namespace QuickEntry
