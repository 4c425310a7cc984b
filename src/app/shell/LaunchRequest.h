#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace loomwright {

// What a launch asks of the program, as a second launch hands it to the one already
// running: the items to open, the new-site form, and the desktop's token that lets the
// running program bring its window to the front.
struct LaunchRequest {
    // Absolute paths as raw bytes: a file name need not be valid UTF-8.
    std::vector<std::string> paths;
    bool newSite = false;
    // XDG_ACTIVATION_TOKEN (Wayland) and DESKTOP_STARTUP_ID (X11) of the launch, if set.
    std::string activationToken;
    std::string startupID;

    bool operator==(const LaunchRequest&) const = default;

    // The largest encoded request a running program reads; a longer one is dropped unread.
    static constexpr std::size_t maximumEncodedSize = 1 << 20;

    // A tagged header, then one field a record: a kind letter, the value, a NUL. No value
    // holds a NUL (paths and environment values cannot).
    std::string encoded() const;
    // None for bytes that are not such a request: another header, an unknown field, a
    // value with no NUL after it, a path that is not absolute, or more than
    // maximumEncodedSize bytes.
    static std::optional<LaunchRequest> decoded(std::string_view bytes);
};

}  // namespace loomwright
