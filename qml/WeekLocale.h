#pragma once

#include <QLocale>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The date pickers' weeks start on Monday, as the calendar page's do, whatever the user's
// locale is used to. Their weekday row and grid take the first day from a locale, so they get
// one of the user's language (for the names) whose weeks start on Monday.
class WeekLocale : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // The name of such a locale for the locale named `name`: that one if its weeks start on
    // Monday already, else another of its language and script, else the C locale.
    Q_INVOKABLE QString mondayFirst(const QString &name) const
    {
        const QLocale locale(name);
        if (locale.firstDayOfWeek() == Qt::Monday)
            return locale.name();
        const QList<QLocale> kin = QLocale::matchingLocales(locale.language(), locale.script(),
                                                            QLocale::AnyTerritory);
        for (const QLocale &other : kin) {
            if (other.firstDayOfWeek() == Qt::Monday)
                return other.name();
        }
        return QLocale::c().name();
    }
};
