#pragma once

#include "BidiText.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The isolation of user text in composed labels, for the documents: the same rule as
// the labels the models and services compose.
class Bidi : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QString isolate(const QString &text) const { return BidiText::isolate(text); }
};
