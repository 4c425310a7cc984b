#pragma once

#include <functional>
#include <string>

namespace loomwright {

// A fresh random identifier as the site stores it: 36 upper-case hexadecimal characters
// with hyphens.
std::string newIdentifier();
// The same, in lower case.
std::string newLowercaseIdentifier();
// The first of base, base-2, base-3, … that `taken` does not hold.
std::string uniqueSlug(const std::string& base, const std::function<bool(const std::string&)>& taken);

}  // namespace loomwright
