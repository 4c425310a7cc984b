/*
 * Pins down the exact text that JSONWriter and JSONTextWriter produce, and checks that it reads
 * back as the same document. The first tests hold fixed values against literal output: layouts,
 * escapes, broken UTF-8, key order, numbers and the error for a number that is not finite. Later
 * ones build random documents with randomValue, which takes its strings and keys from randomText.
 * stream walks such a tree and turns it into JSONTextWriter calls, so streamed text can be
 * compared with that of JSONWriter::write. Bytes may stay in the writer's buffer until flush, so
 * tests flush before they compare the whole text.
 */
#include "core/support/JSONWriter.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace loomwright {
namespace {

using namespace std::string_view_literals;
using nlohmann::json;

// Slashes stay unescaped here, so tests that are not about slashes can show them in their expected
// text as they are.
constexpr JSONWriter::Options compact{JSONWriter::Layout::compact, JSONWriter::Slashes::unescaped};

// The keys are given as d, b, c, a, but json keeps object members sorted, so the expected texts
// begin with a. The value of n fits only an unsigned 64-bit integer and would round up to 2^64 if
// it passed through a double. 16.0 is held as a float and still comes out as 16.
const json nestedDocument = json::parse(R"({
    "d": {"n": 18446744073709551615, "m": -9223372036854775808, "g": 16.0, "f": 1.5},
    "b": [true, "x/y", null, {"z": -3, "a": []}, [[]]],
    "c": {},
    "a": 1
})");

// No options are passed, so this fixes the defaults too: two spaces a level, a space on both sides
// of the colon, empty containers closed on the same line, and no line break at the end.
TEST(SupportJSONWriter, PrettyLayoutIsExact) {
    EXPECT_EQ(JSONWriter::write(nestedDocument), R"({
  "a" : 1,
  "b" : [
    true,
    "x/y",
    null,
    {
      "a" : [],
      "z" : -3
    },
    [
      []
    ]
  ],
  "c" : {},
  "d" : {
    "f" : 1.5,
    "g" : 16,
    "m" : -9223372036854775808,
    "n" : 18446744073709551615
  }
})");
}

TEST(SupportJSONWriter, CompactLayoutHasNoWhiteSpace) {
    // The document is the one from the pretty test, so the two expected texts differ in white
    // space alone.
    EXPECT_EQ(JSONWriter::write(nestedDocument, compact),
              R"({"a":1,"b":[true,"x/y",null,{"a":[],"z":-3},[[]]],"c":{},"d":{"f":1.5,"g":16,)"
              R"("m":-9223372036854775808,"n":18446744073709551615}})");
}

TEST(SupportJSONWriter, WritesValuesAtTheTopLevel) {
    // Scalars and empty containers have nothing to indent, so one expected text serves both
    // layouts.
    const struct {
        json value;
        std::string_view expected;
    } rows[] = {
        {json(nullptr), "null"},
        {json(true), "true"},
        {json(false), "false"},
        {json("text"), R"("text")"},
        {json::array(), "[]"},
        {json::object(), "{}"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.expected);
        EXPECT_EQ(JSONWriter::write(row.value), row.expected);
        EXPECT_EQ(JSONWriter::write(row.value, compact), row.expected);
    }
}

