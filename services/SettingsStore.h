#pragma once

#include <QString>

// The application's settings file. It names the database and keeps every user's search texts,
// so it is its owner's only, like the database.
class SettingsStore
{
public:
    static QString fileName();
    // Creates the file owner-only (0600) when missing and takes group and other rights off an
    // existing one. Qt rewrites the file through a copy that keeps these permissions.
    static void makePrivate();
};
