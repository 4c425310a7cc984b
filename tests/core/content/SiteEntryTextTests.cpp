/*
 * Checks how an entry's body becomes plain text. textContent reduces HTML to its words,
 * resolvedPlainText picks the source of the text and fills in reusable blocks, and
 * resolvingPlainText returns the entry with that text put in, on request together with the
 * rendered page. Blocks come in through a SiteContentComposer::BlockIndex or through the site that
 * holds them, and both ways must give the same text.
 */
#include "core/content/SiteEntryText.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/markdown/MarkdownRenderer.h"

namespace loomwright {
namespace {

// This list lives at namespace scope, so an index built from it inside a test cannot outlive the
// blocks it was built from.
const std::vector<SiteReusableBlock> noBlocks;

// Block elements and line breaks separate words, but inline marks do not: "in<b>line</b>" stays
// one word, while "line<br>break" becomes two. Character references are decoded without being read
// as markup, so "&lt;tag&gt;" appears as the text <tag>. Script content is left out.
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

// Each source is tested for presence, not for useful content. Markdown that is empty or blank
// still wins and gives an empty text, and HTML of two spaces does the same. Only with no Markdown
// and an empty HTML string is the stored text used, and then it is returned as it is, outer spaces
// included.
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
        EXPECT_EQ(SiteEntryText::resolvedPlainText(entry, SiteContentComposer::BlockIndex(noBlocks)), row.expected);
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

    // Only plainText differs in the expected entry. The HTML says something else than the
    // Markdown, and it must come back untouched all the same.
    SiteEntry expected = entry;
    expected.plainText = "New text";
    EXPECT_EQ(SiteEntryText::resolvingPlainText(entry, SiteContentComposer::BlockIndex(noBlocks)), expected);
}

// The text is the body as its page shows it: every marker replaced by its block's text, or
// by nothing where no block has that identifier; never the marker itself.
TEST(SiteEntryTextTest, PlainTextHoldsTheBlocksTheBodyNames) {
    // Two blocks have the id sign, and the first one counts. The block outer names itself, and
    // that inner marker is replaced by nothing instead of being expanded again, so outer reads
    // "Before Signed, the editors."
    const std::vector<SiteReusableBlock> blocks = {
        {.id = "sign", .name = "Sign-off", .markdown = "Signed, *the editors*."},
        {.id = "outer", .name = "Outer", .markdown = "Before {{block:sign}} {{block:outer}}"},
        {.id = "sign", .name = "Later duplicate", .markdown = "Never shown."},
    };
    const struct {
        std::string_view name;
        std::optional<std::string> markdown;
        std::string html, expected;
    } rows[] = {
        {"markdown ending with a block", "Body words.\n\n{{block:sign}}", "", "Body words. Signed, the editors."},
        {"a block twice and nested", "{{block:outer}}\n\n{{block:sign}}", "",
         "Before Signed, the editors. Signed, the editors."},
        {"a marker naming no block", "Body words.\n\n{{block:gone}}", "", "Body words."},
        {"only a missing block", "{{block:gone}}", "", ""},
        {"not a marker", "{{ block:sign}} and {{BLOCK:sign}}", "", "{{ block:sign}} and {{BLOCK:sign}}"},
        {"html naming a block", std::nullopt, "<p>Imported.</p><p>{{block:sign}}</p>",
         "Imported. Signed, the editors."},
        {"html naming no block", std::nullopt, "<p>Imported.</p><p>{{block:gone}}</p>", "Imported."},
    };
    // One index serves all rows, and one row names sign both directly and through outer, so
    // looking up a block must not use it up.
    const SiteContentComposer::BlockIndex index(blocks);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SiteEntry entry;
        entry.markdown = row.markdown;
        entry.html = row.html;
        // No row expects this value. A fall back to the stored text would therefore show up, even
        // in the row whose expected text is empty.
        entry.plainText = "stored";
        EXPECT_EQ(SiteEntryText::resolvedPlainText(entry, index), row.expected);
        LoomwrightSite site;
        site.reusableBlocks = blocks;
        EXPECT_EQ(SiteEntryText::resolvedPlainText(entry, site), row.expected);
    }
}

// The page Markdown may hold more than the entry's own body. In the row with sections the rendered
// page includes "Before." and "After.", while the entry's text comes from its body alone and stays
// "Body words."
TEST(SiteEntryTextTest, ResolvingWithThePageMarkdownGivesTheTextAndTheRenderedPage) {
    const std::vector<SiteReusableBlock> signOff = {{.id = "sign", .name = "Sign-off", .markdown = "Signed."}};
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
        {"a block in the body", "Body.\n\n{{block:sign}}", "", "Body.\n\n{{block:sign}}"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SiteEntry entry;
        entry.markdown = row.markdown;
        entry.html = row.html;
        entry.plainText = "stale";
        const SiteContentComposer::BlockIndex blocks(signOff);
        const SiteEntryText::RenderedEntry rendered =
            SiteEntryText::resolvingPlainText(entry, row.pageMarkdown, blocks);
        // The combined call is held against the two separate calls instead of fixed strings, so it
        // must stay equal to doing both steps one after the other.
        EXPECT_EQ(rendered.entry, SiteEntryText::resolvingPlainText(entry, blocks));
        // The renderer receives the Markdown without the blocks. In the last row the marker is
        // thus replaced in the entry's text, but not in the expected HTML.
        EXPECT_EQ(rendered.html, MarkdownRenderer::html(row.pageMarkdown));
    }
}

}  // namespace
}  // namespace loomwright
