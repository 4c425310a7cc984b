#include "markdown/HTMLMarkdownConverter.h"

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

#include "markdown/MathMarkup.h"
#include "support/HTMLDocument.h"
#include "support/HTMLSelector.h"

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

// Text of the HTML written so that it reads as plain text in Markdown: backslashes are
// doubled, "*" and "_" escaped, and "<" and "&" escaped where they would otherwise become
// markup or a character reference. Other Markdown punctuation keeps its meaning.
void appendEscapedText(std::string& out, std::string_view text) {
    std::size_t runStart = 0;
    for (std::size_t position = 0; position < text.size(); ++position) {
        const char c = text[position];
        if (!textEscapeCandidates[static_cast<unsigned char>(c)]) continue;
        if (c == '<' && !opensTag(text, position + 1)) continue;
        if (c == '&' && !opensCharacterReference(text, position + 1)) continue;
        out.append(text.data() + runStart, position - runStart);
        out.push_back('\\');
        runStart = position;
    }
    out.append(text.data() + runStart, text.size() - runStart);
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

// Escapes a text that holds mathematics: the expressions are taken out before escaping
// and put back afterwards, written with single-backslash delimiters, so that their
// bodies reach the Markdown as the author wrote them.
void appendEscapedTextWithMathematics(std::string& out, std::string_view text) {
    const MathMarkup::ProtectedText protectedText = MathMarkup::protect(text);
    if (protectedText.expressions.empty()) {
        appendEscapedText(out, text);
        return;
    }
    std::string escaped;
    escaped.reserve(protectedText.text.size() + protectedText.text.size() / 8);
    appendEscapedText(escaped, protectedText.text);

    constexpr std::string_view prefix = MathMarkup::tokenPrefix;
    std::size_t copied = 0;
    for (std::size_t found = escaped.find(prefix); found != std::string::npos; found = escaped.find(prefix, found + 1)) {
        std::size_t tokenLength = 0;
        const MathMarkup::Expression* expression = expressionAt(escaped, found, protectedText.expressions, tokenLength);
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

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t index = 0; index < prefix.size(); ++index) {
        if (asciiLowercase(text[index]) != prefix[index]) return false;
    }
    return true;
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
    ListKind listKind = ListKind::unordered;
    std::size_t itemCount = 0;
};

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

    void writeText(std::string_view text) {
        if (out_.size() == top().trimAnchor) text.remove_prefix(leadingWhiteSpaceLength(text));
        if (text.empty()) return;
        if (MathMarkup::mayHoldExpressions(text)) {
            appendEscapedTextWithMathematics(out_, text);
            return;
        }
        appendEscapedText(out_, text);
    }

    void trimTrailingWhiteSpace(std::size_t contentStart) {
        while (out_.size() > contentStart) {
            const std::size_t length = whiteSpaceLengthBefore(out_, out_.size());
            if (length == 0) return;
            out_.resize(out_.size() - length);
        }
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
                    .nesting = parent.nesting};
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
            case ElementRule::lineBreak: write("  \n"); return;
            case ElementRule::thematicBreak: writeBlock("\n\n---\n\n"); return;
            case ElementRule::strong: openDelimited(element, "**"); return;
            case ElementRule::emphasis: openDelimited(element, "*"); return;
            case ElementRule::strikethrough: openDelimited(element, "~~"); return;
            case ElementRule::code: writeInlineCode(element.rawText()); return;
            case ElementRule::preformatted: writeFencedCode(element.rawText()); return;
            case ElementRule::link: openLink(element); return;
            case ElementRule::image: writeImage(element); return;
            case ElementRule::quote: openQuote(element); return;
            case ElementRule::unorderedList: openList(element, ListKind::unordered); return;
            case ElementRule::orderedList: openList(element, ListKind::ordered); return;
            case ElementRule::listItem: openStrayListItem(element); return;
            case ElementRule::caption: openCaption(element); return;
            case ElementRule::rawHTML: writeRawHTML(element); return;
            case ElementRule::dropped: return;
            case ElementRule::content: push(element, Container::content, {}); return;
        }
    }

    void openHeading(HTMLNode element, std::string_view tagName) {
        const auto level = static_cast<std::size_t>(tagName[1] - '0');
        std::array<char, 2 + 6 + 1> prefix{'\n', '\n'};
        std::fill_n(prefix.begin() + 2, level, '#');
        prefix[2 + level] = ' ';
        push(element, Container::block, std::string_view(prefix.data(), 3 + level));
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
        pushNested(element, Container::list, "\n");
        top().listKind = listKind;
    }

    void openListItem(HTMLNode item) {
        Frame& list = top();
        const std::size_t index = list.itemCount++;
        const int listDepth = list.listDepth;
        const ListKind listKind = list.listKind;
        if (index > 0) write("\n");

        marker_.assign(static_cast<std::size_t>(listDepth) * 2, ' ');
        if (listKind == ListKind::ordered) {
            std::array<char, 24> number{};
            marker_.append(number.data(), std::to_chars(number.data(), number.data() + number.size(), index + 1).ptr);
            marker_.append(". ");
        } else {
            marker_.append("- ");
        }
        push(item, Container::listItem, marker_);
        top().listDepth = listDepth + 1;
    }

    // A list item outside a list keeps its content; past the nesting limit, the items of
    // lists written as plain content become paragraphs of their own.
    void openStrayListItem(HTMLNode element) {
        if (nestingExhausted()) {
            push(element, Container::block, "\n\n");
            return;
        }
        push(element, Container::content, {});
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
        if (trimsContent(frame.container)) trimTrailingWhiteSpace(frame.contentStart);
        const bool isEmpty = out_.size() == frame.contentStart;
        const bool dropped = dropsDelimiters(frame);
        if (dropped) out_.erase(frame.contentStart - frame.delimiter.size(), frame.delimiter.size());
        finishContent(frame, isEmpty);
        stack_.pop_back();
        if (stack_.empty()) return;
        const bool vanished = frame.container == Container::delimited && isEmpty;
        if (!vanished && (frame.holdsBlock || isBlock(frame.container))) top().holdsBlock = true;
        if (!dropped) {
            writeSuffix(frame, isEmpty);
            return;
        }
        if (frame.container == Container::caption) write("\n");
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
                indentFollowingLines(frame.contentStart, static_cast<std::size_t>(frame.listDepth) * 2, {});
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
        // A code span ends at the first backtick run as long as the one that opened it, so
        // the delimiters are longer than any run inside; a space keeps a backtick at either
        // end of the code from joining them.
        const std::string delimiter(longestBacktickRun(code) + 1, '`');
        const bool padded = !code.empty() && (code.front() == '`' || code.back() == '`');
        write(delimiter);
        if (padded) out_.push_back(' ');
        out_.append(code);
        if (padded) out_.push_back(' ');
        out_.append(delimiter);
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
    std::string marker_;
};

