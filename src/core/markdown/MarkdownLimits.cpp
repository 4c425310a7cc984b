#include "core/markdown/MarkdownLimits.h"

#include <time.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

namespace loomwright {

namespace {

// Steps of the walk over open image brackets, and bytes that copies of references' addresses
// and titles may cost a document: a floor for short texts, then a share of the length. Both
// stay well within the fallback's half of what a document may cost (for each megabyte, one
// second and 150 MB; never less than a quarter of a second and 32 MB).
constexpr std::size_t bracketWalkFloor = std::size_t{1} << 24;
constexpr std::size_t bracketWalkPerByte = 32;
constexpr std::size_t copiedReferencesFloor = std::size_t{4} << 20;
constexpr std::size_t copiedReferencesPerByte = 16;

// What a link node costs the parser beside its address and title: the node, its text and
// their share of the allocator's bookkeeping.
constexpr std::size_t linkNodeCost = 160;

// The parser reads no label longer than this.
constexpr std::size_t longestLabel = 999;

bool isASCIIPunctuation(char character) {
    return std::string_view("!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~").find(character) != std::string_view::npos;
}

bool isASCIILetter(char character) {
    return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z');
}

bool isASCIIDigit(char character) {
    return character >= '0' && character <= '9';
}

bool isSpace(char character) {
    return character == ' ' || character == '\t' || character == '\n' || character == '\r' || character == '\f' ||
           character == '\v';
}

// The first `needle` at or after `from`, remembered so that searches from increasing places
// cost one pass over the text in all.
class NextOccurrence {
public:
    NextOccurrence(std::string_view text, std::string_view needle) : text_(text), needle_(needle) {}

    std::size_t from(std::size_t start) {
        if (searched_ && start >= searchedFrom_ && (found_ == std::string_view::npos || start <= found_)) return found_;
        searched_ = true;
        searchedFrom_ = start;
        found_ = text_.find(needle_, start);
        return found_;
    }

private:
    std::string_view text_;
    std::string_view needle_;
    bool searched_ = false;
    std::size_t searchedFrom_ = 0;
    std::size_t found_ = std::string_view::npos;
};

// The closing run of each run of backticks: the next run of the same length.
class BacktickRuns {
public:
    explicit BacktickRuns(std::string_view text) {
        for (std::size_t start = text.find('`'); start != std::string_view::npos;) {
            const std::size_t end = std::min(text.size(), text.find_first_not_of('`', start));
            starts_[end - start].push_back(start);
            start = text.find('`', end);
        }
    }

    // The start of the first run of exactly `length` backticks at or after `from`.
    std::optional<std::size_t> closing(std::size_t length, std::size_t from) const {
        const auto runs = starts_.find(length);
        if (runs == starts_.end()) return std::nullopt;
        const auto found = std::lower_bound(runs->second.begin(), runs->second.end(), from);
        if (found == runs->second.end()) return std::nullopt;
        return *found;
    }

private:
    std::unordered_map<std::size_t, std::vector<std::size_t>> starts_;
};

// Brackets of a block's inline content that are markup, read as the parser reads them far
// enough to tell: a backslash escapes the punctuation after it, and code spans, raw HTML
// and autolinks hold no brackets. Where the reading here is unsure, it takes the text for
// markup, which only counts a bracket too many.
class InlineBrackets {
public:
    enum class Kind { linkOpener, imageOpener, closer };
    struct Bracket {
        std::size_t at = 0;
        Kind kind = Kind::linkOpener;
        // Whether a backslash before it changes nothing but the bracket: not where an
        // extended autolink (www., an address with a scheme, an e-mail address) may hold it.
        bool mayEscape = true;
    };

    explicit InlineBrackets(std::string_view text)
        : text_(text),
          backticks_(text),
          doubleQuotes_(text, "\""),
          singleQuotes_(text, "'"),
          cdataEnds_(text, "]]>"),
          instructionEnds_(text, "?>"),
          declarationEnds_(text, ">") {}

    std::vector<Bracket> brackets() {
        std::vector<Bracket> found;
        // Whether the run of characters up to here, from the last space or "<", may be read as
        // an extended autolink, which takes brackets into its address.
        bool inAutolink = false;
        for (std::size_t index = 0; index < text_.size();) {
            const char character = text_[index];
            if (isSpace(character)) inAutolink = false;
            if (character == '@' || text_.compare(index, 4, "www.") == 0 || text_.compare(index, 3, "://") == 0)
                inAutolink = true;
            if (character == '\\') {
                index += index + 1 < text_.size() && isASCIIPunctuation(text_[index + 1]) ? 2 : 1;
            } else if (character == '`') {
                index = afterBackticks(index);
            } else if (character == '<') {
                inAutolink = false;
                index = rawHTMLEnd(index).value_or(index + 1);
            } else if (character == '!' && index + 1 < text_.size() && text_[index + 1] == '[') {
                found.push_back({index + 1, Kind::imageOpener, !inAutolink});
                index += 2;
            } else {
                if (character == '[') found.push_back({index, Kind::linkOpener, !inAutolink});
                if (character == ']') found.push_back({index, Kind::closer, !inAutolink});
                ++index;
            }
        }
        return found;
    }

private:
    // After a code span that the run of backticks at `start` opens, or after the run alone
    // when nothing closes it.
    std::size_t afterBackticks(std::size_t start) const {
        const std::size_t end = std::min(text_.size(), text_.find_first_not_of('`', start));
        const std::size_t length = end - start;
        if (const auto closing = backticks_.closing(length, end)) return *closing + length;
        return end;
    }

