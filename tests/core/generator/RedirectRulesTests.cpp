/*
 * Checks how redirect rules are read from text and judged for mistakes. Most tests walk a table of
 * inputs and expected results, with SCOPED_TRACE naming the row that failed. Text goes through
 * RedirectRules::parse or read, and the resulting rules are reduced to address pairs for
 * comparison; the problem tests go the other way and turn pairs into rules, so they can hold
 * addresses that parsing would have dropped. The last test feeds seeded random text through both
 * parsing and the problem list and checks properties instead of exact results.
 */
#include "core/generator/RedirectRules.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace loomwright {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;
using Problems = std::vector<std::string>;

// Keeps the order and any duplicates, so a comparison fails on a reordered or repeated rule. The
// creation date is left out and has to be checked separately.
Pairs addresses(const std::vector<SiteRedirect>& rules) {
    Pairs result;
    for (const auto& rule : rules) result.emplace_back(rule.from, rule.to);
    return result;
}

// Addresses go in exactly as written, without normalising, and createdAt keeps its default. That
// lets a test store slashes, blanks and control characters as a user might have typed them.
std::vector<SiteRedirect> redirects(const Pairs& pairs) {
    std::vector<SiteRedirect> result;
    for (const auto& [from, to] : pairs) result.push_back(SiteRedirect{.from = from, .to = to});
    return result;
}

// White space goes first and slashes second: "  //Old//  " becomes "//Old//" and then "Old", with
// its capital kept. The no-break space counts as white space here. An absolute address keeps its
// closing slash, since there it is part of the address.
TEST(RedirectRulesTest, NormalizedPathKeepsAbsoluteAddressesAndStripsSitePaths) {
    const struct {
        std::string_view address, expected;
    } rows[] = {
        {"/blog/old-post/", "blog/old-post"},
        {"  //Old//  ", "Old"},
        {"/", ""},
        {"///", ""},
        {" \t\u00A0\n", ""},
        {"", ""},
        {" https://example.com/new/ ", "https://example.com/new/"},
        {"mailto:someone@example.com", "mailto:someone@example.com"},
        {"/a b/", "a b"},            // not an address, so a path with its inner space
        {"https://x.test/a b", "https://x.test/a b"},  // fails to parse: outer slashes only
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.address);
        EXPECT_EQ(RedirectRules::normalizedPath(row.address), row.expected);
    }
}

// A comma anywhere in the line takes precedence over white space, which is why "old post, new"
// keeps its inner space. Empty columns are skipped, so ",,old-post,,new-post,301,x" still yields
// the first two filled ones. In "a , , b" the middle column holds a blank, so it is taken as the
// second column, trims to nothing and the line gives no rule; "b" does not move up.
TEST(RedirectRulesTest, ParseReadsCommaAndWhiteSpaceColumns) {
    const struct {
        std::string_view line;
        Pairs expected;
    } rows[] = {
        {"/old-post/,/new-post/", {{"old-post", "new-post"}}},
        {"  /old-post/ ,  /new-post/  ", {{"old-post", "new-post"}}},
        {"old-post new-post 301", {{"old-post", "new-post"}}},
        {"old-post\tnew-post", {{"old-post", "new-post"}}},
        {"old-post\u00A0\u2003new-post", {{"old-post", "new-post"}}},
        {",,old-post,,new-post,301,x", {{"old-post", "new-post"}}},
        {"from,to", {{"from", "to"}}},  // no header detection
        {"old, https://example.com/New ", {{"old", "https://example.com/New"}}},
        {"old post, new", {{"old post", "new"}}},  // kept here; the route check refuses it
        {"# old new", {}},
        {"   # old new", {}},
        {"", {}},
        {"single", {}},
        {"single,", {}},
        {"a , , b", {}},  // the second column trims to nothing
        {"/a a/", {}},    // the same path twice
        {"old /", {}},    // the site root normalises to nothing
    };
    // Read once and passed in, so createdAt can be compared for equality; a second reading of the
    // clock could differ.
    const Date now = currentDate();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        const auto rules = RedirectRules::parse(row.line, now);
        EXPECT_EQ(addresses(rules), row.expected);
        for (const auto& rule : rules) EXPECT_EQ(rule.createdAt, now);
    }
}

