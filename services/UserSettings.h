#pragma once

#include <QSettings>
#include <QString>
#include <QVariant>

// The settings store as the signed-in user sees it: each user's view state (search texts,
// filters, page sizes, sorts, chart range) under a group of his own id, so that nothing one
// account left shows to another. With nobody signed in nothing is read or kept.
class UserSettings
{
public:
    UserSettings();

    // -1 for nobody.
    void setUser(int userId);
    int user() const { return m_user; }

    // The user's value; a value an earlier version kept for everyone is taken over once, by
    // the first user who reads it, and removed from the shared place.
    QVariant value(const QString &key, const QVariant &fallback = QVariant());
    void setValue(const QString &key, const QVariant &value);

    // Where the store keeps a user's key.
    static QString keyFor(int userId, const QString &key);

private:
    QSettings m_settings;
    int m_user = -1;
};
