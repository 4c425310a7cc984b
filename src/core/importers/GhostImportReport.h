#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace loomwright {

// What a Ghost export brought in. `tags` counts the imported topics. So that every page can
// be built, `renamedRoutes` counts the slugs given a numbered suffix because another entry,
// topic or author or one of the generator's own pages already used them, and
// `unbuildableRoutes` the entry, topic and author slugs that could not be built as written
// and were given a safe form (ImportedRoutes).
struct GhostImportReport {
    std::int64_t posts = 0;
    std::int64_t pages = 0;
    std::int64_t drafts = 0;
    std::int64_t scheduled = 0;
    std::int64_t restricted = 0;
    std::int64_t tags = 0;
    std::int64_t authors = 0;
    std::int64_t remoteImages = 0;
    std::int64_t analyticsRows = 0;
    std::int64_t renamedRoutes = 0;
    std::int64_t unbuildableRoutes = 0;

    // One line per count that calls for a look after the import, made afresh from the
    // counts on every call, in a fixed order.
    std::vector<std::string> reviewNotes() const;

    bool operator==(const GhostImportReport&) const = default;
};

}  // namespace loomwright
