#include "core/markdown/MarkdownLimits.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "CorpusGenerator.h"
#include "core/markdown/MarkdownRenderer.h"
#include "core/markdown/MathMarkup.h"
#include "core/support/HTMLDocument.h"
#include "core/support/HTMLSelector.h"
#include "support/BadgeTable.h"
#include "support/LibraryHTML.h"

namespace loomwright {
namespace {

std::string times(std::string_view text, int count) {
    std::string result;
    for (int index = 0; index < count; ++index) result += text;
    return result;
}

// `make(index)` for each index below `count`.
template <typename Make>
std::string lines(int count, Make make) {
    std::string result;
    for (int index = 0; index < count; ++index) result += make(std::to_string(index));
    return result;
}

// Ours is the library's page wherever the library keeps clearly within its bound.
void expectLibrarysPage(std::string_view markdown) {
    const testing::LibraryRendering library = testing::libraryRendering(markdown);
    const MarkdownRenderer::BoundedHTML rendered = MarkdownRenderer::boundedHTML(markdown);
    if (!library.isClearlyWithinBound) return;
    EXPECT_FALSE(rendered.passedBound);
    EXPECT_EQ(testing::firstDifference(rendered.html, library.html), std::nullopt);
}

std::vector<std::string> attributes(const std::string& html, std::string_view selector, std::string_view name) {
    const HTMLDocument document = HTMLDocument::parseFragment(html);
    std::vector<std::string> values;
    for (const HTMLNode& node : document.select(HTMLSelector::parse(std::string(selector))))
        values.emplace_back(node.attribute(std::string(name)).value_or(""));
    return values;
}

// Documents that writers write, some long and full of references and images: each comes out
// exactly as the parser library renders it on its own.
TEST(MarkdownLimitsTest, LeavesWritersDocumentsAsTheLibraryRendersThem) {
    const std::string docsList = lines(1000, [](const std::string& i) {
        return "- item " + i + (std::stoi(i) % 28 == 0 ? " see [the docs]\n" : "\n");
    });
    std::vector<std::pair<std::string, std::string>> documents = {
        {"references with an apostrophe in their titles",
         lines(160, [](const std::string& i) { return "See [item " + i + "][ref" + i + "].\n\n"; }) +
             lines(160, [](const std::string& i) {
                 return "[ref" + i + "]: https://example.com/" + i + " \"Author's page\"\n";
             })},
        {"a definition right above a long tight list", "[the docs]: https://example.com/docs\n" + docsList},
        {"images in a long table", "| logo | name |\n| --- | --- |\n" + lines(3183, [](const std::string& i) {
             return "| ![logo" + i + "](img/" + i + ".png) | [name" + i + "](https://example.com/" + i + ") |\n";
         })},
        {"images in a long list", lines(3309, [](const std::string& i) {
             return "- ![badge](https://img.shields.io/b/" + i + ".svg) [project " + i + "](https://example.com/" + i +
                    ") - a tool.\n";
         })},
        {"a definition in a code block above its uses",
         "```markdown\n[the docs]: https://example.com/docs\n```\n\n" + docsList},
        {"image markup in code spans", lines(3400, [](const std::string& i) {
             return "- `![badge](b" + i + ".svg)` then [link](/" + i + ")\n";
         })},
        {"a decoy definition before a long one",
         "> [x]: decoy\n\n[x]: /" + std::string(20'000, 'a') + "\n\n" + times("[x] ", 25'000)},
        {"images closed as they open, in one long paragraph", times("![photo](/a.jpg) [link](/b) ", 20'000)},
        {"a gallery", "A gallery: " + times("[![photo](/assets/a.jpg)](/assets/a.jpg) ", 300)},
        {"labels alike once case folded", "[ẞ]: /sharp-s\n\n" + times("[ss] ", 50)},
    };
    // Mathematics is ours alone: the library leaves it to the Markdown rules.
    for (const SiteEntry& entry : bench::makeCorpusSite(200, 5).entries)
        if (entry.markdown && !MathMarkup::mayHoldExpressions(*entry.markdown))
            documents.push_back({entry.title, *entry.markdown});
    for (const auto& [name, markdown] : documents) {
        SCOPED_TRACE(name);
        expectLibrarysPage(markdown);
    }
}

// Image openers left open while links close behind them cost the library the square of
// their number, far past its limits here: the fallback makes them text, and links and code
// stay as they are.
TEST(MarkdownLimitsTest, MakesImageOpenersPastTheBoundText) {
    const std::string markdown = "`![code](a.png)` " + times("![[]()", 20'000) + "\n\n![kept](/a.png)\n";
    EXPECT_TRUE(MarkdownRenderer::boundedHTML(markdown).passedBound);
    const std::string html = MarkdownRenderer::boundedReadingHTML(markdown);
    EXPECT_NE(html.find("<code>![code](a.png)</code>"), std::string::npos);
    EXPECT_EQ(attributes(html, "img", "src"), std::vector<std::string>{"/a.png"});
    EXPECT_EQ(attributes(html, "a", "href").size(), 20'000u);
    EXPECT_EQ(html.find('\\'), std::string::npos);
}

// A definition used far more often than the page can hold: the uses past the bound stay
// text, every link keeps the definition the library chooses, and nothing in code changes.
TEST(MarkdownLimitsTest, ReferencesPastTheBoundStayText) {
    const std::string address = "/" + std::string(20'000, 'a');
    const struct {
        std::string_view name;
        std::string markdown;
        std::string_view code;
    } rows[] = {
        {"a decoy in a code block", "```\n[x]: decoy\n```\n\n[x]: " + address + "\n\n" + times("[x] ", 10'000),
         "<pre><code>[x]: decoy\n</code></pre>"},
        {"two definitions of one label",
         "[x]: " + address + "\n[X]: /other\n\n`[x]` " + times("[x] ", 10'000) + "\n\n    [x]: code\n",
         "<code>[x]</code>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(MarkdownRenderer::boundedHTML(row.markdown).passedBound);
        const std::string html = MarkdownRenderer::boundedReadingHTML(row.markdown);
        const std::vector<std::string> links = attributes(html, "a", "href");
        EXPECT_GT(links.size(), 100u);
        EXPECT_LT(links.size(), 10'000u);
        for (const std::string& link : links) ASSERT_EQ(link, address);
        EXPECT_LT(html.size(), std::size_t{64} << 20);
        EXPECT_EQ(html.find('\\'), std::string::npos);
        EXPECT_NE(html.find(row.code), std::string::npos);
    }
}

// Documents that the library renders within its limits, however long, and whatever a model
// of its cost would have foretold: badges and marks in long tables, image openers that no
// link closes, and footnote-like references by the thousand.
TEST(MarkdownLimitsTest, GivesTheLibrarysPageWhereverTheLibraryKeepsWithinItsLimits) {
    const std::string statusTable = testing::badgesInStatusTable();
    std::string supportTable = "| tool |" + times(" v |", 10) + "\n|" + times(" - |", 11) + "\n";
    for (int row = 0; row < 14'599; ++row) {
        supportTable += "| tool-" + std::to_string(row) + " |";
        for (int cell = 0; cell < 10; ++cell) supportTable += (row + cell) % 3 == 0 ? " [✗][n] |" : " [✓][y] |";
        supportTable += "\n";
    }
    supportTable += "\n[y]: https://example.com/" + std::string(50, 'y') + " \"" + std::string(90, 'Y') +
                    "\"\n[n]: https://example.com/" + std::string(50, 'n') + " \"" + std::string(90, 'N') + "\"\n";
    const std::string footnoteDefinitions =
        "[^1]: https://example.com/" + std::string(280, 'f') + "\n[^2]: /two\n[^3]: /three \"Three\"\n\n";
    std::string footnotes = footnoteDefinitions, footnotesInOneParagraph = footnoteDefinitions;
    while (footnotes.size() < 3'000'000) footnotes += "Text[^1] and[^2] more[^3].\n\n";
    while (footnotesInOneParagraph.size() < 3'000'000) footnotesInOneParagraph += "Text[^1] and[^2] more[^3].\n";

    const struct {
        std::string_view name;
        std::string markdown;
    } rows[] = {
        {"badges in a status table", statusTable},
        {"marks in a support table", supportTable},
        {"image openers no link closes, then an image",
         times("![", 8'500) + times("x[i]", 8'500) + " ![real](/r.png)\n"},
        {"footnote-like references", footnotes},
        {"footnote-like references in one paragraph", footnotesInOneParagraph},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        expectLibrarysPage(row.markdown);
    }
}

// Where the fallback makes markup text, it changes nothing that the library would read as
// raw HTML of any kind, as code or as an autolink.
TEST(MarkdownLimitsTest, FallbackLeavesRawHTMLCodeAndAutolinksAsWritten) {
    // Not at the start of a line, where each would open a block of raw HTML.
    const std::string raw =
        "Text <![CDATA[ keep [x] ]]> <?php echo $a[x]; ?> <!DOCTYPE [x]> `[x]` www.example.com/wiki/[x] "
        "https://example.com/[x] ";
    const struct {
        std::string_view name;
        std::string markdown;
    } rows[] = {
        {"image openers", raw + times("![[]()", 20'000) + "\n"},
        {"references", "[x]: /" + std::string(20'000, 'a') + "\n\n" + raw + times("[x] ", 10'000) + "\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(MarkdownRenderer::boundedHTML(row.markdown).passedBound);
        const std::string html = MarkdownRenderer::boundedReadingHTML(row.markdown);
        for (const std::string_view kept :
             {"<![CDATA[ keep [x] ]]>", "<?php echo $a[x]; ?>", "<!DOCTYPE [x]>", "<code>[x]</code>",
              "href=\"http://www.example.com/wiki/%5Bx%5D\"", "href=\"https://example.com/%5Bx%5D\""})
            EXPECT_NE(html.find(kept), std::string::npos) << kept;
        EXPECT_EQ(html.find("\\["), std::string::npos);
        EXPECT_EQ(html.find("%5C"), std::string::npos);
    }
}

// Inputs that end the library's process, or keep it busy for minutes: the program goes on,
// and the document comes within the bound from the fallback.
TEST(MarkdownLimitsTest, RendersInputsThatEndOrStallTheLibraryWithinTheBound) {
    // Labels that the library keeps apart and a case folding would merge: one defined with a
    // long address, the other used once; the defined one is used on and on.
    const std::string capital = "\xE1\xB2\x90", small = "\xE1\x83\x90";  // U+1C90, U+10D0
    const std::string address = "/" + std::string(20'000, 'a');
    const std::string endsTheLibrary =
        "[" + capital + "]: " + address + "\n\n[" + small + "]\n\n" + times("[" + capital + "] ", 70'000);
    const MarkdownRenderer::BoundedHTML ended = MarkdownRenderer::boundedHTML(endsTheLibrary);
    EXPECT_TRUE(ended.passedBound);
    // Whichever fallback gave the page, it holds no use but of the definition the library keeps.
    const std::vector<std::string> links = attributes(ended.html, "a", "href");
    EXPECT_LT(links.size(), 70'000u);
    for (const std::string& link : links) ASSERT_EQ(link, address);
    EXPECT_LT(ended.html.size(), std::size_t{64} << 20);

    const std::string stallsTheLibrary = times("*[a](b)* ", 30'000);
    const MarkdownRenderer::BoundedHTML stalled = MarkdownRenderer::boundedHTML(stallsTheLibrary);
    EXPECT_TRUE(stalled.passedBound);
    EXPECT_NE(stalled.html.find("*[a](b)* *[a](b)*"), std::string::npos);
    EXPECT_EQ(MarkdownRenderer::text(stallsTheLibrary).substr(0, 18), "*[a](b)* *[a](b)* ");
}

// The program's own definitions of the library's inline parsing and character marking are
// what the library calls: without them documents would be parsed one at a time and the
// fallback would hold nothing within bounds.
TEST(MarkdownLimitsTest, LibraryCallsTheProgramsDefinitions) {
    EXPECT_TRUE(MarkdownRenderer::libraryCallsProgram());
}

}  // namespace
}  // namespace loomwright
