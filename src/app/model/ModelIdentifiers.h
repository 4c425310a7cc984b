#pragma once

#include <functional>
#include <string>

namespace loomwright {

// Identifiers the window model gives the things a person creates: entries, folders,
// topics, tags, authors, blocks and sections get upper-case UUID text; language versions
// and translation groups the same form in lower case.
std::string newIdentifier();
std::string newLowercaseIdentifier();

// The first of base, base-2, base-3, … that `taken` does not claim. Slugs compare exactly.
std::string uniqueSlug(const std::string& base, const std::function<bool(const std::string&)>& taken);

}  // namespace loomwright
