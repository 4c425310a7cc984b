#include "core/support/JSONCoding.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace loomwright {

namespace {

std::string describe(JSONDecodingErrorCase errorCase, const std::string& path) {
    const std::string where = path.empty() ? "The document" : "The value at " + path;
    switch (errorCase) {
        case JSONDecodingErrorCase::malformed: return "The file is not valid JSON.";
        case JSONDecodingErrorCase::missingValue: return where + " is missing.";
        case JSONDecodingErrorCase::nullValue: return where + " is null.";
        case JSONDecodingErrorCase::wrongType: return where + " has the wrong type.";
        case JSONDecodingErrorCase::unknownCase: return where + " is not one of the allowed words.";
        case JSONDecodingErrorCase::invalidUUID: return where + " is not a valid identifier.";
        case JSONDecodingErrorCase::invalidDate: return where + " is not a valid ISO 8601 date.";
        case JSONDecodingErrorCase::invalidBase64: return where + " is not valid Base64 data.";
        case JSONDecodingErrorCase::numberOutOfRange: return where + " is not a whole number in range.";
    }
    return where + " could not be read.";
}

// Keeps error texts short when the offending value is long user text.
std::string shortened(std::string_view text) {
    constexpr std::size_t limit = 80;
    if (text.size() <= limit) return std::string(text);
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // whole characters
    return std::string(text.substr(0, cut)) + "…";
}

bool isDigit(char character) {
    return character >= '0' && character <= '9';
}

// Whether a number too large or too small for a double is too large: the power of ten of
// its first significant digit is what counts. The text has passed the JSON grammar.
bool exceedsDoubleRange(std::string_view text) {
    std::size_t position = text.starts_with('-') ? 1 : 0;
    long long magnitude = 0;
    bool significant = false;
    for (; position < text.size() && isDigit(text[position]); ++position) {
        if (text[position] != '0') significant = true;
        if (significant) ++magnitude;
    }
    if (position < text.size() && text[position] == '.') {
        for (++position; position < text.size() && isDigit(text[position]); ++position) {
            if (significant) break;
            if (text[position] != '0') significant = true;
            --magnitude;
        }
        while (position < text.size() && isDigit(text[position])) ++position;
    }
    if (!significant) return false;
    if (position < text.size() && (text[position] == 'e' || text[position] == 'E')) {
        ++position;
        const bool negative = text[position] == '-';
        if (text[position] == '-' || text[position] == '+') ++position;
        long long exponent = 0;
        constexpr long long ceiling = 1'000'000'000;  // far beyond any double, short of overflow
        for (; position < text.size(); ++position) exponent = std::min(ceiling, exponent * 10 + (text[position] - '0'));
        magnitude += negative ? -exponent : exponent;
    }
    return magnitude > 0;
}

}  // namespace

JSONDecodingError::JSONDecodingError(Case errorCase, std::string path, std::string_view detail)
    : CaseError(errorCase, [&] {
          auto text = describe(errorCase, path);
          if (!detail.empty()) {
              text.pop_back();  // the full stop goes after the detail
              text += " (" + shortened(detail) + ").";
          }
          return text;
      }()),
      path_(std::move(path)) {}

std::string JSONPath::text() const {
    std::string result;
    for (const auto& segment : segments_) {
        if (const auto* name = std::get_if<std::string_view>(&segment)) {
            if (!result.empty()) result += '.';
            result += *name;
            continue;
        }
        char digits[24];
        auto end = std::to_chars(digits, digits + sizeof digits, std::get<std::size_t>(segment)).ptr;
        result += '[';
        result.append(digits, end);
        result += ']';
    }
    return result;
}

nlohmann::json parseJSON(std::string_view text) {
    try {
        return nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::parse_error& error) {
        std::string detail = "at byte " + std::to_string(error.byte);
        throw JSONDecodingError(JSONDecodingErrorCase::malformed, "", detail);
    } catch (const nlohmann::json::out_of_range&) {
        // A number beyond a double ("1e999"): the parser's own exception must not reach
        // callers that expect ours.
        throw JSONDecodingError(JSONDecodingErrorCase::numberOutOfRange, "", "");
    } catch (const nlohmann::json::exception&) {
        throw JSONDecodingError(JSONDecodingErrorCase::malformed, "", "");
    }
}

