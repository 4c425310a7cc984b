#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "core/model/LoomwrightSite.h"
#include "core/model/SiteEntry.h"
#include "core/support/HostLimits.h"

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
// breaks, are dropped from every value, so the document is always well-formed and one line;
// addresses are then percent-encoded as RFC 3986 asks ("/caf%C3%A9/"), keeping escapes
// already written. Never fails.
std::string sitemap(const LoomwrightSite& site, const std::vector<SiteEntry>& entries,
                    const std::vector<std::string>& collectionRoutes);
template <typename = void>
std::string sitemap(const LoomwrightSite& site, std::span<const SiteEntry* const> entries,
                    const std::vector<std::string>& collectionRoutes);

// The most addresses one sitemap file may list (the sitemaps protocol's limit).
inline constexpr std::size_t sitemapAddressLimit = 50'000;

// The most bytes one sitemap file may hold: the host's limit for a file, less a margin, so
// that each file and the sitemap index naming them are published (the protocol's own limit,
// 50 MB, is larger).
inline constexpr std::size_t sitemapFileSizeLimit =
    static_cast<std::size_t>(HostLimits::maximumFileSize) - 1024 * 1024;

// One file of a site's sitemap: its name at the root of the site, and its text.
struct SitemapFile {
    std::string name;
    std::string text;

    bool operator==(const SitemapFile&) const = default;
};

// The sitemap files of a generated site. Up to `addressLimit` addresses in at most
// `byteLimit` bytes, "sitemap.xml" alone, byte for byte what `sitemap` makes. Beyond either,
// as the protocol asks, the URL set is cut into "sitemap-1.xml", "sitemap-2.xml", ... in the
// same order, each filled while it stays within both limits, and "sitemap.xml" is the
// sitemap index that names them (with the latest day of each), so that whatever names
// "sitemap.xml" still finds every address. The same files on one thread or many. Never
// fails.
std::vector<SitemapFile> sitemapFiles(const LoomwrightSite& site, std::span<const SiteEntry* const> entries,
                                      const std::vector<std::string>& collectionRoutes,
                                      std::size_t addressLimit = sitemapAddressLimit,
                                      std::size_t byteLimit = sitemapFileSizeLimit);

// The names of those files, in the same order ("sitemap.xml" first), worked out without
// keeping their text: where the route check looks for an entry that would stand in a
// sitemap file's place.
std::vector<std::string> sitemapFileNames(const LoomwrightSite& site, std::span<const SiteEntry* const> entries,
                                          const std::vector<std::string>& collectionRoutes,
                                          std::size_t addressLimit = sitemapAddressLimit,
                                          std::size_t byteLimit = sitemapFileSizeLimit);

}  // namespace loomwright::StaticSiteGenerator
