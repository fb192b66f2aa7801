/*
 * Binds a text and the keys computed from it to one query, naming each key's placeholder by a
 * suffix on the text's own.
 */
#include "TextKeys.h"

#include "SearchKey.h"
#include "SortKey.h"

#include <QSqlQuery>

void TextKeys::bindSearchable(QSqlQuery &query, const QString &placeholder, const QVariant &text)
{
    query.bindValue(placeholder, text);
    // Null is tested on the variant, because toString() would turn it into an empty text.
    query.bindValue(keyPlaceholder(placeholder),
                    text.isNull() ? QVariant() : QVariant(SearchKey::fold(text.toString())));
}

void TextKeys::bindSortable(QSqlQuery &query, const QString &placeholder, const QString &text)
{
    query.bindValue(placeholder, text);
    query.bindValue(keyPlaceholder(placeholder), SearchKey::fold(text));
    query.bindValue(sortPlaceholder(placeholder), sortValue(text));
}

QString TextKeys::keyPlaceholder(const QString &placeholder)
{
    return placeholder + QLatin1String("_key");
}

QString TextKeys::sortPlaceholder(const QString &placeholder)
{
    return placeholder + QLatin1String("_sort");
}

// A text whose key comes out empty gets a zero-length blob, which SQLite keeps apart from NULL.
QVariant TextKeys::sortValue(const QString &text)
{
    const QByteArray key = SortKey::of(text);
    // An empty array would bind as NULL.
    return key.isEmpty() ? QVariant(QByteArray("", 0)) : QVariant(key);
}