// ---- Cleaning -----------------------------------------------------------------------------

bool isNoBreakSpaceAt(std::string_view text, std::size_t position) {
    return byteAt(text, position) == 0xC2 && position + 1 < text.size() && byteAt(text, position + 1) == 0xA0;
}

// Tidies the converted text in place, in one pass: no-break spaces become blanks, blanks
// and tabs before a line break go, runs of blank lines shrink to one, and the text is
// trimmed and ends in a single line break (or is empty).
void clean(std::string& text) {
    std::size_t read = leadingWhiteSpaceLength(text);
    std::size_t writeAt = 0;
    std::size_t blankRunStart = std::string::npos;
    int lineBreaks = 0;
    while (read < text.size()) {
        char c = text[read];
        if (isNoBreakSpaceAt(text, read)) {
            c = ' ';
            ++read;
        }
        ++read;
        if (c == ' ' || c == '\t') {
            if (blankRunStart == std::string::npos) blankRunStart = writeAt;
            text[writeAt++] = c;
            continue;
        }
        if (c == '\n') {
            if (blankRunStart != std::string::npos) writeAt = blankRunStart;
            blankRunStart = std::string::npos;
            if (lineBreaks < 2) text[writeAt++] = c;
            ++lineBreaks;
            continue;
        }
        blankRunStart = std::string::npos;
        lineBreaks = 0;
        text[writeAt++] = c;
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
