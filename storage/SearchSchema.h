#pragma once

#include "SchemaUpgrade.h"

#include <QSqlDatabase>
#include <QString>

// What searching and sorting by text keep in the file: the key columns beside the texts
// (tasks.name, customers.name, customer_contacts.value), the keys a customer gathers from its
// contacts, the trigram indexes over the keys and the triggers that keep them current.
//
// Triggers keep everything that SQL alone can derive; the keys themselves are made in C++
// (SearchKey, SortKey) by whoever writes the text, through TextKeys. A write that leaves a
// key out, or changes a text without its key, leaves the key NULL (a trigger sees to that),
// and SearchKeyFill::heal makes it at the next load of a list.
class SearchSchema
{
public:
    // Key columns, their back-fill, the triggers among them and the indexes that sort and
    // scan by them. The sync state's trigger on task updates is first narrowed to the other
    // columns, so that no fill, heal or change of locale reads as edits to upload.
    static SchemaUpgrade::Step keysStep();
    // The trigram indexes and their triggers, where SQLite has FTS5 with the trigram
    // tokenizer; without it the step has nothing to do and searches scan the keys.
    static SchemaUpgrade::Step fullTextStep();
    // The covering indexes that a search scans; after the trigram indexes, which they would
    // slow down while those are filled.
    static SchemaUpgrade::Step scanIndexesStep();

    // Whether this SQLite library offers FTS5 with the trigram tokenizer (asked once per
    // process; the first "no" is logged as a warning).
    static bool fullTextAvailable(const QSqlDatabase &db);
    // Whether the file holds the trigram indexes.
    static bool fullTextIndexed(const QSqlDatabase &db);
    // Tests: behave as if the library had no FTS5.
    static void setFullTextAllowed(bool allowed);
};
