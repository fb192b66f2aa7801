/*
 * Decides when a sync runs for the signed-in user and turns its result into status text. Timers,
 * local writes and the user's requests meet in startSync(), which hands a job to the worker; list
 * search and creation go the same way. A job works on copies of the account data, and its result
 * callback goes through endJob() before it touches the service's state. A request during a running
 * job sets m_again, which runQueued() turns into one more sync. m_held stops automatic syncs after
 * failures that need the user.
 */
#include "SyncService.h"

#include "AuthService.h"
#include "CalDavClient.h"
#include "CalDavDiscovery.h"
#include "DbManager.h"
#include "Logging.h"
#include "SyncEngine.h"
#include "SyncPasswordStore.h"
#include "SyncWorker.h"
#include "WriteTransaction.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QUrl>

namespace {

// Local writes come in bursts (a dialog's save, a toggle after another): one sync for them.
constexpr int kAfterWriteMs = 2000;
// Changes the server did not take are offered again after this.
constexpr int kRetryMs = 60 * 1000;
const QString kListName = QStringLiteral("Dayledger");

// What a job on the sync thread needs of the account; the password is wiped with its last copy.
struct Credentials
{
    Credentials(const SyncStore::Account &account, const QString &password)
        : origin(account.serverUrl)
        , username(account.username)
        , password(password)
        , trusted(account.trustedCertificate)
    {
    }
    // The job lambdas capture a copy, so the type must stay copyable; each copy wipes its own
    // password member and carries its own hold.
    Credentials(const Credentials &) = default;
    ~Credentials() { SecretMemory::wipe(password); }

    QUrl origin;
    QString username;
    QString password;
    QByteArray trusted;
    SecretMemory::Hold hold;
};

CalDavClient clientFor(QNetworkAccessManager &network, const Credentials &credentials,
                       const std::atomic<bool> &cancel)
{
    CalDavClient client(network);
    client.setCredentials(credentials.origin, credentials.username, credentials.password);
    client.setTrustedCertificate(credentials.trusted);
    client.setCancelFlag(&cancel);
    return client;
}

} // namespace

SyncService::SyncService(DbManager *db, AuthService *auth, SyncWorker *worker,
                         SyncPasswordStore *passwords, QObject *parent)
    : QObject(parent)
    , m_db(db)
    , m_auth(auth)
    , m_worker(worker)
    , m_passwords(passwords)
{
    m_soon.setSingleShot(true);
    m_soon.setInterval(kAfterWriteMs);
    connect(&m_soon, &QTimer::timeout, this, [this] { startSync(true); });
    connect(&m_interval, &QTimer::timeout, this, [this] { startSync(true); });
    m_retry.setSingleShot(true);
    m_retry.setInterval(kRetryMs);
    connect(&m_retry, &QTimer::timeout, this, [this] { startSync(true); });
    connect(m_auth, &AuthService::loggedInChanged, this, &SyncService::onSignIn);
    connect(m_passwords, &SyncPasswordStore::memoryOnlyChanged, this,
            &SyncService::passwordChanged);
    // A user may be signed in already, and loggedInChanged would not come for him.
    onSignIn();
}

bool SyncService::passwordInMemoryOnly() const
{
    return m_passwords->memoryOnly();
}

QString SyncService::passwordKey() const
{
    // The file and the account's id tell whose it is: names are not unique.
    const QFileInfo file(m_db->database().databaseName());
    const QString path = file.canonicalFilePath().isEmpty() ? file.absoluteFilePath()
                                                            : file.canonicalFilePath();
    // The single arg() call fills all four places in one pass, so a percent sign in a path or name
    // is not taken for a place. The number is the user's id: for user 3 named ann the key ends in
    // "account 3: ann at" and the server address.
    return QStringLiteral("%1 account %2: %3 at %4")
        .arg(path, QString::number(m_account.userId), m_account.username, m_account.serverUrl);
}

void SyncService::keepPassword(const QString &password)
{
    // The wipe comes before the assignment, so m_password itself must not be passed in. The hold
    // exists exactly while the password is not empty.
    SecretMemory::wipe(m_password);
    m_password = password;
    if (m_password.isEmpty())
        m_passwordHold.reset();
    else if (!m_passwordHold)
        m_passwordHold.emplace();
}

