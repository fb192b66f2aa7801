#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantList>

// One customer of the loaded page.
struct CustomerRow
{
    int id = 0;
    QString name;
    QString notes;
    QString phone;
    QString email;
    QDateTime createAt;
    QVariantList contacts;
};
