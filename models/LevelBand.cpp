/*
 * Turns a priority band into an SQL condition from the same two bounds as LevelBand::of(); the
 * column name is inserted as it stands, without quoting.
 */
#include "LevelBand.h"

namespace LevelBand {

QString sqlCondition(Band band, const QString &column)
{
    const QString low = QString::number(kLowMax);
    const QString medium = QString::number(kMediumMax);
    switch (band) {
    case Low: return column + QLatin1String(" <= ") + low;
    case Medium:
        return column + QLatin1String(" > ") + low + QLatin1String(" AND ") + column
            + QLatin1String(" <= ") + medium;
    case High: break;
    }
    return column + QLatin1String(" > ") + medium;
}

} // namespace LevelBand
