#pragma once

#include <concepts>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/support/LoomwrightError.h"

namespace loomwright {

enum class RegularExpressionErrorCase { invalidPattern };

// A pattern that does not compile. The text names the pattern, the reason and where in
// the pattern it was found.
class RegularExpressionError : public CaseError<RegularExpressionErrorCase> {
public:
    RegularExpressionError(Case errorCase, std::string_view pattern, std::string_view reason, std::size_t offset);
};

// One match of a pattern. `groups[0]` is the whole match and `groups[n]` capture group n;
// a group that took no part in the match is none. Offsets are UTF-8 bytes of the subject.
struct RegularExpressionMatch {
    struct Range {
        std::size_t offset = 0;
        std::size_t length = 0;

        std::size_t end() const noexcept { return offset + length; }
        bool operator==(const Range&) const = default;
    };

    std::size_t offset = 0;
    std::size_t length = 0;
    std::vector<std::optional<Range>> groups;

    std::size_t end() const noexcept { return offset + length; }
    bool captured(std::size_t index) const noexcept { return index < groups.size() && groups[index].has_value(); }
    // The text of a group inside `subject` (the text that was searched); empty when the
    // group took no part in the match.
    std::string_view group(std::size_t index, std::string_view subject) const noexcept;

    bool operator==(const RegularExpressionMatch&) const = default;
};

// The one regular-expression engine of the program: patterns in the ICU syntax, always
// Unicode-aware (\w, \s, \d and \b know every script; "." and "$" know every line break),
// with offsets in UTF-8 bytes. A compiled pattern is immutable: one object may be used from
// many threads at once, and callers keep theirs as function-local `static const`.
//
// A subject holding bytes that are not UTF-8 is searched all the same: the bad bytes match
// nothing, so a pattern simply finds no match across them.
class RegularExpression {
public:
    enum class Options : unsigned {
        none = 0,
        dotAll = 1u << 0,           // "." matches line breaks too
        caseInsensitive = 1u << 1,  // letters match regardless of case
        multiline = 1u << 2,        // "^" and "$" match at every line's start and end
    };

    // Throws RegularExpressionError(invalidPattern) for a pattern that does not compile.
    explicit RegularExpression(std::string_view pattern, Options options = Options::none);

    const std::string& pattern() const noexcept;
    // The number of capture groups, not counting the whole match.
    std::size_t captureGroupCount() const noexcept;

    // Whether the pattern is found anywhere in the text.
    bool matches(std::string_view text) const;
    // The first match that starts at or after byte `from`.
    std::optional<RegularExpressionMatch> firstMatch(std::string_view text, std::size_t from = 0) const;
    // Every match, left to right, without overlaps. After an empty match the search goes
    // on one character further, so that it always ends.
    std::vector<RegularExpressionMatch> allMatches(std::string_view text) const;

    // The text with every match replaced by what `replacement` returns for it (anything that
    // converts to std::string_view, e.g. std::string).
    template <typename Replacement>
        requires std::invocable<Replacement&, const RegularExpressionMatch&>
    std::string replacingMatches(std::string_view text, Replacement&& replacement) const;

    // The text with every match replaced by a template: "$n" stands for capture group n
    // (as many digits as name an existing group; a group that took no part gives nothing),
    // and a backslash makes the next character literal ("\$" is a dollar sign).
    std::string replacingMatches(std::string_view text, std::string_view replacementTemplate) const;

    friend constexpr Options operator|(Options left, Options right) noexcept {
        return static_cast<Options>(static_cast<unsigned>(left) | static_cast<unsigned>(right));
    }
    friend constexpr bool contains(Options set, Options option) noexcept {
        return (static_cast<unsigned>(set) & static_cast<unsigned>(option)) != 0;
    }

private:
    struct Compiled;
    std::shared_ptr<const Compiled> compiled_;
};

template <typename Replacement>
    requires std::invocable<Replacement&, const RegularExpressionMatch&>
std::string RegularExpression::replacingMatches(std::string_view text, Replacement&& replacement) const {
    const std::vector<RegularExpressionMatch> found = allMatches(text);
    if (found.empty()) return std::string(text);
    std::string result;
    result.reserve(text.size() + text.size() / 8);
    std::size_t copied = 0;
    for (const RegularExpressionMatch& match : found) {
        result.append(text, copied, match.offset - copied);
        const auto replaced = replacement(match);
        result.append(std::string_view(replaced));
        copied = match.end();
    }
    result.append(text, copied);
    return result;
}

}  // namespace loomwright
