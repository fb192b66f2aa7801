/*
 * Keeps each user's values under a group of his own and moves an ungrouped value there when it is
 * first read. Without a user, reads return the fallback and writes are dropped.
 */
#include "UserSettings.h"

#include "SettingsService.h"
#include "SettingsStore.h"

UserSettings::UserSettings()
    : m_settings(QString::fromLatin1(SettingsService::Organization),
                 QString::fromLatin1(SettingsService::Application))
{
    SettingsStore::makePrivate();
}

void UserSettings::setUser(int userId)
{
    // Zero becomes -1 too, as value() and setValue() take 0 for a user.
    m_user = userId > 0 ? userId : -1;
}

QString UserSettings::keyFor(int userId, const QString &key)
{
    return QStringLiteral("users/%1/").arg(userId) + key;
}

QVariant UserSettings::value(const QString &key, const QVariant &fallback)
{
    if (m_user < 0)
        return fallback;
    const QString own = keyFor(m_user, key);
    if (m_settings.contains(own))
        return m_settings.value(own, fallback);
    if (!m_settings.contains(key))
        return fallback;
    const QVariant shared = m_settings.value(key);
    // Once moved, another user's read finds no shared value.
    m_settings.setValue(own, shared);
    m_settings.remove(key);
    return shared;
}

void UserSettings::setValue(const QString &key, const QVariant &value)
{
    if (m_user >= 0)
        m_settings.setValue(keyFor(m_user, key), value);
}
