#include "core/generator/StaticSiteGenerator+Sitemap.h"

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/content/SiteLanguageSupport.h"
#include "core/generator/GeneratorInternal.h"
#include "core/generator/StaticSiteGenerator+Document.h"
#include "core/support/ISO8601.h"
#include "core/support/UnicodeText.h"

namespace loomwright {

namespace {

constexpr std::string_view declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
constexpr std::string_view urlSetOpening =
    "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\""
    " xmlns:image=\"http://www.google.com/schemas/sitemap-image/1.1\">";
constexpr std::string_view urlSetClosing = "</urlset>";

// Code points that an XML 1.0 document may hold, less tab and line breaks: one stray
// control character in a slug would otherwise make parsers reject the whole sitemap, and
// the document stays one line. Browsers drop tabs and line breaks from addresses anyway.
bool isSitemapCharacter(std::int32_t codePoint) {
    if (codePoint < 0x20) return false;  // negative for malformed UTF-8
    if (codePoint >= 0xD800 && codePoint <= 0xDFFF) return false;
    return codePoint != 0xFFFE && codePoint != 0xFFFF && codePoint <= 0x10FFFF;
}

bool isPlainXMLByte(unsigned char byte) { return byte >= 0x20 && byte < 0x80; }

// Appends the value escaped, leaving out what a sitemap cannot hold.
void appendXMLValue(std::string& document, std::string_view value) {
    std::size_t position = 0;
    while (position < value.size()) {
        // Runs of printable ASCII, the usual case, go through in one piece.
        std::size_t end = position;
        while (end < value.size() && isPlainXMLByte(static_cast<unsigned char>(value[end]))) ++end;
        if (end > position) {
            GeneratorInternal::appendEscaped(document, value.substr(position, end - position));
            position = end;
            continue;
        }
        const std::size_t start = position;
        if (isSitemapCharacter(UnicodeText::decodeNext(value, position)))
            document.append(value.substr(start, position - start));
    }
}

// The UTC calendar day of an internet date-time written without fractional seconds.
std::optional<std::string> dayOf(std::string_view timeText) {
    constexpr std::size_t fractionPosition = 19;  // just after "yyyy-MM-ddTHH:mm:ss"
    if (timeText.size() > fractionPosition && timeText[fractionPosition] == '.') return std::nullopt;
    const auto instant = ISO8601::parse(timeText);
    if (!instant) return std::nullopt;
    std::string day = ISO8601::format(*instant);
    day.resize(day.find('T'));
    return day;
}

// No fall-back to the publication time when the update time is present but unreadable.
std::optional<std::string> dayOf(const SiteEntry& entry) {
    if (entry.updatedAt) return dayOf(*entry.updatedAt);
    if (entry.publishedAt) return dayOf(*entry.publishedAt);
    return std::nullopt;
}

void appendURL(std::string& document, std::string_view address, const std::optional<std::string>& day,
               const std::optional<std::string>& imageAddress = std::nullopt) {
    document.append("<url><loc>");
    appendXMLValue(document, address);
    document.append("</loc>");
    if (day) {
        document.append("<lastmod>");
        appendXMLValue(document, *day);
        document.append("</lastmod>");
    }
    if (imageAddress) {
        document.append("<image:image><image:loc>");
        appendXMLValue(document, *imageAddress);
        document.append("</image:loc></image:image>");
    }
    document.append("</url>");
}

}  // namespace

std::string StaticSiteGenerator::sitemap(const LoomwrightSite& site, const std::vector<SiteEntry>& entries,
                                         const std::vector<std::string>& collectionRoutes) {
    return sitemap(site, GeneratorInternal::pointersTo(entries), collectionRoutes);
}

template <typename>
std::string StaticSiteGenerator::sitemap(const LoomwrightSite& site, std::span<const SiteEntry* const> entries,
                                         const std::vector<std::string>& collectionRoutes) {
    std::string document;
    if (site.discovery && !site.discovery->searchIndexing) {
        document.reserve(declaration.size() + urlSetOpening.size() + urlSetClosing.size());
        document.append(declaration).append(urlSetOpening).append(urlSetClosing);
        return document;
    }

    std::vector<std::optional<std::string>> days;
    days.reserve(entries.size());
    std::optional<std::string> latestDay;
    for (const SiteEntry* entry : entries) {
        days.push_back(dayOf(*entry));
        if (days.back() && (!latestDay || *days.back() > *latestDay)) latestDay = days.back();
    }

    document.reserve(256 + (entries.size() + collectionRoutes.size()) * 160);
    document.append(declaration).append(urlSetOpening);
    appendURL(document, absoluteURL("/", site), latestDay);
    for (std::size_t index = 0; index < entries.size(); ++index) {
        const SiteEntry& entry = *entries[index];
        std::optional<std::string> imageAddress;
        if (entry.featureImage) imageAddress = socialImageURL(*entry.featureImage, site);
        appendURL(document, absoluteURL(SiteLanguageSupport::route(entry, site), site), days[index], imageAddress);
    }
    for (const auto& route : collectionRoutes) appendURL(document, absoluteURL(route, site), latestDay);
    document.append(urlSetClosing);
    return document;
}

template std::string StaticSiteGenerator::sitemap<>(
    const LoomwrightSite&, std::span<const SiteEntry* const>, const std::vector<std::string>&);

}  // namespace loomwright
