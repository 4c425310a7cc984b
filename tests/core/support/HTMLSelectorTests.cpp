/*
 * Runs CSS selectors against one shared HTML page and compares the ids of the elements found with
 * the ids expected. The page is parsed anew in both matching tests, and ids() turns a result list
 * into one string, so order, gaps and duplicates show up in a single comparison. One test covers
 * whole-document queries, the next covers queries that start at an inner node, and the last
 * expects bad or unsupported selectors to throw with an exact message. The expected strings depend
 * on the page, so adding an element or an id there can change rows in both matching tests.
 */
#include "core/support/HTMLSelector.h"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/support/HTMLDocument.h"

namespace loomwright {
namespace {

// Several oddities here serve particular rows. The title holds a comma and a closing bracket,
// which must not end a quoted value or split a selector list. The id 1st and the class x:y cannot
// be written in a selector without escapes, and width=100 has no quotes in the markup.
constexpr std::string_view fixture = R"(<!DOCTYPE html>
<div id="page" class="layout wide">
  <header id="top"><h1 id="title" class="headline">Title</h1>
    <nav id="menu"><a id="home" href="/" rel="home" title="Home, sweet]">Home</a>
      <a id="out" href="https://example.com/guide.pdf" rel="external nofollow">Guide</a></nav>
  </header>
  <article id="post" class="post featured" data-kind="note">
    <p id="intro" class="lead">Intro <img id="pic" src="a.png" alt=""> <a id="up" href="#top">up</a></p>
    <figure id="fig"><picture id="frame"><source id="webp" type="image/webp" srcset="a.webp">
      <img id="photo" src="b.jpg" width=100></picture></figure>
    <section id="part"><div id="inner"><p id="deep">Deep</p></div></section>
  </article>
  <footer id="bottom"><p id="foot" class="lead small">Foot <span id="1st" class="x:y">odd</span></p></footer>
</div>)";

// The ids of the elements, in order, joined by spaces.
std::string ids(const std::vector<HTMLNode>& elements) {
    // An empty list gives an empty string, which is how the rows below say that nothing matches.
    std::string text;
    for (const HTMLNode& element : elements) {
        if (!text.empty()) text += ' ';
        // A matched element without an id, such as body, appears as "?" instead of vanishing from
        // the result.
        text += element.attribute("id").value_or("?");
    }
    return text;
}

TEST(SupportHTMLSelector, SelectsTheMatchingElementsInDocumentOrder) {
    const HTMLDocument document = HTMLDocument::parse(fixture);
    // For "div > * > p", intro and foot fit because article and footer stand between them and the
    // page div; deep does not, as its parent is a div but its grandparent is a section. In "#\\31
    // st" the hex escape 31 stands for the digit 1 and the space merely ends the escape, giving
    // the id 1st.
    const struct {
        std::string_view selector, ids;
    } rows[] = {
        // Types, the universal selector, classes and ids.
        {"img", "pic photo"},
        {"IMG", "pic photo"},
        {"#fig *", "frame webp photo"},
        {".lead", "intro foot"},
        {".lead.small", "foot"},
        {"p.lead", "intro foot"},
        {"span.lead", ""},
        {".post.featured#post", "post"},
        {"#deep", "deep"},
        {"#Deep", ""},
        // Attributes.
        {"[href]", "home out up"},
        {"a[href][rel]", "home out"},
        {"[rel=\"home\"]", "home"},
        {"[title=\"Home, sweet]\"], [title='x']", "home"},
        {"[rel=home]", "home"},
        {"[rel='external nofollow']", "out"},
        {"[rel=external]", ""},
        {"[rel~=nofollow]", "out"},
        {"[rel~=follow]", ""},
        {"[href^=https]", "out"},
        {"[href$='.pdf']", "out"},
        {"[href*=example]", "out"},
        {"[href^=''], [href$=\"\"], [href*=''], [rel~='']", ""},
        {"[alt=\"\"]", "pic"},
        {"[DATA-KIND=note]", "post"},
        {"[data-kind=Note]", ""},
        {"[width=100]", "photo"},
        {"[ type = 'image/webp' ]", "webp"},
        // Combinators.
        {"article p", "intro deep"},
        {"article > p", "intro"},
        {"div p", "intro deep foot"},
        {"div > p", "deep"},
        {"section > div > p", "deep"},
        {"article > section p", "deep"},
        {"div > * > p", "intro foot"},
        {"#page > * p", "intro deep foot"},
        {"header > nav a", "home out"},
        {"nav > a, p > a", "home out up"},
        {"body > div > header > h1", "title"},
        {"section > p", ""},
        {"  article   >   p  ", "intro"},
        {"article\n\tp", "intro deep"},
        // Lists come out in document order, each element once.
        {"source, img", "pic webp photo"},
        {"h1, #title, .headline", "title"},
        // Escapes.
        {".x\\:y", "1st"},
        {"#\\31 st", "1st"},
        {"[class=\"x\\3A y\"]", "1st"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.selector);
        EXPECT_EQ(ids(document.select(row.selector)), row.ids);
    }
}

TEST(SupportHTMLSelector, SelectsOnlyBelowTheNodeButMatchesAncestorsAboveIt) {
    const HTMLDocument document = HTMLDocument::parse(fixture);
    const HTMLNode post = document.selectFirst("#post");
    // The starting node is not part of its own result, even though it is an article.
    EXPECT_EQ(ids(post.select("article")), "");
    EXPECT_EQ(ids(post.select("p")), "intro deep");
    // The page div lies above the starting node yet still counts as an ancestor; foot also fits
    // the selector but lies outside the article, so it is left out.
    EXPECT_EQ(ids(post.select("#page p")), "intro deep");
    EXPECT_EQ(post.selectFirst("p"), document.selectFirst("#intro"));
    // Without a match, selectFirst gives a node that tests false; it does not throw.
    EXPECT_FALSE(post.selectFirst("footer"));

    const HTMLSelector selector = HTMLSelector::parse("article > p, #foot");
    EXPECT_TRUE(selector.matches(document.selectFirst("#intro")));
    EXPECT_TRUE(selector.matches(document.selectFirst("#foot")));
    // deep is a paragraph inside the article, but its parent is a div, so the child combinator
    // fails.
    EXPECT_FALSE(selector.matches(document.selectFirst("#deep")));
    EXPECT_FALSE(selector.matches(document.selectFirst("#intro").child(0)));  // a text node
    EXPECT_FALSE(selector.matches(HTMLNode()));
    // Even the universal selector does not match the node that root() returns.
    EXPECT_FALSE(HTMLSelector::parse("*").matches(document.root()));
}

TEST(SupportHTMLSelector, RejectsWhatItDoesNotSupport) {
    // Besides plain mistakes such as an unclosed bracket or an empty list item, the rows hold
    // valid CSS that is refused: pseudo-classes, sibling combinators, namespaces and the case flag
    // in "[x=y i]".
    const std::string_view rows[] = {
        "", "  ", "a >", "> a", "a > > b", "a,", ",a", "a,,b", "#", ".", ".1a", "#-2", "[", "[href", "[href=]",
        "[=x]", "[x~y]", "[x!=y]", "[x='open]", "[x=\"a\nb\"]", "[x=y i]", "a:hover", "a::before", ":not(a)",
        "a + b", "a ~ b", "*|a", "a!", "a\\",
    };
    for (const std::string_view selector : rows) {
        SCOPED_TRACE(selector);
        try {
            HTMLSelector::parse(selector);
            ADD_FAILURE() << "accepted";
        } catch (const HTMLSelectorError& error) {
            EXPECT_EQ(error.errorCase(), HTMLSelectorError::Case::invalidSyntax);
            // The message quotes the selector unchanged, so the empty, blank and multi-line rows
            // appear in it as written.
            EXPECT_EQ(error.description(), "The selector \u201C" + std::string(selector) + "\u201D is not valid.");
        }
    }
    // Selecting by string reports a bad selector with the same exception type as parsing it
    // directly.
    EXPECT_THROW(HTMLDocument::parseFragment("<p>").select("p:first-child"), HTMLSelectorError);
}

}  // namespace
}  // namespace loomwright
