#pragma once

#include "QuickEntryScan.h"
#include "QuickEntryTypes.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QTime>

#include <optional>

namespace QuickEntry {

// One recognised phrase, chunks first..last of the scan.
struct Match
{
    QuickEntryPart::Kind kind = QuickEntryPart::Due;
    int first = 0;
    int last = 0;
    int end = -1;      // where it ends in the line; -1: at the core of chunk `last`
    bool keep = false; // read, but it stays in the name (a fixed name, a feature that is off)

    QDate date;
    QTime time;
    QDateTime moment;      // "in 2 hours": an instant rather than a wall-clock time
    bool softTime = false; // "tonight": a time given elsewhere wins over its evening
    bool ambiguous = false;
    QDate otherDate;

    int level = 0;
    QString value;
    bool known = false;
    QStringList completions;
    QList<int> weekdays; // of a repeat, for the first due day
};

struct KnownCustomers
{
    QStringList names;
    QList<QStringList> words; // as Scan compares them
    QStringList joined;       // those words with single spaces, for completion
    QHash<QString, QList<int>> byFirstWord;

    explicit KnownCustomers(const QStringList &customers);
};

struct Context
{
    const Scan &scan;
    const QuickEntryOptions &options;
    const KnownCustomers &customers;
    QDateTime now; // in the user's zone, to the minute
    QDate today;
    bool dayFirst = true;
    int dayEndsAt = -2; // last chunk of the part that named the day: "tomorrow | evening"
};

// Each looks for its phrase starting at chunk i.
std::optional<Match> matchRepeat(const Context &context, int i);
std::optional<Match> matchKeep(const Context &context, int i);
std::optional<Match> matchRelative(const Context &context, int i);
std::optional<Match> matchDay(const Context &context, int i);
std::optional<Match> matchTime(const Context &context, int i);
std::optional<Match> matchLevel(const Context &context, int i);
std::optional<Match> matchCustomer(const Context &context, int i);
std::optional<Match> matchTag(const Context &context, int i);

// A number in digits (at most `digits` of them) or in words at chunk i: the chunks it takes.
int numberAt(const Context &context, int i, int digits, int *value);

} // namespace QuickEntry