void SyncService::setAccountMessage(const QString &message)
{
    if (m_accountMessage == message)
        return;
    m_accountMessage = message;
    Q_EMIT accountMessageChanged();
}

// Strips user names and passwords out of the stored addresses. When the store refuses, nothing is
// moved and m_account keeps the old addresses, so the next loadAccount() tries again.
void SyncService::moveUserInfo()
{
    const QUrl server(m_account.serverUrl);
    const QUrl list(m_account.collectionUrl);
    if (server.userInfo().isEmpty() && list.userInfo().isEmpty())
        return;
    const QString password = server.password(QUrl::FullyDecoded);
    SyncStore store(*m_db);
    WriteTransaction transaction(m_db->database());
    if (!store.setAddresses(m_account.id, server.adjusted(QUrl::RemoveUserInfo).toString(),
                            m_account.collectionUrl.isEmpty()
                                ? QString()
                                : list.adjusted(QUrl::RemoveUserInfo).toString())
        || !transaction.commit())
        return;
    // Reloaded before the password is written: passwordKey() contains the server address, and
    // later reads use the key made from the stripped one.
    m_account = store.account(m_account.userId);
    if (!password.isEmpty())
        m_passwords->write(passwordKey(), password);
}

void SyncService::loadAccount()
{
    SyncStore store(*m_db);
    // Signed out, an empty account takes its place; an id of 0 is what the other methods test for
    // no sync.
    m_account = m_auth->loggedIn() ? store.account(m_auth->userId()) : SyncStore::Account();
    moveUserInfo();
    m_lastSynced = m_account.lastSyncedAt;
    scheduleInterval();
    refreshPending();
    Q_EMIT accountChanged();
}

void SyncService::scheduleInterval()
{
    // 15 minutes give 900000 ms; 0 turns the timer off. start() also begins a running interval
    // afresh, so each account reload postpones the next timed sync.
    if (m_account.id != 0 && m_account.intervalMinutes > 0)
        m_interval.start(m_account.intervalMinutes * 60 * 1000);
    else
        m_interval.stop();
}

void SyncService::onSignIn()
{
    // The signed-out user's sync stops; the next user's own start after it.
    if (m_busy)
        m_worker->cancel();
    // A queued sync was the former user's. If his job is still running, the new user's
    // startSync(true) sets the flag again, and endJob() starts that sync when the old job reports
    // back.
    m_again = false;
    keepPassword(QString());
    m_held = false;
    m_hasOutcome = false;
    m_soon.stop();
    m_retry.stop();
    setAccountMessage(QString());
    m_lists.clear();
    m_listsMessage.clear();
    loadAccount();
    Q_EMIT passwordChanged();
    Q_EMIT listsChanged();
    Q_EMIT statusChanged();
    if (m_account.id == 0)
        return;
    const int userId = m_account.userId;
    m_passwords->read(passwordKey(), [this, userId](const QString &password) {
        // The keyring may answer after another sign-in; a late password for somebody else is
        // dropped.
        if (!m_auth->loggedIn() || m_auth->userId() != userId)
            return;
        keepPassword(password);
        Q_EMIT passwordChanged();
        Q_EMIT statusChanged();
        if (!password.isEmpty())
            startSync(true);
    });
}

void SyncService::refreshPending()
{
    const int pending = m_account.id != 0 ? SyncStore(*m_db).pendingCount(m_account.id) : 0;
    if (pending == m_pending)
        return;
    m_pending = pending;
    Q_EMIT statusChanged();
}

void SyncService::noteLocalChange()
{
    if (m_account.id == 0)
        return;
    refreshPending();
    // start() on a running timer resets it: writes at 0 s and 1.5 s give one sync at 3.5 s. While
    // held, the changes only count as waiting.
    if (m_pending > 0 && !m_held)
        m_soon.start();
}

