#include "core/generator/StaticSiteGenerator+Sitemap.h"

#include <algorithm>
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

namespace {

constexpr std::string_view sitemapIndexOpening = "<sitemapindex xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">";
constexpr std::string_view sitemapIndexClosing = "</sitemapindex>";

std::string emptyURLSet() {
    std::string document;
    document.reserve(declaration.size() + urlSetOpening.size() + urlSetClosing.size());
    document.append(declaration).append(urlSetOpening).append(urlSetClosing);
    return document;
}

// The addresses of a sitemap in their order: the home page, each entry, each collection
// route; each with its day, made once for all the files they go into.
class SitemapAddresses {
public:
    SitemapAddresses(const LoomwrightSite& site, std::span<const SiteEntry* const> entries,
                     const std::vector<std::string>& collectionRoutes)
        : site_(site), entries_(entries), collectionRoutes_(collectionRoutes) {
        days_.reserve(entries.size());
        for (const SiteEntry* entry : entries) {
            days_.push_back(dayOf(*entry));
            if (days_.back() && (!latestDay_ || *days_.back() > *latestDay_)) latestDay_ = days_.back();
        }
    }

    std::size_t count() const { return 1 + entries_.size() + collectionRoutes_.size(); }

    const std::optional<std::string>& day(std::size_t index) const {
        if (index == 0 || index > entries_.size()) return latestDay_;
        return days_[index - 1];
    }

    // The addresses [first, end) as a URL set.
    std::string urlSet(std::size_t first, std::size_t end) const {
        std::string document;
        document.reserve(256 + (end - first) * 160);
        document.append(declaration).append(urlSetOpening);
        for (std::size_t index = first; index < end; ++index) appendElement(document, index);
        document.append(urlSetClosing);
        return document;
    }

    // The latest day among the addresses [first, end).
    std::optional<std::string> latestDay(std::size_t first, std::size_t end) const {
        std::optional<std::string> latest;
        for (std::size_t index = first; index < end; ++index) {
            const std::optional<std::string>& candidate = day(index);
            if (candidate && (!latest || *candidate > *latest)) latest = candidate;
        }
        return latest;
    }

private:
    void appendElement(std::string& document, std::size_t index) const {
        using StaticSiteGenerator::absoluteURL;
        if (index == 0) return appendURL(document, absoluteURL("/", site_), latestDay_);
        if (index <= entries_.size()) {
            const SiteEntry& entry = *entries_[index - 1];
            std::optional<std::string> imageAddress;
            if (entry.featureImage) imageAddress = StaticSiteGenerator::socialImageURL(*entry.featureImage, site_);
            return appendURL(document, absoluteURL(SiteLanguageSupport::route(entry, site_), site_), days_[index - 1],
                             imageAddress);
        }
        appendURL(document, absoluteURL(collectionRoutes_[index - 1 - entries_.size()], site_), latestDay_);
    }

    const LoomwrightSite& site_;
    std::span<const SiteEntry* const> entries_;
    const std::vector<std::string>& collectionRoutes_;
    std::vector<std::optional<std::string>> days_;
    std::optional<std::string> latestDay_;
};

}  // namespace

template <typename>
std::string StaticSiteGenerator::sitemap(const LoomwrightSite& site, std::span<const SiteEntry* const> entries,
                                         const std::vector<std::string>& collectionRoutes) {
    if (site.discovery && !site.discovery->searchIndexing) return emptyURLSet();
    const SitemapAddresses addresses(site, entries, collectionRoutes);
    return addresses.urlSet(0, addresses.count());
}

std::vector<StaticSiteGenerator::SitemapFile> StaticSiteGenerator::sitemapFiles(
    const LoomwrightSite& site, std::span<const SiteEntry* const> entries,
    const std::vector<std::string>& collectionRoutes, std::size_t addressLimit) {
    if (site.discovery && !site.discovery->searchIndexing) return {{"sitemap.xml", emptyURLSet()}};
    const SitemapAddresses addresses(site, entries, collectionRoutes);
    const std::size_t count = addresses.count();
    addressLimit = std::max<std::size_t>(addressLimit, 1);
    if (count <= addressLimit) return {{"sitemap.xml", addresses.urlSet(0, count)}};

    std::vector<SitemapFile> files;
    std::string index;
    index.append(declaration).append(sitemapIndexOpening);
    files.push_back({"sitemap.xml", {}});
    for (std::size_t first = 0, part = 1; first < count; first += addressLimit, ++part) {
        const std::size_t end = std::min(count, first + addressLimit);
        std::string name = "sitemap-" + std::to_string(part) + ".xml";
        index.append("<sitemap><loc>");
        appendXMLValue(index, absoluteURL("/" + name, site));
        index.append("</loc>");
        if (const std::optional<std::string> day = addresses.latestDay(first, end)) {
            index.append("<lastmod>");
            appendXMLValue(index, *day);
            index.append("</lastmod>");
        }
        index.append("</sitemap>");
        files.push_back({std::move(name), addresses.urlSet(first, end)});
    }
    index.append(sitemapIndexClosing);
    files.front().text = std::move(index);
    return files;
}

template std::string StaticSiteGenerator::sitemap<>(
    const LoomwrightSite&, std::span<const SiteEntry* const>, const std::vector<std::string>&);

}  // namespace loomwright
