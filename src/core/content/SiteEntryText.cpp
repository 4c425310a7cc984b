#include "core/content/SiteEntryText.h"

#include <cstdint>
#include <utility>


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

std::string SiteEntryText::resolvedPlainText(const SiteEntry& entry) {
    if (entry.markdown) return trimmed(MarkdownRenderer::text(*entry.markdown));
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
    entry.plainText = trimmed(std::move(rendering.text));
    return {.entry = std::move(entry), .html = std::move(rendering.html)};
}

}  // namespace loomwright
