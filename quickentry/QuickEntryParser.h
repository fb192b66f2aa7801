#pragma once

#include "QuickEntryTypes.h"

#include <QLocale>
#include <QTimeZone>

#include <memory>

namespace QuickEntry {
class Scan;
struct KnownCustomers;
} // namespace QuickEntry

// Reads one typed line into a task: the name and the parts it recognises (due day and time,
// level, customer, tags, repeat), each with its stretch of the line. English and German are
// always both understood; the locale decides only how a numeric date like 5/6 reads. Days and
// times are those of the given zone, whatever the process's own zone is. Text in quotes is
// never read: its quote characters leave the name where they kept a phrase from being read
// ("Meet "next Friday" team"), and stay around a plain title ("Read "Dune"").
class QuickEntryParser
{
public:
    explicit QuickEntryParser(const QTimeZone &zone, const QLocale &locale = QLocale(),
                              const QuickEntryOptions &options = QuickEntryOptions());

    QuickEntryResult parse(const QString &text, const QDateTime &now) const;
    // As above, with stretches that stay text whatever they say (parts the user took back).
    QuickEntryResult parse(const QString &text, const QDateTime &now,
                           const QList<QuickEntryRange> &kept) const;

    // The line parsed again with the given parts put back into the name (the chip's ×).
    QuickEntryResult takeBack(const QuickEntryResult &parsed, int part) const;
    QuickEntryResult takeBack(const QuickEntryResult &parsed, const QList<int> &parts) const;

    const QuickEntryOptions &options() const { return m_options; }

private:
    QuickEntryResult read(const QString &text, const QDateTime &now,
                          const QList<QuickEntryRange> &kept, bool readQuotes) const;
    QList<int> droppedQuotes(const QuickEntry::Scan &scan, const QDateTime &now) const;

    QTimeZone m_zone;
    bool m_dayFirst;
    QuickEntryOptions m_options;
    std::shared_ptr<const QuickEntry::KnownCustomers> m_customers;
};
