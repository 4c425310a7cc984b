#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QWindow;
struct xcb_connection_t;

// Bringing windows forward on X11 for a launch that another process received. The desktop
// gives each launch a startup id (DESKTOP_STARTUP_ID) holding the time of the person's
// action; the window manager lets a window take the focus over what they did since only
// with that time, and the launcher shows its busy feedback until told the launch is done.
// Qt applies the id of its own process's start only, not one handed over by another launch.
namespace loomwright::X11Activation {

// The time of the person's action the id carries ("…_TIME12345"); none when it holds none.
std::optional<std::uint32_t> launchTime(std::string_view startupID);

// The startup notification message that ends the launch's busy feedback, with its final NUL.
std::string removeMessage(std::string_view startupID);

// On the X display of `connection`: marks each window with the startup id, asks the window
// manager to activate them in turn at the launch's time, and tells the launcher that the
// launch is done. The requests are flushed, not waited for.
void activate(xcb_connection_t& connection, std::uint32_t root, const std::vector<std::uint32_t>& windows,
              std::string_view startupID);

// The same for Qt's windows when the program runs on X11; nothing on other platforms or for
// an empty id.
void activate(const std::vector<QWindow*>& windows, std::string_view startupID);

}  // namespace loomwright::X11Activation
