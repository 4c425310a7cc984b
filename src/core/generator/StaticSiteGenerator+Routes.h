#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/LoomwrightSite.h"
#include "core/model/SiteEntry.h"

// Where every entry of a generated site is written, and the check that the site's
// addresses are sound before anything is written.
namespace loomwright::StaticSiteGenerator {

// Each writer taking a span of entry pointers lets a build hand over its one resolved copy
// of every entry instead of copying them. Those overloads are templates only so that an
// empty `{}` still picks the overload taking the entries themselves, not an ambiguity.

// The folder, relative to the output folder, that receives the entry's "index.html": its
// language route without outer slashes, in the slug's own letter case ("fr/about",
// "Guides/Setup"), or "untitled" when nothing is left.
std::string outputRoute(const SiteEntry& entry, const LoomwrightSite& site);

// Whether the generator writes its own files or folders under this first segment of a
// route ("archive", "tag", "sitemap.xml", ...), compared exactly: lower-case the segment
// first to ask for any letter case. An entry must not take such a route.
bool isReservedFirstSegment(std::string_view segment);

// The longest name, in bytes, that one segment of a route may give a folder: what common
// file systems take.
inline constexpr std::size_t maximumRouteSegmentBytes = 255;
// The longest slug, in bytes, whose pages stay within the path length that file systems
// take wherever the site is built.
inline constexpr std::size_t maximumRouteBytes = 2048;

// Whether the slug can become folders and addresses as written: no control character (C0,
// DEL or C1; browsers drop tabs and line breaks from addresses, so "/\t/host" would lead
// off the site, and file systems refuse NUL), no "/"-separated segment longer than
// `maximumRouteSegmentBytes` and no more than `maximumRouteBytes` in all.
bool isWritableRoute(std::string_view slug);

// Whether an entry's slug passes the route check's safety test: something left without
// outer slashes, no empty, "." or ".." segment inside, no backslash, and `isWritableRoute`.
// (Reserved, shared and language routes are further checks.)
bool isSafeEntrySlug(std::string_view slug);

// The same for a topic, tag or author slug, which names one folder: not empty, ".", or
// "..", no "/" or backslash, and `isWritableRoute`.
bool isSafeCollectionSlug(std::string_view slug);

// Whether a "/"-separated segment of the route is a hidden name (".secret", "notes/.draft",
// `HostLimits::isHiddenName`): the upload leaves it out, so a page there never goes live.
bool hasHiddenSegment(std::string_view route);

// What a route is told apart from other routes by: its percent escapes decoded (when they
// all decode), as a host decodes a request, then lower-cased and composed. Two slugs of one
// key ("caf%C3%A9" and "Café", "%41bc" and "abc") would be one address to a reader.
std::string routeKey(std::string_view route);

// One English sentence per address problem of the entries to be generated and of the
// site's topics, tags, authors and redirects, sorted; empty when the site can be
// generated. Slugs compare by `routeKey`, without regard to language. Besides empty,
// unsafe (including slugs that are not `isWritableRoute`), reserved and shared slugs it
// refuses an entry whose language route is not a plain code (1 to 8 lower-case ASCII
// letters or digits, and not a reserved name), a slug whose first segment is another
// language's route, where that language's pages and home page live, a slug with a hidden
// segment (`hasHiddenSegment`), a slug whose first segment is the name of a file of the
// site's split sitemap ("sitemap-2.xml" on a site of more addresses than one sitemap file
// holds), and a slug that needs a folder where another entry's page is written
// ("news/index.html" beside "news"); these last three name the entry by its title. The
// rules of a sound route are kept here alone: whatever writes pages for entries asks this.
// Never fails.
std::vector<std::string> routeProblems(const LoomwrightSite& site, const std::vector<SiteEntry>& entries);
template <typename = void>
std::vector<std::string> routeProblems(const LoomwrightSite& site, std::span<const SiteEntry* const> entries);
// The same for a generation whose lists, search files and sitemap are made of
// `listingEntries` rather than of the entries that get pages (a preview's).
std::vector<std::string> routeProblems(const LoomwrightSite& site, std::span<const SiteEntry* const> entries,
                                       std::span<const SiteEntry* const> listingEntries);

// Appends a sentence for every item whose slug is empty, holds "/" or a backslash, is "."
// or "..", or is not `isWritableRoute`, one for every item whose slug otherwise starts with
// "." (a hidden name), and one for every `routeKey` that several items' slugs share, naming
// each of those items ("Multiple tags use the URL slug “café”: “Café” and “Encoded”.").
// `kind` is the word for one item: "topic", "tag" or "author".
void validateCollectionRoutes(const std::vector<SiteTag>& items, std::string_view kind,
                              std::vector<std::string>& problems);
void validateCollectionRoutes(const std::vector<SiteAuthor>& items, std::string_view kind,
                              std::vector<std::string>& problems);

}  // namespace loomwright::StaticSiteGenerator
