#include "core/markdown/MarkdownLimits.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <unicode/unistr.h>

namespace loomwright {

namespace {

// Steps of the walk over open image brackets, and bytes of copied addresses and titles, that
// a document may cost: a floor for short texts, then a share of the length.
constexpr std::size_t bracketWalkFloor = std::size_t{1} << 24;
constexpr std::size_t bracketWalkPerByte = 16;
constexpr std::size_t copiedReferencesFloor = std::size_t{1} << 20;
constexpr std::size_t copiedReferencesPerByte = 8;

// The parser reads no label longer than this.
constexpr std::size_t longestLabel = 999;

// A stretch of lines between blank lines: no paragraph, and so no run of inline markup,
// reaches across one.
struct Stretch {
    std::size_t start = 0;
    std::size_t end = 0;
};

bool isBlankLine(std::string_view line) {
    return line.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

std::vector<Stretch> stretches(std::string_view markdown) {
    constexpr std::size_t none = std::string_view::npos;
    std::vector<Stretch> result;
    std::size_t start = none;
    for (std::size_t lineStart = 0; lineStart < markdown.size();) {
        const std::size_t newline = markdown.find('\n', lineStart);
        const std::size_t lineEnd = newline == std::string_view::npos ? markdown.size() : newline + 1;
        if (isBlankLine(markdown.substr(lineStart, lineEnd - lineStart))) {
            if (start != none) result.push_back({start, lineStart});
            start = none;
        } else if (start == none) {
            start = lineStart;
        }
        lineStart = lineEnd;
    }
    if (start != none) result.push_back({start, markdown.size()});
    return result;
}

// Where a backslash goes in the text to make the markup after it literal.
using Insertions = std::vector<std::size_t>;

// ---- Image openers --------------------------------------------------------------------------

std::size_t imageOpenerCount(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t found = text.find("!["); found != std::string_view::npos; found = text.find("![", found + 2))
        ++count;
    return count;
}

// Each link the parser closes walks back over every image opener still open before it, so
// a stretch costs at most its image openers times its closing brackets.
void boundImageOpeners(std::string_view markdown, const std::vector<Stretch>& parts, Insertions& insertions) {
    struct Cost {
        std::size_t walk = 0;
        const Stretch* stretch = nullptr;
    };
    std::vector<Cost> costs;
    std::size_t total = 0;
    for (const Stretch& stretch : parts) {
        const std::string_view text = markdown.substr(stretch.start, stretch.end - stretch.start);
        const std::size_t openers = imageOpenerCount(text);
        if (openers == 0) continue;
        const auto closers = static_cast<std::size_t>(std::count(text.begin(), text.end(), ']'));
        costs.push_back({openers * closers, &stretch});
        total += openers * closers;
    }
    const std::size_t allowed = bracketWalkFloor + bracketWalkPerByte * markdown.size();
    if (total <= allowed) return;
    std::sort(costs.begin(), costs.end(), [](const Cost& left, const Cost& right) {
        return left.walk != right.walk ? left.walk > right.walk : left.stretch->start < right.stretch->start;
    });
    for (const Cost& cost : costs) {
        if (total <= allowed) break;
        total -= cost.walk;
        const std::string_view text = markdown.substr(cost.stretch->start, cost.stretch->end - cost.stretch->start);
        for (std::size_t found = text.find("!["); found != std::string_view::npos; found = text.find("![", found + 2))
            insertions.push_back(cost.stretch->start + found + 1);
    }
}

// ---- Link reference definitions -------------------------------------------------------------

// A label as the parser compares labels: white space collapsed, trimmed, case folded.
std::string normalizedLabel(std::string_view label) {
    std::string result;
    result.reserve(label.size());
    bool pendingSpace = false;
    bool isASCII = true;
    for (const char character : label) {
        if (character == ' ' || character == '\t' || character == '\n' || character == '\r') {
            pendingSpace = !result.empty();
            continue;
        }
        if (pendingSpace) result.push_back(' ');
        pendingSpace = false;
        if (static_cast<unsigned char>(character) >= 0x80) isASCII = false;
        result.push_back(character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a') : character);
    }
    if (isASCII) return result;
    std::string folded;
    icu::UnicodeString::fromUTF8(icu::StringPiece(result.data(), static_cast<int32_t>(result.size())))
        .foldCase()
        .toUTF8String(folded);
    return folded;
}

// The end of the label opened by the "[" at `open`: its "]", with no other "[" or blank line
// before it; none past the longest label.
std::optional<std::size_t> labelEnd(std::string_view text, std::size_t open) {
    const std::size_t last = std::min(text.size(), open + 2 + longestLabel);
    for (std::size_t index = open + 1; index < last; ++index) {
        const char character = text[index];
        if (character == '\\') {
            ++index;
            continue;
        }
        if (character == '[') return std::nullopt;
        if (character == ']') return index;
        if (character != '\n') continue;
        const std::size_t nextLine = text.find_first_not_of(" \t\r", index + 1);
        if (nextLine == std::string_view::npos || text[nextLine] == '\n') return std::nullopt;
    }
    return std::nullopt;
}

// Whether a title or an address in angle brackets may run on past `text`: a quote or
// bracket opened and not closed.
bool mayRunOn(std::string_view text) {
    const auto count = [&](char character) { return std::count(text.begin(), text.end(), character); };
    return count('"') % 2 != 0 || count('\'') % 2 != 0 || count('(') > count(')') || count('<') > count('>');
}

struct Definition {
    std::size_t open = 0;     // its "["
    std::size_t extent = 0;   // bytes its address and title may take, at most
    std::size_t uses = 0;
};

// Where the line's first "[" stands after what may open a line inside quotes and lists.
std::optional<std::size_t> definitionOpening(std::string_view markdown, std::size_t lineStart, std::size_t lineEnd) {
    std::size_t index = lineStart;
    while (index < lineEnd && std::string_view(" \t>-*+.)0123456789").find(markdown[index]) != std::string_view::npos)
        ++index;
    if (index >= lineEnd || markdown[index] != '[') return std::nullopt;
    return index;
}

// Every line that may open a definition, with the label it defines.
std::vector<std::pair<std::string, Definition>> definitionsOf(std::string_view markdown, const Stretch& stretch) {
    std::vector<std::pair<std::string, Definition>> found;
    for (std::size_t lineStart = stretch.start; lineStart < stretch.end;) {
        const std::size_t newline = markdown.find('\n', lineStart);
        const std::size_t lineEnd = std::min(stretch.end, newline == std::string_view::npos ? markdown.size() : newline + 1);
        if (const auto open = definitionOpening(markdown, lineStart, lineEnd)) {
            const auto close = labelEnd(markdown.substr(0, stretch.end), *open);
            if (close && *close + 1 < stretch.end && markdown[*close + 1] == ':')
                found.push_back({normalizedLabel(markdown.substr(*open + 1, *close - *open - 1)), {.open = *open}});
        }
        lineStart = lineEnd;
    }
    // Each one takes at most the text up to the next, or to the end of its stretch when a
    // title may run on past the next.
    for (std::size_t index = 0; index < found.size(); ++index) {
        Definition& definition = found[index].second;
        const std::size_t next = index + 1 < found.size() ? found[index + 1].second.open : stretch.end;
        const std::string_view text = markdown.substr(definition.open, next - definition.open);
        definition.extent = mayRunOn(text) ? stretch.end - definition.open : text.size();
    }
    return found;
}

void boundReferences(std::string_view markdown, const std::vector<Stretch>& parts, Insertions& insertions) {
    std::unordered_map<std::string, Definition> definitions;
    for (const Stretch& stretch : parts) {
        for (auto& [label, definition] : definitionsOf(markdown, stretch)) {
            const auto [place, added] = definitions.try_emplace(label, definition);
            // The first definition of a label is the one used; the larger bound stands for both.
            if (!added) place->second.extent = std::max(place->second.extent, definition.extent);
        }
    }
    if (definitions.empty()) return;
    for (std::size_t open = markdown.find('['); open != std::string_view::npos; open = markdown.find('[', open + 1)) {
        const auto close = labelEnd(markdown, open);
        if (!close) continue;
        const auto definition = definitions.find(normalizedLabel(markdown.substr(open + 1, *close - open - 1)));
        if (definition != definitions.end()) ++definition->second.uses;
    }
    std::vector<const Definition*> costly;
    std::size_t total = 0;
    for (const auto& [label, definition] : definitions) {
        total += definition.extent * definition.uses;
        costly.push_back(&definition);
    }
    const std::size_t allowed = copiedReferencesFloor + copiedReferencesPerByte * markdown.size();
    if (total <= allowed) return;
    std::sort(costly.begin(), costly.end(), [](const Definition* left, const Definition* right) {
        const std::size_t leftCost = left->extent * left->uses, rightCost = right->extent * right->uses;
        return leftCost != rightCost ? leftCost > rightCost : left->open < right->open;
    });
    for (const Definition* definition : costly) {
        if (total <= allowed) break;
        total -= definition->extent * definition->uses;
        insertions.push_back(definition->open);
    }
}

}  // namespace

std::optional<std::string> MarkdownLimits::bounded(std::string_view markdown) {
    // A writer's text needs no closer look: its image openers times its closing brackets are
    // far within the bound of any stretch, and most hold no definition at all.
    // (Closing brackets are fewer than bytes, so a text with few image openers is within
    // the bound without counting its brackets.)
    const std::size_t openers = imageOpenerCount(markdown);
    const bool mayWalkTooFar =
        openers > bracketWalkPerByte &&
        openers * static_cast<std::size_t>(std::count(markdown.begin(), markdown.end(), ']')) >
            bracketWalkFloor + bracketWalkPerByte * markdown.size();
    const bool mayHoldDefinitions = markdown.find("]:") != std::string_view::npos;
    if (!mayWalkTooFar && !mayHoldDefinitions) return std::nullopt;
    const std::vector<Stretch> parts = stretches(markdown);
    Insertions insertions;
    if (mayWalkTooFar) boundImageOpeners(markdown, parts, insertions);
    if (mayHoldDefinitions) boundReferences(markdown, parts, insertions);
    if (insertions.empty()) return std::nullopt;
    std::sort(insertions.begin(), insertions.end());
    insertions.erase(std::unique(insertions.begin(), insertions.end()), insertions.end());
    std::string result;
    result.reserve(markdown.size() + insertions.size());
    std::size_t copied = 0;
    for (const std::size_t at : insertions) {
        result.append(markdown, copied, at - copied);
        result.push_back('\\');
        copied = at;
    }
    result.append(markdown, copied);
    return result;
}

}  // namespace loomwright
