#pragma once

#include <string>
#include <string_view>

#include "core/model/SiteEntry.h"

// The plain text of an entry's body, worked out from its Markdown or HTML. It lives apart
// from the entry record because it needs the Markdown renderer, which the model does not
// know. Pure functions; none of them fails, and nothing is cached between calls.
namespace loomwright::SiteEntryText {

// The text a reader sees in an HTML fragment: white space collapsed, a space between
// blocks and at line breaks, Unicode white space trimmed at both ends.
std::string textContent(std::string_view html);

// The text of the rendered Markdown when the entry has Markdown (even empty Markdown, which
// gives empty text), else of its HTML when that is not empty, else the stored `plainText`.
// Renders and parses on every call.
std::string resolvedPlainText(const SiteEntry& entry);

// The entry with `plainText` replaced by `resolvedPlainText`; nothing else changes.
SiteEntry resolvingPlainText(SiteEntry entry);

// An entry resolved as above, with the HTML of the Markdown its page shows.
struct RenderedEntry {
    SiteEntry entry;
    std::string html;
};

// `resolvingPlainText(entry)` and `MarkdownRenderer::html(pageMarkdown)`, with the Markdown
// read once when the entry's text comes from those very bytes (nothing composed around
// them), which is what a build of a big site spends most of its time on.
RenderedEntry resolvingPlainText(SiteEntry entry, std::string_view pageMarkdown);

}  // namespace loomwright::SiteEntryText
