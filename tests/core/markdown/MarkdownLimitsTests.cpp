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
         "> [x]: decoy\n\n[x]: /" + std::string(20'000, 'a') + "\n\n" + times("[x] ", 50'000)},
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
        EXPECT_EQ(testing::firstDifference(MarkdownRenderer::html(markdown), testing::libraryHTML(markdown)), std::nullopt);
    }
}

// Image openers left open while links close behind them cost the library the square of
// their number: past the bound they are text, and links and code stay as they are.
TEST(MarkdownLimitsTest, MakesImageOpenersPastTheBoundText) {
    const std::string markdown = "`![code](a.png)` " + times("![[]()", 20'000) + "\n\n![kept](/a.png)\n";
    const std::string html = MarkdownRenderer::html(markdown);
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
        {"a decoy in a code block", "```\n[x]: decoy\n```\n\n[x]: " + address + "\n\n" + times("[x] ", 50'000),
         "<pre><code>[x]: decoy\n</code></pre>"},
        {"two definitions of one label",
         "[x]: " + address + "\n[X]: /other\n\n`[x]` " + times("[x] ", 50'000) + "\n\n    [x]: code\n",
         "<code>[x]</code>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string html = MarkdownRenderer::html(row.markdown);
        const std::vector<std::string> links = attributes(html, "a", "href");
        EXPECT_GT(links.size(), 100u);
        EXPECT_LT(links.size(), 50'000u);
        for (const std::string& link : links) ASSERT_EQ(link, address);
        EXPECT_LT(html.size(), std::size_t{64} << 20);
        EXPECT_EQ(html.find('\\'), std::string::npos);
        EXPECT_NE(html.find(row.code), std::string::npos);
    }
}

}  // namespace
}  // namespace loomwright
