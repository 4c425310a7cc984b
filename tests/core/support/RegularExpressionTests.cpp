#include "core/support/RegularExpression.h"

#include <atomic>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace loomwright {
namespace {

using Options = RegularExpression::Options;

std::vector<std::string> matchedTexts(const RegularExpression& expression, std::string_view text) {
    std::vector<std::string> texts;
    for (const RegularExpressionMatch& match : expression.allMatches(text)) texts.emplace_back(match.group(0, text));
    return texts;
}

TEST(SupportRegularExpressionTest, OptionsChangeWhatMatches) {
    const struct {
        std::string_view pattern;
        Options options;
        std::string_view text;
        bool matches;
    } rows[] = {
        {"a.b", Options::none, "a\nb", false},
        {"a.b", Options::dotAll, "a\nb", true},
        {"a.b", Options::none, "a\u2028b", false},  // every Unicode line break stops "."
        {"ABC", Options::none, "abc", false},
        {"ABC", Options::caseInsensitive, "abc", true},
        {"ÉCOLE", Options::caseInsensitive, "école", true},
        {"^b$", Options::none, "a\nb\nc", false},
        {"^b$", Options::multiline, "a\nb\nc", true},
        {"^b$", Options::multiline, "a\r\nb\r\nc", true},
        {"^B.c$", Options::multiline | Options::caseInsensitive | Options::dotAll, "a\nb\nc", true},
        {"x$", Options::none, "x\n", true},  // "$" also stands before a final line break
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.pattern) + " in " + std::string(row.text));
        EXPECT_EQ(RegularExpression(row.pattern, row.options).matches(row.text), row.matches);
    }
}

TEST(SupportRegularExpressionTest, GroupsAndOffsetsCountUTF8Bytes) {
    const RegularExpression expression("(é+)(x)?(\\w)");
    const std::string text = "aééb";
    const auto match = expression.firstMatch(text);
    ASSERT_TRUE(match);
    EXPECT_EQ(match->offset, 1u);
    EXPECT_EQ(match->length, 5u);
    ASSERT_EQ(match->groups.size(), 4u);
    EXPECT_EQ(match->groups[1], (RegularExpressionMatch::Range{.offset = 1, .length = 4}));
    EXPECT_FALSE(match->captured(2));
    EXPECT_EQ(match->group(2, text), "");
    EXPECT_EQ(match->group(3, text), "b");
    EXPECT_EQ(match->group(0, text), "ééb");
    EXPECT_EQ(expression.captureGroupCount(), 3u);

    EXPECT_EQ(expression.firstMatch("éb éc", 3)->offset, 4u);
    EXPECT_FALSE(expression.firstMatch("éb", 10));
}

TEST(SupportRegularExpressionTest, CharacterClassesKnowEveryScript) {
    const struct {
        std::string_view pattern, text, firstMatch;
    } rows[] = {
        {"\\w+", "«naïve» text", "naïve"},
        {"\\w+", "— 中文 —", "中文"},
        {"\\s", "a\u00A0b", "\u00A0"},  // no-break space
        {"\\s", "a\u3000b", "\u3000"},  // ideographic space
        {"\\d+", "x٣٤y", "٣٤"},
        {"\\bcafé\\b", "un café noir", "café"},
        {"\\bcaf\\b", "un café noir", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.pattern) + " in " + std::string(row.text));
        const auto match = RegularExpression(row.pattern).firstMatch(row.text);
        EXPECT_EQ(match ? match->group(0, row.text) : "", row.firstMatch);
    }
}

TEST(SupportRegularExpressionTest, AllMatchesStepOverEmptyMatchesByCharacters) {
    const RegularExpression stars("a*");
    std::vector<std::size_t> offsets;
    for (const auto& match : stars.allMatches("baaac")) offsets.push_back(match.offset);
    EXPECT_EQ(offsets, (std::vector<std::size_t>{0, 1, 4, 5}));

    offsets.clear();
    for (const auto& match : RegularExpression("x*").allMatches("é\r\n")) offsets.push_back(match.offset);
    EXPECT_EQ(offsets, (std::vector<std::size_t>{0, 2, 4}));  // never inside "é" or "\r\n"

    EXPECT_EQ(matchedTexts(RegularExpression("\\d+"), "a1b22c333"), (std::vector<std::string>{"1", "22", "333"}));
}

