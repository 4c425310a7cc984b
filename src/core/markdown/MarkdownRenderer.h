#pragma once

#include <string>
#include <string_view>
#include <vector>

// The one way Markdown becomes HTML: CommonMark with the tables, strikethrough, autolinks
// and task lists people expect from blog posts, raw HTML passed through as written, and
// LaTeX-style mathematics (\( … \) inline, \[ … \] display) kept away from the Markdown
// rules and put back as spans for the page's mathematics script. Safe on any thread.
namespace loomwright::MarkdownRenderer {

// The HTML fragment for any text; never fails. Every expression becomes
// <span class="brae-math"> (display: class "brae-math brae-math-display") holding the
// expression with single-backslash delimiters, HTML-escaped; inside a tag, where a span
// would break the markup (a link address, an image's alt text), it becomes that escaped
// text alone.
std::string html(std::string_view markdown);

// The text a reader sees in `html(markdown)`, exactly as HTMLNode::textContent reads it
// from that markup, but taken from the parsed Markdown where it holds no raw HTML and no
// mathematics, which saves rendering and parsing the HTML. Never fails.
std::string text(std::string_view markdown);

// What `html(markdown)` and `text(markdown)` give, from one reading of the Markdown where
// the two would read it twice. Never fails.
struct Rendering {
    std::string html;
    std::string text;

    bool operator==(const Rendering&) const = default;
};
Rendering rendering(std::string_view markdown);

// The src attribute of every img element of `html(markdown)`, in document order, exactly as
// the HTML parser reads them, but taken from the parsed Markdown's images where it holds no
// raw HTML, no mathematics and no address the renderer would escape, which saves rendering
// and parsing the HTML. Never fails.
std::vector<std::string> imageSources(std::string_view markdown);

}  // namespace loomwright::MarkdownRenderer
