#include "core/generator/StaticSiteGenerator+HostingFiles.h"

#include <cstdint>
#include <unordered_set>

#include "core/generator/RedirectRules.h"
#include "core/generator/StaticSiteGenerator+Document.h"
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

// Rules whose addresses, as stored, are missing or equal would only confuse the host; one
// with a wildcard or placeholder (a topic slug can hold one) would redirect other paths too.
void appendRule(std::string& text, std::string_view from, std::string_view to) {
    if (from.empty() || to.empty() || from == to) return;
    if (RedirectRules::holdsPlaceholder(from) || RedirectRules::holdsPlaceholder(to)) return;
    text.append(StaticSiteGenerator::redirectLocation(from));
    text.push_back(' ');
    text.append(StaticSiteGenerator::redirectLocation(to));
    text.append(" 301\n");
}

}  // namespace

std::string StaticSiteGenerator::redirectLocation(std::string_view address) {
    const std::string_view trimmed = UnicodeText::trimmingWhiteSpace(address);
    if (const auto url = URL::parse(trimmed); url && url->isAbsolute()) return std::string(trimmed);
    const std::string path = withoutSpacesOrControls(trimmed);
    const std::string_view inner = trimmingSlashes(path);
    return inner.empty() ? "/" : "/" + std::string(inner) + "/";
}

std::string StaticSiteGenerator::redirectsText(const LoomwrightSite& site) {
    std::string text;
    if (site.redirects)
        for (const auto& redirect : *site.redirects) appendRule(text, redirect.from, redirect.to);

    // Sites from before topics published their topics as tag pages: those addresses
    // lead to the topic pages now, unless a tag of the same slug still lives there.
    std::unordered_set<std::string_view> tagSlugs;
    for (const auto& tag : site.resolvedTags()) tagSlugs.insert(tag.slug);
    for (const auto& topic : site.resolvedTopics()) {
        if (tagSlugs.contains(topic.slug)) continue;
        const std::string slug = encodedPath(topic.slug);
        appendRule(text, "/tag/" + slug + "/", "/topic/" + slug + "/");
    }
    return text;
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
