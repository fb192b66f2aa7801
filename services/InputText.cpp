/*
 * Checks whether texts can be stored, words the refusal, and trims and shortens search texts
 * without splitting a character.
 */
#include "InputText.h"

#include <QCoreApplication>

bool InputText::storable(const QString &text)
{
    return text.isValidUtf16();
}

bool InputText::storable(const QStringList &texts)
{
    // One bad text refuses the whole list; an empty list passes.
    for (const QString &text : texts) {
        if (!storable(text))
            return false;
    }
    return true;
}

QString InputText::refusedMessage(const QString &couldNot)
{
    return couldNot + QLatin1String(": ")
        + QCoreApplication::translate("InputText",
                                      "the text contains an invalid character (a lone surrogate).");
}

QString InputText::searchText(const QString &text)
{
    // Trimmed first, so that leading blanks do not use up the permitted length.
    return cutSearch(text.trimmed());
}

QString InputText::cutSearch(const QString &text)
{
    QString search = text;
    if (search.size() <= kMaxSearchLength)
        return search;
    int length = kMaxSearchLength;
    // A character stored as two units may straddle the limit; keeping one unit less drops it whole
    // instead of leaving a lone surrogate.
    if (search.at(length - 1).isHighSurrogate() && search.at(length).isLowSurrogate())
        --length;
    search.truncate(length);
    return search;
}
