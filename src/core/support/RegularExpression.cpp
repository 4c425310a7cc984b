#include "core/support/RegularExpression.h"

#include <cstdint>
#include <string>
#include <utility>

#include <pcre2.h>

namespace loomwright {

namespace {

std::string describe(RegularExpressionErrorCase errorCase, std::string_view pattern, std::string_view reason,
                     std::size_t offset) {
    switch (errorCase) {
        case RegularExpressionErrorCase::invalidPattern:
            return "The regular expression \"" + std::string(pattern) + "\" is not valid: " + std::string(reason) +
                   " (at position " + std::to_string(offset) + ").";
    }
    return {};
}

std::string errorMessage(int errorCode) {
    PCRE2_UCHAR buffer[256];
    const int length = pcre2_get_error_message(errorCode, buffer, sizeof buffer);
    if (length < 0) return "unknown error " + std::to_string(errorCode);
    return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
}

std::uint32_t compileOptions(RegularExpression::Options options) {
    using Options = RegularExpression::Options;
    // PCRE2_MATCH_INVALID_UTF lets subjects with bad UTF-8 be searched (the bad bytes
    // match nothing) instead of failing the match or reading past a sequence.
    std::uint32_t flags = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
    if (contains(options, Options::dotAll)) flags |= PCRE2_DOTALL;
    if (contains(options, Options::caseInsensitive)) flags |= PCRE2_CASELESS;
    if (contains(options, Options::multiline)) flags |= PCRE2_MULTILINE;
    return flags;
}

struct MatchDataDeleter {
    void operator()(pcre2_match_data* data) const noexcept { pcre2_match_data_free(data); }
};
using MatchData = std::unique_ptr<pcre2_match_data, MatchDataDeleter>;

struct CompileContextDeleter {
    void operator()(pcre2_compile_context* context) const noexcept { pcre2_compile_context_free(context); }
};

bool isContinuationByte(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The offset one character after `offset`: a line break of carriage return and line feed
// counts as one character, as it does for "$" and "^"; a byte that starts no valid UTF-8
// sequence counts as one.
std::size_t nextCharacter(std::string_view text, std::size_t offset) {
    if (offset + 1 < text.size() && text[offset] == '\r' && text[offset + 1] == '\n') return offset + 2;
    std::size_t next = offset + 1;
    while (next < text.size() && next - offset < 4 && isContinuationByte(static_cast<unsigned char>(text[next]))) {
        ++next;
    }
    return next;
}

}  // namespace

RegularExpressionError::RegularExpressionError(Case errorCase, std::string_view pattern, std::string_view reason,
                                               std::size_t offset)
    : CaseError(errorCase, describe(errorCase, pattern, reason, offset)) {}

std::string_view RegularExpressionMatch::group(std::size_t index, std::string_view subject) const noexcept {
    if (!captured(index)) return {};
    const Range& range = *groups[index];
    if (range.end() > subject.size()) return {};
    return subject.substr(range.offset, range.length);
}

struct RegularExpression::Compiled {
    std::string pattern;
    pcre2_code* code = nullptr;
    std::size_t captureGroupCount = 0;

    Compiled(std::string_view text, Options options) : pattern(text) {
        const std::unique_ptr<pcre2_compile_context, CompileContextDeleter> context(
            pcre2_compile_context_create(nullptr));
        // Every Unicode line break ends a line, as in ICU: "." stops at it and "$" sees it.
        pcre2_set_newline(context.get(), PCRE2_NEWLINE_ANY);
        int errorCode = 0;
        PCRE2_SIZE errorOffset = 0;
        code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), compileOptions(options),
                             &errorCode, &errorOffset, context.get());
        if (code == nullptr) {
            throw RegularExpressionError(RegularExpressionError::Case::invalidPattern, pattern,
                                         errorMessage(errorCode), errorOffset);
        }
        // Without JIT support (or memory for it) the interpreter runs the same pattern.
        pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
        std::uint32_t count = 0;
        pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &count);
        captureGroupCount = count;
    }
    ~Compiled() { pcre2_code_free(code); }
    Compiled(const Compiled&) = delete;
    Compiled& operator=(const Compiled&) = delete;

    MatchData makeMatchData() const { return MatchData(pcre2_match_data_create_from_pattern(code, nullptr)); }

    // Runs one search. Returns whether it matched; any failure other than "no match"
    // (a resource limit, say) counts as no match, so a search never throws.
    bool run(std::string_view text, std::size_t from, std::uint32_t options, pcre2_match_data* data) const {
        const auto subject = reinterpret_cast<PCRE2_SPTR>(text.data());
        int result = pcre2_match(code, subject, text.size(), from, options, data, nullptr);
        // The JIT stack is small; the interpreter keeps its backtracking on the heap.
        if (result == PCRE2_ERROR_JIT_STACKLIMIT) {
            result = pcre2_match(code, subject, text.size(), from, options | PCRE2_NO_JIT, data, nullptr);
        }
        return result > 0;
    }

    RegularExpressionMatch matchFrom(pcre2_match_data* data) const {
        const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(data);
        RegularExpressionMatch match;
        match.offset = vector[0];
        match.length = vector[1] - vector[0];
        match.groups.reserve(captureGroupCount + 1);
        for (std::size_t group = 0; group <= captureGroupCount; ++group) {
            const PCRE2_SIZE start = vector[2 * group];
            const PCRE2_SIZE end = vector[2 * group + 1];
            if (start == PCRE2_UNSET || end < start) {
                match.groups.emplace_back(std::nullopt);
                continue;
            }
            match.groups.emplace_back(RegularExpressionMatch::Range{.offset = start, .length = end - start});
        }
        return match;
    }
};

