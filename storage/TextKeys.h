#pragma once

#include <QString>
#include <QVariant>

class QSqlQuery;

// The one way a statement writes a searchable text: the text and its keys go into the same
// statement, so that no write leaves a key behind its text. For a placeholder ":name" the
// statement names ":name", ":name_key" and, for a sortable text, ":name_sort"
// (for example `SET name = :name, name_key = :name_key, name_sort = :name_sort`).
class TextKeys
{
public:
    // The text and its search key; a null text binds NULL to both.
    static void bindSearchable(QSqlQuery &query, const QString &placeholder, const QVariant &text);
    // The text, its search key and its sort key.
    static void bindSortable(QSqlQuery &query, const QString &placeholder, const QString &text);

    // The placeholders of the keys of `placeholder`.
    static QString keyPlaceholder(const QString &placeholder);
    static QString sortPlaceholder(const QString &placeholder);
    // A sort key as it is bound: never NULL, which would mean "not made yet".
    static QVariant sortValue(const QString &text);
};
