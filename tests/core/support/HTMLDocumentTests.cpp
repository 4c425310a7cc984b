/*
 * Checks HTML parsing, the text, attributes and markup read back from nodes, CSS selection, and
 * behaviour on very deep nesting. Most tests parse a fragment or a whole document, reach nodes
 * through body(), child() or select(), and compare what those nodes report with written
 * expectations. An HTMLNode is a light handle into its document: a default-made one stands for no
 * node, converts to false and can still be asked questions. The deep-nesting test does its work on
 * a thread with a small stack, through runOnSmallStack.
 */
#include "core/support/HTMLDocument.h"
#include "core/support/HTMLNesting.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <pthread.h>

#include <gtest/gtest.h>

namespace loomwright {
namespace {

using namespace std::string_view_literals;

// Reserves the full size first, so the hundred thousand appends below do not keep reallocating. A
// count of zero gives an empty text.
std::string repeated(std::string_view piece, std::size_t count) {
    std::string text;
    text.reserve(piece.size() * count);
    for (std::size_t index = 0; index < count; ++index) text += piece;
    return text;
}

// Runs the work on a thread with a quarter-megabyte stack: code that recursed once per
// level of a deeply nested tree would overflow it long before the tree's bottom.
void runOnSmallStack(const std::function<void()>& work) {
    // pthreads are used directly because std::thread offers no way to choose the stack size.
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 256 * 1024);
    pthread_t thread;
    // pthread_create takes a plain function and a void pointer, so this lambda captures nothing
    // and gets the work through its argument.
    auto run = [](void* argument) -> void* {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    // The const_cast only fits the parameter type; run casts back to const before calling. Passing
    // the address of work is sound because this function joins the thread before it returns.
    const int created = pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&work));
    pthread_attr_destroy(&attributes);
    // Checked after the attributes are destroyed, so they are released on failure too. ASSERT then
    // returns, and pthread_join is not called on a thread that was never started.
    ASSERT_EQ(created, 0);
    pthread_join(thread, nullptr);
}

TEST(SupportHTMLDocument, TextContentCollapsesWhiteSpaceAndSeparatesBlocks) {
    // Two kinds of space differ here: a no-break space collapses like an ordinary one, while
    // U+2003 is trimmed at the ends but kept between letters. In the invalid-byte row the literal
    // is split before "b", which would otherwise be read as another hex digit of \xFE. The row
    // with NUL needs the sv suffix, or the view would end at "a".
    const struct {
        std::string_view html, text;
    } rows[] = {
        {"<p>One</p><p>Two   words</p>", "One Two words"},
        {"<h1>Title</h1><p>Body</p><h2>Next</h2>", "Title Body Next"},
        {"<ul><li>a</li><li>b</li></ul><ol><li>c</li></ol>", "a b c"},
        {"one<br>two<br/>three", "one two three"},
        {"<blockquote><p>Quote</p></blockquote>after", "Quote after"},
        {"<table><tr><td>1</td><td>2</td></tr><tr><th>3</th></tr></table>", "1 2 3"},
        {"<dl><dt>term</dt><dd>meaning</dd></dl>", "term meaning"},
        {"<div><section>a</section><article>b</article></div>", "a b"},
        // Inline elements join their texts without a space.
        {"<p>con<b>cat</b><em>en</em><a href=x>ated</a></p>", "concatenated"},
        {"a<img src=x>b<span></span>c", "abc"},
        // White space: every run becomes one space, the ends are trimmed.
        {"  \n\t<p>  spaced \n\n  out  </p>\r\n ", "spaced out"},
        {"<pre>line one\n    line two</pre>", "line one line two"},
        {"<p>a\u00A0\u00A0b\u00A0</p>", "a b"},
        {"\u2003\u3000text\u3000", "text"},
        {"a\u2003b", "a\u2003b"},
        {"<p> </p><p></p><br>", ""},
        {"", ""},
        // Character references are decoded.
        {"<p>Fish &amp; chips &lt;3 &eacute;t&eacute; &#x1F600; &nbsp;x&quot;</p>", "Fish & chips <3 \u00E9t\u00E9 \U0001F600 x\""},
        // Script, style, template and comments are not text.
        {"<p>a</p><script>var p = '<p>no</p>';</script><style>p { color: red }</style>"
         "<template><p>hidden</p></template><!-- note --><p>b</p>",
         "a b"},
        {"a<iframe src=x>fallback <b>markup</b></iframe>b", "a b"},
        {"<noscript>Enable scripts</noscript>", "Enable scripts"},
        // Malformed markup still gives the text a browser would show.
        {"<p>unclosed <b>bold <i>both</p> after", "unclosed bold both after"},
        {"</div>stray</span> end</p>tags", "stray end tags"},
        {"<p>x<div>y</p>z", "x y z"},
        {"<td>cell</td> outside <tr>", "cell outside"},
        {"<a href=\"unterminated>text", ""},
        {"text <", "text <"},
        {"a\xFF\xFE" "b", "a\uFFFD\uFFFD" "b"},
        {"a\0b"sv, "ab"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.html);
        EXPECT_EQ(HTMLDocument::parseFragment(row.html).textContent(), row.text);
    }
}

