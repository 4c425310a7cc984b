#include "core/support/HTMLNesting.h"

#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "core/support/HTMLDocument.h"

namespace loomwright {
namespace {

std::string repeated(std::string_view piece, std::size_t count) {
    std::string result;
    for (std::size_t index = 0; index < count; ++index) result += piece;
    return result;
}

// Pages with thousands of tags that open no level, or tags only in text the parser does not
// read as markup, must reach the parser exactly as written.
TEST(SupportHTMLNesting, LeavesOrdinaryMarkupAlone) {
    const std::string rows[] = {
        repeated("<p>paragraph", 2000),
        "<ul>" + repeated("<li>item", 2000) + "</ul>",
        "<dl>" + repeated("<dt>term<dd>definition", 2000) + "</dl>",
        "<table>" + repeated("<tr><td>1<td>2", 2000) + "</table>",
        "<select>" + repeated("<option>choice", 2000) + "</select>",
        repeated("<img src=a.png><br><hr><input>", 2000),
        repeated("<div>sibling</div>", 2000),
        repeated("<a href=x>link", 2000),
        "<svg>" + repeated("<path d='M0 0'/><g/>", 2000) + "</svg>",
        "<script>" + repeated("document.write('<div>');", 2000) + "</script>",
        "<style>" + repeated("div > div { }", 2000) + "</style>",
        "<textarea>" + repeated("<div>", 2000) + "</textarea>",
        "<!--" + repeated("<div>", 2000) + "-->",
        repeated("<div title='<div> > <div>'></div>", 2000),
        repeated("<div>", 2000),  // unfinished last tag aside, a depth of exactly 2000
    };
    for (const std::string& row : rows) {
        SCOPED_TRACE(row.substr(0, 40));
        EXPECT_EQ(HTMLNesting::limited(row, 2000), std::nullopt);
    }
}

TEST(SupportHTMLNesting, LeavesOutWhatIsTooDeep) {
    const struct {
        std::string_view html, expected;
    } rows[] = {
        {"<div><div><div><div>x</div></div></div></div>", "<div><div><div>x</div></div></div>"},
        {"<DIV><Div><div class=\"a>b\"><div id=4>x</DIV>y</div>", "<DIV><Div><div class=\"a>b\">xy</div>"},
        // The end tag of an element left out closes it, not an open one of the same name.
        {"<b><b><b><b><b>x</b>y</b>z</b></b></b>", "<b><b><b>xyz</b></b></b>"},
        // Closing an open element closes those left out inside it.
        {"<i><u><s><b>x</i><b>y</b>", "<i><u><s>x</i><b>y</b>"},
        // Items, paragraphs and cells open no level; their lists and tables do.
        {"<ul><li><ul><li><ul><li><ul><li>x", "<ul><li><ul><li><ul><li><li>x"},
        {"<p>a<p>b<p>c<div><div><div><div>d", "<p>a<p>b<p>c<div><div><div>d"},
        // Text inside raw-text elements and comments is never a tag, however deep.
        {"<div><div><div><script><div></script><!--<div>-->x", "<div><div><div><script><div></script><!--<div>-->x"},
        {"<div><div><div><div><script>y</script>", "<div><div><div><script>y</script>"},
        // Inside SVG, "/>" closes; outside, it does not.
        {"<svg><g/><g/><g><g><g>x", "<svg><g/><g/><g><g>x"},
        {"<div/><div/><div/><div/>x", "<div/><div/><div/>x"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.html);
        EXPECT_EQ(HTMLNesting::limited(row.html, 3).value_or(std::string(row.html)), row.expected);
    }
}

// The shapes that made parsing take seconds: each stops at the limit with its text kept.
TEST(SupportHTMLNesting, ParsesHundredKilobytesOfNestingToTheLimit) {
    for (const std::string_view unit : {"<ul><li>", "<div>", "<blockquote><p>", "<svg><g>"}) {
        SCOPED_TRACE(unit);
        const std::string html = repeated(unit, 100'000 / unit.size()) + "bottom";
        const HTMLDocument document = HTMLDocument::parseFragment(html);
        EXPECT_EQ(document.textContent(), "bottom");
        std::size_t depth = 0;
        for (HTMLNode node = document.body(); node.childCount() > 0; node = node.child(node.childCount() - 1)) ++depth;
        EXPECT_LE(depth, 2 * HTMLNesting::maximumDepth + 2);  // a list item under each list
        EXPECT_GE(depth, HTMLNesting::maximumDepth);
    }
}

}  // namespace
}  // namespace loomwright
