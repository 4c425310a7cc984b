#include "core/generator/StaticSiteGenerator+HostingFiles.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/generator/GeneratorInternal.h"
#include "core/generator/OutputNames.h"
#include "core/generator/RedirectRules.h"
#include "core/generator/StaticSiteGenerator+Document.h"
#include "core/support/HTMLDocument.h"
#include "core/support/HTMLTags.h"
#include "core/support/UnicodeText.h"
#include "core/support/URL.h"

namespace loomwright {

namespace {

// The hosting service splits a line at white space and the file at line breaks: a
// control character is dropped and any other white space percent-encoded.
std::string withoutSpacesOrControls(std::string_view path) {
    std::string result;
    result.reserve(path.size());
    std::size_t position = 0;
    while (position < path.size()) {
        const std::size_t characterStart = position;
        const std::int32_t codePoint = UnicodeText::decodeNext(path, position);
        const std::string_view character = path.substr(characterStart, position - characterStart);
        if (UnicodeText::isControl(codePoint)) continue;
        if (UnicodeText::isWhiteSpace(codePoint)) {
            result.append(percentEncoded(character));
            continue;
        }
        result.append(character);
    }
    return result;
}

// One line of `_redirects`: its two locations as written.
struct RedirectLine {
    std::string from;
    std::string to;
};

// Rules whose addresses, as stored, are missing or equal would only confuse the host; one
// with a wildcard or placeholder (a topic slug can hold one) would redirect other paths too.
void addLine(std::vector<RedirectLine>& lines, std::string_view from, std::string_view to) {
    if (from.empty() || to.empty() || from == to) return;
    if (RedirectRules::holdsPlaceholder(from) || RedirectRules::holdsPlaceholder(to)) return;
    lines.push_back({StaticSiteGenerator::redirectLocation(from), StaticSiteGenerator::redirectLocation(to)});
}

// A location is a site path when it starts with "/"; otherwise it is an address of its own.
bool isSitePath(std::string_view location) { return location.starts_with('/'); }

// The folder a host looks in for a site path (without query or fragment): its escapes
// decoded, then read as `pageFolder` reads it. None when an escape is malformed.
std::optional<std::string> decodedPageFolder(std::string_view path) {
    const std::optional<std::string> decoded = percentDecoded(path);
    if (!decoded) return std::nullopt;
    return std::string(StaticSiteGenerator::pageFolder(*decoded));
}

// The folder a host looks in for a site location: that of its path without query or fragment.
std::optional<std::string> folderOf(std::string_view location) {
    return decodedPageFolder(location.substr(0, location.find_first_of("?#")));
}

enum class Arrival { unknown, following, arrives, endsNowhere, startsAtAPage };

// Where one line leads: an end, or (with `end` unknown) the line the host applies next.
struct Step {
    Arrival end = Arrival::unknown;
    std::size_t next = 0;
};

Step stepFrom(const RedirectLine& line, const std::unordered_map<std::string, std::size_t>& firstFrom,
              const StaticSiteGenerator::PageLookup& hasPage) {
    if (!isSitePath(line.to)) return {.end = Arrival::arrives};
    const std::optional<std::string> folder = folderOf(line.to);
    if (!folder) return {.end = Arrival::endsNowhere};
    if (hasPage(*folder)) return {.end = Arrival::arrives};
    if (const auto next = firstFrom.find(*folder); next != firstFrom.end()) return {.next = next->second};
    return {.end = Arrival::endsNowhere};
}

// Whether each line is worth writing: it does not start where a page of the build stands,
// and, followed as a host and a browser follow it, it ends on a page of the build: its
// target is an address of its own, a page `hasPage` knows, or the source of the first line
// from there, which must arrive in turn. A loop arrives nowhere. The host would apply a
// line from a live page before serving the page, sending its every reader away (an address
// another entry took since the rule was made): the page wins, and a chain ends there.
std::vector<bool> arrivingLines(const std::vector<RedirectLine>& lines,
                                const StaticSiteGenerator::PageLookup& hasPage) {
    std::vector<Arrival> arrival(lines.size(), Arrival::unknown);
    // The host applies the first line that matches a request.
    std::unordered_map<std::string, std::size_t> firstFrom;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        if (!isSitePath(lines[index].from)) continue;
        std::optional<std::string> folder = folderOf(lines[index].from);
        if (!folder) continue;
        if (hasPage(*folder)) {
            arrival[index] = Arrival::startsAtAPage;
            continue;
        }
        firstFrom.try_emplace(std::move(*folder), index);
    }
    std::vector<std::size_t> chain;
    for (std::size_t first = 0; first < lines.size(); ++first) {
        chain.clear();
        std::size_t current = first;
        Arrival result = arrival[current];
        while (result == Arrival::unknown) {
            arrival[current] = Arrival::following;
            chain.push_back(current);
            const Step step = stepFrom(lines[current], firstFrom, hasPage);
            if (step.end != Arrival::unknown) {
                result = step.end;
                break;
            }
            current = step.next;
            result = arrival[current] == Arrival::following ? Arrival::endsNowhere : arrival[current];
        }
        for (const std::size_t member : chain) arrival[member] = result;
    }
    std::vector<bool> arriving(lines.size());
    for (std::size_t index = 0; index < lines.size(); ++index) arriving[index] = arrival[index] == Arrival::arrives;
    return arriving;
}

// The rules as the host reads them, in its order: the site's own, then a redirect from
// every former tag page to the topic page that replaced it.
std::vector<RedirectLine> redirectLines(const LoomwrightSite& site) {
    std::vector<RedirectLine> lines;
    if (site.redirects)
        for (const auto& redirect : *site.redirects) addLine(lines, redirect.from, redirect.to);

    // Sites from before topics published their topics as tag pages: those addresses
    // lead to the topic pages now, unless a tag of the same slug still lives there.
    std::unordered_set<std::string_view> tagSlugs;
    for (const auto& tag : site.resolvedTags()) tagSlugs.insert(tag.slug);
    for (const auto& topic : site.resolvedTopics()) {
        if (tagSlugs.contains(topic.slug)) continue;
        const std::string slug = StaticSiteGenerator::encodedPath(topic.slug);
        addLine(lines, "/tag/" + slug + "/", "/topic/" + slug + "/");
    }
    return lines;
}

// Whether the folder names one of the files the generator writes itself (or one below
// "assets"): the file is served there whatever a rule says.
bool isGeneratedFile(std::string_view folder) {
    const std::string_view first = folder.substr(0, folder.find('/'));
    for (const std::string_view name :
         {OutputNames::assets, OutputNames::searchIndex, OutputNames::notFoundPage, OutputNames::sitemap,
          OutputNames::feed, OutputNames::robots, OutputNames::llmsText, OutputNames::llmsFullText,
          OutputNames::headers, OutputNames::redirects, OutputNames::homePage})
        if (first == name) return true;
    return false;
}

// Appends the destination of a link escaped for a double-quoted attribute, then the link's
// own query and fragment (`suffix`) where the destination has none of its own: a browser
// keeps a fragment across a redirect unless the new address brings one.
void appendLocation(std::string& markup, std::string_view destination, std::string_view suffix) {
    GeneratorInternal::appendEscaped(markup, destination);
    const std::size_t fragmentStart = std::min(suffix.find('#'), suffix.size());
    const std::string_view query = suffix.substr(0, fragmentStart);
    const std::string_view fragment = suffix.substr(fragmentStart);
    const bool hasQuery = destination.find('?') != std::string_view::npos;
    const bool hasFragment = destination.find('#') != std::string_view::npos;
    if (!hasQuery && !hasFragment) GeneratorInternal::appendEscaped(markup, query);
    if (!hasFragment) GeneratorInternal::appendEscaped(markup, fragment);
}

// A browser takes an href without the ASCII white space and control characters around it.
std::string_view withoutSurroundingSpace(std::string_view href) {
    const auto isSpace = [](char character) { return static_cast<unsigned char>(character) <= 0x20; };
    while (!href.empty() && isSpace(href.front())) href.remove_prefix(1);
    while (!href.empty() && isSpace(href.back())) href.remove_suffix(1);
    return href;
}

// The first attribute of the tag with the name (in any letter case): a parser drops repeats.
const HTMLTagAttribute* firstAttribute(const HTMLTag& tag, std::string_view name) {
    for (const HTMLTagAttribute& attribute : tag.attributes) {
        if (attribute.name.size() != name.size()) continue;
        if (std::equal(name.begin(), name.end(), attribute.name.begin(),
                       [](char expected, char written) { return expected == (written | 0x20); }))
            return &attribute;
    }
    return nullptr;
}

// The value of an attribute as a parser reads it. Most values hold no character reference
// and no character the parser replaces; the others are decoded by the parser itself.
std::string attributeValue(const HTMLTagAttribute& attribute) {
    if (attribute.value.find_first_of(std::string_view("&\r\0", 3)) == std::string_view::npos)
        return std::string(attribute.value);
    std::string markup = "<a href=";
    if (attribute.quote) markup.push_back(attribute.quote);
    markup.append(attribute.value);
    if (attribute.quote) markup.push_back(attribute.quote);
    markup.append(">");
    const HTMLDocument document = HTMLDocument::parseFragment(markup);
    const HTMLNode link = document.selectFirst("a");
    const std::optional<std::string_view> value = link ? link.attribute("href") : std::nullopt;
    return value ? std::string(*value) : std::string(attribute.value);
}

}  // namespace

