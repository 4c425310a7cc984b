#include "core/markdown/MarkdownRenderer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <dlfcn.h>
#include <unistd.h>

#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include "core/markdown/DocumentMemory.h"
#include "core/markdown/MarkdownAutolinkExtension.h"
#include "core/markdown/MarkdownLimits.h"
#include "core/markdown/MarkdownTableExtension.h"
#include "core/markdown/MarkdownWorker.h"
#include "core/markdown/MathMarkup.h"
#include "core/support/HTMLDocument.h"
#include "core/support/HTMLSelector.h"
#include "core/support/ReadableText.h"
#include "core/support/UnicodeText.h"

namespace loomwright {

namespace {

// ---- Conversion -----------------------------------------------------------------------------

constexpr int converterOptions = CMARK_OPT_UNSAFE;  // raw HTML of authors and imports passes through

// Never "tagfilter": embeds kept raw from imported posts must reach the page. Tables and
// autolinks are our own (MarkdownTableExtension, MarkdownAutolinkExtension), made for each
// document and attached where the library's would be.
using ExtensionList = std::array<cmark_syntax_extension*, 2>;

const ExtensionList& extensions() {
    static const ExtensionList found = [] {
        MarkdownTableExtension::registerNodeTypes();
        return ExtensionList{cmark_find_syntax_extension("strikethrough"), cmark_find_syntax_extension("tasklist")};
    }();
    return found;
}

// cmark-gfm marks the extensions' characters ("~", ":", "w") in process-wide tables when a
// document's inline parsing starts and unmarks them when it ends, so a document parsed
// while another finishes would lose its strikethrough and autolinks. The library calls
// that marking function through its own symbol table, so the definition below, in the
// program, takes its place: it marks the characters once and never unmarks them. Every
// document here is parsed with the same extensions, so the marks are always the right
// ones and inline parsing may run on every thread at once, where the library is seen to
// call it (`seenCallingProgram`); elsewhere documents are parsed one at a time.
std::mutex& inlineParsing() {
    static std::mutex mutex;
    return mutex;
}

// The bounds of the document whose inline content this thread's parser is reading, if any.
// The library parses each block's inline content through a function of its symbol table,
// which the definition below takes the place of, as above, to hold the document within its
// bounds block by block.
MarkdownLimits::DocumentBounds*& boundsBeingParsed() {
    thread_local MarkdownLimits::DocumentBounds* bounds = nullptr;
    return bounds;
}

// The budget of the document this thread renders in the program itself, if any: where no
// worker process holds it within its limits.
MarkdownLimits::InProgramBudget*& budgetInUse() {
    thread_local MarkdownLimits::InProgramBudget* budget = nullptr;
    return budget;
}

// Which of the two definitions below the library has called on this thread.
struct CallsReached {
    bool marking = false;
    bool inlineParsing = false;
};
CallsReached& callsReached() {
    thread_local CallsReached reached;
    return reached;
}

// The library's own definition of a function the program defines too: the next one after
// the program's, else the one in the library that defines the parser.
void* libraryFunction(const char* name) {
    if (void* next = dlsym(RTLD_NEXT, name)) return next;
    Dl_info library{};
    if (dladdr(reinterpret_cast<void*>(&cmark_parser_new), &library) == 0 || library.dli_fname == nullptr)
        return nullptr;
    void* handle = dlopen(library.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    return handle == nullptr ? nullptr : dlsym(handle, name);
}

// Only reached when the library calls the program's definition, so the library is loaded
// and defines it; without it nothing could parse.
[[noreturn]] void libraryFunctionMissing(const char* name) {
    std::fprintf(stderr, "loomwright: the Markdown library's %s was not found\n", name);
    std::abort();
}

}  // namespace

}  // namespace loomwright

extern "C" void cmark_manage_extensions_special_characters(cmark_parser* parser, int add) {
    using Marking = void (*)(cmark_parser*, int);
    static const auto original =
        reinterpret_cast<Marking>(loomwright::libraryFunction("cmark_manage_extensions_special_characters"));
    if (original == nullptr) loomwright::libraryFunctionMissing("cmark_manage_extensions_special_characters");
    loomwright::callsReached().marking = true;
    if (!add) return;
    // Marking twice would only write the same bytes again, but while other threads read them.
    static const bool marked = (original(parser, 1), true);
    (void)marked;
}

extern "C" void cmark_parse_inlines(cmark_parser* parser, cmark_node* block, cmark_map* references, int options) {
    static const auto original =
        reinterpret_cast<loomwright::MarkdownLimits::InlineParsing>(loomwright::libraryFunction("cmark_parse_inlines"));
    if (original == nullptr) loomwright::libraryFunctionMissing("cmark_parse_inlines");
    loomwright::callsReached().inlineParsing = true;
    if (loomwright::MarkdownLimits::DocumentBounds* bounds = loomwright::boundsBeingParsed()) {
        bounds->parseInlines(original, parser, block, references, options);
        return;
    }
    original(parser, block, references, options);
}

namespace loomwright {

namespace {

// Documents up to this size are rendered in the program itself: the costliest known to the
// library at this size (a definition with a long address used over and over, which costs
// with the square of the length) take it under 0.1 s and 13 MB, within the least that any
// document may cost (0.25 s and 32 MB); an entry of a few thousand words is well below.
// They are built in the thread's document memory, which suits many short documents; longer
// ones use the system's allocator, as the library alone does, so that what they cost the
// worker process is what they cost the library.
constexpr std::size_t largestRenderedInProcess = 12 * 1024;

struct ParserDeleter {
    void operator()(cmark_parser* parser) const noexcept { cmark_parser_free(parser); }
};
struct NodeDeleter {
    void operator()(cmark_node* node) const noexcept { cmark_node_free(node); }
};

using Document = std::unique_ptr<cmark_node, NodeDeleter>;

struct ParsedMarkdown {
    // Outlives the parser and the document, which may live in the thread's document memory.
    std::optional<DocumentMemory::Use> memoryUse;
    cmark_mem* memory = nullptr;
    // Outlives the parser and the document too: its nodes refer to it.
    std::unique_ptr<MarkdownTableExtension> tables;
    std::unique_ptr<MarkdownAutolinkExtension> autolinks;
    std::unique_ptr<cmark_parser, ParserDeleter> parser;
    Document document;
    // The end of the text, from the start of a line, that the parser was never given: the
    // budget of a document read in the program ran out first.
    std::string_view unread;
};

// Holds `value` in the thread's slot `slot()` while it is in scope, and the slot's earlier
// value again afterwards.
template <typename Value, Value*& (*slot)()>
class HeldInScope {
public:
    explicit HeldInScope(Value* value) : previous_(slot()) { slot() = value; }
    HeldInScope(const HeldInScope&) = delete;
    HeldInScope& operator=(const HeldInScope&) = delete;
    ~HeldInScope() { slot() = previous_; }

private:
    Value* previous_;
};

// A document's bounds, if any, as the ones being parsed on this thread.
using BoundsInUse = HeldInScope<MarkdownLimits::DocumentBounds, boundsBeingParsed>;

// Whether a document is read as the library reads it, or held within the bounds of
// MarkdownLimits: the fallback for documents whose reading by the library cost too much.
enum class Guard { none, bounds };

// How one rendering reads its document, and whether any bound (MarkdownLimits', the budget
// of a document read in the program, the tables' limit on filled-in cells) changed its page
// from the library's own.
struct Reading {
    Guard guard = Guard::none;
    bool changedPage = false;
};

// Feeds the parser the text a slice at a time while `budget` allows, all of it without one;
// the rest, from the start of a line, once the budget has run out.
std::string_view feedWithin(cmark_parser* parser, std::string_view markdown, MarkdownLimits::InProgramBudget* budget) {
    if (budget == nullptr) {
        cmark_parser_feed(parser, markdown.data(), markdown.size());
        return {};
    }
    // Long enough that feeding in slices costs nothing, short enough that the costliest
    // slice of lines takes the parser a few hundredths of a second.
    constexpr std::size_t slice = 64 * 1024;
    for (std::size_t start = 0; start < markdown.size();) {
        if (!budget->allowsReading(slice)) return markdown.substr(start);
        std::size_t end = markdown.find_first_of("\r\n", std::min(markdown.size(), start + slice));
        end = end == std::string_view::npos ? markdown.size() : end + 1;
        if (end < markdown.size() && markdown[end - 1] == '\r' && markdown[end] == '\n') ++end;
        cmark_parser_feed(parser, markdown.data() + start, end - start);
        start = end;
    }
    return {};
}

// A parser for `markdown` with the extensions every document is read with, fed the text
// while `budget` allows, and ready to finish.
ParsedMarkdown fed(std::string_view markdown, MarkdownLimits::InProgramBudget* budget = nullptr) {
    const bool inDocumentMemory = markdown.size() <= largestRenderedInProcess;
    ParsedMarkdown result;
    result.memory = cmark_get_default_mem_allocator();
    if (inDocumentMemory) {
        result.memoryUse.emplace();
        result.memory = DocumentMemory::allocator();
    }
    result.parser.reset(cmark_parser_new_with_mem(converterOptions, result.memory));
    cmark_parser* parser = result.parser.get();
    const ExtensionList& attached = extensions();
    result.tables = std::make_unique<MarkdownTableExtension>(markdown.size());
    cmark_parser_attach_syntax_extension(parser, result.tables->extension());
    result.autolinks = std::make_unique<MarkdownAutolinkExtension>();
    for (cmark_syntax_extension* extension : {attached[0], result.autolinks->extension(), attached[1]}) {
        if (extension != nullptr) cmark_parser_attach_syntax_extension(parser, extension);
    }
    result.unread = feedWithin(parser, markdown, budget);
    return result;
}

// Whether the library calls the program's definitions above, as seen on a first document of
// its own, read as every document is. A library linked to call its own definitions gets
// documents parsed one at a time and no bounds for its fallback, which the program says on
// its standard error.
bool seenCallingProgram() {
    static const bool calls = [] {
        callsReached() = {};
        {
            ParsedMarkdown probe = fed("~~a~~ [b] www.example.com\n");
            const std::lock_guard lock(inlineParsing());
            probe.document.reset(cmark_parser_finish(probe.parser.get()));
        }
        const bool reached = callsReached().marking && callsReached().inlineParsing;
        if (!reached) {
            std::fputs("loomwright: the Markdown library does not call the program's own parsing functions: documents "
                       "are parsed one at a time, and one that costs the library too much is shown as plain text\n",
                       stderr);
        }
        return reached;
    }();
    return calls;
}

ParsedMarkdown parsed(std::string_view markdown, Reading& reading) {
    MarkdownLimits::InProgramBudget* budget = reading.guard == Guard::bounds ? budgetInUse() : nullptr;
    ParsedMarkdown result = fed(markdown, budget);
    std::optional<MarkdownLimits::DocumentBounds> bounds;
    if (reading.guard == Guard::bounds) bounds.emplace(markdown, result.memory, budget);
    const BoundsInUse inUse(bounds ? &*bounds : nullptr);
    if (seenCallingProgram()) {
        result.document.reset(cmark_parser_finish(result.parser.get()));
    } else {
        const std::lock_guard lock(inlineParsing());
        result.document.reset(cmark_parser_finish(result.parser.get()));
    }
    if (result.tables->leftCellsOut() || (budget != nullptr && budget->changedDocument()) || !result.unread.empty())
        reading.changedPage = true;
    return result;
}

std::string renderedHTML(const ParsedMarkdown& markdown) {
    char* html = cmark_render_html_with_mem(markdown.document.get(), converterOptions,
                                            cmark_parser_get_syntax_extensions(markdown.parser.get()), markdown.memory);
    if (html == nullptr) return {};
    std::string text(html);
    markdown.memory->free(html);
    return text;
}

struct IteratorDeleter {
    void operator()(cmark_iter* iterator) const noexcept { cmark_iter_free(iterator); }
};

// Whether the HTML parser reads the code point, written as it stands, as U+FFFD: C0 and C1
// controls other than white space, and noncharacters.
bool isReplacedInHTML(std::int32_t codePoint) {
    return (codePoint >= 0x01 && codePoint <= 0x08) || codePoint == 0x0B || (codePoint >= 0x0E && codePoint <= 0x1F) ||
           (codePoint >= 0x7F && codePoint <= 0x9F) || (codePoint >= 0xFDD0 && codePoint <= 0xFDEF) ||
           (codePoint & 0xFFFE) == 0xFFFE;
}

// Whether the text holds a code point that the HTML parser reads as U+FFFD (C0 and C1
// controls other than the white space ones, noncharacters), so that an address read from
// the parsed Markdown might differ from what the parser reads. Malformed sequences do not
// count: the renderer percent-encodes them in addresses.
bool holdsCodePointsTheHTMLParserReplaces(std::string_view text) {
    for (std::size_t index = 0; index < text.size();) {
        const std::int32_t codePoint = UnicodeText::decodeNext(text, index);
        if (codePoint >= 0 && isReplacedInHTML(codePoint)) return true;
    }
    return false;
}

// A piece of text as the HTML parser reads it where the renderer writes it as it stands:
// without validation the Markdown parser passes malformed bytes through, and character
// references put any code point into the text. Each malformed sequence (its longest
// well-formed start, else one byte, as the parser's decoder steps) and each code point of
// `isReplacedInHTML` reads as U+FFFD. A piece is followed in the markup by a tag or an
// ASCII character, never by a byte that could complete its last sequence. Carriage
// returns, which the parser reads as line feeds, are white space either way. Most text
// needs no change and comes back as it is; other text is written into `replaced`.
std::string_view asReadInHTML(std::string_view piece, std::string& replaced) {
    std::size_t index = 0;
    while (index < piece.size()) {
        const auto byte = static_cast<unsigned char>(piece[index]);
        if (byte < 0x80) {
            if ((byte < 0x20 || byte == 0x7F) && isReplacedInHTML(byte)) break;
            ++index;
            continue;
        }
        std::size_t next = index;
        const std::int32_t codePoint = UnicodeText::decodeNext(piece, next);
        if (codePoint < 0 || isReplacedInHTML(codePoint)) break;
        index = next;
    }
    if (index == piece.size()) return piece;
    static constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";
    replaced.assign(piece.substr(0, index));
    while (index < piece.size()) {
        const std::size_t start = index;
        const std::int32_t codePoint = UnicodeText::decodeNext(piece, index);
        if (codePoint < 0 || isReplacedInHTML(codePoint)) {
            replaced.append(replacementCharacter);
            continue;
        }
        replaced.append(piece.substr(start, index - start));
    }
    return replaced;
}

std::string_view literalOf(cmark_node* node) {
    const char* literal = cmark_node_get_literal(node);
    return literal ? std::string_view(literal) : std::string_view();
}

// The text a reader sees in the document's HTML, read from the document itself: the same
// text, piece for piece, as the HTML parser finds in the rendered markup, since every block
// the renderer writes is an element that stands apart (p, h1-h6, blockquote, ul, ol, li,
// pre, hr, table and its parts) and every inline one (em, strong, del, code, a) is not. An
// image's description goes into its alt attribute, which is no text. Raw HTML can mean
// anything, so a document holding some gives none here.
std::optional<std::string> readableText(cmark_node* document, std::size_t expectedSize) {
    ReadableText text(expectedSize);
    std::string replaced;
    const auto appendAsRead = [&text, &replaced](std::string_view piece) { text.append(asReadInHTML(piece, replaced)); };
    const std::unique_ptr<cmark_iter, IteratorDeleter> iterator(cmark_iter_new(document));
    for (cmark_event_type event; (event = cmark_iter_next(iterator.get())) != CMARK_EVENT_DONE;) {
        cmark_node* node = cmark_iter_get_node(iterator.get());
        const cmark_node_type type = cmark_node_get_type(node);
        const bool entering = event == CMARK_EVENT_ENTER;
        switch (type) {
            case CMARK_NODE_HTML_BLOCK:
            case CMARK_NODE_HTML_INLINE:
            case CMARK_NODE_CUSTOM_BLOCK:
            case CMARK_NODE_CUSTOM_INLINE:
            case CMARK_NODE_FOOTNOTE_DEFINITION:
            case CMARK_NODE_FOOTNOTE_REFERENCE:
                return std::nullopt;
            case CMARK_NODE_TEXT:
            case CMARK_NODE_CODE:
                appendAsRead(literalOf(node));
                continue;
            case CMARK_NODE_CODE_BLOCK:
                text.separate();
                appendAsRead(literalOf(node));
                text.separate();
                continue;
            case CMARK_NODE_SOFTBREAK:
                text.append("\n");
                continue;
            case CMARK_NODE_LINEBREAK:
                text.separate();
                continue;
            case CMARK_NODE_IMAGE:
                if (entering) cmark_iter_reset(iterator.get(), node, CMARK_EVENT_EXIT);
                continue;
            default:
                break;
        }
        // Every other block, the document and the tables' parts included, stands apart;
        // other inline nodes only hold text.
        if ((type & CMARK_NODE_TYPE_MASK) != CMARK_NODE_TYPE_BLOCK) continue;
        text.separate();
        if (entering) {
            MarkdownTableExtension::forEachPlainCell(node, [&text, &appendAsRead](std::string_view cell) {
                appendAsRead(cell);
                text.separate();
            });
        }
    }
    return text.take();
}

// Whether the renderer writes the address into an attribute that reads back as the same
// text: characters it never percent-encodes, and "&" and "'", which it writes as
// character references.
bool isWrittenAsIs(std::string_view address) {
    static constexpr std::string_view punctuation = "-_.~/:?#=%+@,;!$*()&'";
    return std::all_of(address.begin(), address.end(), [](char character) {
        const auto byte = static_cast<unsigned char>(character);
        return (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
               punctuation.find(character) != std::string_view::npos;
    });
}

// The image addresses of the document, read from its image nodes; none when it holds raw
// HTML or an address the renderer would change, where only the rendered markup can tell.
std::optional<std::vector<std::string>> imageAddresses(cmark_node* document) {
    std::vector<std::string> addresses;
    const std::unique_ptr<cmark_iter, IteratorDeleter> iterator(cmark_iter_new(document));
    for (cmark_event_type event; (event = cmark_iter_next(iterator.get())) != CMARK_EVENT_DONE;) {
        if (event != CMARK_EVENT_ENTER) continue;
        cmark_node* node = cmark_iter_get_node(iterator.get());
        switch (cmark_node_get_type(node)) {
            case CMARK_NODE_HTML_BLOCK:
            case CMARK_NODE_HTML_INLINE:
            case CMARK_NODE_CUSTOM_BLOCK:
            case CMARK_NODE_CUSTOM_INLINE:
                return std::nullopt;
            case CMARK_NODE_IMAGE: {
                const char* url = cmark_node_get_url(node);
                const std::string_view address = url ? std::string_view(url) : std::string_view();
                if (!isWrittenAsIs(address)) return std::nullopt;
                addresses.emplace_back(address);
                break;
            }
            default:
                break;
        }
    }
    return addresses;
}

// ---- Putting the mathematics back -----------------------------------------------------------

// Follows HTML far enough to tell whether a byte lies inside a tag (between "<" and its
// ">", quoted attribute values and comments included) or in text.
class TagTracker {
public:
    explicit TagTracker(std::string_view html) : html_(html) {}

    // Whether the byte at `offset` is inside a tag. Offsets must not decrease between calls.
    bool isInsideTag(std::size_t offset) {
        for (; position_ < offset; ++position_) step();
        return state_ != State::text;
    }

private:
    enum class State { text, tag, afterEquals, quotedValue, comment };

    void step() {
        const char c = html_[position_];
        switch (state_) {
            case State::text:
                if (c == '<') enterMarkup();
                return;
            case State::tag:
                if (c == '>') state_ = State::text;
                if (c == '=') state_ = State::afterEquals;
                return;
            case State::afterEquals:
                if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') return;
                if (c == '"' || c == '\'') {
                    quote_ = c;
                    state_ = State::quotedValue;
                    return;
                }
                state_ = c == '>' ? State::text : State::tag;
                return;
            case State::quotedValue:
                if (c == quote_) state_ = State::tag;
                return;
            case State::comment:
                if (c == '>' && position_ >= 2 && html_.substr(position_ - 2, 3) == "-->") state_ = State::text;
                return;
        }
    }

    // "<" opens a tag only before a letter, "/", "!" or "?"; anywhere else it is text.
    void enterMarkup() {
        if (position_ + 1 >= html_.size()) return;
        const char next = html_[position_ + 1];
        const bool isLetter = (next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z');
        if (!isLetter && next != '/' && next != '!' && next != '?') return;
        state_ = html_.substr(position_, 4) == "<!--" ? State::comment : State::tag;
    }

    std::string_view html_;
    std::size_t position_ = 0;
    State state_ = State::text;
    char quote_ = '"';
};

enum class Placement { text, attribute };

void appendEscaped(std::string& out, std::string_view text, Placement placement) {
    for (const char c : text) {
        switch (c) {
            case '&': out.append("&amp;"); break;
            case '<': out.append("&lt;"); break;
            case '>': out.append("&gt;"); break;
            case '"':
                if (placement == Placement::attribute) {
                    out.append("&quot;");
                    break;
                }
                out.push_back(c);
                break;
            default: out.push_back(c);
        }
    }
}

void appendExpression(std::string& out, const MathMarkup::Expression& expression, Placement placement) {
    if (placement == Placement::text) {
        out.append(expression.isDisplay ? R"(<span class="brae-math brae-math-display">)" : R"(<span class="brae-math">)");
    }
    out.append(expression.isDisplay ? R"(\[)" : R"(\()");
    appendEscaped(out, expression.body, placement);
    out.append(expression.isDisplay ? R"(\])" : R"(\))");
    if (placement == Placement::text) out.append("</span>");
}

// The expression whose token starts at `offset`, and the token's length. Only the exact
// token counts: no leading zeros, and "END" right after the number.
std::optional<std::pair<const MathMarkup::Expression*, std::size_t>> tokenAt(
    std::string_view html, std::size_t offset, const std::vector<MathMarkup::Expression>& expressions) {
    const std::size_t digitsStart = offset + MathMarkup::tokenPrefix.size();
    if (digitsStart >= html.size()) return std::nullopt;
    std::size_t number = 0;
    const char* digits = html.data() + digitsStart;
    const auto [digitsEnd, error] = std::from_chars(digits, html.data() + html.size(), number);
    if (error != std::errc() || number >= expressions.size()) return std::nullopt;
    if (*digits == '0' && digitsEnd - digits > 1) return std::nullopt;
    const std::size_t suffixStart = static_cast<std::size_t>(digitsEnd - html.data());
    if (html.substr(suffixStart, MathMarkup::tokenSuffix.size()) != MathMarkup::tokenSuffix) return std::nullopt;
    return std::pair{&expressions[number], suffixStart + MathMarkup::tokenSuffix.size() - offset};
}

// One pass over the HTML: every token becomes its span, or its escaped text inside a tag.
std::string restoringExpressions(std::string_view html, const std::vector<MathMarkup::Expression>& expressions) {
    std::size_t bodies = 0;
    for (const MathMarkup::Expression& expression : expressions) bodies += expression.body.size() + 64;
    std::string restored;
    restored.reserve(html.size() + bodies + bodies / 8);

    TagTracker tags(html);
    std::size_t copied = 0;
    std::size_t found = html.find(MathMarkup::tokenPrefix);
    while (found != std::string_view::npos) {
        const auto token = tokenAt(html, found, expressions);
        if (!token) {
            found = html.find(MathMarkup::tokenPrefix, found + MathMarkup::tokenPrefix.size());
            continue;
        }
        const auto [expression, length] = *token;
        restored.append(html, copied, found - copied);
        appendExpression(restored, *expression, tags.isInsideTag(found) ? Placement::attribute : Placement::text);
        copied = found + length;
        found = html.find(MathMarkup::tokenPrefix, copied);
    }
    restored.append(html, copied);
    return restored;
}

// ---- One rendering, as the library gives it or held within bounds -------------------------

// The document as text, a paragraph for each run of lines between blank ones: what a
// document gives when neither the library nor the fallback rendered it within its limits,
// and what the text that a document's budget left unread gives.
std::string escapedParagraphs(std::string_view markdown) {
    std::string html;
    html.reserve(markdown.size() + markdown.size() / 8 + 16);
    bool inParagraph = false;
    for (std::size_t start = 0; start < markdown.size();) {
        std::size_t end = markdown.find('\n', start);
        if (end == std::string_view::npos) end = markdown.size();
        std::string_view line = markdown.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        start = end + 1;
        const bool blank = line.find_first_not_of(" \t") == std::string_view::npos;
        if (blank) {
            if (inParagraph) html.append("</p>\n");
            inParagraph = false;
            continue;
        }
        html.append(inParagraph ? "\n" : "<p>");
        inParagraph = true;
        appendEscaped(html, line, Placement::attribute);
    }
    if (inParagraph) html.append("</p>\n");
    return html;
}

// The page of a parsed document, and the text it left unread as paragraphs of text.
std::string pageHTML(const ParsedMarkdown& markdown) {
    std::string html = renderedHTML(markdown);
    if (!markdown.unread.empty()) html.append(escapedParagraphs(markdown.unread));
    return html;
}

// The text a reader sees in the page of a parsed document.
std::string pageText(const ParsedMarkdown& markdown, std::size_t expectedSize) {
    if (markdown.unread.empty()) {
        if (auto text = readableText(markdown.document.get(), expectedSize)) return std::move(*text);
    }
    return HTMLDocument::parseFragment(pageHTML(markdown)).textContent();
}

std::string localHTML(std::string_view markdown, Reading& reading) {
    if (!MathMarkup::mayHoldExpressions(markdown)) return pageHTML(parsed(markdown, reading));
    const MathMarkup::ProtectedText protectedText = MathMarkup::protect(markdown);
    std::string html = pageHTML(parsed(protectedText.text, reading));
    if (protectedText.expressions.empty()) return html;
    return restoringExpressions(html, protectedText.expressions);
}

std::string localText(std::string_view markdown, Reading& reading) {
    if (!MathMarkup::mayHoldExpressions(markdown)) return pageText(parsed(markdown, reading), markdown.size());
    return HTMLDocument::parseFragment(localHTML(markdown, reading)).textContent();
}

MarkdownRenderer::Rendering localRendering(std::string_view markdown, Reading& reading) {
    MarkdownRenderer::Rendering result;
    if (MathMarkup::mayHoldExpressions(markdown)) {
        result.html = localHTML(markdown, reading);
        result.text = HTMLDocument::parseFragment(result.html).textContent();
        return result;
    }
    const ParsedMarkdown document = parsed(markdown, reading);
    result.html = pageHTML(document);
    std::optional<std::string> text;
    if (document.unread.empty()) text = readableText(document.document.get(), markdown.size());
    result.text = text ? std::move(*text) : HTMLDocument::parseFragment(result.html).textContent();
    return result;
}

std::vector<std::string> sourcesOfImages(std::string_view html) {
    static const HTMLSelector images = HTMLSelector::parse("img[src]");
    std::vector<std::string> sources;
    // The document outlives the loop: its nodes point into it.
    const HTMLDocument document = HTMLDocument::parseFragment(html);
    for (const HTMLNode& image : document.select(images)) {
        if (const auto source = image.attribute("src")) sources.emplace_back(*source);
    }
    return sources;
}

// The text a budget left unread holds no image: it is paragraphs of text.
std::vector<std::string> localImageSources(std::string_view markdown, Reading& reading) {
    if (!MathMarkup::mayHoldExpressions(markdown) && !holdsCodePointsTheHTMLParserReplaces(markdown)) {
        const ParsedMarkdown document = parsed(markdown, reading);
        if (auto addresses = imageAddresses(document.document.get())) return std::move(*addresses);
    }
    return sourcesOfImages(localHTML(markdown, reading));
}

// ---- Within the bound ------------------------------------------------------------------------

// What a rendering is asked for, and whether it is held within MarkdownLimits' bounds.
enum class Task : std::uint32_t { html, text, rendering, imageSources };
constexpr std::uint32_t heldWithinBounds = 0x100;

std::vector<std::string> taskPieces(Task task, std::string_view markdown, Reading& reading) {
    switch (task) {
        case Task::html: return {localHTML(markdown, reading)};
        case Task::text: return {localText(markdown, reading)};
        case Task::rendering: {
            MarkdownRenderer::Rendering rendering = localRendering(markdown, reading);
            return {std::move(rendering.html), std::move(rendering.text)};
        }
        case Task::imageSources: return localImageSources(markdown, reading);
    }
    return {};
}

// What a rendering answers, in the program or in its worker: first whether a bound changed
// the page from the library's own (empty where none did), then the task's pieces.
constexpr std::string_view changedByBound = "changed";

std::vector<std::string> work(std::uint32_t request, std::string_view markdown) {
    Reading reading{(request & heldWithinBounds) != 0 ? Guard::bounds : Guard::none};
    std::vector<std::string> pieces = taskPieces(static_cast<Task>(request & ~heldWithinBounds), markdown, reading);
    pieces.emplace(pieces.begin(), reading.changedPage ? changedByBound : std::string_view());
    return pieces;
}

// Half of what rendering a document may cost in all: 1 s of processor time and 150 MB for
// each megabyte, never less than 0.25 s and 32 MB. The library's own rendering has more
// than that much time, 1.4 times as much, so that whatever the library alone renders within
// half the bound is its page even where a busy machine slows it down; the fallback has 0.4
// times as much, and the rest goes to making and ending the worker processes, which costs
// a computer far more than its time alone, and to the text fallback. The two run one after
// the other, so each may hold more than half the memory: half again, which leaves this
// process room for the document and its page.
struct Bound {
    double seconds = 0;
    std::size_t bytes = 0;
};

Bound halfBound(std::size_t size) {
    const double megabytes = static_cast<double>(size) / 1e6;
    return {std::max(0.25, megabytes), std::max<std::size_t>(32'000'000, 150 * size)};
}

MarkdownWorker::Limits libraryLimits(std::size_t size) {
    const Bound half = halfBound(size);
    return {half.seconds * 1.4, half.bytes + half.bytes / 2};
}

MarkdownWorker::Limits fallbackLimits(std::size_t size) {
    const Bound half = halfBound(size);
    return {half.seconds * 0.4, half.bytes + half.bytes / 2};
}

std::vector<std::string> escapedPieces(Task task, std::string_view markdown) {
    std::string html = escapedParagraphs(markdown);
    switch (task) {
        case Task::html: return {std::move(html)};
        case Task::text: return {HTMLDocument::parseFragment(html).textContent()};
        case Task::rendering: {
            std::string text = HTMLDocument::parseFragment(html).textContent();
            return {std::move(html), std::move(text)};
        }
        case Task::imageSources: return {};
    }
    return {};
}

struct Outcome {
    std::vector<std::string> pieces;
    bool passedBound = false;
};

// The outcome of what `work` answered; `passedBound` where a fallback gave it.
Outcome outcomeOf(std::vector<std::string> answer, bool passedBound) {
    const bool changed = !answer.front().empty();
    answer.erase(answer.begin());
    return {std::move(answer), passedBound || changed};
}

// The documents whose last rendering was not the library's page (its rendering passed the
// library's limits, or a bound changed it), by a digest of their text: the few that were,
// remembered so that the build and the site check can name them.
class DocumentsPastBound {
public:
    void remember(std::string_view markdown, bool passedBound) {
        // Nearly always so: nothing to forget, and no need to read the whole text for it.
        if (!passedBound && !any_) return;
        const std::size_t digest = std::hash<std::string_view>()(markdown);
        const std::lock_guard lock(mutex_);
        if (passedBound) {
            digests_.insert(digest);
        } else {
            digests_.erase(digest);
        }
        any_ = !digests_.empty();
    }

    bool isEmpty() const { return !any_; }

    bool contains(std::string_view markdown) {
        if (!any_) return false;
        const std::size_t digest = std::hash<std::string_view>()(markdown);
        const std::lock_guard lock(mutex_);
        return digests_.contains(digest);
    }

private:
    std::mutex mutex_;
    std::unordered_set<std::size_t> digests_;
    std::atomic<bool> any_ = false;
};

DocumentsPastBound& documentsPastBound() {
    static DocumentsPastBound documents;
    return documents;
}

// Whether `path` lies inside `folder`, as the folder is found now.
bool liesWithin(const std::filesystem::path& path, const std::filesystem::path& folder) {
    std::error_code error;
    const std::filesystem::path found = std::filesystem::canonical(folder, error);
    if (error) return false;
    const auto [end, unused] = std::mismatch(found.begin(), found.end(), path.begin(), path.end());
    return end == found.end();
}

// The program in which long documents are rendered: the one beside the running program;
// failing that, for a program inside the build folder (tests, benchmarks and tools, which lie
// in folders of their own there), the one this build made. A program elsewhere, installed or
// copied, never runs the build's: its build folder may be gone, and whoever can make that
// path again would have their file run. Found once: an update that replaces the program's
// folder puts its own beside the same path.
const std::filesystem::path& workerProgram() {
    static const std::filesystem::path program = [] {
        std::error_code error;
        const std::filesystem::path running = std::filesystem::read_symlink("/proc/self/exe", error);
        if (error) return std::filesystem::path();
        std::filesystem::path beside = running.parent_path() / "loomwright-markdown-worker";
        if (::access(beside.c_str(), X_OK) == 0) return beside;
#if defined(LOOMWRIGHT_MARKDOWN_WORKER_BUILT) && defined(LOOMWRIGHT_BUILD_FOLDER)
        if (liesWithin(running, LOOMWRIGHT_BUILD_FOLDER))
            return std::filesystem::path(LOOMWRIGHT_MARKDOWN_WORKER_BUILT);
#endif
        return std::filesystem::path();
    }();
    return program;
}

// The pieces a task's answer holds, where the task fixes their number: what `work` answers.
std::optional<std::size_t> piecesOf(Task task) {
    switch (task) {
        case Task::html: return 2;
        case Task::text: return 2;
        case Task::rendering: return 3;
        case Task::imageSources: return std::nullopt;
    }
    return std::nullopt;
}

// A program without a worker renders long documents within bounds in its own process, which
// gives the library's own page only where no bound cut it: said once on its standard error,
// for whoever runs it.
void sayWorkerUnavailable(const std::string& reason) {
    static std::once_flag said;
    std::call_once(said, [&reason] {
        std::fprintf(stderr,
                     "loomwright: no Markdown worker process (%s): long documents are rendered within bounds in the "
                     "program itself\n",
                     reason.c_str());
    });
}

// A budget as the one of the document this thread renders.
using BudgetInUse = HeldInScope<MarkdownLimits::InProgramBudget, budgetInUse>;

// The share of a document's time in the program that reading it may take. What comes after
// grows with what was read, and costs at most about half again what the reading did: the
// inline content of the blocks read, as text once the time is up, and the page of all of it.
constexpr double readingShare = 0.4;

// The document rendered in the program itself, where no worker process can hold it: the
// library's reading held within MarkdownLimits' bounds, and the whole rendering within half
// the document's processor time, which nothing else would end here. Flagged wherever a
// bound changed it.
Outcome renderedInProgram(Task task, std::string_view markdown) {
    // A library that does not call the program's definitions is held by no bound here.
    if (!seenCallingProgram()) return {escapedPieces(task, markdown), true};
    const auto reading = std::chrono::duration<double>(halfBound(markdown.size()).seconds * readingShare);
    MarkdownLimits::InProgramBudget budget(
        MarkdownLimits::threadProcessorTime() + std::chrono::duration_cast<std::chrono::nanoseconds>(reading),
        largestRenderedInProcess);
    const BudgetInUse inUse(&budget);
    return outcomeOf(work(static_cast<std::uint32_t>(task) | heldWithinBounds, markdown), false);
}

// The pieces of a worker's answer, where it holds what `work` answers.
std::vector<std::string>* answerOf(MarkdownWorker::Result& result) {
    auto* pieces = std::get_if<std::vector<std::string>>(&result);
    return pieces != nullptr && !pieces->empty() ? pieces : nullptr;
}

// The library's own rendering, in this thread's worker process, wherever it keeps within its
// half of the bound; past it, the same document held within MarkdownLimits' bounds under the
// other half, and should that pass it too, the document as text. An answer other than the
// task's counts as passing the limits. The two requests share one wait: should the first
// take all of its time, however its process spends it, the second has only its own
// processor time left, so that the document comes back within its bound and one stand-still.
// Where no worker can be had for either, the document is rendered in the program itself, as
// without a worker at all; flagged after the library's rendering passed its limits.
Outcome renderedWithinBound(Task task, std::string_view markdown) {
    const auto request = static_cast<std::uint32_t>(task);
    const auto begun = std::chrono::steady_clock::now();
    MarkdownWorker::Limits libraryLimit = libraryLimits(markdown.size());
    MarkdownWorker::Limits fallbackLimit = fallbackLimits(markdown.size());
    libraryLimit.answeredBy = MarkdownWorker::answerDeadline(libraryLimit.processorSeconds, begun);
    fallbackLimit.answeredBy =
        MarkdownWorker::answerDeadline(libraryLimit.processorSeconds + fallbackLimit.processorSeconds, begun);
    MarkdownWorker::Result library = MarkdownWorker::run(workerProgram(), request, markdown, libraryLimit, piecesOf(task));
    if (auto* pieces = answerOf(library)) return outcomeOf(std::move(*pieces), false);
    if (auto* unavailable = std::get_if<MarkdownWorker::Unavailable>(&library)) {
        sayWorkerUnavailable(unavailable->reason);
        return renderedInProgram(task, markdown);
    }
    MarkdownWorker::Result fallback =
        MarkdownWorker::run(workerProgram(), request | heldWithinBounds, markdown, fallbackLimit, piecesOf(task));
    if (auto* pieces = answerOf(fallback)) return outcomeOf(std::move(*pieces), true);
    if (auto* unavailable = std::get_if<MarkdownWorker::Unavailable>(&fallback)) {
        sayWorkerUnavailable(unavailable->reason);
        Outcome outcome = renderedInProgram(task, markdown);
        outcome.passedBound = true;
        return outcome;
    }
    return {escapedPieces(task, markdown), true};
}

// A document small enough that nothing can cost the library too much is rendered here, as
// the library renders it; others where a limit the system enforces ends whatever passes it.
Outcome bounded(Task task, std::string_view markdown) {
    Outcome outcome;
    if (markdown.size() <= largestRenderedInProcess) {
        outcome = outcomeOf(work(static_cast<std::uint32_t>(task), markdown), false);
    } else {
        // Seen here as well as by the worker, whose standard error goes nowhere, so that the
        // program says it whichever document comes first.
        seenCallingProgram();
        outcome = renderedWithinBound(task, markdown);
    }
    documentsPastBound().remember(markdown, outcome.passedBound);
    return outcome;
}

}  // namespace

std::string MarkdownRenderer::text(std::string_view markdown) {
    return std::move(bounded(Task::text, markdown).pieces.at(0));
}

MarkdownRenderer::Rendering MarkdownRenderer::rendering(std::string_view markdown) {
    Outcome outcome = bounded(Task::rendering, markdown);
    return {std::move(outcome.pieces.at(0)), std::move(outcome.pieces.at(1))};
}

std::vector<std::string> MarkdownRenderer::imageSources(std::string_view markdown) {
    return std::move(bounded(Task::imageSources, markdown).pieces);
}

std::string MarkdownRenderer::html(std::string_view markdown) {
    return std::move(boundedHTML(markdown).html);
}

MarkdownRenderer::BoundedHTML MarkdownRenderer::boundedHTML(std::string_view markdown) {
    Outcome outcome = bounded(Task::html, markdown);
    return {std::move(outcome.pieces.at(0)), outcome.passedBound};
}

std::string MarkdownRenderer::boundedReadingHTML(std::string_view markdown) {
    Reading reading{Guard::bounds};
    return localHTML(markdown, reading);
}

bool MarkdownRenderer::passedBoundWhenLastRendered(std::string_view markdown) {
    return documentsPastBound().contains(markdown);
}

bool MarkdownRenderer::someRenderingPassedBound() {
    return !documentsPastBound().isEmpty();
}

std::vector<std::string> MarkdownRenderer::workInWorker(std::uint32_t request, std::string_view markdown) {
    return work(request, markdown);
}

bool MarkdownRenderer::libraryCallsProgram() {
    return seenCallingProgram();
}

}  // namespace loomwright
