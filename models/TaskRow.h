#pragma once

#include <QDateTime>
#include <QString>

// One task of the loaded page.
struct TaskRow
{
    int id = 0;
    QString name;
    QString notes;
    int level = 1;
    bool active = false;
    int customerId = 0;
    QString customerName;
    QDateTime expireAt;
    QDateTime createAt;
};