    // After the raw HTML or autolink that opens at the "<" at `start`: an autolink to an
    // address with a scheme, an opening or closing tag, a comment, a processing instruction,
    // a declaration or a CDATA section.
    std::optional<std::size_t> rawHTMLEnd(std::size_t start) {
        if (const auto end = autolinkEnd(start)) return end;
        if (text_.substr(start, 4) == "<!--") return commentEnd(start);
        if (text_.substr(start, 9) == "<![CDATA[") return endAfter(cdataEnds_, start + 9, 3);
        if (text_.substr(start, 2) == "<?") return endAfter(instructionEnds_, start + 2, 2);
        if (text_.substr(start, 2) == "<!" && start + 2 < text_.size() && isASCIILetter(text_[start + 2]))
            return endAfter(declarationEnds_, start + 2, 1);
        if (text_.substr(start, 2) == "</") {
            std::size_t index = tagNameEnd(start + 2);
            if (index == start + 2) return std::nullopt;
            while (index < text_.size() && isSpace(text_[index])) ++index;
            if (index < text_.size() && text_[index] == '>') return index + 1;
            return std::nullopt;
        }
        return openTagEnd(start);
    }

    std::size_t tagNameEnd(std::size_t start) const {
        if (start >= text_.size() || !isASCIILetter(text_[start])) return start;
        std::size_t index = start + 1;
        while (index < text_.size() && (isASCIILetter(text_[index]) || isASCIIDigit(text_[index]) || text_[index] == '-'))
            ++index;
        return index;
    }

    std::optional<std::size_t> autolinkEnd(std::size_t start) const {
        std::size_t index = start + 1;
        if (index >= text_.size() || !isASCIILetter(text_[index])) return std::nullopt;
        while (index < text_.size() && index - start <= 33 &&
               (isASCIILetter(text_[index]) || isASCIIDigit(text_[index]) || text_[index] == '+' ||
                text_[index] == '.' || text_[index] == '-'))
            ++index;
        const std::size_t schemeLength = index - start - 1;
        if (schemeLength < 2 || schemeLength > 32 || index >= text_.size() || text_[index] != ':') return std::nullopt;
        for (++index; index < text_.size(); ++index) {
            const auto byte = static_cast<unsigned char>(text_[index]);
            if (byte == '>') return index + 1;
            if (byte <= 0x20 || byte == '<') return std::nullopt;
        }
        return std::nullopt;
    }

    static std::optional<std::size_t> endAfter(NextOccurrence& closings, std::size_t from, std::size_t length) {
        const std::size_t found = closings.from(from);
        if (found == std::string_view::npos) return std::nullopt;
        return found + length;
    }

    std::optional<std::size_t> commentEnd(std::size_t start) const {
        const std::size_t body = start + 4;
        if (text_.substr(body, 1) == ">" || text_.substr(body, 2) == "->") return std::nullopt;
        const std::size_t dashes = text_.find("--", body);
        if (dashes == std::string_view::npos || text_.substr(dashes, 3) != "-->") return std::nullopt;
        return dashes + 3;
    }

    std::optional<std::size_t> openTagEnd(std::size_t start) {
        std::size_t index = tagNameEnd(start + 1);
        if (index == start + 1) return std::nullopt;
        for (;;) {
            const std::size_t spaceStart = index;
            while (index < text_.size() && isSpace(text_[index])) ++index;
            if (index >= text_.size()) return std::nullopt;
            if (text_[index] == '>') return index + 1;
            if (text_.substr(index, 2) == "/>") return index + 2;
            if (index == spaceStart) return std::nullopt;
            const auto value = attributeEnd(index);
            if (!value) return std::nullopt;
            index = *value;
        }
    }

