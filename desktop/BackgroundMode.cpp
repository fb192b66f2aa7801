/*
 * Hiding the window goes through setWindowHidden(), which records the state, shows or hides the
 * tray icon and then signals the change. The icon and its menu call back into showWindow() and
 * quit(). showWindow() only asks: the flag and the icon change when setWindowHidden(false) is
 * called in turn.
 */
#include "BackgroundMode.h"

#include "AuthService.h"
#include "SettingsService.h"

#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>

BackgroundMode::BackgroundMode(SettingsService *settings, AuthService *auth, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_auth(auth)
{
}

BackgroundMode::~BackgroundMode()
{
    // QSystemTrayIcon does not own its context menu, so the menu is deleted here, while the icon
    // can still return it.
    if (m_tray)
        delete m_tray->contextMenu();
    delete m_tray;
}

bool BackgroundMode::hidesOnClose() const
{
    return !m_quitting && m_settings && m_settings->keepRemindingWhenClosed() && m_auth
        && m_auth->loggedIn();
}

void BackgroundMode::setWindowHidden(bool hidden)
{
    if (hidden == m_windowHidden)
        return;
    m_windowHidden = hidden;
    if (hidden)
        showTray();
    else if (m_tray)
        m_tray->hide();
    Q_EMIT windowHiddenChanged();
}

bool BackgroundMode::trayShown() const
{
    return m_tray && m_tray->isVisible();
}

void BackgroundMode::showWindow()
{
    Q_EMIT showRequested();
}

void BackgroundMode::quit()
{
    // Set before quit(), so that a close event sent to the window while the application quits
    // finds hidesOnClose() false.
    m_quitting = true;
    QCoreApplication::quit();
}

// Made on first use, and only where a tray host listens: elsewhere the hidden window is
// reached by starting Dayledger again or through a notification's Show.
void BackgroundMode::showTray()
{
    if (!m_tray) {
        // Widgets need a QApplication. On this return m_tray stays null, so the next hide looks
        // for a tray again.
        if (!qobject_cast<QApplication *>(QCoreApplication::instance())
            || !QSystemTrayIcon::isSystemTrayAvailable())
            return;
        m_tray = new QSystemTrayIcon(QGuiApplication::windowIcon());
        m_tray->setToolTip(tr("Dayledger"));
        auto *menu = new QMenu;
        connect(menu->addAction(tr("Show Dayledger")), &QAction::triggered, this,
                &BackgroundMode::showWindow);
        connect(menu->addAction(tr("Quit")), &QAction::triggered, this, &BackgroundMode::quit);
        m_tray->setContextMenu(menu);
        connect(m_tray, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    if (reason == QSystemTrayIcon::Trigger
                        || reason == QSystemTrayIcon::DoubleClick)
                        showWindow();
                });
    }
    m_tray->show();
}
