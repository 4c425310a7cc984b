#include "core/generator/StaticSiteGenerator+Sitemap.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/content/SiteLanguageSupport.h"
#include "core/generator/GeneratorInternal.h"
#include "core/generator/OutputNames.h"
#include "core/generator/StaticSiteGenerator+Document.h"
#include "core/support/ISO8601.h"
#include "core/support/URL.h"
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

// Appends the value, leaving out what a sitemap cannot hold; `escaped` says whether what is
// kept is escaped for XML as it goes.
enum class Escaping { escaped, asIs };
void appendSitemapCharacters(std::string& document, std::string_view value, Escaping escaping) {
    std::size_t position = 0;
    while (position < value.size()) {
        // Runs of printable ASCII, the usual case, go through in one piece.
        std::size_t end = position;
        while (end < value.size() && isPlainXMLByte(static_cast<unsigned char>(value[end]))) ++end;
        if (end > position) {
            const std::string_view run = value.substr(position, end - position);
            if (escaping == Escaping::escaped)
                GeneratorInternal::appendEscaped(document, run);
            else
                document.append(run);
            position = end;
            continue;
        }
        const std::size_t start = position;
        if (isSitemapCharacter(UnicodeText::decodeNext(value, position)))
            document.append(value.substr(start, position - start));
    }
}

// Appends the value escaped, leaving out what a sitemap cannot hold.
void appendXMLValue(std::string& document, std::string_view value) {
    appendSitemapCharacters(document, value, Escaping::escaped);
}

std::string sitemapCharacters(std::string_view value) {
    std::string kept;
    kept.reserve(value.size());
    appendSitemapCharacters(kept, value, Escaping::asIs);
    return kept;
}

// The protocol asks for RFC 3986 addresses: what an address cannot hold is percent-encoded
// (the UTF-8 bytes of "é" as "%C3%A9"), escapes already written are kept, and the result is
// escaped for XML. What XML cannot hold is left out first, as browsers leave out tabs and
// line breaks.
void appendAddress(std::string& document, std::string_view address) {
    GeneratorInternal::appendEscaped(document, percentEncodedURI(sitemapCharacters(address)));
}

std::string siteAddress(std::string_view path, const LoomwrightSite& site) {
    return StaticSiteGenerator::encodedAbsoluteURL(sitemapCharacters(path), site);
}

// A feature image's address as the entry's page gives it to sharing cards, less what XML
// cannot hold.
std::string imageAddress(std::string_view featureImage, const LoomwrightSite& site) {
    return StaticSiteGenerator::socialImageURL(sitemapCharacters(featureImage), site);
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
    appendAddress(document, address);
    document.append("</loc>");
    if (day) {
        document.append("<lastmod>");
        appendXMLValue(document, *day);
        document.append("</lastmod>");
    }
    if (imageAddress) {
        document.append("<image:image><image:loc>");
        appendAddress(document, *imageAddress);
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

    // The latest day among the addresses [first, end).
    std::optional<std::string> latestDay(std::size_t first, std::size_t end) const {
        std::optional<std::string> latest;
        for (std::size_t index = first; index < end; ++index) {
            const std::optional<std::string>& candidate = day(index);
            if (candidate && (!latest || *candidate > *latest)) latest = candidate;
        }
        return latest;
    }

    void appendElement(std::string& document, std::size_t index) const {
        if (index == 0) return appendURL(document, siteAddress("/", site_), latestDay_);
        if (index <= entries_.size()) {
            const SiteEntry& entry = *entries_[index - 1];
            std::optional<std::string> image;
            if (entry.featureImage) image = imageAddress(*entry.featureImage, site_);
            return appendURL(document, siteAddress(SiteLanguageSupport::route(entry, site_), site_), days_[index - 1],
                             image);
        }
        appendURL(document, siteAddress(collectionRoutes_[index - 1 - entries_.size()], site_), latestDay_);
    }

private:
    const LoomwrightSite& site_;
    std::span<const SiteEntry* const> entries_;
    const std::vector<std::string>& collectionRoutes_;
    std::vector<std::optional<std::string>> days_;
    std::optional<std::string> latestDay_;
};

// One URL set of a split sitemap: the addresses [first, end), and its text unless only the
// split was asked for.
struct URLSet {
    std::size_t first = 0;
    std::size_t end = 0;
    std::string text;
};

enum class Texts { kept, measuredOnly };

// The addresses cut into URL sets in their order: each set takes the next address while it
// then holds no more than `addressLimit` addresses and `byteLimit` bytes, closing tag
// included, and takes at least one (an address longer than the limit alone goes into a set
// of its own, as the smallest file it can be). One pass on one thread, so the cut is the
// same however the build is shared out.
std::vector<URLSet> urlSets(const SitemapAddresses& addresses, std::size_t addressLimit, std::size_t byteLimit,
                            Texts texts) {
    const std::size_t frame = declaration.size() + urlSetOpening.size() + urlSetClosing.size();
    std::vector<URLSet> sets;
    URLSet current;
    std::size_t currentBytes = frame;
    const auto open = [&](std::size_t first) {
        current = {.first = first, .end = first, .text = {}};
        currentBytes = frame;
        if (texts == Texts::kept) current.text.append(declaration).append(urlSetOpening);
    };
    const auto close = [&] {
        if (texts == Texts::kept) current.text.append(urlSetClosing);
        sets.push_back(std::move(current));
    };
    open(0);
    std::string element;
    for (std::size_t index = 0; index < addresses.count(); ++index) {
        element.clear();
        addresses.appendElement(element, index);
        const std::size_t held = current.end - current.first;
        if (held > 0 && (held >= addressLimit || currentBytes + element.size() > byteLimit)) {
            close();
            open(index);
        }
        currentBytes += element.size();
        if (texts == Texts::kept) current.text.append(element);
        current.end = index + 1;
    }
    close();
    return sets;
}

std::string partName(std::size_t part) {
    return "sitemap-" + std::to_string(part) + ".xml";
}

}  // namespace

