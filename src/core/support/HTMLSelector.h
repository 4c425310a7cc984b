#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "core/support/LoomwrightError.h"

namespace loomwright {

class HTMLNode;

enum class HTMLSelectorErrorCase { invalidSyntax };

// A selector text outside the supported grammar. The description quotes the selector.
class HTMLSelectorError : public CaseError<HTMLSelectorErrorCase> {
public:
    HTMLSelectorError(Case errorCase, std::string_view selector);
};

// A CSS selector list, compiled once and matched against elements of an HTMLDocument.
// Immutable, cheap to copy and safe to share between threads.
//
// The grammar is the part of CSS that the program uses:
//   list      = complex ( "," complex )*
//   complex   = compound ( ( white space | ">" ) compound )*      descendant and child
//   compound  = ( type | "*" )? ( "." class | "#" id | attribute )*, at least one part
//   attribute = "[" name ( ( "=" | "^=" | "$=" | "*=" | "~=" ) value )? "]"
// Type and attribute names match without regard to ASCII case, classes, ids and values
// exactly. A value is a quoted string or an unquoted run of name characters (digits may
// lead, so [width=100] is accepted). CSS escapes ("\:" or "\3A ") work in names, classes,
// ids and values. The empty value matches nothing with "^=", "$=", "*=" and "~=".
// Anything else (pseudo-classes, "+" and "~" combinators, namespaces, attribute flags)
// is a syntax error.
class HTMLSelector {
public:
    // Throws HTMLSelectorError(invalidSyntax).
    static HTMLSelector parse(std::string_view text);

    // Whether the node is an element matching one of the selectors of the list. Ancestors
    // are looked up with a loop, however deep the node is; each descendant combinator may
    // look at every ancestor of the node.
    bool matches(const HTMLNode& node) const;

    struct Compiled;  // the parsed form, known only to the matcher

private:
    explicit HTMLSelector(std::shared_ptr<const Compiled> compiled) : compiled_(std::move(compiled)) {}

    std::shared_ptr<const Compiled> compiled_;
};

}  // namespace loomwright