TEST(SupportHTMLDocument, TextContentOfADocumentAndOfItsNodes) {
    const HTMLDocument document = HTMLDocument::parse(
        "<!DOCTYPE html><html><head><title>Page</title><style>p{}</style></head>"
        "<body><ul><li>First <b>item</b></li><li>Second</li></ul></body></html>");
    // The title's text counts for the document though it sits in the head, while the style's does
    // not. body() leaves both out.
    EXPECT_EQ(document.textContent(), "Page First item Second");
    EXPECT_EQ(document.body().textContent(), "First item Second");
    EXPECT_EQ(document.selectFirst("li").textContent(), "First item");
    // The text node holds "First " with a trailing space, which is trimmed when the node is asked
    // on its own but separates the words when its parent is asked.
    EXPECT_EQ(document.selectFirst("li").child(0).textContent(), "First");
    EXPECT_EQ(HTMLNode().textContent(), "");
}

TEST(SupportHTMLDocument, RawTextKeepsTheTextAsWritten) {
    const HTMLDocument document = HTMLDocument::parseFragment(
        "<pre><code>if a &lt; b {\n    call()\n}</code></pre><p> x <script>s()</script> y </p>");
    // Character references are decoded, but line breaks and indentation stay, unlike in
    // textContent.
    EXPECT_EQ(document.selectFirst("pre").rawText(), "if a < b {\n    call()\n}");
    // Script content is left out of raw text as well. The spaces on either side of it both remain,
    // which gives two between x and y.
    EXPECT_EQ(document.selectFirst("p").rawText(), " x  y ");
}

TEST(SupportHTMLDocument, AFragmentSitsInABodyAndKeepsWhatAHeadWouldTake) {
    const HTMLDocument fragment = HTMLDocument::parseFragment("<style>p{}</style><title>T</title><p>a</p>tail");
    const HTMLNode root = fragment.root();
    // A null root would make the checks below meaningless, so the test stops here.
    ASSERT_TRUE(root);
    EXPECT_EQ(root.kind(), HTMLNode::Kind::document);
    EXPECT_FALSE(root.parent());
    const HTMLNode body = fragment.body();
    EXPECT_EQ(body.tagName(), "body");
    EXPECT_EQ(body.parent().tagName(), "html");
    EXPECT_EQ(body.parent().parent(), root);
    // The views point into the document's own strings, so fragment has to outlive this vector.
    std::vector<std::string_view> names;
    for (HTMLNode child : body.children()) {
        EXPECT_EQ(child.parent(), body);
        names.push_back(child.isElement() ? child.tagName() : child.text());
    }
    EXPECT_EQ(names, (std::vector<std::string_view>{"style", "title", "p", "tail"}));
    EXPECT_EQ(fragment.select("body > p").size(), 1u);

    // A fragment is parsed in no-quirks mode, where a table ends an open paragraph.
    EXPECT_EQ(HTMLDocument::parseFragment("<p>a<table><tr><td>b</td></tr></table>").select("body > table").size(), 1u);

    // A whole document moves them into its head.
    const HTMLDocument document = HTMLDocument::parse("<style>p{}</style><title>T</title><p>a</p>tail");
    // Only the paragraph and the text "tail" are left in the body.
    EXPECT_EQ(document.body().childCount(), 2u);
    EXPECT_EQ(document.select("head > style, head > title").size(), 2u);
}