TEST(SupportJSONWriter, EscapesSlashesOnlyWhenAsked) {
    // json turns a list of pairs that start with a string into an object. Slashes stand in a key
    // as well as in the values, because the option has to reach both.
    const json value = {{"url", "https://example.com/a/b"}, {"a/b", "</script>"}};
    EXPECT_EQ(JSONWriter::write(value, {JSONWriter::Layout::compact, JSONWriter::Slashes::escaped}),
              R"({"a\/b":"<\/script>","url":"https:\/\/example.com\/a\/b"})");
    EXPECT_EQ(JSONWriter::write(value, {JSONWriter::Layout::compact, JSONWriter::Slashes::unescaped}),
              R"({"a/b":"</script>","url":"https://example.com/a/b"})");
    EXPECT_EQ(JSONWriter::write(value, {JSONWriter::Layout::pretty, JSONWriter::Slashes::escaped}),
              "{\n  \"a\\/b\" : \"<\\/script>\",\n  \"url\" : \"https:\\/\\/example.com\\/a\\/b\"\n}");
}

TEST(SupportJSONWriter, EscapesStrings) {
    const struct {
        std::string_view text, expected;
    } rows[] = {
        {"plain", R"("plain")"},
        {"", R"("")"},
        {R"(say "hi")", R"("say \"hi\"")"},
        {R"(C:\path)", R"("C:\\path")"},
        {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {"a\0b"sv, R"("a\u0000b")"},
        {"\x01\x1b\x1f", R"("\u0001\u001b\u001f")"},
        {"\x0b", R"("\u000b")"},
        {"\x7f", "\"\x7f\""},                                   // DEL is not a control character in JSON
        {"caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80\""},
        {"\xEF\xBF\xBF\xF4\x8F\xBF\xBF", "\"\xEF\xBF\xBF\xF4\x8F\xBF\xBF\""},  // the highest code points
        {"\xE2\x80\xA8", "\"\xE2\x80\xA8\""},                   // line separator stays raw
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.expected);
        EXPECT_EQ(JSONWriter::write(json(std::string(row.text)), compact), row.expected);
    }
}

// escapedSize must agree with what string writes, under both slash settings and for broken UTF-8
// too. The URL has 23 bytes, 4 of them slashes, so its size is 27 escaped and 23 unescaped. An a
// with a lone 0xC3 after it gives 4, since the bad byte grows into a three-byte replacement
// character.
TEST(SupportJSONWriter, EscapedSizeIsWhatAStringWrites) {
    const std::string_view texts[] = {
        "", "plain", R"(say "hi" C:\path)", "\b\f\n\r\t", "a\0b"sv, "\x01\x1b\x1f\x7f", "https://example.com/a/b",
        "caf\xC3\xA9 \xF0\x9F\x98\x80", "a\x80z", "a\xC3", "\xE2\x82x", "\xC0\xAF", "\xF4\x90\x80\x80",
        "ok\xC3\xA9\xFFok</script>",
    };
    for (const JSONWriter::Slashes slashes : {JSONWriter::Slashes::escaped, JSONWriter::Slashes::unescaped}) {
        for (const std::string_view text : texts) {
            // PrintToString shows unprintable bytes as escapes, so a failing row can be recognised
            // in the trace.
            SCOPED_TRACE(::testing::PrintToString(std::string(text)));
            std::string written;
            JSONTextWriter writer([&](std::string_view bytes) { written.append(bytes); },
                                  {JSONWriter::Layout::compact, slashes});
            writer.string(text);
            // A short text may still be in the buffer; its length counts only after this call.
            writer.flush();
            // The 2 stands for the quotes around the string, which escapedSize leaves out: a, zero
            // byte, b is written in 10 bytes and has size 8.
            EXPECT_EQ(JSONTextWriter::escapedSize(text, slashes), written.size() - 2);
        }
    }
}

TEST(SupportJSONWriter, ReplacesEachBadUTF8SequenceWithOneReplacementCharacter) {
    constexpr std::string_view replacement = "\xEF\xBF\xBD";
    // A sequence that starts well and breaks off counts once, so E2 82 before x gives one
    // replacement. A byte that cannot continue what came before is judged afresh: E0 must be
    // followed by A0 to BF, so in E0 80 AF the lead byte and both strays are replaced one by one,
    // which makes three.
    const struct {
        std::string_view text;
        int replacements;
        std::string_view around;  // what is left once the replacements are taken out
    } rows[] = {
        {"\xFF", 1, ""},
        {"a\x80z", 1, "az"},                 // stray continuation byte
        {"a\xC3", 1, "a"},                   // cut off at the end
        {"\xE2\x82x", 1, "x"},               // cut-off sequence: one replacement for the whole part
        {"\xF0\x9F\x98!", 1, "!"},
        {"\xC0\xAF", 2, ""},                 // overlong '/'
        {"\xE0\x80\xAF", 3, ""},             // overlong, three bytes
        {"\xED\xA0\x80", 3, ""},             // a surrogate
        {"\xF4\x90\x80\x80", 4, ""},         // above U+10FFFF
        {"\xF5\x80", 2, ""},
        {"ok\xC3\xA9\xFFok", 1, "ok\xC3\xA9ok"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(std::string(row.text)));
        const std::string written = JSONWriter::write(json(std::string(row.text)), compact);
        std::string remainder = written;
        int replacements = 0;
        // No input row holds U+FFFD itself, so each hit is a replacement made by the writer. What
        // remains is the bytes that passed through, inside their quotes.
        for (auto position = remainder.find(replacement); position != std::string::npos;
             position = remainder.find(replacement)) {
            remainder.erase(position, replacement.size());
            ++replacements;
        }
        EXPECT_EQ(replacements, row.replacements);
        EXPECT_EQ(remainder, "\"" + std::string(row.around) + "\"");
        // json::parse throws on invalid UTF-8, so this also shows that the output is well-formed.
        // Cutting off the quotes gives the plain content only because no row needs a backslash
        // escape.
        EXPECT_EQ(json::parse(written), json(written.substr(1, written.size() - 2)));
    }
}

TEST(SupportJSONWriter, KeysComeOutInUTF8ByteOrderAndEscaped) {
    // Bytes compare as unsigned values: B is 0x42, Z 0x5A, a 0x61, b 0x62, and the two-byte key
    // starts with 0xC3, so it comes last. Compared as signed chars it would come before B.
    const json value = {{"b", 1}, {"\xC3\xA9", 2}, {"B", 3}, {"a\"", 4}, {"Z", 5}, {"", 6}};
    EXPECT_EQ(JSONWriter::write(value, compact), "{\"\":6,\"B\":3,\"Z\":5,\"a\\\"\":4,\"b\":1,\"\xC3\xA9\":2}");
}

TEST(SupportJSONWriter, WritesNumbersInShortestForm) {
    // A whole float loses its fraction, so 16.0 reads like an integer, while negative zero keeps
    // its sign. 0.1 shows that no digits are added beyond those needed to read the same double
    // back.
    const struct {
        json value;
        std::string_view expected;
    } rows[] = {
        {json(16.0), "16"},
        {json(1.5), "1.5"},
        {json(0.1), "0.1"},
        {json(-0.0), "-0"},
        {json(1e300), "1e+300"},
        {json(5e-324), "5e-324"},
        {json(123456789.125), "123456789.125"},
        {json(0), "0"},
        {json(-42), "-42"},
        {json(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
        {json(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.expected);
        EXPECT_EQ(JSONWriter::write(row.value, compact), row.expected);
    }
}

TEST(SupportJSONWriter, RefusesNumbersThatAreNotFinite) {
    const double rows[] = {std::nan(""), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity()};
    for (const double number : rows) {
        SCOPED_TRACE(number);
        // This is {"items":[1,{"deep":number}]}, so the error has to come up from an object within
        // an array within an object.
        const json value = {{"items", {1, {{"deep", number}}}}};
        try {
            (void)JSONWriter::write(value);
            // Reached only if write returns. The failure is recorded without leaving the test, so
            // the other numbers are still tried.
            ADD_FAILURE() << "no error thrown";
        } catch (const JSONEncodingError& error) {
            EXPECT_EQ(error.errorCase(), JSONEncodingError::Case::nonFiniteNumber);
            EXPECT_STREQ(error.what(), "A number that is not finite cannot be saved.");
        }
    }
}

// Text of random code points, valid UTF-8, with a good share of characters that need escaping.
std::string randomText(std::mt19937& random) {
    // The pool has characters from all four UTF-8 lengths and no surrogates, which the encoder
    // below would turn into invalid text.
    static const char32_t pool[] = {U'a', U'Z', U'0', U' ', U'"', U'\\', U'/', U'\n', U'\t', 0x01, 0x1F,
                                    0x7F, 0xE9, 0x2028, 0x65E5, 0xFFFD, 0x1F600, 0x10FFFF};
    std::string text;
    const int length = std::uniform_int_distribution<int>(0, 12)(random);
    for (int index = 0; index < length; ++index) {
        // The distribution includes its upper bound, hence the size less one.
        const char32_t codePoint = pool[std::uniform_int_distribution<std::size_t>(0, std::size(pool) - 1)(random)];
        // Picks the UTF-8 length by range. 0xE9 takes two bytes: 0xC0 | 0x03 is C3 and 0x80 | 0x29
        // is A9. 0x65E5 takes three: E6 97 A5.
        if (codePoint < 0x80) {
            text.push_back(static_cast<char>(codePoint));
        } else if (codePoint < 0x800) {
            text.push_back(static_cast<char>(0xC0 | codePoint >> 6));
            text.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
        } else if (codePoint < 0x10000) {
            text.push_back(static_cast<char>(0xE0 | codePoint >> 12));
            text.push_back(static_cast<char>(0x80 | (codePoint >> 6 & 0x3F)));
            text.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
        } else {
            text.push_back(static_cast<char>(0xF0 | codePoint >> 18));
            text.push_back(static_cast<char>(0x80 | (codePoint >> 12 & 0x3F)));
            text.push_back(static_cast<char>(0x80 | (codePoint >> 6 & 0x3F)));
            text.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
        }
    }
    return text;
}

json randomValue(std::mt19937& random, int depth) {
    // Kinds 6 and 7 are the containers. Beyond depth 3 they are left out, which ends the
    // recursion: starting from 0, values at depth 4 are scalars.
    const int kind = std::uniform_int_distribution<int>(0, depth > 3 ? 5 : 7)(random);
    switch (kind) {
        case 0: return nullptr;
        case 1: return std::uniform_int_distribution<int>(0, 1)(random) == 1;
        // Only the lower bound is given; the upper one defaults to the type's maximum, so the
        // whole signed range can come up.
        case 2: return std::uniform_int_distribution<std::int64_t>(std::numeric_limits<std::int64_t>::min())(random);
        case 3: return std::uniform_int_distribution<std::uint64_t>()(random);
        case 4: {
            // Any finite double, from random bits, so that the shortest form is put to work.
            double number = std::nan("");
            // Starting from NaN makes the loop run at least once. Patterns with all exponent bits
            // set, about 1 in 2048, are infinity or NaN and are drawn again, because the writer
            // refuses them.
            while (!std::isfinite(number)) {
                const std::uint64_t bits = std::uniform_int_distribution<std::uint64_t>()(random);
                number = std::bit_cast<double>(bits);
            }
            return number;
        }
        case 5: return randomText(random);
        case 6: {
            json array = json::array();
            const int count = std::uniform_int_distribution<int>(0, 5)(random);
            for (int index = 0; index < count; ++index) array.push_back(randomValue(random, depth + 1));
            return array;
        }
        default: {
            json object = json::object();
            const int count = std::uniform_int_distribution<int>(0, 5)(random);
            // The right side of an assignment is evaluated first, so the value is drawn before its
            // key. A repeated key overwrites the earlier member, so count is an upper limit.
            for (int index = 0; index < count; ++index) object[randomText(random)] = randomValue(random, depth + 1);
            return object;
        }
    }
}

TEST(SupportJSONWriter, EveryLayoutReadsBackAsTheSameDocument) {
    // The fixed seed makes a failing round repeatable with the same standard library; another
    // library's distributions may draw other documents.
    std::mt19937 random(20250301);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        json document = json::object();
        for (int index = 0; index < 6; ++index) document[randomText(random)] = randomValue(random, 0);
        for (const auto layout : {JSONWriter::Layout::pretty, JSONWriter::Layout::compact}) {
            for (const auto slashes : {JSONWriter::Slashes::escaped, JSONWriter::Slashes::unescaped}) {
                const std::string written = JSONWriter::write(document, {layout, slashes});
                // json compares numbers by value across its number types, so a float 16.0 that
                // reads back as the integer 16 still counts as equal.
                EXPECT_EQ(json::parse(written), document) << written;
            }
        }
    }
}

// Drives a writer through a tree, as a record coder would.
void stream(JSONTextWriter& writer, const json& value) {
    // Containers recurse between their begin and end calls, and a key goes out right before its
    // value. Members arrive in json's sorted order, which is why the result can match
    // JSONWriter::write. Signed and unsigned integers go separate ways because neither type covers
    // the other's range.
    switch (value.type()) {
        case json::value_t::object:
            writer.beginObject();
            for (const auto& [key, member] : value.items()) {
                writer.key(key);
                stream(writer, member);
            }
            writer.endObject();
            return;
        case json::value_t::array:
            writer.beginArray();
            for (const auto& element : value) stream(writer, element);
            writer.endArray();
            return;
        case json::value_t::string: writer.string(value.get_ref<const std::string&>()); return;
        case json::value_t::boolean: writer.boolean(value.get<bool>()); return;
        case json::value_t::number_integer: writer.integer(value.get<std::int64_t>()); return;
        case json::value_t::number_unsigned: writer.unsignedInteger(value.get<std::uint64_t>()); return;
        case json::value_t::number_float: writer.number(value.get<double>()); return;
        default: writer.null(); return;
    }
}

TEST(SupportJSONWriter, StreamsMembersInTheOrderGivenInBothLayouts) {
    const auto written = [](JSONWriter::Options options) {
        std::string text;
        // The sink holds a reference to text, so text is declared first and outlives the writer.
        JSONTextWriter writer([&text](std::string_view bytes) { text += bytes; }, options);
        // z goes in before a/b and must stay there: the streaming writer keeps the order of the
        // calls and does not sort.
        writer.beginObject();
        writer.key("z");
        writer.beginArray();
        writer.integer(-1);
        writer.beginObject();
        writer.endObject();
        writer.beginArray();
        writer.endArray();
        writer.endArray();
        writer.key("a/b");
        writer.beginObject();
        writer.key("n");
        writer.null();
        writer.endObject();
        writer.endObject();
        writer.flush();
        return text;
    };
    EXPECT_EQ(written({}), R"({
  "z" : [
    -1,
    {},
    []
  ],
  "a/b" : {
    "n" : null
  }
})");
    EXPECT_EQ(written({JSONWriter::Layout::compact, JSONWriter::Slashes::escaped}), R"({"z":[-1,{},[]],"a\/b":{"n":null}})");
}

// Whatever the size of the buffer, the text is the same: escapes, replacement characters,
// numbers and indents cut by a flush come out whole.
TEST(SupportJSONWriter, StreamsThroughAnyBufferSizeInWholeBuffers) {
    std::mt19937 random(20250302);
    json document = json::object();
    for (int index = 0; index < 40; ++index) document[randomText(random)] = randomValue(random, 0);
    // At over 5000 bytes this string is longer than the largest buffer below, so it is cut at
    // every size. The quote, line break, two-byte character, bad byte and slash in its middle each
    // take another path through the writer.
    document["long"] = std::string(5000, 'x') + "\"\n\xC3\xA9\xFF/" + std::string(300, 'y');

    for (const auto layout : {JSONWriter::Layout::pretty, JSONWriter::Layout::compact}) {
        for (const auto slashes : {JSONWriter::Slashes::escaped, JSONWriter::Slashes::unescaped}) {
            const std::string expected = JSONWriter::write(document, {layout, slashes});
            // A size of 1 is raised to the minimum of 64. 100 moves the cuts to places where the
            // powers of two do not put them.
            for (const std::size_t bufferSize : {1, 64, 100, 4096}) {
                SCOPED_TRACE(bufferSize);
                std::vector<std::size_t> handedOver;
                std::string text;
                JSONTextWriter writer(
                    [&](std::string_view bytes) {
                        handedOver.push_back(bytes.size());
                        text += bytes;
                    },
                    {layout, slashes}, bufferSize);
                stream(writer, document);
                const std::string beforeFlush = text;
                writer.flush();
                EXPECT_EQ(text, expected);
                // Whatever was handed over before the flush must already be final text, a prefix
                // of the whole.
                EXPECT_TRUE(expected.starts_with(beforeFlush));
                ASSERT_FALSE(handedOver.empty());
                // Every piece but the last fills the buffer, which is never smaller than 64 bytes.
                const std::size_t capacity = std::max<std::size_t>(bufferSize, 64);
                // Written as piece + 1 to leave out the last piece, which may be of any size up to
                // the capacity. With a capacity of 100 the others must have 68 to 100 bytes.
                for (std::size_t piece = 0; piece + 1 < handedOver.size(); ++piece) {
                    EXPECT_LE(handedOver[piece], capacity);
                    EXPECT_GE(handedOver[piece], capacity - 32);  // short only by a number that did not fit
                }
            }
        }
    }
}

}  // namespace
}  // namespace loomwright
