#pragma once

#include <QString>
#include <QStringList>

// The rules for text that users type: what can be stored, and the search text the lists use.
class InputText
{
public:
    // SQLite's LIKE refuses patterns past 50,000 bytes, which would make a long search find
    // nothing; no stored name is searched for by more than this.
    static constexpr int kMaxSearchLength = 1000;

    // False for a text with a lone UTF-16 surrogate: stored as UTF-8 it would silently become
    // another character.
    static bool storable(const QString &text);
    static bool storable(const QStringList &texts);
    // "Could not save the task" + why the text is refused.
    static QString refusedMessage(const QString &couldNot);
    // Trimmed, then cut.
    static QString searchText(const QString &text);
    // Cut to kMaxSearchLength characters, never inside a surrogate pair.
    static QString cutSearch(const QString &text);
};
