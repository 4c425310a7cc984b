/*
 * Checks the HTML, plain text and image addresses that the Markdown renderer draws from a
 * document. Fixed tables pin down the exact markup, above all how mathematics is taken through the
 * Markdown rules and put back as spans or as plain attribute text. Elsewhere the expected value
 * comes from a second route: the HTML parser reading the rendered markup, or the parser library
 * rendering the same document by itself. Two tests repeat the work on several threads and count
 * differences, since the renderer reuses memory from one document to the next. The tests share
 * constants but no changing state, so they can run in any order.
 */
#include "core/markdown/MarkdownRenderer.h"

#include "CorpusGenerator.h"
#include "core/support/HTMLDocument.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/support/HTMLDocument.h"
#include "support/LibraryHTML.h"

namespace loomwright {
namespace {

// The exact opening tags expected around an expression. A change to the class names or to the
// order of attributes in the renderer's spans has to be repeated here and in the rows that spell
// the tag out.
constexpr std::string_view inlineSpan = R"(<span class="brae-math">)";
constexpr std::string_view displaySpan = R"(<span class="brae-math brae-math-display">)";

// Wraps the content as it stands: the caller includes the delimiters and writes characters such as
// < already escaped, as &lt;.
std::string inlineMath(std::string_view content) { return std::string(inlineSpan) + std::string(content) + "</span>"; }

// The image list has to agree with the markup, so the expected addresses are read from the
// rendered HTML and not written by hand. The rows mix images that count, such as those in links,
// tables and raw HTML, with image markup inside code, which produces no image.
TEST(MarkdownRendererTest, ImageSourcesAreWhatTheRenderedMarkupHolds) {
    const std::string_view rows[] = {
        "![Sea](/assets/sea.jpg) and ![](https://example.com/a.png?w=1&h=2 \"Title\")",
        "[![inside a link](/assets/in-link.png)](https://example.com)",
        "![ref][r]\n\n[r]: /assets/by-reference.png",
        "`![not an image](/assets/code.png)`\n\n    ![indented code](/assets/code.png)",
        "![spaces](</assets/sea view.jpg>) ![accent](/assets/café.jpg) ![entity](/a&amp;b.png)",
        "<img src=\"/assets/raw.png\"> and ![md](/assets/md.png)",
        "<p>\n<IMG SRC='/assets/upper.png'>\n</p>",
        "![]() ![empty]()",
        "Math \\(x^2\\) beside ![m](/assets/math.png)",
        "| a | b |\n|---|---|\n| ![t](/assets/table.png) | x |",
        "",
    };
    // Each row is rendered, parsed and searched for images, and the addresses found become the
    // expected list.
    for (const std::string_view markdown : rows) {
        SCOPED_TRACE(markdown);
        std::vector<std::string> rendered;
        // Kept whole while the loop reads its nodes, which point into it.
        const HTMLDocument document = HTMLDocument::parseFragment(MarkdownRenderer::html(markdown));
        // Selecting on the src attribute is what makes it sound to dereference the optional value.
        // The parser has already decoded character references, so the addresses are compared in
        // decoded form.
        for (const HTMLNode& image : document.select("img[src]")) rendered.emplace_back(*image.attribute("src"));
        // Comparing whole vectors also checks the order of the images and how often an address is
        // repeated.
        EXPECT_EQ(MarkdownRenderer::imageSources(markdown), rendered);
    }
}

// The markup is compared exactly, line ends included. Dollar signs do not mark mathematics. An
// empty pair of delimiters is no expression either, so the ordinary Markdown rules apply and the
// backslash escapes leave just the brackets.
TEST(MarkdownRendererTest, ConvertsTheGitHubDialectAndKeepsRawHTML) {
    const struct {
        std::string_view markdown, html;
    } rows[] = {
        {"", ""},
        {"# Title\n\nSome *text*.", "<h1>Title</h1>\n<p>Some <em>text</em>.</p>\n"},
        {"~~gone~~", "<p><del>gone</del></p>\n"},
        {"Visit www.example.com now", R"(<p>Visit <a href="http://www.example.com">www.example.com</a> now</p>)" "\n"},
        {"- [x] done\n- [ ] open",
         "<ul>\n<li><input type=\"checkbox\" checked=\"\" disabled=\"\" /> done</li>\n"
         "<li><input type=\"checkbox\" disabled=\"\" /> open</li>\n</ul>\n"},
        {"| a | b |\n|---|---|\n| 1 | 2 |",
         "<table>\n<thead>\n<tr>\n<th>a</th>\n<th>b</th>\n</tr>\n</thead>\n<tbody>\n<tr>\n<td>1</td>\n<td>2</td>\n"
         "</tr>\n</tbody>\n</table>\n"},
        // Embeds from imported posts must pass unfiltered.
        {"<div class=\"embed\"><iframe src=\"https://v.example/1\"></iframe></div>\n\n<script>x()</script>",
         "<div class=\"embed\"><iframe src=\"https://v.example/1\"></iframe></div>\n<script>x()</script>\n"},
        {"Dollars $x$ and $$y$$ stay", "<p>Dollars $x$ and $$y$$ stay</p>\n"},
        {R"(Empty \(\) and \[\])", "<p>Empty () and []</p>\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.markdown);
        EXPECT_EQ(MarkdownRenderer::html(row.markdown), row.html);
    }
}

// Markdown must not touch what is inside an expression: in the display row the underscore, the
// asterisks and the double backslash come out as written. The characters <, > and & are escaped
// for HTML, but quotes are not, since this is text and not an attribute. Delimiters written with
// doubled backslashes work too, and then the pairs inside are halved, so four backslashes come out
// as two.
TEST(MarkdownRendererTest, PutsMathematicsBackInEveryElement) {
    const struct {
        std::string markdown;  // owned: one row builds its text, which a view would outlive
        std::string html;
    } rows[] = {
        {R"(Euler: \(e^{i\pi}+1=0\))", "<p>Euler: " + inlineMath(R"(\(e^{i\pi}+1=0\))") + "</p>\n"},
        {R"(\(a<b & c>d\))", "<p>" + inlineMath(R"(\(a&lt;b &amp; c&gt;d\))") + "</p>\n"},
        {R"(Say \("x"\))", "<p>Say " + inlineMath(R"(\("x"\))") + "</p>\n"},  // quotes stay in text
        {"\\[\nx_1 *y* \\\\\nz\n\\]", "<p>" + std::string(displaySpan) + "\\[\nx_1 *y* \\\\\nz\n\\]</span></p>\n"},
        {R"(\\(x \\\\ y\\))", "<p>" + inlineMath(R"(\(x \\ y\))") + "</p>\n"},
        {R"(\(a\) and \(b\))", "<p>" + inlineMath(R"(\(a\))") + " and " + inlineMath(R"(\(b\))") + "</p>\n"},
        {R"(## A \(x_1\) heading)", "<h2>A " + inlineMath(R"(\(x_1\))") + " heading</h2>\n"},
        {R"(- item \(x\))", "<ul>\n<li>item " + inlineMath(R"(\(x\))") + "</li>\n</ul>\n"},
        {R"(> quote \(x\))", "<blockquote>\n<p>quote " + inlineMath(R"(\(x\))") + "</p>\n</blockquote>\n"},
        {R"(*em \(x\)* and [link \(y\)](/a))",
         "<p><em>em " + inlineMath(R"(\(x\))") + "</em> and <a href=\"/a\">link " + inlineMath(R"(\(y\))") +
             "</a></p>\n"},
        {"| a | b |\n|---|---|\n| \\(x\\) | 2 |",
         "<table>\n<thead>\n<tr>\n<th>a</th>\n<th>b</th>\n</tr>\n</thead>\n<tbody>\n<tr>\n<td>" +
             inlineMath(R"(\(x\))") + "</td>\n<td>2</td>\n</tr>\n</tbody>\n</table>\n"},
        // Protection runs before the Markdown, so code holds the span too.
        {R"(Code `\(x\)`)", "<p>Code <code>" + inlineMath(R"(\(x\))") + "</code></p>\n"},
        {"```\n\\(x\\)\n```", "<pre><code>" + inlineMath(R"(\(x\))") + "\n</code></pre>\n"},
        {"Word" + std::string(R"(\(x\))") + "9", "<p>Word" + inlineMath(R"(\(x\))") + "9</p>\n"},
    };
    // Whole strings are compared, so a span that lands in the right element but at the wrong place
    // still fails.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.markdown);
        EXPECT_EQ(MarkdownRenderer::html(row.markdown), row.html);
    }
}

// Twenty-three numbered expressions take the count into two digits, where a lookup that confused 1
// with 10 to 19 would put the wrong one back. Input and expected output are built side by side
// from the same expression.
TEST(MarkdownRendererTest, RestoresManyExpressionsEachToItsPlace) {
    std::string markdown;
    std::string expected = "<p>";
    for (int number = 0; number < 23; ++number) {
        const std::string expression = "\\(x_{" + std::to_string(number) + "}\\)";
        markdown += (number ? " " : "") + expression;
        expected += (number ? " " : "") + inlineMath(expression);
    }
    // The closing display expression shows that the kind is kept for each expression, not once for
    // the whole document.
    markdown += " \\[D\\]";
    expected += " " + std::string(displaySpan) + "\\[D\\]</span></p>\n";
    EXPECT_EQ(MarkdownRenderer::html(markdown), expected);
}

// A span inside an attribute would break the tag, so there the expression goes back as plain text
// with its delimiters. The values hold quotes and angle brackets on purpose: they must be escaped
// so that the parser reads back the same characters. In the last row the > inside the quoted title
// must not be taken for the end of the tag.
TEST(MarkdownRendererTest, MathematicsInAnAttributeKeepsTheAttributeWhole) {
    // The row with the title uses the raw string delimiter md because its text contains a closing
    // bracket followed by a quote, which would end a plain raw string.
    const struct {
        std::string_view markdown, selector, attribute, value;
    } rows[] = {
        {R"([x](http://e.com/\(a\)))", "a", "href", R"(http://e.com/\(a\))"},
        {R"(![\(a "b" <c>\)](i.png))", "img", "alt", R"(\(a "b" <c>\))"},
        {R"md(![\[x\] and \(y\)](i.png "T \(z\)"))md", "img", "title", R"(T \(z\))"},
        {R"(See www.\(x\).com)", "a", "href", R"(http://www.\(x\).com)"},
        {R"(<img alt='\(q\)' src="p.png">)", "img", "alt", R"(\(q\))"},
        {"<div title=\"a > b \\(x\\)\">\n\n<!-- \\(c\\) -->\n</div>", "div", "title", R"(a > b \(x\))"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.markdown);
        const std::string html = MarkdownRenderer::html(row.markdown);
        const HTMLDocument document = HTMLDocument::parseFragment(html);
        const HTMLNode element = document.selectFirst(row.selector);
        // Stops the test here when the element is missing, before its attribute is read.
        ASSERT_TRUE(element) << html;
        // The fallback text tells a missing attribute from an empty one.
        EXPECT_EQ(element.attribute(row.attribute).value_or("(none)"), row.value) << html;
    }

    // Inside the link text the expression is a span again.
    const std::string linked = MarkdownRenderer::html(R"(See www.\(x\).com)");
    // The leading > ties the match to the link's text, because the address holds the same
    // expression without a span.
    EXPECT_NE(linked.find(">www." + inlineMath(R"(\(x\))") + ".com</a>"), std::string::npos) << linked;
}

// The first row has a single expression, so the number 5 belongs to none, 00 is not how a number
// is written, and the third word has no number at all. In the second row the look-alike stands
// directly before a real expression, which must still be found.
TEST(MarkdownRendererTest, OnlyExactTokensAreReplaced) {
    const struct {
        std::string_view markdown, html;
    } rows[] = {
        // A text that merely looks like a token stays as written.
        {R"(BRAEMATHEXPRESSION00END BRAEMATHEXPRESSION5END BRAEMATHEXPRESSIONEND \(x\))",
         R"(<p>BRAEMATHEXPRESSION00END BRAEMATHEXPRESSION5END BRAEMATHEXPRESSIONEND <span class="brae-math">\(x\)</span></p>)"
         "\n"},
        {R"(BRAEMATHEXPRESSION\(x\))", R"(<p>BRAEMATHEXPRESSION<span class="brae-math">\(x\)</span></p>)" "\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.markdown);
        EXPECT_EQ(MarkdownRenderer::html(row.markdown), row.html);
    }
}

// The text mixes strikethrough, bare addresses, tables and mathematics, so the threads go through
// those parts of the renderer at the same time. The result made beforehand on one thread is the
// reference.
TEST(MarkdownRendererTest, RendersTheSameOnManyThreadsAsOnOne) {
    std::string markdown;
    for (int paragraph = 0; paragraph < 60; ++paragraph) {
        markdown += "Some ~~struck~~ words, www.example.com/" + std::to_string(paragraph) +
                    " and https://e.com/x and \\(x^" + std::to_string(paragraph) + "\\).\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n";
    }
    const std::string expected = MarkdownRenderer::html(markdown);
    // The threads just count mismatches, and the one assertion runs after they have ended. The
    // counter is atomic because they all add to it.
    std::atomic<int> differing = 0;
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 8; ++thread) {
        threads.emplace_back([&] {
            // Eight threads with 40 rounds each make 320 renderings, enough for them to overlap.
            for (int round = 0; round < 40; ++round) {
                if (MarkdownRenderer::html(markdown) != expected) ++differing;
            }
        });
    }
    // Joining comes before the count is read, and before the locals that the threads hold by
    // reference go away.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(differing, 0);
}


// Documents are built in memory that each thread reuses from one document to the next:
// whatever their size and shape, in turn and on several threads at once, every one must
// come out as the library renders it on its own.
TEST(MarkdownRendererTest, RendersAsTheParserLibraryDoesWhateverTheDocumentsBefore) {
    // The order matters in the first pass: ordinary documents come first, then the outsized ones,
    // and the empty one last, right after the largest.
    std::vector<std::string> documents;
    for (const SiteEntry& entry : bench::makeCorpusSite(40, 11).entries)
        if (entry.markdown) documents.push_back(*entry.markdown);
    // One paragraph that outgrows every chunk it starts in, one long table, one document
    // past the size that uses the system's allocator, and nothing at all.
    std::string paragraph;
    while (paragraph.size() < 300 * 1024) paragraph += "words *and* more ";
    documents.push_back(paragraph + "~~end~~");
    std::string table = "| a | b |\n|---|---|\n";
    for (int row = 0; row < 3000; ++row) table += "| " + std::to_string(row) + " | *x* www.example.com |\n";
    documents.push_back(table);
    // Blocks the table extension frees and takes again at each line.
    std::string alternating = "a|b|c\n";
    // The delimiter rows switch between two and three columns under a header of three, so the
    // table reading changes its mind from line to line.
    for (int line = 0; line < 400; ++line) alternating += line % 2 == 0 ? "|-|-|\n" : "|-|-|-|\n";
    documents.push_back(alternating);
    // 1050 * 1024 bytes is a little more than 1 MiB.
    std::string large;
    while (large.size() < 1050 * 1024) large += "- item with `code` and [a link](https://example.com)\n  > quoted\n\n";
    documents.push_back(large);
    documents.emplace_back();
    // A long document is the library's page wherever the library keeps within its bound; on a
    // machine too busy to tell, it is left unjudged.
    std::vector<testing::LibraryRendering> expected;
    // The library's pages are made once, before any thread starts, and are just read afterwards.
    for (const std::string& document : documents) expected.push_back(testing::libraryRendering(document));
    const auto isJudged = [&](std::size_t index) { return expected[index].isClearlyWithinBound; };

    for (std::size_t index = 0; index < documents.size(); ++index) {
        // Rendered even when it will not be judged, because the memory it leaves behind is what
        // the next document is built in.
        const std::string html = MarkdownRenderer::html(documents[index]);
        // Compared whole, not printed: some of the documents are megabytes long.
        if (isJudged(index)) {
            EXPECT_TRUE(html == expected[index].html) << "document " << index;
        }
    }
    std::atomic<int> differing = 0;
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 4; ++thread) {
        // The thread number is captured by value, since the loop goes on changing its own copy
        // while the threads run.
        threads.emplace_back([&, thread] {
            for (std::size_t step = 0; step < documents.size(); ++step) {
                // Steps of seven with a different start make the threads work on different
                // documents at the same moment. With 45 documents, thread 1 takes 1, 8, 15 and so
                // on up to 43, then 5, and meets each one once. That holds for any count that is
                // not a multiple of 7.
                const std::size_t index = (step * 7 + static_cast<std::size_t>(thread)) % documents.size();
                const std::string html = MarkdownRenderer::html(documents[index]);
                if (isJudged(index) && html != expected[index].html) ++differing;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(differing, 0);
}

// The text of the rendered Markdown read from the parsed document must be exactly what the
// HTML parser reads from the markup, or the pages' excerpts, search records and reading
// times would change with the way the text was found.
// The text and, from one reading, the HTML and the text together.
TEST(MarkdownRendererTest, TextIsWhatTheHTMLParserReadsFromTheMarkup) {
    // The samples favour places where text can be joined or split differently from the markup:
    // line breaks, nested lists, table rows with too few cells, image descriptions, entities,
    // Unicode spaces and raw HTML.
    std::vector<std::string> samples = {
        "",
        "   ",
        "Plain words.",
        "# Heading\nText right after.\n\nNext *emphasis* and **strong** and ~~struck~~ words.",
        "Soft\nbreak and hard  \nbreak and back\\\nslash break.",
        "- one\n- two\n  - nested\n- three\n\n1. first\n2. second",
        "- loose\n\n- list\n\n  with two paragraphs",
        "- [ ] task\n- [x] done",
        "> quoted\n> > nested quote\n\nafter",
        "```js\nlet x = 1 < 2 && 3 > 2;\n\n  indented\n```\n\n    indented code\n\ntext",
        "`code` and `` `ticks` `` inline",
        "A [link](https://example.com \"title\") and <https://auto.example> and www.example.org/path and x@y.z",
        "An ![image alt *with* emphasis](a.png) between words![second](b.png)glued",
        "| a | b |\n|---|:-:|\n| 1 | **2** |\n| three | `4` |",
        "| a | b | c |\n|---|---|---|\n| one | two words |\n| 3 |\n|  | x |\n| *em* | y |\n| caf\u00E9 | z |",
        "Entities: &amp; &lt; &gt; &quot; &nbsp; &copy; &#169; &#x1F600; &bogus; & alone",
        "Non-breaking\u00A0spaces\u00A0and\u2003em\u3000spaces around\u00A0",
        "\u00A0\u2003 leading and trailing Unicode spaces \u3000",
        "Line\ttabs\fform feed\vvertical tab",
        "Controls \x01\x1F\x7F, C1 \u0085 and noncharacters \uFDD0 \uFFFE \U0001FFFF in text",
        "\r\nWindows\r\nline ends\rand a lone return",
        "NUL \0 byte and bad \xFF\xFE UTF-8 \xC3",
        "***\n\n---\n\nSetext\n======\n\nSecond\n------",
        "Escapes: \\* \\_ \\[ \\< \\& and <not a tag and a < b > c",
        "Trailing backslash\\",
        "Footnote-like[^1] text\n\n[^1]: not enabled",
        "[ref] link\n\n[ref]: https://example.com",
        "Raw <span>inline html</span> falls back",
        "<div>\nblock html\n</div>\n\ntext",
        "Math \\(x^2\\) and \\[y\\]",
    };
    // Generated site entries add longer and more ordinary documents to the hand-written samples.
    for (const SiteEntry& entry : bench::makeCorpusSite(300, 7).entries)
        if (entry.markdown) samples.push_back(*entry.markdown);
    for (const std::string& markdown : samples) {
        // Long documents are cut to 120 bytes in the failure message.
        SCOPED_TRACE(markdown.substr(0, 120));
        const std::string html = MarkdownRenderer::html(markdown);
        EXPECT_EQ(MarkdownRenderer::text(markdown), HTMLDocument::parseFragment(html).textContent());
        // Asking for both at once must give the same pair as asking for each separately. The
        // comparison covers the HTML and the text.
        EXPECT_EQ(MarkdownRenderer::rendering(markdown), (MarkdownRenderer::Rendering{html, MarkdownRenderer::text(markdown)}));
    }
}

// Text the renderer writes into the markup as it stands but the HTML parser reads otherwise:
// malformed UTF-8 of every kind, and controls and noncharacters written raw or as character
// references, in every place that text comes from.
TEST(MarkdownRendererTest, TextReadsMalformedBytesControlsAndNoncharactersAsTheHTMLParserDoes) {
    using namespace std::string_view_literals;
    // The sv suffix keeps the length of each literal. Without it the piece holding a NUL byte
    // would end at that byte and be empty.
    const std::string_view pieces[] = {
        "\x80"sv, "\xBF\x80\xBF"sv,                                // lone continuation bytes
        "\xC3"sv, "\xE2\x82"sv, "\xF0\x9F\x98"sv, "\xE2"sv,        // truncated sequences
        "\xC0\x80"sv, "\xC1\xBF"sv, "\xE0\x80\xAF"sv, "\xF0\x80\x80\xAF"sv,  // overlong forms
        "\xED\xA0\x80"sv, "\xED\xBF\xBF"sv,                        // surrogates
        "\xF4\x90\x80\x80"sv, "\xF5\x80\x80\x80"sv, "\xF8\x88\x80\x80\x80"sv, "\xFE\xFF"sv,  // past U+10FFFF
        "\x01"sv, "\x08"sv, "\x0B"sv, "\x0E"sv, "\x1F"sv, "\x7F"sv, "\r"sv, "\0"sv,  // C0 controls, NUL
        "\xC2\x80"sv, "\xC2\x85"sv, "\xC2\x9F"sv,                  // C1 controls
        "\xEF\xB7\x90"sv, "\xEF\xB7\xAF"sv, "\xEF\xBF\xBE"sv, "\xEF\xBF\xBF"sv, "\xF0\x9F\xBF\xBE"sv,
        "\xF4\x8F\xBF\xBF"sv,                                      // noncharacters
        "&#1;"sv, "&#x8;"sv, "&#11;"sv, "&#x7F;"sv, "&#x85;"sv, "&#x9F;"sv, "&#xFDD0;"sv, "&#xFFFE;"sv,
        "&#x10FFFF;"sv, "&#13;"sv, "&#0;"sv, "&#xD800;"sv, "&#x110000;"sv,  // the same as references
        "\t"sv, "\f"sv, "\xC2\xA0"sv, "\xC2\xA1"sv, "\xEF\xB7\x8F"sv, "\xEF\xBF\xBD"sv,  // kept as they are
    };
    // A pair of braces marks where a piece goes. Some places have several, so a piece is also
    // tried at the start and end of a line and directly beside markup.
    const std::string_view places[] = {
        "a {} b",
        "{}a{}\nb{}",
        "*a{}* **{}**",
        "`a {} b` and `{}`",
        "```\na {} b\n{}\n```",
        "    a {} b",
        "[a {} b](/u) and [{}](/v)",
        "# {}",
        "| h | i |\n|---|---|\n| a {} b | *c* |",
        "| a {} b |\n|---|\n| c {} d |\n| {} |",
    };
    for (const std::string_view place : places) {
        for (const std::string_view piece : pieces) {
            std::string markdown;
            // Copies the text up to the next braces, then the piece, and moves on by 2. When no
            // braces are left, the search result is capped at the size, the rest is copied and the
            // loop ends. In {}a{}\nb{}, 9 characters long, start goes 0, 2, 5, 9 and 11; at 9 an
            // empty tail is copied, which substr allows.
            for (std::size_t start = 0; start <= place.size();) {
                const std::size_t found = std::min(place.find("{}", start), place.size());
                markdown.append(place.substr(start, found - start));
                if (found < place.size()) markdown.append(piece);
                start = found + 2;
            }
            SCOPED_TRACE(markdown);
            const std::string html = MarkdownRenderer::html(markdown);
            // The parser's reading is the reference for both ways of asking for the text.
            const std::string read = HTMLDocument::parseFragment(html).textContent();
            EXPECT_EQ(MarkdownRenderer::text(markdown), read);
            EXPECT_EQ(MarkdownRenderer::rendering(markdown).text, read);
        }
    }
}

// Documents made at random of Markdown's markup, text, and what the HTML parser reads
// otherwise than it is written.
TEST(MarkdownRendererTest, TextOfAnyDocumentIsWhatTheHTMLParserReads) {
    using namespace std::string_view_literals;
    // Many fragments are half a construct, such as an opening bracket or a lone backtick, so that
    // random joins leave markup unclosed, nested or cut by a malformed byte.
    const std::string_view fragments[] = {
        "a"sv, "word "sv, " "sv, "\n"sv, "\n\n"sv, "*"sv, "_"sv, "`"sv, "["sv, "](/u)"sv, "!["sv, "# "sv,
        "> "sv, "- "sv, "1. "sv, "|"sv, "| a |\n|---|\n"sv, "---"sv, "```\n"sv, "    "sv, "\\"sv, "~~"sv,
        "www.x.y"sv, "x@y.z"sv, "<b>"sv, "&amp;"sv, "&#1;"sv, "&#x85;"sv, "&#xFDD0;"sv, "&#xFFFE;"sv,
        "&#13;"sv, "&#0;"sv, "\x01"sv, "\x0B"sv, "\x7F"sv, "\r"sv, "\r\n"sv, "\t"sv, "\0"sv, "\xC2\x85"sv,
        "\xEF\xBF\xBE"sv, "\xEF\xB7\x90"sv, "\x80"sv, "\xC3"sv, "\xE2\x82"sv, "\xF0\x9F\x98"sv, "\xC0\x80"sv,
        "\xED\xA0\x80"sv, "\xF4\x90\x80\x80"sv, "\xFF"sv, "\xC3\xA9"sv, "\xC2\xA0"sv, "\xF0\x9F\x98\x80"sv,
    };
    // A fixed seed gives the same documents on each run with the same standard library, so a
    // failure can be repeated.
    std::mt19937 random(20260112);
    // Both ends of the range are included, hence the size minus one.
    std::uniform_int_distribution<std::size_t> pick(0, std::size(fragments) - 1);
    std::uniform_int_distribution<int> count(1, 24);
    for (int document = 0; document < 20'000; ++document) {
        std::string markdown;
        // The number of fragments, 1 to 24, is drawn once when the loop starts; each turn then
        // draws one fragment.
        for (int fragment = count(random); fragment > 0; --fragment) markdown.append(fragments[pick(random)]);
        SCOPED_TRACE(markdown);
        const std::string html = MarkdownRenderer::html(markdown);
        const std::string read = HTMLDocument::parseFragment(html).textContent();
        // ASSERT ends the test at the first document that differs, as one mistake could otherwise
        // report thousands of failures. The trace holds that document's Markdown.
        ASSERT_EQ(MarkdownRenderer::text(markdown), read);
        ASSERT_EQ(MarkdownRenderer::rendering(markdown), (MarkdownRenderer::Rendering{html, read}));
    }
}

}  // namespace
}  // namespace loomwright
