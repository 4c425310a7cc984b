/*
 * Checks the conversion of HTML to Markdown in two ways. Tables of short inputs pin the exact
 * Markdown, and other tests render that Markdown back to HTML with MarkdownRenderer, parse it and
 * compare it with the source, because different Markdown can mean the same to a reader. For large
 * inputs, helpers reduce both sides to comparable lists: visibleWords to the words in order,
 * meaningOf to text, links, images, emphasis, code, quotes, lists and headings. Deep nesting is
 * checked for output size and lost words instead of exact text. No test depends on another.
 */
#include "core/markdown/HTMLMarkdownConverter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/markdown/MarkdownRenderer.h"
#include "core/support/HTMLDocument.h"
#include "support/TestSupport.h"

namespace loomwright {
namespace {

// One input and the complete Markdown expected for it, final line break included. Both are views,
// so they must refer to text that outlives the row, as string literals do.
struct ConversionCase {
    std::string_view html;
    std::string_view markdown;
};

// Compares each row in full and goes on after a mismatch, so one run shows all the rows that
// differ. The HTML of the row serves as its label in the failure message.
void expectConversions(const std::vector<ConversionCase>& rows) {
    for (const ConversionCase& row : rows) {
        SCOPED_TRACE(row.html);
        EXPECT_EQ(HTMLMarkdownConverter::markdown(row.html), row.markdown);
    }
}

// What a reader sees of the Markdown once it is published.
std::string renderedText(std::string_view markdown) {
    // Parsing the rendered HTML removes the tags and decodes references, which leaves the bare
    // text to compare.
    return HTMLDocument::parseFragment(MarkdownRenderer::html(markdown)).textContent();
}

// Input without visible content gives an empty string; other output ends in one line break. Blanks
// just inside emphasis move outside it, since Markdown delimiters next to a blank would not open
// or close. Paragraphs are set apart by a blank line, whereas a division is followed by a single
// line break.
TEST(HTMLMarkdownConverterTests, ConvertsBlocksAndInlineElements) {
    expectConversions({
        {"", ""},
        {"  \n\t \n", ""},
        {"plain 2*3 text", "plain 2\\*3 text\n"},
        {"<h2>Title</h2><p>One <strong>two</strong> <em>three</em></p>", "## Title\n\nOne **two** *three*\n"},
        {"<h6>\n  Deep <b>heading</b>\n</h6>", "###### Deep **heading**\n"},
        {"<p>x<strong> y </strong>z <b> </b><i>\n</i><s>gone</s> <del>old</del></p>", "x **y** z ~~gone~~ ~~old~~\n"},
        {"<p>a<br>b</p><hr><p>c</p>", "a\\\nb\n\n---\n\nc\n"},
        {"<p>a&nbsp;b&nbsp;</p>", "a b\n"},
        {"<div><span>a</span> <u>b</u> <sup>2</sup></div><section>c</section>", "a b 2\nc\n"},
        {"<p>a</p>\n\n\n\n<p>b</p>\n\n", "a\n\nb\n"},
        {"<blockquote><p>one</p><p>two</p></blockquote>", "> one\n>\n>\n>\n> two\n"},
        {"<blockquote>outer<blockquote>inner</blockquote></blockquote>", "> outer\n>\n> > inner\n"},
        {"<figure><img src=\"a.png\" alt=\"A\"><figcaption> The caption </figcaption></figure>", "![A](a.png)\n*The caption*\n"},
        {"<p>a</p><script>alert('x')</script><style>p { color: red }</style><noscript>hi</noscript><!-- note -->",
         "a\n"},
        {"<li>stray item</li>", "stray item\n"},
    });
}

// A link needs a target: with an empty or missing href only its text is left, and an image without
// a source disappears. References in the address are decoded, so &amp; is written as a plain
// ampersand. A closing bracket in the alt text is escaped, because it would end the text early.
TEST(HTMLMarkdownConverterTests, ConvertsLinksAndImages) {
    expectConversions({
        {"<p><a href=\"https://example.com/a?b=1&amp;c=2\"> Go </a></p>", "[Go](https://example.com/a?b=1&c=2)\n"},
        {"<p>x<a href=\"\"> link text </a>y</p>", "x link text y\n"},
        {"<p>x<a>no href</a>y</p>", "xno hrefy\n"},
        {"<p><img src=\"/i/a.jpg\" alt=\"a]b\"></p>", "![a\\]b](/i/a.jpg)\n"},
        {"<p>x<img alt=\"no source\">y</p>", "xy\n"},
        {"<p><img src=\"a.png\"></p>", "![](a.png)\n"},
    });
}

// Only li elements contribute, so stray text and blocks directly inside a list are dropped.
// Numbering restarts at 1 whatever the start attribute says.
TEST(HTMLMarkdownConverterTests, ConvertsListsFromTheirItemsOnly) {
    // Indentation in the three-level row: B is indented by 4 and its marker "1. " is three wide,
    // so its text begins at column 7. C is indented by 10, three more than that; four more would
    // make it a code block instead of a list. A second paragraph in an item lines up with the text
    // after the marker, two blanks in for "- ".
    expectConversions({
        {"<ul><li>a</li><li>b</li></ul>", "- a\n- b\n"},
        {"<ol start=\"5\"><li>five</li><li>six</li></ol>", "1. five\n2. six\n"},
        {"<ul>stray text<li>a</li><p>stray block</p><li> b </li></ul>", "- a\n- b\n"},
        {"<ul><li>A<ul><li>B</li></ul></li></ul>", "- A\n    - B\n"},
        {"<ol><li>A<ol><li>B<ul><li>C</li></ul></li></ol></li><li>D</li></ol>", "1. A\n    1. B\n          - C\n2. D\n"},
        {"<ul><li><p>para one</p><p>para two</p></li></ul>", "- para one\n\n  para two\n"},
        {"<ul><li>x<pre>code\n  indented</pre></li></ul>", "- x\n\n  ```\n  code\n    indented\n  ```\n"},
        {"<ul><li></li></ul><p>after</p>", "-\n\nafter\n"},
    });
}

// Inside code, asterisks, underscores and angle brackets stand for themselves, so nothing is
// escaped there and entities are written decoded. Markup inside pre is reduced to its text, and
// blank lines at both ends are removed.
TEST(HTMLMarkdownConverterTests, KeepsCodeRaw) {
    expectConversions({
        {"<pre><code>if a &lt; b:\n    x_1 = *y*\n</code></pre>", "```\nif a < b:\n    x_1 = *y*\n```\n"},
        {"<pre>\n\nkept <b>bold</b>\n\n</pre>", "```\nkept bold\n```\n"},
        {"<p>Use <code>snake_case</code> and <code>&lt;b&gt;</code></p>", "Use `snake_case` and `<b>`\n"},
    });
}

// Asterisks, underscores and backslashes in running text are escaped, but a formula between its
// backslash delimiters is passed on unchanged, as escapes would alter the mathematics.
TEST(HTMLMarkdownConverterTests, EscapesTextButNotMathematics) {
    // In the third and fourth rows the C++ literals double each backslash. The fourth row's HTML
    // has doubled delimiters, and they come out single: two backslashes before the bracket become
    // one and four inside become two. The last row holds eleven formulas in one paragraph; each
    // must return to its own place, with k_l untouched and m_n after them escaped.
    expectConversions({
        {"<p>2*3 and snake_case and a\\b</p>", "2\\*3 and snake\\_case and a\\\\b\n"},
        {"<p># not heading [x] `y` &gt; - + 1.</p>", "\\# not heading [x] `y` > - + 1.\n"},
        {"<p>Euler: \\(e^{i\\pi}_1 * 2\\) and \\[x_1\\]</p>", "Euler: \\(e^{i\\pi}_1 * 2\\) and \\[x_1\\]\n"},
        {"<p>\\\\(x \\\\\\\\ y\\\\) a_b</p>", "\\(x \\\\ y\\) a\\_b\n"},
        {"<p>\\(a\\) \\(b\\) \\(c\\) \\(d\\) \\(e\\) \\(f\\) \\(g\\) \\(h\\) \\(i\\) \\(j\\) \\(k_l\\) m_n</p>",
         "\\(a\\) \\(b\\) \\(c\\) \\(d\\) \\(e\\) \\(f\\) \\(g\\) \\(h\\) \\(i\\) \\(j\\) \\(k_l\\) m\\_n\n"},
    });
}

// Where the literal rules would change what a reader sees, the Markdown is written so that
// it renders as the HTML showed. Each row names the fault it guards.
TEST(HTMLMarkdownConverterTests, WritesWhatRendersAsTheHTMLShowed) {
    // Two cases follow from CommonMark's rules. In "<b>Note:</b>text" the closing asterisks would
    // stand between a colon and a letter, where they cannot close, so the strong element is
    // written out. In the row on line starts, "2. e" inside a paragraph stays as it is, because
    // only a list starting at 1 may interrupt a paragraph; "1. f" there and "1986. Year" at the
    // start of a paragraph need the escape.
    const struct {
        std::string_view html;
        // The expected text may itself contain HTML or references where Markdown has no form that
        // survives: &lowbar; for an underscore next to the end of an address, or &#10; for a line
        // break in code that a blank line would split.
        std::string_view markdown;
        // Says what the row protects and is printed when the row fails, so a new row needs a
        // reason of its own.
        std::string_view guards;
    } rows[] = {
        {"<p>https://www.instagram.com/p/CX_a_b/ (www.x.com/a*b_) now</p>",
         "https://www.instagram.com/p/CX_a_b/ (www.x.com/a*b&lowbar;) now\n", "addresses the autolink extension links stay unescaped"},
        {"<p><a href=\"https://x.com/a_b\">https://x.com/a_b</a> and https://my_host/x_y</p>",
         "[https://x.com/a\\_b](https://x.com/a_b) and https://my\\_host/x\\_y\n", "link text and unlinkable hosts are escaped"},
        {"<p>insert<strong> images</strong> <em>Right, </em>and<a href=\"/x\"> go </a>now</p>",
         "insert **images** *Right,* and [go](/x) now\n", "white space at the edges of emphasis and links goes outside"},
        {"<p><b><i> both </i></b>x<b> </b>y</p>", "***both*** x y\n", "nested and empty emphasis"},
        {"<p><b>Note:</b>text, a<i>(x)</i> and <s>a.</s>b but <b><i>x,</i></b> y and a<b><i>x</i></b>b</p>",
         "<strong>Note:</strong>text, a<em>(x)</em> and <del>a.</del>b but ***x,*** y and a***x***b\n",
         "emphasis whose delimiters could not open or close is written as its element"},
        {"<dl>\n    <dt>Term</dt>\n        <dd>Definition\n        text</dd>\n</dl>", "Term\nDefinition\ntext\n",
         "indented source is not a code block"},
        {"<div>a</div><div>b</div>", "a\nb\n", "divisions side by side keep their words apart"},
        {"<ol><li>A<p>B</p></li></ol>", "1. A\n\n   B\n", "continuations sit under an ordered marker"},
        {"<ul><li>A<ul><li>B<ul><li>C</li></ul></li></ul></li></ul>", "- A\n    - B\n        - C\n",
         "a third level of nesting is a list, not code"},
        {"<p>a<br>b<br></p><pre>x<br>y</pre>", "a\\\nb\n\n```\nx\ny\n```\n", "hard breaks; none at the end; breaks in pre"},
        {"<p>x<b><br>y</b></p><h2>a<br>b</h2>", "x\\\n**y**\n\n## a b\n", "a break at the start of emphasis; a break in a heading"},
        {"<p>https://x.com/a_b<br>next</p><br><p>\t# x</p>", "https://x.com/a_b \\\nnext\n\n\\# x\n",
         "a break after an address stays out of the link; no break at the start of a block"},
        {"<p>a<br>&nbsp;&nbsp;&nbsp;&nbsp;b</p><div>c<b>d<div>e</div></b></div>", "a\\\n\u00a0\u00a0\u00a0\u00a0b\n\nc**d\ne**\n",
         "no-break spaces starting a line are not indentation; a division inside emphasis"},
        {"<pre>a  \n\n\n\u00a0b</pre>", "```\na  \n\n\n\u00a0b\n```\n", "fenced code is not cleaned"},
        {"<p><code>a\n\nb</code> and <code>a\n# b</code> and <code>a\nb</code></p>",
         "<code>a&#10;&#10;b</code> and <code>a&#10;# b</code> and `a\nb`\n", "code whose lines would come apart"},
        {"<p><code> x </code><code></code></p>", "`  x  `\n", "blanks at both ends of code; empty code"},
        {"<p>a\n# b\n- c\n+ d\n2. e\n1. f\n===\n---\n```g\n&gt; h</p><p>1986. Year</p>",
         "a\n\\# b\n\\- c\n\\+ d\n2. e\n1\\. f\n\\===\n\\---\n\\```g\n\\> h\n\n1986\\. Year\n", "line starts that make structure"},
        {"<p>a | b\n--- | ---</p>", "a | b\n\\--- | ---\n", "a line that would make the line above a table"},
        {"<p>#hashtag and C# -1 +1 1.5</p><h2>Issue #</h2>", "#hashtag and C# -1 +1 1.5\n\n## Issue \\#\n",
         "line starts that make none, and a heading's closing sequence"},
        {"<img src=\"a.png\" alt=\"a [b]\n\n  c\">", "![a &#91;b\\] c](a.png)\n", "alt text with brackets and a blank line"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.guards);
        EXPECT_EQ(HTMLMarkdownConverter::markdown(row.html), row.markdown);
    }
}

// Tables and embedded frames pass through as HTML. They are written from the parsed tree and not
// copied from the source, which is why a tbody appears that the input lacks and a bare attribute
// gains an empty value.
TEST(HTMLMarkdownConverterTests, KeepsTablesAndMediaAsRawHTML) {
    expectConversions({
        {"<p>a</p><table><tr><td>x</td></tr></table><p>b</p>",
         "a\n\n<table><tbody><tr><td>x</td></tr></tbody></table>\n\nb\n"},
        {"<iframe src=\"https://video.example/1\" allowfullscreen></iframe>",
         "<iframe src=\"https://video.example/1\" allowfullscreen=\"\"></iframe>\n"},
        // A blank line inside would end the HTML block and show the indented rest as code.
        {"<table>\n<tr><td>a</td></tr>\n\n    \n    <tr><td>b</td></tr></table>",
         "<table>\n<tbody><tr><td>a</td></tr>\n    <tr><td>b</td></tr></tbody></table>\n"},
    });
}

// The card is rebuilt as a figure: the title is reduced to its text and escaped, and quotes in the
// address become references so that they fit inside the attribute. Without a title the caption is
// "Audio". Without a usable source nothing is written, not even the title or other text of the
// card.
TEST(HTMLMarkdownConverterTests, ConvertsGhostAudioCards) {
    expectConversions({
        {"<div class=\"kg-card kg-audio-card\"><div class=\"kg-audio-title\"> Episode &amp; <b>1</b> </div>"
         "<audio src=\"/a.mp3?a=1&amp;b='2'\"></audio></div>",
         "<figure class=\"brae-audio-card\">\n<figcaption>Episode &amp; 1</figcaption>\n"
         "<audio controls preload=\"metadata\" src=\"/a.mp3?a=1&amp;b=&#39;2&#39;\"></audio>\n</figure>\n"},
        {"<div class=\"kg-audio-card\"><audio src=\"a.mp3\"></audio></div>",
         "<figure class=\"brae-audio-card\">\n<figcaption>Audio</figcaption>\n"
         "<audio controls preload=\"metadata\" src=\"a.mp3\"></audio>\n</figure>\n"},
        {"<p>a</p><div class=\"kg-audio-card\"><div class=\"kg-audio-title\">Lost</div></div>", "a\n"},
        {"<p>a</p><div class=\"kg-audio-card\"><audio src=\"\"></audio>caption</div>", "a\n"},
    });
}

// Emphasis is kept around a single paragraph, even one with a hard break, and dropped when it
// encloses several blocks or a code block. The text inside stays either way.
TEST(HTMLMarkdownConverterTests, DropsInlineMarkupAroundBlocksOnSeveralLines) {
    // Delimiters around a code block would turn its closing fence into an opening one.
    expectConversions({
        {"<em><pre>x</pre></em><p>after</p>", "```\nx\n```\n\nafter\n"},
        {"<b><p>one</p><p>two</p></b>", "one\n\ntwo\n"},
        {"<b><p>single</p></b>", "**single**\n"},
        {"<p><b>a<br>b</b></p>", "**a\\\nb**\n"},
        {"<figure><figcaption><pre>c</pre></figcaption></figure>", "```\nc\n```\n"},
    });
}

// Text that merely looks like markup must still be text after rendering. Each row is checked three
// times: the exact Markdown, the absence of live elements, and equal text on both sides.
TEST(HTMLMarkdownConverterTests, TextRendersAsTheHTMLShowedIt) {
    // Escapes are written only where they are needed. A less-than sign before a letter, slash,
    // exclamation or question mark could open a tag and gets a backslash; before a blank or a
    // digit it cannot. An ampersand is escaped where a name or number and a semicolon follow, and
    // left alone in AT&T.
    const struct {
        std::string_view html;
        std::string_view markdown;
    } rows[] = {
        {"<p>&lt;script&gt;alert(1)&lt;/script&gt;</p>", "\\<script>alert(1)\\</script>\n"},
        {"<p>&lt;!-- c --&gt; &lt;?php &lt;!DOCTYPE&gt; &lt;https://example.com&gt;</p>",
         "\\<!-- c --> \\<?php \\<!DOCTYPE> \\<https://example.com>\n"},
        {"<p>&amp;amp; &amp;#123; &amp;#x41; &amp;x41; AT&amp;T &amp; co</p>", "\\&amp; \\&#123; \\&#x41; \\&x41; AT&T & co\n"},
        {"<p>a &lt; b, 1&lt;2</p>", "a < b, 1<2\n"},
        // The rest of the tag or reference may come from the next text node.
        {"<p>&lt;<span>b&gt;</span> &amp;<span>amp;</span></p>", "\\<b> \\&amp;\n"},
        {"<p>&lt;img src=x onerror=alert(1)&gt; 2*3_4\\</p>", "\\<img src=x onerror=alert(1)> 2\\*3\\_4\\\\\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.html);
        const std::string markdown = HTMLMarkdownConverter::markdown(row.html);
        EXPECT_EQ(markdown, row.markdown);
        // The search is made in the rendered HTML, since the Markdown rightly contains the escaped
        // characters of a script tag.
        const std::string rendered = MarkdownRenderer::html(markdown);
        EXPECT_EQ(rendered.find("<script"), std::string::npos);
        EXPECT_EQ(rendered.find("<img"), std::string::npos);
        // Both sides go through the same parser, so its own handling of text cannot cause a
        // difference.
        EXPECT_EQ(renderedText(markdown), HTMLDocument::parseFragment(row.html).textContent());
    }
}

// Code that contains backticks needs a delimiter that its content cannot close.
TEST(HTMLMarkdownConverterTests, CodeKeepsBackticksAndFences) {
    // The delimiter is one longer than the longest run inside. A single backtick needs two,
    // "a``b`" needs three, and a block with a line of four is fenced by five. Where the code
    // begins or ends with a backtick, one blank is added at each end, which rendering takes away
    // again.
    const struct {
        std::string_view html;
        std::string_view markdown;
        // The code as read back from the rendered page. For blocks it ends in a line break, which
        // rendering puts before the closing tag.
        std::string_view code;
    } rows[] = {
        {"<p><code>a`b</code></p>", "``a`b``\n", "a`b"},
        {"<p><code>`x`</code></p>", "`` `x` ``\n", "`x`"},
        {"<p><code>a``b`</code></p>", "``` a``b` ```\n", "a``b`"},
        {"<p><code>\\*not*</code></p>", "`\\*not*`\n", "\\*not*"},
        {"<pre>```\nx\n```</pre>", "````\n```\nx\n```\n````\n", "```\nx\n```\n"},
        {"<pre><code>````js\ny\n</code></pre>", "`````\n````js\ny\n`````\n", "````js\ny\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.html);
        const std::string markdown = HTMLMarkdownConverter::markdown(row.html);
        EXPECT_EQ(markdown, row.markdown);
        const HTMLDocument rendered = HTMLDocument::parseFragment(MarkdownRenderer::html(markdown));
        const std::vector<HTMLNode> codes = rendered.select("code");
        // A delimiter closed too early would leave no code element or more than one. The test
        // stops here because the next line takes the first of the list.
        ASSERT_EQ(codes.size(), 1u);
        EXPECT_EQ(codes.front().rawText(), row.code);
    }
}

// Compares the address after rendering, where it is percent-encoded and its references are
// resolved, so an address that was cut or altered on the way would show.
TEST(HTMLMarkdownConverterTests, DestinationsGoWhereTheHTMLPointed) {
    // Addresses with blanks, parentheses or angle brackets are put between angle brackets. A
    // backslash at the very end is doubled, or it would escape the closing parenthesis. In
    // "?q=&copy;&x=1" the first ampersand is written as a reference, because Markdown would
    // otherwise turn &copy; into a sign; "&x=1" is no reference and stays.
    const struct {
        std::string_view html;
        std::string_view markdown;
        std::string_view href;  // as the rendered link or image holds it
    } rows[] = {
        {"<a href=\"a b.html\">x</a>", "[x](<a b.html>)\n", "a%20b.html"},
        {"<a href=\"/wiki/Foo_(bar)\">x</a>", "[x](</wiki/Foo_(bar)>)\n", "/wiki/Foo_(bar)"},
        {"<a href=\"/a)b\">x</a>", "[x](</a)b>)\n", "/a)b"},
        {"<a href=\"a&lt;b&gt;c\">x</a>", "[x](<a\\<b\\>c>)\n", "a%3Cb%3Ec"},
        {"<a href=\"C:\\dir\\\">x</a>", "[x](C:\\dir\\\\)\n", "C:%5Cdir%5C"},
        {"<a href=\"?q=&amp;copy;&amp;x=1\">x</a>", "[x](?q=&amp;copy;&x=1)\n", "?q=&copy;&x=1"},
        {"<a href=\" /spaced \n\">x</a>", "[x](/spaced)\n", "/spaced"},
        {"<img src=\"my photo.jpg\" alt=\"a\\b [c]\">", "![a\\\\b &#91;c\\]](<my photo.jpg>)\n", "my%20photo.jpg"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.html);
        const std::string markdown = HTMLMarkdownConverter::markdown(row.html);
        EXPECT_EQ(markdown, row.markdown);
        const HTMLDocument rendered = HTMLDocument::parseFragment(MarkdownRenderer::html(markdown));
        // Each row holds one link or one image, so the first match is the element under test.
        const HTMLNode target = rendered.selectFirst("a, img");
        ASSERT_TRUE(target);
        const bool isImage = target.tagName() == "img";
        // The placeholder keeps a missing attribute apart from an empty one in the failure
        // message.
        EXPECT_EQ(target.attribute(isImage ? "src" : "href").value_or("(none)"), row.href);
        // The image's alt text holds a backslash and brackets, which are escaped in the Markdown
        // and must come back as they were.
        if (isImage) {
            EXPECT_EQ(target.attribute("alt").value_or("(none)"), "a\\b [c]");
        }
    }
}

// The scheme is recognised regardless of case, leading blanks and the tab or line break hidden in
// it as references. The link is removed and its inner text and emphasis stay, while an image with
// such a source is dropped whole. "javascripts/app.js" is an ordinary relative path and keeps its
// link.
TEST(HTMLMarkdownConverterTests, DropsScriptAddressesButKeepsTheText) {
    expectConversions({
        {"<p><a href=\"javascript:alert(1)\">click</a></p>", "click\n"},
        {"<p><a href=\" JaVa&#x09;Scr&#10;ipt:alert(1)\">click <b>me</b></a></p>", "click **me**\n"},
        {"<p><a href=\"VBScript:MsgBox(1)\">vb</a></p>", "vb\n"},
        {"<p>a<img src=\"javascript:alert(1)\" alt=\"x\">b</p>", "ab\n"},
        {"<p><a href=\"javascripts/app.js\">file</a></p>", "[file](javascripts/app.js)\n"},
    });
}

// Counts matches that may overlap, because the search resumes one character after the last find:
// "aa" occurs twice in "aaa".
std::size_t occurrences(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (std::size_t found = text.find(part); found != std::string_view::npos; found = text.find(part, found + 1)) ++count;
    return count;
}

// Covers depth in two ways: very many levels with no output of their own, then fewer levels of
// elements that add indentation or delimiters.
TEST(HTMLMarkdownConverterTests, DeepNestingNeitherCrashesNorSlowsDown) {
    std::string spans;
    // With 100,000 open elements, code that called itself once per level could run out of stack.
    for (int level = 0; level < 100000; ++level) spans.append("<span>");
    spans.append("deep text");
    EXPECT_EQ(HTMLMarkdownConverter::markdown(spans), "deep text\n");

    // Each quote or list level indents every line inside it; past a dozen or so levels the
    // rest is written as plain paragraphs, so the output stays near the input's size.
    for (const std::string_view opening : {"<blockquote>", "<ul><li>", "<em>", "<b><a href=\"/x\">"}) {
        SCOPED_TRACE(opening);
        std::string nested;
        // A word at each level makes any level that is lost or written twice visible in the counts
        // below. The elements are never closed; the parser does that at the end of the input.
        for (int level = 0; level < 2000; ++level) {
            nested.append(opening);
            nested.append("level ");
        }
        nested.append("deep text");
        const std::string markdown = HTMLMarkdownConverter::markdown(nested);
        EXPECT_EQ(occurrences(markdown, "level"), 2000u);
        EXPECT_EQ(occurrences(markdown, "deep text"), 1u);
        // For block quotes the input is 2,000 times 18 bytes plus 9, so 36,009 bytes, and the
        // limit about 2.3 million. Writing "> " for each level on each line would take some 4
        // million bytes for the prefixes alone, so unlimited indentation would fail here.
        EXPECT_LT(markdown.size(), nested.size() * 64);
    }
}

// The words a reader sees, in order: runs of letters and digits (any non-ASCII character
// counts as a letter), with element boundaries as separators. Only text the conversion
// keeps is read: not scripts, styles, comments or text between list items.
std::vector<std::string> visibleWords(const HTMLNode& root) {
    std::string text;
    // Each element on the stack is paired with the index of its next child. The walk needs no
    // recursion, so the depth of the document does not matter.
    std::vector<std::pair<HTMLNode, std::size_t>> stack{{root, 0}};
    while (!stack.empty()) {
        // Both names refer into the vector. They must not be used after pop_back or emplace_back,
        // which remove the element or may move it.
        auto& [node, next] = stack.back();
        if (next == node.childCount()) {
            stack.pop_back();
            // One blank is added when an element ends and one when it starts, so "un<b>do</b>"
            // counts as two words on both sides of the comparison.
            text.push_back(' ');
            continue;
        }
        const HTMLNode child = node.child(next++);
        // Mirrors the converter's rule for lists: directly inside ul or ol only li elements count,
        // and text between them is ignored.
        const bool inList = node.tagName() == "ul" || node.tagName() == "ol";
        if (child.isText() && !inList) text.append(child.text());
        if (!child.isElement()) continue;
        const std::string_view name = child.tagName();
        if (name == "script" || name == "style" || name == "noscript" || (inList && name != "li")) continue;
        text.push_back(' ');
        stack.emplace_back(child, 0);
    }

    std::vector<std::string> words;
    std::string word;
    for (std::size_t position = 0; position < text.size(); ++position) {
        const auto byte = static_cast<unsigned char>(text[position]);
        // A no-break space is the byte pair C2 A0 in UTF-8. Both bytes are above 0x7F and would
        // pass as letters, joining two words into one, so the pair is recognised first.
        const bool isNoBreakSpace = byte == 0xC2 && position + 1 < text.size() && static_cast<unsigned char>(text[position + 1]) == 0xA0;
        if (!isNoBreakSpace && (std::isalnum(byte) || byte >= 0x80)) {
            word.push_back(text[position]);
            continue;
        }
        // Steps over the second byte, which would otherwise start the next word.
        if (isNoBreakSpace) ++position;
        if (!word.empty()) words.push_back(std::move(word));
        // The string has been moved from and its content is unspecified, so it must be cleared
        // before it is used again.
        word.clear();
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

// Real-world trouble in one piece: unclosed and misnested tags, nested tables, inline
// styles, scripts, comments, entities, non-ASCII text, indentation and stray markup.
// Italics left open stay inside a table cell: outside one, HTML's parsing rules would
// reopen them in every later piece, nesting ever deeper.
std::string messyHTML(std::size_t atLeast) {
    // Repeats one piece of troublesome HTML until the text has at least the requested size. Whole
    // pieces are added, so the result is usually somewhat longer, and a size of 0 gives an empty
    // string.
    std::string html;
    for (int index = 0; html.size() < atLeast; ++index) {
        // The number goes into headings, links, images and table cells, which lets a comparison
        // notice pieces that were lost or swapped.
        const std::string number = std::to_string(index);
        html.append("<!-- comment with <p>tags</p> inside -->\n"
                    "<div style=\"color:#333;font-family:'Helvetica Neue'\" class=post>\n"
                    "  <h2 id=s" + number + ">Section " + number + " &amp; notes</h2>\n"
                    "  <p>Unclosed paragraph with <b>bold <i>misnested italic</b> still going</i> and café naïve "
                    "日本語 text &copy; 2024 &mdash; dashes&nbsp;and&nbsp;spaces\n"
                    "  <p style=\"margin:0\">Second paragraph with an <a href=\"https://example.com/?a=1&amp;b=" + number +
                    "\">inline link</a>, snake_case, 2*3, a&lt;b, &lt;script&gt;fake&lt;/script&gt; and &amp;amp; too.\n"
                    "<script>document.write(\"<p>never shown</p>\")</script><style>.x { color: red }</style>\n"
                    "<table border=1><tr><td>cell one <i>unclosed italic<td>cell <b>two</b><tr><td colspan=2>"
                    "<table><tr><td>inner cell " + number + "</td></tr></table></table>\n"
                    "<ul>\n  <li>first item\n  <li>second item with <code>x_y</code>\n  <li>third<ul><li>nested item</ul>\n</ul>\n"
                    "<blockquote>quoted words<br>on two lines<p>and a quoted paragraph</blockquote>\n"
                    "<pre><code>int main() {\n    return a &lt; b;\n}</code></pre>\n"
                    "<div><span>unclosed span <em>emphasis\n<div>inner div text</div></em></div>\n"
                    "<img src=\"photo " + number + ".jpg\" alt=\"a photo\"> <figure><img src=x.png>"
                    "<figcaption>Figure caption</figcaption></figure>\n"
                    "<noscript>no script text</noscript><a href=\"javascript:void(0)\">script link</a>\n"
                    "</div>\n");
    }
    return html;
}

// Checks about one mebibyte of HTML word by word. The exact Markdown is not pinned, only that the
// words come back in the same order and that the content of scripts and noscript stays out.
TEST(HTMLMarkdownConverterTests, MessyHTMLKeepsEveryVisibleWord) {
    const std::string html = messyHTML(1 << 20);
    const std::string markdown = HTMLMarkdownConverter::markdown(html);
    ASSERT_FALSE(markdown.empty());
    EXPECT_EQ(markdown.back(), '\n');
    EXPECT_EQ(markdown.find("never shown"), std::string::npos);
    EXPECT_EQ(markdown.find("no script text"), std::string::npos);

    const HTMLDocument source = HTMLDocument::parseFragment(html);
    const HTMLDocument rendered = HTMLDocument::parseFragment(MarkdownRenderer::html(markdown));
    const std::vector<std::string> expected = visibleWords(source.body());
    const std::vector<std::string> actual = visibleWords(rendered.body());
    // Guards the comparison itself: if the parser or visibleWords returned next to nothing, two
    // nearly empty lists would agree.
    ASSERT_GT(expected.size(), 50000u);
    // This form of std::mismatch stops at the end of the shorter list, so the lists are equal only
    // if both iterators have reached their ends. Otherwise the position tells how many words
    // agreed.
    const auto mismatch = std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
    EXPECT_TRUE(mismatch.first == expected.end() && mismatch.second == actual.end())
        << "first difference after " << (mismatch.first - expected.begin()) << " words: expected \""
        << (mismatch.first == expected.end() ? "(end)" : *mismatch.first) << "\", found \""
        << (mismatch.second == actual.end() ? "(end)" : *mismatch.second) << "\"";
}

// ---- Round trip: HTML, converted, rendered back, means what it meant -------------------

std::string normalisedWhiteSpace(std::string_view text) {
    // Turns each run of white space, no-break spaces included, into one blank and removes it at
    // both ends. Line breaks and indentation that only lay out the source then make no difference.
    std::string normalised;
    bool pendingBlank = false;
    for (std::size_t position = 0; position < text.size(); ++position) {
        const auto byte = static_cast<unsigned char>(text[position]);
        const bool isNoBreakSpace = byte == 0xC2 && position + 1 < text.size() && static_cast<unsigned char>(text[position + 1]) == 0xA0;
        if (std::isspace(byte) || isNoBreakSpace) {
            if (isNoBreakSpace) ++position;
            // A blank is only noted here and written before the next visible character. At the
            // start nothing has been written yet, so none is noted; at the end no character
            // follows, so it is never written.
            pendingBlank = !normalised.empty();
            continue;
        }
        if (pendingBlank) normalised.push_back(' ');
        pendingBlank = false;
        normalised.push_back(text[position]);
    }
    return normalised;
}

// Lets an address with a blank and its rendered form compare as equal: "a%20b" becomes "a b". It
// decodes once only, so "a%2520b" gives "a%20b".
std::string percentDecoded(std::string_view address) {
    std::string decoded;
    for (std::size_t position = 0; position < address.size(); ++position) {
        // Both digits must be present and valid; otherwise the percent sign is copied like any
        // character, as in "100%" or "%zz". The casts are needed because isxdigit is undefined for
        // negative values, which bytes above 0x7F can have as char.
        if (address[position] == '%' && position + 2 < address.size() && std::isxdigit(static_cast<unsigned char>(address[position + 1])) &&
            std::isxdigit(static_cast<unsigned char>(address[position + 2]))) {
            decoded.push_back(static_cast<char>(std::stoi(std::string(address.substr(position + 1, 2)), nullptr, 16)));
            // Skips the two digits; the loop itself steps over the percent sign.
            position += 2;
            continue;
        }
        decoded.push_back(address[position]);
    }
    return decoded;
}

// Starts at the parent, so the node itself is not counted: an outermost block quote gives 0 and
// one inside it gives 1.
std::size_t ancestorsNamed(HTMLNode node, std::initializer_list<std::string_view> names) {
    std::size_t count = 0;
    for (HTMLNode parent = node.parent(); parent; parent = parent.parent())
        if (std::find(names.begin(), names.end(), parent.tagName()) != names.end()) ++count;
    return count;
}

// What a reader gets from a page, element by element.
struct Meaning {
    std::string text;                        // visible text, white space normalised
    std::vector<std::string> links;          // target and text
    std::vector<std::string> images;         // source and alternative text
    std::vector<std::string> emphasis;       // kind and text, sorted
    std::vector<std::string> code;           // block or inline, and the code
    std::vector<std::string> quotes;         // depth and text
    std::vector<std::string> listItems;      // depth, kind and text
    std::vector<std::string> headings;       // level and text
};

// The text of a code block as a browser shows it, line breaks at both ends aside.
std::string blockCode(HTMLNode pre) {
    // Reads the text itself because br elements count as line breaks here: the source may use them
    // inside pre where the rendered code has real ones.
    std::string text;
    std::vector<std::pair<HTMLNode, std::size_t>> stack{{pre, 0}};
    while (!stack.empty()) {
        auto& [node, next] = stack.back();
        if (next == node.childCount()) {
            stack.pop_back();
            continue;
        }
        const HTMLNode child = node.child(next++);
        if (child.isText()) text.append(child.text());
        if (child.isElement() && child.tagName() == "br") text.push_back('\n');
        if (child.isElement()) stack.emplace_back(child, 0);
    }
    const std::size_t first = text.find_first_not_of('\n');
    // Text made only of line breaks has nothing to keep. Without this return, substr would be
    // given npos as its start and would throw.
    if (first == std::string::npos) return {};
    // Only line breaks are trimmed, so the indentation of the first line stays. For two breaks,
    // "ab" and one break, first is 2 and the last kept position 3, which gives a length of 2.
    return text.substr(first, text.find_last_not_of('\n') - first + 1);
}

// Reduces a tree to lists that can be compared between the source HTML and the rendered Markdown.
// Each entry is one string holding its kind or depth and its text, so a mismatch can be read
// directly in the test output.
Meaning meaningOf(const HTMLNode& root) {
    Meaning meaning;
    meaning.text = normalisedWhiteSpace(root.textContent());
    for (const HTMLNode& link : root.select("a[href]"))
        meaning.links.push_back(percentDecoded(*link.attribute("href")) + " <- " + normalisedWhiteSpace(link.textContent()));
    for (const HTMLNode& image : root.select("img[src]"))
        meaning.images.push_back(percentDecoded(*image.attribute("src")) + " alt " +
                                 normalisedWhiteSpace(image.attribute("alt").value_or("")));
    // A caption is written in italics.
    for (const HTMLNode& element : root.select("strong, b, em, i, figcaption")) {
        const std::string text = normalisedWhiteSpace(element.textContent());
        // Emphasis without text is skipped, since the converter writes nothing for it and the
        // rendered side could not match.
        if (text.empty()) continue;
        const std::string_view name = element.tagName();
        // Elements that look alike to a reader share one kind: b counts as strong, and i and
        // figcaption count as em.
        meaning.emphasis.push_back((name == "strong" || name == "b" ? "strong " : "em ") + text);
    }
    // Nested emphasis may come back in the other order: bold around italics is written with three
    // asterisks, which renders as em around strong. Sorting makes that difference disappear.
    std::sort(meaning.emphasis.begin(), meaning.emphasis.end());
    for (const HTMLNode& pre : root.select("pre")) meaning.code.push_back("block " + blockCode(pre));
    // A code element inside pre is already part of the block entry and would be counted twice.
    for (const HTMLNode& code : root.select("code"))
        if (ancestorsNamed(code, {"pre"}) == 0) meaning.code.push_back("inline " + normalisedWhiteSpace(code.rawText()));
    // The depth is that of the enclosing quotes, so a quote that slips out of its parent is
    // noticed even if its text is unchanged.
    for (const HTMLNode& quote : root.select("blockquote"))
        meaning.quotes.push_back(std::to_string(ancestorsNamed(quote, {"blockquote"})) + " " + normalisedWhiteSpace(quote.textContent()));
    // The item's own list is one of its ancestors, so items of an outermost list have depth 1. An
    // li outside a list is not selected, as the converter writes it as plain text.
    for (const HTMLNode& item : root.select("ul > li, ol > li"))
        meaning.listItems.push_back(std::to_string(ancestorsNamed(item, {"ul", "ol"})) + " " + std::string(item.parent().tagName()) +
                                    " " + normalisedWhiteSpace(item.textContent()));
    for (const HTMLNode& heading : root.select("h1, h2, h3, h4, h5, h6"))
        meaning.headings.push_back(std::string(heading.tagName()) + " " + normalisedWhiteSpace(heading.textContent()));
    return meaning;
}

// The links the autolink extension made of addresses in the text: their text is an
// address of the original text, and they go where it says.
bool isLinkedAddress(std::string_view link, std::string_view originalText) {
    // Takes apart the form that meaningOf gives a link: the target, a separator of four characters
    // and the text.
    const std::size_t arrow = link.find(" <- ");
    const std::string_view target = link.substr(0, arrow);
    const std::string_view text = link.substr(arrow + 4);
    if (originalText.find(text) == std::string_view::npos) return false;
    return target == text || target == "http://" + std::string(text) || target == "mailto:" + std::string(text);
}

// Converts whole pages and compares their meaning element by element instead of their Markdown,
// which leaves the converter free to choose between forms that render alike.
TEST(HTMLMarkdownConverterTests, RealWorldHTMLKeepsItsMeaningThroughMarkdown) {
    const struct {
        std::string_view fixture;
        std::string_view guards;
    } rows[] = {
        {"wordpress-blocks.html",
         "block comments, an Instagram embed's bare address with underscores, code with blank lines and trailing blanks, "
         "a table, hard line breaks (one at the end of a paragraph), breaks inside pre, buttons side by side"},
        {"wordpress-classic.html",
         "paragraphs as blank lines, edge spaces inside bold and italics, the caption shortcode, tab-indented nested "
         "lists, text lines that start with #, -, +, >, ===, ``` or a number and a dot"},
        {"ghost-cards.html",
         "image, callout, button, toggle, bookmark, embed, header and code cards; a no-break space"},
        {"lists.html",
         "continuation lines under a three-column marker, a ten-column-wide number, four levels of nesting, code and "
         "quotes inside items, item text that looks like a marker"},
        {"definitions-and-forms.html", "indented source (definition lists, form labels, nested divisions) never becoming code"},
        {"inline-edges.html",
         "white space at the edges of emphasis and links, empty emphasis, bare addresses with _ and *, code spans with "
         "blanks at both ends and with a blank line, alt text with brackets and a blank line, a break in a heading, "
         "a heading ending in #, mathematics"},
    };
    for (const auto& row : rows) {
        // The trace names the fixture together with what it guards, since a failure may show only
        // one differing string from a long page.
        SCOPED_TRACE(std::string(row.fixture) + ": " + std::string(row.guards));
        const std::string html = testing::readFile(testing::fixturePath("html/" + std::string(row.fixture)));
        const std::string markdown = HTMLMarkdownConverter::markdown(html);
        // Adds the complete Markdown to each failure after this line, as the fault is usually
        // visible there and not in the rendered text.
        SCOPED_TRACE("Markdown:\n" + markdown);
        const HTMLDocument source = HTMLDocument::parseFragment(html);
        const HTMLDocument rendered = HTMLDocument::parseFragment(MarkdownRenderer::html(markdown));
        const Meaning expected = meaningOf(source.body());
        const Meaning actual = meaningOf(rendered.body());

        EXPECT_EQ(actual.text, expected.text);
        // Every link of the HTML, in order; the others are addresses of the text, linked.
        std::size_t matched = 0;
        // Walks the rendered links and advances through the expected ones only on an exact match.
        // With A and B expected and A, an address, B found, matched goes to 1, the address is
        // checked on its own, and B makes it 2.
        for (const std::string& link : actual.links) {
            // The bound comes first, because links made from addresses may still follow once all
            // expected ones are matched.
            if (matched < expected.links.size() && link == expected.links[matched]) {
                ++matched;
                continue;
            }
            EXPECT_TRUE(isLinkedAddress(link, expected.text)) << "unexpected link " << link;
        }
        // Falls short if a link is missing, changed or out of order; matched then points at the
        // first one not found.
        EXPECT_EQ(matched, expected.links.size()) << "first missing link: "
                                                  << (matched < expected.links.size() ? expected.links[matched] : "");
        EXPECT_EQ(actual.images, expected.images);
        EXPECT_EQ(actual.emphasis, expected.emphasis);
        EXPECT_EQ(actual.code, expected.code);
        EXPECT_EQ(actual.quotes, expected.quotes);
        EXPECT_EQ(actual.listItems, expected.listItems);
        EXPECT_EQ(actual.headings, expected.headings);
    }
}

// The test decides whether a text should be treated as HTML at all, so both a missed tag and a
// false alarm matter.
TEST(HTMLMarkdownConverterTests, RecognisesCommonTags) {
    // Case, blanks after the opening sign, attributes and a closing slash make no difference, but
    // the closing sign must be there. Names are matched whole: "<embed>" is not taken for em, and
    // h7 is not a heading. Some real tags, such as pre, span, img and a, do not count by
    // themselves.
    const struct {
        std::string_view text;
        bool looksLikeHTML;
    } rows[] = {
        {"<P>", true},
        {"text </div> more", true},
        {"line<br/>break", true},
        {"< li class=x>", true},
        {"<hr >", true},
        {"<ul\n>", true},
        {"<B>bold", true},
        {"<h6>", true},
        {"<pre>", false},
        {"<span>", false},
        {"<img src=x>", false},
        {"<a href=x>", false},
        {"<embed>", false},
        {"<h7>", false},
        {"<p", false},
        {"a < c and d > e", false},
        {"# Markdown *only*", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(HTMLMarkdownConverter::looksLikeHTML(row.text), row.looksLikeHTML);
    }
}

}  // namespace
}  // namespace loomwright
