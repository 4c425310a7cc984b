#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The one way Markdown becomes HTML: CommonMark with the tables, strikethrough, autolinks
// and task lists people expect from blog posts, raw HTML passed through as written, and
// LaTeX-style mathematics (\( … \) inline, \[ … \] display) kept away from the Markdown
// rules and put back as spans for the page's mathematics script. Safe on any thread.
//
// Every document is the parser library's own page wherever the library renders it within
// half of what a document may cost (1 s of processor time and 150 MB for each megabyte,
// never less than 0.25 s and 32 MB); the library's cost is measured, not foretold: a
// document longer than a short entry is rendered in a process of the thread's own, under
// limits the system enforces. Past them, a fallback renders it within the other half:
// the library held within MarkdownLimits' bounds, and past those too the document as
// paragraphs of text. Where no worker process can be had, the document is held within the
// same bound in the program itself: MarkdownLimits' bounds, no block longer than a short
// entry read as markup, and the reading ended early enough that the whole rendering keeps
// within half the document's time, the rest of the text shown as paragraphs of text. No
// input ends or stalls the program, and whatever runs under the worker's name holds a
// document no longer than its bound and one stand-still of a worker.
namespace loomwright::MarkdownRenderer {

// The HTML fragment for any text; never fails. Every expression becomes
// <span class="brae-math"> (display: class "brae-math brae-math-display") holding the
// expression with single-backslash delimiters, HTML-escaped; inside a tag, where a span
// would break the markup (a link address, an image's alt text), it becomes that escaped
// text alone.
std::string html(std::string_view markdown);

// `html(markdown)`, and whether it may not be the library's own page: a fallback gave it
// because the library's own rendering passed its limits, a bound held in a program without
// a worker process changed it, or a table's rows were left without the empty cells that the
// library fills in. A document whose writer should know that its page is not as written.
struct BoundedHTML {
    std::string html;
    bool passedBound = false;

    bool operator==(const BoundedHTML&) const = default;
};
BoundedHTML boundedHTML(std::string_view markdown);

// The page the fallback first gives a document whose rendering by the library alone passed
// its limits: the library's reading held within MarkdownLimits' bounds, here in this
// process, whatever the document costs.
std::string boundedReadingHTML(std::string_view markdown);

// Whether the last rendering of this very document in this process was not the library's
// page, as `boundedHTML` says it: for a caller that names such documents after rendering
// them through another of these functions.
bool passedBoundWhenLastRendered(std::string_view markdown);

// Whether the last rendering of any document still remembered was not the library's page:
// while not, no caller need work out a document to ask about it.
bool someRenderingPassedBound();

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

// Whether the parser library calls the program's own definitions of the functions through
// which it marks the extensions' characters and parses a block's inline content, as seen on
// the first document. Without them documents are parsed one at a time and the fallback
// holds nothing within bounds; the program says so on its standard error.
bool libraryCallsProgram();

// What the renderer's worker program (loomwright-markdown-worker) works out for one request
// of a rendering here, whose process it is: for that program's main alone.
std::vector<std::string> workInWorker(std::uint32_t request, std::string_view markdown);

}  // namespace loomwright::MarkdownRenderer