std::string StaticSiteGenerator::redirectLocation(std::string_view address) {
    const std::string_view trimmed = UnicodeText::trimmingWhiteSpace(address);
    if (const auto url = URL::parse(trimmed); url && url->isAbsolute()) return std::string(trimmed);
    const std::string path = withoutSpacesOrControls(trimmed);
    const std::string_view inner = pageFolder(path);
    return inner.empty() ? "/" : "/" + std::string(inner) + "/";
}

std::string StaticSiteGenerator::redirectsText(const LoomwrightSite& site, const PageLookup& hasPage) {
    const std::vector<RedirectLine> lines = redirectLines(site);
    const std::vector<bool> arriving = arrivingLines(lines, hasPage);
    std::string text;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        if (!arriving[index]) continue;
        text.append(lines[index].from).push_back(' ');
        text.append(lines[index].to).append(" 301\n");
    }
    return text;
}

StaticSiteGenerator::MovedAddresses::MovedAddresses(const LoomwrightSite& site, PageLookup hasPage)
    : hasPage_(std::move(hasPage)) {
    for (RedirectLine& line : redirectLines(site)) {
        if (!isSitePath(line.from)) continue;
        if (std::optional<std::string> folder = folderOf(line.from))
            targets_.try_emplace(std::move(*folder), std::move(line.to));
    }
}