TEST(SupportRegularExpressionTest, ReplacesWithTemplates) {
    const struct {
        std::string_view pattern, replacementTemplate, text, expected;
    } rows[] = {
        {R"(href=\"/([^\"?#]*)/\")", R"(href="/$1/index.html")", R"(<a href="/blog/">x</a> <a href="/a/?q">)",
         R"(<a href="/blog/index.html">x</a> <a href="/a/?q">)"},
        {"(\\d+)", "<$1>", "a1b22", "a<1>b<22>"},
        {"(a)", "$12", "xay", "xa2y"},        // digits only while they name a group
        {"(a)", "\\$1\\\\", "xay", "x$1\\y"},  // backslash makes the next character literal
        {"(a)", "$x", "xay", "x$xy"},          // a dollar sign before no digit is literal
        {"(a)|(b)", "[$2]", "ab", "[][b]"},    // a group that took no part gives nothing
        {"\\.?0+$", "", "3.000", "3"},
        {"\\.?0+$", "", "6.20", "6.2"},
        {"[ \\t]+\\n", "\n", "a \t\nb  \nc", "a\nb\nc"},
        {"\\n{3,}", "\n\n", "a\n\n\n\nb", "a\n\nb"},
        {"x", "y", "none here", "none here"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.pattern) + " in " + std::string(row.text));
        EXPECT_EQ(RegularExpression(row.pattern).replacingMatches(row.text, row.replacementTemplate), row.expected);
    }

    const std::string text = "one two";
    const std::string replaced = RegularExpression("\\w+").replacingMatches(
        text, [&](const RegularExpressionMatch& match) { return "[" + std::string(match.group(0, text)) + "]"; });
    EXPECT_EQ(replaced, "[one] [two]");
}

TEST(SupportRegularExpressionTest, InvalidUTF8InTheSubjectMatchesNothing) {
    const std::string text = "ab\xFF\xFE" "cd\xC3";
    EXPECT_EQ(matchedTexts(RegularExpression("\\w+"), text), (std::vector<std::string>{"ab", "cd"}));
    EXPECT_EQ(matchedTexts(RegularExpression(".+", Options::dotAll), text), (std::vector<std::string>{"ab", "cd"}));
    EXPECT_FALSE(RegularExpression("\\xFF").matches("\xFF"));
    EXPECT_FALSE(RegularExpression("é").firstMatch("é", 1));  // starting inside a character
    EXPECT_EQ(RegularExpression("x*").allMatches("\xF0\x9F").size(), 2u);  // a cut-off sequence is one step
}

TEST(SupportRegularExpressionTest, DeepBacktrackingStillMatches) {
    // Far beyond the JIT's machine stack; the interpreter takes over.
    const std::string text = std::string(20'000, 'a') + "c";
    const auto match = RegularExpression("(a|b)*c").firstMatch(text);
    ASSERT_TRUE(match);
    EXPECT_EQ(match->length, text.size());
}

TEST(SupportRegularExpressionTest, BadPatternThrows) {
    for (const std::string_view pattern : {"(", "[a-", "a{2,1}", "\\", "(?<n>a)(?<n>b)", "a**"}) {
        SCOPED_TRACE(pattern);
        try {
            RegularExpression expression(pattern);
            ADD_FAILURE() << "compiled";
        } catch (const RegularExpressionError& error) {
            EXPECT_EQ(error.errorCase(), RegularExpressionError::Case::invalidPattern);
            EXPECT_NE(std::string(error.what()).find(pattern), std::string::npos);
        }
    }
}

TEST(SupportRegularExpressionTest, OneCompiledPatternServesManyThreads) {
    static const RegularExpression expression("(\\w+)@(\\w+)\\.com", Options::caseInsensitive);
    std::atomic<int> failures = 0;
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 8; ++thread) {
        threads.emplace_back([&, thread] {
            for (int round = 0; round < 2'000; ++round) {
                const std::string name = "user" + std::to_string(thread * 10'000 + round);
                const std::string text = "mail " + name + "@Example.COM or " + name + "@b.com";
                const auto matches = expression.allMatches(text);
                const bool correct = matches.size() == 2 && matches[0].group(1, text) == name &&
                                     matches[1].group(2, text) == "b" &&
                                     expression.replacingMatches(text, "$2") == "mail Example or b";
                if (!correct) ++failures;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace loomwright
