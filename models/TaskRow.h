#pragma once

#include <QDateTime>
#include <QString>

// One task of the loaded page. Date-times are in local time.
struct TaskRow
{
    int id = 0;
    QString name;
    QString notes;
    int level = 1;
    bool active = false; // true: done
    int customerId = 0;  // 0: no customer
    QString customerName;
    QDateTime expireAt;
    QDateTime createAt;
};
