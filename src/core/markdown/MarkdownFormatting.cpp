#include "core/markdown/MarkdownFormatting.h"
#include "core/support/UnicodeText.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace loomwright {

namespace {

using UnicodeText::decodeNext;

// A malformed sequence counts one unit, like the replacement character the editor shows
// for it.
std::size_t utf16Units(UChar32 codePoint) { return codePoint > 0xFFFF ? 2 : 1; }

std::size_t utf16Length(std::string_view text) {
    std::size_t units = 0;
    for (std::size_t position = 0; position < text.size();) units += utf16Units(decodeNext(text, position));
    return units;
}

// A place in the text, in both units.
struct TextPosition {
    std::size_t utf16 = 0;
    std::size_t byte = 0;

    bool operator==(const TextPosition&) const = default;
};

enum class Snap { backward, forward };

// The place `utf16Offset` units into the text. An offset between the two halves of a
// surrogate pair moves to the character's start or end, as `snap` says; an offset past
// the end is the end.
TextPosition locate(std::string_view text, std::size_t utf16Offset, Snap snap) {
    TextPosition position;
    while (position.byte < text.size() && position.utf16 < utf16Offset) {
        auto next = position.byte;
        const auto units = utf16Units(decodeNext(text, next));
        if (position.utf16 + units > utf16Offset && snap == Snap::backward) return position;
        position = {position.utf16 + units, next};
    }
    return position;
}

struct TextSpan {
    TextPosition start;
    TextPosition end;

    bool isEmpty() const { return start == end; }
};

// The selection as a span of whole characters. An empty selection stays a caret, moved
// back to the start of a character it would split.
TextSpan span(std::string_view text, MarkdownTextRange selection) {
    const auto start = locate(text, selection.location, Snap::backward);
    if (selection.length == 0) return {start, start};
    return {start, locate(text, selection.location + selection.length, Snap::forward)};
}

MarkdownTextRange clamped(MarkdownTextRange selection, std::size_t textLength) {
    if (selection.location == MarkdownTextRange::notFound || selection.location > textLength)
        return {textLength, 0};
    return {selection.location, std::min(selection.length, textLength - selection.location)};
}

// The whole text with `span` replaced by `replacement`.
std::string replacing(std::string_view text, const TextSpan& span, std::string_view replacement) {
    std::string result;
    result.reserve(text.size() - (span.end.byte - span.start.byte) + replacement.size());
    result.append(text.substr(0, span.start.byte));
    result.append(replacement);
    result.append(text.substr(span.end.byte));
    return result;
}

MarkdownFormatResult wrap(std::string_view text, MarkdownTextRange selection, std::string_view marker,
                          std::string_view placeholder) {
    const auto selected = span(text, selection);
    const auto inner = selected.isEmpty()
                           ? placeholder
                           : text.substr(selected.start.byte, selected.end.byte - selected.start.byte);
    std::string replacement;
    replacement.reserve(inner.size() + 2 * marker.size());
    replacement.append(marker).append(inner).append(marker);
    return {replacing(text, selected, replacement),
            {selected.start.utf16 + marker.size(), utf16Length(inner)}};
}

MarkdownFormatResult link(std::string_view text, MarkdownTextRange selection) {
    constexpr std::string_view address = "https://";
    const auto selected = span(text, selection);
    const auto label = selected.isEmpty()
                           ? std::string_view("link text")
                           : text.substr(selected.start.byte, selected.end.byte - selected.start.byte);
    std::string replacement;
    replacement.reserve(label.size() + address.size() + 4);
    replacement.append("[").append(label).append("](").append(address).append(")");
    return {replacing(text, selected, replacement),
            {selected.start.utf16 + utf16Length(label) + 3, address.size()}};
}

// The length of the line break starting at `position`, or 0. These are the breaks the
// editor ends a line at; "\r\n" is one break.
std::size_t lineBreakLength(std::string_view text, std::size_t position) {
    const auto rest = text.substr(position);
    if (rest.starts_with("\r\n")) return 2;
    if (rest.starts_with('\n') || rest.starts_with('\r')) return 1;
    if (rest.starts_with("\u0085")) return 2;
    if (rest.starts_with("\u2028") || rest.starts_with("\u2029")) return 3;
    return 0;
}

bool endsLine(std::string_view text, std::size_t position) {
    const auto before = text.substr(0, position);
    return before.ends_with('\n') || before.ends_with('\r') || before.ends_with("\u0085") ||
           before.ends_with("\u2028") || before.ends_with("\u2029");
}

std::size_t lineStart(std::string_view text, std::size_t position) {
    while (position > 0 && !endsLine(text, position)) --position;
    return position;
}

// The end of the line holding the character at `position`, past its line break.
std::size_t lineEnd(std::string_view text, std::size_t position) {
    for (; position < text.size(); ++position) {
        if (const auto length = lineBreakLength(text, position)) return position + length;
    }
    return text.size();
}

std::size_t startOfLastCharacter(std::string_view text, std::size_t end) {
    auto position = end - 1;
    while (position > 0 && (static_cast<unsigned char>(text[position]) & 0xC0) == 0x80) --position;
    return position;
}

// The selection grown to the whole lines it touches, including the last one's line break.
// A caret grows to its own line.
TextSpan lineSpan(std::string_view text, const TextSpan& selected) {
    const auto startByte = lineStart(text, selected.start.byte);
    const auto lastCharacter = selected.isEmpty() ? selected.start.byte
                                                  : startOfLastCharacter(text, selected.end.byte);
    const auto endByte = lineEnd(text, lastCharacter);
    const auto startUnits = selected.start.utf16 - utf16Length(text.substr(startByte, selected.start.byte - startByte));
    const auto lineUnits = utf16Length(text.substr(startByte, endByte - startByte));
    return {{startUnits, startByte}, {startUnits + lineUnits, endByte}};
}

// Without a leading heading marker: one to six "#" followed by white space, all of it.
// Seven "#", or "#" without white space after it, are ordinary text.
std::string_view withoutHeadingMarker(std::string_view line) {
    const auto hashes = std::min(line.find_first_not_of('#'), line.size());
    if (hashes == 0 || hashes > 6) return line;
    auto position = hashes;
    while (position < line.size()) {
        auto next = position;
        const auto codePoint = decodeNext(line, next);
        if (codePoint < 0 || !u_isUWhiteSpace(codePoint)) break;
        position = next;
    }
    if (position == hashes) return line;
    return line.substr(position);
}

std::string prefixed(std::string_view lines, std::string_view prefix, bool removesExistingHeading) {
    std::string result;
    result.reserve(lines.size() + prefix.size() * (1 + std::ranges::count(lines, '\n')));
    std::size_t lineBegin = 0;
    while (true) {
        const auto lineFinish = std::min(lines.find('\n', lineBegin), lines.size());
        auto line = lines.substr(lineBegin, lineFinish - lineBegin);
        if (removesExistingHeading) line = withoutHeadingMarker(line);
        result.append(prefix).append(line);
        if (lineFinish == lines.size()) return result;
        result.push_back('\n');
        lineBegin = lineFinish + 1;
    }
}

}  // namespace

