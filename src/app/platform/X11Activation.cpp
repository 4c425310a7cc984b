/*
 * Brings windows forward on X11 for a launch whose startup id came from elsewhere. The overload
 * for Qt's windows turns them into X window ids, finds their root window and hands both to the
 * overload that speaks xcb. That one reads the launch's time out of the id, marks and activates
 * each window, then sends the message that ends the launch. Nothing is kept between calls, and
 * failures end quietly: an empty id, no X11 connection or no window means nothing is sent.
 */
#include "app/platform/X11Activation.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <QGuiApplication>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

namespace loomwright {

namespace {

struct FreeDeleter {
    void operator()(void* reply) const noexcept { std::free(reply); }
};
template <typename Reply>
using ReplyPointer = std::unique_ptr<Reply, FreeDeleter>;

// Waits for the server's answer, so each call costs a round trip. The 0 asks the server to create
// a name it does not know yet; XCB_ATOM_NONE comes back only when no reply arrives.
xcb_atom_t atom(xcb_connection_t& connection, std::string_view name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(&connection, 0, static_cast<std::uint16_t>(name.size()), name.data());
    const ReplyPointer<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(&connection, cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// A message of the startup notification protocol: its bytes in client messages of 20 bytes
// each, the first of one type and the rest of another, sent to the root window for every
// client that watches it.
void sendStartupMessage(xcb_connection_t& connection, std::uint32_t root, std::uint32_t sender,
                        std::string_view message) {
    const xcb_atom_t begin = atom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = atom(connection, "_NET_STARTUP_INFO");
    constexpr std::size_t piece = 20;
    for (std::size_t offset = 0; offset < message.size(); offset += piece) {
        // Zeroed for each piece, so the bytes after a short last piece are NUL. A message of 46
        // bytes goes out as 20, 20 and 6.
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = sender;
        event.type = offset == 0 ? begin : more;
        const std::size_t length = std::min(piece, message.size() - offset);
        std::memcpy(event.data.data8, message.data() + offset, length);
        xcb_send_event(&connection, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char*>(&event));
    }
}

}  // namespace

std::optional<std::uint32_t> X11Activation::launchTime(std::string_view startupID) {
    constexpr std::string_view marker = "_TIME";
    // The last marker counts, since the text before it may hold the same letters.
    const std::size_t found = startupID.rfind(marker);
    if (found == std::string_view::npos) return std::nullopt;
    const std::string_view digits = startupID.substr(found + marker.size());
    std::uint32_t time = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), time);
    // Digits must fill the rest of the id: "_TIME12345" gives 12345, while "_TIME", "_TIME12x" and
    // a number beyond 32 bits give none.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return time;
}

std::string X11Activation::removeMessage(std::string_view startupID) {
    std::string message = "remove: ID=\"";
    for (const char character : startupID) {
        // A quote or backslash in the id would otherwise end or alter the quoted value: a"b is
        // written as a\"b.
        if (character == '"' || character == '\\') message.push_back('\\');
        message.push_back(character);
    }
    message += '"';
    // Part of the string's size, so `sendStartupMessage` sends it as the end mark.
    message.push_back('\0');
    return message;
}

void X11Activation::activate(xcb_connection_t& connection, std::uint32_t root,
                             const std::vector<std::uint32_t>& windows, std::string_view startupID) {
    if (windows.empty() || startupID.empty()) return;
    const xcb_atom_t startupProperty = atom(connection, "_NET_STARTUP_ID");
    const xcb_atom_t text = atom(connection, "UTF8_STRING");
    const xcb_atom_t activeWindow = atom(connection, "_NET_ACTIVE_WINDOW");
    // Without a time the request speaks for no action of the person, which the window
    // manager may refuse; it is sent all the same.
    const std::uint32_t time = launchTime(startupID).value_or(XCB_CURRENT_TIME);
    for (const std::uint32_t window : windows) {
        // Set before the activation request, so that the id is already on the window when the
        // window manager handles that request.
        xcb_change_property(&connection, XCB_PROP_MODE_REPLACE, window, startupProperty, text, 8,
                            static_cast<std::uint32_t>(startupID.size()), startupID.data());
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = activeWindow;
        event.data.data32[0] = 1;  // asked for by an application
        event.data.data32[1] = time;
        xcb_send_event(&connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&event));
    }
    sendStartupMessage(connection, root, windows.front(), removeMessage(startupID));
    // xcb buffers requests; without this they could stay unsent until something else flushes the
    // connection.
    xcb_flush(&connection);
}

void X11Activation::activate(const std::vector<QWindow*>& windows, std::string_view startupID) {
    if (startupID.empty()) return;
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 == nullptr || x11->connection() == nullptr) return;
    xcb_connection_t& connection = *x11->connection();
    std::vector<std::uint32_t> ids;
    for (QWindow* window : windows)
        if (window != nullptr) ids.push_back(static_cast<std::uint32_t>(window->winId()));
    if (ids.empty()) return;
    // The root is taken from the first window and used for all of them. This waits for the server,
    // and a window it no longer knows gives no reply.
    const ReplyPointer<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(&connection, xcb_query_tree(&connection, ids.front()), nullptr));
    if (!tree) return;
    activate(connection, tree->root, ids, startupID);
}

}  // namespace loomwright
