#include "core/generator/StaticSiteGenerator+Routes.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>


#include "core/content/SiteLanguageSupport.h"
#include "core/generator/GeneratorInternal.h"
#include "core/generator/RedirectRules.h"
#include "core/support/ParallelWork.h"
#include "core/support/UnicodeText.h"
#include "core/support/URL.h"

namespace loomwright {

namespace {

// The names below which the generator writes its own files and folders.
constexpr std::array<std::string_view, 16> reservedFirstSegments{
    "assets", "topic", "tag", "author",
    "archive", "search", "search-index.json", "404.html",
    "sitemap.xml", "rss.xml", "robots.txt", "llms.txt",
    "llms-full.txt", "_headers", "_redirects", "index.html",
};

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

std::string quotedTitle(const SiteEntry& entry) {
    return quoted(entry.title.empty() ? std::string_view("Untitled entry") : std::string_view(entry.title));
}

// What routeProblems needs of one entry, worked out once.
struct EntryRoute {
    std::string normalized;                 // without outer slashes, lower-cased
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

std::optional<std::string> slugProblem(const SiteEntry& entry, const EntryRoute& route,
                                       const std::unordered_set<std::string>& languageRoutes) {
    if (route.normalized.empty()) return quotedTitle(entry) + " needs a URL slug.";
    if (!StaticSiteGenerator::isSafeEntrySlug(entry.slug))
        return "The URL slug " + quoted(entry.slug) + " is not a safe route.";
    const std::string_view first = firstSegment(route.normalized);
    if (isReserved(first)) return "The URL slug " + quoted(entry.slug) + " uses the reserved route " + quoted(first) + ".";
    // In the site's language the slug is the whole route: a first segment that is another
    // language's code lands among that language's pages, on its home page for a lone code.
    if (!route.languageRoute && languageRoutes.contains(std::string(first)))
        return "The URL slug " + quoted(entry.slug) + " uses the language route " + quoted(first) + ".";
    return std::nullopt;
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

void appendSharedSlugProblems(std::span<const SiteEntry* const> entries, const std::vector<EntryRoute>& routes,
                              std::vector<std::string>& problems) {
    std::unordered_map<std::string_view, std::vector<std::size_t>> groups;
    std::vector<std::string_view> order;  // first appearance, never hash order
    for (std::size_t index = 0; index < entries.size(); ++index) {
        const std::string_view route = routes[index].normalized;
        if (route.empty()) continue;
        auto [group, inserted] = groups.try_emplace(route);
        if (inserted) order.push_back(route);
        group->second.push_back(index);
    }
    for (const std::string_view route : order) {
        const auto& members = groups.at(route);
        if (members.size() < 2) continue;
        std::string sentence;
        for (const std::size_t index : members) {
            if (!sentence.empty()) sentence.append(" and ");
            sentence.append(quotedTitle(*entries[index]));
        }
        sentence.append(" use the same URL slug ").append(quoted(route)).append(".");
        problems.push_back(std::move(sentence));
    }
}

template <typename Item>
void appendCollectionProblems(const std::vector<Item>& items, std::string_view kind, std::vector<std::string>& problems) {
    std::vector<std::string> slugs;
    slugs.reserve(items.size());
    for (const auto& item : items) slugs.push_back(lowercased(item.slug));

    for (std::size_t index = 0; index < items.size(); ++index) {
        if (StaticSiteGenerator::isSafeCollectionSlug(items[index].slug)) continue;
        const std::string_view name = items[index].name.empty() ? std::string_view("Untitled") : std::string_view(items[index].name);
        problems.push_back("The " + std::string(kind) + " " + quoted(name) + " needs a safe URL slug.");
    }

    std::unordered_map<std::string_view, std::size_t> counts;
    std::vector<std::string_view> order;
    for (const auto& slug : slugs) {
        if (slug.empty()) continue;
        if (counts[slug]++ == 0) order.push_back(slug);
    }
    for (const std::string_view slug : order)
        if (counts.at(slug) > 1) problems.push_back("Multiple " + std::string(kind) + "s use the URL slug " + quoted(slug) + ".");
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
    const std::string siteCode = SiteLanguageSupport::normalizedCode(site.locale);

    std::vector<EntryRoute> routes;
    std::unordered_set<std::string> languageRoutes;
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
        // The same rule as SiteLanguageSupport::route: only an entry's own code that
        // differs from the site's puts a folder in front of its slug.
        if (entry.languageCode) {
            std::string code = SiteLanguageSupport::languageCode(entry, site);
            if (code != siteCode) route.languageRoute = std::move(code);
        }
    });
    for (const EntryRoute& route : routes)
        if (route.languageRoute) languageRoutes.insert(*route.languageRoute);

    std::vector<std::optional<std::string>> slugProblems(entries.size());
    std::vector<std::optional<std::string>> languageProblems(entries.size());
    forEachPiece([&](std::size_t index) {
        slugProblems[index] = slugProblem(*entries[index], routes[index], languageRoutes);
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
