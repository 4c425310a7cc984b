#include "markdown/MarkdownRenderer.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <dlfcn.h>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include "markdown/MathMarkup.h"

namespace loomwright {

namespace {

// ---- Conversion -----------------------------------------------------------------------------

constexpr int converterOptions = CMARK_OPT_UNSAFE;  // raw HTML of authors and imports passes through

// Never "tagfilter": embeds kept raw from imported posts must reach the page.
using ExtensionList = std::array<cmark_syntax_extension*, 4>;

const ExtensionList& extensions() {
    static const ExtensionList found = [] {
        cmark_gfm_core_extensions_ensure_registered();
        return ExtensionList{cmark_find_syntax_extension("table"), cmark_find_syntax_extension("strikethrough"),
                             cmark_find_syntax_extension("autolink"), cmark_find_syntax_extension("tasklist")};
    }();
    return found;
}

// cmark-gfm marks the extensions' characters ("~", ":", "w") in process-wide tables when a
// document's inline parsing starts and unmarks them when it ends, so a document parsed
// while another finishes would lose its strikethrough and autolinks. The library calls
// that marking function through its own symbol table, so the definition below, in the
// program, takes its place: it marks the characters once and never unmarks them. Every
// document here is parsed with the same extensions, so the marks are always the right
// ones and inline parsing may run on every thread at once.
bool unmarkingIsReplaced();

std::mutex& inlineParsing() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace

}  // namespace loomwright

extern "C" void cmark_manage_extensions_special_characters(cmark_parser* parser, int add) {
    using Marking = void (*)(cmark_parser*, int);
    static const Marking original =
        reinterpret_cast<Marking>(dlsym(RTLD_NEXT, "cmark_manage_extensions_special_characters"));
    if (!add || original == nullptr) return;
    // Marking twice would only write the same bytes again, but while other threads read them.
    static const bool marked = (original(parser, 1), true);
    (void)marked;
}

namespace loomwright {

namespace {

// Whether the library reaches the definition above. When a program is linked so that it
// does not (the symbol not exported), inline parsing falls back to one document at a time.
bool unmarkingIsReplaced() {
    static const bool replaced = dlsym(RTLD_DEFAULT, "cmark_manage_extensions_special_characters") ==
                                 reinterpret_cast<void*>(&cmark_manage_extensions_special_characters);
    return replaced;
}

struct ParserDeleter {
    void operator()(cmark_parser* parser) const noexcept { cmark_parser_free(parser); }
};
struct NodeDeleter {
    void operator()(cmark_node* node) const noexcept { cmark_node_free(node); }
};
struct TextDeleter {
    void operator()(char* text) const noexcept { cmark_get_default_mem_allocator()->free(text); }
};

std::string converted(std::string_view markdown) {
    const std::unique_ptr<cmark_parser, ParserDeleter> parser(cmark_parser_new(converterOptions));
    for (cmark_syntax_extension* extension : extensions()) {
        if (extension != nullptr) cmark_parser_attach_syntax_extension(parser.get(), extension);
    }
    cmark_parser_feed(parser.get(), markdown.data(), markdown.size());
    std::unique_ptr<cmark_node, NodeDeleter> document;
    if (unmarkingIsReplaced()) {
        document.reset(cmark_parser_finish(parser.get()));
    } else {
        const std::lock_guard lock(inlineParsing());
        document.reset(cmark_parser_finish(parser.get()));
    }
    const std::unique_ptr<char, TextDeleter> html(
        cmark_render_html(document.get(), converterOptions, cmark_parser_get_syntax_extensions(parser.get())));
    return html ? std::string(html.get()) : std::string();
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

}  // namespace

std::string MarkdownRenderer::html(std::string_view markdown) {
    if (!MathMarkup::mayHoldExpressions(markdown)) return converted(markdown);
    const MathMarkup::ProtectedText protectedText = MathMarkup::protect(markdown);
    std::string html = converted(protectedText.text);
    if (protectedText.expressions.empty()) return html;
    return restoringExpressions(html, protectedText.expressions);
}

}  // namespace loomwright
