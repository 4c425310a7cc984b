/*
 * Plays the window manager and the launcher for one activation on a real X display. One connection
 * owns the window and is handed to the code under test, while a second listens on the root window,
 * so what is checked has travelled through the server. The listener must have its event mask in
 * place before the activation, since the server does not keep events for clients that ask later.
 * The property on the window is read back last.
 */
#include "app/platform/X11Activation.h"

#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

namespace loomwright {
namespace {

struct ConnectionCloser {
    // A failed xcb_connect still returns a connection object, which has to be released this way
    // too.
    void operator()(xcb_connection_t* connection) const noexcept { xcb_disconnect(connection); }
};
using Connection = std::unique_ptr<xcb_connection_t, ConnectionCloser>;

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    // The 0 creates the atom when it is missing. Atoms belong to the server, so both connections
    // get the same number for a name.
    const auto cookie = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return found;
}

// What a window manager and a launcher watching the root window receive.
struct Observed {
    std::uint32_t activatedWindow = 0, source = 0, time = 0;
    std::string startupMessage;
};

// The client messages sent to the root window until the startup message has ended with its
// NUL, or for at most ten seconds.
Observed observe(xcb_connection_t* watcher) {
    const xcb_atom_t activeWindow = atom(watcher, "_NET_ACTIVE_WINDOW");
    const xcb_atom_t begin = atom(watcher, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = atom(watcher, "_NET_STARTUP_INFO");
    Observed observed;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Reading stops at the NUL, so the activation request has to arrive before the end of the
    // startup message to be recorded.
    while (observed.startupMessage.find('\0') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        xcb_generic_event_t* event = xcb_poll_for_event(watcher);
        if (event == nullptr) {
            // Sleeps until the socket has data, at most 100 ms at a time so that the deadline is
            // still checked.
            pollfd descriptor{.fd = xcb_get_file_descriptor(watcher), .events = POLLIN, .revents = 0};
            ::poll(&descriptor, 1, 100);
            continue;
        }
        // The top bit marks events sent by another client, so a client message arrives as 161
        // rather than 33 and is masked before comparing.
        if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
            const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
            if (message->type == activeWindow) {
                observed.activatedWindow = message->window;
                observed.source = message->data.data32[0];
                observed.time = message->data.data32[1];
            } else if (message->type == begin || message->type == more) {
                if (message->type == begin) observed.startupMessage.clear();
                // Each message carries 20 bytes. The text expected here is 47 characters and a
                // NUL, so it takes three messages, and the bytes after the NUL are appended as
                // well.
                observed.startupMessage.append(reinterpret_cast<const char*>(message->data.data8), 20);
            }
        }
        std::free(event);
    }
    return observed;
}

// On the private display: the window gets the launch's startup id, the window manager is
// asked to activate it at the launch's time, and the launcher hears the launch is done.
TEST(X11Activation, marksActivatesAndEndsTheLaunchOnTheDisplay) {
    const Connection program(xcb_connect(nullptr, nullptr));
    const Connection watcher(xcb_connect(nullptr, nullptr));
    ASSERT_FALSE(xcb_connection_has_error(program.get()));
    ASSERT_FALSE(xcb_connection_has_error(watcher.get()));
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(program.get())).data;
    // Events sent to the root reach only clients that selected a matching mask: property changes
    // for the startup messages, substructure notification for the activation request.
    const std::uint32_t watched = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(watcher.get(), screen->root, XCB_CW_EVENT_MASK, &watched);
    xcb_flush(watcher.get());
    // Flushing only sends the request. Waiting for any reply proves the server has already applied
    // the mask before the other connection acts.
    xcb_get_input_focus_reply_t* synced = xcb_get_input_focus_reply(watcher.get(), xcb_get_input_focus(watcher.get()), nullptr);
    std::free(synced);

    const xcb_window_t window = xcb_generate_id(program.get());
    xcb_create_window(program.get(), XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_map_window(program.get(), window);
    // The digits after _TIME are the launch's timestamp, expected below as 4321.
    const std::string startupID = "files-7-host-loomwright-0_TIME4321";
    X11Activation::activate(*program, screen->root, {window}, startupID);

    const Observed observed = observe(watcher.get());
    EXPECT_EQ(observed.activatedWindow, window);
    // Source 1 means the request comes from an ordinary application, 2 a pager.
    EXPECT_EQ(observed.source, 1u);
    EXPECT_EQ(observed.time, 4321u);
    EXPECT_EQ(observed.startupMessage.substr(0, observed.startupMessage.find('\0')),
              "remove: ID=\"" + startupID + "\"");

    const auto cookie = xcb_get_property(program.get(), 0, window, atom(program.get(), "_NET_STARTUP_ID"),
                                         atom(program.get(), "UTF8_STRING"), 0, 1024);
    xcb_get_property_reply_t* property = xcb_get_property_reply(program.get(), cookie, nullptr);
    ASSERT_NE(property, nullptr);
    // The property's value has no terminating NUL, so its length must be passed.
    EXPECT_EQ(std::string(static_cast<const char*>(xcb_get_property_value(property)),
                          static_cast<std::size_t>(xcb_get_property_value_length(property))),
              startupID);
    std::free(property);
}

}  // namespace
}  // namespace loomwright
