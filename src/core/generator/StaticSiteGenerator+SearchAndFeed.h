#pragma once

// The machine-readable lists of a generated site: the search records ("search-index.json",
// also embedded in the search page) and the RSS feed ("rss.xml").

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/model/LoomwrightSite.h"
#include "core/model/SiteEntry.h"
#include "core/support/Date.h"

namespace loomwright::GeneratorInternal {
struct GenerationContext;
}

namespace loomwright::StaticSiteGenerator {

// Each writer taking a span of entry pointers lets a build hand over its one resolved copy
// of every entry instead of copying them. Those overloads are templates only so that an
// empty `{}` still picks the overload taking the entries themselves, not an ambiguity.

// What the search page knows of one searchable entry.
struct SearchRecord {
    std::string title;
    std::string url;      // the entry's language route, site-rooted
    std::string excerpt;  // the excerpt, else the first 220 characters of the plain text
    std::string text;     // the plain text, else the Markdown, else Markdown made from the HTML
    std::vector<std::string> topics;
    std::vector<std::string> tags;
    std::vector<std::string> authors;

    bool operator==(const SearchRecord&) const = default;
};

// One record per entry, in the given order. Topics, tags and authors are named in site
// order.
std::vector<SearchRecord> searchRecords(const std::vector<SiteEntry>& entries, const LoomwrightSite& site);
template <typename = void>
std::vector<SearchRecord> searchRecords(std::span<const SiteEntry* const> entries, const LoomwrightSite& site);

// The records as one pretty-printed JSON array with sorted keys and unescaped slashes.
// Throws JSONEncodingError when encoding fails.
std::string searchIndex(const std::vector<SiteEntry>& entries, const LoomwrightSite& site);
template <typename = void>
std::string searchIndex(std::span<const SiteEntry* const> entries, const LoomwrightSite& site);
// The same text made on up to `threadCount` threads, a few hundred records to a piece.
std::string searchIndex(std::span<const SiteEntry* const> entries, const LoomwrightSite& site, unsigned threadCount);
// The same with each record's plain `text` cut to its first `textLimit` graphemes (none: whole).
std::string searchIndex(std::span<const SiteEntry* const> entries, const LoomwrightSite& site, unsigned threadCount,
                        std::optional<std::size_t> textLimit);

// The most either search file may hold, so that both stay well within what a host takes
// for one file (26,214,400 bytes for Cloudflare Pages).
inline constexpr std::size_t searchFileSizeLimit = 20 * 1024 * 1024;

// The most the texts of all records may add up to (JSON-escaped) when the records lie in
// files of their own. The page's first search fetches, parses and lower-cases every one of
// those files; a site of a hundred thousand entries has about 32 MiB of records without
// their texts, and this at most doubles what that first search waits for (hosts compress
// JSON several times over on the way). On such a site it leaves each record a few hundred
// graphemes of its text.
inline constexpr std::size_t searchTextBudget = 32 * 1024 * 1024;

// The fewest graphemes of each record's text worth keeping once texts are cut: about two
// sentences beyond the excerpt. Fewer finds little that the title and excerpt do not, so a
// cut that short leaves the texts out altogether (and the site check says so).
inline constexpr std::size_t searchTextUsefulLength = 200;

// One file of search records, for a site whose records do not fit in one file.
struct SearchRecordFile {
    std::string path;  // below the output folder: "search/records-1.json", ...
    std::string text;  // a JSON array of records, as "search-index.json" holds them

    bool operator==(const SearchRecordFile&) const = default;
};

// "search-index.json" and the text of "search/index.html", and the files of records that
// the page loads when there are too many records for one file.
struct SearchFiles {
    std::string index;
    std::string page;
    std::vector<SearchRecordFile> recordFiles;
    // Whether the records go without their texts although some entry has one: the page then
    // finds entries by their titles, excerpts, topics and authors only.
    bool leavesOutTexts = false;
};

// The site's search files: byte for byte the whole records when both fit in
// `fileSizeLimit`; otherwise every record's plain `text` is cut to the same number of
// graphemes, the largest with which both fit (titles, addresses, excerpts, topics, tags and
// authors are never cut). When that leaves fewer than searchTextUsefulLength graphemes of a
// text, or the records do not fit in one file even without their texts (a site of many
// tens of thousands of entries), the records go into record files of at most
// `fileSizeLimit` each, in their order, with their texts cut evenly to fit `textBudget`
// together: texts shorter than the common cut stay whole, longer ones are cut to it, the
// largest cut that fits the budget and leaves every record room in a file of its own. A cut
// shorter than searchTextUsefulLength leaves the texts out. "search-index.json" and the page
// then hold the list of those files' site-rooted addresses, and the page loads them. Build
// and preview both write these; the bytes are the same on any number of threads.
SearchFiles searchFiles(std::span<const SiteEntry* const> entries, const LoomwrightSite& site, Date now,
                        unsigned threadCount, std::size_t fileSizeLimit = searchFileSizeLimit,
                        std::size_t textBudget = searchTextBudget);
// The same files with what a build has worked out once for all its pages: the search page's
// header, announcement and footer are the context's.
SearchFiles searchFiles(std::span<const SiteEntry* const> entries, const LoomwrightSite& site,
                        const GeneratorInternal::GenerationContext& context, unsigned threadCount,
                        std::size_t fileSizeLimit = searchFileSizeLimit, std::size_t textBudget = searchTextBudget);

// The text of "rss.xml": an RSS 2.0 channel with the first 30 of `posts`, in the order
// given. Characters that XML 1.0 does not allow are left out of every value, so an
// imported title with a stray control character cannot make the feed unreadable. Never
// fails.
std::string feed(const LoomwrightSite& site, const std::vector<SiteEntry>& posts);
template <typename = void>
std::string feed(const LoomwrightSite& site, std::span<const SiteEntry* const> posts);

// An ISO 8601 time stamp (with or without fractional seconds) as an RFC 822 date in GMT,
// "Tue, 05 Mar 2024 08:30:00 GMT"; none for no text or one that does not read.
std::optional<std::string> rssDate(const std::optional<std::string>& publishedAt);

}  // namespace loomwright::StaticSiteGenerator
