/*
 * Reads loosely formatted redirect lists into normalised rules and explains which rules cannot be
 * published. In read, text is cut into lines, then fields, as views into the caller's text, and
 * becomes strings of its own in normalizedPath. Unusable lines are dropped there without a
 * message, and those with placeholders are counted, whereas problems drops nothing and describes
 * each fault of the rules it is given. Both compare addresses by their canonical composition, so
 * an accented letter written as one code point or as two counts as the same, while each rule keeps
 * its own spelling.
 */
#include "core/generator/RedirectRules.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <utility>


#include "core/support/UnicodeText.h"
#include "core/support/URL.h"

namespace loomwright {

namespace {

constexpr std::string_view everyRedirectNeedsBothAddresses = "Every redirect needs both an old and a new address.";

using UnicodeText::canonicalComposition;

// Besides LF and CR these are vertical tab, form feed, next line, and the line and paragraph
// separators of Unicode.
bool isLineBreak(std::int32_t codePoint) {
    switch (codePoint) {
    case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x85: case 0x2028: case 0x2029:
        return true;
    default:
        return false;
    }
}

// Non-empty lines; every line break (CR LF included) ends a line.
std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> result;
    std::size_t start = 0;
    std::size_t position = 0;
    while (position < text.size()) {
        const std::size_t characterStart = position;
        // decodeNext moves position past the character, so the break begins at characterStart and
        // the next line at position. In "a", CR, LF, "b" the CR ends "a"; at the LF characterStart
        // equals start, so no empty line is added.
        if (!isLineBreak(UnicodeText::decodeNext(text, position))) continue;
        if (characterStart > start) result.push_back(text.substr(start, characterStart - start));
        start = position;
    }
    if (start < text.size()) result.push_back(text.substr(start));
    return result;
}

// At most three comma-separated pieces, the last holding the rest of the line. Empty
// pieces are dropped without counting towards the three.
std::vector<std::string_view> commaFields(std::string_view line) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t position = 0; position < line.size(); ++position) {
        if (line[position] != ',') continue;
        // An empty piece has no length between start and the comma. "a,,b,c,d" gives "a", skips
        // the gap, gives "b", stops splitting and keeps "c,d" as the last piece.
        const bool appended = position > start;
        if (appended) pieces.push_back(line.substr(start, position - start));
        start = position + 1;
        if (appended && pieces.size() == 2) break;
    }
    if (start < line.size()) pieces.push_back(line.substr(start));
    // Trimmed only after empty pieces were dropped, so a piece of spaces still holds its place:
    // "a, ,b" gives "a", "" and "b", and read skips the line for its empty second address.
    for (auto& piece : pieces) piece = UnicodeText::trimmingWhiteSpace(piece);
    return pieces;
}

// A run of white space separates once, and there is no limit on the number of pieces: "/old /new
// 301" gives three, of which read uses the first two.
std::vector<std::string_view> whiteSpaceFields(std::string_view line) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    std::size_t position = 0;
    while (position < line.size()) {
        const std::size_t characterStart = position;
        if (!UnicodeText::isWhiteSpace(UnicodeText::decodeNext(line, position))) continue;
        if (characterStart > start) pieces.push_back(line.substr(start, characterStart - start));
        start = position;
    }
    if (start < line.size()) pieces.push_back(line.substr(start));
    return pieces;
}

// One comma anywhere decides for the whole line, so an address in a comma-separated line may hold
// spaces: "old page,new" gives "old page" and "new".
std::vector<std::string_view> fields(std::string_view line) {
    if (line.find(',') != std::string_view::npos) return commaFields(line);
    return whiteSpaceFields(line);
}

bool holdsSpaceOrControl(std::string_view address) {
    std::size_t position = 0;
    while (position < address.size()) {
        const std::int32_t codePoint = UnicodeText::decodeNext(address, position);
        if (UnicodeText::isControl(codePoint) || UnicodeText::isWhiteSpace(codePoint)) return true;
    }
    return false;
}

// The address as it can be shown in one line of an alert.
std::string displayedAddress(std::string_view address) {
    std::string result;
    result.reserve(address.size());
    std::size_t position = 0;
    while (position < address.size()) {
        const std::size_t characterStart = position;
        // Only control characters are replaced, one U+FFFD for each. Spaces are copied, so the
        // reader can see where they stand.
        if (UnicodeText::isControl(UnicodeText::decodeNext(address, position))) {
            result.append("\xEF\xBF\xBD");  // U+FFFD
            continue;
        }
        result.append(address.substr(characterStart, position - characterStart));
    }
    return result;
}

std::string unsafeAddressSentence(std::string_view address) {
    return "The redirect address \u201C" + displayedAddress(address) + "\u201D holds spaces or control characters.";
}

std::string placeholderSentence(std::string_view address) {
    return "The redirect address \u201C" + displayedAddress(address) +
           "\u201D holds a wildcard (*) or a placeholder (:name), which would redirect other addresses too.";
}