    // After the attribute that starts at `start`, its value included.
    std::optional<std::size_t> attributeEnd(std::size_t start) {
        const auto isNameStart = [](char c) { return isASCIILetter(c) || c == '_' || c == ':'; };
        const auto isNamePart = [&](char c) { return isNameStart(c) || isASCIIDigit(c) || c == '.' || c == '-'; };
        if (!isNameStart(text_[start])) return std::nullopt;
        std::size_t index = start + 1;
        while (index < text_.size() && isNamePart(text_[index])) ++index;
        std::size_t equals = index;
        while (equals < text_.size() && isSpace(text_[equals])) ++equals;
        if (equals >= text_.size() || text_[equals] != '=') return index;
        std::size_t value = equals + 1;
        while (value < text_.size() && isSpace(text_[value])) ++value;
        if (value >= text_.size()) return std::nullopt;
        if (text_[value] == '"' || text_[value] == '\'') {
            NextOccurrence& quotes = text_[value] == '"' ? doubleQuotes_ : singleQuotes_;
            const std::size_t closing = quotes.from(value + 1);
            if (closing == std::string_view::npos) return std::nullopt;
            return closing + 1;
        }
        std::size_t end = value;
        while (end < text_.size() && !isSpace(text_[end]) &&
               std::string_view("\"'=<>`").find(text_[end]) == std::string_view::npos)
            ++end;
        if (end == value) return std::nullopt;
        return end;
    }

    std::string_view text_;
    BacktickRuns backticks_;
    NextOccurrence doubleQuotes_;
    NextOccurrence singleQuotes_;
    NextOccurrence cdataEnds_;
    NextOccurrence instructionEnds_;
    NextOccurrence declarationEnds_;
};

// The steps the parser takes walking back over open brackets in a block with these
// brackets. Each "]" closes the last bracket still open; when that opened a link, the
// parser walks back over the brackets below it, passing image openers and making link
// openers inactive, up to the first one already inactive. Every link is taken to form, so
// the count is never below the parser's.
std::size_t bracketWalk(const std::vector<InlineBrackets::Bracket>& brackets) {
    std::vector<bool> isImage;               // the open brackets, the last on top
    std::vector<std::size_t> linkOpeners;    // their places among the open brackets
    std::size_t barrier = 0;                 // the link openers below this are inactive
    std::size_t steps = 0;
    for (const auto& bracket : brackets) {
        if (bracket.kind != InlineBrackets::Kind::closer) {
            if (bracket.kind == InlineBrackets::Kind::linkOpener) linkOpeners.push_back(isImage.size());
            isImage.push_back(bracket.kind == InlineBrackets::Kind::imageOpener);
            continue;
        }
        if (isImage.empty()) continue;
        const std::size_t top = isImage.size() - 1;
        const bool closesImage = isImage.back();
        isImage.pop_back();
        if (!closesImage) linkOpeners.pop_back();
        if (barrier > isImage.size()) barrier = linkOpeners.empty() ? 0 : linkOpeners.back() + 1;
        if (closesImage || top < barrier) continue;
        steps += isImage.size() - barrier + 1;
        if (!linkOpeners.empty() && linkOpeners.back() >= barrier) barrier = linkOpeners.back() + 1;
    }
    return steps;
}

// The end of the label opened by the "[" at `open`: its "]", with no other "[" before it;
// none past the longest label.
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
    }
    return std::nullopt;
}

struct NodeDeleter {
    void operator()(cmark_node* node) const noexcept { cmark_node_free(node); }
};

std::size_t length(const char* text) {
    return text == nullptr ? 0 : std::strlen(text);
}

// The block's content as one text node, as the library gives text without markup: without
// the trailing white space, which the library's inline parse leaves out too. `content` ends
// where the block's text does, so that text without trailing white space, as most is, is
// copied only into the node.
void appendAsText(cmark_node* block, std::string_view content, cmark_mem* memory) {
    const std::size_t end = content.find_last_not_of(" \t\r\n");
    if (end == std::string_view::npos) return;
    cmark_node* node = cmark_node_new_with_mem(CMARK_NODE_TEXT, memory);
    if (end + 1 == content.size()) {
        cmark_node_set_literal(node, content.data());
    } else {
        cmark_node_set_literal(node, std::string(content.substr(0, end + 1)).c_str());
    }
    if (cmark_node_append_child(block, node) == 0) cmark_node_free(node);
}

}  // namespace

bool MarkdownLimits::InProgramBudget::allowsReading(std::size_t bytes) {
    // What a piece costs beside its bytes, and what is read between looks at the clock.
    constexpr std::size_t pieceCost = 128;
    constexpr std::size_t readBetweenLooks = 8 * 1024;
    if (spent_) return false;
    unlooked_ += pieceCost + bytes;
    if (unlooked_ < readBetweenLooks) return true;
    unlooked_ = 0;
    spent_ = threadProcessorTime() >= deadline_;
    return !spent_;
}