std::optional<std::string> StaticSiteGenerator::MovedAddresses::destination(std::string_view folder) const {
    std::string current(folder);
    // A page at the address wins over a rule from it; most links name no rule, and cost
    // no look for a page.
    if (!targets_.contains(current) || isGeneratedFile(current) || hasPage_(current)) return std::nullopt;
    std::vector<std::string> visited;
    while (true) {
        const auto rule = targets_.find(current);
        if (rule == targets_.end()) return std::nullopt;
        if (std::find(visited.begin(), visited.end(), current) != visited.end()) return std::nullopt;
        visited.push_back(current);
        const std::string& target = rule->second;
        if (!isSitePath(target)) {
            if (GeneratorInternal::isUnsafeURL(target)) return std::nullopt;
            return target;
        }
        std::optional<std::string> next = folderOf(target);
        if (!next || isGeneratedFile(*next)) return std::nullopt;
        current = std::move(*next);
        if (hasPage_(current)) return current.empty() ? "/" : "/" + encodedPath(current) + "/";
    }
}

std::string_view StaticSiteGenerator::pageFolder(std::string_view path) {
    const std::string_view folder = trimmingSlashes(path);
    constexpr std::string_view page = "index.html";
    if (folder == page) return {};
    if (folder.ends_with(page) && folder[folder.size() - page.size() - 1] == '/')
        return trimmingSlashes(folder.substr(0, folder.size() - page.size()));
    return folder;
}

std::optional<std::string> StaticSiteGenerator::MovedAddresses::linkDestination(std::string_view href) const {
    href = withoutSurroundingSpace(href);
    if (targets_.empty() || !href.starts_with('/') || href.starts_with("//")) return std::nullopt;
    const std::string_view path = href.substr(0, std::min(href.find_first_of("?#"), href.size()));
    const std::optional<std::string> folder = decodedPageFolder(path);
    if (!folder) return std::nullopt;
    return destination(*folder);
}

std::optional<std::string> StaticSiteGenerator::MovedAddresses::followingLinks(std::string_view html) const {
    if (targets_.empty()) return std::nullopt;
    std::string result;
    std::size_t copied = 0;
    bool changed = false;
    HTMLTags::forEachStartTag(html, [&](const HTMLTag& tag) {
        const HTMLTagAttribute* link = firstAttribute(tag, "href");
        if (!link || !link->hasValue) return;
        const std::string value = attributeValue(*link);
        const std::optional<std::string> leadsTo = linkDestination(value);
        if (!leadsTo) return;
        if (!changed) result.reserve(html.size() + 64);
        changed = true;
        // The value with its quotes, if any, gives way to a double-quoted one.
        const std::size_t quoteLength = link->quote ? 1 : 0;
        const std::size_t replacedStart = link->valueStart - quoteLength;
        result.append(html, copied, replacedStart - copied);
        result.push_back('"');
        const std::string_view href = withoutSurroundingSpace(value);
        appendLocation(result, *leadsTo, href.substr(std::min(href.find_first_of("?#"), href.size())));
        result.push_back('"');
        copied = link->valueStart + link->value.size() + quoteLength;
    });
    if (!changed) return std::nullopt;
    result.append(html, copied);
    return result;
}

std::string_view StaticSiteGenerator::headersText() {
    return "/*\n"
           "  X-Content-Type-Options: nosniff\n"
           "  Referrer-Policy: strict-origin-when-cross-origin\n"
           "  Permissions-Policy: camera=(), microphone=(), geolocation=()\n"
           "/assets/*\n"
           "  Cache-Control: public, max-age=31536000, immutable";
}

}  // namespace loomwright
