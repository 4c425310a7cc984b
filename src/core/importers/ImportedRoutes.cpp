#include "importers/ImportedRoutes.h"

#include <algorithm>
#include <string_view>

#include "generator/StaticSiteGenerator+Routes.h"
#include "support/UnicodeText.h"

namespace loomwright {

namespace {

// The form in which two slugs are the same route: lower case, no slashes at either end.
std::string routeKey(std::string_view slug) {
    const auto first = slug.find_first_not_of('/');
    if (first == std::string_view::npos) return {};
    return UnicodeText::lowercased(slug.substr(first, slug.find_last_not_of('/') - first + 1));
}

bool hasReservedFirstSegment(std::string_view key) {
    return StaticSiteGenerator::isReservedFirstSegment(key.substr(0, key.find('/')));
}

// The slug with a numbered suffix at the end of its last segment, or, when its first
// segment is one of the generator's folders, at the end of that segment ("tag/travel"
// becomes "tag-2/travel"), since no suffix further on could ever free it. Slashes around
// the slug stay where they are.
std::string suffixed(const std::string& slug, int number) {
    const std::string suffix = "-" + std::to_string(number);
    const std::size_t start = slug.find_first_not_of('/');
    if (start == std::string::npos) return slug + suffix;
    const std::size_t end = hasReservedFirstSegment(routeKey(slug)) ? std::min(slug.find('/', start), slug.size())
                                                                    : slug.find_last_not_of('/') + 1;
    return slug.substr(0, end) + suffix + slug.substr(end);
}

}  // namespace

bool ImportedRoutes::isTaken(const std::string& slug) const {
    const std::string key = routeKey(slug);
    return used_.contains(key) || hasReservedFirstSegment(key);
}

std::string ImportedRoutes::unique(const std::string& slug) {
    std::string candidate = slug;
    for (int number = 2; isTaken(candidate); ++number) candidate = suffixed(slug, number);
    if (candidate != slug) ++renamed_;
    used_.insert(routeKey(candidate));
    return candidate;
}

}  // namespace loomwright