RegularExpression::RegularExpression(std::string_view pattern, Options options)
    : compiled_(std::make_shared<const Compiled>(pattern, options)) {}

const std::string& RegularExpression::pattern() const noexcept { return compiled_->pattern; }

std::size_t RegularExpression::captureGroupCount() const noexcept { return compiled_->captureGroupCount; }

bool RegularExpression::matches(std::string_view text) const {
    const MatchData data = compiled_->makeMatchData();
    return compiled_->run(text, 0, 0, data.get());
}

std::optional<RegularExpressionMatch> RegularExpression::firstMatch(std::string_view text, std::size_t from) const {
    if (from > text.size()) return std::nullopt;
    const MatchData data = compiled_->makeMatchData();
    if (!compiled_->run(text, from, 0, data.get())) return std::nullopt;
    return compiled_->matchFrom(data.get());
}

std::vector<RegularExpressionMatch> RegularExpression::allMatches(std::string_view text) const {
    std::vector<RegularExpressionMatch> found;
    const MatchData data = compiled_->makeMatchData();
    std::size_t from = 0;
    std::uint32_t options = 0;
    while (from <= text.size()) {
        if (!compiled_->run(text, from, options, data.get())) {
            // Nothing here after an empty match, or nothing at all: step on one character
            // in the first case, stop in the second.
            if (options == 0) break;
            options = 0;
            from = nextCharacter(text, from);
            continue;
        }
        RegularExpressionMatch match = compiled_->matchFrom(data.get());
        from = match.end();
        // After an empty match, first look for a non-empty one at the same place.
        options = match.length == 0 ? PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED : 0;
        found.push_back(std::move(match));
    }
    return found;
}

namespace {

// A replacement template taken apart once: literal runs and group references.
struct TemplatePiece {
    std::string literal;
    std::optional<std::size_t> group;
};

std::vector<TemplatePiece> parseTemplate(std::string_view replacementTemplate, std::size_t groupCount) {
    std::vector<TemplatePiece> pieces;
    std::string literal;
    for (std::size_t position = 0; position < replacementTemplate.size(); ++position) {
        const char c = replacementTemplate[position];
        if (c == '\\' && position + 1 < replacementTemplate.size()) {
            literal.push_back(replacementTemplate[++position]);
            continue;
        }
        const bool startsReference = c == '$' && position + 1 < replacementTemplate.size() &&
                                     replacementTemplate[position + 1] >= '0' &&
                                     replacementTemplate[position + 1] <= '9';
        if (!startsReference) {
            literal.push_back(c);
            continue;
        }
        // The first digit always belongs to the reference; further digits only while the
        // number still names a group.
        std::size_t group = static_cast<std::size_t>(replacementTemplate[++position] - '0');
        while (position + 1 < replacementTemplate.size() && replacementTemplate[position + 1] >= '0' &&
               replacementTemplate[position + 1] <= '9') {
            const std::size_t longer = group * 10 + static_cast<std::size_t>(replacementTemplate[position + 1] - '0');
            if (longer > groupCount) break;
            group = longer;
            ++position;
        }
        pieces.push_back({.literal = std::move(literal), .group = group});
        literal.clear();
    }
    if (!literal.empty()) pieces.push_back({.literal = std::move(literal)});
    return pieces;
}

}  // namespace

std::string RegularExpression::replacingMatches(std::string_view text, std::string_view replacementTemplate) const {
    const std::vector<TemplatePiece> pieces = parseTemplate(replacementTemplate, captureGroupCount());
    return replacingMatches(text, [&](const RegularExpressionMatch& match) {
        std::string replaced;
        for (const TemplatePiece& piece : pieces) {
            replaced.append(piece.literal);
            if (piece.group) replaced.append(match.group(*piece.group, text));
        }
        return replaced;
    });
}

}  // namespace loomwright
