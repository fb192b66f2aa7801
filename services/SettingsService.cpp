/*
 * Loads the application's preferences once at construction and afterwards serves them from memory.
 * Each setter ignores an unchanged value; otherwise it updates the member, writes the store and
 * then emits its signal, so a slot already reads the new value.
 */
#include "SettingsService.h"

#include "SettingsStore.h"
#include "SoundFile.h"

#include <QUrl>

// These two names decide where the settings are stored, and SettingsStore uses them to find the
// same file. Changing either one leaves the saved preferences behind.
const char *const SettingsService::Organization = "Brisvale";
const char *const SettingsService::Application = "OrvaneQtQml3";

namespace {

// File dialogs hand over URLs; the store keeps plain local paths.
QString localPathFromText(const QString &text)
{
    if (!text.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return text;
    const QUrl url(text, QUrl::TolerantMode);
    if (url.isValid() && url.isLocalFile())
        return url.toLocalFile();
    return text;
}

} // namespace

SettingsService::SettingsService(QObject *parent)
    : QObject(parent)
    , m_settings(QString::fromLatin1(Organization), QString::fromLatin1(Application))
{
    // Runs before this object writes any value, so the file's rights are dealt with before its
    // contents grow.
    SettingsStore::makePrivate();
    m_notifyMinutes = m_settings.value(QStringLiteral("notifyMinutes"), 10).toInt();
    m_soundFile = m_settings.value(QStringLiteral("soundFile"), QString()).toString();
    m_dbPath = m_settings.value(QStringLiteral("dbPath"), QString()).toString();
    m_keepRemindingWhenClosed =
        m_settings.value(QStringLiteral("keepRemindingWhenClosed"), false).toBool();
}

bool SettingsService::soundPlayable() const
{
    // Looks at the file on every call; the answer is not cached.
    return SoundFile::isPlayable(m_soundFile);
}

void SettingsService::setNotifyMinutes(int v)
{
    if (v == m_notifyMinutes)
        return;
    m_notifyMinutes = v;
    m_settings.setValue(QStringLiteral("notifyMinutes"), v);
    Q_EMIT notifyMinutesChanged();
}

void SettingsService::setSoundFile(const QString &path)
{
    const QString value = localPathFromText(path);
    if (value == m_soundFile)
        return;
    m_soundFile = value;
    m_settings.setValue(QStringLiteral("soundFile"), value);
    Q_EMIT soundFileChanged();
}

void SettingsService::setDbPath(const QString &path)
{
    // Spaces around the path are dropped here, unlike in setSoundFile().
    const QString value = localPathFromText(path.trimmed());
    if (value == m_dbPath)
        return;
    m_dbPath = value;
    m_settings.setValue(QStringLiteral("dbPath"), value);
    Q_EMIT dbPathChanged();
}

void SettingsService::setKeepRemindingWhenClosed(bool keep)
{
    if (keep == m_keepRemindingWhenClosed)
        return;
    m_keepRemindingWhenClosed = keep;
    m_settings.setValue(QStringLiteral("keepRemindingWhenClosed"), keep);
    Q_EMIT keepRemindingWhenClosedChanged();
}
