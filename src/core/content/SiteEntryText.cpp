#include "core/content/SiteEntryText.h"

#include <cstdint>
#include <utility>

#include "core/markdown/HTMLMarkdownConverter.h"
#include "core/markdown/MarkdownRenderer.h"
#include "core/support/HTMLDocument.h"
#include "core/support/UnicodeText.h"

namespace loomwright {

namespace {

using UnicodeText::trimmingWhiteSpace;

// The text without white space at either end, in its own memory: a plain text is as long as
// its entry, and a second copy of each would be ten thousand more on a big site.
std::string trimmed(std::string text) {
    const std::string_view kept = trimmingWhiteSpace(text);
    const auto start = static_cast<std::size_t>(kept.data() - text.data());
    text.erase(start + kept.size());
    text.erase(0, start);
    return text;
}

}  // namespace

std::string SiteEntryText::textContent(std::string_view html) {
    // The parser takes any input, so there is no failure to turn into empty text.
    return trimmed(HTMLDocument::parseFragment(html).textContent());
}

std::string SiteEntryText::resolvedPlainText(const SiteEntry& entry, const SiteContentComposer::BlockIndex& blocks) {
    if (!entry.markdown && entry.html.empty()) return entry.plainText;
    const std::string_view body = entry.markdown ? std::string_view(*entry.markdown) : entry.html;
    if (SiteContentComposer::containsMarker(body))
        return trimmed(MarkdownRenderer::text(bodyWithBlocks(entry, blocks)));
    if (entry.markdown) return trimmed(MarkdownRenderer::text(*entry.markdown));
    return textContent(entry.html);
}

std::string SiteEntryText::resolvedPlainText(const SiteEntry& entry, const LoomwrightSite& site) {
    return resolvedPlainText(entry, SiteContentComposer::BlockIndex(site.resolvedReusableBlocks()));
}

std::string SiteEntryText::bodyWithBlocks(const SiteEntry& entry, const SiteContentComposer::BlockIndex& blocks) {
    // A page shows HTML as Markdown and expands the markers there.
    if (entry.markdown) return SiteContentComposer::compose(*entry.markdown, blocks).markdown;
    return SiteContentComposer::compose(HTMLMarkdownConverter::markdown(entry.html), blocks).markdown;
}

SiteEntry SiteEntryText::resolvingPlainText(SiteEntry entry, const SiteContentComposer::BlockIndex& blocks) {
    entry.plainText = resolvedPlainText(entry, blocks);
    return entry;
}

SiteEntry SiteEntryText::resolvingPlainText(SiteEntry entry, const LoomwrightSite& site) {
    return resolvingPlainText(std::move(entry), SiteContentComposer::BlockIndex(site.resolvedReusableBlocks()));
}

SiteEntryText::RenderedEntry SiteEntryText::resolvingPlainText(SiteEntry entry, std::string_view pageMarkdown,
                                                               const SiteContentComposer::BlockIndex& blocks) {
    if (!entry.markdown || *entry.markdown != pageMarkdown || SiteContentComposer::containsMarker(pageMarkdown)) {
        std::string html = MarkdownRenderer::html(pageMarkdown);
        return {.entry = resolvingPlainText(std::move(entry), blocks), .html = std::move(html)};
    }
    MarkdownRenderer::Rendering rendering = MarkdownRenderer::rendering(pageMarkdown);
    entry.plainText = trimmed(std::move(rendering.text));
    return {.entry = std::move(entry), .html = std::move(rendering.html)};
}

}  // namespace loomwright
