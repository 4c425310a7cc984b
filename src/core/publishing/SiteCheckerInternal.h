#pragma once

// The steps of the site check, shared by its source files and open to their tests.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/generator/StaticSiteGenerator+SearchAndFeed.h"
#include "core/model/LoomwrightSite.h"
#include "core/publishing/SiteCheckReport.h"
#include "core/support/Date.h"

namespace loomwright::SiteChecker {

// The host of the address links are resolved against: a reserved name that no real site
// can have, so a link counts as internal exactly when it resolves to this host.
inline constexpr std::string_view placeholderHost = "site-check.loomwright.invalid";
inline constexpr std::string_view placeholderBase = "https://site-check.loomwright.invalid";

// A colour of the design in the 0…1 range per channel.
struct RGBColor {
    double red = 0;
    double green = 0;
    double blue = 0;

    // Exactly "#" and six hexadecimal digits of either case; nothing before or after.
    static std::optional<RGBColor> fromHex(std::string_view text);
    // Relative luminance with linearised channels.
    double luminance() const;

    bool operator==(const RGBColor&) const = default;
};

// (lighter + 0.05) / (darker + 0.05), from 1 to 21.
double contrastRatio(const RGBColor& first, const RGBColor& second);

std::vector<SiteCheckFinding> colorFindings(const LoomwrightSite& site);
std::vector<SiteCheckFinding> compositionFindings(const LoomwrightSite& site);

// A site path in canonical form: one "/" in front and one at the end ("/" for the root),
// the folder between as `StaticSiteGenerator::pageFolder` reads it ("index.html" at the end
// dropped). Letter case, escapes and inner "//" stay as written.
std::string normalizedRoute(std::string_view path);

// The normalized routes the build publishes for the given (public) entries: the fixed
// files, the entries, and the topic, tag and author pages their posts give rise to.
std::set<std::string> publicRoutes(const LoomwrightSite& site, const std::vector<SiteEntry>& entries);

// The normalized route a link leads to when it stays on the site, resolved against `base`
// as a browser would; none for fragments, queries, protocol-relative links, links with a
// scheme and anything that does not resolve to the placeholder host.
std::optional<std::string> internalRoute(std::string_view link, std::string_view base);

struct ContentReferences {
    std::vector<std::string> images;  // "src" of every img, in document order
    std::vector<std::string> links;   // "href" of every a, in document order
    // Whether the renderer's fallback gave the page, the library's own rendering having
    // passed its limits.
    bool passedBound = false;

    bool operator==(const ContentReferences&) const = default;
};

ContentReferences contentReferences(std::string_view markdown);

// Whether a reference under "/assets/" names a file or folder in the project's "Assets"
// folder. A reference whose path still holds ".." after decoding is never found, so a
// check can never look outside that folder.
bool assetExists(std::string_view reference, const std::filesystem::path& projectDirectory);

// The last step of the check: identity and content images that are missing, reached
// through a link (which the build does not follow) or that the upload leaves out
// (`HostLimits::isPublishedFile`), files of Assets whose place a file of the active theme
// or of the generator (the stylesheet, the theme's folder) takes, links of the public entries and navigation items that lead to no published page or
// file.
std::vector<SiteCheckFinding> referenceFindings(const LoomwrightSite& site, const std::vector<SiteEntry>& entries,
                                                const std::optional<std::filesystem::path>& projectDirectory);

// A warning when the site's search files leave the entries' texts out (a site too big for
// the search page to load them), so that search finds entries by title, excerpt, topic and
// author only. Decided as a build decides it, from the public entries' derived plain text.
// Takes the entries to give them their text in place: on a big site a copy of them all costs
// more than deciding.
std::vector<SiteCheckFinding> searchFindings(const LoomwrightSite& site, std::vector<SiteEntry> entries, Date at,
                                             std::size_t fileSizeLimit = StaticSiteGenerator::searchFileSizeLimit,
                                             std::size_t textBudget = StaticSiteGenerator::searchTextBudget);

}  // namespace loomwright::SiteChecker
