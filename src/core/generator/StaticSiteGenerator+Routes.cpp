#include "core/generator/StaticSiteGenerator+Routes.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>


#include "core/content/SiteLanguageSupport.h"
#include "core/generator/GeneratorInternal.h"
#include "core/generator/OutputNames.h"
#include "core/generator/RedirectRules.h"
#include "core/generator/StaticSiteGenerator+Collections.h"
#include "core/generator/StaticSiteGenerator+Sitemap.h"
#include "core/support/HostLimits.h"
#include "core/support/ParallelWork.h"
#include "core/support/UnicodeText.h"
#include "core/support/URL.h"

namespace loomwright {

namespace {

// The names below which the generator writes its own files and folders.
constexpr const auto& reservedFirstSegments = OutputNames::all;

constexpr std::string_view openingQuote = "\u201C";
constexpr std::string_view closingQuote = "\u201D";

using UnicodeText::canonicalComposition;
using UnicodeText::lowercased;

std::string_view firstSegment(std::string_view route) {
    return route.substr(0, route.find('/'));
}

bool isReserved(std::string_view segment) {
    return StaticSiteGenerator::isReservedFirstSegment(segment);
}

bool hasUnsafeSegment(std::string_view route) {
    std::size_t start = 0;
    while (true) {
        const auto end = route.find('/', start);
        const std::string_view segment = route.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (segment.empty() || segment == "." || segment == "..") return true;
        if (end == std::string_view::npos) return false;
        start = end + 1;
    }
}

// A language route becomes a folder name: only a short code of plain letters and digits
// is safe there on every file system and host.
bool isPlainLanguageCode(std::string_view code) {
    if (code.empty() || code.size() > 8) return false;
    return std::all_of(code.begin(), code.end(), [](char character) {
        return (character >= 'a' && character <= 'z') || (character >= '0' && character <= '9');
    });
}

std::string quoted(std::string_view text) {
    std::string result;
    result.reserve(text.size() + openingQuote.size() + closingQuote.size());
    result.append(openingQuote).append(text).append(closingQuote);
    return result;
}
// Taken over std::quoted, which argument lookup finds for a std::string.
std::string quoted(const std::string& text) { return quoted(std::string_view(text)); }

std::string quotedTitle(const SiteEntry& entry) {
    return quoted(entry.title.empty() ? std::string_view("Untitled entry") : std::string_view(entry.title));
}

// What routeProblems needs of one entry, worked out once.
struct EntryRoute {
    std::string normalized;                 // without outer slashes, lower-cased
    std::string key;                        // routeKey of the slug without outer slashes
    std::optional<std::string> languageRoute;  // the code before the slug, for another language
};

bool hasOverlongSegment(std::string_view slug) {
    std::size_t start = 0;
    while (start <= slug.size()) {
        const std::size_t end = std::min(slug.find('/', start), slug.size());
        if (end - start > StaticSiteGenerator::maximumRouteSegmentBytes) return true;
        start = end + 1;
    }
    return false;
}

// What the check of one entry's slug compares it with, worked out once for all entries.
struct RouteNeighbours {
    std::unordered_set<std::string> languageRoutes;
    // The names of a split sitemap's files ("sitemap-1.xml", ...): empty when the sitemap is
    // one file, or when no slug could take one of their places.
    std::unordered_set<std::string> sitemapParts;
    // Each normalised route and the first entry whose page is written there.
    std::unordered_map<std::string_view, std::size_t> pageAt;
};

// The first entry whose page, "index.html" in its folder, lies where this route needs a
// folder: at a segment "index.html" after a route that is another entry's.
std::optional<std::size_t> pageInTheWay(std::string_view route, const RouteNeighbours& neighbours) {
    constexpr std::string_view page = "index.html";
    for (std::size_t start = route.find('/'); start != std::string_view::npos; start = route.find('/', start + 1)) {
        const std::string_view rest = route.substr(start + 1);
        if (!rest.starts_with(page) || (rest.size() > page.size() && rest[page.size()] != '/')) continue;
        if (const auto found = neighbours.pageAt.find(route.substr(0, start)); found != neighbours.pageAt.end())
            return found->second;
    }
    return std::nullopt;
}

std::string hiddenNameProblem(std::string_view slug, std::string_view owner, std::string_view hidden) {
    return "The URL slug " + quoted(slug) + " of " + std::string(owner) + " uses the hidden name " + quoted(hidden)
        + ", which is never published.";
}

std::optional<std::string> slugProblem(std::span<const SiteEntry* const> entries, std::size_t index,
                                       const EntryRoute& route, const RouteNeighbours& neighbours) {
    const SiteEntry& entry = *entries[index];
    if (route.normalized.empty()) return quotedTitle(entry) + " needs a URL slug.";
    if (!StaticSiteGenerator::isSafeEntrySlug(entry.slug))
        return "The URL slug " + quoted(entry.slug) + " is not a safe route.";
    const std::string_view first = firstSegment(route.normalized);
    if (isReserved(first)) return "The URL slug " + quoted(entry.slug) + " uses the reserved route " + quoted(first) + ".";
    // In the site's language the slug is the whole route: a first segment that is another
    // language's code lands among that language's pages, on its home page for a lone code.
    if (!route.languageRoute && neighbours.languageRoutes.contains(std::string(first)))
        return "The URL slug " + quoted(entry.slug) + " uses the language route " + quoted(first) + ".";
    if (const auto hidden = HostLimits::firstHiddenName(trimmingSlashes(entry.slug)))
        return hiddenNameProblem(entry.slug, quotedTitle(entry), *hidden);
    if (neighbours.sitemapParts.contains(std::string(first)))
        return "The URL slug " + quoted(entry.slug) + " of " + quotedTitle(entry) + " uses the reserved route "
            + quoted(first) + ".";
    if (const auto other = pageInTheWay(route.normalized, neighbours))
        return "The URL slug " + quoted(entry.slug) + " of " + quotedTitle(entry) + " collides with the page of "
            + quotedTitle(*entries[*other]) + ".";
    return std::nullopt;
}

// Whether the segment could name a file of a split sitemap: "sitemap-" and a number ".xml".
bool looksLikeSitemapPart(std::string_view segment) {
    constexpr std::string_view prefix = "sitemap-";
    constexpr std::string_view suffix = ".xml";
    if (!segment.starts_with(prefix) || !segment.ends_with(suffix)) return false;
    const std::string_view number = segment.substr(prefix.size(), segment.size() - prefix.size() - suffix.size());
    return !number.empty() &&
           std::all_of(number.begin(), number.end(), [](char digit) { return digit >= '0' && digit <= '9'; });
}

// The files a split sitemap of the listed entries takes, exactly as the generation makes
// it; worked out only when a slug could take the place of one, since it costs a pass over
// every listed address.
std::unordered_set<std::string> sitemapParts(const LoomwrightSite& site,
                                             std::span<const SiteEntry* const> listingEntries,
                                             const std::vector<EntryRoute>& routes) {
    if (std::none_of(routes.begin(), routes.end(),
                     [](const EntryRoute& route) { return looksLikeSitemapPart(firstSegment(route.normalized)); }))
        return {};
    std::vector<const SiteEntry*> posts;
    std::vector<const SiteEntry*> indexed;
    for (const SiteEntry* entry : listingEntries) {
        if (entry->kind == SiteEntryKind::post) posts.push_back(entry);
        if (entry->isIndexable()) indexed.push_back(entry);
    }
    std::vector<std::string> collectionRoutes =
        StaticSiteGenerator::collectionRoutes(StaticSiteGenerator::collectionListings(site, posts), site);
    collectionRoutes.push_back("/search/");
    std::vector<std::string> names = StaticSiteGenerator::sitemapFileNames(site, indexed, collectionRoutes);
    return {std::make_move_iterator(names.begin() + 1), std::make_move_iterator(names.end())};
}

std::optional<std::string> languageProblem(const SiteEntry& entry, const EntryRoute& route) {
    if (!route.languageRoute) return std::nullopt;
    const std::string stored = entry.languageCode.value_or("");
    if (!isPlainLanguageCode(*route.languageRoute))
        return "The language code " + quoted(stored) + " of " + quotedTitle(entry) + " is not a safe route.";
    if (isReserved(*route.languageRoute))
        return "The language code " + quoted(stored) + " of " + quotedTitle(entry) + " uses the reserved route "
            + quoted(*route.languageRoute) + ".";
    return std::nullopt;
}

// The positions of the keys that more than one position holds, grouped by key, in the
// order each key first appears (never hash order); empty keys meet nothing.
std::vector<std::vector<std::size_t>> sharedKeys(const std::vector<std::string_view>& keys) {
    std::unordered_map<std::string_view, std::size_t> groupOf;
    std::vector<std::vector<std::size_t>> groups;
    for (std::size_t index = 0; index < keys.size(); ++index) {
        if (keys[index].empty()) continue;
        const auto [group, inserted] = groupOf.try_emplace(keys[index], groups.size());
        if (inserted) groups.emplace_back();
        groups[group->second].push_back(index);
    }
    std::erase_if(groups, [](const std::vector<std::size_t>& group) { return group.size() < 2; });
    return groups;
}

// "“A” and “B” and “C”": the names of a group's members in their order.
std::string joinedNames(const std::vector<std::size_t>& group, const auto& nameAt) {
    std::string names;
    for (const std::size_t index : group) {
        if (!names.empty()) names.append(" and ");
        names.append(nameAt(index));
    }
    return names;
}

void appendSharedSlugProblems(std::span<const SiteEntry* const> entries, const std::vector<EntryRoute>& routes,
                              std::vector<std::string>& problems) {
    std::vector<std::string_view> keys;
    keys.reserve(routes.size());
    for (const EntryRoute& route : routes) keys.push_back(route.key);
    for (const auto& group : sharedKeys(keys)) {
        problems.push_back(joinedNames(group, [&](std::size_t index) { return quotedTitle(*entries[index]); })
                           + " use the same URL slug " + quoted(keys[group.front()]) + ".");
    }
}

template <typename Item>
std::string quotedName(const Item& item) {
    return quoted(item.name.empty() ? std::string_view("Untitled") : std::string_view(item.name));
}

template <typename Item>
void appendCollectionProblems(const std::vector<Item>& items, std::string_view kind, std::vector<std::string>& problems) {
    for (const auto& item : items) {
        if (!StaticSiteGenerator::isSafeCollectionSlug(item.slug)) {
            problems.push_back("The " + std::string(kind) + " " + quotedName(item) + " needs a safe URL slug.");
            continue;
        }
        if (HostLimits::isHiddenName(item.slug)) {
            const std::string owner = "the " + std::string(kind) + " " + quotedName(item);
            problems.push_back(hiddenNameProblem(item.slug, owner, item.slug));
        }
    }

    // Each item of a shared slug is named, as the entries of one slug are.
    std::vector<std::string> slugs;
    slugs.reserve(items.size());
    for (const auto& item : items) slugs.push_back(StaticSiteGenerator::routeKey(item.slug));
    const std::vector<std::string_view> keys(slugs.begin(), slugs.end());
    for (const auto& group : sharedKeys(keys)) {
        problems.push_back("Multiple " + std::string(kind) + "s use the URL slug " + quoted(keys[group.front()]) + ": "
                           + joinedNames(group, [&](std::size_t index) { return quotedName(items[index]); }) + ".");
    }
}

// Ascending scalar order of the composed texts; equal sentences all stay.
void sortProblems(std::vector<std::string>& problems) {
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(problems.size());
    for (auto& problem : problems) keyed.emplace_back(canonicalComposition(problem), std::move(problem));
    std::sort(keyed.begin(), keyed.end());
    problems.clear();
    for (auto& [key, problem] : keyed) problems.push_back(std::move(problem));
}

}  // namespace

bool StaticSiteGenerator::isWritableRoute(std::string_view slug) {
    return slug.size() <= maximumRouteBytes && !UnicodeText::containsControl(slug) && !hasOverlongSegment(slug);
}

bool StaticSiteGenerator::isSafeEntrySlug(std::string_view slug) {
    const std::string_view route = trimmingSlashes(slug);
    return !route.empty() && !hasUnsafeSegment(route) && route.find('\\') == std::string_view::npos
        && isWritableRoute(slug);
}

bool StaticSiteGenerator::isSafeCollectionSlug(std::string_view slug) {
    return !slug.empty() && slug != "." && slug != ".." && slug.find_first_of("/\\") == std::string_view::npos
        && isWritableRoute(slug);
}

bool StaticSiteGenerator::hasHiddenSegment(std::string_view route) {
    return HostLimits::firstHiddenName(trimmingSlashes(route)).has_value();
}

std::string StaticSiteGenerator::routeKey(std::string_view route) {
    if (route.find('%') == std::string_view::npos) return lowercased(route);
    return lowercased(percentDecoded(route).value_or(std::string(route)));
}

bool StaticSiteGenerator::isReservedFirstSegment(std::string_view segment) {
    return std::find(reservedFirstSegments.begin(), reservedFirstSegments.end(), segment) != reservedFirstSegments.end();
}

std::string StaticSiteGenerator::outputRoute(const SiteEntry& entry, const LoomwrightSite& site) {
    const std::string siteRoute = SiteLanguageSupport::route(entry, site);
    const std::string_view route = trimmingSlashes(siteRoute);
    return route.empty() ? std::string("untitled") : std::string(route);
}

std::vector<std::string> StaticSiteGenerator::routeProblems(const LoomwrightSite& site, const std::vector<SiteEntry>& entries) {
    return routeProblems(site, GeneratorInternal::pointersTo(entries));
}

template <typename>
std::vector<std::string> StaticSiteGenerator::routeProblems(const LoomwrightSite& site,
                                                            std::span<const SiteEntry* const> entries) {
    return routeProblems(site, entries, entries);
}

std::vector<std::string> StaticSiteGenerator::routeProblems(const LoomwrightSite& site,
                                                            std::span<const SiteEntry* const> entries,
                                                            std::span<const SiteEntry* const> listingEntries) {
    const std::string siteCode = SiteLanguageSupport::normalizedCode(site.locale);

    std::vector<EntryRoute> routes;
    RouteNeighbours neighbours;
    std::unordered_set<std::string>& languageRoutes = neighbours.languageRoutes;
    for (const auto& language : site.resolvedLanguages()) {
        std::string code = SiteLanguageSupport::normalizedCode(language.code);
        if (code != siteCode) languageRoutes.insert(std::move(code));
    }
    // Each entry's route and problems are its own: worked out on all threads, in pieces, and
    // joined in the entries' order.
    const auto forEachPiece = [&](const auto& work) {
        ParallelWork::forEachRange(entries.size(), 512, ParallelWork::allThreads(), {},
                                   [&](std::size_t begin, std::size_t end) {
                                       for (std::size_t index = begin; index < end; ++index) work(index);
                                   });
    };
    routes.resize(entries.size());
    forEachPiece([&](std::size_t index) {
        const SiteEntry& entry = *entries[index];
        EntryRoute& route = routes[index];
        route.normalized = lowercased(trimmingSlashes(entry.slug));
        route.key = StaticSiteGenerator::routeKey(trimmingSlashes(entry.slug));
        // The same rule as SiteLanguageSupport::route: only an entry's own code that
        // differs from the site's puts a folder in front of its slug.
        if (entry.languageCode) {
            std::string code = SiteLanguageSupport::languageCode(entry, site);
            if (code != siteCode) route.languageRoute = std::move(code);
        }
    });
    for (const EntryRoute& route : routes)
        if (route.languageRoute) languageRoutes.insert(*route.languageRoute);
    neighbours.sitemapParts = sitemapParts(site, listingEntries, routes);
    // Only a route with an "index.html" segment inside can run into another entry's page.
    if (std::any_of(routes.begin(), routes.end(),
                    [](const EntryRoute& route) { return route.normalized.find("/index.html") != std::string::npos; }))
        for (std::size_t index = 0; index < routes.size(); ++index)
            if (!routes[index].normalized.empty()) neighbours.pageAt.try_emplace(routes[index].normalized, index);

    std::vector<std::optional<std::string>> slugProblems(entries.size());
    std::vector<std::optional<std::string>> languageProblems(entries.size());
    forEachPiece([&](std::size_t index) {
        slugProblems[index] = slugProblem(entries, index, routes[index], neighbours);
        languageProblems[index] = languageProblem(*entries[index], routes[index]);
    });
    std::vector<std::string> problems;
    for (std::size_t index = 0; index < entries.size(); ++index) {
        if (slugProblems[index]) problems.push_back(std::move(*slugProblems[index]));
        if (languageProblems[index]) problems.push_back(std::move(*languageProblems[index]));
    }
    appendSharedSlugProblems(entries, routes, problems);

    validateCollectionRoutes(site.resolvedTopics(), "topic", problems);
    validateCollectionRoutes(site.resolvedTags(), "tag", problems);
    validateCollectionRoutes(site.authors, "author", problems);

    if (site.redirects)
        for (auto& problem : RedirectRules::problems(*site.redirects)) problems.push_back(std::move(problem));

    sortProblems(problems);
    return problems;
}

template std::vector<std::string> StaticSiteGenerator::routeProblems<>(
    const LoomwrightSite&, std::span<const SiteEntry* const>);

void StaticSiteGenerator::validateCollectionRoutes(const std::vector<SiteTag>& items, std::string_view kind,
                                                   std::vector<std::string>& problems) {
    appendCollectionProblems(items, kind, problems);
}

void StaticSiteGenerator::validateCollectionRoutes(const std::vector<SiteAuthor>& items, std::string_view kind,
                                                   std::vector<std::string>& problems) {
    appendCollectionProblems(items, kind, problems);
}

}  // namespace loomwright
