#pragma once

#include <QByteArray>
#include <QColor>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

// An X server of the test's own, on a display number it picks itself, and what a window
// manager and a user's eyes do with the windows on it. There is no window manager, so a
// window is closed the way one closes it: a WM_DELETE_WINDOW client message.
class XvfbDisplay
{
public:
    XvfbDisplay() = default;
    XvfbDisplay(const XvfbDisplay &) = delete;
    XvfbDisplay &operator=(const XvfbDisplay &) = delete;

    ~XvfbDisplay()
    {
        if (m_conn)
            xcb_disconnect(m_conn);
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(5000)) {
                m_server.kill();
                m_server.waitForFinished();
            }
        }
    }

    // Starts Xvfb and connects to it: empty when the server runs, otherwise why it does not.
    // Xvfb picks a free display itself and writes its number to our pipe (-displayfd), so
    // tests running side by side never race for one.
    QString start(const QString &screen = QStringLiteral("1300x700x24"))
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return QStringLiteral("Xvfb is missing (scripts/setup.sh installs it)");
        m_server.setReadChannel(QProcess::StandardOutput);
        // -noreset: the server must not start over when a short-lived client such as
        // xdotool is the last to disconnect.
        m_server.start(xvfb,
                       { QStringLiteral("-displayfd"), QStringLiteral("1"),
                         QStringLiteral("-screen"), QStringLiteral("0"), screen,
                         QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                         QStringLiteral("-noreset") });
        if (!m_server.waitForStarted())
            return QStringLiteral("Xvfb did not start: ") + m_server.errorString();
        const QDeadlineTimer deadline(10000);
        while (!m_server.canReadLine() && m_server.state() == QProcess::Running
               && !deadline.hasExpired())
            m_server.waitForReadyRead(100);
        bool ok = false;
        const int number = m_server.readLine().trimmed().toInt(&ok);
        if (!ok)
            return QStringLiteral("Xvfb reported no display: ")
                + QString::fromLocal8Bit(m_server.readAllStandardError());
        m_name = QStringLiteral(":%1").arg(number);
        m_conn = xcb_connect(m_name.toLatin1().constData(), nullptr);
        if (xcb_connection_has_error(m_conn))
            return QStringLiteral("cannot connect to Xvfb on ") + m_name;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data->root;
        return {};
    }

    QString name() const { return m_name; }

    // The viewable top-level window titled `title`, or 0.
    xcb_window_t findWindow(const QByteArray &title) const
    {
        const xcb_atom_t netName = atom("_NET_WM_NAME");
        Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(m_conn, xcb_query_tree(m_conn, m_root), nullptr));
        if (!tree)
            return 0;
        const xcb_window_t *children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
                m_conn, xcb_get_window_attributes(m_conn, children[i]), nullptr));
            if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
                continue;
            Reply<xcb_get_property_reply_t> name(
                xcb_get_property_reply(m_conn,
                                       xcb_get_property(m_conn, 0, children[i], netName,
                                                        XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
                                       nullptr));
            if (name
                && QByteArray(static_cast<const char *>(xcb_get_property_value(name.get())),
                              xcb_get_property_value_length(name.get()))
                    == title)
                return children[i];
        }
        return 0;
    }

    // What a window manager sends when the user closes the window.
    bool requestClose(xcb_window_t window) const
    {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom("WM_PROTOCOLS");
        event.data.data32[0] = atom("WM_DELETE_WINDOW");
        event.data.data32[1] = XCB_CURRENT_TIME;
        const xcb_void_cookie_t sent = xcb_send_event_checked(
            m_conn, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
        Reply<xcb_generic_error_t> error(xcb_request_check(m_conn, sent));
        return !error;
    }

    // The colour the window shows at (x, y), or an invalid colour.
    QColor pixel(xcb_window_t window, int x, int y) const
    {
        Reply<xcb_get_image_reply_t> image(
            xcb_get_image_reply(m_conn,
                                xcb_get_image(m_conn, XCB_IMAGE_FORMAT_Z_PIXMAP, window, int16_t(x),
                                              int16_t(y), 1, 1, ~0u),
                                nullptr));
        if (!image || xcb_get_image_data_length(image.get()) < 3)
            return {};
        const uint8_t *bgr = xcb_get_image_data(image.get());
        return QColor(bgr[2], bgr[1], bgr[0]);
    }

    // Runs xdotool on this display (key presses, typing, focus) and waits for it.
    bool xdotool(const QStringList &arguments) const
    {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_name);
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral("xdotool"), arguments);
        return tool.waitForFinished(10000) && tool.exitStatus() == QProcess::NormalExit
            && tool.exitCode() == 0;
    }

private:
    struct FreeReply
    {
        void operator()(void *p) const { std::free(p); }
    };
    template<typename T>
    using Reply = std::unique_ptr<T, FreeReply>;

    xcb_atom_t atom(const char *name) const
    {
        Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            m_conn, xcb_intern_atom(m_conn, 0, uint16_t(qstrlen(name)), name), nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    QProcess m_server;
    QString m_name;
    xcb_connection_t *m_conn = nullptr;
    xcb_window_t m_root = 0;
};
