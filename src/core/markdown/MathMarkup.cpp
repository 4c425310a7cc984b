#include "core/markdown/MathMarkup.h"

#include <utility>

#include "core/support/RegularExpression.h"

namespace loomwright {

namespace {

enum class Delimiters { squareBrackets, parentheses };

// Opening and closing delimiters are matched independently: \[ … \\] is an expression too.
const RegularExpression& displayExpression() {
    static const RegularExpression expression(R"(\\{1,2}\[(.+?)\\{1,2}\])", RegularExpression::Options::dotAll);
    return expression;
}

const RegularExpression& inlineExpression() {
    static const RegularExpression expression(R"(\\{1,2}\((.+?)\\{1,2}\))", RegularExpression::Options::dotAll);
    return expression;
}

std::string token(std::size_t number) {
    std::string text;
    text.reserve(MathMarkup::tokenPrefix.size() + 20 + MathMarkup::tokenSuffix.size());
    text.append(MathMarkup::tokenPrefix);
    text.append(std::to_string(number));
    text.append(MathMarkup::tokenSuffix);
    return text;
}

// Two backslashes become one, left to right without overlaps, so three become two.
std::string halvingBackslashPairs(std::string_view body) {
    std::string halved;
    halved.reserve(body.size());
    for (std::size_t position = 0; position < body.size(); ++position) {
        halved.push_back(body[position]);
        if (body[position] == '\\' && position + 1 < body.size() && body[position + 1] == '\\') ++position;
    }
    return halved;
}

// Replaces every match of one kind by its token. The matches are numbered from the last
// one to the first, continuing the numbers already given; the text is rebuilt left to
// right in one pass, which gives the same result as replacing from the end backwards.
void takeOut(const RegularExpression& pattern, Delimiters delimiters, MathMarkup::ProtectedText& result) {
    const std::vector<RegularExpressionMatch> matches = pattern.allMatches(result.text);
    if (matches.empty()) return;

    const std::size_t firstNumber = result.expressions.size();
    result.expressions.resize(firstNumber + matches.size());
    std::string text;
    text.reserve(result.text.size());
    std::size_t copied = 0;
    for (std::size_t index = 0; index < matches.size(); ++index) {
        const RegularExpressionMatch& match = matches[index];
        const std::size_t number = firstNumber + matches.size() - 1 - index;
        const std::string_view whole = match.group(0, result.text);
        const std::string_view body = match.group(1, result.text);
        MathMarkup::Expression& expression = result.expressions[number];
        expression.token = token(number);
        expression.body = whole.starts_with("\\\\") ? halvingBackslashPairs(body) : std::string(body);
        expression.isDisplay = delimiters == Delimiters::squareBrackets;

        text.append(result.text, copied, match.offset - copied);
        text.append(expression.token);
        copied = match.end();
    }
    text.append(result.text, copied);
    result.text = std::move(text);
}

}  // namespace

bool MathMarkup::mayHoldExpressions(std::string_view text) {
    for (std::size_t at = text.find('\\'); at != std::string_view::npos && at + 1 < text.size();
         at = text.find('\\', at + 1)) {
        if (text[at + 1] == '(' || text[at + 1] == '[') return true;
    }
    return false;
}

MathMarkup::ProtectedText MathMarkup::protect(std::string_view text) {
    ProtectedText result{.text = std::string(text)};
    if (!mayHoldExpressions(text)) return result;
    takeOut(displayExpression(), Delimiters::squareBrackets, result);
    takeOut(inlineExpression(), Delimiters::parentheses, result);
    return result;
}

}  // namespace loomwright
