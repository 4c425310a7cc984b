#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The tags of markup read in place, as an HTML tokenizer reads them, for the few steps that
// change markup without parsing it into a tree: they find every real tag and attribute with
// its offset, and never a tag shown as text ("&lt;a href=…&gt;"), written in a comment, or
// inside a script, a style or another raw-text element. Linear in the length of the markup.
namespace loomwright {

// One attribute of a tag, as written.
struct HTMLTagAttribute {
    std::string_view name;       // as written (letter case kept)
    std::string_view value;      // between its quotes, or as written when unquoted; references not decoded
    std::size_t nameEnd = 0;     // offset just past the name in the markup
    std::size_t valueStart = 0;  // offset of `value` in the markup (its opening quote is just before)
    char quote = 0;              // '"' or '\'', 0 when unquoted or written without a value
    bool hasValue = false;
};

struct HTMLTag {
    std::string name;  // lower case
    bool isEnd = false;
    bool isSelfClosing = false;
    std::size_t start = 0;  // offset of its '<'
    std::size_t end = 0;    // offset just past its '>'
    std::vector<HTMLTagAttribute> attributes;  // in source order, repeats included (a parser keeps the first)
};

// Reads the tags in order. Comments, doctypes, processing instructions and bogus comments
// are passed over; a '<' that begins no tag is text. After the start tag of a raw-text
// element (script, style, textarea, title, xmp, iframe, noembed, noframes, plaintext) its
// contents up to its end tag are passed over, unless SVG or MathML content is open, where
// only CDATA sections are passed over whole: the caller says which with `setInForeignContent`,
// or lets `forEachStartTag` keep count.
class HTMLTagReader {
public:
    explicit HTMLTagReader(std::string_view html) : html_(html) {}

    // The next tag, valid until the next call; null at the end of the markup, or where the
    // markup ends inside a tag (which the parser then drops).
    const HTMLTag* next();

    void setInForeignContent(bool inForeignContent) { inForeignContent_ = inForeignContent; }

private:
    std::string_view html_;
    std::size_t position_ = 0;
    bool inForeignContent_ = false;
    bool passesRawText_ = false;
    HTMLTag tag_;
};

namespace HTMLTags {

bool isRawTextElement(std::string_view name);

// Calls `visit(const HTMLTag&)` for every start tag of the markup in order, keeping count
// of open SVG and MathML elements for the reader.
template <typename Visit>
void forEachStartTag(std::string_view html, Visit&& visit) {
    HTMLTagReader reader(html);
    std::size_t foreignRoots = 0;
    while (const HTMLTag* tag = reader.next()) {
        const bool isForeignRoot = tag->name == "svg" || tag->name == "math";
        if (tag->isEnd) {
            if (isForeignRoot && foreignRoots > 0) --foreignRoots;
        } else {
            if (isForeignRoot && !tag->isSelfClosing) ++foreignRoots;
            visit(*tag);
        }
        reader.setInForeignContent(foreignRoots > 0);
    }
}

}  // namespace HTMLTags

}  // namespace loomwright
