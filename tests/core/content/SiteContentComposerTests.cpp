/*
 * Checks how block markers in Markdown are expanded and how global sections are joined round an
 * entry, on the home page and in the footer. The first tests call compose directly with small
 * blocks and compare the text, the missing identifiers and the cyclic identifiers. Chains and
 * multiplying blocks then drive it into its depth and size caps, where a block that exists is
 * reported as missing. The last tests share a fixture site whose sections mix placements, disabled
 * entries, a known block and an unknown one.
 */
#include "core/content/SiteContentComposer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/markdown/HTMLMarkdownConverter.h"

namespace loomwright {
namespace {

using Result = SiteContentCompositionResult;

// The identifier also serves as the name, so it is copied twice, and only the Markdown is moved.
SiteReusableBlock block(std::string id, std::string markdown) {
    return {.id = id, .name = id, .markdown = std::move(markdown)};
}

// Spells the marker out by hand instead of calling SiteContentComposer::marker, which has its own
// check further down.
std::string markerOf(const std::string& id) { return "{{block:" + id + "}}"; }

// The text doubles as identifier and name. Designated initialisers run in the order written, so
// the two copies are taken before the move empties the parameter; moving it earlier would leave
// them without their text.
SiteGlobalSection section(std::string markdown, SiteGlobalSectionPlacement placement, bool isEnabled = true) {
    return {.id = markdown, .name = markdown, .placement = placement, .markdown = std::move(markdown),
            .isEnabled = isEnabled};
}

TEST(SiteContentComposerTests, ComposeExpandsMarkersAndReportsWhatItRemoves) {
    // An expected result lists the text, then the missing identifiers, then the cyclic ones. With
    // block a holding "A {{block:a}}", the outer marker expands, the inner one is dropped, and the
    // row expects "A " with a listed as cyclic. Text that does not form a complete marker, such as
    // one with a blank after the colon, stays as written and is not reported.
    const struct {
        std::string_view name;
        std::string markdown;
        std::vector<SiteReusableBlock> blocks;
        Result expected;
    } rows[] = {
        {"no markers", "Plain *text*\n", {block("a", "A")}, {"Plain *text*\n", {}, {}}},
        {"one block", "{{block:intro}}", {block("intro", "Hello")}, {"Hello", {}, {}}},
        {"missing twice, reported once", "x{{block:gone}} {{block:gone}}y", {}, {"x y", {"gone"}, {}}},
        {"blank lines around a removed marker stay", "A\n\n{{block:gone}}\n\nB", {}, {"A\n\n\n\nB", {"gone"}, {}}},
        {"missing sorted", "{{block:zeta}}{{block:alpha}}", {}, {"", {"alpha", "zeta"}, {}}},
        {"block includes itself", "{{block:a}}", {block("a", "A {{block:a}}")}, {"A ", {}, {"a"}}},
        {"two blocks include each other", "{{block:a}}",
         {block("a", "A[{{block:b}}]"), block("b", "B({{block:a}})")}, {"A[B()]", {}, {"a"}}},
        {"cycle through three others", "{{block:a}}!",
         {block("a", "A{{block:b}}"), block("b", "B{{block:c}}"), block("c", "C{{block:d}}"),
          block("d", "D{{block:a}}")},
         {"ABCD!", {}, {"a"}}},
        {"cyclic and missing together", "{{block:a}}",
         {block("a", "{{block:b}}{{block:nope}}"), block("b", "{{block:b}}b")}, {"b", {"nope"}, {"b"}}},
        {"used twice, expanded twice", "{{block:a}}-{{block:a}}", {block("a", "<{{block:b}}>"), block("b", "B")},
         {"<B>-<B>", {}, {}}},
        {"first of two with one id wins", "{{block:x}}", {block("x", "first"), block("x", "second")}, {"first", {}, {}}},
        {"inside a code block", "```\n{{block:a}}\n```", {block("a", "A")}, {"```\nA\n```", {}, {}}},
        {"identifiers are case-sensitive", "{{block:A}}", {block("a", "lower")}, {"", {"A"}, {}}},
        {"non-ASCII identifier", "{{block:café}}", {block("café", "ok")}, {"ok", {}, {}}},
        {"blank after the colon", "{{block: a}}", {block("a", "A")}, {"{{block: a}}", {}, {}}},
        {"upper-case word", "{{BLOCK:a}}", {block("a", "A")}, {"{{BLOCK:a}}", {}, {}}},
        {"empty identifier", "{{block:}}", {}, {"{{block:}}", {}, {}}},
        {"one closing brace", "{{block:a} x", {block("a", "A")}, {"{{block:a} x", {}, {}}},
        {"no-break space ends an identifier", "{{block:a\u00A0b}}", {}, {"{{block:a\u00A0b}}", {}, {}}},
        {"next line ends an identifier", "{{block:a\u0085b}}", {}, {"{{block:a\u0085b}}", {}, {}}},
        {"extra braces around a marker", "{{{block:a}}}", {block("a", "A")}, {"{A}", {}, {}}},
        {"opening inside an identifier", "{{block:{{block:a}}", {block("a", "A")}, {"", {"{{block:a"}, {}}},
        {"failed opening then a marker", "{{block:x y {{block:a}}", {block("a", "A")}, {"{{block:x y A", {}, {}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Compares text and both lists at once, so a row also fails on an identifier that was
        // reported without need.
        EXPECT_EQ(SiteContentComposer::compose(row.markdown, row.blocks), row.expected);
    }
}

// A chain b1 → b2 → … → bN, each block holding its number and the next block's marker.
std::vector<SiteReusableBlock> chain(int length) {
    // For length 3 the blocks hold "1 {{block:b2}}", "2 {{block:b3}}" and "end". The last one has
    // no marker, so a full expansion reads "1 2 end".
    std::vector<SiteReusableBlock> blocks;
    for (int index = 1; index < length; ++index)
        blocks.push_back(block("b" + std::to_string(index), std::to_string(index) + " " +
                                                               markerOf("b" + std::to_string(index + 1))));
    blocks.push_back(block("b" + std::to_string(length), "end"));
    return blocks;
}

TEST(SiteContentComposerTests, NestingStopsAtTheDepthCap) {
    // The lengths and endings below are worked out for a cap of 32, so a changed cap stops the
    // test here instead of failing in ways that are harder to read.
    ASSERT_EQ(SiteContentComposer::maximumExpansionDepth, 32U);

    // Exactly at the cap: b1 is level 1 and b32 is level 32, so the closing "end" is still
    // reached.
    const auto full = SiteContentComposer::compose(markerOf("b1"), chain(32));
    EXPECT_TRUE(full.markdown.ends_with("31 end"));
    EXPECT_TRUE(full.missingBlockIDs.empty());

    // Block b33 would be level 33. Its marker is removed and b33 is reported as missing although
    // it exists, which leaves the text ending with b32's number and the space after it. Nothing
    // refers back to an earlier block, so no cycle may be reported.
    const auto capped = SiteContentComposer::compose(markerOf("b1"), chain(5000));
    EXPECT_TRUE(capped.markdown.starts_with("1 2 3 "));
    EXPECT_TRUE(capped.markdown.ends_with(" 32 "));
    EXPECT_EQ(capped.missingBlockIDs, std::vector<std::string>{"b33"});
    EXPECT_TRUE(capped.cyclicBlockIDs.empty());
}

TEST(SiteContentComposerTests, SizeCapCountsTheTextAndEveryExpandedBlock) {
    const auto cap = SiteContentComposer::maximumComposedSize;
    ASSERT_EQ(cap, 16U * 1024 * 1024);
    const std::string text = markerOf("big");

    // The marker is 13 bytes and counts towards the cap along with the block: 13 + (cap - 13) is
    // exactly the cap and still fits. The result is 13 bytes shorter than the cap, because the
    // marker itself is replaced.
    const auto fits = SiteContentComposer::compose(text, {block("big", std::string(cap - text.size(), 'x'))});
    EXPECT_EQ(fits.markdown.size(), cap - text.size());
    EXPECT_TRUE(fits.missingBlockIDs.empty());

    // The text takes 15 bytes and the block the whole cap, so the block is refused as a unit: its
    // marker goes, none of its text is kept, and its identifier is listed as missing.
    const auto tooBig = SiteContentComposer::compose("a" + text + "b", {block("big", std::string(cap, 'x'))});
    EXPECT_EQ(tooBig, (Result{"ab", {"big"}, {}}));

    // Later markers still expand when their smaller blocks fit.
    const auto later = SiteContentComposer::compose(text + markerOf("small"),
                                                    {block("big", std::string(cap, 'x')), block("small", "s")});
    // The refused block must not use up the allowance. The two markers take 13 + 15 bytes and the
    // small block one more, far below the cap.
    EXPECT_EQ(later, (Result{"s", {"big"}, {}}));
}

// Each level uses the next one ten times, so the full expansion would be astronomically
// large; composition must stop at the cap instead of running out of memory or time.
std::vector<SiteReusableBlock> multiplyingBlocks(std::string_view textPerBlock) {
    // Blocks m0 to m29 each hold ten markers for the next level and m30 is the leaf, so a full
    // expansion would contain 10 to the power of 30 leaves. The 31 levels stay within the depth
    // cap of 32, which leaves the size cap to end the expansion.
    std::vector<SiteReusableBlock> blocks;
    for (int level = 0; level < 30; ++level) {
        std::string markdown(textPerBlock);
        for (int copy = 0; copy < 10; ++copy) markdown += markerOf("m" + std::to_string(level + 1));
        blocks.push_back(block("m" + std::to_string(level), markdown));
    }
    blocks.push_back(block("m30", "leaf"));
    return blocks;
}

TEST(SiteContentComposerTests, MultiplyingBlocksStopAtTheSizeCap) {
    for (const std::string_view textPerBlock : {"some text ", ""}) {
        SCOPED_TRACE(textPerBlock);
        const auto result = SiteContentComposer::compose("top " + markerOf("m0"), multiplyingBlocks(textPerBlock));
        EXPECT_LE(result.markdown.size(), SiteContentComposer::maximumComposedSize);
        EXPECT_TRUE(result.markdown.starts_with("top "));
        // All the blocks exist and the nesting is shallow enough, so a missing identifier can only
        // come from the size cap.
        EXPECT_FALSE(result.missingBlockIDs.empty());
        EXPECT_TRUE(result.cyclicBlockIDs.empty());
    }
}

TEST(SiteContentComposerTests, BlockIDsAndMarkers) {
    // Identifiers come back in order of appearance with repeats kept, unlike the sorted, unique
    // list that compose reports. "{{block: b}}" is skipped because of the blank after its colon.
    EXPECT_EQ(SiteContentComposer::blockIDs("{{block:a}} {{block: b}} {{block:c}}{{block:a}}"),
              (std::vector<std::string>{"a", "c", "a"}));
    EXPECT_TRUE(SiteContentComposer::blockIDs("nothing here").empty());

    const auto intro = block("intro-1", "Hello");
    EXPECT_EQ(SiteContentComposer::marker(intro), "{{block:intro-1}}");
    // Closes the circle: the marker made for a block is one that compose recognises and replaces
    // with that block's text.
    EXPECT_EQ(SiteContentComposer::compose(SiteContentComposer::marker(intro), {intro}).markdown, "Hello");
}

class SiteContentComposerSiteTests : public ::testing::Test {
protected:
    // GoogleTest creates a new fixture object for each test, so a test may change the site without
    // affecting the others.
    LoomwrightSite site;

    void SetUp() override {
        using enum SiteGlobalSectionPlacement;
        site.reusableBlocks = std::vector{block("sig", "-- Ada")};
        // "Before two" comes after sections of other placements, which shows that sections are
        // picked by placement and keep their order. The disabled ones must leave neither text nor
        // a separator behind.
        site.globalSections = std::vector{
            section("Before one", beforeEntry),
            section("Hidden", beforeEntry, false),
            section("After {{block:sig}}", afterEntry),
            section("Top", homepageTop),
            section("Before two", beforeEntry),
            section("Foot {{block:gone}}", footer),
            section("Old foot", footer, false),
        };
    }
};

TEST_F(SiteContentComposerSiteTests, EntryBodySitsBetweenItsSections) {
    SiteEntry entry;
    entry.markdown = "Body";
    EXPECT_EQ(SiteContentComposer::entryMarkdown(entry, site),
              (Result{"Before one\n\nBefore two\n\nBody\n\nAfter -- Ada", {}, {}}));

    entry.markdown = "";
    EXPECT_EQ(SiteContentComposer::entryMarkdown(entry, site).markdown, "Before one\n\nBefore two\n\nAfter -- Ada");

    // A body of two spaces still counts as a body and is not trimmed, so it keeps its place and
    // the blank lines on both sides.
    entry.markdown = "  ";
    EXPECT_EQ(SiteContentComposer::entryMarkdown(entry, site).markdown,
              "Before one\n\nBefore two\n\n  \n\nAfter -- Ada");
}

TEST_F(SiteContentComposerSiteTests, EntryBodyComesFromMarkdownElseConvertedHTML) {
    // A site without sections or blocks, so the result is the entry's body alone.
    LoomwrightSite bare;
    SiteEntry entry;
    entry.html = "<p>Hello <strong>there</strong></p>";

    // Markdown that is set takes precedence even though the entry also has HTML, so nothing is
    // converted.
    entry.markdown = "";
    EXPECT_EQ(SiteContentComposer::entryMarkdown(entry, bare), Result{});

    // With no Markdown value at all, the body is converted from the HTML.
    entry.markdown.reset();
    const auto converted = SiteContentComposer::entryMarkdown(entry, bare).markdown;
    EXPECT_EQ(converted, HTMLMarkdownConverter::markdown(entry.html));
    // Guards the comparison above, which would also hold if the converter returned nothing.
    EXPECT_NE(converted.find("**there**"), std::string::npos);
}

TEST_F(SiteContentComposerSiteTests, PlacementsJoinTheirEnabledSections) {
    using enum SiteGlobalSectionPlacement;
    EXPECT_EQ(SiteContentComposer::homepageMarkdown(homepageTop, site), (Result{"Top", {}, {}}));
    EXPECT_EQ(SiteContentComposer::homepageMarkdown(homepageBottom, site), Result{});
    // The unknown block's marker is removed but the space before it stays. The disabled footer
    // section adds no blank lines after it.
    EXPECT_EQ(SiteContentComposer::footerMarkdown(site), (Result{"Foot ", {"gone"}, {}}));

    // Empty sections still count, so the home page writes an empty section for them.
    site.globalSections = std::vector{section("", homepageBottom), section("", homepageBottom)};
    EXPECT_EQ(SiteContentComposer::homepageMarkdown(homepageBottom, site).markdown, "\n\n");

    // Both lists are optional. A site that has neither gives an empty result with nothing reported
    // as missing.
    site.globalSections.reset();
    site.reusableBlocks.reset();
    EXPECT_EQ(SiteContentComposer::footerMarkdown(site), Result{});
}

}  // namespace
}  // namespace loomwright
