#include "AuthService.h"

#include "DbManager.h"
#include "StatementCache.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QVariant>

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
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                              kIterations, kKeyLength);
}

bool AuthService::databaseReady() const
{
    return m_db && m_db->isOpen();
}

bool AuthService::login(const QString &username, const QString &password)
{
    if (!databaseReady())
        return false;
    const std::shared_ptr<QSqlQuery> query = m_db->statements().prepared(kLoginSql);
    query->bindValue(QStringLiteral(":u"), username);
    if (!query->exec() || !query->next()) {
        query->finish();
        return false;
    }
    const bool active = query->value(QStringLiteral("active")).toBool();
    const int id = query->value(QStringLiteral("id")).toInt();
    const QString name = query->value(QStringLiteral("name")).toString();
    const QByteArray hash = query->value(QStringLiteral("password_hash")).toByteArray();
    const QByteArray salt = query->value(QStringLiteral("salt")).toByteArray();
    query->finish();
    if (!active)
        return false;
    if (!equalConstantTime(deriveKey(password, salt), hash))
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
    if (!databaseReady())
        return false;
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
    const bool taken = !exists->exec() || exists->next();
    exists->finish();
    if (taken)
        return false;

    const QByteArray salt = newSalt();
    const std::shared_ptr<QSqlQuery> insert = m_db->statements().prepared(kInsertSql);
    insert->bindValue(QStringLiteral(":u"), user);
    insert->bindValue(QStringLiteral(":ph"), deriveKey(password, salt));
    insert->bindValue(QStringLiteral(":s"), salt);
    insert->bindValue(QStringLiteral(":n"), name);
    const bool inserted = insert->exec();
    insert->finish();
    return inserted;
}
