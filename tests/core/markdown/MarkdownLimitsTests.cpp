#include "core/markdown/MarkdownLimits.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CorpusGenerator.h"
#include "core/markdown/MarkdownRenderer.h"

namespace loomwright {
namespace {

std::string times(std::string_view text, int count) {
    std::string result;
    for (int index = 0; index < count; ++index) result += text;
    return result;
}

TEST(MarkdownLimitsTest, LeavesWritersDocumentsAsTheyStand) {
    std::vector<std::string> documents = {
        "A gallery: " + times("[![photo](/assets/a.jpg)](/assets/a.jpg) ", 300),
        times("See [the notes][n] and [again][N], ![diagram][d].\n\n", 200) +
            "[n]: https://example.com/notes \"It's a title\"\n[d]: /assets/d.png 'Diagram'\n",
        "[ẞ]: /sharp-s\n\n" + times("[ss] ", 50),
    };
    for (const SiteEntry& entry : bench::makeCorpusSite(200, 5).entries)
        if (entry.markdown) documents.push_back(*entry.markdown);
    for (const std::string& markdown : documents) {
        SCOPED_TRACE(markdown.substr(0, 80));
        EXPECT_EQ(MarkdownLimits::bounded(markdown), std::nullopt);
    }
}

TEST(MarkdownLimitsTest, MakesCostlyMarkupLiteral) {
    const std::string longAddress = "/" + std::string(10'000, 'x');
    const struct {
        std::string_view name;
        std::string markdown, bounded;
    } rows[] = {
        {"image openers left open while links close", times("![[]()", 5000), times("!\\[[]()", 5000)},
        {"only the costly stretch",
         "![kept](/a.png)\n\n" + times("![[]()", 5000) + "\n\n![kept too](/b.png)",
         "![kept](/a.png)\n\n" + times("!\\[[]()", 5000) + "\n\n![kept too](/b.png)"},
        {"a long address used over and over",
         "[a]: " + longAddress + "\n[b]: /short\n\n" + times("[a]", 3000) + "[b]",
         "\\[a]: " + longAddress + "\n[b]: /short\n\n" + times("[a]", 3000) + "[b]"},
        {"a title running on over the next line",
         "[a]: /u 'title\n[z]: " + longAddress + "'\n\n" + times("[a]", 3000),
         "\\[a]: /u 'title\n[z]: " + longAddress + "'\n\n" + times("[a]", 3000)},
        {"labels alike once case folded", "> [ẞ]: " + longAddress + "\n\n" + times("[ss]", 3000),
         "> \\[ẞ]: " + longAddress + "\n\n" + times("[ss]", 3000)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<std::string> bounded = MarkdownLimits::bounded(row.markdown);
        ASSERT_TRUE(bounded.has_value());
        EXPECT_TRUE(*bounded == row.bounded);
    }
}

// Each use of a reference copies its address into the document and the page: a short text
// must not become a page of many megabytes.
TEST(MarkdownLimitsTest, AReferenceUsedOverAndOverKeepsThePageShort) {
    const std::string markdown = "[a]: /" + std::string(10'000, 'x') + "\n\n" + times("[a]", 3000);
    const std::string html = MarkdownRenderer::html(markdown);
    EXPECT_LT(html.size(), 4 * markdown.size());
    EXPECT_EQ(html.find("<a href"), std::string::npos);
}

}  // namespace
}  // namespace loomwright
