#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/model/SiteContentRecords.h"

namespace loomwright {

// The entry routes an import has handed out so far, so that every imported page can be
// built: no two entries share a slug (letter case and outer slashes aside), none takes a
// folder the generator writes itself ("archive", "tag", "search", ...), and every slug can
// become folders and addresses (`safeForm`).
class ImportedRoutes {
public:
    // How many slugs had to change: those that could not be built as written, and those
    // that only took a numbered suffix because the slug was taken.
    struct Changes {
        std::int64_t madeSafe = 0;
        std::int64_t numbered = 0;

        Changes& operator+=(const Changes& other) {
            madeSafe += other.madeSafe;
            numbered += other.numbered;
            return *this;
        }
        bool operator==(const Changes&) const = default;
    };

    // The safe form of `slug`, when it is free, else the first free of that form + "-2",
    // "-3", ...; the result is taken from then on, and a changed slug is counted in
    // `changes()`.
    std::string unique(const std::string& slug);

    const Changes& changes() const noexcept { return changes_; }

    // The slug as the generator can build it (StaticSiteGenerator::isSafeEntrySlug):
    // control characters dropped, backslashes turned into hyphens, empty, "." and ".."
    // segments left out, every segment longer than a file name shortened and given a suffix
    // made from its whole text, so that two long segments with the same beginning stay
    // apart, and the same for a slug too long as a whole. A slug that needs none of this
    // comes back unchanged; one with nothing left but slashes becomes "untitled".
    static std::string safeForm(std::string_view slug);

    // Gives every topic, tag or author slug of the list a form the generator can build
    // (StaticSiteGenerator::isSafeCollectionSlug: as `safeForm`, with slashes turned into
    // hyphens), and keeps slugs apart: of several records with one slug (letter case aside)
    // the first keeps it and the others take a numbered suffix, as does a changed slug that
    // meets another.
    static Changes makeSafe(std::vector<SiteTag>& records);
    static Changes makeSafe(std::vector<SiteAuthor>& records);

private:
    bool isTaken(const std::string& slug) const;

    std::unordered_set<std::string> used_;
    Changes changes_;
};

}  // namespace loomwright