std::chrono::nanoseconds MarkdownLimits::threadProcessorTime() {
    timespec time{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

MarkdownLimits::DocumentBounds::DocumentBounds(std::string_view markdown, cmark_mem* memory, InProgramBudget* budget)
    : memory_(memory),
      budget_(budget),
      // Every definition holds "]:".
      mayHoldDefinitions_(markdown.find("]:") != std::string_view::npos),
      walkLeft_(bracketWalkFloor + bracketWalkPerByte * markdown.size()),
      copiesLeft_(copiedReferencesFloor + copiedReferencesPerByte * markdown.size()) {}

void MarkdownLimits::DocumentBounds::parseInlines(InlineParsing parse, cmark_parser* parser, cmark_node* block,
                                                  cmark_map* references, int options) {
    const char* content = cmark_node_get_string_content(block);
    const std::string_view text = content == nullptr ? std::string_view() : std::string_view(content);
    // Where nothing ends the library, a block it might read for longer than the document may
    // take is its text as written.
    if (budget_ && !text.empty() && (text.size() > budget_->longestBlock() || !budget_->allowsReading(text.size()))) {
        appendAsText(block, text, memory_);
        budget_->markChanged();
        return;
    }
    // Without an image opener or a definition, nothing in the block can cost more than its
    // length.
    if (text.find('[') == std::string_view::npos ||
        (!mayHoldDefinitions_ && text.find("![") == std::string_view::npos)) {
        parse(parser, block, references, options);
        return;
    }
    const std::vector<InlineBrackets::Bracket> brackets = InlineBrackets(text).brackets();
    std::vector<std::size_t> escapes;

    const std::size_t walk = bracketWalk(brackets);
    if (walk <= walkLeft_) {
        walkLeft_ -= walk;
    } else {
        for (const auto& bracket : brackets)
            if (bracket.kind == InlineBrackets::Kind::imageOpener && bracket.mayEscape) escapes.push_back(bracket.at);
    }
    const bool imagesEscaped = !escapes.empty();

    // Each use of a reference copies the address and title of the definition the parser
    // keeps for its label, in the document and again in the page.
    if (mayHoldDefinitions_) {
        for (const auto& bracket : brackets) {
            if (bracket.kind == InlineBrackets::Kind::closer) continue;
            if (imagesEscaped && bracket.kind == InlineBrackets::Kind::imageOpener) continue;
            const auto close = labelEnd(text, bracket.at);
            if (!close) continue;
            const std::size_t cost =
                referenceUseCost(parse, parser, text.substr(bracket.at + 1, *close - bracket.at - 1), references, options);
            if (cost <= copiesLeft_) {
                copiesLeft_ -= cost;
                continue;
            }
            if (bracket.mayEscape) escapes.push_back(bracket.at);
        }
    }

    if (escapes.empty()) {
        parse(parser, block, references, options);
        return;
    }
    if (budget_) budget_->markChanged();
    std::sort(escapes.begin(), escapes.end());
    std::string bounded;
    bounded.reserve(text.size() + escapes.size());
    std::size_t copied = 0;
    for (const std::size_t at : escapes) {
        bounded.append(text, copied, at - copied);
        bounded.push_back('\\');
        copied = at;
    }
    bounded.append(text, copied);
    cmark_node_set_string_content(block, bounded.c_str());
    parse(parser, block, references, options);
}

// The parser itself says which definition a label names, if any: it reads "[label]" alone
// with the document's definitions, and what that link costs is what each use costs.
std::size_t MarkdownLimits::DocumentBounds::referenceUseCost(InlineParsing parse, cmark_parser* parser,
                                                             std::string_view label, cmark_map* references,
                                                             int options) {
    // Each spelling of a label is priced by the parser on its own: a folding of ours could
    // merge labels the parser keeps apart.
    std::string key(label);
    if (key.find_first_not_of(" \t\r\n") == std::string::npos) return 0;
    if (const auto known = useCosts_.find(key); known != useCosts_.end()) return known->second;
    const std::string probe = "[" + std::string(label) + "]";
    const std::unique_ptr<cmark_node, NodeDeleter> document(cmark_node_new_with_mem(CMARK_NODE_DOCUMENT, memory_));
    cmark_node* paragraph = cmark_node_new_with_mem(CMARK_NODE_PARAGRAPH, memory_);
    cmark_node_append_child(document.get(), paragraph);
    cmark_node_set_string_content(paragraph, probe.c_str());
    parse(parser, paragraph, references, options);
    std::size_t cost = 0;
    cmark_node* link = cmark_node_first_child(paragraph);
    if (link != nullptr && cmark_node_get_type(link) == CMARK_NODE_LINK) {
        char* html = cmark_render_html_with_mem(document.get(), options, nullptr, memory_);
        cost = linkNodeCost + length(cmark_node_get_url(link)) + length(cmark_node_get_title(link)) + length(html);
        memory_->free(html);
    }
    useCosts_.emplace(std::move(key), cost);
    return cost;
}

}  // namespace loomwright
