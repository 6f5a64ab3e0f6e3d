#ifndef VZ_TEST_VIRTUAL_DISPLAY_H
#define VZ_TEST_VIRTUAL_DISPLAY_H

// An X display of the test's own (Xvfb on a free display number) and a
// small client of it that finds the windows a program shows and asks them
// to close, as a window manager does when the user clicks the close button.
// Every wait is bounded.

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QSignalSpy>
#include <QString>
#include <QtTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace TestX {

// Ends a child: SIGTERM, then SIGKILL when it is still there after a while.
inline void endProcess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    QSignalSpy finished(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
    process.terminate();
    if (process.state() != QProcess::NotRunning && !finished.wait(10000)) {
        process.kill();
        if (process.state() != QProcess::NotRunning)
            finished.wait(10000);
    }
}

struct Window
{
    xcb_window_t id = 0;
    QRect geometry;
    // The smallest size the program lets a window manager give the window
    // (its normal hints); invalid when it names none.
    QSize minimumSize;
    QString title;
};

class VirtualDisplay
{
public:
    VirtualDisplay() = default;
    VirtualDisplay(const VirtualDisplay &) = delete;
    VirtualDisplay &operator=(const VirtualDisplay &) = delete;
    ~VirtualDisplay() { stop(); }

    static bool available() { return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty(); }

    // Starts Xvfb with one screen of the given size; false when it does not
    // come up in time.
    bool start(const QSize &screen)
    {
        server.setProcessChannelMode(QProcess::SeparateChannels);
        server.start(QStringLiteral("Xvfb"),
                     {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                      QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()), QStringLiteral("-nolisten"),
                      QStringLiteral("tcp")});
        if (!server.waitForStarted(10000))
            return false;
        QByteArray number;
        QElapsedTimer clock;
        clock.start();
        while (!number.contains('\n') && clock.elapsed() < 30000 && server.state() == QProcess::Running) {
            server.waitForReadyRead(200);
            number += server.readAllStandardOutput();
        }
        if (!number.contains('\n'))
            return false;
        name = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
        connection = xcb_connect(name.toLatin1().constData(), nullptr);
        if (!connection || xcb_connection_has_error(connection))
            return false;
        root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        pidAtom = atom("_NET_WM_PID");
        protocolsAtom = atom("WM_PROTOCOLS");
        deleteAtom = atom("WM_DELETE_WINDOW");
        nameAtom = atom("_NET_WM_NAME");
        utf8Atom = atom("UTF8_STRING");
        return pidAtom && protocolsAtom && deleteAtom;
    }

    void stop()
    {
        if (connection) {
            xcb_disconnect(connection);
            connection = nullptr;
        }
        endProcess(server);
    }

    // The DISPLAY value of this display.
    QString display() const { return name; }

    // The top-level windows of the process that are on the screen.
    QList<Window> windowsOf(qint64 pid)
    {
        QList<Window> found;
        if (!connection)
            return found;
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr);
        if (!tree)
            return found;
        const xcb_window_t *children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            const xcb_window_t w = children[i];
            if (cardinal(w, pidAtom) != quint32(pid))
                continue;
            xcb_get_window_attributes_reply_t *attributes =
                xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, w), nullptr);
            const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(attributes);
            if (!viewable)
                continue;
            Window window;
            window.id = w;
            if (xcb_get_geometry_reply_t *g = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, w), nullptr)) {
                window.geometry = QRect(g->x, g->y, g->width, g->height);
                std::free(g);
            }
            window.title = text(w, nameAtom, utf8Atom);
            window.minimumSize = minimumSize(w);
            found << window;
        }
        std::free(tree);
        return found;
    }

    // Waits until the process shows a window whose title contains `title`
    // (any window when empty); false when it does not within the time.
    bool waitForWindow(qint64 pid, const QString &title, int timeoutMs, const QProcess *process = nullptr)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            for (const Window &w : windowsOf(pid)) {
                if (title.isEmpty() || w.title.contains(title))
                    return true;
            }
            if (process && process->state() == QProcess::NotRunning)
                return false;
            QTest::qWait(50);
        }
        return false;
    }

    // Asks each window of the process to close, as the close button does.
    void closeWindowsOf(qint64 pid)
    {
        for (const Window &w : windowsOf(pid)) {
            xcb_client_message_event_t event;
            std::memset(&event, 0, sizeof event);
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = w.id;
            event.type = protocolsAtom;
            event.data.data32[0] = deleteAtom;
            event.data.data32[1] = XCB_CURRENT_TIME;
            xcb_send_event(connection, false, w.id, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
        }
        xcb_flush(connection);
    }

private:
    xcb_atom_t atom(const char *atomName)
    {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, false, quint16(std::strlen(atomName)), atomName), nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return result;
    }

    quint32 cardinal(xcb_window_t w, xcb_atom_t property)
    {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            connection, xcb_get_property(connection, false, w, property, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        quint32 value = 0;
        if (reply && xcb_get_property_value_length(reply) == 4)
            std::memcpy(&value, xcb_get_property_value(reply), 4);
        std::free(reply);
        return value;
    }

    // WM_NORMAL_HINTS: 18 cardinals, the flags first; the minimum size is
    // the sixth and seventh when the flag PMinSize (16) is set.
    QSize minimumSize(xcb_window_t w)
    {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            connection,
            xcb_get_property(connection, false, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 0, 18),
            nullptr);
        QSize size;
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 7 * 4) {
            quint32 hints[7];
            std::memcpy(hints, xcb_get_property_value(reply), sizeof hints);
            if (hints[0] & 16u)
                size = QSize(int(hints[5]), int(hints[6]));
        }
        std::free(reply);
        return size;
    }

    QString text(xcb_window_t w, xcb_atom_t property, xcb_atom_t type)
    {
        xcb_get_property_reply_t *reply =
            xcb_get_property_reply(connection, xcb_get_property(connection, false, w, property, type, 0, 256), nullptr);
        QString value;
        if (reply)
            value = QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(reply)),
                                      xcb_get_property_value_length(reply));
        std::free(reply);
        return value;
    }

    QProcess server;
    QString name;
    xcb_connection_t *connection = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t pidAtom = 0, protocolsAtom = 0, deleteAtom = 0, nameAtom = 0, utf8Atom = 0;
};

} // namespace TestX

#endif