TEST(RedirectRulesTest, ParseSplitsAtEveryLineBreakAndKeepsLineOrder) {
    // Each escape ends before the next letter: "\re f" is a carriage return followed by "e f", and
    // "\vg h" a vertical tab followed by "g h". Blank lines and the "# s t" line give no rule. The
    // closing "a b" repeats the first line and must survive, because parsing does not remove
    // duplicates; problems() reports them.
    const std::string text = "a b\r\nc d\re f\vg h\fi j\u0085k l\u2028m n\u2029o p\n\n\nq r\n# s t\na b";
    EXPECT_EQ(addresses(RedirectRules::parse(text)), (Pairs{{"a", "b"},
                                                            {"c", "d"},
                                                            {"e", "f"},
                                                            {"g", "h"},
                                                            {"i", "j"},
                                                            {"k", "l"},
                                                            {"m", "n"},
                                                            {"o", "p"},
                                                            {"q", "r"},
                                                            {"a", "b"}}));
}

// Binary mode hands over the line endings as they are stored. A file that cannot be opened gives
// an empty string, not an error, so it shows up as a failed comparison in the calling test.
std::string fixture(const std::string& name) {
    std::ifstream stream(std::filesystem::path(LOOMWRIGHT_FIXTURES) / name, std::ios::binary);
    std::ostringstream bytes;
    bytes << stream.rdbuf();
    return std::move(bytes).str();
}

// A hosting file's "/*" or ":year" would make a published rule apply to every path.
TEST(RedirectRulesTest, ReadLeavesOutAndCountsLinesWithWildcardsOrPlaceholders) {
    const auto parsed = RedirectRules::read(fixture("redirects/_redirects"));
    EXPECT_EQ(addresses(parsed.rules), (Pairs{{"old-post", "new-post"}, {"about/team", "team"}}));
    EXPECT_EQ(parsed.linesWithPlaceholders, 5u);
    // parse drops the same lines as read and differs in not giving the count.
    EXPECT_EQ(addresses(RedirectRules::parse(fixture("redirects/_redirects"))), addresses(parsed.rules));

    // A star counts wherever these rows place it. A colon counts when it opens a path segment, as
    // in "posts/:slug/x", but not inside one, as in "a:b", nor before a port.
    const struct {
        std::string_view address;
        bool holds;
    } rows[] = {
        {"*", true},
        {"blog/*", true},
        {":year", true},
        {"posts/:slug/x", true},
        {"https://example.com/:splat", true},
        {"https://example.com:8080/a", false},  // a port is no placeholder
        {"mailto:someone@example.com", false},
        {"a:b", false},
        {"blog/old-post", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.address);
        EXPECT_EQ(RedirectRules::holdsPlaceholder(row.address), row.holds);
    }
}

// Addresses are compared after normalising, so "/old/" and "old" share a source while "Old" stays
// distinct from "old". Each message appears once however many rules cause it: the three rules with
// blank addresses give a single line. Control characters are shown as U+FFFD, whereas U+2028 and
// the no-break space are quoted unchanged. Composed and decomposed spellings of the same letter
// count as one source.
TEST(RedirectRulesTest, ProblemsNameEachKindOfBadRuleOnceAndSorted) {
    const struct {
        std::string_view name;
        Pairs rules;
        Problems expected;
    } rows[] = {
        {"sound", {{"/old/", "/new/"}, {"Old", "new"}, {"x", "https://example.com/"}}, {}},
        {"shared source", {{"/old/", "a"}, {"old", "b"}},
         {"More than one redirect starts at /old/."}},
        {"empty addresses, once", {{"", ""}, {"/", "x"}, {"x", " "}},
         {"Every redirect needs both an old and a new address."}},
        {"points to itself", {{"/a", "a/"}}, {"A redirect cannot point to itself: /a/"}},
        {"inner space", {{"old post", "/new/"}},
         {"The redirect address \u201Cold post\u201D holds spaces or control characters."}},
        {"line break and tab", {{"a\nb", "c\td"}},
         {"The redirect address \u201Ca\uFFFDb\u201D holds spaces or control characters.",
          "The redirect address \u201Cc\uFFFDd\u201D holds spaces or control characters."}},
        {"unicode spaces and controls", {{"a\u2028b", "c\u00A0d"}, {"e\x01", "f\x7F"}},
         {"The redirect address \u201Ca\u2028b\u201D holds spaces or control characters.",
          "The redirect address \u201Cc\u00A0d\u201D holds spaces or control characters.",
          "The redirect address \u201Ce\uFFFD\u201D holds spaces or control characters.",
          "The redirect address \u201Cf\uFFFD\u201D holds spaces or control characters."}},
        {"all at once",
         {{"b", "b"}, {"b", "c"}, {"", "x"}},
         {"A redirect cannot point to itself: /b/", "Every redirect needs both an old and a new address.",
          "More than one redirect starts at /b/."}},
        {"wildcard and placeholder typed in", {{"/*", "index.html"}, {"old", "posts/:splat"}},
         {"The redirect address \u201C*\u201D holds a wildcard (*) or a placeholder (:name), which would "
          "redirect other addresses too.",
          "The redirect address \u201Cposts/:splat\u201D holds a wildcard (*) or a placeholder (:name), which "
          "would redirect other addresses too."}},
        {"canonically equal sources", {{"caf\u00E9", "a"}, {"cafe\u0301", "b"}},
         {"More than one redirect starts at /caf\u00E9/."}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RedirectRules::problems(redirects(row.rules)), row.expected);
    }
}

