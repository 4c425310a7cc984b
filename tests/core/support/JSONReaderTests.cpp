/*
 * Checks a reader that hands out JSON one value at a time, as the caller asks for it, against
 * literal expectations and against nlohmann::json. One helper walks the reader into a tree that
 * can be compared with the reference; another turns a malformed-text error into a byte position,
 * with 0 for text that passes. Calls follow the order of the text: open a container, ask for the
 * next element or member, read or skip it, and call finish at the end so that trailing text is
 * noticed. The last test uses both helpers on randomly damaged documents.
 */
#include "core/support/JSONReader.h"

#include <charconv>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/support/JSONCoding.h"

namespace loomwright {
namespace {

using namespace std::string_view_literals;
using nlohmann::json;

// Builds a tree from what the reader hands out, for comparing with a reference parser.
json treeOf(JSONReader& reader) {
    // Peeking tells the kind without consuming the value, so each branch can then make the
    // matching read. The function calls itself for nested values, to a depth bounded by the
    // reader's own nesting limit.
    switch (reader.peek()) {
        case JSONValueKind::null:
            reader.readNull();
            return nullptr;
        case JSONValueKind::boolean:
            return reader.readBoolean();
        case JSONValueKind::string: {
            std::string text;
            reader.readString(text);
            return text;
        }
        case JSONValueKind::number: {
            const JSONNumber number = reader.readNumber();
            const char* begin = number.text.data();
            const char* end = begin + number.text.size();
            std::int64_t integer = 0;
            // Whole numbers are tried as signed, then unsigned 64-bit, and fall back to a double,
            // so that values compare equal to the reference's: 18446744073709551615 fits only the
            // unsigned type, and a number of 30 digits only a double. A failed attempt leaves its
            // variable unused.
            if (number.isInteger && std::from_chars(begin, end, integer).ec == std::errc()) return integer;
            std::uint64_t unsignedInteger = 0;
            if (number.isInteger && std::from_chars(begin, end, unsignedInteger).ec == std::errc()) return unsignedInteger;
            double real = 0;
            std::from_chars(begin, end, real);
            return real;
        }
        case JSONValueKind::array: {
            json array = json::array();
            reader.beginArray();
            while (reader.hasNextElement()) array.push_back(treeOf(reader));
            return array;
        }
        case JSONValueKind::object: {
            json object = json::object();
            std::string scratch;
            reader.beginObject();
            while (reader.hasNextMember()) {
                // The key is copied because the view may point into scratch, which the next key in
                // this object overwrites.
                const std::string key(reader.readKey(scratch));
                // Assigning lets the last of repeated keys win, as the reference parser does.
                object[key] = treeOf(reader);
            }
            return object;
        }
    }
    return nullptr;
}

json treeOf(std::string_view text) {
    JSONReader reader(text);
    json tree = treeOf(reader);
    // Reading one value stops at its end; only finish refuses what follows it, such as the x in
    // "[1] x".
    reader.finish();
    return tree;
}

// The byte named by a malformed-text error, or 0 when there was none.
std::size_t faultByte(std::string_view text) {
    try {
        JSONReader::validate(text);
    } catch (const JSONDecodingError& error) {
        EXPECT_EQ(error.errorCase(), JSONDecodingError::Case::malformed);
        const std::string description = error.what();
        // The position is taken from the wording of the error: the digits begin 8 characters after
        // the start of "at byte ", and from_chars stops at the first character that is not a
        // digit. If that wording changes, this returns 0, the same as for valid text.
        const auto start = description.find("at byte ");
        if (start == std::string::npos) return 0;
        std::size_t byte = 0;
        std::from_chars(description.data() + start + 8, description.data() + description.size(), byte);
        return byte;
    }
    return 0;
}

TEST(SupportJSONReader, ReadsEveryKindOfValue) {
    const std::string_view rows[] = {
        "null",
        "true",
        "false",
        "0",
        "-0",
        "12",
        "-1.5e-3",
        "1E+2",
        "0.5",
        R"("")",
        R"("text")",
        "[]",
        "{}",
        "[1,[2,[3,[]]],{}]",
        R"({"a":{"b":[true,null,"c"]},"":0})",
        " \t\n\r[ 1 ,\n  2 ] \r\n",
        R"({ "key" : "value" , "list" : [ ] })",
        "\xEF\xBB\xBF{\"after a byte order mark\":1}",
        "9223372036854775807",
        "-9223372036854775808",
        "18446744073709551615",
        "123456789012345678901234567890",
        "1.7976931348623157e308",
        "5e-324",
    };
    for (const auto text : rows) {
        SCOPED_TRACE(text);
        // Both sides are trees, so spacing, a leading byte order mark and the spelling of numbers
        // do not matter, only the values.
        EXPECT_EQ(treeOf(text), json::parse(text));
    }
}

TEST(SupportJSONReader, KeepsNumbersAsWrittenAndTellsWholeFromFraction) {
    const struct {
        std::string_view text;
        bool isInteger;
    } rows[] = {
        {"0", true},
        {"-0", true},
        {"-9223372036854775808", true},
        {"18446744073709551616", true},
        {"12.0", false},
        {"1e2", false},
        {"-0.0", false},
        {"1E-7", false},
    };
    // Being an integer is a matter of spelling here, not of value or size: 12.0 and 1e2 are not
    // integers, while 18446744073709551616 is one although it is too large for 64 bits.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        // Wrapping the number in a list shows that its text ends before the closing bracket.
        const std::string document = "[" + std::string(row.text) + "]";
        JSONReader reader(document);
        reader.beginArray();
        ASSERT_TRUE(reader.hasNextElement());
        ASSERT_EQ(reader.peek(), JSONValueKind::number);
        const JSONNumber number = reader.readNumber();
        EXPECT_EQ(number.text, row.text);
        EXPECT_EQ(number.isInteger, row.isInteger);
        EXPECT_FALSE(reader.hasNextElement());
        reader.finish();
    }
}

TEST(SupportJSONReader, UnescapesStrings) {
    const struct {
        std::string_view literal, expected;
    } rows[] = {
        {R"("plain")", "plain"},
        {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
        {R"("\u0041\u00e9\u00E9\u20ac")", "A\xC3\xA9\xC3\xA9\xE2\x82\xAC"},
        {R"("a\u0000b")", "a\0b"sv},
        {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},                       // a surrogate pair
        {R"("\uD800\uDC00\uDBFF\uDFFF")", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},  // the ends of the pairs
        {R"("\uffff\u0800\u07ff\u0080")", "\xEF\xBF\xBF\xE0\xA0\x80\xDF\xBF\xC2\x80"},
        {"\"caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80 \x7F\"", "caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80 \x7F"},
        {"\"long run of plain text before an escape:\\n and after it, \xC3\xA9 then more\"",
         "long run of plain text before an escape:\n and after it, \xC3\xA9 then more"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.literal);
        // Starts out filled, so that a reader which appended instead of replacing would be caught.
        std::string copied = "old content";
        JSONReader(row.literal).readString(copied);
        EXPECT_EQ(copied, row.expected);

        std::string scratch;
        JSONReader reader(row.literal);
        const std::string_view viewed = reader.readStringView(scratch);
        EXPECT_EQ(viewed, row.expected);
        // Text without escapes is handed out where it stands, never copied.
        const bool inDocument = viewed.data() >= row.literal.data() && viewed.data() < row.literal.data() + row.literal.size();
        EXPECT_EQ(inDocument, row.literal.find('\\') == std::string_view::npos);
    }
}

TEST(SupportJSONReader, RefusesMalformedTextNamingTheFaultyByte) {
    const struct {
        std::string_view text;
        std::size_t byte;  // counted from 1
    } rows[] = {
        {"", 1},
        {"   ", 4},
        {"[", 2},
        {"{", 2},
        {"[1,]", 4},                        // trailing comma
        {R"({"a":1,})", 8},
        {"[,1]", 2},
        {"[1 2]", 4},
        {R"({"a" 1})", 6},
        {"{a:1}", 2},
        {R"({"a":1])", 7},                  // brackets that do not match
        {"[1}", 3},
        {"01", 2},                          // leading zero
        {"-01", 3},
        {"-", 2},
        {"1.", 3},
        {".5", 1},
        {"1e", 3},
        {"1e+", 4},
        {"+1", 1},
        {"NaN", 1},
        {"Infinity", 1},
        {"tru", 4},
        {"True", 1},
        {"nul", 4},
        {"[1] x", 5},                       // trailing garbage
        {"{}{}", 3},
        {"\"abc", 5},                       // unterminated
        {"\"a\x01\"", 3},                   // bare control characters
        {"\"\t\"", 2},
        {"\"line\nbreak\"", 6},
        {"\"\\x\"", 3},                     // unknown escape
        {"\"\\u12G4\"", 6},
        {"\"\\u12", 6},
        {"\"\\ud800\"", 8},                 // lone high surrogate
        {"\"\\ud800\\u0041\"", 8},
        {"\"\\udc00\"", 2},                 // lone low surrogate
        {"\"\xFF\"", 2},                    // invalid UTF-8
        {"\"\x80\"", 2},
        {"\"\xC3\"", 3},
        {"\"\xC0\xAF\"", 2},                // overlong
        {"\"\xE0\x80\xAF\"", 3},
        {"\"\xED\xA0\x80\"", 3},            // an encoded surrogate
        {"\"\xF4\x90\x80\x80\"", 3},        // above U+10FFFF
        {"\"\xE2\x82\"", 4},
        {"\xFF\xFE", 1},                    // a UTF-16 byte order mark
        {"\xEF\xBB\xBF", 4},                // a byte order mark alone
    };
    for (const auto& row : rows) {
        // Prints control characters and invalid UTF-8 as escapes, so that the failure message
        // stays readable.
        SCOPED_TRACE(::testing::PrintToString(std::string(row.text)));
        EXPECT_EQ(faultByte(row.text), row.byte);
    }
}

TEST(SupportJSONReader, LimitsNestingWithoutRecursing) {
    // Repeats the opening text once per level, puts the innermost text in the middle and closes
    // every level again.
    const auto nested = [](std::size_t depth, std::string_view open, std::string_view innermost, std::string_view close) {
        std::string text;
        for (std::size_t level = 0; level < depth; ++level) text += open;
        text += innermost;
        for (std::size_t level = 0; level < depth; ++level) text += close;
        return text;
    };
    const std::size_t limit = JSONReader::maximumDepth;
    // Exactly the permitted depth still passes; one more level is refused at the bracket that
    // opens it.
    EXPECT_EQ(faultByte(nested(limit, "[", "", "]")), 0u);
    EXPECT_EQ(faultByte(nested(limit, R"({"a":)", "0", "}")), 0u);
    EXPECT_EQ(faultByte(nested(limit + 1, "[", "", "]")), limit + 1);
    // Each level {"a": takes 5 bytes, so the brace that goes one level too deep stands right after
    // 5 · limit bytes. With a limit of 3 it would be byte 16.
    EXPECT_EQ(faultByte(nested(limit + 1, R"({"a":)", "0", "}")), 5 * limit + 1);
    // Far deeper than any stack could take, had the reader recursed.
    EXPECT_EQ(faultByte(std::string(1'000'000, '[')), limit + 1);
}

TEST(SupportJSONReader, SkipsValuesOfAnyShapeAndChecksThem) {
    const std::string_view document = R"([
        {"a": [1, {"b": "\u00e9\n"}, [], {}], "c": null},
        "\ud83d\ude00", -1.5e3, true, [[[]]],
        "next"
    ])";
    JSONReader reader(document);
    reader.beginArray();
    // Passes over the object, the string, the number, the boolean and the nested list. Finding
    // "next" afterwards shows that each skip stopped exactly at the end of its value.
    for (int skipped = 0; skipped < 5; ++skipped) {
        ASSERT_TRUE(reader.hasNextElement());
        reader.skipValue();
    }
    ASSERT_TRUE(reader.hasNextElement());
    std::string text;
    reader.readString(text);
    EXPECT_EQ(text, "next");
    EXPECT_FALSE(reader.hasNextElement());
    reader.finish();

