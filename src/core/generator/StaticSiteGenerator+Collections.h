#pragma once

// The paged list pages of a generated site (the archive and one collection per topic, tag
// and author), the not-found page and the search page.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/generator/StaticSiteGenerator+EntryPages.h"
#include "core/model/LoomwrightSite.h"
#include "core/model/SiteEntry.h"
#include "core/support/Date.h"
#include "core/support/DateFormatting.h"

namespace loomwright::GeneratorInternal {
struct GenerationContext;
struct SharedDocumentParts;
}

namespace loomwright::StaticSiteGenerator {

// Each writer taking a span of entry pointers lets a build hand over its one resolved copy
// of every entry instead of copying them. Those overloads are templates only so that an
// empty `{}` still picks the overload taking the entries themselves, not an ambiguity.

// Writes one collection as pages of `resolvedArchivePageSize` cards: the first page to
// basePath + "/index.html", page n to basePath + "/page/n/index.html", at least one page
// even with no posts. `posts` are already in display order; `basePath` has no outer
// slashes ("archive", "topic/travel"). For every page written it adds 1 to
// `filesWritten` and appends the page's site path ("/archive/", "/archive/page/2/") to
// `routes`. Throws the writer's FileSystemError at the first page that cannot be written;
// what earlier pages added stays. `now` gives the footer's year.
void writeCollectionPages(std::string_view title, std::string_view description, const std::vector<SiteEntry>& posts,
                          const LoomwrightSite& site, std::string_view basePath,
                          const std::filesystem::path& output, std::int64_t& filesWritten,
                          std::vector<std::string>& routes, Date now = currentDate());
// The same for a build: the posts by pointer, and the header and footer (with the year of
// the context's moment) worked out once for all pages.
void writeCollectionPages(std::string_view title, std::string_view description,
                          std::span<const SiteEntry* const> posts, const LoomwrightSite& site,
                          std::string_view basePath, const std::filesystem::path& output,
                          std::int64_t& filesWritten, std::vector<std::string>& routes,
                          const GeneratorInternal::GenerationContext& context);

// How many pages a collection of `postCount` posts has: at least one.
std::int64_t collectionPageCount(std::size_t postCount, const LoomwrightSite& site);

// The site path of page `page` of the collection whose first page is `basePath`:
// "/archive/", "/archive/page/2/".
std::string collectionPagePath(std::string_view basePath, std::int64_t page);

// One collection a generation writes pages for: the archive, a topic, a tag or an author.
struct CollectionListing {
    std::string title;
    std::string description;
    std::vector<const SiteEntry*> posts;  // in the order of the posts given
    std::string basePath;                 // "archive", "topic/travel"
};

// The collections of a generation that lists `posts` (newest first), in the order their
// pages are written: the archive, even without posts; then each resolved topic, each tag
// (only when the site keeps a topics list of its own) and each author that at least one of
// the posts carries. Works on up to `threadCount` threads.
std::vector<CollectionListing> collectionListings(const LoomwrightSite& site, std::span<const SiteEntry* const> posts,
                                                  unsigned threadCount = 1);

// The collections the pages of the same output may link: every one of `collections`.
CollectionPages collectionPages(std::span<const CollectionListing> collections);

// The site path of every page of the collections, in the order written: what the sitemap
// lists of them.
std::vector<std::string> collectionRoutes(std::span<const CollectionListing> collections, const LoomwrightSite& site);

// One page of a collection as `writeCollectionPages` writes it for a build, unwritten, so a
// build can make the pages of one collection on several threads.
struct CollectionPage {
    std::string path;  // its site path: "/archive/", "/archive/page/2/"
    std::string html;
};
CollectionPage collectionPage(std::string_view title, std::string_view description,
                              std::span<const SiteEntry* const> posts, const LoomwrightSite& site,
                              std::string_view basePath, std::int64_t page, const DateFormatter& dates,
                              const GeneratorInternal::GenerationContext& context);

// The bar of previous and next links of a collection page, with site-rooted links; the
// empty text when the collection has a single page.
std::string pagination(std::string_view basePath, std::int64_t page, std::int64_t pageCount);

// The complete document of "404.html". A host serves it at whatever address was missing, so
// its addresses are site-rooted, below the base address's path when it has one.
std::string notFoundPage(const LoomwrightSite& site, Date now = currentDate());
// The same page with what a build has worked out once for all its pages: its header,
// announcement and footer are the context's.
std::string notFoundPage(const LoomwrightSite& site, const GeneratorInternal::GenerationContext& context);

// The complete document of "search/index.html": the search form, the entries' search
// records embedded as JSON and the script that searches them in the browser. Throws
// JSONEncodingError when the records cannot be encoded.
std::string searchPage(const LoomwrightSite& site, const std::vector<SiteEntry>& entries, Date now = currentDate());
template <typename = void>
std::string searchPage(const LoomwrightSite& site, std::span<const SiteEntry* const> entries, Date now = currentDate());

// The search page around a search index already made (the text of "search-index.json"),
// so that a build makes the index once for both files.
std::string searchPageWithIndex(const LoomwrightSite& site, std::string_view searchIndexText, Date now);

// The search page of a site whose records are in files of their own: it embeds the list of
// those files' site-rooted addresses (a JSON array of texts, the text of
// "search-index.json" then) and loads them all before it searches, as the page with the
// records embedded searches them.
std::string searchPageWithRecordFiles(const LoomwrightSite& site, std::string_view recordFileList, Date now);
// The same around the header, announcement and footer given.
std::string searchPageWithRecordFiles(const LoomwrightSite& site, std::string_view recordFileList,
                                      const GeneratorInternal::SharedDocumentParts& shared);

// The search page without its records: the text before and after them. The page of any
// search index is `before`, the index made safe inside the script element, and `after`,
// byte for byte what searchPageWithIndex makes; so a build knows the page's size for an
// index without making the page, and makes it copying the tens of megabytes of a big
// site's records once.
struct SearchPageFrame {
    std::string before;
    std::string after;
};
SearchPageFrame searchPageFrame(const LoomwrightSite& site, Date now);
SearchPageFrame searchPageFrame(const LoomwrightSite& site, const GeneratorInternal::SharedDocumentParts& shared);
std::string searchPageWithIndex(const SearchPageFrame& frame, std::string_view searchIndexText);
std::size_t searchPageSize(const SearchPageFrame& frame, std::string_view searchIndexText);

}  // namespace loomwright::StaticSiteGenerator
