#include "core/generator/StaticSiteGenerator+DiscoveryFiles.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "core/content/SiteContentComposer.h"
#include "core/generator/GeneratorInternal.h"
#include "core/generator/StaticSiteGenerator+Document.h"
#include "core/markdown/HTMLMarkdownConverter.h"
#include "core/support/UnicodeText.h"

namespace loomwright {

namespace {

constexpr std::size_t summaryLength = 180;

constexpr std::array<std::string_view, 8> trainingCrawlers = {
    "Amazonbot", "Applebot-Extended", "Bytespider", "CCBot",
    "ClaudeBot", "Google-Extended", "GPTBot",     "meta-externalagent",
};

bool isLineBreak(std::int32_t codePoint) {
    return (codePoint >= 0x0A && codePoint <= 0x0D) || codePoint == 0x85 || codePoint == 0x2028 ||
           codePoint == 0x2029;
}

// Whether the byte may start a line break: an ASCII one, or the lead byte of NEL (C2 85)
// or of the line and paragraph separators (E2 80 A8/A9).
bool mayStartLineBreak(unsigned char byte) { return (byte >= 0x0A && byte <= 0x0D) || byte == 0xC2 || byte == 0xE2; }

// Appends a user's text that must stay on the line it is put on: every run of line breaks
// becomes one space, so a title cannot start a heading, list item or robots rule of its own.
void appendOnOneLine(std::string& text, std::string_view value) {
    std::size_t position = 0;
    bool inBreak = false;
    while (position < value.size()) {
        if (!mayStartLineBreak(static_cast<unsigned char>(value[position]))) {
            text.push_back(value[position++]);
            inBreak = false;
            continue;
        }
        const std::size_t start = position;
        if (!isLineBreak(UnicodeText::decodeNext(value, position))) {
            text.append(value.substr(start, position - start));
            inBreak = false;
            continue;
        }
        if (!inBreak) text.push_back(' ');
        inBreak = true;
    }
}

// The text as the text of a Markdown link shows it as written: every character that would
// end the link, open another link or image, or start code, emphasis, an autolink, inline
// HTML or a character reference is escaped with a backslash.
std::string markdownLinkText(std::string_view value) {
    constexpr std::string_view markers = "\\`*_[]<>&~";
    std::string text;
    text.reserve(value.size() + 8);
    for (const char character : value) {
        if (markers.find(character) != std::string_view::npos) text.push_back('\\');
        text.push_back(character);
    }
    return text;
}

std::string_view verdict(bool allowed) { return allowed ? "Allow: /" : "Disallow: /"; }
std::string_view yesOrNo(bool flag) { return flag ? "yes" : "no"; }

std::string_view word(AIContentUse use) {
    switch (use) {
        case AIContentUse::immediate: return "immediate";
        case AIContentUse::reference: return "reference";
        case AIContentUse::full: return "full";
    }
    return "reference";
}

void appendEntryAddress(std::string& text, const SiteEntry& entry, const LoomwrightSite& site) {
    appendOnOneLine(text, StaticSiteGenerator::absoluteURL(StaticSiteGenerator::encodedRoute(entry, site), site));
}

// Posts by their publication time text, else their update time text, newest first.
std::string_view listingTime(const SiteEntry& entry) {
    if (entry.publishedAt) return *entry.publishedAt;
    if (entry.updatedAt) return *entry.updatedAt;
    return {};
}

void sortNewestFirst(std::vector<const SiteEntry*>& entries, std::string_view (*time)(const SiteEntry&)) {
    std::stable_sort(entries.begin(), entries.end(),
                     [time](const SiteEntry* left, const SiteEntry* right) { return time(*left) > time(*right); });
}

// The excerpt when there is one, even if only spaces; else the start of the plain text.
std::string_view summary(const SiteEntry& entry) {
    if (!entry.excerpt.empty()) return entry.excerpt;
    return GeneratorInternal::prefixCharacters(entry.plainText, summaryLength);
}

void appendSection(std::string& text, std::string_view name, const std::vector<const SiteEntry*>& entries,
                   const LoomwrightSite& site) {
    if (entries.empty()) return;
    text.append("\n## ").append(name).append("\n\n");
    for (const SiteEntry* entry : entries) {
        text.append("- [");
        appendOnOneLine(text, markdownLinkText(entry->title));
        text.append("](");
        appendEntryAddress(text, *entry, site);
        text.append("): ");
        appendOnOneLine(text, summary(*entry));
        text.push_back('\n');
    }
}

// The author's Markdown as written, or Markdown made from the HTML of an entry without it,
// with its block markers expanded as its page expands them.
void appendBody(std::string& text, const SiteEntry& entry, const SiteContentComposer::BlockIndex& blocks) {
    std::string converted;
    if (!entry.markdown) converted = HTMLMarkdownConverter::markdown(entry.html);
    std::string_view markdown = entry.markdown ? std::string_view(*entry.markdown) : converted;
    if (SiteContentComposer::containsMarker(markdown)) {
        converted = SiteContentComposer::compose(markdown, blocks).markdown;
        markdown = converted;
    }
    text.append(UnicodeText::trimmingWhiteSpace(markdown));
}

}  // namespace

std::string StaticSiteGenerator::robotsFile(const LoomwrightSite& site) {
    const SiteDiscoverySettings& settings = site.resolvedDiscovery();
    std::string text;
    text.reserve(512 + settings.customRobotsRules.size());

    text.append("User-agent: *\n").append(verdict(settings.searchIndexing));
    text.append("\nContent-Signal: search=").append(yesOrNo(settings.searchIndexing));
    text.append(", ai-input=").append(yesOrNo(settings.aiAnswers));
    text.append(", ai-train=").append(yesOrNo(settings.aiTraining));
    text.append(", use=").append(word(settings.aiContentUse));

    text.append("\n\nUser-agent: OAI-SearchBot\n").append(verdict(settings.aiAnswers));

    text.append("\n\n");
    for (const auto crawler : trainingCrawlers) text.append("User-agent: ").append(crawler).push_back('\n');
    text.append(verdict(settings.aiTraining));

    text.append("\n\nSitemap: ");
    appendOnOneLine(text, absoluteURL("/sitemap.xml", site));

    // The owner's own rules go in as written: they may well span several lines.
    const std::string_view rules = UnicodeText::trimmingWhiteSpace(settings.customRobotsRules);
    if (!rules.empty()) text.append("\n\n# Additional rules from Loomwright\n").append(rules);

    text.push_back('\n');
    return text;
}

std::string StaticSiteGenerator::llmsText(const LoomwrightSite& site, const std::vector<SiteEntry>& entries) {
    return llmsText(site, GeneratorInternal::pointersTo(entries));
}

template <typename>
std::string StaticSiteGenerator::llmsText(const LoomwrightSite& site, std::span<const SiteEntry* const> entries) {
    std::vector<const SiteEntry*> pages;
    std::vector<const SiteEntry*> posts;
    for (const SiteEntry* entry : entries) {
        switch (entry->kind) {
            case SiteEntryKind::page: pages.push_back(entry); break;
            case SiteEntryKind::post: posts.push_back(entry); break;
        }
    }
    sortNewestFirst(posts, listingTime);

    std::string text;
    text.reserve(512 + entries.size() * 320);
    text.append("# ");
    appendOnOneLine(text, site.title);
    text.append("\n\n> ");
    appendOnOneLine(text, site.description);
    text.push_back('\n');

    // The introduction is the owner's own paragraph block, kept with its line breaks.
    const std::string_view introduction =
        site.discovery ? UnicodeText::trimmingWhiteSpace(site.discovery->llmsIntroduction) : std::string_view();
    if (!introduction.empty()) text.append("\n").append(introduction).append("\n");

    appendSection(text, "Pages", pages, site);
    appendSection(text, "Articles", posts, site);

    if (site.discovery && site.discovery->generatesLLMSFullText) {
        text.append("\n## Optional\n\n- [Complete public content](");
        appendOnOneLine(text, absoluteURL("/llms-full.txt", site));
        text.append("): Full Markdown for the public entries listed above.\n");
    }
    return text;
}

template std::string StaticSiteGenerator::llmsText<>(const LoomwrightSite&, std::span<const SiteEntry* const>);

std::string StaticSiteGenerator::llmsFullText(const LoomwrightSite& site, const std::vector<SiteEntry>& entries) {
    return llmsFullText(site, GeneratorInternal::pointersTo(entries));
}

template <typename>
std::string StaticSiteGenerator::llmsFullText(const LoomwrightSite& site, std::span<const SiteEntry* const> entries) {
    std::vector<const SiteEntry*> sorted(entries.begin(), entries.end());
    // Only the publication time counts here: an entry without one goes last.
    sortNewestFirst(sorted, [](const SiteEntry& entry) -> std::string_view {
        return entry.publishedAt ? std::string_view(*entry.publishedAt) : std::string_view();
    });

    std::string text;
    std::size_t expectedSize = 512;
    for (const SiteEntry* entry : entries)
        expectedSize += 256 + (entry->markdown ? entry->markdown->size() : entry->html.size());
    text.reserve(expectedSize);

    text.append("# ");
    appendOnOneLine(text, site.title);
    text.append(" \u2014 Complete public content\n\n> ");
    appendOnOneLine(text, site.description);
    text.append("\n\n");
    const SiteContentComposer::BlockIndex blocks(site.resolvedReusableBlocks());
    bool first = true;
    for (const SiteEntry* entry : sorted) {
        if (!first) text.append("\n\n---\n\n");
        first = false;
        text.append("## ");
        appendOnOneLine(text, entry->title);
        text.append("\n\nSource: ");
        appendEntryAddress(text, *entry, site);
        text.append("\n\n");
        appendBody(text, *entry, blocks);
    }
    text.push_back('\n');
    return text;
}

template std::string StaticSiteGenerator::llmsFullText<>(const LoomwrightSite&, std::span<const SiteEntry* const>);

}  // namespace loomwright
