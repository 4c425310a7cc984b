#include "core/markdown/HTMLMarkdownConverter.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "core/markdown/MathMarkup.h"
#include "core/support/HTMLDocument.h"
#include "core/support/HTMLSelector.h"

namespace loomwright {

namespace {

// ---- Characters -----------------------------------------------------------------------------

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool isAsciiAlphanumeric(char c) { return isAsciiLetter(c) || isAsciiDigit(c); }

bool isAsciiPunctuation(char c) {
    return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}

char asciiLowercase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t index = 0; index < prefix.size(); ++index) {
        if (asciiLowercase(text[index]) != prefix[index]) return false;
    }
    return true;
}

std::uint8_t byteAt(std::string_view text, std::size_t position) {
    return static_cast<std::uint8_t>(text[position]);
}

// The length in bytes of the Unicode White_Space character that starts at `position`, or 0.
// The set is small and fixed, so it is spelled out in UTF-8 rather than decoded.
std::size_t whiteSpaceLengthAt(std::string_view text, std::size_t position) {
    const std::uint8_t lead = byteAt(text, position);
    if (lead == ' ' || (lead >= '\t' && lead <= '\r')) return 1;
    if (lead < 0xC2) return 0;
    const std::size_t available = text.size() - position;
    if (lead == 0xC2) {
        if (available < 2) return 0;
        const std::uint8_t second = byteAt(text, position + 1);
        return second == 0x85 || second == 0xA0 ? 2 : 0;  // U+0085, U+00A0
    }
    if (available < 3 || lead < 0xE1 || lead > 0xE3) return 0;
    const std::uint8_t second = byteAt(text, position + 1);
    const std::uint8_t third = byteAt(text, position + 2);
    switch (lead) {
        case 0xE1: return second == 0x9A && third == 0x80 ? 3 : 0;  // U+1680
        case 0xE3: return second == 0x80 && third == 0x80 ? 3 : 0;  // U+3000
        default: break;
    }
    if (second == 0x80) {
        // U+2000 to U+200A, U+2028, U+2029, U+202F
        return (third >= 0x80 && third <= 0x8A) || third == 0xA8 || third == 0xA9 || third == 0xAF ? 3 : 0;
    }
    return second == 0x81 && third == 0x9F ? 3 : 0;  // U+205F
}

// The length of the White_Space character that ends just before `end`, or 0.
std::size_t whiteSpaceLengthBefore(std::string_view text, std::size_t end) {
    if (end == 0) return 0;
    const std::uint8_t last = byteAt(text, end - 1);
    if (last < 0x80) return whiteSpaceLengthAt(text.substr(0, end), end - 1);
    if (end >= 2 && byteAt(text, end - 2) == 0xC2) return whiteSpaceLengthAt(text.substr(0, end), end - 2);
    if (end >= 3) return whiteSpaceLengthAt(text.substr(0, end), end - 3) == 3 ? 3 : 0;
    return 0;
}

std::size_t leadingWhiteSpaceLength(std::string_view text) {
    std::size_t position = 0;
    while (position < text.size()) {
        const std::size_t length = whiteSpaceLengthAt(text, position);
        if (length == 0) break;
        position += length;
    }
    return position;
}

std::string_view trimmedWhiteSpace(std::string_view text) {
    text.remove_prefix(leadingWhiteSpaceLength(text));
    while (const std::size_t length = whiteSpaceLengthBefore(text, text.size())) text.remove_suffix(length);
    return text;
}

// The length of the line-break character (\n, \r, \v, \f, U+0085, U+2028, U+2029) at
// `position`, or 0.
std::size_t lineBreakLengthAt(std::string_view text, std::size_t position) {
    const std::uint8_t lead = byteAt(text, position);
    if (lead >= '\n' && lead <= '\r') return 1;
    const std::size_t length = whiteSpaceLengthAt(text, position);
    if (length == 2) return byteAt(text, position + 1) == 0x85 ? 2 : 0;
    if (length != 3 || lead != 0xE2 || byteAt(text, position + 1) != 0x80) return 0;
    const std::uint8_t third = byteAt(text, position + 2);
    return third == 0xA8 || third == 0xA9 ? 3 : 0;
}

std::string_view trimmedLineBreaks(std::string_view text) {
    while (!text.empty()) {
        const std::size_t length = lineBreakLengthAt(text, 0);
        if (length == 0) break;
        text.remove_prefix(length);
    }
    while (!text.empty()) {
        const std::size_t length = whiteSpaceLengthBefore(text, text.size());
        if (length == 0 || lineBreakLengthAt(text, text.size() - length) != length) break;
        text.remove_suffix(length);
    }
    return text;
}

