#include "model/ModelIdentifiers.h"

#include "support/UnicodeText.h"
#include "support/UUID.h"

namespace loomwright {

std::string newIdentifier() { return UUID::random().uuidString(); }

std::string newLowercaseIdentifier() { return UnicodeText::asciiLowercased(newIdentifier()); }

std::string uniqueSlug(const std::string& base, const std::function<bool(const std::string&)>& taken) {
    if (!taken(base)) return base;
    for (int suffix = 2;; ++suffix) {
        std::string candidate = base + "-" + std::to_string(suffix);
        if (!taken(candidate)) return candidate;
    }
}

}  // namespace loomwright