    // The escape fills bytes 15 to 20, so byte 21 is the closing quote, where the second half of
    // the pair is missing.
    EXPECT_EQ(faultByte(R"([{"skipped": "\ud800"}])"), 21u);  // a skipped value is checked all the same
}

TEST(SupportJSONReader, ReadsHugeStrings) {
    std::string expected;
    std::string literal = "\"";
    // The text and its escaped form grow side by side. Every seventh sentence brings escapes, so
    // that long plain runs alternate with places where the reader has to convert.
    for (std::size_t index = 0; expected.size() < 20'000'000; ++index) {
        expected += "Some prose of a long entry, caf\xC3\xA9 included, ";
        literal += "Some prose of a long entry, caf\xC3\xA9 included, ";
        if (index % 7 == 0) {
            expected += "\"quoted\"\n";
            literal += "\\\"quoted\\\"\\n";
        }
    }
    literal += '"';
    std::string read;
    JSONReader(literal).readString(read);
    EXPECT_EQ(read, expected);
    EXPECT_EQ(read.capacity(), read.size());  // measured before copying, never grown

    const std::string plain = "\"" + std::string(20'000'000, 'x') + "\"";
    std::string scratch;
    EXPECT_EQ(JSONReader(plain).readStringView(scratch).size(), 20'000'000u);
    // Without escapes the view points into the document, so scratch is left untouched even for 20
    // million characters.
    EXPECT_TRUE(scratch.empty());
}

