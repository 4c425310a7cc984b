#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace loomwright::HTMLNesting {

// The HTML parser checks the open elements on nearly every tag, so its time grows with the
// square of the nesting depth: 100 KB of nested lists took seconds. No page a person writes
// comes near this depth; browsers stop nesting at about the same point.
inline constexpr std::size_t maximumDepth = 512;

// The markup with every start tag that would open an element deeper than `depth` levels
// left out, together with the end tags that close such elements; text, comments and all
// other markup stay as written. None when nothing is that deep, which is every ordinary
// page. The depth is read from the tags as written, much as the parser reads them: void
// elements, self-closing elements inside SVG and MathML, and the elements that close their
// own kind (p, li, dd, td...) open no level, and script, style and other raw-text contents
// are passed over. Linear in the length of the markup.
std::optional<std::string> limited(std::string_view html, std::size_t depth = maximumDepth);

}  // namespace loomwright::HTMLNesting