MarkdownFormatResult MarkdownFormatting::apply(MarkdownFormatStyle style, std::string_view to,
                                               MarkdownTextRange selection) {
    const auto range = clamped(selection, utf16Length(to));
    switch (style.kind) {
    case MarkdownFormatStyle::Kind::heading:
        return prefixLines(to, range, std::string(static_cast<std::size_t>(std::clamp(style.level, 1, 6)), '#') + " ",
                           true);
    case MarkdownFormatStyle::Kind::bold: return wrap(to, range, "**", "bold text");
    case MarkdownFormatStyle::Kind::italic: return wrap(to, range, "_", "italic text");
    case MarkdownFormatStyle::Kind::inlineCode: return wrap(to, range, "`", "code");
    case MarkdownFormatStyle::Kind::link: return link(to, range);
    case MarkdownFormatStyle::Kind::quote: return prefixLines(to, range, "> ", false);
    case MarkdownFormatStyle::Kind::unorderedList: return prefixLines(to, range, "- ", false);
    case MarkdownFormatStyle::Kind::task: return prefixLines(to, range, "- [ ] ", false);
    }
    return {std::string(to), range};
}

MarkdownFormatResult MarkdownFormatting::prefixLines(std::string_view in, MarkdownTextRange selection,
                                                     std::string_view prefix, bool removesExistingHeading) {
    const auto lines = lineSpan(in, span(in, clamped(selection, utf16Length(in))));
    auto body = in.substr(lines.start.byte, lines.end.byte - lines.start.byte);
    const bool hadFinalLineBreak = body.ends_with('\n');
    if (hadFinalLineBreak) body.remove_suffix(1);

    auto replacement = prefixed(body, prefix, removesExistingHeading);
    if (hadFinalLineBreak) replacement.push_back('\n');
    return {replacing(in, lines, replacement), {lines.start.utf16, utf16Length(replacement)}};
}

}  // namespace loomwright
