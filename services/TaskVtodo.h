#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

// A DUE as a VTODO writes it. Local times need the calendar's time zones, which a file may
// give after the task, so reading keeps the written form until they are all known.
struct VtodoDue
{
    enum Form { None, Utc, Zoned, Floating, Day };
    Form form = None;
    QDate date;
    QTime time;
    QString tzid;
};

// What Dayledger keeps of a task in iCalendar, the same for files and for sync. Instants are
// UTC; an invalid one is absent.
struct TaskVtodo
{
    QString uid;
    QString name;
    QString notes;
    int level = 1;
    bool done = false;
    QDateTime due;
    VtodoDue writtenDue; // as read, before the due time is resolved
    QDateTime created;
    QDateTime lastModified;
    QDateTime completed;
    QString customerName; // empty: none
    // A VTODO's text holding the properties and components that have no field here.
    QByteArray extra;
};