// Sorted by the scalar order of the composed texts, canonical repeats removed.
std::vector<std::string> sortedWithoutRepeats(std::vector<std::string> sentences) {
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(sentences.size());
    // std::move is only a cast here. The sentence is emptied inside emplace_back, after its key
    // has been made, whichever argument is evaluated first.
    for (auto& sentence : sentences) keyed.emplace_back(canonicalComposition(sentence), std::move(sentence));
    // Pairs compare by key, then by sentence, so which of several equal keys survives does not
    // depend on the order of the input. Comparing UTF-8 byte by byte gives scalar order.
    std::sort(keyed.begin(), keyed.end());
    keyed.erase(std::unique(keyed.begin(), keyed.end(),
                            [](const auto& left, const auto& right) { return left.first == right.first; }),
                keyed.end());
    std::vector<std::string> result;
    result.reserve(keyed.size());
    for (auto& [key, sentence] : keyed) result.push_back(std::move(sentence));
    return result;
}

}  // namespace

std::string RedirectRules::normalizedPath(std::string_view address) {
    const std::string_view trimmed = UnicodeText::trimmingWhiteSpace(address);
    if (trimmed.empty()) return {};
    // An absolute address keeps its final slash, so two that differ in it alone stay different,
    // whereas the site paths "/a/" and "a" become one.
    if (const auto url = URL::parse(trimmed); url && url->isAbsolute()) return std::string(trimmed);
    return std::string(trimmingSlashes(trimmed));
}

bool RedirectRules::holdsPlaceholder(std::string_view address) {
    if (address.find('*') != std::string_view::npos) return true;
    // A colon counts only at the start of a segment: "blog/:slug" and ":slug" match, "at-10:30"
    // does not, nor does the colon after a scheme. The test for position 0 is needed because
    // normalised site paths have lost their leading slash.
    for (std::size_t colon = address.find(':'); colon != std::string_view::npos; colon = address.find(':', colon + 1))
        if (colon == 0 || address[colon - 1] == '/') return true;
    return false;
}

std::vector<SiteRedirect> RedirectRules::parse(std::string_view text, Date createdAt) {
    // The count of lines left out is lost here; a caller that wants to report it uses read.
    return read(text, createdAt).rules;
}

RedirectRules::ParsedRedirects RedirectRules::read(std::string_view text, Date createdAt) {
    ParsedRedirects parsed;
    for (const std::string_view rawLine : lines(text)) {
        const std::string_view line = UnicodeText::trimmingWhiteSpace(rawLine);
        if (line.empty() || line.front() == '#') continue;
        const auto lineFields = fields(line);
        if (lineFields.size() < 2) continue;
        std::string from = normalizedPath(lineFields[0]);
        std::string to = normalizedPath(lineFields[1]);
        if (from.empty() || to.empty() || canonicalComposition(from) == canonicalComposition(to)) continue;
        if (holdsPlaceholder(from) || holdsPlaceholder(to)) {
            ++parsed.linesWithPlaceholders;
            continue;
        }
        parsed.rules.push_back(SiteRedirect{.from = std::move(from), .to = std::move(to), .createdAt = createdAt});
    }
    return parsed;
}

std::vector<std::string> RedirectRules::problems(const std::vector<SiteRedirect>& redirects) {
    std::vector<std::string> sentences;
    struct SourceGroup {
        std::string source;
        std::size_t count = 0;
    };
    // Keyed by the composed source, so two spellings of one address fall into one group.
    std::unordered_map<std::string, SourceGroup> sources;
    std::vector<std::string> sourceOrder;  // keeps the emitted order independent of hashing

    for (const auto& redirect : redirects) {
        const std::string from = normalizedPath(redirect.from);
        const std::string to = normalizedPath(redirect.to);
        const std::string sourceKey = canonicalComposition(from);
        // Tested first, since two empty addresses compare equal as well and would otherwise be
        // reported as a redirect to itself.
        if (from.empty() || to.empty())
            sentences.emplace_back(everyRedirectNeedsBothAddresses);
        else if (sourceKey == canonicalComposition(to))
            sentences.push_back("A redirect cannot point to itself: /" + displayedAddress(from) + "/");
        for (const std::string& address : {from, to}) {
            if (holdsSpaceOrControl(address)) sentences.push_back(unsafeAddressSentence(address));
            if (holdsPlaceholder(address)) sentences.push_back(placeholderSentence(address));
        }

        // Rules without a source are not grouped; two of them would otherwise also be reported as
        // sharing one.
        if (from.empty()) continue;
        // try_emplace leaves an existing group as it is, so the sentence shows the source as the
        // first rule spelled it.
        auto [group, inserted] = sources.try_emplace(sourceKey, SourceGroup{.source = from});
        if (inserted) sourceOrder.push_back(sourceKey);
        ++group->second.count;
    }
    // Gives one sentence per shared source, however many rules start there: three rules from "old"
    // are reported once.
    for (const auto& key : sourceOrder) {
        const SourceGroup& group = sources.at(key);
        if (group.count > 1) sentences.push_back("More than one redirect starts at /" + displayedAddress(group.source) + "/.");
    }
    // Several rules can yield the same sentence, such as the one for a missing address; only one
    // of each remains.
    return sortedWithoutRepeats(std::move(sentences));
}

}  // namespace loomwright
