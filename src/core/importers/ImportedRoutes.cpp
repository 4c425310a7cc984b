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

// A segment without its control characters, backslashes turned into hyphens, and shortened
// when still too long for a file name.
std::string safeSegment(std::string_view segment) {
    std::string cleaned = UnicodeText::withoutControls(segment);
    std::replace(cleaned.begin(), cleaned.end(), '\\', '-');
    if (cleaned.size() > StaticSiteGenerator::maximumRouteSegmentBytes) cleaned = shortened(cleaned, keptSegmentBytes);
    return cleaned;
}

// Each segment in its safe form; a segment that is then empty, "." or ".." is left out with
// its slash, so that "a/\t/b" becomes "a/b", not the unsafe "a//b". Slashes around the slug
// stay where they are.
std::string withSafeSegments(std::string_view slug) {
    const std::size_t first = slug.find_first_not_of('/');
    if (first == std::string_view::npos) return std::string(slug);
    const std::size_t last = slug.find_last_not_of('/') + 1;
    std::string result(slug.substr(0, first));
    bool empty = true;
    std::size_t start = first;
    while (start < last) {
        const std::size_t end = std::min(slug.find('/', start), last);
        const std::string segment = safeSegment(slug.substr(start, end - start));
        start = end + 1;
        if (segment.empty() || segment == "." || segment == "..") continue;
        if (!empty) result.push_back('/');
        result.append(segment);
        empty = false;
    }
    if (empty) return {};
    result.append(slug.substr(last));
    return result;
}

// A topic, tag or author slug names one folder: its slashes become hyphens too.
std::string safeCollectionForm(std::string_view slug) {
    if (StaticSiteGenerator::isSafeCollectionSlug(slug)) return std::string(slug);
    std::string joined(slug);
    std::replace(joined.begin(), joined.end(), '/', '-');
    std::string result = safeSegment(joined);
    if (result.empty() || result == "." || result == "..") return "untitled";
    return result;
}

template <typename Record>
ImportedRoutes::Changes makeRecordSlugsSafe(std::vector<Record>& records) {
    // The first record of each slug (letter case aside) that is already safe keeps it; every
    // other record takes the first free name of its safe form.
    std::unordered_set<std::string> taken;
    std::vector<bool> keeps(records.size(), false);
    for (std::size_t index = 0; index < records.size(); ++index) {
        if (!StaticSiteGenerator::isSafeCollectionSlug(records[index].slug)) continue;
        keeps[index] = taken.insert(UnicodeText::lowercased(records[index].slug)).second;
    }
    ImportedRoutes::Changes changes;
    for (std::size_t index = 0; index < records.size(); ++index) {
        if (keeps[index]) continue;
        Record& record = records[index];
        const std::string safe = safeCollectionForm(record.slug);
        std::string candidate = safe;
        for (int number = 2; taken.contains(UnicodeText::lowercased(candidate)); ++number)
            candidate = safe + "-" + std::to_string(number);
        taken.insert(UnicodeText::lowercased(candidate));
        if (safe != record.slug)
            ++changes.madeSafe;
        else
            ++changes.numbered;
        record.slug = std::move(candidate);
    }
    return changes;
}

}  // namespace

std::string ImportedRoutes::safeForm(std::string_view slug) {
    if (StaticSiteGenerator::isSafeEntrySlug(slug)) return std::string(slug);
    std::string result = withSafeSegments(slug);
    if (result.size() > StaticSiteGenerator::maximumRouteBytes) result = shortened(result, keptRouteBytes);
    if (trimmingSlashes(result).empty()) return "untitled";
    return result;
}

ImportedRoutes::Changes ImportedRoutes::makeSafe(std::vector<SiteTag>& records) { return makeRecordSlugsSafe(records); }

ImportedRoutes::Changes ImportedRoutes::makeSafe(std::vector<SiteAuthor>& records) {
    return makeRecordSlugsSafe(records);
}

bool ImportedRoutes::isTaken(const std::string& slug) const {
    const std::string key = routeKey(slug);
    return used_.contains(key) || hasReservedFirstSegment(key);
}

std::string ImportedRoutes::unique(const std::string& slug) {
    const std::string safe = safeForm(slug);
    std::string candidate = safe;
    for (int number = 2; isTaken(candidate); ++number) candidate = suffixed(safe, number);
    if (safe != slug)
        ++changes_.madeSafe;
    else if (candidate != slug)
        ++changes_.numbered;
    used_.insert(routeKey(candidate));
    return candidate;
}

}  // namespace loomwright
