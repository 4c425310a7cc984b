#pragma once

#include <string>
#include <string_view>

#include "core/content/SiteContentComposer.h"
#include "core/model/LoomwrightSite.h"
#include "core/model/SiteEntry.h"

// The plain text of an entry's body, worked out from its Markdown or HTML. It lives apart
// from the entry record because it needs the Markdown renderer and the site's reusable
// blocks, which the record does not know. Pure functions; none of them fails, and nothing
// is cached between calls.
namespace loomwright::SiteEntryText {

// The text a reader sees in an HTML fragment: white space collapsed, a space between
// blocks and at line breaks, Unicode white space trimmed at both ends.
std::string textContent(std::string_view html);

// The text a reader sees in the entry's body as its page shows it, with every block
// marker expanded from `blocks` (a marker that names no block gives no text), but without
// the shared sections a page puts around it, which would start every entry's text alike.
// It is read from the rendered Markdown when the entry has Markdown (even empty Markdown,
// which gives empty text), else from its HTML when that is not empty, else it is the
// stored `plainText`. Renders and parses on every call. Every description, card, feed,
// search record and word count of an entry is made from this.
std::string resolvedPlainText(const SiteEntry& entry, const SiteContentComposer::BlockIndex& blocks);
// The same with the site's blocks, looked up for this one entry.
std::string resolvedPlainText(const SiteEntry& entry, const LoomwrightSite& site);

// The entry's body as Markdown (its HTML converted when it has none) with its block
// markers expanded from `blocks`, as its page shows it: what the text of a body that names
// a block is read from.
std::string bodyWithBlocks(const SiteEntry& entry, const SiteContentComposer::BlockIndex& blocks);

// The entry with `plainText` replaced by `resolvedPlainText`; nothing else changes.
SiteEntry resolvingPlainText(SiteEntry entry, const SiteContentComposer::BlockIndex& blocks);
SiteEntry resolvingPlainText(SiteEntry entry, const LoomwrightSite& site);

// An entry resolved as above, with the HTML of the Markdown its page shows.
struct RenderedEntry {
    SiteEntry entry;
    std::string html;
};

// `resolvingPlainText(entry, blocks)` and `MarkdownRenderer::html(pageMarkdown)`, with the
// Markdown read once when the entry's text comes from those very bytes (nothing composed
// around or into them), which is what a build of a big site spends most of its time on.
RenderedEntry resolvingPlainText(SiteEntry entry, std::string_view pageMarkdown,
                                 const SiteContentComposer::BlockIndex& blocks);

}  // namespace loomwright::SiteEntryText
