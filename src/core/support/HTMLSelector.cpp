/*
 * Parses a CSS selector into a compiled form and tests elements against it. Text goes through a
 * recursive-descent parser that stops at the first syntax error by throwing. What it yields is
 * ordered from the tested element upwards, the reverse of how selectors are written. Matching can
 * therefore start at the candidate element and climb through parents without looking at siblings
 * or descendants. The matching functions keep no state between calls and read the compiled form
 * without changing it.
 */
#include "core/support/HTMLSelector.h"

#include <cstddef>
#include <optional>
#include <vector>

#include "core/support/HTMLDocument.h"

namespace loomwright {

namespace {

// Copies the selector into the message between curly quotes, so the result does not depend on the
// caller's buffer.
std::string describe(HTMLSelectorErrorCase errorCase, std::string_view selector) {
    switch (errorCase) {
        case HTMLSelectorErrorCase::invalidSyntax:
            return "The selector \u201C" + std::string(selector) + "\u201D is not valid.";
    }
    // Reached only if the value is none of the enumerators, since the switch has no default.
    return {};
}

enum class AttributeOperator { exists, equals, prefix, suffix, contains, includesWord };

// With `exists`, `value` stays empty and is not looked at.
struct AttributeCondition {
    std::string name;  // lower case
    AttributeOperator op = AttributeOperator::exists;
    std::string value;
};

// The conditions on one element, all of which must hold. For "li.a.b[title]" that is a type name,
// two classes and one attribute condition.
struct CompoundSelector {
    std::string typeName;  // lower case; empty for "*" or none written
    std::vector<std::string> ids;
    std::vector<std::string> classes;
    std::vector<AttributeCondition> attributes;
};

// Compounds joined by child combinators, from the lowest element up: "a > b > c" holds
// c, b, a. Such a chain must match a run of consecutive ancestors.
using ChildChain = std::vector<CompoundSelector>;

// The chains of a complex selector, split at its descendant combinators, from the subject's
// chain up.
using ComplexSelector = std::vector<ChildChain>;

}  // namespace

// The comma-separated alternatives. The parser leaves no level empty: there is at least one
// alternative, each has at least one chain and each chain at least one compound. The matching code
// relies on this when it takes `front()` of a complex selector without a check.
struct HTMLSelector::Compiled {
    std::vector<ComplexSelector> alternatives;
};

HTMLSelectorError::HTMLSelectorError(Case errorCase, std::string_view selector)
    : CaseError(errorCase, describe(errorCase, selector)) {}

namespace {

// ---- Parsing ------------------------------------------------------------------------------

bool isWhiteSpace(char character) {
    // The same five characters are spelled out in includesWord(), and the two sets must stay
    // equal.
    return character == ' ' || character == '\t' || character == '\n' || character == '\f' || character == '\r';
}

bool isHexDigit(char character) {
    return (character >= '0' && character <= '9') || (character >= 'a' && character <= 'f') ||
           (character >= 'A' && character <= 'F');
}

// Bytes from 0x80 up are accepted without decoding, so a UTF-8 name passes through byte by byte.
// The cast is needed because plain char may be signed, which would make those bytes negative.
bool isNameStart(char character) {
    return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') || character == '_' ||
           static_cast<unsigned char>(character) >= 0x80;
}

bool isNameCharacter(char character) {
    return isNameStart(character) || (character >= '0' && character <= '9') || character == '-';
}

// Changes only A to Z, whatever the locale, so the bytes of multi-byte UTF-8 characters stay
// intact.
std::string asciiLowercased(std::string text) {
    for (char& character : text) {
        if (character >= 'A' && character <= 'Z') character = static_cast<char>(character - 'A' + 'a');
    }
    return text;
}

// Zero, surrogates and values past U+10FFFF become U+FFFD, so the output is valid UTF-8 for any
// number an escape can spell. U+20AC, for example, takes the three-byte branch and gives E2 82 AC.
void appendUTF8(std::string& output, char32_t codePoint) {
    if (codePoint == 0 || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) codePoint = 0xFFFD;
    if (codePoint < 0x80) {
        output += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        output += static_cast<char>(0xC0 | (codePoint >> 6));
        output += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        output += static_cast<char>(0xE0 | (codePoint >> 12));
        output += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        output += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        output += static_cast<char>(0xF0 | (codePoint >> 18));
        output += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        output += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        output += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

// One cursor, `position_`, moves over the text. Parse methods start at it and leave it just after
// what they consumed; there is no backtracking, and failures leave by exception.
class SelectorParser {
public:
    explicit SelectorParser(std::string_view text) : text_(text) {}

    // A comma must be followed by another selector: after "a," the next parseComplex() finds no
    // compound and fails, as it does for an empty text.
    HTMLSelector::Compiled parseList() {
        HTMLSelector::Compiled compiled;
        while (true) {
            skipWhiteSpace();
            compiled.alternatives.push_back(parseComplex());
            skipWhiteSpace();
            if (atEnd()) return compiled;
            expect(',');
        }
    }

private:
    ComplexSelector parseComplex() {
        // Written left to right; stored from the subject up.
        std::vector<CompoundSelector> compounds{parseCompound()};
        std::vector<bool> childCombinators;  // [i] joins compounds[i] and compounds[i + 1]
        while (true) {
            // White space is a descendant combinator only if another compound follows. Before a
            // comma, the end or ">" it means nothing, so it is remembered here and judged below.
            const bool hadWhiteSpace = skipWhiteSpace();
            if (atEnd() || peek() == ',') break;
            if (peek() == '>') {
                ++position_;
                skipWhiteSpace();
                childCombinators.push_back(true);
            } else if (hadWhiteSpace) {
                childCombinators.push_back(false);
            } else {
                // Something that cannot continue a compound follows it directly, such as the ":"
                // in "a:hover" or the "p" in "[x]p".
                fail();
            }
            compounds.push_back(parseCompound());
        }
        ComplexSelector complex{ChildChain{}};
        // Walks backwards and opens a new chain at each descendant combinator. "a b > c" has the
        // compounds a, b, c and the combinators false, true: c and b go into the first chain, the
        // false between a and b starts a second one, and the result is {{c, b}, {a}}. A chain
        // opened here gets its first compound in the next round, so none stays empty.
        for (std::size_t index = compounds.size(); index-- > 0;) {
            complex.back().push_back(std::move(compounds[index]));
            if (index > 0 && !childCombinators[index - 1]) complex.emplace_back();
        }
        return complex;
    }

    // The type name or "*" can only come first; classes, ids and attributes follow in any order
    // and may repeat. "*" leaves `typeName` empty, as if no type were written, but counts as a
    // part, so that "*" alone is valid while an empty compound fails.
    CompoundSelector parseCompound() {
        CompoundSelector compound;
        bool hasPart = false;
        if (!atEnd() && peek() == '*') {
            ++position_;
            hasPart = true;
        } else if (startsIdentifier()) {
            compound.typeName = asciiLowercased(parseIdentifier());
            hasPart = true;
        }
        while (!atEnd()) {
            if (peek() == '.') {
                ++position_;
                compound.classes.push_back(parseIdentifier());
            } else if (peek() == '#') {
                ++position_;
                compound.ids.push_back(parseIdentifier());
            } else if (peek() == '[') {
                ++position_;
                compound.attributes.push_back(parseAttribute());
            } else {
                break;
            }
            hasPart = true;
        }
        if (!hasPart) fail();
        return compound;
    }

    AttributeCondition parseAttribute() {
        AttributeCondition condition;
        skipWhiteSpace();
        condition.name = asciiLowercased(parseIdentifier());
        skipWhiteSpace();
        // No operator: the condition keeps its default, `exists`.
        if (!atEnd() && peek() == ']') {
            ++position_;
            return condition;
        }
        condition.op = parseOperator();
        skipWhiteSpace();
        condition.value = parseValue();
        skipWhiteSpace();
        expect(']');
        return condition;
    }

    // The two characters of an operator must be adjacent, since no white space is skipped between
    // them: "[a ^= b]" parses, "[a ^ = b]" fails. The default case needs no return because fail()
    // does not return.
    AttributeOperator parseOperator() {
        if (atEnd()) fail();
        const char first = peek();
        ++position_;
        if (first == '=') return AttributeOperator::equals;
        expect('=');
        switch (first) {
            case '^': return AttributeOperator::prefix;
            case '$': return AttributeOperator::suffix;
            case '*': return AttributeOperator::contains;
            case '~': return AttributeOperator::includesWord;
            default: fail();
        }
    }

    // An unquoted value need not begin like an identifier, so "[width=100]" is accepted. It must
    // not be empty, whereas the quoted "" is allowed.
    std::string parseValue() {
        if (atEnd()) fail();
        if (peek() == '"' || peek() == '\'') return parseString();
        std::string value;
        while (!atEnd() && (isNameCharacter(peek()) || peek() == '\\')) appendNameCharacter(value);
        if (value.empty()) fail();
        return value;
    }

    std::string parseString() {
        const char quote = peek();
        ++position_;
        std::string value;
        while (true) {
            if (atEnd()) fail();
            const char character = peek();
            if (character == quote) {
                ++position_;
                return value;
            }
            if (character == '\n') fail();
            // Must be tested before the general escape, because appendEscape() rejects a backslash
            // before a line break.
            if (character == '\\' && position_ + 1 < text_.size() && text_[position_ + 1] == '\n') {
                position_ += 2;  // an escaped line break continues the string
                continue;
            }
            if (character == '\\') {
                appendEscape(value);
                continue;
            }
            value += character;
            ++position_;
        }
    }

    // Looks ahead without moving. "-a", "--a" and "_a" start an identifier; "1a", "-1" and a lone
    // "-" do not. A backslash counts only if something other than a line break follows.
    bool startsIdentifier() const {
        if (atEnd()) return false;
        std::size_t index = position_;
        if (text_[index] == '-') ++index;
        if (index >= text_.size()) return false;
        if (text_[index] == '-' || isNameStart(text_[index])) return true;
        return text_[index] == '\\' && index + 1 < text_.size() && text_[index + 1] != '\n';
    }

    std::string parseIdentifier() {
        // A true answer also guarantees that the loop below takes at least one character, so the
        // returned name is never empty.
        if (!startsIdentifier()) fail();
        std::string name;
        while (!atEnd() && (isNameCharacter(peek()) || peek() == '\\')) appendNameCharacter(name);
        return name;
    }

    // Expects the cursor on a name character or a backslash; both callers' loops check this first.
    void appendNameCharacter(std::string& output) {
        if (peek() != '\\') {
            output += peek();
            ++position_;
            return;
        }
        appendEscape(output);
    }

    // A backslash and what follows: up to six hex digits and one white space after them,
    // or any other single character taken literally.
    void appendEscape(std::string& output) {
        // Steps over the backslash, which the callers have already seen. In "\31 a" the digits
        // give 0x31, the space is swallowed and the "a" is read as the next character, making
        // "1a"; without the space, "\31a" would be the single code point 0x31A.
        ++position_;
        if (atEnd() || peek() == '\n') fail();
        if (!isHexDigit(peek())) {
            // Takes the UTF-8 continuation bytes along with the first byte, so an escaped
            // multi-byte character is copied whole.
            const std::size_t start = position_++;
            while (!atEnd() && (static_cast<unsigned char>(peek()) & 0xC0u) == 0x80u) ++position_;
            output.append(text_.substr(start, position_ - start));
            return;
        }
        char32_t codePoint = 0;
        for (int digits = 0; digits < 6 && !atEnd() && isHexDigit(peek()); ++digits, ++position_) {
            const char digit = peek();
            // Setting bit 0x20 turns A to F into a to f, so "F" and "f" both give 15. Six digits
            // reach at most 0xFFFFFF, which fits; appendUTF8() replaces what lies beyond Unicode.
            const int value = digit <= '9' ? digit - '0' : (digit | 0x20) - 'a' + 10;
            codePoint = codePoint * 16 + static_cast<char32_t>(value);
        }
        if (!atEnd() && isWhiteSpace(peek())) ++position_;
        appendUTF8(output, codePoint);
    }

    // Returns whether there was any.
    bool skipWhiteSpace() {
        const std::size_t start = position_;
        while (!atEnd() && isWhiteSpace(peek())) ++position_;
        return position_ > start;
    }

    void expect(char character) {
        if (atEnd() || peek() != character) fail();
        ++position_;
    }

    bool atEnd() const { return position_ >= text_.size(); }
    // Does no bounds check, so atEnd() must have been ruled out first.
    char peek() const { return text_[position_]; }

    // Reports the whole selector, not the place where parsing stopped.
    [[noreturn]] void fail() const { throw HTMLSelectorError(HTMLSelectorErrorCase::invalidSyntax, text_); }

    // A view of the caller's text, which must outlive the parser. The parsed names and values are
    // copies.
    std::string_view text_;
    std::size_t position_ = 0;
};

// ---- Matching -----------------------------------------------------------------------------

bool includesWord(std::string_view list, std::string_view word) {
    // No single word of a list can be empty or contain white space, so such a search cannot
    // succeed.
    if (word.empty() || word.find_first_of(" \t\n\f\r") != std::string_view::npos) return false;
    std::size_t index = 0;
    while (index < list.size()) {
        if (isWhiteSpace(list[index])) {
            ++index;
            continue;
        }
        const std::size_t start = index;
        while (index < list.size() && !isWhiteSpace(list[index])) ++index;
        if (list.substr(start, index - start) == word) return true;
    }
    return false;
}

bool matchesAttribute(const HTMLNode& element, const AttributeCondition& condition) {
    const std::optional<std::string_view> value = element.attribute(condition.name);
    // A missing attribute fails under all operators, while an attribute with an empty value still
    // satisfies `exists`.
    if (!value) return false;
    const std::string_view wanted = condition.value;
    switch (condition.op) {
        case AttributeOperator::exists: return true;
        case AttributeOperator::equals: return *value == wanted;
        // Each string starts with, ends with and contains the empty string; the check makes
        // `[a^=""]` and its two relatives match nothing instead of every element with the
        // attribute.
        case AttributeOperator::prefix: return !wanted.empty() && value->starts_with(wanted);
        case AttributeOperator::suffix: return !wanted.empty() && value->ends_with(wanted);
        case AttributeOperator::contains: return !wanted.empty() && value->find(wanted) != std::string_view::npos;
        case AttributeOperator::includesWord: return includesWord(*value, wanted);
    }
    return false;
}

bool matchesCompound(const HTMLNode& element, const CompoundSelector& compound) {
    // A plain comparison is enough because both sides are in lower case.
    if (!compound.typeName.empty() && element.tagName() != compound.typeName) return false;
    for (const std::string& id : compound.ids) {
        // An absent id differs from any wanted one, even an empty one. Since an element has one id
        // value, "#a#b" matches nothing, while "#a#a" acts like "#a".
        if (element.attribute("id") != std::optional<std::string_view>(id)) return false;
    }
    for (const std::string& className : compound.classes) {
        if (!element.hasClass(className)) return false;
    }
    for (const AttributeCondition& condition : compound.attributes) {
        if (!matchesAttribute(element, condition)) return false;
    }
    return true;
}

// The topmost element of the chain when it matches with `bottom` as its lowest element.
HTMLNode matchChain(HTMLNode bottom, const ChildChain& chain) {
    HTMLNode current = bottom;
    for (std::size_t index = 0; index < chain.size(); ++index) {
        if (index > 0) current = current.parent();
        // The element test ends the climb at the document node: for "x > html" the parent of html
        // is the document, so the chain fails there.
        if (!current.isElement() || !matchesCompound(current, chain[index])) return {};
    }
    return current;
}

// Each chain above the subject's is placed on the nearest ancestor run where it fits. The
// lowest placement always leaves the most room above for the chains still to come, so a
// chain that fits nowhere ends the match and nothing needs to be tried again.
bool matchesComplex(const HTMLNode& element, const ComplexSelector& complex) {
    HTMLNode top = matchChain(element, complex.front());
    if (!top) return false;
    for (std::size_t index = 1; index < complex.size(); ++index) {
        HTMLNode placed;
        // For "ul > li b" on a b inside a div inside ul > li, the chain {li, ul} fails at the div,
        // then fits at the li, and `placed` becomes the ul.
        for (HTMLNode ancestor = top.parent(); ancestor.isElement() && !placed; ancestor = ancestor.parent()) {
            placed = matchChain(ancestor, complex[index]);
        }
        if (!placed) return false;
        // Continuing from the chain's topmost element keeps the runs apart: the next chain is
        // looked for strictly above this one, so no element serves two chains.
        top = placed;
    }
    return true;
}

}  // namespace

HTMLSelector HTMLSelector::parse(std::string_view text) {
    // Parsing finishes, or throws, before a selector object exists, so there is never a half-built
    // one. The compiled form owns its strings, and `text` need not outlive the call.
    return HTMLSelector(std::make_shared<const Compiled>(SelectorParser(text).parseList()));
}

// One fitting alternative is enough, so an element that fits both sides of "p, .note" still gives
// a single true.
bool HTMLSelector::matches(const HTMLNode& node) const {
    if (!node.isElement()) return false;
    for (const ComplexSelector& complex : compiled_->alternatives) {
        if (matchesComplex(node, complex)) return true;
    }
    return false;
}

}  // namespace loomwright
