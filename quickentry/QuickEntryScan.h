#pragma once

#include "QuickEntryTypes.h"
#include "QuickEntryWords.h"

#include <QList>
#include <QString>

namespace QuickEntry {

// One whitespace-separated piece of the line. Words are compared whole, never in part: that
// keeps "Renovation" from holding a "Nov".
struct Chunk
{
    int start = 0;
    int end = 0;
    int coreStart = 0;    // after opening brackets
    int coreEnd = 0;      // before closing punctuation
    int rawEnd = 0;       // the same, but keeping a final "." or "!" ("14.1.", "!!!")
    QString word;         // the core in lower case
    QString raw;          // coreStart..rawEnd in lower case
    bool blocked = false; // in quotes or taken back: never read
    bool closed = false;  // the punctuation after it (", ; ! ?" or a bracket) ends a phrase
    bool comma = false;   // that punctuation is a comma
};

// A quoted stretch: its quote characters, `close` -1 while it is still open.
struct Quote
{
    int open = 0;
    int close = -1;
};

// A recognised part: its stretch of the line and the chunks it spans.
struct Cut
{
    QuickEntryRange range;
    int first = 0;
    int last = 0;
};

class Scan
{
public:
    Scan(const QString &text, const QList<QuickEntryRange> &kept, bool readQuotes);

    const QString &text() const { return m_text; }
    int size() const { return int(m_chunks.size()); }
    const Chunk &at(int i) const { return m_chunks.at(i); }
    bool usable(int i) const { return i >= 0 && i < size() && !m_chunks.at(i).blocked; }
    // A phrase may go on from chunk i into chunk i + 1.
    bool joins(int i) const { return usable(i + 1) && !m_chunks.at(i).closed; }
    // The number of chunks of the longest phrase for `word` at chunk i, 0 when there is none.
    int phrase(int i, Word word, int *value = nullptr) const;
    const QList<Quote> &quotes() const { return m_quotes; }

    // The line without the recognised parts, the punctuation they leave behind and the given
    // quote characters; whitespace evened out.
    QString nameWithout(const QList<Cut> &parts, const QList<int> &droppedQuotes) const;

private:
    void findQuotes();
    void cutChunks(const QList<QuickEntryRange> &kept);
    void removeResidue(const Cut &part, QList<bool> &removed) const;

    QString m_text;
    QList<Chunk> m_chunks;
    QList<Quote> m_quotes;
};

} // namespace QuickEntry
