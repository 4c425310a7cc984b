#pragma once

#include <cstdint>

namespace loomwright {

// How a build differs from the last successful publication, in files. All zero is the
// value before any comparison.
struct PublicationChanges {
    std::int64_t added = 0;      // paths the last publication did not have
    std::int64_t changed = 0;    // same path, different bytes
    std::int64_t removed = 0;    // paths of the last publication the build no longer has
    std::int64_t unchanged = 0;  // same path, same bytes

    bool hasChanges() const { return added + changed + removed > 0; }

    bool operator==(const PublicationChanges&) const = default;
};

}  // namespace loomwright
