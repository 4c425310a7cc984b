#include "core/support/HTMLNesting.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <utility>
#include <vector>

namespace loomwright {

namespace {

using namespace std::string_view_literals;

constexpr std::array voidElements = {
    "area"sv, "base"sv,  "basefont"sv, "bgsound"sv, "br"sv,    "col"sv,   "embed"sv, "frame"sv, "hr"sv, "image"sv,
    "img"sv,  "input"sv, "keygen"sv,   "link"sv,    "meta"sv,  "param"sv, "source"sv, "track"sv, "wbr"sv,
};

// The parser merges these into the one it has, closes an open one of the same kind when a
// new one starts, or ignores them outside a table: none of them can nest without another
// element between, and that element counts.
constexpr std::array levellessElements = {
    "html"sv, "head"sv,  "body"sv,     "frameset"sv, "p"sv,     "li"sv,    "dt"sv, "dd"sv,
    "option"sv, "optgroup"sv, "tr"sv,  "td"sv,       "th"sv,    "tbody"sv, "thead"sv, "tfoot"sv,
    "caption"sv, "colgroup"sv, "rb"sv, "rt"sv,       "rp"sv,    "rtc"sv,
};

// A new one closes the one already open.
constexpr std::array reopeningElements = {"a"sv, "nobr"sv, "button"sv};

// Their contents are text up to their own end tag (in HTML, not inside SVG or MathML).
constexpr std::array rawTextElements = {
    "script"sv, "style"sv, "textarea"sv, "title"sv, "xmp"sv, "iframe"sv, "noembed"sv, "noframes"sv, "plaintext"sv,
};

template <std::size_t count>
bool isOneOf(std::string_view name, const std::array<std::string_view, count>& names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool isASCIIAlpha(char character) {
    return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z');
}

char asciiLowercase(char character) {
    return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a') : character;
}

bool isTagSpace(char character) {
    return character == ' ' || character == '\t' || character == '\n' || character == '\f' || character == '\r';
}

bool isForeignRoot(std::string_view name) { return name == "svg" || name == "math"; }

struct Tag {
    std::string name;  // lower case
    bool isEnd = false;
    bool isSelfClosing = false;
    std::size_t end = 0;  // just past its '>'
};

std::size_t pastNext(std::string_view html, std::string_view marker, std::size_t from) {
    const std::size_t found = html.find(marker, from);
    return found == std::string_view::npos ? html.size() : found + marker.size();
}

// Just past a comment starting at `start` ("<!--"): "<!-->" and "<!--->" end at once, and
// "--!>" ends a comment as "-->" does.
std::size_t pastComment(std::string_view html, std::size_t start) {
    const std::string_view opening = html.substr(start + 4);
    if (opening.starts_with(">")) return start + 5;
    if (opening.starts_with("->")) return start + 6;
    // "--!>" is looked for only before the first "-->": searching the whole rest of the
    // text for it would make every comment cost as much as the text after it.
    const std::size_t closed = pastNext(html, "-->", start + 4);
    return pastNext(html.substr(0, closed), "--!>", start + 4);
}

// The tag whose name starts at `nameStart`, its attributes read as the tokenizer reads
// them so that a '>' inside a quoted value does not end it. None when the input ends
// inside the tag, which the parser then drops.
std::optional<Tag> readTag(std::string_view html, std::size_t nameStart, bool isEnd) {
    Tag tag;
    tag.isEnd = isEnd;
    std::size_t index = nameStart;
    while (index < html.size() && !isTagSpace(html[index]) && html[index] != '/' && html[index] != '>') {
        tag.name += asciiLowercase(html[index]);
        ++index;
    }
    while (index < html.size()) {
        const char character = html[index];
        if (isTagSpace(character)) {
            ++index;
            continue;
        }
        if (character == '>') {
            tag.end = index + 1;
            return tag;
        }
        if (character == '/') {
            ++index;
            if (index < html.size() && html[index] == '>') {
                tag.isSelfClosing = true;
                tag.end = index + 1;
                return tag;
            }
            continue;
        }
        // An attribute: its name (whose first character may be '='), then perhaps a value.
        ++index;
        while (index < html.size() && !isTagSpace(html[index]) && html[index] != '/' && html[index] != '>' &&
               html[index] != '=') {
            ++index;
        }
        while (index < html.size() && isTagSpace(html[index])) ++index;
        if (index >= html.size() || html[index] != '=') continue;
        ++index;
        while (index < html.size() && isTagSpace(html[index])) ++index;
        if (index < html.size() && (html[index] == '"' || html[index] == '\'')) {
            const std::size_t closing = html.find(html[index], index + 1);
            if (closing == std::string_view::npos) return std::nullopt;
            index = closing + 1;
            continue;
        }
        while (index < html.size() && !isTagSpace(html[index]) && html[index] != '>') ++index;
    }
    return std::nullopt;
}

// Where the raw text of `name` ends: at its first end tag, or at the end of the input.
std::size_t endOfRawText(std::string_view html, std::string_view name, std::size_t from) {
    for (std::size_t index = html.find("</", from); index != std::string_view::npos; index = html.find("</", index + 2)) {
        const std::size_t nameStart = index + 2;
        if (html.size() - nameStart <= name.size()) return html.size();
        const bool sameName = std::equal(name.begin(), name.end(), html.begin() + nameStart,
                                         [](char expected, char actual) { return expected == asciiLowercase(actual); });
        const char following = html[nameStart + name.size()];
        if (sameName && (isTagSpace(following) || following == '/' || following == '>')) return index;
    }
    return html.size();
}

// The elements open at a point of the markup, as far as they count towards the depth, and
// those left out because they were too deep and not yet closed.
class OpenElements {
public:
    explicit OpenElements(std::size_t depth) : depth_(depth) {}

    bool isInForeignContent() const { return foreignRoots_ > 0; }

    // Whether the start tag is kept.
    bool start(const std::string& name) {
        if (isOneOf(name, reopeningElements) && isOpen(name)) close(name);
        if (names_.size() >= depth_) {
            ++leftOut_[name];
            return false;
        }
        names_.push_back(name);
        ++openCounts_[name];
        if (isForeignRoot(name)) ++foreignRoots_;
        return true;
    }

    // Whether the end tag is kept. An element left out is deeper than every open one, so
    // an end tag of its name closes it first.
    bool end(const std::string& name) {
        if (const auto found = leftOut_.find(name); found != leftOut_.end() && found->second > 0) {
            --found->second;
            return false;
        }
        if (isOpen(name)) close(name);
        return true;
    }

private:
    bool isOpen(const std::string& name) const {
        const auto found = openCounts_.find(name);
        return found != openCounts_.end() && found->second > 0;
    }

    // Closes the innermost open element of that name and all inside it, those left out too.
    void close(const std::string& name) {
        while (!names_.empty()) {
            const std::string closed = std::move(names_.back());
            names_.pop_back();
            --openCounts_[closed];
            if (isForeignRoot(closed)) --foreignRoots_;
            if (closed == name) break;
        }
        leftOut_.clear();
    }

    std::size_t depth_;
    std::vector<std::string> names_;
    std::unordered_map<std::string, std::size_t> openCounts_;
    std::unordered_map<std::string, std::size_t> leftOut_;
    std::size_t foreignRoots_ = 0;
};

}  // namespace

std::optional<std::string> HTMLNesting::limited(std::string_view html, std::size_t depth) {
    OpenElements open(depth);
    std::vector<std::pair<std::size_t, std::size_t>> leftOut;  // [start, end) of each tag left out
    std::size_t position = 0;
    while ((position = html.find('<', position)) != std::string_view::npos) {
        const std::string_view rest = html.substr(position);
        if (rest.starts_with("<!--")) {
            position = pastComment(html, position);
            continue;
        }
        if (rest.starts_with("<![CDATA[") && open.isInForeignContent()) {
            position = pastNext(html, "]]>", position);
            continue;
        }
        if (rest.starts_with("<!") || rest.starts_with("<?")) {
            position = pastNext(html, ">", position);
            continue;
        }
        const bool isEnd = rest.starts_with("</");
        const std::size_t nameStart = position + (isEnd ? 2 : 1);
        if (nameStart >= html.size() || !isASCIIAlpha(html[nameStart])) {
            // "</>" is dropped and "</1>" is a comment up to '>'; any other '<' is text.
            position = isEnd ? pastNext(html, ">", position) : position + 1;
            continue;
        }
        const std::optional<Tag> tag = readTag(html, nameStart, isEnd);
        if (!tag) break;
        const bool opensNoLevel = isOneOf(tag->name, voidElements) || isOneOf(tag->name, levellessElements) ||
                                  (tag->isSelfClosing && open.isInForeignContent());
        bool kept = true;
        if (tag->isEnd) {
            kept = opensNoLevel || open.end(tag->name);
        } else if (!opensNoLevel) {
            const bool isRawText = !open.isInForeignContent() && isOneOf(tag->name, rawTextElements);
            if (isRawText) {
                position = endOfRawText(html, tag->name, tag->end);
                continue;
            }
            kept = open.start(tag->name);
        }
        if (!kept) leftOut.emplace_back(position, tag->end);
        position = tag->end;
    }
    if (leftOut.empty()) return std::nullopt;

    std::string result;
    result.reserve(html.size());
    std::size_t copied = 0;
    for (const auto& [start, end] : leftOut) {
        result.append(html.substr(copied, start - copied));
        copied = end;
    }
    result.append(html.substr(copied));
    return result;
}

}  // namespace loomwright
