/*
 * Table-driven checks of how MathMarkup swaps delimited expressions for numbered tokens and keeps
 * their bodies aside. The protect rows compare both the rewritten text and the ordered expression
 * list, so the number in a token has to match its expression's place in that list. A second table
 * checks mayHoldExpressions, which looks at the text alone and returns no expressions.
 */
#include "core/markdown/MathMarkup.h"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace loomwright {
namespace {

using MathMarkup::Expression;

// Expected texts and expected expressions both take their tokens from here, so the two cannot
// drift apart. The closing END stops one token from being the start of another, as 1 would be of
// 10.
std::string token(int number) { return "BRAEMATHEXPRESSION" + std::to_string(number) + "END"; }

Expression display(int number, std::string body) {
    return {.token = token(number), .body = std::move(body), .isDisplay = true};
}

Expression inlineExpression(int number, std::string body) {
    return {.token = token(number), .body = std::move(body), .isDisplay = false};
}

// Numbers follow the order of extraction, not of reading: in the first row D gets 0, then B gets 1
// and A gets 2, so the text reads 0, 2, 1. The opening delimiter decides about halving.
TEST(MathMarkupTest, ProtectsExpressions) {
    const struct {
        std::string_view name;
        std::string input;
        std::string text;
        std::vector<Expression> expressions;
    } rows[] = {
        {"display first, then inline from the end backwards", R"(\[D\] \(A\) \(B\))",
         token(0) + " " + token(2) + " " + token(1),
         {display(0, "D"), inlineExpression(1, "B"), inlineExpression(2, "A")}},
        {"two-backslash delimiters halve backslash pairs", R"(\\(x \\\\ y\\))", token(0),
         {inlineExpression(0, R"(x \\ y)")}},
        {"one-backslash opening keeps the body", R"(\(x \\\\ y\))", token(0), {inlineExpression(0, R"(x \\\\ y)")}},
        {"three backslashes become two", R"(\\(a\\\b\))", token(0), {inlineExpression(0, R"(a\\b)")}},
        {"closing with two backslashes does not halve", R"(\[a\\b\\])", token(0), {display(0, R"(a\\b)")}},
        {"display spans lines", "Before\n\\[\na_1\n= b\n\\]\nafter", "Before\n" + token(0) + "\nafter",
         {display(0, "\na_1\n= b\n")}},
        {"first closing delimiter ends an expression", R"(\(a\) and \(b\))", token(1) + " and " + token(0),
         {inlineExpression(0, "b"), inlineExpression(1, "a")}},
        {"inline inside display belongs to the display", R"(\[ \(x\) \])", token(0), {display(0, R"( \(x\) )")}},
        {"bad UTF-8 around an expression", "\xFF\\(a\\)\xFE", "\xFF" + token(0) + "\xFE", {inlineExpression(0, "a")}},
        {"empty delimiters are not mathematics", R"(\(\) and \[\])", R"(\(\) and \[\])", {}},
        {"dollar signs are not mathematics", "$x$ and $$y$$", "$x$ and $$y$$", {}},
        {"unclosed delimiter", R"(\(x and more)", R"(\(x and more)", {}},
        {"no backslash at all", "plain *text*", "plain *text*", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const MathMarkup::ProtectedText protectedText = MathMarkup::protect(row.input);
        EXPECT_EQ(protectedText.text, row.text);
        EXPECT_EQ(protectedText.expressions, row.expressions);
    }
}

// True is no promise of an expression: a bare opening delimiter gives true, although protect
// leaves an unclosed one as it was.
TEST(MathMarkupTest, TellsWhichTextsMayHoldExpressions) {
    const struct {
        std::string_view text;
        bool mayHold;
    } rows[] = {
        {"", false}, {"\\", false}, {"a \\* b \\", false}, {"\\(", true}, {"x \\\\[", true}, {"\\\\ \\[", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(MathMarkup::mayHoldExpressions(row.text), row.mayHold);
    }
}

}  // namespace
}  // namespace loomwright
