#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class DbManager;

// Accounts: registration, sign-in against salted PBKDF2 hashes, and the signed-in user.
class AuthService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool loggedIn READ loggedIn NOTIFY loggedInChanged)
    Q_PROPERTY(int userId READ userId NOTIFY userIdChanged)
    Q_PROPERTY(QString userName READ userName NOTIFY userNameChanged)
    // Why the last registration failed, when the reason is known (read-only database, a text
    // that cannot be stored, a database fault); empty otherwise.
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)
public:
    explicit AuthService(DbManager *db, QObject *parent = nullptr);

    bool loggedIn() const { return m_loggedIn; }
    int userId() const { return m_userId; }
    QString userName() const { return m_userName; }
    QString lastError() const { return m_lastError; }

    Q_INVOKABLE bool login(const QString &username, const QString &password);
    Q_INVOKABLE void logout();
    Q_INVOKABLE bool registerUser(const QString &username, const QString &password,
                                  const QString &fullName);

    // The one derivation of a stored hash, for registration and sign-in alike.
    static QByteArray deriveKey(const QString &password, const QByteArray &salt);

Q_SIGNALS:
    void loggedInChanged();
    void userIdChanged();
    void userNameChanged();
    void loggedOut();
    void lastErrorChanged();

private:
    bool databaseReady() const;
    void setLastError(const QString &text);

    DbManager *m_db;
    bool m_loggedIn = false;
    int m_userId = -1;
    QString m_userName;
    QString m_lastError;
};
