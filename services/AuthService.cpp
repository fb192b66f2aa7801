#include "AuthService.h"

#include "DbManager.h"
#include "InputText.h"
#include "StatementCache.h"
#include "StorageFault.h"
#include "WriteScope.h"

#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <openssl/evp.h>

namespace {

constexpr int kIterations = 100000;
constexpr int kKeyLength = 32;
constexpr int kSaltLength = 32;

static const QString kLoginSql = QStringLiteral(R"(
        SELECT id, name, password_hash, salt, active
        FROM users
        WHERE username = :u
        LIMIT 1
    )");
static const QString kExistsSql = QStringLiteral("SELECT 1 FROM users WHERE username = :u LIMIT 1");
static const QString kInsertSql = QStringLiteral(R"(
        INSERT INTO users (username, password_hash, salt, name, role, active)
        VALUES (:u, :ph, :s, :n, 'user', 1)
    )");

// A sign-in with a name that has no account, or no active one, derives a key all the same,
// against this salt, so that it takes as long as a wrong password: the time tells no names.
const QByteArray &dummySalt()
{
    static const QByteArray salt = QByteArrayLiteral("dayledger: no such account here!");
    return salt;
}

QByteArray newSalt()
{
    QByteArray salt(kSaltLength, Qt::Uninitialized);
    for (int i = 0; i < kSaltLength; ++i)
        salt[i] = char(QRandomGenerator::system()->generate() & 0xff);
    return salt;
}

// Looks at every byte whatever it finds, so the time taken tells nothing about the hash.
bool equalConstantTime(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

AuthService::AuthService(DbManager *db, QObject *parent)
    : QObject(parent)
    , m_db(db)
{
}

QByteArray AuthService::deriveKey(const QString &password, const QByteArray &salt)
{
    // libcrypto's PBKDF2 takes about a sixth of the time of Qt's, short enough for a sign-in
    // on the window's thread; the keys are the same, so stored hashes stay valid.
    const QByteArray secret = password.toUtf8();
    QByteArray key(kKeyLength, Qt::Uninitialized);
    const int ok = PKCS5_PBKDF2_HMAC(secret.constData(), int(secret.size()),
                                     reinterpret_cast<const unsigned char *>(salt.constData()),
                                     int(salt.size()), kIterations, EVP_sha256(), kKeyLength,
                                     reinterpret_cast<unsigned char *>(key.data()));
    // Only an allocation failure gets here; an empty key matches no stored hash.
    return ok == 1 ? key : QByteArray();
}

bool AuthService::databaseReady() const
{
    return m_db && m_db->isOpen();
}

bool AuthService::login(const QString &username, const QString &password)
{
    if (!databaseReady())
        return false;
    bool found = false;
    bool active = false;
    int id = -1;
    QString name;
    QByteArray hash;
    QByteArray salt = dummySalt();
    // A text that UTF-8 cannot hold would be stored as another one: it names no account.
    if (InputText::storable(QStringList{ username, password })) {
        const std::shared_ptr<QSqlQuery> query = m_db->statements().prepared(kLoginSql);
        query->bindValue(QStringLiteral(":u"), username);
        if (query->exec() && query->next()) {
            found = true;
            active = query->value(QStringLiteral("active")).toBool();
            id = query->value(QStringLiteral("id")).toInt();
            name = query->value(QStringLiteral("name")).toString();
            hash = query->value(QStringLiteral("password_hash")).toByteArray();
            if (active)
                salt = query->value(QStringLiteral("salt")).toByteArray();
        }
        query->finish();
    }
    const bool matches = equalConstantTime(deriveKey(password, salt), hash);
    if (!found || !active || !matches)
        return false;

    m_loggedIn = true;
    m_userId = id;
    m_userName = name;
    Q_EMIT loggedInChanged();
    Q_EMIT userIdChanged();
    Q_EMIT userNameChanged();
    return true;
}

void AuthService::logout()
{
    m_loggedIn = false;
    m_userId = -1;
    m_userName.clear();
    Q_EMIT loggedInChanged();
    Q_EMIT userIdChanged();
    Q_EMIT userNameChanged();
    Q_EMIT loggedOut();
}

bool AuthService::registerUser(const QString &username, const QString &password,
                               const QString &fullName)
{
    setLastError(QString());
    if (!databaseReady())
        return false;
    if (m_db->isReadOnly()) {
        setLastError(StorageFault::readOnlyDatabase());
        return false;
    }
    const QString couldNot = tr("Could not create the account");
    if (!InputText::storable(QStringList{ username, password, fullName })) {
        setLastError(InputText::refusedMessage(couldNot));
        return false;
    }
    const QString user = username.trimmed();
    if (user.isEmpty())
        return false;
    const QString name = fullName.trimmed();
    if (name.isEmpty())
        return false;
    if (password.size() < 8)
        return false;

    const std::shared_ptr<QSqlQuery> exists = m_db->statements().prepared(kExistsSql);
    exists->bindValue(QStringLiteral(":u"), user);
    const bool checked = exists->exec();
    const bool taken = !checked || exists->next();
    if (!checked)
        setLastError(StorageFault::message(couldNot, exists->lastError()));
    exists->finish();
    if (taken)
        return false;

    const QByteArray salt = newSalt();
    const std::shared_ptr<QSqlQuery> insert = m_db->statements().prepared(kInsertSql);
    insert->bindValue(QStringLiteral(":u"), user);
    insert->bindValue(QStringLiteral(":ph"), deriveKey(password, salt));
    insert->bindValue(QStringLiteral(":s"), salt);
    insert->bindValue(QStringLiteral(":n"), name);
    bool inserted = false;
    QSqlError error;
    {
        const WriteScope scope(m_db->database());
        inserted = scope.isOpen() && insert->exec();
        error = scope.isOpen() ? scope.explain(insert->lastError()) : scope.error();
    }
    // A name taken meanwhile is what the page already says; anything else gets its reason.
    if (!inserted && StorageFault::kind(error) != StorageFault::Failed)
        setLastError(StorageFault::message(couldNot, error));
    insert->finish();
    return inserted;
}

void AuthService::setLastError(const QString &text)
{
    if (text == m_lastError)
        return;
    m_lastError = text;
    Q_EMIT lastErrorChanged();
}
