#pragma once

#include <QString>
#include <QUrl>

// The resources of one CalDAV collection, each by its decoded path (its key). An href in a
// server's answer names a member only when, on the collection's own origin and after its
// dot segments and escapes are resolved, it is directly inside the collection: nothing
// outside it is ever read as a task or written to.
class CollectionHrefs
{
public:
    explicit CollectionHrefs(const QUrl &collection = {});

    // The key of a member; empty for anything else (the collection itself, another list).
    QString memberKey(const QString &href) const;
    bool isMember(const QString &key) const;
    QUrl urlOf(const QString &key) const;
    // Where a task of this UID goes when it is uploaded first.
    QString newKey(const QString &uid) const;
    // The resource's own name, for messages.
    static QString nameOf(const QString &key);

private:
    QUrl m_collection;
    QString m_base; // decoded, with its trailing slash
};
