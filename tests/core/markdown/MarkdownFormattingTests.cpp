/*
 * Runs tables of text and selection through the Markdown formatting commands and compares the
 * changed text and the new selection with expected values. The rows go through one helper that
 * calls the formatter, while the last test calls the line-prefixing function directly to reach a
 * switch the tables have no column for. Selections are a location and a length in UTF-16 units
 * although the texts are byte strings, so expected numbers must be counted in units.
 */
#include "core/markdown/MarkdownFormatting.h"

#include <gtest/gtest.h>

#include <string>

namespace loomwright {
namespace {

using Style = MarkdownFormatStyle;

// The name can be a view because the rows pass literals. The texts are owned strings because some
// rows build them by concatenation.
struct FormattingCase {
    std::string_view name;
    MarkdownFormatStyle style;
    std::string text;
    MarkdownTextRange selection;
    std::string expectedText;
    MarkdownTextRange expectedSelection;
};

// Checks text, location and length apart, so a failure shows which one is off; EXPECT lets later
// rows run after a mismatch.
void expectCases(const std::vector<FormattingCase>& cases) {
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const auto result = MarkdownFormatting::apply(row.style, row.text, row.selection);
        EXPECT_EQ(result.text, row.expectedText);
        EXPECT_EQ(result.selection.location, row.expectedSelection.location);
        EXPECT_EQ(result.selection.length, row.expectedSelection.length);
    }
}

// Bold puts two characters before the selection, so a word selected at 2 is selected at 4
// afterwards. With nothing selected, a placeholder goes in and is selected. A link selects its
// address instead: for the label site that starts at 1 + 4 + 2 = 7.
TEST(MarkdownFormattingTests, WrappingCommandsSurroundTheSelectionOrAPlaceholder) {
    expectCases({
        {"bold placeholder", Style::bold, "", {0, 0}, "**bold text**", {2, 9}},
        {"bold word", Style::bold, "a word b", {2, 4}, "a **word** b", {4, 4}},
        {"bold twice adds markers", Style::bold, "**b**", {0, 5}, "****b****", {2, 5}},
        {"italic uses underscores and keeps edge blanks", Style::italic, "x word y", {1, 6}, "x_ word _y", {2, 6}},
        {"italic placeholder", Style::italic, "", {0, 0}, "_italic text_", {1, 11}},
        {"code placeholder mid text", Style::inlineCode, "ab", {1, 0}, "a`code`b", {2, 4}},
        {"link selects the address", Style::link, "site", {0, 4}, "[site](https://)", {7, 8}},
        {"link placeholder", Style::link, "Go ", {3, 0}, "Go [link text](https://)", {15, 8}},
    });
}

// A location past the end counts as the end and its length is dropped: 10 in Hi becomes 2, and the
// marker moves the placeholder to 4. A length is cut to what remains, so {2, 100} in Hello covers
// 3 letters.
TEST(MarkdownFormattingTests, SelectionsOutsideTheTextAreClamped) {
    expectCases({
        {"location past the end appends", Style::bold, "Hi", {10, 0}, "Hi**bold text**", {4, 9}},
        {"location past the end ignores length", Style::bold, "Hi", {10, 5}, "Hi**bold text**", {4, 9}},
        {"not found is the end", Style::italic, "Hi", {MarkdownTextRange::notFound, 3}, "Hi_italic text_", {3, 11}},
        {"length past the end is shortened", Style::bold, "Hello", {2, 100}, "He**llo**", {4, 3}},
        {"length at the very end", Style::bold, "Hello", {5, 100}, "Hello**bold text**", {7, 9}},
    });
}

// The new selection covers the touched lines whole, with their prefixes and line breaks. A line
// that starts where a non-empty selection ends is not touched, so {0, 2} leaves B alone, whereas a
// bare caret after the final break does start a new prefixed line.
TEST(MarkdownFormattingTests, LineCommandsPrefixEveryTouchedLine) {
    expectCases({
        {"heading on empty text", Style::heading(2), "", {0, 0}, "## ", {0, 3}},
        {"caret in the middle line", Style::quote, "one\ntwo\nthree", {5, 0}, "one\n> two\nthree", {4, 6}},
        {"empty lines are lines too", Style::unorderedList, "A\n\nB", {0, 4}, "- A\n- \n- B", {0, 10}},
        {"task", Style::task, "buy milk", {3, 0}, "- [ ] buy milk", {0, 14}},
        {"quote twice nests", Style::quote, "> A", {0, 0}, "> > A", {0, 5}},
        {"quote keeps a heading marker", Style::quote, "## x", {0, 0}, "> ## x", {0, 6}},
        {"selection ending after a line break", Style::unorderedList, "A\nB\n", {0, 2}, "- A\nB\n", {0, 4}},
        {"final line break kept and selected", Style::quote, "A\nB\n", {0, 4}, "> A\n> B\n", {0, 8}},
        {"caret after the final line break", Style::unorderedList, "A\n", {2, 0}, "A\n- ", {2, 2}},
        {"caret on an empty middle line", Style::quote, "A\n\nB", {2, 0}, "A\n> \nB", {2, 3}},
        {"carriage return line feed", Style::quote, "A\r\nB", {3, 0}, "A\r\n> B", {3, 3}},
        {"line separator ends a line", Style::quote, "A\u2028B", {2, 0}, "A\u2028> B", {2, 3}},
    });
}

// Hashes count as a marker when white space follows them and there are no more than six; otherwise
// they stay as text. In the last row the selection ends at 11, just after c, so three lines change
// and the result is 5 + 5 + 5 = 15 units.
TEST(MarkdownFormattingTests, HeadingsReplaceExistingMarkersAndClampTheLevel) {
    expectCases({
        {"level 2 becomes 3", Style::heading(3), "## Title", {0, 0}, "### Title", {0, 9}},
        {"several blanks go", Style::heading(1), "##   Title", {4, 0}, "# Title", {0, 7}},
        {"tab and no-break space are white space", Style::heading(1), "##\t\u00A0Title", {0, 0}, "# Title", {0, 7}},
        {"seven hashes stay", Style::heading(2), "####### Seven", {0, 0}, "## ####### Seven", {0, 16}},
        {"hash without blank stays", Style::heading(1), "#tag", {0, 0}, "# #tag", {0, 6}},
        {"hashes alone stay", Style::heading(1), "##", {0, 0}, "# ##", {0, 4}},
        {"level 0 writes one", Style::heading(0), "x", {0, 0}, "# x", {0, 3}},
        {"level 9 writes six", Style::heading(9), "x", {0, 0}, "###### x", {0, 8}},
        {"every selected line", Style::heading(2), "# a\n### b\nc\n", {1, 10}, "## a\n## b\n## c\n", {0, 15}},
    });
}

// Editor ranges count UTF-16 units: emoji outside the Basic Multilingual Plane count two,
// a ZWJ sequence counts every code point, combining marks count one each.
TEST(MarkdownFormattingTests, RangesCountUTF16CodeUnits) {
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";  // 8 units
    const std::string decomposed = "e\u0301tude";                              // 6 units
    // In the last row the first line and its break take 8 + 1 = 9 units, so a caret at 10 is in
    // the heading.
    expectCases({
        {"caret after an emoji", Style::bold, "A\U0001F600", {3, 0}, "A\U0001F600**bold text**", {5, 9}},
        {"emoji selected", Style::italic, "A\U0001F600B", {1, 2}, "A_\U0001F600_B", {2, 2}},
        {"whole ZWJ sequence", Style::italic, "x" + family + "y", {1, 8}, "x_" + family + "_y", {2, 8}},
        {"combining mark selected with its base", Style::bold, decomposed, {0, 2}, "**e\u0301**tude", {2, 2}},
        {"text after combining marks", Style::bold, decomposed, {2, 4}, "e\u0301**tude**", {4, 4}},
        {"link label with emoji", Style::link, "\U0001F600", {0, 2}, "[\U0001F600](https://)", {5, 8}},
        {"line start after emoji lines", Style::quote, "\U0001F600\n\U0001F600x", {5, 0},
         "\U0001F600\n> \U0001F600x", {3, 5}},
        {"heading after a ZWJ line", Style::heading(1), family + "\n## b", {10, 0}, family + "\n# b", {9, 3}},
    });
}

// An edge inside a pair moves outwards: {2, 1} becomes {1, 2}. An empty selection there moves in
// front of the pair and stays empty. Growth stops at the pair and does not take in a whole ZWJ
// sequence: {2, 3} becomes {1, 5}, two emoji and the joiner between them.
TEST(MarkdownFormattingTests, SelectionsSplittingASurrogatePairGrowToWholeCharacters) {
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
    expectCases({
        {"start splits the pair", Style::bold, "A\U0001F600B", {2, 1}, "A**\U0001F600**B", {3, 2}},
        {"end splits the pair", Style::bold, "A\U0001F600B", {0, 2}, "**A\U0001F600**B", {2, 3}},
        {"both inside one pair", Style::bold, "A\U0001F600B", {2, 0}, "A**bold text**\U0001F600B", {3, 9}},
        {"split inside a ZWJ sequence", Style::bold, "x" + family + "y", {2, 3},
         "x**\U0001F468\u200D\U0001F469**\u200D\U0001F467y", {3, 5}},
        {"line command from a split caret", Style::quote, "\U0001F600", {1, 0}, "> \U0001F600", {0, 4}},
        {"link from a split selection", Style::link, "\U0001F600\U0001F601", {1, 2}, "[\U0001F600\U0001F601](https://)",
         {7, 8}},
    });
}

// The last argument decides whether old heading markers come off before the prefix goes on: the
// result is 6 + 1 + 6 = 13 units with them and 3 + 1 + 3 = 7 without.
TEST(MarkdownFormattingTests, PrefixLinesCanLeaveHeadingsAlone) {
    const auto kept = MarkdownFormatting::prefixLines("## a\n## b", {0, 9}, "> ", false);
    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(kept, (MarkdownFormatResult{"> ## a\n> ## b", {0, 13}}));
    const auto removed = MarkdownFormatting::prefixLines("## a\n## b", {0, 9}, "> ", true);
    EXPECT_EQ(removed, (MarkdownFormatResult{"> a\n> b", {0, 7}}));
}

}  // namespace
}  // namespace loomwright
