#include "content/SiteEntryText.h"

#include <cstdint>
#include <utility>


#include "markdown/MarkdownRenderer.h"
#include "support/HTMLDocument.h"
#include "support/UnicodeText.h"

namespace loomwright {

namespace {

using UnicodeText::trimmingWhiteSpace;

}  // namespace

std::string SiteEntryText::textContent(std::string_view html) {
    // The parser takes any input, so there is no failure to turn into empty text.
    const std::string text = HTMLDocument::parseFragment(html).textContent();
    return std::string(trimmingWhiteSpace(text));
}

std::string SiteEntryText::resolvedPlainText(const SiteEntry& entry) {
    if (entry.markdown) return std::string(trimmingWhiteSpace(MarkdownRenderer::text(*entry.markdown)));
    if (!entry.html.empty()) return textContent(entry.html);
    return entry.plainText;
}

SiteEntry SiteEntryText::resolvingPlainText(SiteEntry entry) {
    entry.plainText = resolvedPlainText(entry);
    return entry;
}

SiteEntryText::RenderedEntry SiteEntryText::resolvingPlainText(SiteEntry entry, std::string_view pageMarkdown) {
    if (!entry.markdown || *entry.markdown != pageMarkdown) {
        std::string html = MarkdownRenderer::html(pageMarkdown);
        return {.entry = resolvingPlainText(std::move(entry)), .html = std::move(html)};
    }
    MarkdownRenderer::Rendering rendering = MarkdownRenderer::rendering(pageMarkdown);
    entry.plainText = std::string(trimmingWhiteSpace(rendering.text));
    return {.entry = std::move(entry), .html = std::move(rendering.html)};
}

}  // namespace loomwright
