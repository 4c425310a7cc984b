#pragma once

#include <cstddef>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// gumbo's node type (GumboNode), kept out of this header so that callers need not see gumbo.
struct GumboInternalNode;

namespace loomwright {

class HTMLSelector;

struct HTMLAttribute {
    std::string_view name;   // lower case (SVG names in their usual mixed case, as "viewBox")
    std::string_view value;  // character references already decoded
    bool operator==(const HTMLAttribute&) const = default;
};

// A read-only view of one node of an HTMLDocument; valid while the document lives. Cheap to
// copy. A default-constructed node is the null node: `operator bool` is false, it has no
// parent, children, name, attributes or text, and `kind()` must not be asked of it.
//
// Every operation that looks at a whole subtree walks it with a stack on the heap, so any
// depth of nesting is safe.
class HTMLNode {
public:
    // Script data, CDATA sections and white space between tags are all text.
    enum class Kind { document, element, text, comment };

    class Children;

    HTMLNode() = default;

    explicit operator bool() const { return node_ != nullptr; }
    bool operator==(const HTMLNode&) const = default;

    Kind kind() const;
    bool isElement() const;  // <template> counts as an element, its content as its children
    bool isText() const;

    // "p", "table"; other names as written but in lower case. Empty when not an element.
    std::string_view tagName() const;

    // Names are compared without regard to ASCII case. None when the element lacks the
    // attribute; an attribute written without a value has the empty value.
    std::optional<std::string_view> attribute(std::string_view name) const;
    std::vector<HTMLAttribute> attributes() const;  // in source order
    // Whether the class attribute, split at ASCII white space, holds the name (case matters).
    bool hasClass(std::string_view className) const;

    // The whole text of a text or comment node, references decoded and white space as
    // written; empty for other nodes.
    std::string_view text() const;

    HTMLNode parent() const;  // null for the document
    std::size_t childCount() const;
    HTMLNode child(std::size_t index) const;  // null when out of range
    Children children() const;

    // The text a reader sees: the text nodes below, in document order, each run of white
    // space (ASCII white space and U+00A0) collapsed to one space, one space between the
    // texts on either side of a block element's start or end and of a <br>, and Unicode
    // white space removed at both ends. Script, style, template and iframe contents are not
    // text, and neither are comments. The block elements: address, article, aside, blockquote,
    // body, caption, center, colgroup, dd, details, dir, div, dl, dt, fieldset, figcaption,
    // figure, footer, form, h1-h6, head, header, hgroup, hr, html, legend, li, listing,
    // main, menu, nav, ol, p, pre (its white space is collapsed too), section, summary,
    // table, tbody, td, tfoot, th, thead, title, tr, ul, and the embedded content whose
    // fallback text stands apart: audio, canvas, iframe, math, noscript, object, svg, video.
    std::string textContent() const;

    // The texts of the text nodes below, concatenated as written (nothing collapsed or
    // trimmed); script, style, template and iframe contents left out as in textContent().
    std::string rawText() const;

    // HTML serialisation: attribute values in double quotes with & < > " and U+00A0
    // escaped, text with & < > and U+00A0 escaped (except inside script, style and the
    // other raw-text elements), void elements without an end tag, comments kept.
    std::string outerHTML() const;
    std::string innerHTML() const;  // the children only

    // Descendants (not this node) matching the selector, in document order. The text
    // forms parse the selector on every call and throw HTMLSelectorError when it is invalid.
    std::vector<HTMLNode> select(std::string_view selector) const;
    std::vector<HTMLNode> select(const HTMLSelector& selector) const;
    HTMLNode selectFirst(std::string_view selector) const;  // null when none matches
    HTMLNode selectFirst(const HTMLSelector& selector) const;

private:
    friend class HTMLDocument;
    explicit HTMLNode(const GumboInternalNode* node) : node_(node) {}

    const GumboInternalNode* node_ = nullptr;
};

// The child nodes of a node, as a range for `for (HTMLNode child : node.children())`.
class HTMLNode::Children {
public:
    class iterator {
    public:
        using iterator_concept = std::forward_iterator_tag;
        using iterator_category = std::input_iterator_tag;  // dereferencing yields a value
        using value_type = HTMLNode;
        using difference_type = std::ptrdiff_t;
        using reference = HTMLNode;

        iterator() = default;
        HTMLNode operator*() const { return parent_.child(index_); }
        iterator& operator++() {
            ++index_;
            return *this;
        }
        iterator operator++(int) {
            iterator previous = *this;
            ++index_;
            return previous;
        }
        bool operator==(const iterator&) const = default;

    private:
        friend class Children;
        iterator(HTMLNode parent, std::size_t index) : parent_(parent), index_(index) {}

        HTMLNode parent_;
        std::size_t index_ = 0;
    };

    explicit Children(HTMLNode parent) : parent_(parent) {}
    iterator begin() const { return {parent_, 0}; }
    iterator end() const { return {parent_, parent_.childCount()}; }
    std::size_t size() const { return parent_.childCount(); }
    bool empty() const { return size() == 0; }

private:
    HTMLNode parent_;
};

inline HTMLNode::Children HTMLNode::children() const { return Children(*this); }

// An HTML5 parse (gumbo) that owns its tree; nodes handed out are views into it. Parsing
// never fails: any input, malformed markup and invalid UTF-8 included (bad bytes become
// U+FFFD), gives a tree. Elements nested deeper than HTMLNesting::maximumDepth levels are
// left out, their contents kept (see HTMLNesting::limited). Movable, not copyable; a
// moved-from document has a null root.
// Safe to use from any thread; different documents share nothing.
class HTMLDocument {
public:
    // A whole document: html, head and body are implied where the input leaves them out.
    static HTMLDocument parse(std::string_view html);
    // A fragment parsed in the context of <body>, so that <style> or <title> at its start
    // stays where it is written. The tree has the same shape as a parsed document
    // (document, html, body) minus the head.
    static HTMLDocument parseFragment(std::string_view html);

    HTMLDocument(HTMLDocument&& other) noexcept;
    HTMLDocument& operator=(HTMLDocument&& other) noexcept;
    HTMLDocument(const HTMLDocument&) = delete;
    HTMLDocument& operator=(const HTMLDocument&) = delete;
    ~HTMLDocument();

    HTMLNode root() const;  // the document node
    HTMLNode body() const;  // null only for a frameset document

    std::vector<HTMLNode> select(std::string_view selector) const;
    std::vector<HTMLNode> select(const HTMLSelector& selector) const;
    HTMLNode selectFirst(std::string_view selector) const;
    HTMLNode selectFirst(const HTMLSelector& selector) const;

    std::string textContent() const;  // of the whole document, as HTMLNode::textContent()

private:
    struct Storage;
    explicit HTMLDocument(std::unique_ptr<Storage> storage);

    std::unique_ptr<Storage> storage_;
};

}  // namespace loomwright