bool SyncService::saveAccount(const QString &serverUrl, const QString &username,
                              const QString &password, int intervalMinutes)
{
    if (!m_auth->loggedIn())
        return false;
    QUrl url = QUrl::fromUserInput(serverUrl.trimmed());
    QString user = username.trimmed();
    QString secret = password;
    if (!url.userInfo().isEmpty()) {
        // Credentials typed into the address go where credentials belong, never into the file.
        if (user.isEmpty())
            user = url.userName(QUrl::FullyDecoded);
        if (secret.isEmpty())
            secret = url.password(QUrl::FullyDecoded);
        url = url.adjusted(QUrl::RemoveUserInfo);
    }
    QString why;
    if (!CalDavClient::isAllowed(url, &why) || user.isEmpty()) {
        setAccountMessage(why.isEmpty() ? tr("The sync needs a user name.") : why);
        return false;
    }
    setAccountMessage(QString());
    // Starts from the loaded account, so that what is not edited here, such as the chosen list, is
    // passed to the store unchanged.
    SyncStore::Account account = m_account;
    account.userId = m_auth->userId();
    account.serverUrl = url.toString();
    account.username = user;
    account.intervalMinutes = std::max(0, intervalMinutes);
    const QString oldKey = passwordKey();
    {
        // The block ends the transaction before loadAccount(), which may open one of its own in
        // moveUserInfo().
        SyncStore store(*m_db);
        WriteTransaction transaction(m_db->database());
        if (!store.saveAccount(&account) || !transaction.commit())
            return false;
    }
    loadAccount();
    // The key holds server and user name; a change of either would leave the old password behind
    // under a key the account no longer uses.
    if (passwordKey() != oldKey && m_account.id != 0)
        m_passwords->remove(oldKey);
    m_held = false;
    if (!secret.isEmpty())
        setPassword(secret);
    SecretMemory::wipe(secret);
    return true;
}

void SyncService::setPassword(const QString &password)
{
    if (m_account.id == 0 || password.isEmpty())
        return;
    // Memory is filled before the keyring is asked, so a sync can run without waiting for the
    // write, even if that fails. No sync is started here.
    keepPassword(password);
    m_held = false;
    m_passwords->write(passwordKey(), password);
    Q_EMIT passwordChanged();
    Q_EMIT statusChanged();
}

// True means only that the job was started; the lists arrive later with listsChanged(), or
// m_listsMessage says why there are none.
bool SyncService::findLists()
{
    if (m_account.id == 0 || m_password.isEmpty())
        return false;
    const Credentials credentials(m_account, m_password);
    const QUrl server(m_account.serverUrl);
    const int userId = m_account.userId;
    setBusy(true);
    const bool started = m_worker->start(
        [credentials, server](DbManager &, QNetworkAccessManager &network,
                              const std::atomic<bool> &cancel) {
            CalDavClient client = clientFor(network, credentials, cancel);
            const CalDavDiscovery::Found found = CalDavDiscovery(client).find(server);
            QVariantList lists;
            for (const CalDavDiscovery::List &list : found.lists)
                lists.append(QVariantMap{ { QStringLiteral("url"), list.url },
                                          { QStringLiteral("name"), list.name } });
            return QVariant(
                QVariantMap{ { QStringLiteral("outcome"), QVariant::fromValue(found.outcome) },
                             { QStringLiteral("home"), found.home },
                             { QStringLiteral("lists"), lists } });
        },
        [this, userId](const QVariant &result) {
            if (!endJob(userId))
                return;
            const QVariantMap map = result.toMap();
            const SyncOutcome outcome = map.value(QStringLiteral("outcome")).value<SyncOutcome>();
            m_home = map.value(QStringLiteral("home")).toString();
            m_lists = map.value(QStringLiteral("lists")).toList();
            m_listsMessage = !outcome.ok() ? outcome.message
                : m_lists.isEmpty()        ? tr("No task list yet: create one.")
                                           : QString();
            // A failed search becomes the last outcome too, so that trustCertificate() finds the
            // certificate even before a list was chosen and a first sync made.
            if (!outcome.ok()) {
                m_outcome = outcome;
                m_hasOutcome = true;
                Q_EMIT statusChanged();
            }
            Q_EMIT listsChanged();
            runQueued();
        });
    if (!started)
        setBusy(false);
    return started;
}

// The choice is stored before the sync is tried, so false can also mean a saved list whose sync
// did not start, for want of a password for one.
bool SyncService::chooseList(const QString &url, const QString &name)
{
    if (m_account.id == 0 || url.isEmpty())
        return false;
    {
        SyncStore store(*m_db);
        WriteTransaction transaction(m_db->database());
        if (!store.setCollection(m_account.id, url, name) || !transaction.commit())
            return false;
    }
    loadAccount();
    m_held = false;
    return startSync(false);
}

