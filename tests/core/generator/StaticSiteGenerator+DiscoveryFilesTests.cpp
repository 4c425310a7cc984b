/*
 * Pins the text that robotsFile, llmsText and llmsFullText return for a site described in memory.
 * Small builders make the site, its discovery settings and its entries, and the tests hand these
 * to the generator and compare the returned strings. The robots tests measure against one
 * reference text, as a whole, by line position or by prefix and length, so a change in the number
 * or order of its lines reaches several of them. The tests for the two Markdown files share a
 * fixture that gtest builds anew for each test, which is why a test may alter its site freely. The
 * last test renders the Markdown to HTML and checks the links a reader would get.
 */
#include "core/generator/StaticSiteGenerator+DiscoveryFiles.h"

#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/support/HTMLDocument.h"
#include "core/support/HTMLSelector.h"
#include "support/LibraryHTML.h"

namespace loomwright {
namespace {

constexpr std::string_view defaultRobots =
    "User-agent: *\n"
    "Allow: /\n"
    "Content-Signal: search=yes, ai-input=yes, ai-train=no, use=reference\n"
    "\n"
    "User-agent: OAI-SearchBot\n"
    "Allow: /\n"
    "\n"
    "User-agent: Amazonbot\n"
    "User-agent: Applebot-Extended\n"
    "User-agent: Bytespider\n"
    "User-agent: CCBot\n"
    "User-agent: ClaudeBot\n"
    "User-agent: Google-Extended\n"
    "User-agent: GPTBot\n"
    "User-agent: meta-externalagent\n"
    "Disallow: /\n"
    "\n"
    "Sitemap: https://example.com/sitemap.xml\n";

// Without an argument the site has no discovery settings at all, which is a different input from
// settings that happen to equal the defaults. The base address ends in a slash, and the expected
// sitemap line still has a single slash before the file name.
LoomwrightSite site(std::optional<SiteDiscoverySettings> discovery = std::nullopt) {
    LoomwrightSite result;
    result.title = "Field Notes";
    result.description = "Notes from the field.";
    result.locale = "en";
    result.baseURL = "https://example.com/";
    result.discovery = std::move(discovery);
    return result;
}

// Sets only the four values that shape the robots text; the remaining settings keep their
// defaults. Designated initialisers must follow the order in which the struct declares its
// members, so these cannot be reordered freely.
SiteDiscoverySettings discovery(bool searchIndexing, bool aiAnswers, bool aiTraining, AIContentUse use) {
    return {.searchIndexing = searchIndexing, .aiAnswers = aiAnswers, .aiTraining = aiTraining, .aiContentUse = use};
}

SiteEntry entry(SiteEntryKind kind, std::string title, std::string slug) {
    SiteEntry result;
    // The id is copied from the slug here, before the slug is moved from below. With the two steps
    // swapped, the id would be taken from a moved-from string.
    result.id = slug;
    result.kind = kind;
    result.title = std::move(title);
    result.slug = std::move(slug);
    return result;
}

// Splits text at newlines. A final newline adds no empty element, so the result is the same with
// or without one, and tests that care about it check the end of the text separately.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) result.push_back(line);
    return result;
}

// A missing settings object must give the same text as the reference, and an empty base address
// must leave a sitemap path that starts at the root.
TEST(StaticSiteGeneratorRobotsTest, UsesTheDefaultsWithoutDiscoverySettings) {
    EXPECT_EQ(StaticSiteGenerator::robotsFile(site()), defaultRobots);

    LoomwrightSite bare = site();
    bare.baseURL = "";
    const std::string text = StaticSiteGenerator::robotsFile(bare);
    EXPECT_TRUE(text.ends_with("\n\nSitemap: /sitemap.xml\n")) << text;
}

// The rows run through all eight combinations of the three switches. Each switch decides one rule
// line and one part of the signal line: with (false, true, false) the general rule becomes
// "Disallow: /", the answers group keeps "Allow: /" and the training group keeps "Disallow: /".
// The content use shows up in the signal line alone.
TEST(StaticSiteGeneratorRobotsTest, FollowsEachDiscoverySetting) {
    const struct {
        SiteDiscoverySettings settings;
        std::string_view general, contentSignal, answers, training;
    } rows[] = {
        {discovery(true, true, false, AIContentUse::reference), "Allow: /",
         "search=yes, ai-input=yes, ai-train=no, use=reference", "Allow: /", "Disallow: /"},
        {discovery(false, true, false, AIContentUse::reference), "Disallow: /",
         "search=no, ai-input=yes, ai-train=no, use=reference", "Allow: /", "Disallow: /"},
        {discovery(true, false, false, AIContentUse::immediate), "Allow: /",
         "search=yes, ai-input=no, ai-train=no, use=immediate", "Disallow: /", "Disallow: /"},
        {discovery(true, true, true, AIContentUse::full), "Allow: /",
         "search=yes, ai-input=yes, ai-train=yes, use=full", "Allow: /", "Allow: /"},
        {discovery(false, false, false, AIContentUse::immediate), "Disallow: /",
         "search=no, ai-input=no, ai-train=no, use=immediate", "Disallow: /", "Disallow: /"},
        {discovery(false, false, true, AIContentUse::reference), "Disallow: /",
         "search=no, ai-input=no, ai-train=yes, use=reference", "Disallow: /", "Allow: /"},
        {discovery(false, true, true, AIContentUse::full), "Disallow: /",
         "search=no, ai-input=yes, ai-train=yes, use=full", "Allow: /", "Allow: /"},
        {discovery(true, false, true, AIContentUse::reference), "Allow: /",
         "search=yes, ai-input=no, ai-train=yes, use=reference", "Disallow: /", "Allow: /"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.contentSignal);
        const std::string text = StaticSiteGenerator::robotsFile(site(row.settings));
        const std::vector<std::string> got = lines(text);
        // This must be an assertion that stops the test, because the fixed indexes below would
        // read past the end of a shorter vector.
        ASSERT_EQ(got.size(), 18u) << text;
        EXPECT_EQ(got[1], row.general);
        EXPECT_EQ(got[2], "Content-Signal: " + std::string(row.contentSignal));
        EXPECT_EQ(got[5], row.answers);
        EXPECT_EQ(got[15], row.training);
        // Everything else is the default text, line for line.
        const std::vector<std::string> defaults = lines(std::string(defaultRobots));
        // These are the 14 positions left once 1, 2, 5 and 15 are taken out, so together with the
        // checks above every line is compared.
        for (const std::size_t index : {0, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 17})
            EXPECT_EQ(got[index], defaults[index]) << "line " << index;
        // The split into lines hides a missing final newline, so it is checked on the unsplit
        // text.
        EXPECT_TRUE(text.ends_with(".xml\n"));
    }
}

// Rules made up of white space alone, a no-break space included, add neither the comment nor a
// blank line. Otherwise only the outer white space goes: in the last row the empty line and the
// indentation before "Disallow" survive, while the spaces after "/x" do not.
TEST(StaticSiteGeneratorRobotsTest, AppendsTheOwnersRulesTrimmedAfterAComment) {
    const struct {
        std::string_view rules, expectedTail;
    } rows[] = {
        {"", "/sitemap.xml\n"},
        {" \n\t\r\n \u00A0", "/sitemap.xml\n"},
        {"User-agent: Foo\nDisallow: /private",
         "/sitemap.xml\n\n# Additional rules from Loomwright\nUser-agent: Foo\nDisallow: /private\n"},
        {"\n\n  User-agent: Foo\n\n  Disallow: /x  \n\n\n",
         "/sitemap.xml\n\n# Additional rules from Loomwright\nUser-agent: Foo\n\n  Disallow: /x\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.rules);
        SiteDiscoverySettings settings = discovery(true, true, false, AIContentUse::reference);
        settings.customRobotsRules = row.rules;
        const std::string text = StaticSiteGenerator::robotsFile(site(settings));
        // Prefix, ending and length together fix the whole text. The prefix leaves out the last
        // newline, and the expected ending starts again at "/sitemap.xml", so the two overlap. The
        // length is therefore the reference without its 13-character tail plus the expected
        // ending, which leaves no room for extra text between them.
        EXPECT_TRUE(text.starts_with(defaultRobots.substr(0, defaultRobots.size() - 1)));
        EXPECT_TRUE(text.ends_with(row.expectedTail)) << text;
        const std::size_t defaultTail = std::string_view("/sitemap.xml\n").size();
        EXPECT_EQ(text.size(), defaultRobots.size() - defaultTail + row.expectedTail.size());
    }
}

// Line breaks in the base address would otherwise start new robots rules. Each break becomes one
// space, with "\r\n" counting as a single break, and the slash at the end of the address merges
// with the one before "sitemap.xml". The count of 18 shows that no line was added.
TEST(StaticSiteGeneratorRobotsTest, KeepsTheSitemapLineOneLineWhateverTheBaseAddress) {
    LoomwrightSite hostile = site();
    hostile.baseURL = "https://example.com\nUser-agent: *\r\nAllow: /";
    const std::vector<std::string> got = lines(StaticSiteGenerator::robotsFile(hostile));
    ASSERT_EQ(got.size(), 18u);
    EXPECT_EQ(got.back(), "Sitemap: https://example.com User-agent: * Allow: /sitemap.xml");
}

// A small site with both files enabled: two pages (one in a second language) and three
// posts whose dates order them differently in the two files.
class StaticSiteGeneratorLLMSTest : public ::testing::Test {
protected:
    // Each entry covers a different source of text. "About" has an excerpt and Markdown with outer
    // blank lines, "New" has HTML but no Markdown, and "Only updated" has an excerpt of three
    // spaces beside a plain text that must not appear.
    StaticSiteGeneratorLLMSTest() {
        SiteDiscoverySettings settings = discovery(true, true, false, AIContentUse::reference);
        settings.generatesLLMSText = true;
        settings.generatesLLMSFullText = true;
        settings.llmsIntroduction = "\n  We write about birds.\n\nAnd trees.  \n";
        notes = site(settings);

        SiteEntry about = entry(SiteEntryKind::page, "About", "about");
        about.excerpt = "Who we are.";
        about.markdown = "\n\n  # About us\n\nHello.\n\n";
        SiteEntry old = entry(SiteEntryKind::post, "Old", "old");
        // Published first but updated last of all, so an order that looked at the update date
        // would put this post at the top.
        old.publishedAt = "2023-01-01T00:00:00Z";
        old.updatedAt = "2025-01-01T00:00:00Z";
        old.plainText = "Old text.";
        old.markdown = "Old *text*.";
        SiteEntry updated = entry(SiteEntryKind::post, "Only updated", "updated");
        updated.updatedAt = "2024-06-01T00:00:00Z";
        updated.excerpt = "   ";
        updated.plainText = "Not used.";
        updated.markdown = "Updated.";
        SiteEntry fresh = entry(SiteEntryKind::post, "New", "new");
        fresh.publishedAt = "2024-05-01T00:00:00Z";
        fresh.plainText = "New text.";
        fresh.html = "<p>New <strong>text</strong>.</p>";
        SiteEntry contact = entry(SiteEntryKind::page, "Kontakt", "kontakt");
        contact.languageCode = "de";
        contact.excerpt = "Schreiben Sie uns.";
        contact.markdown = "Kontakt.";
        // The order matters: pages and entries without a publication date are expected in the
        // sequence given here, and a later test picks the two pages by index 0 and 4.
        entries = {about, old, updated, fresh, contact};
    }

    LoomwrightSite notes;
    std::vector<SiteEntry> entries;
};

// Posts are ordered by publication date, with the update date standing in only where there is
// none. That gives June 2024 for "Only updated", May 2024 for "New" and January 2023 for "Old",
// whose 2025 update is ignored. The blank excerpt still counts as one, so its three spaces are
// written and the plain text is not used.
TEST_F(StaticSiteGeneratorLLMSTest, ListsPagesInOrderAndArticlesNewestFirst) {
    EXPECT_EQ(StaticSiteGenerator::llmsText(notes, entries),
              "# Field Notes\n"
              "\n"
              "> Notes from the field.\n"
              "\n"
              "We write about birds.\n"
              "\n"
              "And trees.\n"
              "\n"
              "## Pages\n"
              "\n"
              "- [About](https://example.com/about/): Who we are.\n"
              "- [Kontakt](https://example.com/de/kontakt/): Schreiben Sie uns.\n"
              "\n"
              "## Articles\n"
              "\n"
              "- [Only updated](https://example.com/updated/):    \n"
              "- [New](https://example.com/new/): New text.\n"
              "- [Old](https://example.com/old/): Old text.\n"
              "\n"
              "## Optional\n"
              "\n"
              "- [Complete public content](https://example.com/llms-full.txt): "
              "Full Markdown for the public entries listed above.\n");
}

// Here only the publication date orders the entries, and pages and posts are mixed. "New" and
// "Old" come first, then the three entries without that date in their given order, so "Only
// updated" falls behind "About". The text of "New" is converted from its HTML.
TEST_F(StaticSiteGeneratorLLMSTest, GivesTheCompleteMarkdownNewestPublicationFirst) {
    EXPECT_EQ(StaticSiteGenerator::llmsFullText(notes, entries),
              "# Field Notes \u2014 Complete public content\n"
              "\n"
              "> Notes from the field.\n"
              "\n"
              "## New\n\nSource: https://example.com/new/\n\nNew **text**.\n"
              "\n---\n\n"
              "## Old\n\nSource: https://example.com/old/\n\nOld *text*.\n"
              "\n---\n\n"
              "## About\n\nSource: https://example.com/about/\n\n# About us\n\nHello.\n"
              "\n---\n\n"
              "## Only updated\n\nSource: https://example.com/updated/\n\nUpdated.\n"
              "\n---\n\n"
              "## Kontakt\n\nSource: https://example.com/de/kontakt/\n\nKontakt.\n");
}

// The quote line stays even when the description is empty, while a blank introduction leaves
// nothing behind. The full text ends in three newlines because the blank line after the head and
// the final newline are written around an empty body.
TEST_F(StaticSiteGeneratorLLMSTest, WritesOnlyTheHeadForASiteWithoutEntries) {
    notes.description = "";
    notes.discovery->llmsIntroduction = " \n ";
    notes.discovery->generatesLLMSFullText = false;
    EXPECT_EQ(StaticSiteGenerator::llmsText(notes, {}), "# Field Notes\n\n> \n");
    EXPECT_EQ(StaticSiteGenerator::llmsText(site(), {}), "# Field Notes\n\n> Notes from the field.\n");
    EXPECT_EQ(StaticSiteGenerator::llmsFullText(site(), {}),
              "# Field Notes \u2014 Complete public content\n\n> Notes from the field.\n\n\n");
}

// The link to the full text depends on the settings, so a site without them gets no "Optional"
// section. With no posts, the "Articles" heading is left out as well.
TEST_F(StaticSiteGeneratorLLMSTest, LeavesOutIntroductionAndOptionalLinkWithoutDiscoverySettings) {
    const std::vector<SiteEntry> pagesOnly = {entries[0], entries[4]};
    const std::string text = StaticSiteGenerator::llmsText(site(), pagesOnly);
    EXPECT_EQ(text,
              "# Field Notes\n\n> Notes from the field.\n\n## Pages\n\n"
              "- [About](https://example.com/about/): Who we are.\n"
              "- [Kontakt](https://example.com/de/kontakt/): Schreiben Sie uns.\n");
}

// The limit counts characters as a reader sees them. Cutting at 180 code points would keep only 90
// of the accented letters, and cutting at 180 bytes only 60. Nothing such as an ellipsis marks the
// cut, and an empty text leaves just the space after the colon.
TEST_F(StaticSiteGeneratorLLMSTest, SummarisesWithTheFirst180CharactersOfThePlainText) {
    std::string decomposed;
    for (int index = 0; index < 200; ++index) decomposed += "e\u0301";  // one character, two code points
    std::string expectedDecomposed;
    for (int index = 0; index < 180; ++index) expectedDecomposed += "e\u0301";
    const struct {
        std::string plainText, expectedSummary;
    } rows[] = {
        {std::string(500, 'a'), std::string(180, 'a')},
        {decomposed, expectedDecomposed},
        {"Short.", "Short."},
        {"", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.plainText.size());
        SiteEntry post = entry(SiteEntryKind::post, "Post", "post");
        post.plainText = row.plainText;
        const std::string text = StaticSiteGenerator::llmsText(site(), {post});
        EXPECT_TRUE(text.ends_with("- [Post](https://example.com/post/): " + row.expectedSummary + "\n")) << text;
    }
}

// Titles, descriptions and excerpts each belong on one line, so a run of line breaks shrinks to
// one space, including the Unicode separators U+2028 and U+0085. Brackets in a title are escaped
// in the list, where it is link text, but not in the full text, where it is a heading.
TEST_F(StaticSiteGeneratorLLMSTest, KeepsUserTextOnTheLineItIsWrittenOn) {
    LoomwrightSite hostile = site();
    hostile.title = "Notes\n## Injected";
    hostile.description = "one\r\ntwo\u2028three";
    SiteEntry post = entry(SiteEntryKind::post, "A\n- [Fake](https://evil.example/)", "post");
    post.excerpt = "first\n\n\nsecond\u0085third";
    post.markdown = "Body\n\n## Its own heading\n";

    EXPECT_EQ(StaticSiteGenerator::llmsText(hostile, {post}),
              "# Notes ## Injected\n\n> one two three\n\n## Articles\n\n"
              "- [A - \\[Fake\\](https://evil.example/)](https://example.com/post/): first second third\n");
    // An address ends its link where it ends, whatever the slug holds.
    const SiteEntry odd = entry(SiteEntryKind::post, "Odd", "caf\u00e9 (x) [y]");
    EXPECT_TRUE(StaticSiteGenerator::llmsText(hostile, {odd}).ends_with(
        "- [Odd](https://example.com/caf%C3%A9%20%28x%29%20%5By%5D/): \n"));
    // The body is the author's Markdown and keeps its lines.
    EXPECT_EQ(StaticSiteGenerator::llmsFullText(hostile, {post}),
              "# Notes ## Injected \u2014 Complete public content\n\n> one two three\n\n"
              "## A - [Fake](https://evil.example/)\n\nSource: https://example.com/post/\n\n"
              "Body\n\n## Its own heading\n");
}

// A title is the text of its link, whatever Markdown it holds: read back as Markdown, each
// listed entry is one link with its title as text, to its own address.
TEST_F(StaticSiteGeneratorLLMSTest, TitlesAreEscapedAsLinkText) {
    const std::string_view titles[] = {
        "Close ] bracket",
        "[link](https://evil.example)",
        "![image](https://evil.example/x.png)",
        "<https://evil.example> and <b>bold</b>",
        "Back\\slash \\] and `code ]` and *stars* _under_ ~~gone~~",
        "AT&amp;T &#93;",
    };
    std::vector<SiteEntry> pages;
    for (std::size_t index = 0; index < std::size(titles); ++index)
        pages.push_back(entry(SiteEntryKind::page, std::string(titles[index]), "page-" + std::to_string(index)));
    const std::string text = StaticSiteGenerator::llmsText(site(), pages);

    static const HTMLSelector items = HTMLSelector::parse("li");
    static const HTMLSelector links = HTMLSelector::parse("a");
    const HTMLDocument document = HTMLDocument::parseFragment(testing::libraryHTML(text));
    const std::vector<HTMLNode> listed = document.select(items);
    ASSERT_EQ(listed.size(), std::size(titles)) << text;
    for (std::size_t index = 0; index < listed.size(); ++index) {
        SCOPED_TRACE(titles[index]);
        const std::vector<HTMLNode> found = listed[index].select(links);
        // The count alone is not enough. Markdown does not allow a link inside a link, so an
        // unescaped title could still give one link, but the wrong one; the text and the address
        // below rule that out.
        ASSERT_EQ(found.size(), 1u) << text;
        EXPECT_EQ(found[0].rawText(), titles[index]);
        EXPECT_EQ(found[0].attribute("href"), "https://example.com/page-" + std::to_string(index) + "/");
    }
}

}  // namespace
}  // namespace loomwright
