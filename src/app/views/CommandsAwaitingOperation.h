#pragma once

#include <array>
#include <string_view>

namespace loomwright {

// The controls, by their exact text, whose model operation or sheet comes with a later
// part of the program: the publication overview and review, published versions, the
// portable copy and duplicating an entry. They stay in place with their text, shortcut and
// enabling rule, and are disabled until their operation exists; remove a text here when
// its operation lands.
inline constexpr std::array<std::string_view, 1> commandsAwaitingOperation{
    // menu bar
    "Create Portable Copy…",
};

inline bool awaitsOperation(std::string_view text) {
    for (std::string_view pending : commandsAwaitingOperation) {
        if (text == pending) return true;
    }
    return false;
}

}  // namespace loomwright
