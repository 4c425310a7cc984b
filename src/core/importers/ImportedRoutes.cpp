#include "importers/ImportedRoutes.h"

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

}  // namespace

bool ImportedRoutes::isTaken(const std::string& slug) const {
    const std::string key = routeKey(slug);
    return used_.contains(key) || StaticSiteGenerator::isReservedFirstSegment(std::string_view(key).substr(0, key.find('/')));
}

std::string ImportedRoutes::unique(const std::string& slug) {
    std::string candidate = slug;
    for (int suffix = 2; isTaken(candidate); ++suffix) candidate = slug + "-" + std::to_string(suffix);
    if (candidate != slug) ++renamed_;
    used_.insert(routeKey(candidate));
    return candidate;
}

}  // namespace loomwright