template <typename>
std::string StaticSiteGenerator::sitemap(const LoomwrightSite& site, std::span<const SiteEntry* const> entries,
                                         const std::vector<std::string>& collectionRoutes) {
    if (site.discovery && !site.discovery->searchIndexing) return emptyURLSet();
    const SitemapAddresses addresses(site, entries, collectionRoutes);
    std::string document;
    document.reserve(256 + addresses.count() * 160);
    document.append(declaration).append(urlSetOpening);
    for (std::size_t index = 0; index < addresses.count(); ++index) addresses.appendElement(document, index);
    document.append(urlSetClosing);
    return document;
}

std::vector<StaticSiteGenerator::SitemapFile> StaticSiteGenerator::sitemapFiles(
    const LoomwrightSite& site, std::span<const SiteEntry* const> entries,
    const std::vector<std::string>& collectionRoutes, std::size_t addressLimit, std::size_t byteLimit) {
    if (site.discovery && !site.discovery->searchIndexing) return {{std::string(OutputNames::sitemap), emptyURLSet()}};
    const SitemapAddresses addresses(site, entries, collectionRoutes);
    std::vector<URLSet> sets = urlSets(addresses, std::max<std::size_t>(addressLimit, 1), byteLimit, Texts::kept);
    if (sets.size() == 1) return {{std::string(OutputNames::sitemap), std::move(sets.front().text)}};

    std::vector<SitemapFile> files;
    files.reserve(sets.size() + 1);
    std::string index;
    index.append(declaration).append(sitemapIndexOpening);
    files.push_back({std::string(OutputNames::sitemap), {}});
    for (std::size_t part = 1; part <= sets.size(); ++part) {
        URLSet& set = sets[part - 1];
        std::string name = partName(part);
        index.append("<sitemap><loc>");
        appendAddress(index, siteAddress("/" + name, site));
        index.append("</loc>");
        if (const std::optional<std::string> day = addresses.latestDay(set.first, set.end)) {
            index.append("<lastmod>");
            appendXMLValue(index, *day);
            index.append("</lastmod>");
        }
        index.append("</sitemap>");
        files.push_back({std::move(name), std::move(set.text)});
    }
    index.append(sitemapIndexClosing);
    files.front().text = std::move(index);
    return files;
}

std::vector<std::string> StaticSiteGenerator::sitemapFileNames(const LoomwrightSite& site,
                                                               std::span<const SiteEntry* const> entries,
                                                               const std::vector<std::string>& collectionRoutes,
                                                               std::size_t addressLimit, std::size_t byteLimit) {
    std::vector<std::string> names = {std::string(OutputNames::sitemap)};
    if (site.discovery && !site.discovery->searchIndexing) return names;
    const SitemapAddresses addresses(site, entries, collectionRoutes);
    const std::size_t parts =
        urlSets(addresses, std::max<std::size_t>(addressLimit, 1), byteLimit, Texts::measuredOnly).size();
    if (parts == 1) return names;
    for (std::size_t part = 1; part <= parts; ++part) names.push_back(partName(part));
    return names;
}

template std::string StaticSiteGenerator::sitemap<>(
    const LoomwrightSite&, std::span<const SiteEntry* const>, const std::vector<std::string>&);

}  // namespace loomwright
