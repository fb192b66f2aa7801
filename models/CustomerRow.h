#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

// One customer of the loaded page.
struct CustomerRow
{
    int id = 0;
    QString name;
    QString notes;
    QString phone;               // most recent "phone" contact, empty when none
    QString email;               // most recent "email" contact, empty when none
    QDateTime createAt;          // local time; invalid when the stored text was unreadable
    QList<QVariantMap> contacts; // "type", "value", "label", in stored order
};
