#include "core/importers/ImportedRoutes.h"

#include <algorithm>

#include "core/generator/StaticSiteGenerator+Routes.h"
#include "core/support/Digest.h"
#include "core/support/UnicodeText.h"
#include "core/support/URL.h"

namespace loomwright {

namespace {

// A shortened segment keeps at most this many bytes of its text, and a shortened slug this
// many of its own, so that the digest suffix and a numbered suffix after it stay well within
// the generator's limits.
constexpr std::size_t keptSegmentBytes = 180;
constexpr std::size_t keptRouteBytes = 1000;
constexpr std::size_t digestSuffixDigits = 12;

// The form in which two slugs are the same route: lower case, no slashes at either end.
std::string routeKey(std::string_view slug) {
    const auto first = slug.find_first_not_of('/');
    if (first == std::string_view::npos) return {};
    return UnicodeText::lowercased(slug.substr(first, slug.find_last_not_of('/') - first + 1));
}

bool hasReservedFirstSegment(std::string_view key) {
    return StaticSiteGenerator::isReservedFirstSegment(key.substr(0, key.find('/')));
}

// The slug with a numbered suffix at the end of its last segment, or, when its first
// segment is one of the generator's folders, at the end of that segment ("tag/travel"
// becomes "tag-2/travel"), since no suffix further on could ever free it. Slashes around
// the slug stay where they are.
std::string suffixed(const std::string& slug, int number) {
    const std::string suffix = "-" + std::to_string(number);
    const std::size_t start = slug.find_first_not_of('/');
    if (start == std::string::npos) return slug + suffix;
    const std::size_t end = hasReservedFirstSegment(routeKey(slug)) ? std::min(slug.find('/', start), slug.size())
                                                                    : slug.find_last_not_of('/') + 1;
    return slug.substr(0, end) + suffix + slug.substr(end);
}

// At most `bytes` bytes of the text, never ending inside a UTF-8 sequence, then "-" and the
// beginning of the digest of the whole text.
std::string shortened(std::string_view text, std::size_t bytes) {
    std::size_t end = std::min(bytes, text.size());
    while (end > 0 && end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    std::string result(text.substr(0, end));
    while (!result.empty() && result.back() == '/') result.pop_back();
    result.push_back('-');
    result.append(Digest::sha256Hex(text).substr(0, digestSuffixDigits));
    return result;
}

// Each segment without its control characters, and shortened when still too long for a
// file name; a segment made only of control characters is left out with its slash, so that
// "a/\t/b" becomes "a/b", not the unsafe "a//b".
std::string withSafeSegments(std::string_view slug) {
    std::string result;
    result.reserve(slug.size());
    std::size_t start = 0;
    bool first = true;
    while (start <= slug.size()) {
        const std::size_t end = std::min(slug.find('/', start), slug.size());
        const std::string_view segment = slug.substr(start, end - start);
        start = end + 1;
        std::string cleaned = UnicodeText::withoutControls(segment);
        if (cleaned.empty() && !segment.empty()) continue;
        if (cleaned.size() > StaticSiteGenerator::maximumRouteSegmentBytes) cleaned = shortened(cleaned, keptSegmentBytes);
        if (!first) result.push_back('/');
        result.append(cleaned);
        first = false;
    }
    return result;
}

template <typename Record>
std::int64_t makeRecordSlugsSafe(std::vector<Record>& records) {
    std::unordered_set<std::string> keys;
    for (const Record& record : records) keys.insert(UnicodeText::lowercased(record.slug));
    std::int64_t renamed = 0;
    for (Record& record : records) {
        const std::string safe = ImportedRoutes::safeForm(record.slug);
        if (safe == record.slug) continue;
        std::string candidate = safe;
        for (int number = 2; keys.contains(UnicodeText::lowercased(candidate)); ++number)
            candidate = safe + "-" + std::to_string(number);
        keys.insert(UnicodeText::lowercased(candidate));
        record.slug = std::move(candidate);
        ++renamed;
    }
    return renamed;
}

}  // namespace

std::string ImportedRoutes::safeForm(std::string_view slug) {
    if (StaticSiteGenerator::isWritableRoute(slug)) return std::string(slug);
    std::string result = withSafeSegments(slug);
    if (result.size() > StaticSiteGenerator::maximumRouteBytes) result = shortened(result, keptRouteBytes);
    if (trimmingSlashes(result).empty()) return "untitled";
    return result;
}

std::int64_t ImportedRoutes::makeSafe(std::vector<SiteTag>& records) { return makeRecordSlugsSafe(records); }

std::int64_t ImportedRoutes::makeSafe(std::vector<SiteAuthor>& records) { return makeRecordSlugsSafe(records); }

bool ImportedRoutes::isTaken(const std::string& slug) const {
    const std::string key = routeKey(slug);
    return used_.contains(key) || hasReservedFirstSegment(key);
}

std::string ImportedRoutes::unique(const std::string& slug) {
    const std::string safe = safeForm(slug);
    std::string candidate = safe;
    for (int number = 2; isTaken(candidate); ++number) candidate = suffixed(safe, number);
    if (candidate != slug) ++renamed_;
    used_.insert(routeKey(candidate));
    return candidate;
}

}  // namespace loomwright
