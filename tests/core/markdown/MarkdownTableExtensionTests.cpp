#include "core/markdown/MarkdownTableExtension.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

#include <cmark-gfm.h>
#include <gtest/gtest.h>

#include "core/markdown/MarkdownRenderer.h"
#include "support/LibraryHTML.h"

namespace loomwright {
namespace {

using testing::occurrences;

TEST(MarkdownTableExtensionTest, WritesEveryTableAsTheLibrarysOwnExtensionDoes) {
    const std::string_view documents[] = {
        "| a | b | c | d |\n|:--|:-:|--:|---|\n| 1 | 2 | 3 | 4 |",
        "a|b\n-|-\nc|d",
        "| a \\| b | `c \\| d` |\n|---|---|\n| x \\\\| y | z \\\\\\| w |",
        "| *em* | **strong** | ~~del~~ | [link](/u \"t\") | ![i](/i.png) |\n|-|-|-|-|-|\n"
        "| www.example.com | <b>raw</b> | `code` | &amp; &copy; | x@y.z |",
        "| header | only |\n| --- | --- |",
        "| a | b |\n|---|---|\n| 1 | 2 |\n\nafter a blank line",
        "| a | b |\n|---|---|\n| 1 | 2 |\n> a quote\n\n| a |\n|---|\n# heading\n\n| a |\n|---|\n- item",
        "| a | b |\n|---|---|\n| 1 | 2 |\n    indented\n\n| a |\n|---|\n```\nfence\n```\n\n| a |\n|---|\n***",
        "- | a | b |\n  |---|---|\n  | 1 | 2 |\n- next",
        // A header alone ending an item makes the list loose, in the library as here.
        "- | a | b |\n  |---|---|\n- next",
        "> | a | b |\n> |---|---|\n> | 1 | 2 |\nlazy | line\n\n> | a |\n> |---|\n>\n> after",
        "1. a | b\n   -- | --\n   c | d\n\n   more\n2. > x | y\n   > - | -",
        "| a | b | c |\n|---|---|---|\n| 1 |\n|\n| 1 | 2 | 3 | 4 | 5 |\n| | |",
        // The lines above the header stay a paragraph, its "\|" read as a pipe even in code,
        // and a reference definition among them is not one.
        "Words before\nand `code \\| here` *more*   \n| a | b |\n|---|---|\n| 1 | 2 |",
        "[ref]: /url\n| a |\n|---|\n\n[ref]",
        "| a | b |\n|---|\n| 1 | 2 |",
        "| a |\n| - |\n|\n| |\n||\nx",
        "| a |\n|:-|\n| \\\n| a\\ |",
        "\t| a |\t\n  | :-: |  \n|\x0B x \x0B|\f y \f|",
        "| a |\n|\f:-:|\n| b |",
        "| a | b |\r\n|---|---|\r\n| 1 | 2 |\r\n",
        "a | b\n--|--\n\n|a|\n:-\n\na\n:-:|\n\n| a |\n|-|-",
        // Malformed UTF-8 in a row, or anywhere above the header, means no table there.
        "| a |\n|---|\n| caf\xC3 |\n| b |",
        "caf\xC3\nsecond\n| a |\n|---|\n| b |",
        "| caf\xC3\xA9 | \xE2\x82\xAC | \xF0\x9F\x98\x80 |\n|-|-|-|\n| \xED\xA0\x80 |",
        // Rows of plain words, which are kept as text, among rows with markup, which are not.
        "| a | b |\n|:-|-:|\n| 1 | 2 |\n| 3 |\n| *4* | 5 |\n| 6 | 7 |\n| 8 | 9 | 10 |\n| `x` |\n| y |",
        "| a |\n|---|\n| *1* |\n| 2 |",
        "| plain www words | www.example.com | WwW.Example | x.www | 3.5 |\n|-|-|-|-|-|\n"
        "| plain www words | www.example.com | WwW.Example | x.www | 3.5 |",
        "- | a | b |\n  |---|---|\n  | 1 | 2 |\n  | 3 | 4 |\n- next\n\n"
        "- | a | b |\n  |---|---|\n  | *1* | 2 |\n  | 3 | 4 |\n\n- loose",
        "> | a |\n> |---|\n> | 1 |\n> | 2 |\nlazy\n\n| a |\n|---|\n| 1 |\n\n| b |\n|---|\n| 2 |",
        // After a plain row, lines where a block of the parser's own starts end the table.
        "| a |\n|---|\n| 1 |\n# heading\n\n| a |\n|---|\n| 1 |\n---\n\n| a |\n|---|\n| 1 |\n- item\n\n"
        "| a |\n|---|\n| 1 |\n1. item\n\n| a |\n|---|\n| 1 |\n    code\n\n| a |\n|---|\n| 1 |\n   | 2 |\n"
        "\n| a |\n|---|\n| 1 |\n+ b\n\n| a |\n|---|\n| 1 |\n1) b\n\n| a |\n|---|\n| 1 |\n= b\n| c |",
    };
    for (char character = ' '; character <= '~'; ++character) {
        const std::string cell = std::string("a") + character + "b " + character + " c" + character;
        const std::string row = "| " + cell + " | " + cell + " |\n";
        for (const std::string& markdown : {"| h | h |\n|---|---|\n" + row + row, "| h | h |\n|---|---|\n" + row}) {
            SCOPED_TRACE(markdown);
            EXPECT_EQ(MarkdownRenderer::html(markdown), testing::libraryHTML(markdown));
        }
    }
    for (const std::string_view markdown : documents) {
        SCOPED_TRACE(markdown);
        EXPECT_EQ(MarkdownRenderer::html(markdown), testing::libraryHTML(markdown));
    }
}

// A line of `count` cells, each `cell` between pipes.
std::string rowOfCells(std::size_t count, std::string_view cell) {
    std::string row = "|";
    row.reserve(count * (cell.size() + 1) + 2);
    for (std::size_t column = 0; column < count; ++column) row.append(cell).append("|");
    return row + "\n";
}

// Compares renderings too long to print from where they first differ. The library's own
// table extension takes seconds over these lines, past any document's bound, so the page
// the renderer gives depends on how busy the machine is; the reading that holds the
// extension to the library's rules is compared here, in this process, where no time limit
// applies.
void expectTheLibrarysRendering(const std::string& markdown) {
    EXPECT_EQ(testing::firstDifference(MarkdownRenderer::boundedReadingHTML(markdown), testing::libraryHTML(markdown)),
              std::nullopt);
}

// The library counts a row's cells in 16 bits and refuses a line of more: such a line is no
// header, no delimiter row, no row of a table's body, and no line above a header either.
// The library takes seconds for each of these lines, reading its cells again for each cell.
constexpr std::size_t cellCounts[] = {65'535, 65'536, 70'000};

TEST(MarkdownTableExtensionTest, AHeaderAndDelimiterRowOfMoreCellsThanTheLibraryCountsStayAParagraph) {
    for (const std::size_t count : cellCounts) {
        SCOPED_TRACE(count);
        const std::string markdown = rowOfCells(count, "") + rowOfCells(count, "-");
        expectTheLibrarysRendering(markdown);
    }
}

TEST(MarkdownTableExtensionTest, ARowOfMoreCellsThanTheLibraryCountsEndsTheTable) {
    for (const std::size_t count : cellCounts) {
        SCOPED_TRACE(count);
        const std::string markdown = "| a |\n|---|\n| b |\n" + rowOfCells(count, "") + "| c |\n";
        expectTheLibrarysRendering(markdown);
    }
}

TEST(MarkdownTableExtensionTest, ALineOfMoreCellsThanTheLibraryCountsAboveAHeaderLeavesNoTable) {
    for (const std::size_t count : cellCounts) {
        SCOPED_TRACE(count);
        const std::string markdown = "words\n" + rowOfCells(count, "") + "| a |\n|---|\n| b |\n";
        expectTheLibrarysRendering(markdown);
    }
}

// Documents made at random of lines that tables, the parser's other blocks and containers
// are made of, so that rows of plain text and rows with markup meet every block start,
// indentation, container and lazy line in every order.
TEST(MarkdownTableExtensionTest, WritesTablesAmongOtherBlocksAsTheLibrarysOwnExtensionDoes) {
    const std::string_view lines[] = {
        "| a | b |", "|---|:-:|", "a|b", "- | x |", "| *e* | f |", "| 1 |", "| 1 | 2 | 3 |", "text",
        "# h",       "---",       "- x", "1. y",    "    code",    "   | i |", "> | q |", "> |-|-|",
        "",          "www.x.y",   "|",   "  - a",   "```",         "| c\\| d |", "= b", "  |---|",
    };
    std::mt19937 random(20261214);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(lines) - 1);
    std::uniform_int_distribution<int> count(1, 14);
    for (int document = 0; document < 3'000; ++document) {
        std::string markdown;
        for (int line = count(random); line > 0; --line) markdown.append(lines[pick(random)]).append("\n");
        SCOPED_TRACE(markdown);
        ASSERT_EQ(MarkdownRenderer::html(markdown), testing::libraryHTML(markdown));
    }
}

// Counts the parser's allocations: a table that reads the paragraph above it again for
// every delimiter row under it allocates for every cell of every line it reads.
struct CountedMemory {
    static std::size_t& calls() {
        thread_local std::size_t count = 0;
        return count;
    }
    static void* zeroed(std::size_t count, std::size_t size) {
        ++calls();
        return std::calloc(count, size);
    }
    static void* resized(void* block, std::size_t size) {
        ++calls();
        return std::realloc(block, size);
    }
    static void released(void* block) { std::free(block); }
};

std::size_t allocationsToRender(std::string_view markdown) {
    cmark_mem memory{.calloc = &CountedMemory::zeroed, .realloc = &CountedMemory::resized, .free = &CountedMemory::released};
    const MarkdownTableExtension tables(markdown.size());
    CountedMemory::calls() = 0;
    cmark_parser* parser = cmark_parser_new_with_mem(CMARK_OPT_UNSAFE, &memory);
    cmark_parser_attach_syntax_extension(parser, tables.extension());
    cmark_parser_feed(parser, markdown.data(), markdown.size());
    cmark_node* document = cmark_parser_finish(parser);
    char* html = cmark_render_html_with_mem(document, CMARK_OPT_UNSAFE, nullptr, &memory);
    memory.free(html);
    cmark_node_free(document);
    cmark_parser_free(parser);
    return CountedMemory::calls();
}

// Delimiter rows of two and three cells in turn under a header of three: none matches the
// line above it, so all of it is one paragraph that grows by a line with each of them.
TEST(MarkdownTableExtensionTest, DelimiterRowsUnderALongParagraphCostInProportionToIt) {
    const auto alternating = [](int lines) {
        std::string markdown = "a|b|c\n";
        for (int line = 0; line < lines; ++line) markdown += line % 2 ? "|-|-|-|\n" : "|-|-|\n";
        return markdown;
    };
    const std::string shorter = alternating(1'000);
    const std::string longer = alternating(4'000);
    EXPECT_EQ(MarkdownRenderer::html(shorter), testing::libraryHTML(shorter));
    EXPECT_LE(allocationsToRender(longer), 5 * allocationsToRender(shorter));
}

// A wide header over many one-word rows: the empty cells filled in stop at the document's
// share, and the rows after that keep only their own cells, on a page flagged as not the
// library's, whether the program or its worker renders it.
TEST(MarkdownTableExtensionTest, FillsInEmptyCellsOnlyUpToTheDocumentsShare) {
    const struct {
        int columns, rows;
    } rows[] = {
        {300, 100},     // all the empty cells, within the share every document gets
        {300, 2'000},   // past the share every document gets
        {300, 40'000},  // a share the size of the document
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.rows);
        std::string markdown;
        for (int column = 0; column < row.columns; ++column) markdown += "| h ";
        markdown += "|\n";
        for (int column = 0; column < row.columns; ++column) markdown += "|---";
        markdown += "|\n";
        for (int line = 0; line < row.rows; ++line) markdown += "w\n";
        const MarkdownRenderer::BoundedHTML rendered = MarkdownRenderer::boundedHTML(markdown);

        const auto empty = static_cast<std::size_t>((row.columns - 1) * row.rows);
        const std::size_t filled = std::min(empty, MarkdownTableExtension::fillableCells(markdown.size()));
        EXPECT_EQ(occurrences(rendered.html, "<td></td>"), filled);
        EXPECT_EQ(occurrences(rendered.html, "<td>w</td>"), static_cast<std::size_t>(row.rows));
        if (filled == empty) {
            EXPECT_EQ(rendered.html, testing::libraryHTML(markdown));
        } else {
            EXPECT_TRUE(rendered.html.ends_with("<tr>\n<td>w</td>\n</tr>\n</tbody>\n</table>\n"));
        }
        EXPECT_EQ(rendered.passedBound, filled < empty);
        EXPECT_EQ(MarkdownRenderer::passedBoundWhenLastRendered(markdown), filled < empty);
    }
}

}  // namespace
}  // namespace loomwright