TEST(SupportHTMLDocument, NodesTellTheirKindNamesAttributesAndText) {
    const HTMLDocument document = HTMLDocument::parseFragment(
        "<My-Widget Data-Size=\"2\" HIDDEN class=\" card  wide\tx \">  two  spaces </My-Widget>"
        "<!-- a note --><svg viewBox=\"0 0 1 1\"><foreignObject></foreignObject></svg>");
    const HTMLNode body = document.body();
    // The three children are the widget, the comment and the svg; the checks below reach them by
    // index.
    ASSERT_EQ(body.childCount(), 3u);

    const HTMLNode widget = body.child(0);
    EXPECT_EQ(widget.kind(), HTMLNode::Kind::element);
    EXPECT_EQ(widget.tagName(), "my-widget");
    EXPECT_EQ(widget.attribute("data-size"), std::optional<std::string_view>("2"));
    // Lookup ignores letter case, and the "viewbox" lookup further down relies on the same rule.
    EXPECT_EQ(widget.attribute("DATA-SIZE"), std::optional<std::string_view>("2"));
    EXPECT_EQ(widget.attribute("hidden"), std::optional<std::string_view>(""));
    EXPECT_EQ(widget.attribute("missing"), std::nullopt);
    // Attributes come back in source order with lowercase names. The class value keeps its spaces
    // and tab, so splitting it is left to hasClass.
    EXPECT_EQ(widget.attributes(), (std::vector<HTMLAttribute>{
                                       {"data-size", "2"}, {"hidden", ""}, {"class", " card  wide\tx "}}));
    // A class matches as a whole word and with exact case: "car" is only part of "card", and "card
    // wide" is two classes, not one. The first entry is spelled std::pair so that the type of the
    // list can be deduced; the bare braces after it could not supply one.
    for (const auto& [className, held] : {std::pair{"card", true}, {"wide", true}, {"x", true},
                                          {"car", false}, {"Card", false}, {"", false}, {"card wide", false}}) {
        SCOPED_TRACE(className);
        EXPECT_EQ(widget.hasClass(className), held);
    }
    const HTMLNode text = widget.child(0);
    EXPECT_EQ(text.kind(), HTMLNode::Kind::text);
    EXPECT_TRUE(text.isText());
    EXPECT_EQ(text.text(), "  two  spaces ");
    EXPECT_EQ(text.tagName(), "");
    // Asking a text node for element properties gives empty answers, not an error.
    EXPECT_EQ(text.attribute("class"), std::nullopt);
    EXPECT_EQ(text.childCount(), 0u);

    const HTMLNode comment = body.child(1);
    EXPECT_EQ(comment.kind(), HTMLNode::Kind::comment);
    EXPECT_EQ(comment.text(), " a note ");

    const HTMLNode svg = body.child(2);
    EXPECT_EQ(svg.tagName(), "svg");
    EXPECT_EQ(svg.attribute("viewbox"), std::optional<std::string_view>("0 0 1 1"));
    // tagName gives lowercase even for SVG names with mixed case. Serialising writes the mixed
    // case, as the linearGradient row in the next test shows.
    EXPECT_EQ(svg.child(0).tagName(), "foreignobject");

    // An index past the last child gives a null node, so callers can test the result instead of
    // checking childCount first.
    EXPECT_FALSE(body.child(3));
    EXPECT_FALSE(HTMLNode().parent());
    EXPECT_FALSE(HTMLNode().isElement());
}

