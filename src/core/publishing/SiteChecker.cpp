/*
 * Builds the site check's report by running a fixed series of steps and joining their findings.
 * The settings, entry and route steps append straight to the report's list, while the colour,
 * composition, reference and search steps return lists that are moved in. The public entries are
 * worked out once for the given moment and shared by the steps that need them; the composition
 * step reads the site's whole entry list instead. Near the end the steps run in a different order
 * from their findings, because the search step takes the entries away.
 */
#include "core/publishing/SiteChecker.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/content/SiteContentComposer.h"
#include "core/content/SitePublishing.h"
#include "core/generator/StaticSiteGenerator+Routes.h"
#include "core/publishing/SiteCheckerInternal.h"
#include "core/support/ParallelWork.h"
#include "core/support/UnicodeText.h"
#include "core/support/URL.h"

namespace loomwright {

namespace {

using SiteChecker::RGBColor;

bool isBlank(std::string_view text) { return UnicodeText::trimmingWhiteSpace(text).empty(); }

SiteCheckFinding finding(std::string id, SiteCheckSeverity severity, std::string title, std::string detail) {
    return {.id = std::move(id), .severity = severity, .title = std::move(title), .detail = std::move(detail)};
}

bool containsText(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// An address with an http or https scheme and a host.
bool isValidPublicAddress(std::string_view address) {
    const auto url = URL::parse(address);
    if (!url) return false;
    const std::string scheme = url->lowercasedScheme();
    return (scheme == "http" || scheme == "https") && url->hasHost();
}

void addSettingsFindings(const LoomwrightSite& site, std::vector<SiteCheckFinding>& findings) {
    constexpr auto error = SiteCheckSeverity::error;
    constexpr auto warning = SiteCheckSeverity::warning;
    // White space alone counts as missing, here and in the other text tests that go through
    // isBlank.
    if (isBlank(site.title))
        findings.push_back(finding("site-title", error, "Site name is missing",
                                   "Add the name shown in the site header and browser title."));

    // Spaces around the address do not make it invalid. The two findings below share one id, and
    // the else keeps them from both appearing.
    const std::string_view address = UnicodeText::trimmingWhiteSpace(site.baseURL);
    if (address.empty()) {
        findings.push_back(finding("public-address", error, "Public address is missing",
                                   "Add the web address used for canonical links, the sitemap and RSS."));
    } else if (!isValidPublicAddress(address)) {
        findings.push_back(finding("public-address", error, "Public address is not valid",
                                   "Use a complete address such as https://www.example.com."));
    }

    if (isBlank(site.description))
        findings.push_back(finding("site-description", warning, "Site description is empty",
                                   "A short description improves search and link previews."));

    // A site without stored discovery settings gets none of the three findings in this block.
    if (site.discovery) {
        const SiteDiscoverySettings& discovery = *site.discovery;
        // This finding and the crawler rule one exclude each other: hidden rules matter only while
        // indexing is on.
        if (!discovery.searchIndexing)
            findings.push_back(
                finding("search-indexing-off", warning, "Search indexing is off",
                        "The generated site asks search engines not to index its pages and omits them from the sitemap."));
        if (discovery.generatesLLMSFullText && !discovery.generatesLLMSText)
            findings.push_back(finding("llms-full-without-guide", warning, "The complete AI-readable file is disabled",
                                       "Turn on llms.txt to include llms-full.txt in the next Build."));
        // A substring test on purpose: a rule that hides only a sub-folder is worth a look too.
        if (discovery.searchIndexing && containsText(UnicodeText::lowercased(discovery.customRobotsRules), "disallow: /"))
            findings.push_back(
                finding("robots-conflict", warning, "Additional crawler rules may hide the site",
                        "The advanced robots.txt rules contain Disallow: / while search indexing is enabled."));
    }

    if (site.navigation.empty())
        findings.push_back(finding("navigation", warning, "Primary navigation is empty",
                                   "Add the links visitors should always be able to reach."));
    if (!site.logoURL)
        findings.push_back(finding("logo", warning, "No site logo", "The site name will be used as text instead."));
    if (!site.iconURL)
        findings.push_back(finding("icon", warning, "No browser icon",
                                   "Add a small square image for browser tabs and bookmarks."));
}

void addEntryFindings(const std::vector<SiteEntry>& entries, std::vector<SiteCheckFinding>& findings) {
    for (const SiteEntry& entry : entries) {
        // The slug names the entry in the messages when the title is empty. Both choices are
        // strings of the entry, so the reference binds to one of them without a copy.
        const std::string& name = entry.title.empty() ? entry.slug : entry.title;
        // The entry's id is part of each finding id here, which keeps the findings of different
        // entries apart.
        if (isBlank(entry.title))
            findings.push_back(finding("entry-title-" + entry.id, SiteCheckSeverity::error,
                                       "A published item has no title",
                                       "Add a title before publishing /" + entry.slug + "/."));
        if (isBlank(entry.slug))
            findings.push_back(finding("entry-slug-" + entry.id, SiteCheckSeverity::error, name + " has no URL",
                                       "Add the final part of its public address."));
        // An absent alternative text and a blank one are treated alike. The order of the tests
        // matters, as the optional may be read only once it is known to hold a value.
        if (entry.featureImage && (!entry.featureImageAlt || isBlank(*entry.featureImageAlt)))
            findings.push_back(finding("entry-alt-" + entry.id, SiteCheckSeverity::warning,
                                       name + " has an image without alternative text",
                                       "Describe the image for readers who cannot see it."));
    }
    if (entries.empty())
        findings.push_back(finding("published-content", SiteCheckSeverity::warning, "Nothing is published",
                                   "The generated site will not contain any public articles or pages."));
}

void addRouteFindings(const LoomwrightSite& site, const std::vector<SiteEntry>& entries,
                      std::vector<SiteCheckFinding>& findings) {
    const std::vector<std::string> problems = StaticSiteGenerator::routeProblems(site, entries);
    // The id is the problem's place in the list ("route-0", "route-1"), not a lasting name: once
    // an earlier problem is solved, the later ones move up.
    for (std::size_t position = 0; position < problems.size(); ++position)
        findings.push_back(finding("route-" + std::to_string(position), SiteCheckSeverity::error,
                                   "A public URL needs attention", problems[position]));
}

// Turns an sRGB channel from 0 to 1 into linear light, which luminance has to be summed in. Dark
// values follow a straight line and the rest a power curve: 0.5 becomes (0.555 / 1.055) to the
// power 2.4, about 0.214.
double linearised(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

// Gives 0 to 15, or -1 for a character that is no hexadecimal digit. The caller must test for -1
// before the cast to unsigned.
int hexDigit(char character) {
    if (character >= '0' && character <= '9') return character - '0';
    if (character >= 'a' && character <= 'f') return character - 'a' + 10;
    if (character >= 'A' && character <= 'F') return character - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<RGBColor> SiteChecker::RGBColor::fromHex(std::string_view text) {
    // The length test comes first, so front() and substr(1) never meet an empty text. Short forms
    // such as "#FFF" are refused.
    if (text.size() != 7 || text.front() != '#') return std::nullopt;
    unsigned value = 0;
    for (const char character : text.substr(1)) {
        const int digit = hexDigit(character);
        if (digit < 0) return std::nullopt;
        // Each digit moves the earlier ones up by four bits. Six digits fill 24 bits, so the value
        // cannot overflow.
        value = value * 16 + static_cast<unsigned>(digit);
    }
    // The top, middle and low bytes are red, green and blue. For "#1473E6" they are 20, 115 and
    // 230, giving about 0.078, 0.451 and 0.902.
    return RGBColor{.red = ((value >> 16) & 255) / 255.0,
                    .green = ((value >> 8) & 255) / 255.0,
                    .blue = (value & 255) / 255.0};
}

double SiteChecker::RGBColor::luminance() const {
    // The weights add up to 1, so black gives 0 and white gives 1.
    return 0.2126 * linearised(red) + 0.7152 * linearised(green) + 0.0722 * linearised(blue);
}

// The order of the two colours does not matter, as the lighter one is always put on top. Black and
// white give 1.05 / 0.05 = 21, two equal colours give 1. The added 0.05 also keeps the divisor
// above zero.
double SiteChecker::contrastRatio(const RGBColor& first, const RGBColor& second) {
    const double a = first.luminance();
    const double b = second.luminance();
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

std::vector<SiteCheckFinding> SiteChecker::colorFindings(const LoomwrightSite& site) {
    const SiteColors colors = site.resolvedColors();
    // The accent is read from the site itself and the other five from the resolved colours. The
    // table holds pointers, so the local colors must live as long as it does. Its order is fixed,
    // because the parsed colours are picked by position below.
    const std::pair<std::string_view, const std::string*> named[] = {
        {"accent", &site.accentColor}, {"canvas", &colors.paper},        {"cards", &colors.card},
        {"text", &colors.ink},         {"secondary text", &colors.muted}, {"dividers", &colors.line},
    };
    std::vector<SiteCheckFinding> findings;
    std::vector<RGBColor> parsed;
    for (const auto& [name, text] : named) {
        if (const auto color = RGBColor::fromHex(*text)) {
            parsed.push_back(*color);
            continue;
        }
        findings.push_back(finding("color-" + std::string(name), SiteCheckSeverity::error,
                                   "Invalid " + std::string(name) + " color",
                                   "Use a six-digit hex color such as #1473E6."));
    }
    // Contrast is judged only when all six colours are readable. A skipped colour would shift the
    // ones after it in parsed, and the positions below would then name the wrong colours or run
    // past the end.
    if (!findings.empty()) return findings;

    // These positions repeat the order of the table. The dividers, in the sixth place, are checked
    // for their form only and take no part in the contrast tests.
    const RGBColor& accent = parsed[0];
    const RGBColor& canvas = parsed[1];
    const RGBColor& cards = parsed[2];
    const RGBColor& text = parsed[3];
    const RGBColor& secondary = parsed[4];
    // A ratio exactly at a threshold passes.
    if (std::min(contrastRatio(text, canvas), contrastRatio(text, cards)) < 4.5)
        findings.push_back(finding("contrast-text", SiteCheckSeverity::warning, "Text may be difficult to read",
                                   "Increase the difference between the Text color and the Canvas or Cards colors."));
    // Secondary text and accent need 3.0 against the canvas alone, while main text needs 4.5
    // against both canvas and cards. Grey #777777 on white has a luminance of about 0.184, so its
    // ratio is 1.05 / 0.234, about 4.48: enough for secondary text, just too little for main text.
    if (contrastRatio(secondary, canvas) < 3.0)
        findings.push_back(finding("contrast-secondary", SiteCheckSeverity::warning, "Secondary text has low contrast",
                                   "Choose a stronger Secondary text color for the current Canvas."));
    if (contrastRatio(accent, canvas) < 3.0)
        findings.push_back(finding("contrast-accent", SiteCheckSeverity::warning, "Accent links may be difficult to see",
                                   "Choose an Accent color with more contrast against the Canvas."));
    return findings;
}

std::vector<SiteCheckFinding> SiteChecker::compositionFindings(const LoomwrightSite& site) {
    // Sets make a block that many entries refer to show up once, and give the findings an order by
    // block id that does not depend on where the references stand.
    std::set<std::string> missing;
    std::set<std::string> cyclic;
    const auto gather = [&](const SiteContentCompositionResult& result) {
        missing.insert(result.missingBlockIDs.begin(), result.missingBlockIDs.end());
        cyclic.insert(result.cyclicBlockIDs.begin(), result.cyclicBlockIDs.end());
    };
    // Composing every entry is a good part of a big site's check: on all threads, each
    // entry's blocks kept apart and gathered afterwards, in the entries' order.
    std::vector<SiteContentCompositionResult> perEntry(site.entries.size());
    // Each call writes only its own slot of a vector that already has its full size. The two sets
    // are filled after this loop, on one thread, because std::set does not allow inserts from
    // several threads at once.
    ParallelWork::forEachIndex(site.entries.size(), ParallelWork::allThreads(), {}, [&](std::size_t index) {
        SiteContentCompositionResult result = SiteContentComposer::entryMarkdown(site.entries[index], site);
        result.markdown.clear();
        perEntry[index] = std::move(result);
    });
    for (const SiteContentCompositionResult& result : perEntry) gather(result);
    // The homepage's global sections can refer to blocks that no entry uses, so each placement is
    // composed as well.
    for (const SiteGlobalSectionPlacement placement : allCases<SiteGlobalSectionPlacement>())
        gather(SiteContentComposer::homepageMarkdown(placement, site));

    std::vector<SiteCheckFinding> findings;
    for (const std::string& block : missing)
        findings.push_back(finding("missing-reusable-block-" + block, SiteCheckSeverity::error,
                                   "A reusable block is missing",
                                   "Restore the block reference " + block + " or remove it from the content."));
    for (const std::string& block : cyclic)
        findings.push_back(finding("cyclic-reusable-block-" + block, SiteCheckSeverity::error,
                                   "Reusable blocks refer to each other",
                                   "Remove the circular reference involving block " + block + "."));
    return findings;
}

SiteCheckReport SiteChecker::check(const LoomwrightSite& site,
                                   const std::optional<std::filesystem::path>& projectDirectory, Date at) {
    SiteCheckReport report;
    std::vector<SiteCheckFinding>& findings = report.findings;
    addSettingsFindings(site, findings);
    // Takes the list by value, so callers hand over a temporary or a moved list and the strings
    // are moved on instead of copied.
    const auto append = [&findings](std::vector<SiteCheckFinding> more) {
        findings.insert(findings.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    };
    append(colorFindings(site));
    // The one place where the moment decides which entries count as public. The entry, route,
    // reference and search steps all see this same list.
    std::vector<SiteEntry> entries = SitePublishing::publicEntries(site, at);
    addEntryFindings(entries, findings);
    addRouteFindings(site, entries, findings);
    // Composition and reference findings are held back here and appended after the search
    // findings. The reference step has to run now, since it reads the entries that the search step
    // is about to take.
    std::vector<SiteCheckFinding> composition = compositionFindings(site);
    std::vector<SiteCheckFinding> references = referenceFindings(site, entries, projectDirectory);
    // The search step goes last, as it takes the entries, but its findings stand before the others.
    append(searchFindings(site, std::move(entries), at));
    // The report's final order is settings, colours, entries, routes, search, composition,
    // references.
    append(std::move(composition));
    append(std::move(references));
    return report;
}

SiteCheckReport SiteChecker::check(const LoomwrightSite& site,
                                   const std::optional<std::filesystem::path>& projectDirectory) {
    // The clock is read once, so the whole run judges by a single moment.
    return check(site, projectDirectory, currentDate());
}

}  // namespace loomwright
