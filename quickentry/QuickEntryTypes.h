#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

// A stretch of the typed line in UTF-16 positions, the positions of QString and of QML's text
// fields, so that a field can highlight a part by them as they are.
struct QuickEntryRange
{
    int start = 0;
    int length = 0;

    int end() const { return start + length; }
    bool operator==(const QuickEntryRange &other) const
    {
        return start == other.start && length == other.length;
    }
};

struct QuickEntryOptions
{
    bool enabled = true;  // false: nothing is recognised, the whole line is the name
    bool tags = false;    // "#word"; off, it stays in the name
    bool repeats = false; // "every Monday"; off, the whole phrase stays in the name
    QTime morning = QTime(9, 0);
    QTime noon = QTime(12, 0);
    QTime evening = QTime(18, 0);
    // The due time of a day named without a time: the end of it, since "tomorrow" means by
    // tomorrow, and a day that is today is never already past.
    QTime dayEnd = QTime(23, 59);
    QStringList customers; // the user's customer names, for "@name"
    // What "!!!" means: the top of the high band, that is the highest level there is (the
    // level bands of the task list end at 100).
    int topLevel = 100;
};

struct QuickEntryPart
{
    enum Kind { Due, Level, Customer, Tag, Repeat };

    Kind kind = Due;
    QuickEntryRange range; // in the typed line

    // Due: a day, a time of day, or both ("tomorrow", "15:00", "tonight", "in 2 hours").
    QDate date;
    QTime time;
    // Due: a numeric date that reads two ways ("5/6"); `date` is the reading of the locale,
    // `otherDate` the other one.
    bool ambiguous = false;
    QDate otherDate;

    int level = 0; // Level: 1..topLevel
    // Customer: the name, as the user's customer list spells it when it is one of them;
    // Tag: the tag; Repeat: an iCalendar RRULE value ("FREQ=WEEKLY;BYDAY=MO").
    QString value;
    bool known = false;      // Customer: one of the user's customers (else: a new one)
    QStringList completions; // Customer: the user's customers that begin with what was typed
};

struct QuickEntryResult
{
    // What the line was parsed from, so that a part can be taken back and parsed again.
    QString text;
    QDateTime now;
    QList<QuickEntryRange> kept; // stretches that stay text (taken-back parts)

    QString name;                // the line without its recognised parts
    QList<QuickEntryPart> parts; // in the order of the line

    // The due time all due parts give together, in the user's zone; invalid when none.
    QDateTime due;
    bool dueHasTime = false; // false: a day alone, due at its end (QuickEntryOptions::dayEnd)
    bool ambiguous = false;  // a due part reads two ways
    int level = 0;           // 0: no level given
    QString customer;
    bool customerKnown = false;
    QStringList tags;
    QString repeat; // RRULE value; empty when none

    // The indexes of the parts of one kind: the due chip stands for every due part.
    QList<int> partsOf(QuickEntryPart::Kind kind) const
    {
        QList<int> found;
        for (int i = 0; i < parts.size(); ++i) {
            if (parts.at(i).kind == kind)
                found.append(i);
        }
        return found;
    }
};
