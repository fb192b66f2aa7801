#pragma once

#include "RepeatPattern.h"
#include "RepeatRule.h"
#include "SeriesStart.h"

#include <QCoreApplication>
#include <QLocale>
#include <QString>

// A repeat rule in words, for the line under the form's control and the task list's tooltip:
// "Every 2 weeks on Monday and Thursday, 12 times", "3 days after completion". The sentence
// is the translation's; weekday and month names come from `locale`.
class RepeatWords
{
    Q_DECLARE_TR_FUNCTIONS(RepeatWords)

public:
    // A series with extra dates (RDATE) is more than the form can show: "Custom: <rule>".
    static QString describe(const RepeatRule &rule, const SeriesStart &start,
                            const QLocale &locale = QLocale(), bool extraDates = false);
    // `start` is the due date, which a yearly rule falls on.
    static QString describe(const RepeatPattern &pattern, RepeatRule::Basis basis,
                            const QDate &start, const QLocale &locale = QLocale());
};
