#pragma once

#include <array>
#include <string_view>

namespace loomwright {

// The controls, by their exact text, whose model operation or sheet comes with a later
// part of the program: the publication overview and review, published versions, the
// import summary, analytics, media, the portable copy, installing updates, duplicating an entry, Theme Studio and the content library. They
// stay in place with their text, shortcut and enabling rule, and are disabled until their
// operation exists; remove a text here when its operation lands.
inline constexpr std::array<std::string_view, 13> commandsAwaitingOperation{
    // menu bar
    "Update to", "Ghost Analytics…", "Duplicate Post or Page",
    "Create Portable Copy…", "Design Site…", "Content Library…", "Media Library…",
    "Publication Overview…", "Media Housekeeping…", "Import Summary…", "Published Versions…",
    // top bar
    "Design", "Review",
};

inline bool awaitsOperation(std::string_view text) {
    for (std::string_view pending : commandsAwaitingOperation) {
        if (text == pending) return true;
    }
    // The update item's text carries the version ("Update to 1.2.0…").
    return text.starts_with("Update to ") || text == "Installing Update…";
}

}  // namespace loomwright