TEST(SupportHTMLDocument, SerialisesElementsWithEscapes) {
    // The expected markup is normalised: names are lowercase, attribute values are in double
    // quotes, an attribute without a value gets an empty one, and void elements such as br have no
    // end tag. A double quote is escaped inside an attribute but not in text, and script content
    // is written without escapes, since a parser would not decode them there. The tbody is added
    // by the parser, not by the serialiser.
    const struct {
        std::string_view html, outer;
    } rows[] = {
        {"<p class=\"a&amp;b\" title='x &lt; y &gt; z \"q\"'>Tom &amp; Jerry &lt;3&gt;</p>",
         "<p class=\"a&amp;b\" title=\"x &lt; y &gt; z &quot;q&quot;\">Tom &amp; Jerry &lt;3&gt;</p>"},
        {"<p>a&nbsp;b 'quote' \"double\"</p>", "<p>a&nbsp;b 'quote' \"double\"</p>"},
        {"<P ID=x Hidden>text<BR>more<IMG SRC=a.png></P>", "<p id=\"x\" hidden=\"\">text<br>more<img src=\"a.png\"></p>"},
        {"<table><tr><td>1</td></tr></table>", "<table><tbody><tr><td>1</td></tr></tbody></table>"},
        {"<div><!-- note --><script>if (a < b && c) {}</script></div>",
         "<div><!-- note --><script>if (a < b && c) {}</script></div>"},
        {"<iframe src=\"https://example.com/?a=1&b=2\" allowfullscreen></iframe>",
         "<iframe src=\"https://example.com/?a=1&amp;b=2\" allowfullscreen=\"\"></iframe>"},
        {"<svg viewbox=\"0 0 2 2\"><lineargradient id=g></lineargradient><use xlink:href=\"#g\"></use></svg>",
         "<svg viewBox=\"0 0 2 2\"><linearGradient id=\"g\"></linearGradient><use xlink:href=\"#g\"></use></svg>"},
        {"<custom-card Data-X=1>x</custom-card>", "<custom-card data-x=\"1\">x</custom-card>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.html);
        const HTMLDocument document = HTMLDocument::parseFragment(row.html);
        // Each row's markup yields one top-level element, so the first child of the body is the
        // element under test.
        const HTMLNode element = document.body().child(0);
        const std::string outer = element.outerHTML();
        EXPECT_EQ(outer, row.outer);
        // Parsing the serialised form gives the same serialisation again.
        EXPECT_EQ(HTMLDocument::parseFragment(outer).body().child(0).outerHTML(), outer);
    }
}

TEST(SupportHTMLDocument, InnerHTMLAndTheWholeDocument) {
    const HTMLDocument document =
        HTMLDocument::parse("<!DOCTYPE html><title>T</title><p id=a>One <b>two</b></p><br>");
    EXPECT_EQ(document.selectFirst("#a").innerHTML(), "One <b>two</b>");
    // A void element has no content, so its inner markup is empty.
    EXPECT_EQ(document.selectFirst("br").innerHTML(), "");
    EXPECT_EQ(document.body().innerHTML(), "<p id=\"a\">One <b>two</b></p><br>");
    // The doctype belongs to the document node, so it appears only when serialising from the root.
    // The html, head and body tags were not written in the source; the parser supplied them.
    EXPECT_EQ(document.root().outerHTML(),
              "<!DOCTYPE html><html><head><title>T</title></head>"
              "<body><p id=\"a\">One <b>two</b></p><br></body></html>");
    // For a text node the outer markup is just its text.
    EXPECT_EQ(document.selectFirst("b").child(0).outerHTML(), "two");
}

TEST(SupportHTMLDocument, NodesStayValidWhenTheDocumentMoves) {
    HTMLDocument document = HTMLDocument::parseFragment("<p>kept</p>");
    // Taken before the move and used after it, so the handle must depend on the parsed tree and
    // not on the HTMLDocument object that first held it.
    const HTMLNode paragraph = document.selectFirst("p");
    HTMLDocument moved = std::move(document);
    EXPECT_EQ(paragraph.textContent(), "kept");
    // Selecting again from the new owner must reach the very same node, which shows that the move
    // did not copy the tree.
    EXPECT_EQ(moved.selectFirst("p"), paragraph);
    // The moved-from document answers like an empty one, with a null root and no text.
    EXPECT_FALSE(document.root());
    EXPECT_EQ(document.textContent(), "");
}

// Nesting far deeper than any real page: parsing stops nesting at the depth limit, keeps the
// text at the bottom, and nothing in walking, serialising, selecting or freeing may use a
// stack frame per level.
TEST(SupportHTMLDocument, HandlesAHundredThousandNestedElements) {
    constexpr std::size_t written = 100'000;
    constexpr std::size_t depth = HTMLNesting::maximumDepth;
    for (const std::string_view tag : {"div"sv, "b"sv, "ul"sv}) {
        SCOPED_TRACE(tag);
        const std::string open = "<" + std::string(tag) + ">";
        const std::string close = "</" + std::string(tag) + ">";
        // The expected markup has only maximumDepth levels, not the number written: start tags
        // beyond the limit add no nesting, yet the text after them survives.
        const std::string kept = repeated(open, depth) + "deep" + repeated(close, depth);
        // The document is created and destroyed inside the lambda, so freeing the tree also
        // happens on the small stack.
        runOnSmallStack([&] {
            // The elements are never closed in the input; the parser closes them at the end.
            const HTMLDocument document = HTMLDocument::parseFragment(repeated(open, written) + "deep");
            EXPECT_EQ(document.textContent(), "deep");
            EXPECT_EQ(document.body().rawText(), "deep");
            EXPECT_EQ(document.body().innerHTML(), kept);
            const std::vector<HTMLNode> elements = document.select(tag);
            // back() needs a non-empty vector, so a wrong count stops here. Inside the lambda,
            // ASSERT leaves only the lambda, and the loop goes on with the next tag.
            ASSERT_EQ(elements.size(), depth);
            // Results come in document order, so the last one is the innermost element, which
            // holds the text.
            EXPECT_EQ(elements.back().child(0).text(), "deep");
            // For div this selects "div > div div". A match needs an ancestor that itself has a
            // parent of the same tag, so the two outermost levels drop out: with five nested
            // elements, levels 3, 4 and 5 match.
            EXPECT_EQ(document.select(std::string(tag) + " > " + std::string(tag) + " " + std::string(tag)).size(),
                      depth - 2);
        });
    }
}

}  // namespace
}  // namespace loomwright
