#include "core/content/SiteEntryText.h"

#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "core/markdown/MarkdownRenderer.h"

namespace loomwright {
namespace {

TEST(SiteEntryTextTest, TextContentCollapsesWhiteSpaceAndSeparatesBlocks) {
    const struct {
        std::string_view html, expected;
    } rows[] = {
        {"<p>One</p><p>Two   words</p>", "One Two words"},
        {"<h2>Title</h2><ul><li>first</li><li>second</li></ul>", "Title first second"},
        {"line<br>break", "line break"},
        {"in<b>line</b> <em>marks</em>", "inline marks"},
        {"\n\t <p>\u00A0padded\u3000</p>\n", "padded"},  // no-break and ideographic spaces trimmed
        {"<p>a\n\nb</p>", "a b"},
        {"<p><b>never closed", "never closed"},
        {"<script>var x = 1;</script>Shown", "Shown"},
        {"&lt;tag&gt; &amp; more", "<tag> & more"},
        {"", ""},
        {"   ", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.html);
        EXPECT_EQ(SiteEntryText::textContent(row.html), row.expected);
    }
}

TEST(SiteEntryTextTest, PlainTextComesFromMarkdownElseHTMLElseStoredText) {
    const struct {
        std::string_view name;
        std::optional<std::string> markdown;
        std::string html, plainText, expected;
    } rows[] = {
        {"markdown wins over html", "# Hello\n\nSome *emphasis* here.", "<p>Other</p>", "stored",
         "Hello Some emphasis here."},
        {"empty markdown still wins", "", "<p>Imported body</p>", "stored", ""},
        {"blank markdown gives empty text", "  \n", "<p>Imported body</p>", "stored", ""},
        {"no markdown: html", std::nullopt, "<p>One</p><p>Two   words</p>", "stored", "One Two words"},
        {"no markdown, blank html is not empty", std::nullopt, "  ", "stored", ""},
        {"no markdown, no html: stored text", std::nullopt, "", "  stored as is ", "  stored as is "},
        {"markdown list", "- one\n- two\n", "", "", "one two"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SiteEntry entry;
        entry.markdown = row.markdown;
        entry.html = row.html;
        entry.plainText = row.plainText;
        EXPECT_EQ(SiteEntryText::resolvedPlainText(entry), row.expected);
    }
}

TEST(SiteEntryTextTest, ResolvingPlainTextChangesOnlyThePlainText) {
    SiteEntry entry;
    entry.id = "e1";
    entry.title = "Title";
    entry.slug = "title";
    entry.html = "<p>Old <b>html</b></p>";
    entry.markdown = "New **text**";
    entry.plainText = "stale";
    entry.excerpt = "Excerpt";
    entry.tagIDs = {"t"};

    SiteEntry expected = entry;
    expected.plainText = "New text";
    EXPECT_EQ(SiteEntryText::resolvingPlainText(entry), expected);
}

TEST(SiteEntryTextTest, ResolvingWithThePageMarkdownGivesTheTextAndTheRenderedPage) {
    const struct {
        std::string_view name;
        std::optional<std::string> markdown;
        std::string html, pageMarkdown;
    } rows[] = {
        {"the page shows the markdown", "# Hi\n\nSome *words* <b>raw</b>.", "", "# Hi\n\nSome *words* <b>raw</b>."},
        {"mathematics", "Math \\(x^2\\) here", "", "Math \\(x^2\\) here"},
        {"sections around the body", "Body words.", "", "Before.\n\nBody words.\n\nAfter."},
        {"no markdown: html", std::nullopt, "<p>Imported <i>body</i></p>", "Imported *body*"},
        {"empty markdown", "", "<p>Imported</p>", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SiteEntry entry;
        entry.markdown = row.markdown;
        entry.html = row.html;
        entry.plainText = "stale";
        const SiteEntryText::RenderedEntry rendered = SiteEntryText::resolvingPlainText(entry, row.pageMarkdown);
        EXPECT_EQ(rendered.entry, SiteEntryText::resolvingPlainText(entry));
        EXPECT_EQ(rendered.html, MarkdownRenderer::html(row.pageMarkdown));
    }
}

}  // namespace
}  // namespace loomwright