bool SyncService::createList()
{
    // m_home is filled by findLists(), so a search has to come before.
    if (m_account.id == 0 || m_password.isEmpty() || m_home.isEmpty())
        return false;
    const Credentials credentials(m_account, m_password);
    const QUrl home(m_home);
    const int userId = m_account.userId;
    setBusy(true);
    const bool started = m_worker->start(
        [credentials, home](DbManager &, QNetworkAccessManager &network,
                            const std::atomic<bool> &cancel) {
            CalDavClient client = clientFor(network, credentials, cancel);
            CalDavDiscovery::List made;
            const SyncOutcome outcome = CalDavDiscovery(client).create(home, kListName, &made);
            return QVariant(
                QVariantMap{ { QStringLiteral("outcome"), QVariant::fromValue(outcome) },
                             { QStringLiteral("url"), made.url },
                             { QStringLiteral("name"), made.name } });
        },
        [this, userId](const QVariant &result) {
            if (!endJob(userId))
                return;
            const QVariantMap map = result.toMap();
            const SyncOutcome outcome = map.value(QStringLiteral("outcome")).value<SyncOutcome>();
            if (!outcome.ok()) {
                m_listsMessage = outcome.message;
                Q_EMIT listsChanged();
                runQueued();
                return;
            }
            m_lists.append(
                QVariantMap{ { QStringLiteral("url"), map.value(QStringLiteral("url")) },
                             { QStringLiteral("name"), map.value(QStringLiteral("name")) } });
            m_listsMessage.clear();
            Q_EMIT listsChanged();
            // chooseList() starts the sync itself, so runQueued() is not called here; a request
            // left in m_again is served when that sync has finished.
            chooseList(map.value(QStringLiteral("url")).toString(),
                       map.value(QStringLiteral("name")).toString());
        });
    if (!started)
        setBusy(false);
    return started;
}

bool SyncService::syncNow()
{
    m_held = false;
    return startSync(false);
}

bool SyncService::startSync(bool automatic)
{
    // Without a list or a password nothing is queued either. The hold is tested before m_busy, so
    // an automatic request does not leave m_again behind while held.
    if (m_account.id == 0 || m_account.collectionUrl.isEmpty() || m_password.isEmpty())
        return false;
    if (automatic && m_held)
        return false;
    if (m_busy) {
        // One more right after: the writes that came during this sync.
        m_again = true;
        return true;
    }
    const Credentials credentials(m_account, m_password);
    const int userId = m_account.userId;
    // This sync offers the waiting changes anyway; finishSync() sets the timer again if they are
    // still not taken.
    m_retry.stop();
    setBusy(true);
    Q_EMIT statusChanged();
    const bool started = m_worker->start(
        [credentials, userId](DbManager &db, QNetworkAccessManager &network,
                              const std::atomic<bool> &cancel) {
            CalDavClient client = clientFor(network, credentials, cancel);
            return QVariant::fromValue(SyncEngine(db, client).run(userId));
        },
        [this, userId](const QVariant &result) {
            // False when another user, or nobody, is signed in by now: the outcome is dropped, so
            // its counts do not reach the new user's status.
            if (endJob(userId))
                finishSync(result.value<SyncOutcome>());
            else
                Q_EMIT statusChanged();
        });
    if (!started)
        setBusy(false);
    return started;
}

void SyncService::finishSync(const SyncOutcome &outcome)
{
    m_outcome = outcome;
    m_hasOutcome = true;
    ++m_completed;
    if (outcome.ok())
        m_lastSynced = QDateTime::currentDateTimeUtc();
    // These kinds are left to the user, so automatic syncs stop. Others, such as Offline, leave
    // m_held false and the interval timer keeps trying. The next outcome decides anew.
    m_held = outcome.kind == SyncOutcome::AuthFailed || outcome.kind == SyncOutcome::Certificate
        || outcome.kind == SyncOutcome::ListGone || outcome.kind == SyncOutcome::Refused;
    refreshPending();
    Q_EMIT statusChanged();
    if (outcome.downloaded > 0 || outcome.deletedHere > 0 || outcome.conflicts > 0)
        Q_EMIT tasksChanged();
    // A queued sync follows at once and offers them again, so the wait is needed only without one.
    if (outcome.ok() && outcome.unsent > 0 && !m_again)
        m_retry.start();
    runQueued();
}

