#pragma once

#include "StoredTime.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The date-time text forms of the user interface, as the C++ side defines them, for the
// documents' date-text helper: one definition for both sides.
class DateFormats : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString minute READ minute CONSTANT)
    Q_PROPERTY(QString day READ day CONSTANT)
public:
    using QObject::QObject;
    QString minute() const { return StoredTime::minuteFormat(); }
    QString day() const { return StoredTime::dayFormat(); }
};
