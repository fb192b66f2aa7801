/*
 * Collects the outcome of an import and words it for the user. While the importer runs, skip() and
 * noteReadAsLocal() add to the counters and to lists of notes that stop growing at kMaxNotes.
 * summary() then turns those into text, and toVariantMap() packs the fields with that same text
 * under string keys. The separate line counters matter because the lists alone no longer tell how
 * many notes there were.
 */
#include "IcsImportReport.h"

namespace {

// What is shown of a long list of notes: the first ones, and how many more there are.
constexpr int kShownNotes = 10;

QString listed(const QStringList &notes, int count, const QString &separator)
{
    QString text = notes.mid(0, kShownNotes).join(separator);
    // The count comes from the caller, as the list may have been capped: with 60 skipped lines, 50
    // are kept, 10 are shown and the text ends with "and 50 more".
    if (count > kShownNotes)
        text += separator + IcsImportReport::tr("and %n more", nullptr, count - kShownNotes);
    return text;
}

} // namespace

int IcsImportReport::skippedCount() const
{
    int count = 0;
    for (const int n : skipped)
        count += n;
    return count;
}

void IcsImportReport::skip(const QString &reason, const QString &line)
{
    ++skipped[reason];
    // A skip without a line stays out of skippedLineCount, which would otherwise promise more
    // notes in summary() than were given.
    if (line.isEmpty())
        return;
    if (skippedLines.size() < kMaxNotes)
        skippedLines.append(line);
    ++skippedLineCount;
}

void IcsImportReport::noteReadAsLocal(const QString &task)
{
    if (readAsLocal.size() < kMaxNotes)
        readAsLocal.append(task);
    ++readAsLocalCount;
}

QString IcsImportReport::summary() const
{
    // Tested before ok, which is false for a cancelled import too; its error text is complete in
    // itself.
    if (cancelled)
        return error;
    if (!ok)
        return tr("Nothing was imported.") + QLatin1Char(' ') + error;
    QString text = tr("Imported %1, updated %2, unchanged %3 (the task here was as new), "
                      "skipped %4.")
                       .arg(imported)
                       .arg(updated)
                       .arg(unchanged)
                       .arg(skippedCount());
    QStringList reasons;
    for (auto it = skipped.cbegin(); it != skipped.cend(); ++it)
        reasons << QStringLiteral("%1: %2").arg(it.key()).arg(it.value());
    if (!reasons.isEmpty())
        text += QLatin1Char('\n') + tr("Skipped: %1.").arg(reasons.join(QStringLiteral("; ")));
    if (!skippedLines.isEmpty())
        text += QLatin1Char('\n') + listed(skippedLines, skippedLineCount, QStringLiteral("\n"));
    if (!readAsLocal.isEmpty())
        text += QLatin1Char('\n')
            + tr("Read in local time, as their time zone is unknown here: %1.")
                  .arg(listed(readAsLocal, readAsLocalCount, QStringLiteral(", ")));
    return text;
}

QVariantMap IcsImportReport::toVariantMap() const
{
    QVariantMap skippedMap;
    for (auto it = skipped.cbegin(); it != skipped.cend(); ++it)
        skippedMap.insert(it.key(), it.value());
    return {
        { QStringLiteral("ok"), ok },
        { QStringLiteral("cancelled"), cancelled },
        { QStringLiteral("error"), error },
        { QStringLiteral("imported"), imported },
        { QStringLiteral("updated"), updated },
        { QStringLiteral("unchanged"), unchanged },
        { QStringLiteral("skipped"), skippedMap },
        { QStringLiteral("skippedLines"), skippedLines },
        { QStringLiteral("readAsLocal"), readAsLocal },
        { QStringLiteral("summary"), summary() },
    };
}