// The length counts pieces, not bytes, since one piece may be a whole address. The last two pieces
// are UTF-8 sequences cut short, so the reader also meets invalid text right before a separator.
std::string randomText(std::mt19937& generator, std::size_t length) {
    // Mostly the characters that steer the reader, then any byte at all.
    static const std::vector<std::string> pieces{",", " ", "\t", "\n", "\r", "/", "#", "a", "b", "http://x.test/",
                                                 "\u0085", "\u2028", "\u00A0", "\xE2\x80", "\xC2"};
    // Both bounds are included, so with 15 pieces the draw runs from 0 to 15, and 15 stands for a
    // random byte, about one draw in 16.
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size());
    std::uniform_int_distribution<int> byte(0, 255);
    std::string text;
    for (std::size_t index = 0; index < length; ++index) {
        const std::size_t choice = pick(generator);
        if (choice == pieces.size())
            text.push_back(static_cast<char>(byte(generator)));
        else
            text.append(pieces[choice]);
    }
    return text;
}

TEST(RedirectRulesTest, RandomBytesNeverBreakParsingOrTheProblemList) {
    // The fixed seed repeats the same inputs on each run with the same standard library, so a
    // failing round can be reproduced.
    std::mt19937 generator(20240611);
    std::uniform_int_distribution<std::size_t> length(0, 60);
    for (int round = 0; round < 3000; ++round) {
        const std::string text = randomText(generator, length(generator));
        // PrintToString escapes unprintable bytes, which keeps the trace of a failing input
        // readable.
        SCOPED_TRACE(::testing::PrintToString(text));
        const auto rules = RedirectRules::parse(text);
        for (const auto& rule : rules) {
            EXPECT_FALSE(rule.from.empty());
            EXPECT_FALSE(rule.to.empty());
            EXPECT_NE(rule.from, rule.to);
        }

        // The raw text is used both as a source and as a target, so problems() sees line breaks
        // and broken UTF-8 that no parsed rule would carry. The parsed rules are added to mix in
        // sound ones.
        auto stored = redirects({{text, randomText(generator, 8)}, {randomText(generator, 4), text}});
        stored.insert(stored.end(), rules.begin(), rules.end());
        const auto problems = RedirectRules::problems(stored);
        std::reverse(stored.begin(), stored.end());
        EXPECT_EQ(RedirectRules::problems(stored), problems);  // sorted, whatever the rule order
        // Looking at neighbours is enough to find any repeated message, because equal strings
        // stand side by side in a sorted list.
        EXPECT_EQ(std::adjacent_find(problems.begin(), problems.end()), problems.end());
        for (const auto& problem : problems) {
            // A message has to stay on one line even when the address it quotes contains a line
            // break.
            EXPECT_EQ(problem.find('\n'), std::string::npos);
            EXPECT_EQ(problem.find('\r'), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace loomwright
