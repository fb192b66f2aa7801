/*
 * Holds the signed-in user's sync account and password, decides when a sync may run and hands the
 * network work to the worker as a job with a result callback. Timers, local writes and the user's
 * requests meet in startSync(), and finishSync() turns the outcome into status, signals and
 * perhaps one more run. m_held stops automatic runs after a failure that needs the user, and
 * m_again remembers a run asked for while busy. Account changes are stored first and then read
 * back through loadAccount(). An account id of 0 means that there is no account.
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

#include <QNetworkAccessManager>
#include <QUrl>

namespace {

// Local writes come in bursts (a dialog's save, a toggle after another): one sync for them.
constexpr int kAfterWriteMs = 2000;
const QString kListName = QStringLiteral("Dayledger");

// Each job captures its own copy, so a change of account or password while it runs does not reach
// it.
struct Credentials
{
    QString username;
    QString password;
    QByteArray trusted;
};

// The cancel flag goes in by address, so that a later change of it can be seen; it must live as
// long as the client.
CalDavClient clientFor(QNetworkAccessManager &network, const Credentials &credentials,
                       const std::atomic<bool> &cancel)
{
    CalDavClient client(network);
    client.setCredentials(credentials.username, credentials.password);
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
    connect(m_auth, &AuthService::loggedInChanged, this, &SyncService::onSignIn);
    // passwordInMemoryOnly() reads the store's flag, so a change there is passed on as a change of
    // the password's state.
    connect(m_passwords, &SyncPasswordStore::memoryOnlyChanged, this,
            &SyncService::passwordChanged);
    // A user may be signed in already, and then no loggedInChanged would come to load his account.
    onSignIn();
}

bool SyncService::passwordInMemoryOnly() const
{
    return m_passwords->memoryOnly();
}

// The key depends on m_account at the time of the call, so the key of an old entry must be taken
// before loadAccount() replaces the account. The three-argument arg() fills all places in one
// pass: a "%2" inside a user name stays as it is.
QString SyncService::passwordKey() const
{
    return QStringLiteral("%1 %2 %3")
        .arg(m_auth->userName(), m_account.username, m_account.serverUrl);
}

// m_account must be set first, since the interval and the pending count are both worked out from
// it. With nobody signed in it becomes an empty account, which stops the timer and brings the
// count to 0.
void SyncService::loadAccount()
{
    SyncStore store(*m_db);
    m_account = m_auth->loggedIn() ? store.account(m_auth->userId()) : SyncStore::Account();
    m_lastSynced = m_account.lastSyncedAt;
    scheduleInterval();
    refreshPending();
    Q_EMIT accountChanged();
}

void SyncService::scheduleInterval()
{
    // An interval of 15 minutes gives 15 * 60 * 1000 = 900000 ms; 0 means no periodic sync.
    // Starting a running timer begins its wait anew.
    if (m_account.id != 0 && m_account.intervalMinutes > 0)
        m_interval.start(m_account.intervalMinutes * 60 * 1000);
    else
        m_interval.stop();
}

// Runs at sign-out too, where it clears the last user's password, lists and outcome and ends at
// the check for an account. The clearing comes before loadAccount(), so that its signals never
// show the new account with the old password.
void SyncService::onSignIn()
{
    m_password.clear();
    m_held = false;
    m_hasOutcome = false;
    m_soon.stop();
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
        // The keyring may answer after another user has signed in; his session must not get this
        // password.
        if (!m_auth->loggedIn() || m_auth->userId() != userId)
            return;
        m_password = password;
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

// Each call starts the single-shot timer again, so the wait counts from the last write: writes at
// 0 and 1.5 s give one sync at 3.5 s. While m_held is set the count is still refreshed, but no
// sync is planned.
void SyncService::noteLocalChange()
{
    if (m_account.id == 0)
        return;
    refreshPending();
    if (m_pending > 0 && !m_held)
        m_soon.start();
}

bool SyncService::saveAccount(const QString &serverUrl, const QString &username,
                              const QString &password, int intervalMinutes)
{
    if (!m_auth->loggedIn())
        return false;
    const QUrl url = QUrl::fromUserInput(serverUrl.trimmed());
    QString why;
    // An empty `why` after this test means that the address passed and the user name was at fault.
    // Nothing is stored then; the refusal only becomes the outcome that status() can show.
    if (!CalDavClient::isAllowed(url, &why) || username.trimmed().isEmpty()) {
        m_outcome = SyncOutcome();
        m_outcome.kind = SyncOutcome::Refused;
        m_outcome.message = why.isEmpty() ? tr("The sync needs a user name.") : why;
        m_hasOutcome = true;
        Q_EMIT statusChanged();
        return false;
    }
    // Starting from the current account keeps its id, list and accepted certificate in what goes
    // to the store; only the fields given here are replaced.
    SyncStore::Account account = m_account;
    account.userId = m_auth->userId();
    account.serverUrl = url.toString();
    account.username = username.trimmed();
    // A negative interval becomes 0, which scheduleInterval() takes as no timer.
    account.intervalMinutes = std::max(0, intervalMinutes);
    const QString oldKey = passwordKey();
    {
        SyncStore store(*m_db);
        WriteTransaction transaction(m_db->database());
        if (!store.saveAccount(&account) || !transaction.commit())
            return false;
    }
    loadAccount();
    // With a changed user name or server the password is looked up under a new key, so the entry
    // under the old one would stay behind unused.
    if (passwordKey() != oldKey && m_account.id != 0)
        m_passwords->remove(oldKey);
    m_held = false;
    if (!password.isEmpty())
        setPassword(password);
    return true;
}

// Lifts the hold, so that automatic syncs may try the new password, but starts none itself. An
// empty password is ignored and does not erase the present one.
void SyncService::setPassword(const QString &password)
{
    if (m_account.id == 0 || password.isEmpty())
        return;
    m_password = password;
    m_held = false;
    m_passwords->write(passwordKey(), password);
    Q_EMIT passwordChanged();
    Q_EMIT statusChanged();
}

// The return value says only whether the job was started; lists, home and message arrive later
// with listsChanged. The home found here is what createList() needs, so this has to run before it.
bool SyncService::findLists()
{
    if (m_account.id == 0 || m_password.isEmpty())
        return false;
    const Credentials credentials{ m_account.username, m_password, m_account.trustedCertificate };
    const QUrl server(m_account.serverUrl);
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
        [this](const QVariant &result) {
            setBusy(false);
            const QVariantMap map = result.toMap();
            const SyncOutcome outcome = map.value(QStringLiteral("outcome")).value<SyncOutcome>();
            m_home = map.value(QStringLiteral("home")).toString();
            m_lists = map.value(QStringLiteral("lists")).toList();
            m_listsMessage = !outcome.ok() ? outcome.message
                : m_lists.isEmpty()        ? tr("No task list yet: create one.")
                                           : QString();
            // A failure also becomes the general outcome, so the status line reports it beside the
            // message for the lists.
            if (!outcome.ok()) {
                m_outcome = outcome;
                m_hasOutcome = true;
                Q_EMIT statusChanged();
            }
            Q_EMIT listsChanged();
        });
    if (!started)
        setBusy(false);
    return started;
}

// False can also mean that the list was stored but no sync could start, for example without a
// password.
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
    if (m_account.id == 0 || m_password.isEmpty() || m_home.isEmpty())
        return false;
    const Credentials credentials{ m_account.username, m_password, m_account.trustedCertificate };
    const QUrl home(m_home);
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
        [this](const QVariant &result) {
            // Must come before chooseList(): while busy, startSync() would only set m_again and
            // start nothing.
            setBusy(false);
            const QVariantMap map = result.toMap();
            const SyncOutcome outcome = map.value(QStringLiteral("outcome")).value<SyncOutcome>();
            if (!outcome.ok()) {
                m_listsMessage = outcome.message;
                Q_EMIT listsChanged();
                return;
            }
            m_lists.append(
                QVariantMap{ { QStringLiteral("url"), map.value(QStringLiteral("url")) },
                             { QStringLiteral("name"), map.value(QStringLiteral("name")) } });
            m_listsMessage.clear();
            Q_EMIT listsChanged();
            chooseList(map.value(QStringLiteral("url")).toString(),
                       map.value(QStringLiteral("name")).toString());
        });
    if (!started)
        setBusy(false);
    return started;
}

// A request by the user overrides the hold; the next outcome decides whether it is set again.
bool SyncService::syncNow()
{
    m_held = false;
    return startSync(false);
}

// Automatic runs respect m_held, the user's own do not. True means started or, while busy, noted
// in m_again; false means that an account, list or password is missing, that the hold applies or
// that the worker did not start the job.
bool SyncService::startSync(bool automatic)
{
    if (m_account.id == 0 || m_account.collectionUrl.isEmpty() || m_password.isEmpty())
        return false;
    if (automatic && m_held)
        return false;
    if (m_busy) {
        // One more right after: the writes that came during this sync.
        m_again = true;
        return true;
    }
    const Credentials credentials{ m_account.username, m_password, m_account.trustedCertificate };
    const int userId = m_account.userId;
    setBusy(true);
    // busyChanged alone is not enough, since the text of status() depends on m_busy as well.
    Q_EMIT statusChanged();
    const bool started = m_worker->start(
        [credentials, userId](DbManager &db, QNetworkAccessManager &network,
                              const std::atomic<bool> &cancel) {
            CalDavClient client = clientFor(network, credentials, cancel);
            return QVariant::fromValue(SyncEngine(db, client).run(userId));
        },
        [this, userId](const QVariant &result) {
            setBusy(false);
            // If the user has changed meanwhile, the outcome is dropped, so that it does not
            // appear as the new user's status.
            if (m_auth->loggedIn() && m_auth->userId() == userId)
                finishSync(result.value<SyncOutcome>());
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
    // Repeating the same request would not cure these four: they wait for a new password,
    // certificate decision, list or setting. Other failures, such as Offline, leave the hold off,
    // so the timers try again.
    m_held = outcome.kind == SyncOutcome::AuthFailed || outcome.kind == SyncOutcome::Certificate
        || outcome.kind == SyncOutcome::ListGone || outcome.kind == SyncOutcome::Refused;
    refreshPending();
    Q_EMIT statusChanged();
    // Uploads alone leave the local tasks' content to the user's own edits, so they do not call
    // for a reload.
    if (outcome.downloaded > 0 || outcome.deletedHere > 0 || outcome.conflicts > 0)
        Q_EMIT tasksChanged();
    // m_again is used up by one further run; under a hold it is dropped instead, as that run would
    // be turned away anyway.
    if (m_again && !m_held) {
        m_again = false;
        startSync(true);
    }
    m_again = false;
}

// Works only on the certificate of the last outcome, which must therefore be stored before
// m_outcome is reset. loadAccount() then brings it into m_account, from where the next job's
// credentials take it. No sync is started here.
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
    m_outcome = SyncOutcome();
    m_hasOutcome = false;
    Q_EMIT statusChanged();
    return true;
}

void SyncService::removeAccount()
{
    if (m_account.id == 0)
        return;
    // The key has to be built while m_account still holds the account; after loadAccount() it
    // would name another entry.
    m_passwords->remove(passwordKey());
    {
        SyncStore store(*m_db);
        WriteTransaction transaction(m_db->database());
        if (!store.removeAccount(m_account.userId) || !transaction.commit())
            return;
    }
    m_password.clear();
    m_hasOutcome = false;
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

// The order of the tests is the order of importance: a running sync hides everything else, and a
// missing list or password hides the last outcome, since no sync can run without them.
QString SyncService::status() const
{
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
        // Being offline is shown with the number of waiting changes instead of the error, as in
        // "Offline – 3 change(s) waiting".
        if (m_outcome.kind == SyncOutcome::Offline)
            return tr("Offline – %1").arg(waiting);
        return m_outcome.message;
    }
    // The time is kept in UTC and converted only for display. Conflicts and waiting changes are
    // appended in turn, so untranslated it can read "Synced 14:05 – 1 conflict copy(s) made – 2
    // change(s) waiting".
    QString text = m_lastSynced.isValid()
        ? tr("Synced %1").arg(m_lastSynced.toLocalTime().toString(QStringLiteral("HH:mm")))
        : tr("Not synced yet");
    if (m_hasOutcome && m_outcome.conflicts > 0)
        text += QStringLiteral(" – ")
            + tr("%n conflict copy(s) made", nullptr, m_outcome.conflicts);
    if (m_pending > 0)
        text += QStringLiteral(" – ") + waiting;
    return text;
}
