/*
 * Offers the application's preferences as properties with change signals, so that QML can bind to
 * them. Getters return members filled by the constructor, and the setters keep those members and
 * the settings store in step. A change made to the store by other means is not picked up while the
 * object lives.
 */
#pragma once

#include <QObject>
#include <QSettings>
#include <QString>

// The application-wide preferences, kept in the platform settings store.
class SettingsService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(
        int notifyMinutes READ notifyMinutes WRITE setNotifyMinutes NOTIFY notifyMinutesChanged)
    Q_PROPERTY(QString soundFile READ soundFile WRITE setSoundFile NOTIFY soundFileChanged)
    Q_PROPERTY(QString dbPath READ dbPath WRITE setDbPath NOTIFY dbPathChanged)
    Q_PROPERTY(bool keepRemindingWhenClosed READ keepRemindingWhenClosed WRITE
                   setKeepRemindingWhenClosed NOTIFY keepRemindingWhenClosedChanged)
    // Whether the chosen sound can be played at all (see SoundFile).
    Q_PROPERTY(bool soundPlayable READ soundPlayable NOTIFY soundFileChanged)
public:
    // SettingsStore builds its file name from the same two constants, so both classes work on one
    // file.
    static const char *const Organization;
    static const char *const Application;

    explicit SettingsService(QObject *parent = nullptr);

    int notifyMinutes() const { return m_notifyMinutes; }
    QString soundFile() const { return m_soundFile; }
    QString dbPath() const { return m_dbPath; }
    bool keepRemindingWhenClosed() const { return m_keepRemindingWhenClosed; }
    bool soundPlayable() const;

public Q_SLOTS:
    void setNotifyMinutes(int v);
    // Takes a plain path or a file URL, as setDbPath() does; the local path is what gets stored.
    void setSoundFile(const QString &path);
    void setDbPath(const QString &path);
    void setKeepRemindingWhenClosed(bool keep);

Q_SIGNALS:
    void notifyMinutesChanged();
    // Also announces soundPlayable, which depends on the chosen file.
    void soundFileChanged();
    void dbPathChanged();
    void keepRemindingWhenClosedChanged();

private:
    QSettings m_settings;
    // The same value is the constructor's fallback for a missing key; change both together.
    int m_notifyMinutes = 10;
    QString m_soundFile;
    QString m_dbPath;
    bool m_keepRemindingWhenClosed = false;
};
