#pragma once

#include "SecretMemory.h"
#include "SyncOutcome.h"
#include "SyncStore.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantList>

#include <optional>

class AuthService;
class DbManager;
class SyncPasswordStore;
class SyncWorker;

// The signed-in user's CalDAV sync for the window: his account and list, the password
// (Secret Service or this session's memory), when to sync (sign-in, the interval, shortly
// after local writes, "Sync now") and the status line. The syncs themselves run on the
// sync worker; nothing here waits on the network.
class SyncService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool configured READ configured NOTIFY accountChanged)
    Q_PROPERTY(QString serverUrl READ serverUrl NOTIFY accountChanged)
    Q_PROPERTY(QString username READ username NOTIFY accountChanged)
    Q_PROPERTY(QString listName READ listName NOTIFY accountChanged)
    Q_PROPERTY(int intervalMinutes READ intervalMinutes NOTIFY accountChanged)
    Q_PROPERTY(bool hasPassword READ hasPassword NOTIFY passwordChanged)
    Q_PROPERTY(bool passwordInMemoryOnly READ passwordInMemoryOnly NOTIFY passwordChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(int pendingChanges READ pendingChanges NOTIFY statusChanged)
    // The fingerprint of a certificate that failed verification, for the user to trust.
    Q_PROPERTY(QString untrustedCertificate READ untrustedCertificate NOTIFY statusChanged)
    // The lists "Find lists" found: {url, name} each.
    Q_PROPERTY(QVariantList lists READ lists NOTIFY listsChanged)
    Q_PROPERTY(QString listsMessage READ listsMessage NOTIFY listsChanged)
    Q_PROPERTY(int completedSyncs READ completedSyncs NOTIFY statusChanged)
    // Why the address or user name given last was not taken; empty once one is.
    Q_PROPERTY(QString accountMessage READ accountMessage NOTIFY accountMessageChanged)
public:
    SyncService(DbManager *db, AuthService *auth, SyncWorker *worker, SyncPasswordStore *passwords,
                QObject *parent = nullptr);

    bool configured() const { return m_account.id != 0; }
    QString serverUrl() const { return m_account.serverUrl; }
    QString username() const { return m_account.username; }
    QString listName() const { return m_account.collectionName; }
    int intervalMinutes() const { return m_account.intervalMinutes; }
    bool hasPassword() const { return !m_password.isEmpty(); }
    bool passwordInMemoryOnly() const;
    bool busy() const { return m_busy; }
    QString status() const;
    int pendingChanges() const { return m_pending; }
    QString untrustedCertificate() const;
    QVariantList lists() const { return m_lists; }
    QString listsMessage() const { return m_listsMessage; }
    int completedSyncs() const { return m_completed; }
    QString accountMessage() const { return m_accountMessage; }
    const SyncOutcome &lastOutcome() const { return m_outcome; }

    // Stores the account (server, user, interval) and its password; false for an address the
    // sync may not use (`accountMessage` then says why). A user name and password written
    // into the address are taken from it: the stored address never holds them.
    Q_INVOKABLE bool saveAccount(const QString &serverUrl, const QString &username,
                                 const QString &password, int intervalMinutes);
    Q_INVOKABLE void setPassword(const QString &password);
    Q_INVOKABLE bool findLists();
    Q_INVOKABLE bool chooseList(const QString &url, const QString &name);
    Q_INVOKABLE bool createList();
    Q_INVOKABLE bool syncNow();
    Q_INVOKABLE bool trustCertificate();
    Q_INVOKABLE void removeAccount();

Q_SIGNALS:
    void accountChanged();
    void passwordChanged();
    void busyChanged();
    void statusChanged();
    void listsChanged();
    void accountMessageChanged();
    // The sync changed tasks here: the pages reload.
    void tasksChanged();

public Q_SLOTS:
    // After any local write: counts what waits and syncs 2 s later.
    void noteLocalChange();

private:
    void loadAccount();
    void onSignIn();
    bool startSync(bool automatic);
    void finishSync(const SyncOutcome &outcome);
    // After a job: whether its user is still the one signed in. A sync asked for while it
    // ran starts now, also for the next user after a sign-out.
    bool endJob(int userId);
    void runQueued();
    QString passwordKey() const;
    void keepPassword(const QString &password);
    void setAccountMessage(const QString &message);
    // Addresses stored by an older version with a user name and password in them.
    void moveUserInfo();
    void setBusy(bool busy);
    void refreshPending();
    void scheduleInterval();

    DbManager *m_db;
    AuthService *m_auth;
    SyncWorker *m_worker;
    SyncPasswordStore *m_passwords;
    SyncStore::Account m_account;
    QString m_password;
    std::optional<SecretMemory::Hold> m_passwordHold;
    QString m_accountMessage;
    bool m_busy = false;
    bool m_again = false;
    // After a wrong password, an untrusted certificate or a vanished list only the user starts a sync.
    bool m_held = false;
    bool m_hasOutcome = false;
    SyncOutcome m_outcome;
    QDateTime m_lastSynced;
    QString m_home;
    QVariantList m_lists;
    QString m_listsMessage;
    int m_pending = 0;
    int m_completed = 0;
    QTimer m_soon;
    QTimer m_interval;
    QTimer m_retry; // after a sync that ended with changes the server did not take
};
