/*
 * Makes random identifiers from UUIDs and finds free slugs by asking the caller's predicate.
 */
#include "app/model/ModelIdentifiers.h"

#include <algorithm>
#include <cctype>

#include "core/support/UUID.h"

namespace loomwright {

std::string newIdentifier() {
    return UUID::random().uuidString();
}

std::string newLowercaseIdentifier() {
    std::string text = UUID::random().uuidString();
    // The unsigned char parameter keeps negative char values out of std::tolower, where they are
    // undefined.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char character) { return static_cast<char>(std::tolower(character)); });
    return text;
}

std::string uniqueSlug(const std::string& base, const std::function<bool(const std::string&)>& taken) {
    if (!taken(base)) return base;
    // With "a" and "a-2" taken, the result is "a-3".
    for (int suffix = 2;; ++suffix) {
        std::string candidate = base + "-" + std::to_string(suffix);
        if (!taken(candidate)) return candidate;
    }
}

}  // namespace loomwright
