/*
 * Turns the counts and flags of an import into a text for the user and into a variant map that
 * carries the same facts along with that text.
 */
#include "IcsImportReport.h"

#include <QStringList>

int IcsImportReport::skippedCount() const
{
    int count = 0;
    for (const int n : skipped)
        count += n;
    return count;
}

QString IcsImportReport::summary() const
{
    // Tested before `ok`, which is false after a cancel too; the cancel text is a full sentence
    // and needs no introduction.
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
    // The map is sorted by reason, so the order is stable: counts of 2 for "a" and 1 for "b" read
    // "a: 2; b: 1", with 3 as the skipped total above.
    for (auto it = skipped.cbegin(); it != skipped.cend(); ++it)
        reasons << QStringLiteral("%1: %2").arg(it.key()).arg(it.value());
    if (!reasons.isEmpty())
        text += QLatin1Char('\n') + tr("Skipped: %1.").arg(reasons.join(QStringLiteral("; ")));
    return text;
}

QVariantMap IcsImportReport::toVariantMap() const
{
    // The reasons stay a nested map, so a reader of the result can list them without taking the
    // summary apart.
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
        { QStringLiteral("summary"), summary() },
    };
}
