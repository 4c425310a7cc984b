#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>

namespace loomwright {

// The entry routes an import has handed out so far, so that every imported page can be
// built: no two entries share a slug (letter case and outer slashes aside) and none takes a
// folder the generator writes itself ("archive", "tag", "search", ...).
class ImportedRoutes {
public:
    // `slug` when it is free, else the first free of slug + "-2", "-3", ...; the result is
    // taken from then on, and a changed slug is counted in `renamed()`.
    std::string unique(const std::string& slug);

    std::int64_t renamed() const noexcept { return renamed_; }

private:
    bool isTaken(const std::string& slug) const;

    std::unordered_set<std::string> used_;
    std::int64_t renamed_ = 0;
};

}  // namespace loomwright