bool SyncService::endJob(int userId)
{
    // Cleared first: with m_busy still set, the startSync() behind runQueued() would only queue
    // itself again and nothing would run.
    setBusy(false);
    if (m_auth->loggedIn() && m_auth->userId() == userId)
        return true;
    runQueued();
    return false;
}

void SyncService::runQueued()
{
    const bool again = m_again && !m_held;
    // Cleared before the start, so that requests during the new sync count afresh. Five requests
    // during one sync make one more, not five; while held they are dropped.
    m_again = false;
    if (again)
        startSync(true);
}

bool SyncService::trustCertificate()
{
    if (m_account.id == 0 || m_outcome.kind != SyncOutcome::Certificate
        || m_outcome.certificate.isEmpty())
        return false;
    SyncStore store(*m_db);
    if (!store.setTrustedCertificate(m_account.id, m_outcome.certificate))
        return false;
    loadAccount();
    m_held = false;
    // Forgotten once the certificate is stored, so the status no longer shows the refusal and a
    // second call returns false. No sync starts here; the lifted hold just allows the next.
    m_outcome = SyncOutcome();
    m_hasOutcome = false;
    Q_EMIT statusChanged();
    return true;
}

void SyncService::removeAccount()
{
    if (m_account.id == 0)
        return;
    // The key is built from m_account, so it has to be made before loadAccount() empties that.
    m_passwords->remove(passwordKey());
    {
        SyncStore store(*m_db);
        WriteTransaction transaction(m_db->database());
        if (!store.removeAccount(m_account.userId) || !transaction.commit())
            return;
    }
    keepPassword(QString());
    m_hasOutcome = false;
    m_retry.stop();
    loadAccount();
    Q_EMIT passwordChanged();
    Q_EMIT statusChanged();
}

void SyncService::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

QString SyncService::untrustedCertificate() const
{
    return m_outcome.kind == SyncOutcome::Certificate
        ? CalDavClient::fingerprintText(m_outcome.certificate)
        : QString();
}

QString SyncService::status() const
{
    // The first case that fits wins: a running job hides missing settings, and those hide the last
    // failure.
    if (m_account.id == 0)
        return {};
    if (m_busy)
        return tr("Syncing…");
    if (m_account.collectionUrl.isEmpty())
        return tr("Sync: choose a list in Settings");
    if (m_password.isEmpty())
        return tr("Sync: enter the password in Settings");
    const QString waiting = tr("%n change(s) waiting", nullptr, m_pending);
    if (m_hasOutcome && !m_outcome.ok()) {
        if (m_outcome.kind == SyncOutcome::Offline)
            return tr("Offline – %1").arg(waiting);
        return m_outcome.message;
    }
    // From here the parts add up, for example: Synced 14:05 – 1 conflict copy(s) made – 2
    // change(s) waiting.
    QString text = m_lastSynced.isValid()
        ? tr("Synced %1").arg(m_lastSynced.toLocalTime().toString(QStringLiteral("HH:mm")))
        : tr("Not synced yet");
    if (m_hasOutcome && m_outcome.conflicts > 0)
        text += QStringLiteral(" – ")
            + tr("%n conflict copy(s) made", nullptr, m_outcome.conflicts);
    if (m_hasOutcome && !m_outcome.duplicates.isEmpty())
        text += QStringLiteral(" – ")
            + tr("the same task is also in %1 on the server: that copy is left alone")
                  .arg(m_outcome.duplicates.join(QStringLiteral(", ")));
    // m_outcome is the last result and m_pending is newer, so both are asked. With 3 waiting and 2
    // of them unsent, only the 2 are named.
    if (m_pending > 0 && m_hasOutcome && m_outcome.unsent > 0)
        text += QStringLiteral(" – ")
            + tr("%n change(s) not taken by the server, sent again in a minute", nullptr,
                 m_outcome.unsent);
    else if (m_pending > 0)
        text += QStringLiteral(" – ") + waiting;
    return text;
}
