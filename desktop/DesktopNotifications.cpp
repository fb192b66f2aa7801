/*
 * Keeps a single wanted bubble and brings the notification server to it over D-Bus with
 * asynchronous calls. show() and close() record the wish and raise m_wantedVersion; pump() starts
 * the work, and finish() marks its version done and pumps again. m_busy covers the whole run from
 * pump() to finish(), so each path through the replies must end in finish(), or later wishes would
 * wait forever. The server's signals are matched through m_ours, which maps notification ids to
 * task ids.
 */
#include "DesktopNotifications.h"

#include "Logging.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QVariantMap>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// A server that hangs holds back the next bubble no longer than this.
constexpr int kCallTimeoutMs = 10000;
constexpr uchar kUrgencyNormal = 1;

} // namespace

DesktopNotifications::DesktopNotifications(const QDBusConnection &bus, const QString &appName,
                                           const QString &appId, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
    , m_appName(appName)
    , m_appId(appId)
{
    if (!m_bus.isConnected())
        return;
    // Bound to the server's name, so signals from any other sender never arrive here.
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                  SLOT(onActionInvoked(uint, QString)));
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                  SLOT(onNotificationClosed(uint, uint)));
}

void DesktopNotifications::show(const Bubble &bubble)
{
    m_wanted = bubble;
    ++m_wantedVersion;
    pump();
}

void DesktopNotifications::close()
{
    if (!m_wanted && m_shownId == 0)
        return;
    m_wanted.reset();
    ++m_wantedVersion;
    pump();
}

// Tells the wanted bubble's task, which may not be on screen yet; -1 when none is wanted.
int DesktopNotifications::taskId() const
{
    return m_wanted ? m_wanted->taskId : -1;
}

// Brings the server to the wanted state one call at a time, so that a close that comes
// while a bubble is on its way knows the id to close and a newer bubble the one to replace.
void DesktopNotifications::pump()
{
    if (m_busy || m_doneVersion == m_wantedVersion)
        return;
    const quint64 version = m_wantedVersion;
    if (!m_bus.isConnected() || (!m_wanted && m_shownId == 0)) {
        m_doneVersion = version;
        Q_EMIT settled();
        return;
    }
    m_busy = true;
    if (m_wanted) {
        const Bubble bubble = *m_wanted;
        call(QStringLiteral("GetCapabilities"), {},
             [this, bubble, version](const QDBusMessage &reply) {
                 if (reply.type() != QDBusMessage::ReplyMessage) {
                     qCDebug(lcReminders).noquote()
                         << "no notification server:" << reply.errorMessage();
                     finish(version);
                     return;
                 }
                 notify(bubble, reply.arguments().value(0).toStringList(), version);
             });
        return;
    }
    // The reply handler compares this id again because NotificationClosed may arrive first and
    // already have cleared m_shownId.
    const uint id = m_shownId;
    call(QStringLiteral("CloseNotification"), { id }, [this, id, version](const QDBusMessage &) {
        // Also after an error: the server no longer knows the bubble either way.
        if (m_shownId == id)
            m_shownId = 0;
        finish(version);
    });
}

void DesktopNotifications::notify(const Bubble &bubble, const QStringList &capabilities,
                                  quint64 version)
{
    // A server that reads markup would take a bare ampersand as the start of an entity, so "R&D"
    // goes out as "R&amp;D"; others get the text as it is.
    const QString body = capabilities.contains(QLatin1String("body-markup"))
        ? bubble.body.toHtmlEscaped()
        : bubble.body;
    const QStringList actions = capabilities.contains(QLatin1String("actions")) ? bubble.actions
                                                                                : QStringList();
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), m_appId);
    // Kept as a uchar so that it travels as a D-Bus byte, the type the urgency hint has.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(kUrgencyNormal));
    hints.insert(QStringLiteral("suppress-sound"), bubble.suppressSound);

    // The order and types follow Notify's signature: m_shownId is the id to replace, where 0 asks
    // for a new bubble, and -1 leaves the expiry time to the server.
    const QVariantList arguments{ m_appName, m_shownId, m_appId, bubble.summary,
                                  body,      actions,   hints,   -1 };
    const int taskId = bubble.taskId;
    call(QStringLiteral("Notify"), arguments, [this, taskId, version](const QDBusMessage &reply) {
        if (reply.type() == QDBusMessage::ReplyMessage) {
            const uint id = reply.arguments().value(0).toUInt();
            // A server may answer with a new id instead of reusing the old one; the old id is then
            // forgotten, so its signals are ignored.
            if (m_shownId != 0 && m_shownId != id)
                m_ours.remove(m_shownId);
            m_shownId = id;
            m_ours.insert(id, taskId);
        } else {
            qCDebug(lcReminders).noquote() << "notification refused:" << reply.errorMessage();
        }
        finish(version);
    });
}

void DesktopNotifications::finish(quint64 version)
{
    m_busy = false;
    m_doneVersion = version;
    // Two more show() calls while version 1 is under way make m_wantedVersion 3: finish(1) then
    // emits nothing, and pump() goes straight to 3, skipping 2.
    if (m_doneVersion == m_wantedVersion)
        Q_EMIT settled();
    pump();
}

void DesktopNotifications::call(const QString &method, const QVariantList &arguments,
                                const std::function<void(const QDBusMessage &)> &done)
{
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    message.setArguments(arguments);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, done] {
        watcher->deleteLater();
        done(watcher->reply());
    });
}

void DesktopNotifications::onActionInvoked(uint id, const QString &action)
{
    const auto it = m_ours.constFind(id);
    if (it != m_ours.constEnd())
        Q_EMIT actionInvoked(it.value(), action);
}

void DesktopNotifications::onNotificationClosed(uint id, uint reason)
{
    Q_UNUSED(reason);
    // remove() is false for an id that is not ours, and the second test passes over a bubble that
    // is no longer the shown one.
    if (!m_ours.remove(id) || id != m_shownId)
        return;
    // m_wanted is kept while a call is running or a newer wish waits, since the bubble just closed
    // may not be the wanted one.
    m_shownId = 0;
    // The user closed it, or it timed out: nothing is on screen any more.
    if (m_wanted && m_doneVersion == m_wantedVersion && !m_busy)
        m_wanted.reset();
}
