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
    // The safe form of `slug`, when it is free, else the first free of that form + "-2",
    // "-3", ...; the result is taken from then on, and a changed slug is counted in
    // `renamed()`.
    std::string unique(const std::string& slug);

    std::int64_t renamed() const noexcept { return renamed_; }

    // The slug as the generator can write it (StaticSiteGenerator::isWritableRoute):
    // control characters dropped, every segment longer than a file name may be shortened
    // and given a suffix made from its whole text, so that two long segments with the same
    // beginning stay apart, and the same for a slug too long as a whole. A slug that needs
    // none of this comes back unchanged; one with nothing left but slashes becomes
    // "untitled".
    static std::string safeForm(std::string_view slug);

    // Gives every topic, tag or author slug of the list its safe form; a slug that had to
    // change and then meets another record's slug (letter case aside) gets a numbered
    // suffix. Returns how many slugs changed.
    static std::int64_t makeSafe(std::vector<SiteTag>& records);
    static std::int64_t makeSafe(std::vector<SiteAuthor>& records);

private:
    bool isTaken(const std::string& slug) const;

    std::unordered_set<std::string> used_;
    std::int64_t renamed_ = 0;
};

}  // namespace loomwright
