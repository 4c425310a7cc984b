#pragma once

#include <span>
#include <string>
#include <vector>

#include "core/model/LoomwrightSite.h"
#include "core/model/SiteEntry.h"

// The text of `sitemap.xml`: which addresses of the generated site exist, when each last
// changed, and which feature image belongs to each entry page.
namespace loomwright::StaticSiteGenerator {

// Each writer taking a span of entry pointers lets a build hand over its one resolved copy
// of every entry instead of copying them. Those overloads are templates only so that an
// empty `{}` still picks the overload taking the entries themselves, not an ambiguity.

// A sitemaps 0.9 URL set with the image extension 1.1, on one line without a final line
// feed: the home page, every given entry at its language route (with its feature image),
// then every collection route, all as absolute addresses. The home page and collections
// carry the latest entry day as `lastmod`. An empty URL set when the site's discovery
// settings turn search indexing off. Characters that XML 1.0 cannot hold, and tabs and line
// breaks, are dropped from every value, so the document is always well-formed and one line.
// Never fails.
std::string sitemap(const LoomwrightSite& site, const std::vector<SiteEntry>& entries,
                    const std::vector<std::string>& collectionRoutes);
template <typename = void>
std::string sitemap(const LoomwrightSite& site, std::span<const SiteEntry* const> entries,
                    const std::vector<std::string>& collectionRoutes);

}  // namespace loomwright::StaticSiteGenerator