// Random edits of valid documents: whatever the reader accepts, a strict reference parser
// accepts as the same value, and the other way round. Numbers too large for a double are
// the one difference: grammatical JSON, which the reference refuses while reading.
TEST(SupportJSONReader, AgreesWithAReferenceParserOnDamagedDocuments) {
    const std::string_view seeds[] = {
        R"({"a": [1, 2.5, -0, 1e10, 1E-5, true, false, null], "b": {"c": {}}, "d": []})",
        R"(["x\"y\\z\/\b\f\n\r\t\u0041\u00e9\u20AC\ud83d\ude00", {"": ""}, "\u0000"])",
        R"([{"key": "value", "n": -123456789}, 18446744073709551615, -9223372036854775808, 0.1, 0e0])",
        "{\"caf\xC3\xA9\": \"\xE6\x97\xA5\xE6\x9C\xAC\xF0\x9F\x98\x80\xEF\xBF\xBF\xF4\x8F\xBF\xBF\"}",
        "\xEF\xBB\xBF [[[[]]], \"bom\"]\n",
    };
    // Edits insert single bytes from here. Taken one at a time, the bytes of the longer characters
    // produce cut and stray UTF-8 as well as broken structure.
    constexpr std::string_view pieces =
        "{}[],:\"\\ \n0123456789-+.eEtrufalsn\x01\x1f\x7f\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xED\xA0\x80\xC0\xAF\xFFu";
    // A fixed seed repeats the same documents on each run with the same standard library; another
    // library may draw different ones from it.
    std::mt19937 random(20250301);
    // Gives a number from 0 to bound - 1, so bound must not be 0. The text cannot run empty: a
    // round erases at most 3 · 3 = 9 bytes, and the shortest seed has 20.
    const auto below = [&](std::size_t bound) { return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random); };
    int accepted = 0;
    for (int round = 0; round < 30'000; ++round) {
        std::string text(seeds[below(std::size(seeds))]);
        for (std::size_t edits = 1 + below(3); edits > 0; --edits) {
            // May equal the length, so that text can be added at the very end; erasing there is
            // allowed and removes nothing.
            const std::size_t position = below(text.size() + 1);
            switch (below(3)) {
                case 0: text.erase(position, 1 + below(3)); break;
                case 1: text.insert(position, 1, pieces[below(pieces.size())]); break;
                default: text.insert(position, text.substr(below(text.size()), below(8))); break;
            }
        }
        SCOPED_TRACE(::testing::PrintToString(text));
        json reference;
        bool referenceAccepts = true;
        try {
            reference = json::parse(text);
        } catch (const json::out_of_range&) {
            continue;  // a number beyond a double
        } catch (const json::parse_error&) {
            // Only refusal by the reference is noted here; whether the reader agrees is checked
            // below, outside the handler.
            referenceAccepts = false;
        }
        const bool accepts = faultByte(text) == 0;
        // Stops at the first disagreement, with the damaged text in the message, instead of
        // repeating it for many rounds.
        ASSERT_EQ(accepts, referenceAccepts);
        if (!accepts) continue;
        ++accepted;
        // Accepting the same text is not enough: both parsers must also have read the same value
        // from it.
        ASSERT_EQ(treeOf(text), reference);
    }
    EXPECT_GT(accepted, 1'000);  // the edits leave enough documents whole to compare values
}

}  // namespace
}  // namespace loomwright
