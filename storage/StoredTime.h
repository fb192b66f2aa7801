#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

// The text forms of dates and times: what the database columns hold (UTC) and what the pages
// show and write (local time). One place, used by the services, the tests and the benchmarks.
namespace StoredTime {

// "yyyy-MM-dd HH:mm", the form of every date-time text in the user interface.
QString minuteFormat();
// "yyyy-MM-dd", the key that names a day.
QString dayFormat();

// The stored form of an instant, "yyyy-MM-ddTHH:mm:ss.zzzZ" in UTC: what the SQLite driver
// writes for a bound UTC date-time, and what the due columns hold.
QString text(const QDateTime &dateTime);

// The form of SQLite's CURRENT_TIMESTAMP, "yyyy-MM-dd HH:mm:ss" in UTC, which the creation
// columns hold; a row written with a known creation time keeps the column's one form.
QString timestampText(const QDateTime &dateTime);

// A stored text read as UTC, whatever zone suffix it carries (SQLite's own
// "YYYY-MM-DD HH:MM:SS" included), and given in local time; invalid for NULL or a text that
// is no date-time.
QDateTime toLocal(const QVariant &stored);

// The same instant as a UTC date-time: no local-time conversion, which costs a time-zone
// lookup per call (bulk readers such as exports read hundreds of thousands).
QDateTime toUtc(const QVariant &stored);

// Milliseconds since the epoch of a stored text; false for a text that is no date-time.
bool toMSecsSinceEpoch(const QString &stored, qint64 *msecs);

// A due-range bound as the pages write it, local "yyyy-MM-dd HH:mm", turned into the stored
// form of that minute so that comparing it with the column is chronological. Any other text
// is compared as it is.
QString boundForColumn(const QString &bound);

// Null values of the types the date columns bind, so the driver stores NULL, not "".
QVariant nullDateTime();
QVariant nullInteger();

} // namespace StoredTime
