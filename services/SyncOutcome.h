#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QStringList>

// How a sync, a discovery or the making of a list ended, in words for the status line.
struct SyncOutcome
{
    enum Kind {
        Synced,
        AuthFailed,
        HostNotFound,
        Offline,
        Certificate,
        ListGone,
        Refused,
        Failed,
        Cancelled,
        NoList
    };
    Kind kind = Synced;
    QString message;
    QByteArray certificate; // SHA-256 of an untrusted certificate
    int uploaded = 0;
    int downloaded = 0;
    int deletedHere = 0;
    int deletedThere = 0;
    int conflicts = 0;
    // Resources left alone because another one holds the same task (UID), by name.
    QStringList duplicates;
    // Changes still waiting when the sync ended without a failure: the server did not take them.
    int unsent = 0;
    bool ok() const { return kind == Synced; }
};
Q_DECLARE_METATYPE(SyncOutcome)
