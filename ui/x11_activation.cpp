#include "x11_activation.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

namespace tovik {

namespace {

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

void SendToRoot(xcb_connection_t* connection, xcb_window_t root, const xcb_client_message_event_t& message,
                uint32_t mask) {
    xcb_send_event(connection, 0, root, mask, reinterpret_cast<const char*>(&message));
}

xcb_client_message_event_t Message(xcb_window_t window, xcb_atom_t type, uint8_t format) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = format;
    message.window = window;
    message.type = type;
    return message;
}

// "remove: ID=..." in pieces of 20 bytes, as the startup-notification protocol sends text.
void EndLaunchFeedback(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window, const QString& id) {
    QByteArray text = "remove: ID=\"" + id.toUtf8().replace('\\', "\\\\").replace('"', "\\\"") + '"';
    text.append('\0');
    xcb_atom_t type = Atom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = Atom(connection, "_NET_STARTUP_INFO");
    for (qsizetype at = 0; at < text.size(); at += 20) {
        xcb_client_message_event_t message = Message(window, type, 8);
        std::memcpy(message.data.data8, text.constData() + at,
                    static_cast<size_t>(std::min<qsizetype>(20, text.size() - at)));
        SendToRoot(connection, root, message, XCB_EVENT_MASK_PROPERTY_CHANGE);
        type = more;
    }
}

}  // namespace

quint32 StartupIdTime(const QString& startupId) {
    const qsizetype at = startupId.lastIndexOf(QLatin1String("_TIME"));
    if (at < 0) return 0;
    bool number = false;
    const quint32 time = startupId.mid(at + 5).toUInt(&number);
    return number ? time : 0;
}

void ActivateWithStartupId(QWidget& window, const QString& startupId) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !window.windowHandle()) return;
    xcb_connection_t* connection = x11->connection();
    const auto id = static_cast<xcb_window_t>(window.windowHandle()->winId());
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const QByteArray value = startupId.toUtf8();
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, Atom(connection, "_NET_STARTUP_ID"),
                        Atom(connection, "UTF8_STRING"), 8, static_cast<uint32_t>(value.size()), value.constData());
    xcb_client_message_event_t activate = Message(id, Atom(connection, "_NET_ACTIVE_WINDOW"), 32);
    activate.data.data32[0] = 1;  // asked by the application
    activate.data.data32[1] = StartupIdTime(startupId);
    SendToRoot(connection, root, activate, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
    EndLaunchFeedback(connection, root, id, startupId);
    xcb_flush(connection);
}

}  // namespace tovik
