#pragma once

#include <QObject>

class AuthService;
class QSystemTrayIcon;
class SettingsService;

// Keeps Dayledger running with its window hidden when the user asked for it, so that
// reminders go on: decides what closing the window does, shows a tray icon while the window
// is hidden, and asks for the window back.
class BackgroundMode : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool windowHidden READ windowHidden NOTIFY windowHiddenChanged)
public:
    BackgroundMode(SettingsService *settings, AuthService *auth, QObject *parent = nullptr);
    ~BackgroundMode() override;

    // Closing the window only hides it: the setting is on, a user is signed in, and the
    // user has not chosen Quit.
    Q_INVOKABLE bool hidesOnClose() const;
    // The window tells whether it is hidden; the tray icon follows.
    Q_INVOKABLE void setWindowHidden(bool hidden);
    bool windowHidden() const { return m_windowHidden; }
    bool trayShown() const;

public Q_SLOTS:
    void showWindow();
    void quit();

Q_SIGNALS:
    void showRequested();
    void windowHiddenChanged();

private:
    void showTray();

    SettingsService *m_settings;
    AuthService *m_auth;
    QSystemTrayIcon *m_tray = nullptr;
    bool m_windowHidden = false;
    bool m_quitting = false;
};
