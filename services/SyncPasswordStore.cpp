/*
 * Hands out passwords from memory where it can and from the system keyring otherwise. A password
 * read or written is also kept in the session hash, so later reads for its key need no keyring job
 * and a failed write still leaves it usable while this object lives. Keyring jobs finish
 * asynchronously, and the results of reads and writes set the memory-only flag.
 */
#include "SyncPasswordStore.h"

#include "Logging.h"

#include <qt6keychain/keychain.h>

#include <QPointer>

namespace {

const QString kService = QStringLiteral("Dayledger sync");

bool isMissingService(QKeychain::Error error)
{
    // A keyring that answers but has no entry for the key is not counted here: that is an absent
    // password, not an absent service.
    return error == QKeychain::NoBackendAvailable || error == QKeychain::OtherError
        || error == QKeychain::NotImplemented || error == QKeychain::AccessDenied;
}

} // namespace

SyncPasswordStore::SyncPasswordStore(QObject *parent)
    : QObject(parent)
{
}

SyncPasswordStore::~SyncPasswordStore()
{
    for (QString &password : m_session)
        SecretMemory::wipe(password);
}

void SyncPasswordStore::keep(const QString &key, const QString &password)
{
    // The old copy is wiped before the new one replaces it. The hold is taken last, since forget()
    // drops it when the hash runs empty.
    forget(key);
    m_session.insert(key, password);
    if (!m_hold)
        m_hold.emplace();
}

void SyncPasswordStore::forget(const QString &key)
{
    const auto found = m_session.find(key);
    if (found != m_session.end()) {
        SecretMemory::wipe(*found);
        m_session.erase(found);
    }
    if (m_session.isEmpty())
        m_hold.reset();
}

void SyncPasswordStore::setMemoryOnly(bool memoryOnly)
{
    if (m_memoryOnly == memoryOnly)
        return;
    m_memoryOnly = memoryOnly;
    Q_EMIT memoryOnlyChanged();
}

void SyncPasswordStore::read(const QString &key, std::function<void(const QString &)> found)
{
    // A password in memory is handed over before read() returns, one from the keyring later, so
    // the caller must be ready for both.
    if (m_session.contains(key)) {
        found(m_session.value(key));
        return;
    }
    auto *job = new QKeychain::ReadPasswordJob(kService, this);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    QPointer<SyncPasswordStore> self(this);
    connect(job, &QKeychain::Job::finished, this,
            [self, key, found = std::move(found)](QKeychain::Job *done) {
                if (!self)
                    return;
                const auto *reader = static_cast<QKeychain::ReadPasswordJob *>(done);
                if (reader->error() == QKeychain::NoError) {
                    self->setMemoryOnly(false);
                    self->keep(key, reader->textData());
                    found(reader->textData());
                    return;
                }
                if (isMissingService(reader->error())) {
                    qCDebug(lcSync) << "No Secret Service; the sync password stays in memory";
                    self->setMemoryOnly(true);
                }
                found(QString());
            });
    job->start();
}

void SyncPasswordStore::write(const QString &key, const QString &password)
{
    keep(key, password);
    auto *job = new QKeychain::WritePasswordJob(kService, this);
    job->setAutoDelete(true);
    // With the fallback on, QtKeychain could store the password in plain text settings; with it
    // off the job fails and memory serves.
    job->setInsecureFallback(false);
    job->setKey(key);
    job->setTextData(password);
    QPointer<SyncPasswordStore> self(this);
    connect(job, &QKeychain::Job::finished, this, [self](QKeychain::Job *done) {
        if (self)
            self->setMemoryOnly(isMissingService(done->error()));
    });
    job->start();
}

void SyncPasswordStore::remove(const QString &key)
{
    forget(key);
    auto *job = new QKeychain::DeletePasswordJob(kService, this);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    job->start();
}