namespace json_detail {

void failWrongType(const JSONPath& path, std::string_view expected) {
    throw JSONDecodingError(JSONDecodingErrorCase::wrongType, path.text(), std::string("expected ") + std::string(expected));
}

void fail(JSONDecodingErrorCase errorCase, const JSONPath& path, std::string_view detail) {
    throw JSONDecodingError(errorCase, path.text(), detail);
}

std::int64_t wholeNumber(const JSONNumber& number, const JSONPath& path) {
    const char* begin = number.text.data();
    const char* end = begin + number.text.size();
    if (number.isInteger) {
        std::int64_t value = 0;
        if (std::from_chars(begin, end, value).ec == std::errc()) return value;
        fail(JSONDecodingErrorCase::numberOutOfRange, path);
    }
    // A whole number written with a fraction or an exponent ("12.0", "1e2") still reads as one.
    const double value = realNumber(number, path);
    constexpr double limit = 9223372036854775808.0;  // 2^63
    if (std::trunc(value) == value && value >= -limit && value < limit) return static_cast<std::int64_t>(value);
    fail(JSONDecodingErrorCase::numberOutOfRange, path);
}

double realNumber(const JSONNumber& number, const JSONPath& path) {
    const char* begin = number.text.data();
    const char* end = begin + number.text.size();
    double value = 0;
    const auto result = std::from_chars(begin, end, value);
    if (result.ec == std::errc()) return value;
    if (exceedsDoubleRange(number.text)) fail(JSONDecodingErrorCase::numberOutOfRange, path);
    return number.text.starts_with('-') ? -0.0 : 0.0;
}

}  // namespace json_detail

void JSONCoder<UUID>::decode(JSONReader& reader, JSONPath& path, UUID& into) {
    json_detail::expectKind(reader, JSONValueKind::string, path, "text");
    std::string scratch;
    const std::string_view text = reader.readStringView(scratch);
    const auto parsed = UUID::parse(text);
    if (!parsed) json_detail::fail(JSONDecodingErrorCase::invalidUUID, path, text);
    into = *parsed;
}

void JSONCoder<Date>::decode(JSONReader& reader, JSONPath& path, Date& into) {
    json_detail::expectKind(reader, JSONValueKind::string, path, "ISO 8601 text");
    std::string scratch;
    const std::string_view text = reader.readStringView(scratch);
    const auto parsed = ISO8601::parse(text);
    if (!parsed) json_detail::fail(JSONDecodingErrorCase::invalidDate, path, text);
    into = *parsed;
}

void Base64Coder::decode(JSONReader& reader, JSONPath& path, std::string& into) {
    json_detail::expectKind(reader, JSONValueKind::string, path, "Base64 text");
    std::string scratch;
    auto bytes = Base64::decode(reader.readStringView(scratch));
    if (!bytes) json_detail::fail(JSONDecodingErrorCase::invalidBase64, path);
    into = std::move(*bytes);
}

json_detail::SharedPieces json_detail::sharedPieces(std::string_view document, std::size_t opening,
                                                   std::size_t pieceCount) {
    // Below this, starting threads costs more than it saves.
    constexpr std::size_t shortestShared = 1024 * 1024;
    const auto isBlank = [](char character) { return character == ' ' || character == '\t'; };
    std::size_t first = opening + 1;
    while (first < document.size() && (isBlank(document[first]) || document[first] == '\n' || document[first] == '\r'))
        ++first;
    if (first >= document.size() || document[first] != '{') return {};
    // The first element on a line of its own gives the elements' indentation.
    const std::size_t elementLine = document.rfind('\n', first - 1);
    if (elementLine == std::string_view::npos || elementLine < opening) return {};
    const std::string_view indentation = document.substr(elementLine + 1, first - elementLine - 1);
    if (!std::all_of(indentation.begin(), indentation.end(), isBlank)) return {};
    // The closing bracket stands on a line of its own, indented as the line of the opening one.
    const std::size_t openingLine = document.rfind('\n', opening);
    const std::size_t openingLineStart = openingLine == std::string_view::npos ? 0 : openingLine + 1;
    std::size_t openingIndentationEnd = openingLineStart;
    while (openingIndentationEnd < opening && isBlank(document[openingIndentationEnd])) ++openingIndentationEnd;
    const std::string closing =
        "\n" + std::string(document.substr(openingLineStart, openingIndentationEnd - openingLineStart)) + "]";
    const std::size_t end = document.find(closing, first);
    if (end == std::string_view::npos || end - first < shortestShared) return {};
    // A line break stands only between values, never inside a string, so a comma ending a
    // line that goes on with the elements' indentation and a brace is where an element
    // begins: of this array, as long as the layout is ours, which the pieces' joining checks.
    SharedPieces pieces{.starts = {first}, .end = end, .separator = ",\n" + std::string(indentation) + "{"};
    for (std::size_t piece = 1; piece < pieceCount; ++piece) {
        const std::size_t target = first + (end - first) / pieceCount * piece;
        if (target <= pieces.starts.back()) continue;
        const std::size_t found = document.find(pieces.separator, target);
        if (found == std::string_view::npos || found >= end) break;
        pieces.starts.push_back(found + pieces.separator.size() - 1);
    }
    return pieces;
}

std::size_t json_detail::elementsBetween(std::string_view document, std::size_t start, std::size_t end,
                                         std::string_view separator) {
    // Line by line: a separator is a comma before a line break, and lines are far fewer
    // than commas. The element after a separator counts where its brace stands.
    std::size_t count = 1;
    const std::string_view rest = separator.substr(1);
    for (std::size_t lineBreak = document.find('\n', start); lineBreak + rest.size() - 1 < end;
         lineBreak = document.find('\n', lineBreak + 1)) {
        if (document[lineBreak - 1] == ',' && document.substr(lineBreak, rest.size()) == rest) ++count;
    }
    return count;
}

}  // namespace loomwright