std::size_t longestBacktickRun(std::string_view text) {
    std::size_t longest = 0;
    std::size_t run = 0;
    for (char c : text) {
        run = c == '`' ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

// ---- Escaping -----------------------------------------------------------------------------

// A "<" that a Markdown reader could take for the start of a tag, a comment or a
// processing instruction. One at the end of a text is escaped too, since the next text
// node may supply the rest.
bool opensTag(std::string_view text, std::size_t afterBracket) {
    if (afterBracket == text.size()) return true;
    const char next = text[afterBracket];
    return isAsciiLetter(next) || next == '/' || next == '!' || next == '?';
}

// An "&" that begins what a Markdown reader would decode as a character reference: a
// name or "#" and digits, then ";". Ending the text part-way also counts, for the same
// reason as in `opensTag`.
bool opensCharacterReference(std::string_view text, std::size_t afterAmpersand) {
    std::size_t position = afterAmpersand;
    if (position < text.size() && text[position] == '#') ++position;
    const std::size_t nameStart = position;
    while (position < text.size() && isAsciiAlphanumeric(text[position])) ++position;
    if (position == text.size()) return true;
    return position > nameStart && text[position] == ';';
}

constexpr std::array<bool, 256> textEscapeCandidates = [] {
    std::array<bool, 256> table{};
    for (unsigned char c : std::string_view("\\*_<&")) table[c] = true;
    return table;
}();

bool isBlankOrTab(char c) { return c == ' ' || c == '\t'; }

// Line feed, carriage return and form feed: the HTML white space that breaks a line of
// source text.
bool isLineBreakCharacter(char c) { return c == '\n' || c == '\r' || c == '\f'; }

bool isHTMLWhiteSpace(char c) { return isBlankOrTab(c) || isLineBreakCharacter(c); }

// ---- Web addresses in text ----------------------------------------------------------------

bool isSchemeOfAutolink(std::string_view scheme) {
    return startsWithIgnoringCase(scheme, "http") ? scheme.size() == 4 || (scheme.size() == 5 && asciiLowercase(scheme[4]) == 's')
                                                  : scheme.size() == 3 && startsWithIgnoringCase(scheme, "ftp");
}

// Where the autolink extension ends an address that runs up to `end`: trailing
// punctuation and an unbalanced closing parenthesis are not part of it.
std::size_t autolinkEnd(std::string_view text, std::size_t start, std::size_t end) {
    while (end > start) {
        const char last = text[end - 1];
        if (std::string_view("?!.,:*_~'\";").find(last) != std::string_view::npos) {
            --end;
            continue;
        }
        if (last != ')') break;
        const std::string_view address = text.substr(start, end - start);
        const auto opening = std::count(address.begin(), address.end(), '(');
        const auto closing = std::count(address.begin(), address.end(), ')');
        if (closing <= opening) break;
        --end;
    }
    return end;
}

// An address that the autolink extension links: [start, end) is the link, and up to
// `runEnd` follows the punctuation that the extension reads with it but leaves out.
struct LinkedAddress {
    std::size_t start = 0;
    std::size_t end = 0;
    std::size_t runEnd = 0;
};

// The address the autolink extension would link at `start` (after "www." or a scheme),
// or an empty one. The extension takes the address's characters as they stand, so an
// escape inside it would end up in the link; a host holding "_" or "*" is not linked at
// all, and its text is escaped as any other.
LinkedAddress linkedAddress(std::string_view text, std::size_t start, std::size_t hostStart) {
    std::size_t runEnd = hostStart;
    while (runEnd < text.size() && !isHTMLWhiteSpace(text[runEnd]) && text[runEnd] != '<' && whiteSpaceLengthAt(text, runEnd) == 0)
        ++runEnd;
    const std::size_t end = autolinkEnd(text, start, runEnd);
    std::size_t hostEnd = hostStart;
    while (hostEnd < end && text[hostEnd] != '/' && text[hostEnd] != '?' && text[hostEnd] != '#') ++hostEnd;
    const std::string_view host = text.substr(hostStart, hostEnd - hostStart);
    if (host.empty() || !isAsciiAlphanumeric(host.front()) || host.find_first_of("_*") != std::string_view::npos)
        return {start, start, start};
    return {start, end, runEnd};
}

// The ranges of `text` that the autolink extension turns into links: addresses that begin
// with http://, https://, ftp:// or www. (after white space, "*", "_", "~" or "("). What
// the output holds before the text counts as the character before its start.
std::vector<LinkedAddress> linkedAddresses(std::string_view text, char before) {
    std::vector<LinkedAddress> ranges;
    std::size_t searchFrom = 0;
    while (searchFrom < text.size()) {
        const std::size_t scheme = text.find("://", searchFrom);
        const std::size_t www = text.find("www.", searchFrom);
        const std::size_t found = std::min(scheme, www);
        if (found == std::string_view::npos) break;
        searchFrom = found + 3;
        std::size_t start = found;
        if (found == scheme) {
            while (start > 0 && isAsciiLetter(text[start - 1])) --start;
            if (!isSchemeOfAutolink(text.substr(start, found - start)) || (start == 0 && isAsciiLetter(before))) continue;
        } else {
            const char previous = found > 0 ? text[found - 1] : before;
            const bool afterWhiteSpace = isHTMLWhiteSpace(previous) || whiteSpaceLengthBefore(text, found) > 0;
            if (!afterWhiteSpace && std::string_view("*_~(").find(previous) == std::string_view::npos) continue;
        }
        const LinkedAddress range = linkedAddress(text, start, found == scheme ? found + 3 : found + 4);
        if (range.end == range.start) continue;
        ranges.push_back(range);
        searchFrom = range.runEnd;
    }
    return ranges;
}

// Text of the HTML written so that it reads as plain text in Markdown: backslashes are
// doubled, "*" and "_" escaped, and "<" and "&" escaped where they would otherwise become
// markup or a character reference. Other Markdown punctuation keeps its meaning, except at
// the start of a line (see `structureAtLineStart`). Inside a web address that the autolink
// extension links, "*" and "_" stay as they are; in the punctuation right after it, which
// the extension reads along and then leaves out, they are character references, since a
// backslash would stay in the link (unless the text ends there, and the address may go
// on into what is written next).
void appendEscapedText(std::string& out, std::string_view text, bool linksAddresses) {
    std::vector<LinkedAddress> addresses;
    if (linksAddresses && text.size() > 4 &&
        (text.find("://") != std::string_view::npos || text.find("www.") != std::string_view::npos))
        addresses = linkedAddresses(text, out.empty() ? '\n' : out.back());
    auto address = addresses.begin();
    std::size_t runStart = 0;
    for (std::size_t position = 0; position < text.size(); ++position) {
        const char c = text[position];
        if (!textEscapeCandidates[static_cast<unsigned char>(c)]) continue;
        if (c == '<' && !opensTag(text, position + 1)) continue;
        if (c == '&' && !opensCharacterReference(text, position + 1)) continue;
        if (c == '*' || c == '_') {
            while (address != addresses.end() && address->runEnd <= position) ++address;
            if (address != addresses.end() && address->start <= position) {
                // Punctuation at the end of the text may be read on into what follows.
                if (position < address->end || address->runEnd == text.size()) continue;
                out.append(text.data() + runStart, position - runStart);
                out.append(c == '*' ? "&ast;" : "&lowbar;");
                runStart = position + 1;
                continue;
            }
        }
        out.append(text.data() + runStart, position - runStart);
        out.push_back('\\');
        runStart = position;
    }
    out.append(text.data() + runStart, text.size() - runStart);
}

// ---- Line starts ------------------------------------------------------------------------

// Where a line of text stands: after other text on its line, at the start of a block
// (where any list marker, quote or heading opens one), or on a later line of a paragraph
// (where only some of them interrupt it, and "=" or "-" underline it into a heading).
enum class LineStart { inside, block, continuation };

bool endsMarker(std::string_view line, std::size_t position) {
    return position == line.size() || isBlankOrTab(line[position]);
}

// Whether the line could be the delimiter row that turns the line above into a table.
bool isTableDelimiterRow(std::string_view line) {
    return line.find('|') != std::string_view::npos && line.find('-') != std::string_view::npos &&
           line.find_first_not_of("-|: \t") == std::string_view::npos;
}

// How many bytes of the text's start must be written with a backslash before the last
// of them, so that the line stays text: "#" (heading), ">" (quote), "-" and "+" (list
// item, thematic break, heading underline), "=" (heading underline), "```" and "~~~"
// (fence), the digits and "." or ")" of an ordered list item, and the first character of
// a table's delimiter row. 0 when none.
std::size_t structureAtTextStart(std::string_view line, LineStart where) {
    if (line.empty()) return 0;
    if (isTableDelimiterRow(line)) return 1;
    const char first = line.front();
    switch (first) {
        case '#': {
            const std::size_t run = std::min(line.find_first_not_of('#'), line.size());
            return run <= 6 && endsMarker(line, run) ? 1 : 0;
        }
        case '>': return 1;
        case '+': return endsMarker(line, 1) ? 1 : 0;
        case '-': return endsMarker(line, 1) || line.find_first_not_of("- \t") == std::string_view::npos ? 1 : 0;
        case '=':
            return where == LineStart::continuation && line.find_first_not_of("= \t") == std::string_view::npos ? 1 : 0;
        case '`':
        case '~': return line.size() >= 3 && line[1] == first && line[2] == first ? 1 : 0;
        default: break;
    }
    if (!isAsciiDigit(first)) return 0;
    std::size_t digits = 0;
    while (digits < line.size() && isAsciiDigit(line[digits])) ++digits;
    if (digits > 9 || digits == line.size() || (line[digits] != '.' && line[digits] != ')')) return 0;
    if (!endsMarker(line, digits + 1)) return 0;
    // Only a list that starts at 1 interrupts a paragraph.
    const std::string_view number = line.substr(0, digits);
    const bool isOne = number.find_first_not_of('0') == digits - 1 && number.back() == '1';
    return where == LineStart::block || isOne ? digits + 1 : 0;
}

// The same at the start of a line, where no-break spaces before the text do not count:
// the cleaning step may turn them into blanks.
std::size_t structureAtLineStart(std::string_view line, LineStart where) {
    std::size_t noBreakSpaces = 0;
    while (noBreakSpaces + 1 < line.size() && byteAt(line, noBreakSpaces) == 0xC2 && byteAt(line, noBreakSpaces + 1) == 0xA0)
        noBreakSpaces += 2;
    const std::size_t structure = structureAtTextStart(line.substr(noBreakSpaces), where);
    return structure == 0 ? 0 : noBreakSpaces + structure;
}

// Writes one line of text, escaped, with a backslash before whatever at its start would
// turn it into Markdown structure.
void appendLine(std::string& out, std::string_view line, LineStart where, bool linksAddresses) {
    if (where != LineStart::inside) {
        if (const std::size_t structure = structureAtLineStart(line, where)) {
            out.append(line.data(), structure - 1);
            out.push_back('\\');
            out.push_back(line[structure - 1]);
            line.remove_prefix(structure);
        }
    }
    appendEscapedText(out, line, linksAddresses);
}

// How text may break: over lines and paragraphs, over lines only (inside emphasis, a link
// or a caption, which a blank line would split), or not at all (in a heading).
enum class TextBreaks { paragraphs, lines, none };

// The number of line breaks in a run of white space, a CR LF pair counting once.
std::size_t lineBreaksIn(std::string_view whiteSpace) {
    std::size_t count = 0;
    for (std::size_t position = 0; position < whiteSpace.size(); ++position) {
        const char c = whiteSpace[position];
        if (c == '\r' && position + 1 < whiteSpace.size() && whiteSpace[position + 1] == '\n') continue;
        if (isLineBreakCharacter(c)) ++count;
    }
    return count;
}

// The text's lines, escaped. A run of white space that holds a line break becomes one line
// break, so source indentation does not turn into code blocks; one that holds a blank line
// stays a paragraph break (as in classic WordPress posts, whose paragraphs are blank lines)
// where a paragraph may end, and a blank where the text must stay on one line.
void appendTextLines(std::string& out, std::string_view text, LineStart first, TextBreaks breaks, bool linksAddresses) {
    LineStart where = first;
    std::size_t lineStart = 0;
    while (lineStart <= text.size()) {
        const auto found = std::find_if(text.begin() + static_cast<std::ptrdiff_t>(lineStart), text.end(), isLineBreakCharacter);
        const auto lineBreak = static_cast<std::size_t>(found - text.begin());
        std::string_view line = text.substr(lineStart, lineBreak - lineStart);
        if (lineBreak == text.size()) {
            appendLine(out, line, where, linksAddresses);
            return;
        }
        while (!line.empty() && isBlankOrTab(line.back())) line.remove_suffix(1);
        appendLine(out, line, where, linksAddresses);
        std::size_t next = lineBreak;
        while (next < text.size() && isHTMLWhiteSpace(text[next])) ++next;
        const bool endsParagraph = breaks == TextBreaks::paragraphs && lineBreaksIn(text.substr(lineBreak, next - lineBreak)) > 1;
        switch (breaks) {
            case TextBreaks::none:
                out.push_back(' ');
                where = LineStart::inside;
                break;
            case TextBreaks::lines:
            case TextBreaks::paragraphs:
                out.append(endsParagraph ? "\n\n" : "\n");
                where = endsParagraph ? LineStart::block : LineStart::continuation;
                break;
        }
        lineStart = next;
        if (next == text.size()) return;
    }
}

// The expression whose token starts at `position` of `text`, with the token's length.
const MathMarkup::Expression* expressionAt(std::string_view text, std::size_t position,
                                           const std::vector<MathMarkup::Expression>& expressions,
                                           std::size_t& tokenLength) {
    std::size_t number = 0;
    const char* digits = text.data() + position + MathMarkup::tokenPrefix.size();
    const auto [end, error] = std::from_chars(digits, text.data() + text.size(), number);
    if (error != std::errc() || number >= expressions.size()) return nullptr;
    const std::size_t length = static_cast<std::size_t>(end - (text.data() + position)) + MathMarkup::tokenSuffix.size();
    if (text.substr(position, length) != expressions[number].token) return nullptr;
    tokenLength = length;
    return &expressions[number];
}

// Puts the expressions back into text escaped with their tokens in place, written with
// single-backslash delimiters, so that their bodies reach the Markdown as the author wrote
// them.
void appendRestoringMathematics(std::string& out, std::string_view escaped,
                                const std::vector<MathMarkup::Expression>& expressions) {
    constexpr std::string_view prefix = MathMarkup::tokenPrefix;
    std::size_t copied = 0;
    for (std::size_t found = escaped.find(prefix); found != std::string::npos; found = escaped.find(prefix, found + 1)) {
        std::size_t tokenLength = 0;
        const MathMarkup::Expression* expression = expressionAt(escaped, found, expressions, tokenLength);
        if (expression == nullptr) continue;
        out.append(escaped, copied, found - copied);
        out.append(expression->isDisplay ? "\\[" : "\\(");
        out.append(expression->body);
        out.append(expression->isDisplay ? "\\]" : "\\)");
        copied = found + tokenLength;
        found = copied - 1;
    }
    out.append(escaped, copied, std::string::npos);
}

// Alt text sits between square brackets: a backslash or a bracket of its own would end
// or break the image. An opening bracket is written as a character reference, since "\["
// would read as the start of display mathematics.
void appendEscapedAlt(std::string& out, std::string_view alt) {
    std::size_t runStart = 0;
    for (std::size_t position = 0; position < alt.size(); ++position) {
        const char c = alt[position];
        // A line break could end the paragraph (a blank line) or start a block inside the
        // description, so white space around one becomes a single blank.
        if (isLineBreakCharacter(c)) {
            std::size_t before = position;
            while (before > runStart && isBlankOrTab(alt[before - 1])) --before;
            out.append(alt.data() + runStart, before - runStart);
            out.push_back(' ');
            while (position + 1 < alt.size() && isHTMLWhiteSpace(alt[position + 1])) ++position;
            runStart = position + 1;
            continue;
        }
        if (c == '[') {
            out.append(alt.data() + runStart, position - runStart);
            out.append("&#91;");
            runStart = position + 1;
            continue;
        }
        const bool escapes = c == '\\' || c == ']' || (c == '<' && opensTag(alt, position + 1)) ||
                             (c == '&' && opensCharacterReference(alt, position + 1));
        if (!escapes) continue;
        out.append(alt.data() + runStart, position - runStart);
        out.push_back('\\');
        runStart = position;
    }
    out.append(alt.data() + runStart, alt.size() - runStart);
}

enum class Quotes { kept, escaped };

void appendEscapedHTML(std::string& out, std::string_view text, Quotes quotes) {
    const bool escapesQuotes = quotes == Quotes::escaped;
    for (char c : text) {
        switch (c) {
            case '&': out.append("&amp;"); break;
            case '<': out.append("&lt;"); break;
            case '>': out.append("&gt;"); break;
            case '"': out.append(escapesQuotes ? "&quot;" : "\""); break;
            case '\'': out.append(escapesQuotes ? "&#39;" : "'"); break;
            default: out.push_back(c); break;
        }
    }
}

// ---- Link destinations --------------------------------------------------------------------

bool isControlOrSpace(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// The address a browser would follow: ASCII tabs and line breaks removed anywhere, control
// characters and spaces trimmed at both ends. Uses `scratch` only when something inside
// has to go.
std::string_view cleanedAddress(std::string_view address, std::string& scratch) {
    while (!address.empty() && isControlOrSpace(address.front())) address.remove_prefix(1);
    while (!address.empty() && isControlOrSpace(address.back())) address.remove_suffix(1);
    if (address.find_first_of("\t\n\r") == std::string_view::npos) return address;
    scratch.clear();
    for (char c : address) {
        if (c != '\t' && c != '\n' && c != '\r') scratch.push_back(c);
    }
    return scratch;
}

bool runsScript(std::string_view address) {
    return startsWithIgnoringCase(address, "javascript:") || startsWithIgnoringCase(address, "vbscript:");
}

// The address of an href or src worth linking to: empty when there is none, or when it
// would run a script.
std::string_view linkableAddress(std::optional<std::string_view> attribute, std::string& scratch) {
    if (!attribute) return {};
    const std::string_view address = cleanedAddress(*attribute, scratch);
    return runsScript(address) ? std::string_view() : address;
}

bool needsAngleBrackets(std::string_view address) {
    return std::any_of(address.begin(), address.end(), [](char c) {
        return isControlOrSpace(c) || c == '\x7F' || c == '(' || c == ')' || c == '<';
    });
}

// The destination between "(" and ")": plain when it can be, else in angle brackets.
// Backslashes and ampersands that Markdown would read as escapes or references are
// escaped, so the link goes where the HTML pointed. References in a destination are
// decoded before backslash escapes, so an ampersand is written as "&amp;" instead.
void appendDestination(std::string& out, std::string_view address) {
    const bool angled = needsAngleBrackets(address);
    if (angled) out.push_back('<');
    std::size_t runStart = 0;
    for (std::size_t position = 0; position < address.size(); ++position) {
        const char c = address[position];
        const std::size_t next = position + 1;
        if (c == '&' && opensCharacterReference(address, next)) {
            out.append(address.data() + runStart, position - runStart);
            out.append("&amp;");
            runStart = next;
            continue;
        }
        const bool escapes = (c == '\\' && (next == address.size() || isAsciiPunctuation(address[next]))) ||
                             (angled && (c == '<' || c == '>'));
        if (!escapes) continue;
        out.append(address.data() + runStart, position - runStart);
        out.push_back('\\');
        runStart = position;
    }
    out.append(address.data() + runStart, address.size() - runStart);
    if (angled) out.push_back('>');
}

// ---- Elements -----------------------------------------------------------------------------

enum class ElementRule {
    heading,
    paragraph,
    lineBreak,
    thematicBreak,
    strong,
    emphasis,
    strikethrough,
    code,
    preformatted,
    link,
    image,
    quote,
    unorderedList,
    orderedList,
    listItem,
    figure,
    caption,
    rawHTML,
    dropped,
    division,
    content,
};

ElementRule ruleFor(std::string_view tagName) {
    struct NamedRule {
        std::string_view name;
        ElementRule rule;
    };
    static constexpr NamedRule rules[] = {
        {"p", ElementRule::paragraph},         {"a", ElementRule::link},
        {"em", ElementRule::emphasis},         {"strong", ElementRule::strong},
        {"li", ElementRule::listItem},         {"br", ElementRule::lineBreak},
        {"b", ElementRule::strong},            {"i", ElementRule::emphasis},
        {"img", ElementRule::image},           {"code", ElementRule::code},
        {"ul", ElementRule::unorderedList},    {"ol", ElementRule::orderedList},
        {"h1", ElementRule::heading},          {"h2", ElementRule::heading},
        {"h3", ElementRule::heading},          {"h4", ElementRule::heading},
        {"h5", ElementRule::heading},          {"h6", ElementRule::heading},
        {"pre", ElementRule::preformatted},    {"blockquote", ElementRule::quote},
        {"hr", ElementRule::thematicBreak},    {"figure", ElementRule::figure},
        {"figcaption", ElementRule::caption},  {"s", ElementRule::strikethrough},
        {"del", ElementRule::strikethrough},   {"strike", ElementRule::strikethrough},
        {"table", ElementRule::rawHTML},       {"iframe", ElementRule::rawHTML},
        {"video", ElementRule::rawHTML},       {"audio", ElementRule::rawHTML},
        {"source", ElementRule::rawHTML},      {"picture", ElementRule::rawHTML},
        {"svg", ElementRule::rawHTML},         {"script", ElementRule::dropped},
        {"style", ElementRule::dropped},       {"noscript", ElementRule::dropped},
    };
    for (const NamedRule& named : rules) {
        if (named.name == tagName) return named.rule;
    }
    // Elements a browser shows as blocks of their own, whose text must not run into the
    // text beside them.
    static constexpr std::string_view divisions[] = {
        "div",  "section", "article", "header", "footer", "main",    "aside",  "nav",    "dl",
        "dt",   "dd",      "address", "details", "summary", "fieldset", "form", "center", "hgroup",
        "menu", "dir",     "legend",  "dialog",
    };
    for (const std::string_view name : divisions) {
        if (name == tagName) return ElementRule::division;
    }
    return ElementRule::content;
}

// ---- The writer ---------------------------------------------------------------------------

// Past this many quotes, lists, emphases and links inside one another, further ones are
// written as their plain content (a quote or list item as a paragraph). Each level may
// move the text inside it once (re-indenting lines, or dropping delimiters around blocks)
// and list indentation grows with the square of the depth, so unbounded nesting would
// cost time and output in proportion to depth times length.
constexpr int maximumNesting = 16;

constexpr std::size_t noAnchor = std::string::npos;

// How an open element turns its content into Markdown when it closes.
enum class Container {
    content,    // as it stands
    block,      // trimmed, a blank line after (headings, paragraphs, figures)
    delimited,  // trimmed between two delimiters; nothing at all when empty
    link,       // trimmed between "[" and the destination
    quote,      // trimmed, every line after the first prefixed "> ", a blank line after
    list,       // only its items, one line break after
    listItem,   // trimmed, later lines indented under the marker
    caption,    // trimmed, in italics on a line of its own
};

bool trimsContent(Container container) {
    switch (container) {
        case Container::content:
        case Container::list: return false;
        case Container::block:
        case Container::delimited:
        case Container::link:
        case Container::quote:
        case Container::listItem:
        case Container::caption: return true;
    }
    return false;
}

bool isBlock(Container container) {
    switch (container) {
        case Container::content:
        case Container::delimited:
        case Container::link: return false;
        case Container::block:
        case Container::quote:
        case Container::list:
        case Container::listItem:
        case Container::caption: return true;
    }
    return false;
}

enum class ListKind { unordered, ordered };

struct Frame {
    HTMLNode node;
    Container container = Container::content;
    std::size_t nextChild = 0;
    // Where the element's output began, and where its content began after its prefix.
    std::size_t openedAt = 0;
    std::size_t contentStart = 0;
    // While the output ends here, white space is dropped instead of written: the innermost
    // element that trims its content has nothing yet but white space.
    std::size_t trimAnchor = noAnchor;
    int listDepth = 0;
    int nesting = 0;
    // The inline markup that ends the prefix ("**", "[", ...), dropped again when the
    // content turns out to hold blocks on several lines.
    std::string_view delimiter;
    bool holdsBlock = false;
    // Headings hold one line: their line breaks become blanks.
    bool singleLine = false;
    // Emphasis, links and captions around this one: a blank line would split them.
    int inlineDepth = 0;
    bool isHeading = false;
    // A division is kept apart from the text on either side of it.
    bool isDivision = false;
    // Whether text came first in the content (not a block the writer made).
    bool startsWithText = false;
    ListKind listKind = ListKind::unordered;
    std::size_t itemCount = 0;
    // A list: blanks before each marker. An item: its marker's width, and the indentation
    // of its later lines, which puts them under the item's content.
    std::size_t listOffset = 0;
    std::size_t markerWidth = 0;
    std::size_t continuationIndent = 0;
};

bool isInline(Container container) { return container == Container::delimited || container == Container::link; }

bool isBackslashAt(std::string_view text, std::size_t position) { return text[position] == '\\'; }

// Whether the text ends in the backslash of a hard line break: an odd run of backslashes,
// since every backslash of the text itself is doubled.
bool endsWithHardBreak(std::string_view text, std::size_t from) {
    std::size_t run = 0;
    while (text.size() - run > from && isBackslashAt(text, text.size() - run - 1)) ++run;
    return run % 2 == 1;
}

// Whether inline code holding these lines would come apart as a code span: a blank line
// ends the paragraph, and a line starting with Markdown structure starts a block.
bool breaksCodeSpan(std::string_view code) {
    for (std::size_t lineBreak = code.find_first_of("\n\r\f"); lineBreak != std::string_view::npos;
         lineBreak = code.find_first_of("\n\r\f", lineBreak + 1)) {
        std::size_t next = lineBreak + 1;
        while (next < code.size() && isBlankOrTab(code[next])) ++next;
        if (next == code.size() || isLineBreakCharacter(code[next])) return true;
        if (std::string_view("#>-+=`~*_<|[0123456789").find(code[next]) != std::string_view::npos) return true;
    }
    return false;
}

// The text of a pre or code element as a browser shows it: every text node as written,
// and a line break for every <br>.
std::string preformattedText(HTMLNode element) {
    std::string text;
    std::vector<std::pair<HTMLNode, std::size_t>> stack{{element, 0}};
    while (!stack.empty()) {
        auto& [node, next] = stack.back();
        if (next == node.childCount()) {
            stack.pop_back();
            continue;
        }
        const HTMLNode child = node.child(next++);
        if (child.isText()) {
            text.append(child.text());
            continue;
        }
        if (!child.isElement()) continue;
        const std::string_view name = child.tagName();
        if (name == "br") {
            text.push_back('\n');
            continue;
        }
        if (name == "script" || name == "style" || name == "template" || name == "iframe") continue;
        stack.emplace_back(child, 0);
    }
    return text;
}

// Converts a tree with one pass over its nodes into one output string. Elements are
// opened and closed on an explicit stack, so nesting depth costs heap, not call stack.
// Each element writes its prefix when it opens and its suffix when it closes; trimming
// is done as the content is written (leading white space) and at the close (trailing),
// so nothing is copied per element except where lines must be indented.
class MarkdownWriter {
public:
    explicit MarkdownWriter(std::size_t expectedSize) { out_.reserve(expectedSize); }

    std::string convert(HTMLNode root) {
        stack_.push_back(Frame{.node = root});
        while (!stack_.empty()) {
            Frame& top = stack_.back();
            if (top.nextChild == top.node.childCount()) {
                close();
                continue;
            }
            const HTMLNode child = top.node.child(top.nextChild++);
            if (top.container == Container::list) {
                if (child.isElement() && child.tagName() == "li") openListItem(child);
                continue;
            }
            visit(child);
        }
        return std::move(out_);
    }

private:
    Frame& top() { return stack_.back(); }

    // Appends a piece of the current element's content, dropping its leading white space
    // while the innermost trimming element holds nothing else.
    void write(std::string_view piece) {
        if (out_.size() == top().trimAnchor) piece.remove_prefix(leadingWhiteSpaceLength(piece));
        out_.append(piece);
    }

    // Text as a browser lays it out: white space after a line break or after the blank
    // that an emphasis or link put behind itself is dropped, and white space at the start
    // of emphasis or a link goes before its delimiters.
    void writeText(std::string_view text) {
        if (out_.empty() || out_.back() == '\n' || out_.size() == spaceMovedOutEnd_) {
            while (!text.empty() && isHTMLWhiteSpace(text.front())) text.remove_prefix(1);
        }
        const Frame& frame = top();
        if (out_.size() == frame.trimAnchor) {
            const std::size_t leading = leadingWhiteSpaceLength(text);
            if (leading > 0 && isInline(frame.container)) moveBeforeDelimiters(" ");
            text.remove_prefix(leading);
        }
        if (text.empty()) return;
        if (out_.size() == top().trimAnchor) markStartsWithText(top().trimAnchor);
        const Frame& current = top();
        const TextBreaks breaks = current.singleLine ? TextBreaks::none
                                  : current.inlineDepth > 0 ? TextBreaks::lines
                                                            : TextBreaks::paragraphs;
        const LineStart where = current.singleLine ? LineStart::inside : lineStartHere();
        const bool linksAddresses = linkDepth_ == 0;
        if (!MathMarkup::mayHoldExpressions(text)) {
            appendTextLines(out_, text, where, breaks, linksAddresses);
            return;
        }
        const MathMarkup::ProtectedText protectedText = MathMarkup::protect(text);
        if (protectedText.expressions.empty()) {
            appendTextLines(out_, text, where, breaks, linksAddresses);
            return;
        }
        scratchText_.clear();
        appendTextLines(scratchText_, protectedText.text, where, breaks, linksAddresses);
        appendRestoringMathematics(out_, scratchText_, protectedText.expressions);
    }

    void markStartsWithText(std::size_t anchor) {
        for (auto frame = stack_.rbegin(); frame != stack_.rend(); ++frame) {
            if (frame->contentStart != anchor || !trimsContent(frame->container)) continue;
            frame->startsWithText = true;
            return;
        }
    }

    // Where the output stands for text that comes next: looks back past the list markers
    // and quote marks that open the current line.
    LineStart lineStartHere() const { return lineStartAt(out_.size()); }

    LineStart lineStartAt(std::size_t position) const {
        bool opensBlock = false;
        while (true) {
            const std::size_t afterBlanks = position;
            while (position > 0 && isBlankOrTab(out_[position - 1])) --position;
            if (position == 0) return LineStart::block;
            const char c = out_[position - 1];
            if (c == '\n') {
                const bool afterBlankLine = position == 1 || out_[position - 2] == '\n';
                return opensBlock || afterBlankLine ? LineStart::block : LineStart::continuation;
            }
            if (c == '>') {
                --position;
                opensBlock = true;
                continue;
            }
            const bool followedByBlank = afterBlanks > position;
            if (c == '-' && followedByBlank) {
                --position;
                opensBlock = true;
                continue;
            }
            if ((c == '.' || c == ')') && followedByBlank && position >= 2 && isAsciiDigit(out_[position - 2])) {
                position -= 2;
                while (position > 0 && isAsciiDigit(out_[position - 1])) --position;
                opensBlock = true;
                continue;
            }
            return LineStart::inside;
        }
    }

    // Puts `piece` (a blank or a hard line break found at the start of emphasis or a link)
    // in front of the delimiters that open there, unless the output already stands at the
    // start of a block or after white space, where it would change nothing.
    void moveBeforeDelimiters(std::string_view piece) {
        std::size_t index = stack_.size() - 1;
        while (index > 1 && isInline(stack_[index - 1].container) && stack_[index - 1].contentStart == stack_[index].openedAt)
            --index;
        const std::size_t at = stack_[index].openedAt;
        if (at == 0 || stack_[index - 1].trimAnchor == at || out_[at - 1] == '\n') return;
        if (piece == " " && isHTMLWhiteSpace(out_[at - 1])) return;
        out_.insert(at, piece);
        for (std::size_t moved = index; moved < stack_.size(); ++moved) {
            Frame& frame = stack_[moved];
            frame.openedAt += piece.size();
            frame.contentStart += piece.size();
            if (frame.trimAnchor != noAnchor && frame.trimAnchor >= at) frame.trimAnchor += piece.size();
        }
    }

    struct Trimmed {
        bool whiteSpace = false;
        bool lineBreak = false;
    };

    // Removes white space and hard line breaks from the end of an element's content.
    Trimmed trimTrailingWhiteSpace(std::size_t contentStart) {
        Trimmed trimmed;
        while (out_.size() > contentStart) {
            if (const std::size_t length = whiteSpaceLengthBefore(out_, out_.size())) {
                out_.resize(out_.size() - length);
                trimmed.whiteSpace = true;
                continue;
            }
            if (!trimmed.whiteSpace || !endsWithHardBreak(out_, contentStart)) break;
            out_.pop_back();
            trimmed.lineBreak = true;
        }
        return trimmed;
    }

    // Text that followed a delimiter may stand at the start of a line once the delimiter
    // is gone; whatever there would make structure is escaped then.
    void escapeStructureAt(std::size_t position) {
        const LineStart where = lineStartAt(position);
        if (where == LineStart::inside) return;
        std::size_t lineEnd = out_.find('\n', position);
        if (lineEnd == std::string::npos) lineEnd = out_.size();
        const std::size_t structure = structureAtLineStart(std::string_view(out_).substr(position, lineEnd - position), where);
        if (structure > 0) out_.insert(position + structure - 1, 1, '\\');
    }

    // Keeps a division's text apart from the text before or after it.
    void separateBlock() {
        if (out_.empty()) return;
        if (out_.size() == top().trimAnchor) {
            // Right after an opening delimiter: the separator goes before it.
            if (isInline(top().container)) moveBeforeDelimiters(top().singleLine ? " " : "\n");
            return;
        }
        const char last = out_.back();
        if (isHTMLWhiteSpace(last)) return;
        out_.push_back(top().singleLine ? ' ' : '\n');
    }

    void writeLineBreak() {
        const Frame& frame = top();
        if (frame.singleLine) {
            write(" ");
            return;
        }
        if (out_.size() == frame.trimAnchor) {
            if (isInline(frame.container)) moveBeforeDelimiters("\\\n");
            return;
        }
        // At the start of a block a break would show as a backslash.
        if (out_.empty() || lineStartHere() == LineStart::block) return;
        // A blank before the break would be kept by nothing; the backslash is the break,
        // except after a web address, which the autolink extension would extend over it.
        while (out_.size() > frame.contentStart && isBlankOrTab(out_.back())) out_.pop_back();
        out_.append(endsWithAddress() ? " \\\n" : "\\\n");
    }

    bool endsWithAddress() const {
        std::size_t wordStart = out_.size();
        while (wordStart > 0 && !isHTMLWhiteSpace(out_[wordStart - 1])) --wordStart;
        const std::string_view word = std::string_view(out_).substr(wordStart);
        return word.find("://") != std::string_view::npos || word.find("www.") != std::string_view::npos;
    }

    void visit(HTMLNode node) {
        switch (node.kind()) {
            case HTMLNode::Kind::text: writeText(node.text()); return;
            case HTMLNode::Kind::element: openElement(node); return;
            case HTMLNode::Kind::document:
            case HTMLNode::Kind::comment: return;
        }
    }

    void push(HTMLNode node, Container container, std::string_view prefix) {
        const Frame& parent = top();
        Frame frame{.node = node,
                    .container = container,
                    .openedAt = out_.size(),
                    .listDepth = parent.listDepth,
                    .nesting = parent.nesting,
                    .singleLine = parent.singleLine,
                    .inlineDepth = parent.inlineDepth + (isInline(container) || container == Container::caption ? 1 : 0)};
        write(prefix);
        frame.contentStart = out_.size();
        frame.trimAnchor = trimsContent(container) ? frame.contentStart : parent.trimAnchor;
        stack_.push_back(frame);
    }

    // Quotes, lists and inline wrappers count towards the nesting limit.
    void pushNested(HTMLNode node, Container container, std::string_view prefix, std::string_view delimiter = {}) {
        push(node, container, prefix);
        Frame& frame = top();
        ++frame.nesting;
        frame.delimiter = delimiter;
    }

    bool nestingExhausted() { return top().nesting >= maximumNesting; }

    bool isStruckThrough() const {
        return std::any_of(stack_.begin(), stack_.end(),
                           [](const Frame& frame) { return frame.container == Container::delimited && frame.delimiter == "~~"; });
    }

    // Blocks written by leaf elements (code blocks, raw HTML) mark the element around them.
    void writeBlock(std::string_view text) {
        write(text);
        top().holdsBlock = true;
    }

    void openElement(HTMLNode element) {
        const std::string_view tagName = element.tagName();
        if (tagName == "div" && element.hasClass("kg-audio-card")) {
            writeGhostAudioCard(element);
            return;
        }
        switch (ruleFor(tagName)) {
            case ElementRule::heading: openHeading(element, tagName); return;
            case ElementRule::paragraph:
            case ElementRule::figure: push(element, Container::block, "\n\n"); return;
            case ElementRule::lineBreak: writeLineBreak(); return;
            case ElementRule::thematicBreak: writeBlock("\n\n---\n\n"); return;
            case ElementRule::strong: openDelimited(element, "**"); return;
            case ElementRule::emphasis: openDelimited(element, "*"); return;
            case ElementRule::strikethrough:
                // Strikethrough inside strikethrough would make a run of four tildes, which
                // strikes nothing.
                if (isStruckThrough()) {
                    push(element, Container::content, {});
                    return;
                }
                openDelimited(element, "~~");
                return;
            case ElementRule::code: writeInlineCode(preformattedText(element)); return;
            case ElementRule::preformatted: writeFencedCode(preformattedText(element)); return;
            case ElementRule::link: openLink(element); return;
            case ElementRule::image: writeImage(element); return;
            case ElementRule::quote: openQuote(element); return;
            case ElementRule::unorderedList: openList(element, ListKind::unordered); return;
            case ElementRule::orderedList: openList(element, ListKind::ordered); return;
            case ElementRule::listItem: openStrayListItem(element); return;
            case ElementRule::caption: openCaption(element); return;
            case ElementRule::rawHTML: writeRawHTML(element); return;
            case ElementRule::dropped: return;
            case ElementRule::division:
                separateBlock();
                push(element, Container::content, {});
                top().isDivision = true;
                return;
            case ElementRule::content: push(element, Container::content, {}); return;
        }
    }

    void openHeading(HTMLNode element, std::string_view tagName) {
        const auto level = static_cast<std::size_t>(tagName[1] - '0');
        std::array<char, 2 + 6 + 1> prefix{'\n', '\n'};
        std::fill_n(prefix.begin() + 2, level, '#');
        prefix[2 + level] = ' ';
        push(element, Container::block, std::string_view(prefix.data(), 3 + level));
        top().singleLine = true;
        top().isHeading = true;
    }

    void openCaption(HTMLNode element) {
        push(element, Container::caption, "\n*");
        top().delimiter = "*";
    }

    void openDelimited(HTMLNode element, std::string_view delimiter) {
        if (nestingExhausted()) {
            push(element, Container::content, {});
            return;
        }
        pushNested(element, Container::delimited, delimiter, delimiter);
    }

    void openLink(HTMLNode element) {
        if (nestingExhausted() || linkableAddress(element.attribute("href"), scratch_).empty()) {
            push(element, Container::content, {});
            return;
        }
        pushNested(element, Container::link, "[", "[");
        ++linkDepth_;
    }

    void openQuote(HTMLNode element) {
        if (nestingExhausted()) {
            push(element, Container::block, "\n\n");
            return;
        }
        pushNested(element, Container::quote, "\n\n> ");
    }

    void openList(HTMLNode element, ListKind listKind) {
        if (nestingExhausted()) {
            push(element, Container::content, {});
            return;
        }
        const std::size_t offset = nestedListOffset();
        pushNested(element, Container::list, "\n");
        top().listKind = listKind;
        top().listOffset = offset;
    }

    // Blanks before the markers of a list inside a list item: the content of an item starts
    // after its marker ("- " two columns, "1. " three), and a nested marker may stand up to
    // three columns further in; four would make a code block. A list nested at depth d
    // stands 2d + 2 columns right of the enclosing marker (a second level four columns in,
    // as Markdown written by hand often has it) while that stays within those three
    // columns, and two columns past the enclosing content where it would not.
    std::size_t nestedListOffset() const {
        const auto depth = static_cast<long>(stack_.back().listDepth);
        bool insideQuote = false;
        for (auto frame = stack_.rbegin(); frame != stack_.rend(); ++frame) {
            if (frame->container == Container::quote) insideQuote = true;
            if (frame->container != Container::listItem) continue;
            const long offset = 2 * depth + (insideQuote ? 0 : 2 - static_cast<long>(frame->markerWidth));
            if (offset > 3) return 2;
            return offset < 0 ? 0 : static_cast<std::size_t>(offset);
        }
        return 0;
    }

    void openListItem(HTMLNode item) {
        Frame& list = top();
        const std::size_t index = list.itemCount++;
        const int listDepth = list.listDepth;
        const ListKind listKind = list.listKind;
        const std::size_t offset = list.listOffset;
        if (index > 0) write("\n");

        marker_.assign(offset, ' ');
        if (listKind == ListKind::ordered) {
            std::array<char, 24> number{};
            marker_.append(number.data(), std::to_chars(number.data(), number.data() + number.size(), index + 1).ptr);
            marker_.append(". ");
        } else {
            marker_.append("- ");
        }
        push(item, Container::listItem, marker_);
        top().listDepth = listDepth + 1;
        top().markerWidth = marker_.size() - offset;
        top().continuationIndent = marker_.size();
    }

    // A list item outside a list keeps its content; past the nesting limit, the items of
    // lists written as plain content become paragraphs of their own.
    void openStrayListItem(HTMLNode element) {
        if (nestingExhausted()) {
            push(element, Container::block, "\n\n");
            return;
        }
        separateBlock();
        push(element, Container::content, {});
        top().isDivision = true;
    }

    // Inline markup cannot span blocks: around a code block it would even turn the closing
    // fence into an opening one. An emphasis, link or caption holding blocks on several
    // lines therefore keeps only its content.
    bool dropsDelimiters(const Frame& frame) const {
        if (frame.delimiter.empty() || !frame.holdsBlock) return false;
        return std::find(out_.begin() + static_cast<std::ptrdiff_t>(frame.contentStart), out_.end(), '\n') != out_.end();
    }

    void close() {
        const Frame frame = top();
        Trimmed trimmed;
        if (trimsContent(frame.container)) trimmed = trimTrailingWhiteSpace(frame.contentStart);
        if (frame.isHeading) escapeClosingSequence(frame.contentStart);
        const bool isEmpty = out_.size() == frame.contentStart;
        const bool dropped = dropsDelimiters(frame);
        if (dropped) {
            const std::size_t at = frame.contentStart - frame.delimiter.size();
            out_.erase(at, frame.delimiter.size());
            if (frame.startsWithText) escapeStructureAt(at);
        }
        finishContent(frame, isEmpty);
        stack_.pop_back();
        if (frame.container == Container::link) --linkDepth_;
        if (stack_.empty()) return;
        const bool vanished = frame.container == Container::delimited && isEmpty;
        if (!vanished && (frame.holdsBlock || isBlock(frame.container))) top().holdsBlock = true;
        if (!dropped) {
            if (frame.container == Container::delimited && !isEmpty && !delimitersTakeEffect(frame, trimmed)) {
                writeAsElement(frame);
            } else {
                writeSuffix(frame, isEmpty);
            }
            if (isInline(frame.container) && !isEmpty) moveOutTrailing(trimmed);
        } else if (frame.container == Container::caption) {
            write("\n");
        }
        if (frame.isDivision) separateBlock();
    }

    // Whether the delimiters around the content open and close it. An opening delimiter
    // right after a letter or digit and before punctuation cannot open, and a closing one
    // after punctuation and before a letter or digit cannot close ("**Note:**text"), so the
    // asterisks would show as written.
    // Delimiters of emphasis nested directly inside count with them as one run.
    bool delimitersTakeEffect(const Frame& frame, Trimmed trimmed) const {
        const char mark = frame.delimiter.front();
        const std::size_t opener = frame.contentStart - frame.delimiter.size();
        std::size_t runStart = opener;
        while (runStart > 0 && out_[runStart - 1] == mark) --runStart;
        std::size_t afterRun = frame.contentStart;
        while (afterRun < out_.size() && out_[afterRun] == mark) ++afterRun;
        const bool opensAfterWord = runStart > 0 && isWordByte(out_[runStart - 1]);
        if (opensAfterWord && afterRun < out_.size() && isAsciiPunctuation(out_[afterRun])) return false;
        if (trimmed.whiteSpace) return true;
        std::size_t closingRunStart = out_.size();
        while (closingRunStart > frame.contentStart && out_[closingRunStart - 1] == mark) --closingRunStart;
        if (closingRunStart == frame.contentStart || !isAsciiPunctuation(out_[closingRunStart - 1])) return true;
        return !isFollowedByWord();
    }

    static bool isWordByte(char c) { return isAsciiAlphanumeric(c) || static_cast<unsigned char>(c) >= 0x80; }

    // Whether the text that comes after the element just closed starts with a letter or
    // digit: looks at the next node, through wrappers that write nothing of their own.
    bool isFollowedByWord() const {
        for (std::size_t level = stack_.size(); level > 0; --level) {
            const Frame& parent = stack_[level - 1];
            if (parent.nextChild < parent.node.childCount()) return startsWithWord(parent.node.child(parent.nextChild));
            if (parent.container != Container::content || parent.isDivision) return false;
        }
        return false;
    }

    static bool startsWithWord(HTMLNode node) {
        while (node) {
            if (node.isText()) return !node.text().empty() && isWordByte(node.text().front());
            if (!node.isElement() || ruleFor(node.tagName()) != ElementRule::content) return false;
            node = node.child(0);
        }
        return false;
    }

    // Emphasis whose delimiters would not take effect is written as its HTML element.
    void writeAsElement(const Frame& frame) {
        const std::string_view name = frame.delimiter == "**" ? "strong" : frame.delimiter == "*" ? "em" : "del";
        const std::size_t opener = frame.contentStart - frame.delimiter.size();
        const std::string openingTag = "<" + std::string(name) + ">";
        out_.replace(opener, frame.delimiter.size(), openingTag);
        out_.append("</");
        out_.append(name);
        out_.push_back('>');
        spaceMovedOutEnd_ = noAnchor;
    }

    // White space or a hard line break that ended emphasis or a link goes after its closing
    // delimiter, so the words on either side stay apart and the delimiter still closes.
    void moveOutTrailing(Trimmed trimmed) {
        if (trimmed.lineBreak) {
            writeLineBreak();
            return;
        }
        if (!trimmed.whiteSpace) return;
        out_.push_back(' ');
        spaceMovedOutEnd_ = out_.size();
    }

    // A heading's own trailing "#" run after a blank would read as its closing sequence.
    void escapeClosingSequence(std::size_t contentStart) {
        std::size_t run = out_.size();
        while (run > contentStart && out_[run - 1] == '#') --run;
        if (run == out_.size()) return;
        if (run == contentStart || isBlankOrTab(out_[run - 1])) out_.insert(run, 1, '\\');
    }

    void finishContent(const Frame& frame, bool isEmpty) {
        switch (frame.container) {
            case Container::content:
            case Container::block:
            case Container::list:
            case Container::link:
            case Container::caption: return;
            case Container::delimited:
                if (isEmpty) out_.resize(frame.openedAt);
                return;
            case Container::quote: indentFollowingLines(frame.contentStart, 0, "> "); return;
            case Container::listItem:
                indentFollowingLines(frame.contentStart, frame.continuationIndent, {});
                return;
        }
    }

    void writeSuffix(const Frame& frame, bool isEmpty) {
        switch (frame.container) {
            case Container::content:
            case Container::listItem: return;
            case Container::block:
            case Container::quote: write("\n\n"); return;
            case Container::list: write("\n"); return;
            case Container::caption: write("*\n"); return;
            case Container::delimited:
                if (!isEmpty) write(frame.delimiter);
                return;
            case Container::link: {
                write("](");
                appendDestination(out_, linkableAddress(frame.node.attribute("href"), scratch_));
                out_.push_back(')');
                return;
            }
        }
    }

    // Puts `blanks` blanks and then `text` after every line break of the output from
    // `start` on, moving each line once, from the last to the first.
    void indentFollowingLines(std::size_t start, std::size_t blanks, std::string_view text) {
        const std::string_view indented = std::string_view(out_).substr(start);
        const auto lineBreaks = static_cast<std::size_t>(std::count(indented.begin(), indented.end(), '\n'));
        const std::size_t prefixLength = blanks + text.size();
        if (lineBreaks == 0 || prefixLength == 0) return;
        std::size_t read = out_.size();
        out_.resize(read + lineBreaks * prefixLength);
        std::size_t writeAt = out_.size();
        std::size_t searchFrom = read - 1;
        for (std::size_t remaining = lineBreaks; remaining > 0; --remaining) {
            const std::size_t lineBreak = out_.rfind('\n', searchFrom);
            const std::size_t lineStart = lineBreak + 1;
            const std::size_t length = read - lineStart;
            writeAt -= length;
            std::memmove(out_.data() + writeAt, out_.data() + lineStart, length);
            writeAt -= prefixLength;
            std::memset(out_.data() + writeAt, ' ', blanks);
            // An empty view may hold no address, which memcpy must not be given.
            if (!text.empty()) std::memcpy(out_.data() + writeAt + blanks, text.data(), text.size());
            read = lineStart;
            if (lineBreak > 0) searchFrom = lineBreak - 1;
        }
    }

    void writeInlineCode(std::string_view code) {
        if (code.empty()) return;
        if (code.find_first_of("\n\r\f") != std::string_view::npos && (top().singleLine || breaksCodeSpan(code))) {
            writeCodeElement(code);
            return;
        }
        // A code span ends at the first backtick run as long as the one that opened it, so
        // the delimiters are longer than any run inside; a space keeps a backtick at either
        // end of the code from joining them, and keeps a blank at both ends, which the span
        // would otherwise strip.
        const std::string delimiter(longestBacktickRun(code) + 1, '`');
        const bool blankAtBothEnds = code.front() == ' ' && code.back() == ' ' && code.find_first_not_of(' ') != std::string_view::npos;
        const bool padded = code.front() == '`' || code.back() == '`' || blankAtBothEnds;
        write(delimiter);
        if (padded) out_.push_back(' ');
        out_.append(code);
        if (padded) out_.push_back(' ');
        out_.append(delimiter);
    }

    // Code whose lines would come apart as a code span is written as a code element on one
    // line, its line breaks as character references and its punctuation escaped, so it
    // renders as the one element with its text as written.
    void writeCodeElement(std::string_view code) {
        write("<code>");
        for (const char c : code) {
            if (c == '\n' || c == '\f') {
                out_.append("&#10;");
                continue;
            }
            if (c == '\r') {
                out_.append("&#13;");
                continue;
            }
            if (std::string_view("\\`*_<>&[]~|!").find(c) != std::string_view::npos) out_.push_back('\\');
            out_.push_back(c);
        }
        out_.append("</code>");
    }

    // The fence is longer than any backtick run in the code, so no line of the code can
    // close it early.
    void writeFencedCode(std::string_view code) {
        code = trimmedLineBreaks(code);
        const std::string fence(std::max<std::size_t>(3, longestBacktickRun(code) + 1), '`');
        writeBlock("\n\n");
        write(fence);
        out_.push_back('\n');
        out_.append(code);
        out_.push_back('\n');
        out_.append(fence);
        out_.append("\n\n");
    }

    void writeImage(HTMLNode image) {
        const std::string_view address = linkableAddress(image.attribute("src"), scratch_);
        if (address.empty()) return;
        write("![");
        appendEscapedAlt(out_, image.attribute("alt").value_or(std::string_view()));
        out_.append("](");
        appendDestination(out_, address);
        out_.push_back(')');
    }

    // A blank line would end the Markdown's HTML block part-way, and an indented line
    // after it would show as code, so lines of blanks alone are left out.
    void writeRawHTML(HTMLNode element) {
        const std::string html = element.outerHTML();
        writeBlock("\n\n");
        std::size_t lineStart = 0;
        while (lineStart < html.size()) {
            std::size_t lineEnd = html.find('\n', lineStart);
            lineEnd = lineEnd == std::string::npos ? html.size() : lineEnd + 1;
            const std::string_view line(html.data() + lineStart, lineEnd - lineStart);
            if (lineStart == 0 || line.find_first_not_of(" \t\r\n") != std::string_view::npos) write(line);
            lineStart = lineEnd;
        }
        write("\n\n");
    }

    // Ghost's audio card becomes a small figure with the track's title; a card without an
    // audio source leaves nothing, its caption included.
    void writeGhostAudioCard(HTMLNode card) {
        static const HTMLSelector audioSelector = HTMLSelector::parse("audio[src]");
        static const HTMLSelector titleSelector = HTMLSelector::parse(".kg-audio-title");
        const HTMLNode audio = card.selectFirst(audioSelector);
        if (!audio) return;
        const std::string_view source = audio.attribute("src").value_or(std::string_view());
        if (source.empty()) return;
        const HTMLNode titleElement = card.selectFirst(titleSelector);
        std::string title = titleElement ? titleElement.textContent() : std::string();
        if (title.empty()) title = "Audio";

        writeBlock("\n<figure class=\"brae-audio-card\">\n<figcaption>");
        appendEscapedHTML(out_, title, Quotes::kept);
        out_.append("</figcaption>\n<audio controls preload=\"metadata\" src=\"");
        appendEscapedHTML(out_, source, Quotes::escaped);
        out_.append("\"></audio>\n</figure>\n");
    }

    std::string out_;
    std::vector<Frame> stack_;
    std::string scratch_;
    std::string scratchText_;
    std::string marker_;
    // Links open around the text being written: inside one, the autolink extension links
    // nothing, so addresses are escaped as any other text.
    int linkDepth_ = 0;
    // Where the blank moved out behind a closing delimiter ends; white space that follows
    // it is not written again.
    std::size_t spaceMovedOutEnd_ = noAnchor;
};

// ---- Cleaning -----------------------------------------------------------------------------

bool isNoBreakSpaceAt(std::string_view text, std::size_t position) {
    return byteAt(text, position) == 0xC2 && position + 1 < text.size() && byteAt(text, position + 1) == 0xA0;
}

// The length of the backtick fence that the line is, behind its quote marks, list markers
// and indentation, or 0. The writer opens fences with backticks alone, and text at the
// start of a line never holds three unescaped backticks.
std::size_t fenceOnLine(std::string_view line) {
    std::size_t position = 0;
    while (true) {
        while (position < line.size() && (isBlankOrTab(line[position]) || line[position] == '>')) ++position;
        if (position + 1 < line.size() && line[position] == '-' && isBlankOrTab(line[position + 1])) {
            position += 2;
            continue;
        }
        std::size_t digits = position;
        while (digits < line.size() && isAsciiDigit(line[digits])) ++digits;
        const bool isMarker = digits > position && digits + 1 < line.size() &&
                              (line[digits] == '.' || line[digits] == ')') && isBlankOrTab(line[digits + 1]);
        if (!isMarker) break;
        position = digits + 2;
    }
    std::size_t run = 0;
    while (position + run < line.size() && line[position + run] == '`') ++run;
    if (run < 3) return 0;
    for (std::size_t rest = position + run; rest < line.size(); ++rest) {
        if (!isBlankOrTab(line[rest])) return 0;
    }
    return run;
}

// Whether nothing but blanks, tabs, no-break spaces and quote marks stand between
// `position` and the next line break or the end of the text: a blank line, in a quote too.
bool isBlankFrom(std::string_view text, std::size_t position) {
    while (position < text.size()) {
        if (text[position] == '\n') return true;
        if (isNoBreakSpaceAt(text, position)) {
            position += 2;
            continue;
        }
        if (!isBlankOrTab(text[position]) && text[position] != '>') return false;
        ++position;
    }
    return true;
}

// Tidies the converted text in place, line by line: no-break spaces become blanks (except
// at the start of a line's text), blanks
// and tabs before a line break go, runs of blank lines shrink to one, a hard line break
// that nothing follows goes, and the text is trimmed and ends in a single line break (or
// is empty). Lines of fenced code are kept exactly as written.
void clean(std::string& text) {
    std::size_t read = leadingWhiteSpaceLength(text);
    std::size_t writeAt = 0;
    std::size_t fence = 0;
    bool previousWasBlank = false;
    while (read < text.size()) {
        std::size_t lineEnd = text.find('\n', read);
        if (lineEnd == std::string::npos) lineEnd = text.size();
        const bool hasLineBreak = lineEnd < text.size();
        if (fence > 0) {
            if (fenceOnLine(std::string_view(text).substr(read, lineEnd - read)) >= fence) fence = 0;
            const std::size_t length = lineEnd - read + (hasLineBreak ? 1 : 0);
            std::memmove(text.data() + writeAt, text.data() + read, length);
            writeAt += length;
            read += length;
            previousWasBlank = false;
            continue;
        }
        const std::size_t lineStart = writeAt;
        // No-break spaces that start a line's text stay: as blanks they would indent it
        // (four make a code block) or vanish.
        bool beforeText = true;
        for (std::size_t position = read; position < lineEnd; ++position) {
            if (isNoBreakSpaceAt(text, position)) {
                if (beforeText) {
                    text[writeAt++] = text[position++];
                    text[writeAt++] = text[position];
                    continue;
                }
                text[writeAt++] = ' ';
                ++position;
                continue;
            }
            const char c = text[position];
            if (!isBlankOrTab(c) && c != '>') beforeText = false;
            text[writeAt++] = c;
        }
        while (writeAt > lineStart && isBlankOrTab(text[writeAt - 1])) --writeAt;
        read = hasLineBreak ? lineEnd + 1 : lineEnd;
        const std::string_view line(text.data() + lineStart, writeAt - lineStart);
        if (line.empty()) {
            if (previousWasBlank) continue;
            previousWasBlank = true;
            if (hasLineBreak) text[writeAt++] = '\n';
            continue;
        }
        previousWasBlank = false;
        fence = fenceOnLine(line);
        if (fence == 0 && (!hasLineBreak || isBlankFrom(text, read)) && endsWithHardBreak(line, 0)) --writeAt;
        if (hasLineBreak) text[writeAt++] = '\n';
    }
    text.resize(writeAt);
    while (const std::size_t length = whiteSpaceLengthBefore(text, text.size())) text.resize(text.size() - length);
    if (!text.empty()) text.push_back('\n');
}

}  // namespace

std::string HTMLMarkdownConverter::markdown(std::string_view html) {
    if (trimmedWhiteSpace(html).empty()) return {};
    try {
        const HTMLDocument document = HTMLDocument::parseFragment(html);
        const HTMLNode body = document.body() ? document.body() : document.root();
        // Markdown is rarely much longer than the HTML it comes from.
        std::string converted = MarkdownWriter(html.size() + html.size() / 8).convert(body);
        clean(converted);
        return converted;
    } catch (const std::exception&) {
        return std::string(html);
    }
}

namespace {

bool isTagName(std::string_view text, std::size_t position, std::string_view name) {
    if (text.size() - position < name.size()) return false;
    for (std::size_t index = 0; index < name.size(); ++index) {
        if (asciiLowercase(text[position + index]) != name[index]) return false;
    }
    return true;
}

std::size_t skipWhiteSpace(std::string_view text, std::size_t position) {
    while (position < text.size()) {
        const std::size_t length = whiteSpaceLengthAt(text, position);
        if (length == 0) break;
        position += length;
    }
    return position;
}

// What may follow a tag name: white space, ">" or "/>".
bool endsTagName(std::string_view text, std::size_t position) {
    if (position == text.size()) return false;
    if (text[position] == '>' || whiteSpaceLengthAt(text, position) > 0) return true;
    return text[position] == '/' && position + 1 < text.size() && text[position + 1] == '>';
}

bool opensCommonTag(std::string_view text, std::size_t afterBracket) {
    static constexpr std::string_view names[] = {
        "p",  "div", "section", "article", "main", "header", "footer",     "h1",     "h2",
        "h3", "h4",  "h5",      "h6",      "ul",   "ol",     "li",         "blockquote", "figure",
        "figcaption", "strong", "em", "b", "i", "br", "hr",
    };
    std::size_t position = skipWhiteSpace(text, afterBracket);
    if (position < text.size() && text[position] == '/') position = skipWhiteSpace(text, position + 1);
    for (std::string_view name : names) {
        if (isTagName(text, position, name) && endsTagName(text, position + name.size())) return true;
    }
    return false;
}

}  // namespace

bool HTMLMarkdownConverter::looksLikeHTML(std::string_view text) {
    for (std::size_t found = text.find('<'); found != std::string_view::npos; found = text.find('<', found + 1)) {
        if (opensCommonTag(text, found + 1)) return true;
    }
    return false;
}

}  // namespace loomwright
