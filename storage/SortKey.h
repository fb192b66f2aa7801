#pragma once

#include <QByteArray>
#include <QString>

// Names sort in the user's locale order through keys stored beside them: byte strings that
// compare, byte by byte, as the texts compare in QCollator for the default QLocale. Being
// plain blobs, they order the same on every connection (the sqlite3 shell, a backup check),
// which a collation registered on one connection would not.
class SortKey
{
public:
    // The key of `text` for the default QLocale.
    static QByteArray of(const QString &text);
    // What the keys of `of` are made for: the locale and the collator's version. Stored keys
    // made for another value are made again.
    static QString collation();
};
