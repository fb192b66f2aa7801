#pragma once

#include "CalDavClient.h"
#include "SyncOutcome.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QUrl>

// Finds a user's task lists on a CalDAV server (the well-known address, the principal, its
// calendar home, the collections there that take VTODOs) and makes a new one.
class CalDavDiscovery
{
    Q_DECLARE_TR_FUNCTIONS(CalDavDiscovery)

public:
    struct List
    {
        QString url;
        QString name;
    };
    struct Found
    {
        SyncOutcome outcome;
        QString home;
        QList<List> lists;
    };

    explicit CalDavDiscovery(CalDavClient &client);

    Found find(const QUrl &server);
    // A list that takes tasks only, in the calendar home.
    SyncOutcome create(const QUrl &home, const QString &name, List *made);

private:
    // PROPFIND that follows redirects (the well-known address is one).
    CalDavClient::Reply propfind(QUrl *url, int depth, const QByteArray &body);
    QString principalOf(const QUrl &server, QUrl *base, SyncOutcome *outcome);

    CalDavClient &m_client;
};
