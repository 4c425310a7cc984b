#include "core/support/HTMLNesting.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/support/HTMLTags.h"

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

template <std::size_t count>
bool isOneOf(std::string_view name, const std::array<std::string_view, count>& names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool isForeignRoot(std::string_view name) { return name == "svg" || name == "math"; }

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
    HTMLTagReader reader(html);
    while (const HTMLTag* tag = reader.next()) {
        const bool opensNoLevel = isOneOf(tag->name, voidElements) || isOneOf(tag->name, levellessElements) ||
                                  (tag->isSelfClosing && open.isInForeignContent());
        bool kept = true;
        if (tag->isEnd) {
            kept = opensNoLevel || open.end(tag->name);
        } else if (!opensNoLevel) {
            // The reader passes over a raw-text element's contents; it opens no level.
            if (!open.isInForeignContent() && HTMLTags::isRawTextElement(tag->name)) continue;
            kept = open.start(tag->name);
        }
        if (!kept) leftOut.emplace_back(tag->start, tag->end);
        reader.setInForeignContent(open.isInForeignContent());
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
